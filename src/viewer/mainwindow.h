// mainwindow.h — The main window: shows one picture at real size and runs the effects on it.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "effects/effects.h"
#include "effects/filtertable.h"
#include "effectoptions/effectoptionsdialogs.h"
#include "ui/canvasview.h"
#include "ui/services.h"
#include "viewer/edithistory.h"
#include "viewer/rectshape.h"
#include "viewer/resizedialog.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;
class QTimer;

namespace quirn {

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
// The zoom belongs to the picture view alone: the picture, its undo steps, the selection and what
// is saved are in picture pixels at every zoom. At any zoom the window is laid out as at real size
// for the picture as shown (its size at the zoom).
//
// Sizes are in pixels. The client area is the central widget; clientFrame() is what the window
// adds around it (the menu bar), so a client of W x H is asked for as a window of
// (W + clientFrame().width()) x (H + clientFrame().height()). The window system's limit is the
// screen's available area (Services::availableArea) less the window decoration.
//
// The scroll bars count up as Qt's do: from 0 (picture at the left/top) to the picture's width less
// the visible width (height less visible height); the picture sits at minus their values.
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
    // Shown pixels per picture pixel now.
    double zoom() const { return pictureView_->zoom(); }
    // The picture is fitted to the window (and follows its size) rather than at a zoom of its own.
    bool isFitting() const { return fitting_; }
    bool isFullScreenView() const { return fullScreen_; }

    // The picture files of the current picture's folder in the order the folder keys walk them:
    // names compared as text with runs of digits as numbers ("2.jpg" before "10.jpg"), letter case
    // aside; only the types Quirn reads.
    QStringList folderPictures() const;

    // The picture shown, as the effects and the save dialog work on it.
    Canvas& picture() { return pictureView_->canvas(); }

    // The selection as the effects see it, in canvas pixels.
    Selection selection() const;
    // A drag with the left button is under way from dragAnchor().
    bool isDragging() const { return dragging_; }
    QPoint dragAnchor() const { return dragAnchor_; }

    // The edit history: undoSteps() steps, undoStep(0) the oldest.
    int undoSteps() const { return history_.size(); }
    const EditHistory::Step& undoStep(int n) const { return history_.step(n); }
    const EditHistory& history() const { return history_; }
    // Takes one snapshot before an edit: of the whole picture, or of `area` (canvas pixels, clipped
    // to the picture) for an edit that writes nothing else. False when it could not be stored: the
    // user has been told the edit cannot be made, and the history is unchanged, so the caller
    // must not apply its effect.
    bool pushSnapshot();
    bool pushSnapshot(const QRect& area);
    // An edit of the whole picture as a command makes one: its undo step, `draw`, revert offered.
    // False (the user told) when the step could not be stored; `draw` has not run then.
    bool editPicture(const std::function<void(Canvas&)>& draw);

    // The client area now, and what the window adds around it (measured once at start-up).
    QSize clientSize() const { return size() - clientFrame_; }
    QSize clientFrame() const { return clientFrame_; }

