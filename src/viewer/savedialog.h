// savedialog.h — The save dialog: writes the main picture as BMP, JPEG or PNG.
#pragma once

#include <QString>
#include <QWidget>

#include <array>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace quirn {

class MainWindow;
struct Services;

enum class SaveFormat { BMP, JPEG, PNG };

// The save dialog's settings as its controls hold them; config.ini keeps a copy between runs.
struct SaveOptions {
    SaveFormat Format = SaveFormat::BMP; // Option1 / Option2 / Option3
    int Quality = 80;                    // HS1, JPEG quality 1..100
    bool Progressive = false;            // Check1
    int PngLevel = 0;                    // Option4 clicked last: 0 standard, 1 speed first, 2 ratio first

    bool operator==(const SaveOptions&) const = default;
};

// The name the saved file gets: `ext` (".bmp", ".jpg", ".png") is appended unless the name already
// ends in a four-character extension, which is then replaced when it differs (case-sensitively).
QString withSaveExtension(const QString& path, const QString& ext);

// The save dialog "保存": picks the format and its options, asks for a name and writes the main canvas.
class SaveDialog : public QWidget {
    Q_OBJECT
public:
    explicit SaveDialog(Services& services, QWidget* parent = nullptr);

    // The window whose picture this dialog saves; set once where the windows are wired.
    void setMainWindow(MainWindow* mainWindow) { mainWindow_ = mainWindow; }

    // The main window's "保存" command: disables the main window and shows this dialog on top.
    void openFromMainWindow();

    // The settings as the controls hold them now.
    SaveOptions saveOptions() const;
    // Sets the controls as a user's change would, so the captions, visible controls, SaveFilter,
    // SaveExt and PngLevel follow: HS1, Check1, the format button, then Option4(PngLevel).
    // A value out of its control's range changes nothing and gives false.
    bool setSaveOptions(const SaveOptions& options);
    bool setQuality(int value);                            // HS1
    void setProgressive(bool on);                          // Check1
    void setFormatButton(SaveFormat format, bool selected); // Option1..3; false only deselects that one
    bool selectPngLevel(int index);                        // Option4(index)

    const QString& SaveFilter() const { return saveFilter_; }
    const QString& SaveExt() const { return saveExt_; }
    int PngLevel() const { return pngLevel_; }
    // The name the file dialog shows next: the one chosen last, after the extension rule.
    const QString& fileName() const { return fileName_; }

    // Writes the main canvas to `fnam` in the format of SaveExt. On success the dialog closes and true
    // is returned; on failure an error box names the file and the dialog stays open.
    bool svp(const QString& fnam);

    // Upper part: the format frame and the two buttons.
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option1 = nullptr; // BMP
    QRadioButton* Option2 = nullptr; // JPEG
    QRadioButton* Option3 = nullptr; // PNG
    QPushButton* Command1 = nullptr; // 保存
    QPushButton* Command2 = nullptr; // キャンセル
    // Lower part: the options of the chosen format.
    QLabel* Label2 = nullptr;
    QCheckBox* Check1 = nullptr;
    QScrollBar* HS1 = nullptr;
    std::array<QRadioButton*, 3> Option4{}; // 0 標準, 1 速度重視, 2 圧縮率重視

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Option1_Click();
    void Option2_Click();
    void Option3_Click();
    void Option4_Click(int index);
    void HS1_Change();
    void Command1_Click();
    void Command2_Click();
    void closeDialog();
    void showOptions(bool quality, bool pngModes);
    QString qualityCaption() const;

    Services& services_;
    MainWindow* mainWindow_ = nullptr;
    QButtonGroup* pngGroup_ = nullptr;
    QFrame* lineShadow_ = nullptr;
    QFrame* lineHighlight_ = nullptr;
    QString saveFilter_;
    QString saveExt_;
    int pngLevel_ = 0;
    QString fileName_;
    bool placed_ = false;
};

} // namespace quirn
