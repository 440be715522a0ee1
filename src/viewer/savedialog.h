// savedialog.h — The save dialog: writes the main picture in any format the format table has a writer for.
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "conversion/batchsettings.h"
#include "ui/choicecontrols.h"
#include "viewer/mainwindow.h"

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

// Every format the dialog saves, in its buttons' order: the format table's formats that have a writer.
std::vector<PictureFormat> saveFormats();

// The save dialog's settings as its controls hold them; config.ini keeps a copy between runs.
struct SaveOptions {
    static constexpr int kMinQuality = 1;
    static constexpr int kMaxQuality = 100;
    static constexpr int kPngLevels = 3;

    PictureFormat Format = PictureFormat::Bmp; // the format button selected
    int Quality = 80;                    // JPEG quality, kMinQuality..kMaxQuality
    bool Progressive = false;            // progressive JPEG
    int PngLevel = 0;                    // PNG mode clicked last: 0 standard, 1 speed first, 2 ratio first
    EncoderChoices Choices = {};         // WebP lossless, AVIF speed, JPEG XL lossless and effort (quirn.ini)

    bool operator==(const SaveOptions&) const = default;
};

// The name the saved file gets: `ext` (".bmp", ".jpg", ".png", ".webp", ".avif", ".jxl") is appended unless
// the name already ends in a four-character extension, which is then replaced when it differs
// (case-sensitively), or in a longer picture extension, which stays when it is of the same format
// ("a.jpeg" for JPEG) and is replaced otherwise.
QString withSaveExtension(const QString& path, const QString& ext);

// The save dialog "保存": picks the format (one button per format with a writer) and its options, asks for a name and writes the main canvas.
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
    // Sets the controls as a user's change would, so the captions, visible controls, file filter,
    // extension and PNG level follow: quality, progressive, the format button, then the PNG mode.
    // A value out of its control's range changes nothing and gives false.
    bool setSaveOptions(const SaveOptions& options);
    bool setQuality(int value);
    void setProgressive(bool on);
    // Selects the format's button; false only deselects that one (the group may be left with none).
    void setFormatButton(PictureFormat format, bool selected);
    bool selectPngLevel(int level);

    // The file dialog's filter and the extension the written file gets, after the format chosen.
    const QString& fileFilter() const { return fileFilter_; }
    const QString& extension() const { return extension_; }
    int pngLevel() const { return pngLevel_; }
    // The name the file dialog shows next: the one chosen last, after the extension rule.
    const QString& fileName() const { return fileName_; }

    // Writes the main canvas to `path` in the format of extension(). On success the dialog closes and
    // true is returned; on failure an error box names the file and the dialog stays open.
    bool saveTo(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void connectControls();
    // A format button became selected (by the user or from code).
    void formatChosen(PictureFormat format);
    void pngModeChosen(int level);
    void qualityChanged();
    // "保存": asks for a name, confirms an overwrite and writes.
    void chooseNameAndSave();
    void cancel();
    void closeDialog();
    void showOptions(PictureFormat format);
    QRadioButton* buttonOf(PictureFormat format) const;
    QString qualityCaption() const;

    Services& services_;
    MainWindow* mainWindow_ = nullptr;

    // Upper part: the format group and the two buttons.
    QGroupBox* formatGroup_ = nullptr;
    std::vector<std::pair<PictureFormat, QRadioButton*>> formatButtons_; // in saveFormats()' order
    QPushButton* saveButton_ = nullptr;   // 保存
    QPushButton* cancelButton_ = nullptr; // キャンセル
    QFrame* lineShadow_ = nullptr;
    QFrame* lineHighlight_ = nullptr;
    // Lower part: the options of the chosen format under their caption ("画質：80", "圧縮方法").
    QLabel* optionsCaption_ = nullptr;
    QCheckBox* progressiveBox_ = nullptr;
    ChoiceControls choices_; // each format's writer choices ("可逆圧縮", "速度 N"), where JPEG shows progressive
    QScrollBar* qualitySlider_ = nullptr;
    std::array<QRadioButton*, SaveOptions::kPngLevels> pngModeButtons_{}; // 0 標準, 1 速度重視, 2 圧縮率重視
    QButtonGroup* pngModeGroup_ = nullptr;
    QLabel* losslessLabel_ = nullptr; // "劣化なしで保存…", for JPEG in place of the quality, when the save moves coded blocks

    // The opened JPEG and its turn, while the picture's only edits are turns and mirrors (read when the
    // dialog opens), and whether that turn moves every block without trimming an edge.
    std::optional<MainWindow::JpegTurn> jpegTurn_;
    bool turnKeepsEveryPixel_ = false;

    QString fileFilter_ = QStringLiteral("BitMap|*.bmp");
    QString extension_ = QStringLiteral(".bmp");
    PictureFormat writtenFormat_ = PictureFormat::Bmp; // the format a save writes: the last one chosen
    int pngLevel_ = 0;
    QString fileName_;
    bool placed_ = false;
};

} // namespace quirn