    // ---- Seams for tests -----------------------------------------------------------------
    // Where new memory for a snapshot comes from; a null image (or std::bad_alloc) means there is
    // none. A whole-picture snapshot taking the spare buffer an undo left needs none.
    void setSnapshotAllocator(EditHistory::Allocator allocate) { allocateForSnapshot_ = std::move(allocate); }
    // Ends the program after the main window unloaded.
    void setProgramEnd(std::function<void()> end) { endProgram_ = std::move(end); }
    // Picks the blinking border's colour: 0..5, an index into the palette.
    void setBlinkColourPicker(std::function<int()> pick) { pickBlinkColour_ = std::move(pick); }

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
    // The effect menu's own commands.
    void undoLastEdit();
    void revertToOpened();
    void clearSelection();
    // 画像 > サイズ変更...: opens the dialog; its OK resizes the whole picture.
    void openResizeDialog();
    // The whole picture resized as `settings` say, as an edit with its undo step. False when the size
    // stays or the memory cannot be had (the user is told; nothing changed).
    bool resizePicture(const ResizeSettings& settings);
    // The menu bar's commands.
    void showBatchWindow();
    void showVersion();
    // The view menu.
    void fitToWindow();
    void showRealSize();
    void zoomIn();
    void zoomOut();
    void toggleFullScreen();
    // The picture menu: whole-picture rotations and mirrors, each with its undo step.
    void rotateRight();
    void rotateLeft();
    void flipHorizontally();
    void flipVertically();
    // The folder keys: the next, previous, first and last picture of the current picture's folder.
    void showNextPicture();
    void showPreviousPicture();
    void showFirstPicture();
    void showLastPicture();
    // The Delete key: the current file to the desktop's trash, after a question.
    void moveToTrash();
    // One step of the selection border's blinking (the timer's tick).
    void blinkSelection();

private slots:
    // The effect commands (effectcommands.cpp): takes the effect's undo step, then runs it on
    // selection(); an effect with an option dialog once the dialog's OK is pressed.
    void applyEffect(quirn::Filter filter);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Construction.
    void setUpWindow();
    void createControls();
    void connectControls();
    void createMenus();
    void connectMenus();

    // Sets every menu item's enabled and checked state from the state below.
    void updateActions();

    // Start-up and unload.
    void measureClientFrame();
    void unload();

    // Opening.
    // Asks "情報が変更されています。続行しますか？" while an edit can be undone; true = go on.
    bool confirmDiscard();
    void setCurrentFile(const QString& path, const QString& title);
    // Loads the current file into the picture (PNG through the codec library when the platform
    // loader refuses it) and lays the window out; a failed load ends silently.
    void loadCurrentFile();
    // Sets the recent items' captions; an item shows once its entry has a title.
    void showRecentFiles();

    // Layout.
    void layoutPicture();
    // Sizes the window to the picture as shown and places the scroll bars (at real size: the
    // layout after a load); while fitting, the window may then be resized.
    void arrangeWindow();
    // The zoom that fits the picture into `room` (client pixels), at most 1.
    double fitZoom(QSize room) const;
    // While fitting: the zoom for the client area now, the picture centred in it.
    void refit();
    // A zoom of the picture's own: the window laid out for it, the picture point `anchor` kept
    // under the client point `at` where the scroll bars allow.
    void zoomAround(double zoom, QPointF anchor, QPoint at);
    void leaveFullScreen();
    // An edit or its undo changed the picture's size: the selection goes, the window is laid out again.
    void pictureResized();
    void updateCaption();
    // Opens the picture at `index` of folderPictures() as the folder keys do: the close question
    // first, the recent list untouched.
    void showFolderPicture(int index);
    // The index of the current picture in `pictures` (folderPictures()), or where it would stand.
    int folderIndex(const QStringList& pictures, bool* present = nullptr) const;
    // No picture: the grey empty canvas and the caption "Quirn", as before the first one.
    void showNoPicture();
    // A whole-picture edit of the picture menu: the step and the edit, then the window laid out
    // again when the picture's size changed.
    void runPictureEdit(const std::function<bool()>& stepAndEdit);
    void resetScrolling();
    // The picture's frame: the client area less the scroll bars shown.
    void fitViewport();
    // Grows the window by a scroll bar's thickness for each way the picture still overflows the
    // client area; returns the room taken (width for a vertical bar, height for a horizontal one).
    QSize makeRoomForScrollBars(QSize picture);
    void placeScrollBars(QSize picture, QSize barRoom);
    void followScrollBars();
    // Sets the window to outer size w x h, kept within what the screen allows.
    void setOuterSize(int w, int h);
    QSize largestWindow() const;
    void keepOnScreen();

