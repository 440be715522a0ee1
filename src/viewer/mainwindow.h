// mainwindow.h — The main window: shows one picture at real size and runs the effects on it.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "effects/effects.h"
#include "effectoptions/effectoptionsdialogs.h"
#include "ui/canvasview.h"
#include "ui/services.h"
#include "viewer/rectshape.h"

class QAction;
class QLabel;
class QLockFile;
class QMenu;
class QPushButton;
class QScrollBar;
class QTimer;

namespace quirn {

class SaveDialog;

// The main window: shows one picture at real size and runs the effects on it.
//
// Sizes are in pixels. The client area is the central widget; FrameW/FrameH are what the window
// adds around it (the menu bar), so a client of W x H is asked for as a window of
// (W + FrameW) x (H + FrameH). The window system's limit is the screen's available area
// (Services::availableArea) less the window decoration.
//
// Scroll bars count up as Qt's do: HS1/VS1 run from 0 (picture at the left/top) to
// PicW - visible width (PicH - visible height); the picture sits at -value.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The save dialog and the option dialogs serve this window; they outlive it.
    MainWindow(Services& services, SaveDialog& saveDialog, const EffectOptionsDialogs& optionDialogs,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up steps; false when the program must end at once (the window is not shown).
    bool Form_Load();

    // ---- Controls -------------------------------------------------------------------------
    // The main canvas showing the picture at real size.
    CanvasView* Picture1 = nullptr;
    // Selection rectangle over Picture1 (hidden = no selection).
    RectShape* Shape1 = nullptr;
    // Grey corner box between the two scroll bars, inside Picture1.
    QLabel* Label1 = nullptr;
    QScrollBar* HS1 = nullptr;
    QScrollBar* VS1 = nullptr;
    // Hidden button whose click takes a snapshot (same as pushSnapshot()).
    QPushButton* Command1 = nullptr;
    // Blinks the selection border every 100 ms.
    QTimer* mTim = nullptr;

    // ---- Menus (object names as the member names; saip entries are "saip1" … "saip5") -----
    QMenu* fl = nullptr;
    QAction* op = nullptr;
    QAction* sv = nullptr;
    QMenu* sai = nullptr;
    QAction* syoki = nullptr;
    QAction* h2 = nullptr;
    QAction* saip[6] = {}; // entries 1..5; 0 unused
    QAction* h1 = nullptr;
    QAction* ed = nullptr;
    QMenu* picb = nullptr;
    QAction* undo = nullptr;
    QAction* rev = nullptr;
    QAction* clr = nullptr;
    QAction* h3 = nullptr;
    QAction* ti2 = nullptr;
    QAction* embos = nullptr;
    QAction* grs = nullptr;
    QAction* kido = nullptr;
    QAction* hant = nullptr;
    QAction* moza = nullptr;
    QAction* sepia = nullptr;
    QAction* cova = nullptr;
    QAction* multi = nullptr;
    QAction* vs = nullptr;

    // ---- State (read freely; change only through the procedures below) ------------------
    QString PathSep;  // "" when the program folder already ends with a separator
    QString FilePath; // current picture file
    QString FileTitle;
    QString RecentPath[6];  // entries 1..5, 1 the most recent; "" = free
    QString RecentTitle[6]; // their file names, the menu captions
    int FrameW = 0;
    int FrameH = 0;
    int UndoCount = 0; // snapshots held
    ColorValue AntColor[7] = {}; // blinking palette, entries 1..6
    int AnchorX = 0;
    int AnchorY = 0;
    std::int16_t Dragging = 0;

    // ---- Procedures ---------------------------------------------------------------------
    // Loads FilePath into Picture1 (PNG through the codec library when the platform loader
    // refuses it) and lays the window out; a failed load ends silently.
    void lp();
    // Asks "情報が変更されています。続行しますか？" while an edit can be undone; true = go on.
    bool confirmDiscard();
    // Puts FilePath/FileTitle at the top of the recent list and shows the filled entries.
    void pushRecent();
    // Sets recent entry n (1..5) and its menu item, shown when the title is not empty (settings).
    void setRecentEntry(int n, const QString& path, const QString& title);
    // A drop on the window or the canvas: the first path is opened when it is an existing file.
    void dropFiles(const QStringList& paths);

    // Takes one snapshot of Picture1 before an edit. False when it could not be stored: the
    // user has been told the edit cannot be made, and the history is unchanged, so the caller
    // must not apply its effect.
    bool pushSnapshot();
    int snapshotCount() const { return int(Picture2.size()); }
    const QImage& snapshot(int n) const { return Picture2[std::size_t(n - 1)]; } // 1..UndoCount

    // The selection as the effects see it.
    Selection currentSelection() const;

    // Client area in pixels (the form's ScaleWidth/ScaleHeight).
    int ScaleWidth() const;
    int ScaleHeight() const;

    // ---- Seams filled where the windows are wired ---------------------------------------
    // Start-up: asks for the batch defaults (batchDefaultsRequested).
    void setBatchDefaults();
    // Start-up, only when config.ini exists: asks for the settings file (settingsReadRequested).
    void readSettings();
    // Unload: asks for the settings file to be written (settingsWriteRequested).
    void writeSettings();

    // How a copy for the history is made; a null result means it could not be allocated.
    std::function<QImage(const QImage&)> copyForSnapshot;
    // Ends the program after the main window unloaded (tests replace it).
    std::function<void()> endProgram;
    // Picks the blinking colour's entry, 1..6.
    std::function<int()> randomAntIndex;

signals:
    // Each is handled before emit returns: the start-up and unload steps go on in their order.
    void batchDefaultsRequested();
    void settingsReadRequested();
    void settingsWriteRequested();
    // "一括変換": this window has hidden itself; the batch window is to show.
    void batchWindowRequested();

public slots:
    void op_Click();
    void sv_Click();
    void syoki_Click();
    void saip_Click(int index);
    void ed_Click();
    void undo_Click();
    void rev_Click();
    void clr_Click();
    void multi_Click();
    void vs_Click();
    void Command1_Click();
    void mTim_Timer();
    void HS1_Change();
    void VS1_Change();
    // Pointer on Picture1, in canvas pixels.
    void Picture1_MouseDown(Qt::MouseButton button, double x, double y);
    void Picture1_MouseMove(Qt::MouseButtons buttons, double x, double y);
    void Picture1_MouseUp(Qt::MouseButton button, double x, double y);

private slots:
    // The effect commands; each runs its effect on currentSelection() after pushSnapshot().
    void ti2_Click();
    void embos_Click();
    void grs_Click();
    void kido_Click();
    void hant_Click();
    void moza_Click();
    void sepia_Click();
    void cova_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenus();
    bool takeInstanceLock();
    void measureFrame();
    void layoutPicture();
    // Sets the window to outer size w x h, kept within what the screen allows.
    void setOuterSize(int w, int h);
    QSize largestWindow() const;
    void keepOnScreen();
    void clearHistory();
    void Form_Unload();

    Services& services_;
    SaveDialog& saveDialog_;
    EffectOptionsDialogs optionDialogs_;
    QWidget* client_ = nullptr;
    // Snapshots, oldest first; Picture2[n - 1] is snapshot n.
    std::vector<QImage> Picture2;
    std::unique_ptr<QLockFile> instanceLock_;
    bool unloading_ = false;
};

} // namespace quirn
