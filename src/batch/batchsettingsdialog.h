// batchsettingsdialog.h — The batch settings dialog: presets, output formats, clash policy, filter, quality and destination.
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
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

#include "conversion/batchsettings.h"
#include "conversion/entrylist.h"
#include "batch/destinationfolderdialog.h"
#include "ui/choicecontrols.h"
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
    // Whether the further sizes field can show these: as many as it takes, none twice, each within the ranges.
    static bool showsMoreSizes(const std::vector<ResizeSettings>& sizes);

    // The defaults the main window writes at start-up: formats, filter, and the folder "savepic" in
    // the program folder as destination. The other settings keep what the dialog holds.
    void setStartupDefaults(const QString& programFolder);

    // One setting each, through its control. A value the control cannot show returns false and
    // changes nothing.
    bool setBmpTo(const QString& text);
    bool setJpegTo(const QString& text);
    bool setPngTo(const QString& text);
    bool setOtherTo(const QString& text);
    bool setFilter(Filter filter);
    void setOnExisting(ExistingPolicy policy);
    void setDeleteSource(bool on);
    void setProgressive(bool on);
    bool setQuality(int quality);  // 1..100
    bool setPngLevel(int level);   // 0..2
    void setSameFolder(bool same);
    void setDestFolder(const QString& folder);
    bool setResize(const ResizeSettings& resize); // numbers outside their fields' ranges: false
    bool setMoreSizes(const std::vector<ResizeSettings>& sizes); // more than the field takes, or a size twice: false
    void setAutoOrient(bool on);
    void setKeepDates(bool on);
    void setStripLocation(bool on);
    bool setMaxSize(const SizeLimit& limit); // a size outside 1 byte .. kMaxSizeLimit: false
    // A template checkNameTemplate refuses, or a start outside 0 .. kMaxStartNumber: false.
    bool setNameTemplate(const QString& text, int start);

    // The list's first entry, whose output name the example under 出力ファイル名 shows (none: an empty list).
    void setFirstEntry(const std::optional<ConversionEntry>& entry);

    // Called when a dialog opened from here (folder picker, option dialogs) closes: enabled and shown.
    void returnFromDialog();

    DestinationFolderDialog* picker() const;

