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
#include <QWidget>

#include <array>
#include <memory>

#include "conversion/batchsettings.h"
#include "batch/destinationfolderdialog.h"
#include "effectoptions/effectoptionsdialogs.h"

namespace quirn {

struct Services;
class OptionDialog;

// The batch settings dialog: output formats, clash policy, filter, quality and destination.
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
    // The settings as the controls hold them now.
    BatchSettings settings() const;

    // The defaults the main window writes at start-up: formats, filter, and the folder "savepic" in
    // the program folder as destination. The other controls keep their designed values.
    void setStartupDefaults(const QString& programFolder);

    // Setting values through the controls, as a user's change would, so the dialog's own reactions
    // follow. A value the control cannot take returns false and changes nothing.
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
    // All of the above in turn; stops at the first value refused (false).
    bool apply(const BatchSettings& s);

    // Called when a dialog opened from here (folder picker, option dialogs) closes: enabled and shown.
    void returnFromDialog();

    DestinationFolderDialog* picker() const;

    QGroupBox* Frame1 = nullptr;     // "同じファイルがある場合"
    QGroupBox* Frame2 = nullptr;     // "その他"
    QGroupBox* Frame3 = nullptr;     // "フィルター"
    QGroupBox* Frame4 = nullptr;     // "保存形式"
    QGroupBox* Frame5 = nullptr;     // "圧縮品質"
    QGroupBox* Frame6 = nullptr;     // "保存先"
    QRadioButton* Option1 = nullptr; // "上書き保存する"
    QRadioButton* Option2 = nullptr; // "名前を変えて保存する"
    QRadioButton* Option3 = nullptr; // "保存しない"
    QCheckBox* Check1 = nullptr;     // "元ファイルを削除する"
    QCheckBox* Check2 = nullptr;     // "プログレッシブタイプ（JPEG）"
    QComboBox* Combo5 = nullptr;     // filter
    QPushButton* Command4 = nullptr; // "オプション"
    QLabel* Label1 = nullptr;        // "BMP 　→"
    QLabel* Label2 = nullptr;        // "JPEG　→"
    QLabel* Label3 = nullptr;        // "PNG 　→"
    QLabel* Label4 = nullptr;        // "その他→"
    QComboBox* Combo1 = nullptr;     // BMP sources
    QComboBox* Combo2 = nullptr;     // JPEG sources
    QComboBox* Combo3 = nullptr;     // PNG sources
    QComboBox* Combo4 = nullptr;     // GIF and ICO sources
    QPushButton* Command3 = nullptr; // "初期値"
    QPushButton* Command2 = nullptr; // "閉じる"
    QLabel* Label5 = nullptr;        // "JPEG" row
    QScrollBar* HS1 = nullptr;       // JPEG quality
    QLabel* Label7 = nullptr;        // "画質：" and the quality
    QLabel* Label6 = nullptr;        // "PNG" row
    std::array<QRadioButton*, 3> Option6{}; // 0 "標準", 1 "圧縮速度重視", 2 "圧縮率重視"
    QLabel* Label8 = nullptr;        // hidden: index of the PNG button clicked last
    QRadioButton* Option4 = nullptr; // "元ファイルと同じ場所に保存"
    QRadioButton* Option5 = nullptr; // "場所を指定して保存"
    QLineEdit* Text1 = nullptr;      // destination folder
    QPushButton* Command1 = nullptr; // "参照"

public slots:
    void Command1_Click(); // choose the destination
    void Command2_Click(); // close, refusing a missing destination folder
    void Command3_Click(); // defaults (the destination text stays)
    void Command4_Click(); // the filter's option dialog

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Combo5_Change();
    void openOptionDialog(OptionDialog* dialog);

    Services& services_;
    DestinationFolderDialog& picker_;
    EffectOptionsDialogs optionDialogs_;
    QWidget* batch_ = nullptr;
    bool centred_ = false;
};

} // namespace quirn