    // The selection, from the pointer on the picture (canvas pixels).
    void pressOnPicture(Qt::MouseButton button, QPoint pos);
    void moveOnPicture(Qt::MouseButtons buttons, QPoint pos);
    void releaseOnPicture(Qt::MouseButton button);

    // History.
    void clearHistory();

    // The effect commands' two ways of running (effectcommands.cpp): straight from the menu
    // (hourglass, pending events, revert offered first) or after an option dialog's OK (revert
    // offered once the effect ran).
    void runEffectNow(const FilterRow& effect, const EffectOptions& options);
    // A menu command's step and edit, with revert offered first and the hourglass up until it is done;
    // revert keeps its previous state when `stepAndEdit` did nothing.
    void runNow(const std::function<bool()>& stepAndEdit);
    void runEffectAfterOk(const FilterRow& effect, const EffectOptions& options);
    // The undo step and the effect: the step keeps what the effect writes on a shown selection
    // (nothing for a self-inverse effect); a per-pixel effect on the whole picture runs strip by strip
    // together with its step (EditHistory::storeWholeWhileEditing). False when nothing was done: the
    // effect would not run (no step taken) or the step cannot be stored (the user told).
    bool snapshotAndApply(const FilterRow& effect, const EffectOptions& options);
    // After the history was asked for a step: false, the user told, when it could not be stored;
    // else undo offered and, after a whole-picture step, a new spare buffer for the next one asked
    // for when the event loop next runs.
    bool stepTaken(bool stored);
    // The pixels an effect may change now: what it writes on the shown selection, clipped to the
    // picture, or the whole picture when no selection is shown.
    QRect editArea(const FilterRow& effect, const EffectOptions& options) const;

    Services& services_;
    SaveDialog& saveDialog_;
    EffectOptionsDialogs optionDialogs_;

    // ---- Controls (object names in brackets) ----------------------------------------------
    QWidget* client_ = nullptr; // the central widget ("client")
    // The frame the picture scrolls in: the client area less the scroll bars ("viewport").
    QWidget* viewport_ = nullptr;
    // The picture at real size ("Picture1").
    CanvasView* pictureView_ = nullptr;
    // The selection's outline over the picture, hidden when there is none ("Shape1").
    RectShape* selectionFrame_ = nullptr;
    // Grey box in the corner between the two scroll bars, inside the picture view ("Label1").
    QLabel* scrollCorner_ = nullptr;
    QScrollBar* horizontalScrollBar_ = nullptr; // "HS1"
    QScrollBar* verticalScrollBar_ = nullptr;   // "VS1"
    // Hidden button whose click takes a snapshot, as pushSnapshot() does ("Command1").
    QPushButton* snapshotButton_ = nullptr;
    // Blinks the selection's outline every 100 ms ("mTim").
    QTimer* selectionBlinkTimer_ = nullptr;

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
    std::unique_ptr<ResizeDialog> resizeDialog_;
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
    bool hasPicture_ = false;      // a picture has been shown since the program started or the window last went empty
    bool editedSinceOpen_ = false; // an effect changed it since it was opened (revert offered)
    bool selectionMade_ = false;   // a dragged selection stands (its clearing offered)
    QString currentPath_;
    QString currentTitle_;
    RecentFiles recentFiles_;
    QSize clientFrame_;
    bool dragging_ = false;
    QPoint dragAnchor_;
    EditHistory history_;
    bool unloading_ = false;
    bool pictureShown_ = false; // the last load showed a picture
    ZoomMode zoomMode_ = ZoomMode::RealSize;
    bool fitting_ = false;
    bool fullScreen_ = false;
    bool arranging_ = false; // the window is being sized by arrangeWindow(), not by the user
    bool fittingBeforeFullScreen_ = false;
    double zoomBeforeFullScreen_ = 1.0;

    EditHistory::Allocator allocateForSnapshot_;
    std::function<void()> endProgram_;
    std::function<int()> pickBlinkColour_;
};

} // namespace quirn
