// settingscontrols.h — the batch settings dialog's controls, found by their object names, for the tests.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>

#include <array>

#include "batch/batchsettingsdialog.h"

namespace quirn::test {

// Does the same lookup as for the batch window, but only within the settings dialog. findChild
// searches every descendant, and a missing name or a control of another class ends the run with
// qFatal, so callers never need a null check. T must carry staticMetaObject, that is be a Q_OBJECT
// class, for the message to name its class.
template <typename T>
T* settingsControl(const BatchSettingsDialog& d, const char* objectName)
{
    // The name must match exactly, case included. With several matches findChild returns only one
    // of them, so each name is expected to be unique within the dialog.
    T* child = d.findChild<T*>(QLatin1String(objectName));
    if (!child)
        qFatal("the batch settings dialog has no %s named \"%s\"", T::staticMetaObject.className(), objectName);
    return child;
}
// Nothing is cached: each helper repeats the lookup on every call, so every call sees the dialog's
// current children.
inline QComboBox* presetList(const BatchSettingsDialog& d) { return settingsControl<QComboBox>(d, "presetList"); }
inline QPushButton* savePresetButton(const BatchSettingsDialog& d) { return settingsControl<QPushButton>(d, "savePresetButton"); }
inline QPushButton* deletePresetButton(const BatchSettingsDialog& d) { return settingsControl<QPushButton>(d, "deletePresetButton"); }
inline QGroupBox* existingFileFrame(const BatchSettingsDialog& d) { return settingsControl<QGroupBox>(d, "existingFileFrame"); }
// Numbered names such as Option1, Check1, Combo1 and Command1 carry no meaning of their own. The
// helper names here are their only readable labels, so a control renumbered in the dialog must be
// renumbered here as well.
inline QRadioButton* overwriteButton(const BatchSettingsDialog& d) { return settingsControl<QRadioButton>(d, "Option1"); }
inline QRadioButton* renameButton(const BatchSettingsDialog& d) { return settingsControl<QRadioButton>(d, "Option2"); }
inline QRadioButton* skipButton(const BatchSettingsDialog& d) { return settingsControl<QRadioButton>(d, "Option3"); }
inline QGroupBox* otherFrame(const BatchSettingsDialog& d) { return settingsControl<QGroupBox>(d, "otherFrame"); }
inline QCheckBox* deleteSourceBox(const BatchSettingsDialog& d) { return settingsControl<QCheckBox>(d, "Check1"); }
inline QCheckBox* progressiveBox(const BatchSettingsDialog& d) { return settingsControl<QCheckBox>(d, "Check2"); }
inline QGroupBox* filterFrame(const BatchSettingsDialog& d) { return settingsControl<QGroupBox>(d, "filterFrame"); }
// Desktop::filterWith drives filterList and optionsButton: it chooses a filter by its text in this
// list, then clicks the options button to open that filter's option dialog.
inline QComboBox* filterList(const BatchSettingsDialog& d) { return settingsControl<QComboBox>(d, "Combo5"); }
inline QPushButton* optionsButton(const BatchSettingsDialog& d) { return settingsControl<QPushButton>(d, "Command4"); }
inline QGroupBox* formatFrame(const BatchSettingsDialog& d) { return settingsControl<QGroupBox>(d, "formatFrame"); }
// The four labels and four target lists pair up by number, Label1 with Combo1 and so on, giving
// one row per source kind as the helper names give it.
inline QLabel* bmpLabel(const BatchSettingsDialog& d) { return settingsControl<QLabel>(d, "Label1"); }
inline QLabel* jpegLabel(const BatchSettingsDialog& d) { return settingsControl<QLabel>(d, "Label2"); }
inline QLabel* pngLabel(const BatchSettingsDialog& d) { return settingsControl<QLabel>(d, "Label3"); }
inline QLabel* otherLabel(const BatchSettingsDialog& d) { return settingsControl<QLabel>(d, "Label4"); }
inline QComboBox* bmpTargetList(const BatchSettingsDialog& d) { return settingsControl<QComboBox>(d, "Combo1"); }
inline QComboBox* jpegTargetList(const BatchSettingsDialog& d) { return settingsControl<QComboBox>(d, "Combo2"); }
inline QComboBox* pngTargetList(const BatchSettingsDialog& d) { return settingsControl<QComboBox>(d, "Combo3"); }
inline QComboBox* otherTargetList(const BatchSettingsDialog& d) { return settingsControl<QComboBox>(d, "Combo4"); }
inline QLabel* otherTypesLabel(const BatchSettingsDialog& d) { return settingsControl<QLabel>(d, "otherTypesLabel"); }
inline QPushButton* defaultsButton(const BatchSettingsDialog& d) { return settingsControl<QPushButton>(d, "Command3"); }
// Desktop::closeSettings uses closeButton. It is "Command2" here, while "Command2" in the batch
// window is the add-file button; the two never collide, because each helper searches only its own
// window.
inline QPushButton* closeButton(const BatchSettingsDialog& d) { return settingsControl<QPushButton>(d, "Command2"); }
inline QGroupBox* compressionFrame(const BatchSettingsDialog& d) { return settingsControl<QGroupBox>(d, "compressionFrame"); }
inline QLabel* jpegRowLabel(const BatchSettingsDialog& d) { return settingsControl<QLabel>(d, "jpegRowLabel"); }
// Although named a slider, the quality control is looked up as a QScrollBar; asking for a QSlider
// here would not match and would end the run.
inline QScrollBar* qualitySlider(const BatchSettingsDialog& d) { return settingsControl<QScrollBar>(d, "HS1"); }
inline QLabel* qualityLabel(const BatchSettingsDialog& d) { return settingsControl<QLabel>(d, "Label7"); }
inline QLabel* pngRowLabel(const BatchSettingsDialog& d) { return settingsControl<QLabel>(d, "pngRowLabel"); }
inline QLabel* webpRowLabel(const BatchSettingsDialog& d) { return settingsControl<QLabel>(d, "webpRowLabel"); }
inline QCheckBox* webpLosslessBox(const BatchSettingsDialog& d) { return settingsControl<QCheckBox>(d, "webpLosslessBox"); }
inline QLabel* avifRowLabel(const BatchSettingsDialog& d) { return settingsControl<QLabel>(d, "avifRowLabel"); }
inline QSpinBox* avifSpeedBox(const BatchSettingsDialog& d) { return settingsControl<QSpinBox>(d, "avifSpeedBox"); }
inline QCheckBox* jxlLosslessBox(const BatchSettingsDialog& d) { return settingsControl<QCheckBox>(d, "jxlLosslessBox"); }
inline QSpinBox* jxlEffortBox(const BatchSettingsDialog& d) { return settingsControl<QSpinBox>(d, "jxlEffortBox"); }
inline QLabel* avifSpeedLabel(const BatchSettingsDialog& d) { return settingsControl<QLabel>(d, "avifSpeedLabel"); }
inline QGroupBox* destinationFrame(const BatchSettingsDialog& d) { return settingsControl<QGroupBox>(d, "destinationFrame"); }
// Desktop::destination clicks the chosen-folder option first, and only then clears the folder edit
// and types the path into it.
inline QRadioButton* sameFolderButton(const BatchSettingsDialog& d) { return settingsControl<QRadioButton>(d, "Option4"); }
inline QRadioButton* chosenFolderButton(const BatchSettingsDialog& d) { return settingsControl<QRadioButton>(d, "Option5"); }
inline QLineEdit* destinationFolderEdit(const BatchSettingsDialog& d) { return settingsControl<QLineEdit>(d, "Text1"); }
inline QPushButton* browseButton(const BatchSettingsDialog& d) { return settingsControl<QPushButton>(d, "Command1"); }
inline QGroupBox* resizeFrame(const BatchSettingsDialog& d) { return settingsControl<QGroupBox>(d, "resizeFrame"); }
// By ResizeMode: "変更しない", "長辺", "幅", "高さ", "枠内に収める", "倍率".
inline QComboBox* resizeModeList(const BatchSettingsDialog& d) { return settingsControl<QComboBox>(d, "resizeModeList"); }
// Width and height are whole-pixel QSpinBoxes while the percentage is a QDoubleSpinBox. The class
// passed must pass qobject_cast for the widget, so asking for the wrong kind of spin box is
// reported as a missing control.
inline QSpinBox* resizeWidthBox(const BatchSettingsDialog& d) { return settingsControl<QSpinBox>(d, "resizeWidthBox"); }
inline QSpinBox* resizeHeightBox(const BatchSettingsDialog& d) { return settingsControl<QSpinBox>(d, "resizeHeightBox"); }
inline QDoubleSpinBox* resizePercentBox(const BatchSettingsDialog& d) { return settingsControl<QDoubleSpinBox>(d, "resizePercentBox"); }
inline QCheckBox* shrinkOnlyBox(const BatchSettingsDialog& d) { return settingsControl<QCheckBox>(d, "shrinkOnlyBox"); }
inline QCheckBox* autoOrientBox(const BatchSettingsDialog& d) { return settingsControl<QCheckBox>(d, "autoOrientBox"); }
inline QCheckBox* fillBox(const BatchSettingsDialog& d) { return settingsControl<QCheckBox>(d, "fillBox"); }
// By Anchor: "中央", "上", "下", "左", "右", "左上", "右上", "左下", "右下".
inline QComboBox* anchorList(const BatchSettingsDialog& d) { return settingsControl<QComboBox>(d, "anchorList"); }
inline QLineEdit* moreSizesEdit(const BatchSettingsDialog& d) { return settingsControl<QLineEdit>(d, "moreSizesEdit"); }
inline QCheckBox* srgbBox(const BatchSettingsDialog& d) { return settingsControl<QCheckBox>(d, "srgbBox"); }
inline QGroupBox* outputFrame(const BatchSettingsDialog& d) { return settingsControl<QGroupBox>(d, "outputFrame"); }
inline QCheckBox* sizeLimitBox(const BatchSettingsDialog& d) { return settingsControl<QCheckBox>(d, "sizeLimitBox"); }
inline QCheckBox* keepDatesBox(const BatchSettingsDialog& d) { return settingsControl<QCheckBox>(d, "keepDatesBox"); }
inline QCheckBox* stripLocationBox(const BatchSettingsDialog& d) { return settingsControl<QCheckBox>(d, "stripLocationBox"); }
inline QLineEdit* nameEdit(const BatchSettingsDialog& d) { return settingsControl<QLineEdit>(d, "nameEdit"); }
inline QSpinBox* startBox(const BatchSettingsDialog& d) { return settingsControl<QSpinBox>(d, "startBox"); }
inline QLabel* nameExampleLabel(const BatchSettingsDialog& d) { return settingsControl<QLabel>(d, "nameExampleLabel"); }
inline QSpinBox* sizeLimitField(const BatchSettingsDialog& d) { return settingsControl<QSpinBox>(d, "sizeLimitField"); }
// By PNG level: 0 "標準", 1 "圧縮速度重視", 2 "圧縮率重視".
inline std::array<QRadioButton*, 3> pngModeButtons(const BatchSettingsDialog& d)
{
    // The three PNG buttons share the base name Option6 with the level in parentheses, so each
    // array index equals its PNG level. All three are looked up together, so if any one is missing
    // the run stops, even when a caller needs only one.
    return {settingsControl<QRadioButton>(d, "Option6(0)"), settingsControl<QRadioButton>(d, "Option6(1)"),
            settingsControl<QRadioButton>(d, "Option6(2)")};
}

} // namespace quirn::test
