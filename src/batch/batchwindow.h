// batchwindow.h — The batch window: the list of files to convert, with a preview.
#pragma once

#include <QAction>
#include <QFrame>
#include <QList>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QSize>
#include <QStringList>

#include "conversion/conversion.h"
#include "conversion/listfile.h"
#include "conversion/runplan.h"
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

    // The list as the engine converts it: every entry with the batch settings and effect options as
    // the dialogs hold them now, on as many threads as the machine has cores.
    ConversionJob conversionJob() const;

    // The list: each entry is a full path shown in the list and the title (file name) it is saved under.
    QList<ListEntry> entries() const;
    int entryCount() const { return fileList_->count(); }
    QString entryPath(int index) const;
    QString entryTitle(int index) const;
    // The client area (below the menu bar) that the controls are placed in.
    QWidget* client() const { return centralWidget(); }

    // False once entries were added or removed since the last run: closing then asks first.
    bool listConverted() const { return listConverted_; }
    // A run over the list has ended (or a test stands in for one).
    void setListConverted(bool converted) { listConverted_ = converted; }
    // Button of the latest mouse press on the list: only a left press previews or opens an entry.
    Qt::MouseButton listPressButton() const { return listPressButton_; }
    // Window size minus client size, measured when the window is first shown.
    QSize frameExtra() const { return frameExtra_; }
    // Output path of the file converted last; empty when it wrote nothing.
    const QString& lastOutputPath() const { return lastOutputPath_; }
    // The hidden working canvas of the preview; takes a previewed picture's size.
    const Canvas& workCanvas() const { return workCanvas_; }

signals:
    // "閉じる" has emptied the list and hidden this window: the main window is to show again.
    void mainWindowRequested();

public slots:
    void convert();        // runs the conversion over the whole list
    void addFile();        // one picture chosen in a file dialog
    void removeSelected(); // the selected entry
    void addFolder();      // opens the folder import dialog
    void clearList();      // asks, then empties the list
    void importFolder();   // the pictures of the folder FolderImportDialog shows
    void openList();       // entries from a list file, replacing or appended to the list
    void saveList();       // the list into a list file
    void openSettings();
    void closeWindow();    // asks when the list is unconverted, empties it and hands over to the main window
    void showVersion();
    // Files and folders dropped on the list, in the order given: pictures by their ending, folders
    // as "フォルダを追加" imports them; anything else is skipped.
    void addDropped(const QStringList& paths);

public:
    // Empties the list without asking: nothing is left to convert.
    void emptyList();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createMenus();
    void connectSignals();

    // Every way of adding goes through hasRoom: at the limit it tells the user and says no.
    bool hasRoom();
    bool addEntry(const QString& path, const QString& title);
    void addEntries(const QList<ListEntry>& entries); // stops at the limit
    void entriesAdded();
    void importDroppedFolder(const QString& folder);
    void appendEntry(const QString& path, const QString& title);
    void removeEntry(int index);
    void removeAllEntries();
    // Sets every control's enabled state from the state below.
    void updateControls();

    void selectionChanged();
    void openSelectedInShell();
    void previewSelected();
    void offerToRemoveMissing(int index, const QString& path);
    void drawPreview(const QString& path);
    void clearPreview();
    void clientResized();

    Services& services_;
    BatchSettingsDialog& settingsDialog_;
    FolderImportDialog& folderDialog_;
    ConversionProgressDialog& progressDialog_;
    EffectOptionsDialogs optionDialogs_;
    class RunHost;

    // ---- Controls (object names in brackets) ----------------------------------------------
    QPushButton* convertButton_ = nullptr;      // "変換" ("Command1")
    QPushButton* removeButton_ = nullptr;       // "削除": the selected entry ("Command3")
    QPushButton* addFileButton_ = nullptr;      // "ファイルを追加" ("Command2")
    QPushButton* addFolderButton_ = nullptr;    // "フォルダを追加" ("Command4")
    QPushButton* clearListButton_ = nullptr;    // "全削除" ("Command5")
    // Invisible: imports the folder shown in FolderImportDialog ("Command6").
    QPushButton* importFolderButton_ = nullptr;
    QFrame* previewFrame_ = nullptr;            // the preview's single border ("previewFrame")
    CanvasView* preview_ = nullptr;             // the selected entry, 100 x 80 stretched, on black ("Picture1")
    FileListBox* fileList_ = nullptr;           // "List1"
    QAction* menuAction_ = nullptr;             // "メニュー(&M)" ("asa")
    QAction* openListAction_ = nullptr;         // "リストを開く" ("oplist")
    QAction* saveListAction_ = nullptr;         // "リストを保存" ("svlist")
    QAction* separatorAction_ = nullptr;        // "haihun"
    QAction* settingsAction_ = nullptr;         // "設定" ("opt")
    QAction* closeAction_ = nullptr;            // "閉じる" ("clos")
    QAction* versionAction_ = nullptr;          // "バージョン(&V)" ("vs")

    // ---- State ----------------------------------------------------------------------------
    // Entries were added (a list file read, even one with none) since the list was last emptied:
    // 変換, 全削除 and リストを保存 are offered.
    bool listOffered_ = false;
    bool entrySelected_ = false; // an entry is selected: 削除 is offered
    bool listConverted_ = true;
    Qt::MouseButton listPressButton_ = Qt::NoButton;
    QSize frameExtra_;
    QString lastOutputPath_;
    Canvas workCanvas_{1, 1, RGB(255, 255, 255)};
    bool loaded_ = false;
    bool listUpdating_ = false; // the list is changed by code: selection changes are not the user's
    QString pictureFolder_;     // where the picture dialog opened last
    QString listFolder_;        // where the list-file dialogs opened last
};

} // namespace quirn