public slots:
    void chooseDestination();  // opens the folder picker at the destination
    void closeDialog();        // refuses a destination folder that does not exist
    void restoreDefaults();    // every setting but the destination folder
    void openFilterOptions();  // the option dialog of the chosen filter
    void choosePreset(const QString& name); // shows the preset through the controls
    void savePresetAs();       // asks for a name (and before replacing a preset of that name)
    void deletePreset();       // the chosen preset, after asking

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void createPresetRow();
    // The presets' names from quirn.ini into the list, `chosen` selected when it is there.
    void refreshPresets(const QString& chosen);
    QString extraSettingsPath() const;
    void fitEnglishCaptions();
    void connectControls();
    // Sets every control's enabled state from the settings the dialog holds.
    void updateControls();
    // The example of the first entry's output name under the template.
    void updateNameExample();
    void openOptionDialog(OptionDialog* dialog);

    Services& services_;
    DestinationFolderDialog& picker_;
    EffectOptionsDialogs optionDialogs_;
    QWidget* batch_ = nullptr;
    bool centred_ = false;
    BatchSettings settings_; // what the controls show, and all the state the controls' enabled states follow

    // ---- Controls (object names in brackets) ----------------------------------------------
    QLabel* presetLabel_ = nullptr;                   // "プリセット" ("presetLabel")
    QComboBox* presetList_ = nullptr;                 // the presets' names, none chosen at first ("presetList")
    QPushButton* savePresetButton_ = nullptr;         // "名前を付けて保存…" ("savePresetButton")
    QPushButton* deletePresetButton_ = nullptr;       // "削除" ("deletePresetButton")
    QGroupBox* existingFileFrame_ = nullptr;          // "同じファイルがある場合" ("existingFileFrame")
    QRadioButton* overwriteButton_ = nullptr;         // "上書き保存する" ("Option1")
    QRadioButton* renameButton_ = nullptr;            // "名前を変えて保存する" ("Option2")
    QRadioButton* skipButton_ = nullptr;              // "保存しない" ("Option3")
    QGroupBox* otherFrame_ = nullptr;                 // "その他" ("otherFrame")
    QCheckBox* deleteSourceBox_ = nullptr;            // "元ファイルを削除する" ("Check1")
    QCheckBox* progressiveBox_ = nullptr;             // "プログレッシブタイプ（JPEG）" ("Check2")
    QGroupBox* filterFrame_ = nullptr;                // "フィルター" ("filterFrame")
    QComboBox* filterList_ = nullptr;                 // the filter ("Combo5")
    QPushButton* optionsButton_ = nullptr;            // "オプション": the filter's option dialog ("Command4")
    QGroupBox* formatFrame_ = nullptr;                // "保存形式" ("formatFrame")
    QLabel* bmpLabel_ = nullptr;                      // "BMP 　→" ("Label1")
    QLabel* jpegLabel_ = nullptr;                     // "JPEG　→" ("Label2")
    QLabel* pngLabel_ = nullptr;                      // "PNG 　→" ("Label3")
    QLabel* otherLabel_ = nullptr;                    // "その他→" ("Label4")
    QComboBox* bmpTargetList_ = nullptr;              // format of BMP sources ("Combo1")
    QComboBox* jpegTargetList_ = nullptr;             // format of JPEG sources ("Combo2")
    QComboBox* pngTargetList_ = nullptr;              // format of PNG sources ("Combo3")
    QComboBox* otherTargetList_ = nullptr;            // format of GIF, ICO, TIFF, WebP, HEIF, AVIF and JPEG XL sources ("Combo4")
    QLabel* otherTypesLabel_ = nullptr;               // "その他：GIF ICO TIFF WebP HEIF AVIF JPEG XL" ("otherTypesLabel")
    QPushButton* defaultsButton_ = nullptr;           // "初期値" ("Command3")
    QPushButton* closeButton_ = nullptr;              // "閉じる" ("Command2")
    QGroupBox* compressionFrame_ = nullptr;           // "圧縮品質" ("compressionFrame")
    QLabel* jpegRowLabel_ = nullptr;                  // "JPEG" ("jpegRowLabel")
    QScrollBar* qualitySlider_ = nullptr;             // JPEG quality ("HS1")
    QLabel* qualityLabel_ = nullptr;                  // "画質：" and the quality ("Label7")
    QLabel* pngRowLabel_ = nullptr;                   // "PNG" ("pngRowLabel")
    std::array<QRadioButton*, 3> pngModeButtons_{};   // by PNG level: 0 "標準", 1 "圧縮速度重視", 2 "圧縮率重視" ("Option6(0)" …)
    ChoiceControls choices_;                          // each format's writer choices, a row a format under PNG's: WebP
                                                      // "可逆圧縮（オフならJPEGの画質）", AVIF speed 0..9, JPEG XL
                                                      // "可逆圧縮" and effort 1..9 ("webpLosslessBox", "avifSpeedBox", …)
    QGroupBox* destinationFrame_ = nullptr;           // "保存先" ("destinationFrame")
    QRadioButton* sameFolderButton_ = nullptr;        // "元ファイルと同じ場所に保存" ("Option4")
    QRadioButton* chosenFolderButton_ = nullptr;      // "場所を指定して保存" ("Option5")
    QLineEdit* destinationFolderEdit_ = nullptr;      // the destination folder ("Text1")
    QPushButton* browseButton_ = nullptr;             // "参照": the destination folder picker ("Command1")
    QGroupBox* resizeFrame_ = nullptr;                // "サイズ変更" ("resizeFrame")
    QComboBox* resizeModeList_ = nullptr;             // by ResizeMode: "変更しない", "長辺", "幅", "高さ", "枠内に収める", "倍率" ("resizeModeList")
    QSpinBox* resizeWidthBox_ = nullptr;              // the long side, the width or the box's width, in pixels ("resizeWidthBox")
    QLabel* resizeTimesLabel_ = nullptr;              // "×" ("resizeTimesLabel")
    QSpinBox* resizeHeightBox_ = nullptr;             // the height or the box's height, in pixels ("resizeHeightBox")
    QLabel* resizePixelLabel_ = nullptr;              // "px" ("resizePixelLabel")
    QDoubleSpinBox* resizePercentBox_ = nullptr;      // 倍率, 1..1000 with up to three decimals ("resizePercentBox")
    QLabel* resizePercentLabel_ = nullptr;            // "%" ("resizePercentLabel")
    QCheckBox* shrinkOnlyBox_ = nullptr;              // "縮小のみ" ("shrinkOnlyBox")
    QCheckBox* autoOrientBox_ = nullptr;              // "向きを補正" ("autoOrientBox")
    QCheckBox* fillBox_ = nullptr;                    // "枠を埋める（はみ出しを切り取る）", 枠内に収める only ("fillBox")
    QComboBox* anchorList_ = nullptr;                 // by Anchor: "中央", "上", "下", "左", "右", "左上", "右上", "左下", "右下" ("anchorList")
    QLabel* moreSizesLabel_ = nullptr;                // "ほかのサイズ" ("moreSizesLabel")
    QLineEdit* moreSizesEdit_ = nullptr;              // the further sizes, as quirn-convert --resize lists them after the first ("moreSizesEdit")
    bool moreSizesRead_ = true;                       // whether its text reads as sizes (settings_.MoreSizes holds them)
    QCheckBox* srgbBox_ = nullptr;                    // "sRGBに変換": colours of tagged pictures into sRGB ("srgbBox")
    QGroupBox* outputFrame_ = nullptr;                // "出力ファイル" ("outputFrame")
    QCheckBox* sizeLimitBox_ = nullptr;               // "ファイルサイズの上限" ("sizeLimitBox")
    QSpinBox* sizeLimitField_ = nullptr;              // the limit in KB ("sizeLimitField")
    QCheckBox* keepDatesBox_ = nullptr;               // "日時を保持" ("keepDatesBox")
    QCheckBox* stripLocationBox_ = nullptr;           // "位置情報を削除" ("stripLocationBox")
    QLabel* nameLabel_ = nullptr;                     // "出力ファイル名" ("nameLabel")
    QLineEdit* nameEdit_ = nullptr;                   // the name template, empty for the source's name ("nameEdit")
    QLabel* startLabel_ = nullptr;                    // "開始番号" ("startLabel")
    QSpinBox* startBox_ = nullptr;                    // the number {n} gives the first entry ("startBox")
    QLabel* nameExampleLabel_ = nullptr;              // "例：…" the first entry's output name ("nameExampleLabel")
    std::optional<ConversionEntry> firstEntry_;
};

} // namespace quirn
