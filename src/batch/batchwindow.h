// batchwindow.h — The batch window: the list of files to convert, with a preview.
#pragma once

#include <QAction>
#include <QFrame>
#include <QList>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QStringList>

#include <array>
#include <cstdint>

#include "conversion/conversion.h"
#include "conversion/listfile.h"
#include "effectoptions/effectoptionsdialogs.h"
#include "platform/canvas.h"
#include "ui/canvasview.h"

namespace quirn {

class BatchSettingsDialog;
class ConversionProgressDialog;
class FolderImportDialog;
struct Services;

// The batch list box: reports the button of each mouse press and accepts files dropped from the shell.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

signals:
    void mousePressed(Qt::MouseButton button);
    void filesDropped(const QStringList& paths);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The batch window: the list of files to convert, with a preview.
class BatchWindow : public QMainWindow {
    Q_OBJECT
public:
    // The dialogs this window opens outlive it.
    BatchWindow(Services& services, BatchSettingsDialog& settingsDialog, FolderImportDialog& folderDialog,
                ConversionProgressDialog& progressDialog, const EffectOptionsDialogs& optionDialogs,
                QWidget* parent = nullptr);

    static constexpr int kMaxEntries = 500;
    static constexpr int kMinClientWidth = 337;
    static constexpr int kMinClientHeight = 292;

    // Previews the selected entry in Picture1 (100 x 80, stretched); asks about a missing file.
    void lpp();
    // Converts entry `flg` (its text `fnam`) on Picture2 with the batch settings and effect options
    // as the dialogs hold them now.
    ConversionResult henkan(const QString& fnam, int flg);

    // The list as (path, title) pairs, in list order.
    QList<ListEntry> entries() const;
    int entryCount() const { return List1->count(); }
    // The client area (below the menu bar) that the controls are placed in.
    QWidget* client() const { return centralWidget(); }

    // Index of the last entry: always the entry count - 1.
    std::int16_t LastIndex = -1;
    // Titles[i] is the file name of entry i; entries and titles move together.
    std::array<QString, 502> Titles;
    // 1 while no unconverted change is pending, 0 after entries were added or deleted.
    std::int32_t Finished = 1;
    // While 1, emptying the list asks nothing.
    std::int16_t Quiet = 0;
    // Button of the latest mouse press on the list (1 left, 2 right, 4 middle).
    std::int16_t ListButton = 0;
    // Window size minus client size, measured when the window is first shown.
    std::int32_t FrameW = 0;
    std::int32_t FrameH = 0;
    // Output path of the file converted last.
    QString OutPath;

    QPushButton* Command1 = nullptr; // "変換"
    QPushButton* Command2 = nullptr; // "ファイルを追加"
    QPushButton* Command3 = nullptr; // "削除"
    QPushButton* Command4 = nullptr; // "フォルダを追加"
    QPushButton* Command5 = nullptr; // "全削除"
    QPushButton* Command6 = nullptr; // invisible: imports the folder shown in FolderImportDialog
    QFrame* Picture1Frame = nullptr; // the preview's single border
    CanvasView* Picture1 = nullptr;  // the preview, 100 x 80, black
    FileListBox* List1 = nullptr;
    // The hidden working canvas of the preview and of the conversion; takes a loaded picture's size.
    Canvas Picture2{1, 1, RGB(255, 255, 255)};

    QAction* asa = nullptr;    // "メニュー(&M)"
    QAction* oplist = nullptr; // "リストを開く"
    QAction* svlist = nullptr; // "リストを保存"
    QAction* haihun = nullptr; // separator
    QAction* opt = nullptr;    // "設定"
    QAction* clos = nullptr;   // "閉じる"
    QAction* vs = nullptr;     // "バージョン(&V)"

signals:
    // "閉じる" has emptied the list and hidden this window: the main window is to show again.
    void mainWindowRequested();

public slots:
    void Command1_Click(); // convert
    void Command2_Click(); // add one file
    void Command3_Click(); // delete the selected entry
    void Command4_Click(); // add a folder
    void Command5_Click(); // delete all
    void Command6_Click(); // import FolderImportDialog's folder
    void oplist_Click();
    void svlist_Click();
    void opt_Click();
    void clos_Click();
    void vs_Click();
    // Files and folders dropped on the list, in the order given.
    void List1_DragDrop(const QStringList& paths);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool listFull() const { return List1->count() >= kMaxEntries; }
    void showLimitMessage();
    void appendEntry(const QString& path, const QString& title);
    void removeEntry(int index);
    void enableListControls(bool on);
    void clearPreview();
    void clearSelection();
    void List1_Click();
    void List1_DblClick();
    void Form_Resize();

    Services& services_;
    BatchSettingsDialog& settingsDialog_;
    FolderImportDialog& folderDialog_;
    ConversionProgressDialog& progressDialog_;
    EffectOptionsDialogs optionDialogs_;
    bool loaded_ = false;
    bool listUpdating_ = false; // the list is changed by code: selection changes are not the user's
    QString pictureFolder_;     // where the picture dialog opened last
    QString listFolder_;        // where the list-file dialogs opened last
};

} // namespace quirn
