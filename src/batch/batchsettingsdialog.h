// batchsettingsdialog.h — The batch settings dialog: output formats, clash policy, filter, quality and destination.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QWidget>

#include <array>
#include <memory>

#include "conversion/batchsettings.h"
#include "batch/destinationfolderdialog.h"
#include "effectoptions/effectoptionsdialogs.h"

namespace quirn {

struct Services;
class OptionDialog;

// The batch settings dialog shows one BatchSettings value in its controls. Every change of a
// control, by the user or through the setters, updates the value; closing keeps it for the next use.
class BatchSettingsDialog : public QWidget {
    Q_OBJECT
public:
    // The destination picker and the option dialogs it opens outlive it.
    BatchSettingsDialog(Services& services, DestinationFolderDialog& picker, const EffectOptionsDialogs& optionDialogs,
                        QWidget* parent = nullptr);

    // The batch window, disabled while this dialog is up; set once where the windows are wired.
    void setBatchWindow(QWidget* batch) { batch_ = batch; }
    ~BatchSettingsDialog() override;

    // Opened by the batch window's "設定": disables the batch window and shows this dialog topmost.
    void open();

    // The settings the dialog holds now.
    BatchSettings settings() const { return settings_; }
    // Shows `s` through the controls, in the order config.ini keeps them, so the dialog's own
    // reactions follow; stops at the first value a control cannot show (false).
    bool setSettings(const BatchSettings& s);
    // Whether setSettings would take every value of `s`.
    static bool accepts(const BatchSettings& s);

    // The defaults the main window writes at start-up: formats, filter, and the folder "savepic" in
    // the program folder as destination. The other settings keep what the dialog holds.
    void setStartupDefaults(const QString& programFolder);

    // One setting each, through its control. A value the control cannot show returns false and
    // changes nothing.
    bool setBmpTo(const QString& text);
    bool setJpegTo(const QString& text);
    bool setPngTo(const QString& text);
    bool setOtherTo(const QString& text);
    bool setFilter(const QString& name);
    void setOnExisting(ExistingPolicy policy);
    void setDeleteSource(bool on);
    void setProgressive(bool on);
    bool setQuality(int quality);  // 1..100
    bool setPngLevel(int level);   // 0..2
    void setSameFolder(bool same);
    void setDestFolder(const QString& folder);

    // Called when a dialog opened from here (folder picker, option dialogs) closes: enabled and shown.
    void returnFromDialog();

    DestinationFolderDialog* picker() const;

    QGroupBox* existingFileFrame = nullptr;          // "同じファイルがある場合"
    QRadioButton* overwriteButton = nullptr;         // "上書き保存する"
    QRadioButton* renameButton = nullptr;            // "名前を変えて保存する"
    QRadioButton* skipButton = nullptr;              // "保存しない"
    QGroupBox* otherFrame = nullptr;                 // "その他"
    QCheckBox* deleteSourceBox = nullptr;            // "元ファイルを削除する"
    QCheckBox* progressiveBox = nullptr;             // "プログレッシブタイプ（JPEG）"
    QGroupBox* filterFrame = nullptr;                // "フィルター"
    QComboBox* filterList = nullptr;
    QPushButton* optionsButton = nullptr;            // "オプション": the filter's option dialog
    QGroupBox* formatFrame = nullptr;                // "保存形式"
    QLabel* bmpLabel = nullptr;                      // "BMP 　→"
    QLabel* jpegLabel = nullptr;                     // "JPEG　→"
    QLabel* pngLabel = nullptr;                      // "PNG 　→"
    QLabel* otherLabel = nullptr;                    // "その他→"
    QComboBox* bmpTargetList = nullptr;              // format of BMP sources
    QComboBox* jpegTargetList = nullptr;             // format of JPEG sources
    QComboBox* pngTargetList = nullptr;              // format of PNG sources
    QComboBox* otherTargetList = nullptr;            // format of GIF, ICO, TIFF, WebP, HEIF and AVIF sources
    QLabel* otherTypesLabel = nullptr;               // "その他：GIF ICO TIFF WebP HEIF AVIF"
    QPushButton* defaultsButton = nullptr;           // "初期値"
    QPushButton* closeButton = nullptr;              // "閉じる"
    QGroupBox* compressionFrame = nullptr;           // "圧縮品質"
    QLabel* jpegRowLabel = nullptr;                  // "JPEG"
    QScrollBar* qualitySlider = nullptr;             // JPEG quality
    QLabel* qualityLabel = nullptr;                  // "画質：" and the quality
    QLabel* pngRowLabel = nullptr;                   // "PNG"
    std::array<QRadioButton*, 3> pngModeButtons{};   // by PNG level: 0 "標準", 1 "圧縮速度重視", 2 "圧縮率重視"
    QLabel* webpRowLabel = nullptr;                  // "WebP"
    QCheckBox* webpLosslessBox = nullptr;            // lossless WebP, else at the JPEG quality
    QLabel* avifRowLabel = nullptr;                  // "AVIF"
    QSpinBox* avifSpeedBox = nullptr;                // AVIF encoder speed 0..9
    QLabel* avifSpeedLabel = nullptr;
    QGroupBox* destinationFrame = nullptr;           // "保存先"
    QRadioButton* sameFolderButton = nullptr;        // "元ファイルと同じ場所に保存"
    QRadioButton* chosenFolderButton = nullptr;      // "場所を指定して保存"
    QLineEdit* destinationFolderEdit = nullptr;
    QPushButton* browseButton = nullptr;             // "参照": the destination folder picker

public slots:
    void chooseDestination();  // opens the folder picker at the destination
    void closeDialog();        // refuses a destination folder that does not exist
    void restoreDefaults();    // every setting but the destination folder
    void openFilterOptions();  // the option dialog of the chosen filter

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void connectControls();
    void filterChanged();
    void openOptionDialog(OptionDialog* dialog);

    Services& services_;
    DestinationFolderDialog& picker_;
    EffectOptionsDialogs optionDialogs_;
    QWidget* batch_ = nullptr;
    bool centred_ = false;
    BatchSettings settings_; // what the controls show
};

} // namespace quirn
