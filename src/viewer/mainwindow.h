// mainwindow.h — The main window: shows one picture at real size and runs the effects on it.
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

#include "effects/effects.h"
#include "effectoptions/effectoptionsdialogs.h"
#include "ui/canvasview.h"
#include "ui/services.h"
#include "viewer/edithistory.h"
#include "viewer/picturecommands.h"
#include "viewer/pictureselection.h"
#include "viewer/resizedialog.h"
#include "viewer/zoomview.h"

class QAction;
class QMenu;
class QPushButton;

namespace quirn {

class FolderWalk;
class PictureSource;
class InfoPanel;
class SaveDialog;

// The files opened last, as the "最近開いたファイル" menu lists them and config.ini keeps them.
struct RecentFiles {
    struct Entry {
        QString path;  // "" = a free entry
        QString title; // the menu caption; an entry's item shows once it has one
        bool operator==(const Entry&) const = default;
    };
    static constexpr int kCount = 5;
    std::array<Entry, kCount> entries; // 0 the most recent

    // Puts a file at the top; the oldest entry drops out.
    void push(const QString& path, const QString& title);
    bool operator==(const RecentFiles&) const = default;
};

// The main window: shows one picture, at real size unless zoomed, and runs the effects on it.
//
// The window wires its parts and owns every enabled state: the picture view (ZoomView: the zoom,
// the scroll bars, fitting, full screen, the window sized to the picture as shown), the selection
// (PictureSelection) and the commands on the picture with their undo history (PictureCommands).
// The folder keys walk the current picture's folder (FolderWalk). Questions and messages are the
// window's own.
//
// Every control and menu item keeps the object name it always had ("Picture1", "HS1", "op", "saip1" …);
// tests and the accessibility tree find them by it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // How a newly shown picture is zoomed: at real size, or fitted into the largest window the
    // screen allows (never above 100 %), the window then resizable with the picture kept fitted.
    enum class ZoomMode { RealSize, Fit };

    ResizeDialog* resizeDialog() const { return resizeDialog_.get(); }
    // The save dialog and the option dialogs serve this window; they outlive it.
    MainWindow(Services& services, SaveDialog& saveDialog, const EffectOptionsDialogs& optionDialogs,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows the window at its designed size in the middle of the screen, as the program starts.
    void showAtStart();

    // Makes the file at `path` the current one, puts it at the top of the recent list and loads it
    // (File > 開く and drops). A file that cannot be loaded stays current and shows no pixel.
    void openPicture(const QString& path);
    // A drop on the window or the canvas: the first path is opened when it is an existing file.
    void openDroppedFiles(const QStringList& paths);

    // The current picture file and the name the caption shows for it.
    const QString& currentPath() const { return currentPath_; }
    const QString& currentTitle() const { return currentTitle_; }

    const RecentFiles& recentFiles() const { return recentFiles_; }
    // Replaces the list (config.ini); each entry's item shows when its title is not empty.
    void setRecentFiles(const RecentFiles& files);

    // The zoom mode for the pictures opened from now on (kept between runs by the application).
    ZoomMode zoomMode() const { return zoomMode_; }
    void setZoomMode(ZoomMode mode) { zoomMode_ = mode; updateActions(); }
    // The information panel beside the picture (表示 > 情報, I), kept between runs by the application:
    // the window grows by its width, the picture keeping its room.
    bool isInfoPanelShown() const { return infoPanelShown_; }
    void setInfoPanelShown(bool shown);
    InfoPanel* infoPanel() const { return infoPanel_; }

    // Shown pixels per picture pixel now.
    double zoom() const { return view_->zoom(); }
    // The picture is fitted to the window (and follows its size) rather than at a zoom of its own.
    bool isFitting() const { return view_->isFitting(); }
    bool isFullScreenView() const { return view_->isFullScreen(); }

    // The picture shown, as the effects and the save dialog work on it.
    Canvas& picture() { return view_->canvas(); }

    // The JPEG file as it was opened and the orientation that turns its stored picture into the one
    // shown, while the only edits since it was opened are turns and mirrors and that orientation is
    // not 1; nullopt for any other picture. A save as JPEG can then move its coded blocks.
    struct JpegTurn {
        QByteArray jpeg;
        int orientation = 1;
    };
    std::optional<JpegTurn> jpegTurnSinceOpened() const;

    // The selection as the effects see it, in canvas pixels.
    Selection selection() const { return selection_->selection(); }
    // A drag with the left button is under way from dragAnchor().
    bool isDragging() const { return selection_->isDragging(); }
    QPoint dragAnchor() const { return selection_->dragAnchor(); }

    // The edit history: undoSteps() steps, undoStep(0) the oldest.
    int undoSteps() const { return history().size(); }
    const EditHistory::Step& undoStep(int n) const { return history().step(n); }
    const EditHistory& history() const { return commands_->history(); }
    // Takes one snapshot before an edit: of the whole picture, or of `area` (canvas pixels, clipped
    // to the picture) for an edit that writes nothing else. False when it could not be stored: the
    // user has been told the edit cannot be made, and the history is unchanged, so the caller
    // must not apply its effect.
    bool pushSnapshot() { return pushSnapshot(picture().constImage().rect()); }
    bool pushSnapshot(const QRect& area) { return commands_->pushSnapshot(area); }
    // An edit of the whole picture as a command makes one: its undo step, `draw`, revert offered.
    // False (the user told) when the step could not be stored; `draw` has not run then.
    bool editPicture(const std::function<void(Canvas&)>& draw) { return commands_->editPicture(draw); }
    // The whole picture resized as `settings` say, as an edit with its undo step (画像 > サイズ変更...).
    // False when the size stays or the memory cannot be had (the user is told; nothing changed).
    bool resizePicture(const ResizeSettings& settings) { return commands_->resize(settings); }

    // The client area now, and what the window adds around it (measured once at start-up).
    QSize clientSize() const { return view_->clientSize(); }
    QSize clientFrame() const { return view_->clientFrame(); }

    // ---- Seams for tests -----------------------------------------------------------------
    // Where new memory for a snapshot comes from; a null image (or std::bad_alloc) means there is
    // none. A whole-picture snapshot taking the spare buffer an undo left needs none.
    void setSnapshotAllocator(EditHistory::Allocator allocate) { commands_->setAllocator(std::move(allocate)); }
    // Ends the program after the main window unloaded.
    void setProgramEnd(std::function<void()> end) { endProgram_ = std::move(end); }
    // Picks the blinking border's colour: 0..5, an index into the palette.
    void setBlinkColourPicker(std::function<int()> pick) { selection_->setBlinkColourPicker(std::move(pick)); }
    // One step of the selection border's blinking (the timer's tick).
    void blinkSelection() { selection_->blink(); }

signals:
    // Handled before emit returns: the program ends once config.ini is written.
    void settingsWriteRequested();
    // "一括変換": this window has hidden itself; the batch window is to show.
    void batchWindowRequested();

public slots:
    // The file menu.
    void openFile();
    void saveFile();
    void openRecent(int entry); // 0..4, as in RecentFiles
    void clearRecent();
    // The effect menu's revert: the file reloaded as it is on disk.
    void revertToOpened();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Construction (the menus in mainwindowmenus.cpp).
    void setUpWindow();
    void createControls();
    void connectControls();
    void createMenus();
    void connectMenus();

    // Sets every menu item's enabled and checked state from the state of the window and its parts.
    void updateActions();

    void unload();

    // Opening.
    // Asks "情報が変更されています。続行しますか？" while an edit can be undone; true = go on.
    bool confirmDiscard();
    void setCurrentFile(const QString& path, const QString& title);
    // Loads the current file into the picture (PNG through the codec library when the platform
    // loader refuses it) and lays the window out; a failed load ends silently.
    void loadCurrentFile();
    // A picture just loaded: the effects offered, the history emptied, the view laid out for it.
    void layoutPicture();
    // No picture: the grey empty canvas and the caption "Quirn", as before the first one.
    void showNoPicture();
    // The information panel's fields for the file just opened (none: the window shows no file).
    void showInfo(PictureSource* source);
    int infoPanelWidth() const;
    // Sets the recent items' captions; an item shows once its entry has a title.
    void showRecentFiles();
    void updateCaption();
    // An edit or its undo changed the picture's size: the selection goes, the view is laid out again.
    void pictureResized();

    // The menu bar's commands.
    void showBatchWindow();
    void showVersion();
    // 画像 > サイズ変更...: opens the dialog; its OK resizes the whole picture.
    void openResizeDialog();
    // The view menu's zoom modes, kept for the pictures opened next.
    void fitToWindow();
    void showRealSize();

    // The folder keys: the next, previous, first and last picture of the current picture's folder,
    // with the close question first and the recent list untouched.
    void showFolderPicture(int (FolderWalk::*key)() const);
    // The Delete key: the current file to the desktop's trash, after a question; the picture that
    // took its place shows, else the one before it, else none.
    void moveToTrash();
    void showFolderEntry(const QString& path, const QString& name);

    Services& services_;
    SaveDialog& saveDialog_;

    // ---- Parts ------------------------------------------------------------------------------
    ZoomView* view_ = nullptr;
    PictureSelection* selection_ = nullptr;
    PictureCommands* commands_ = nullptr;
    std::unique_ptr<ResizeDialog> resizeDialog_;
    // Hidden button whose click takes a snapshot, as pushSnapshot() does ("Command1").
    QPushButton* snapshotButton_ = nullptr;

    // ---- Menus (the separators are "h1", "h2" and "h3") --------------------------------------
    QMenu* fileMenu_ = nullptr;                 // "fl"
    QAction* openAction_ = nullptr;             // "op"
    QAction* saveAction_ = nullptr;             // "sv"
    QMenu* recentMenu_ = nullptr;               // "sai"
    QAction* clearRecentAction_ = nullptr;      // "syoki"
    std::array<QAction*, RecentFiles::kCount> recentActions_{}; // "saip1" … "saip5"
    QAction* exitAction_ = nullptr;             // "ed"
    QMenu* effectMenu_ = nullptr;               // "picb"
    QAction* undoAction_ = nullptr;             // "undo"
    QAction* revertAction_ = nullptr;           // "rev"
    QAction* clearSelectionAction_ = nullptr;   // "clr"
    // The effects' items, in the effect table's order (its menu object names).
    std::vector<QAction*> effectActions_;
    QMenu* imageMenu_ = nullptr;                // "imageMenu": 画像
    QAction* resizeAction_ = nullptr;           // "resize": サイズ変更...
    QAction* rotateRightAction_ = nullptr;      // "rotateRight"
    QAction* rotateLeftAction_ = nullptr;       // "rotateLeft"
    QAction* flipHorizontalAction_ = nullptr;   // "flipHorizontal"
    QAction* flipVerticalAction_ = nullptr;     // "flipVertical"
    QMenu* viewMenu_ = nullptr;                 // "viewMenu"
    QAction* fitAction_ = nullptr;              // "fitToWindow"
    QAction* realSizeAction_ = nullptr;         // "realSize"
    QAction* zoomInAction_ = nullptr;           // "zoomIn"
    QAction* zoomOutAction_ = nullptr;          // "zoomOut"
    QAction* fullScreenAction_ = nullptr;       // "fullScreen"
    QAction* infoAction_ = nullptr;             // "info": 情報 (I)
    // Keys without a menu item, on the window itself so that they work in full screen too.
    QAction* nextAction_ = nullptr;             // "nextPicture": Right, PageDown
    QAction* previousAction_ = nullptr;         // "previousPicture": Left, PageUp
    QAction* firstAction_ = nullptr;            // "firstPicture": Home
    QAction* lastAction_ = nullptr;             // "lastPicture": End
    QAction* trashAction_ = nullptr;            // "moveToTrash": Delete
    QAction* leaveFullScreenAction_ = nullptr;  // "leaveFullScreen": Esc
    QAction* batchAction_ = nullptr;            // "multi"
    QAction* versionAction_ = nullptr;          // "vs"

    // ---- State ----------------------------------------------------------------------------
    bool hasPicture_ = false; // a picture has been shown since the program started or the window last went empty
    QString currentPath_;
    QString currentTitle_;
    // The file's bytes when the picture shown was opened from a JPEG, and the EXIF orientation it was
    // turned upright by then.
    QByteArray openedJpeg_;
    int openedOrientation_ = 1;
    RecentFiles recentFiles_;
    bool unloading_ = false;
    ZoomMode zoomMode_ = ZoomMode::RealSize;
    InfoPanel* infoPanel_ = nullptr;
    bool infoPanelShown_ = false;

    std::function<void()> endProgram_;
};

} // namespace quirn
