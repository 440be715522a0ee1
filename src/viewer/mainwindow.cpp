// mainwindow.cpp — The main window: shows one picture at real size or a zoom and runs the effects on it.
#include "viewer/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>

#include "viewer/savedialog.h"
#include "conversion/formats.h"
#include "imagefiles/bmpfile.h"
#include "imagefiles/jpegfile.h"
#include "imagefiles/loadpng.h"
#include "imagefiles/metadata.h"
#include "effects/orientation.h"
#include "effects/resample.h"
#include "imagefiles/picturefiles.h"
#include "conversion/folderlisting.h"
#include "platform/files.h"
#include "ui/versionbox.h"
#include "ui/windowstate.h"

namespace quirn {

namespace {

constexpr ColorValue kGrey = 0x808080;
constexpr int kBar = 17;          // scroll bar thickness and corner box size
constexpr int kMinClientW = 320;  // narrowest client area a picture is shown in
constexpr int kMinResizeW = 260;  // narrowest client width the window may be resized to

// The zooms that 拡大 and 縮小 step through: halves and thirds below 100 %, whole numbers above, so
// each picture pixel above 100 % is a square of whole screen pixels.
constexpr std::array<double, 18> kZoomSteps = {1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6,
                                              1.0 / 4,  1.0 / 3,  1.0 / 2,  2.0 / 3,  1,        2,
                                              3,        4,        6,        8,        12,       16};

// The step after `zoom` upwards (`up`) or downwards; `zoom` itself when there is none.
double nextZoom(double zoom, bool up)
{
    constexpr double slack = 1e-6;
    if (up) {
        for (double step : kZoomSteps)
            if (step > zoom * (1 + slack))
                return step;
    } else {
        for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it)
            if (*it < zoom * (1 - slack))
                return *it;
    }
    return zoom;
}

// File names as a person reads them: runs of digits compare as numbers, the rest as text with
// letter case aside; names equal so far fall back to the plain comparison, so the order is total.
bool naturalLess(const QString& a, const QString& b)
{
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            int ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Leading zeros aside, the longer run is the larger number; equal lengths compare digit by digit.
            int si = i, sj = j;
            while (si < ei - 1 && a[si] == QLatin1Char('0'))
                ++si;
            while (sj < ej - 1 && b[sj] == QLatin1Char('0'))
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj;
            const int c = QStringView(a).mid(si, ei - si).compare(QStringView(b).mid(sj, ej - sj));
            if (c != 0)
                return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    return a < b;
}

// Moves a file to the desktop's trash. Where the trash in the user's data folder cannot be made, the
// platform's call was seen to put the file in "files" under the working folder and call that a
// success; so that trash is made first, and a file that ends up anywhere but an absolute place is
// put back and the move reported as failed.
bool moveFileToTrash(const QString& path)
{
    const QString root = QStorageInfo(path).rootPath();
    if (!root.isEmpty() && root == QStorageInfo(QDir::homePath()).rootPath()) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (data.isEmpty() || !QDir().mkpath(data + QStringLiteral("/Trash/files"))
            || !QDir().mkpath(data + QStringLiteral("/Trash/info")))
            return false;
    }
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return false;
    if (!inTrash.isEmpty() && QFileInfo(inTrash).isAbsolute())
        return true;
    QFile::rename(inTrash, path);
    return false;
}

// Menu captions treat "&" as a mnemonic marker; a file name shows it as typed.
QString menuCaption(const QString& title)
{
    QString caption = title;
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void paintGrey(QWidget* w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(toPixel(kGrey)));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// The blinking outline's colours: blue, black, red, green, yellow, white.
constexpr std::array<ColorValue, 6> kBlinkColours = {0xFF0000, 0, 0xFF, 0xFF00, 0xFFFF, 0xFFFFFF};

} // namespace

void RecentFiles::push(const QString& path, const QString& title)
{
    for (int n = kCount - 1; n >= 1; --n)
        entries[std::size_t(n)] = entries[std::size_t(n - 1)];
    entries[0] = {path, title};
}

// ---- Construction -------------------------------------------------------------------------------

MainWindow::MainWindow(Services& services, SaveDialog& saveDialog, const EffectOptionsDialogs& optionDialogs,
                       QWidget* parent)
    : QMainWindow(parent), services_(services), saveDialog_(saveDialog), optionDialogs_(optionDialogs)
{
    setUpWindow();
    createControls();
    connectControls();
    createMenus();
    connectMenus();

    allocateForSnapshot_ = EditHistory::newMemory;
    endProgram_ = [] { QCoreApplication::exit(0); };
    pickBlinkColour_ = [] { return int(QRandomGenerator::global()->bounded(int(kBlinkColours.size()))); };

    resize(400, 300);
}

MainWindow::~MainWindow() = default;

void MainWindow::setUpWindow()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quirn"));
    // Fixed single border with a minimise button and no maximise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
}

void MainWindow::createControls()
{
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    client_->setMinimumSize(0, 0);
    client_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    paintGrey(client_);
    setCentralWidget(client_);

    // The picture scrolls inside a frame that the scroll bars do not cover, so that a scroll moves
    // the pixels already shown and repaints only the ones it uncovers; the frame itself draws
    // nothing, the client's background shows through it.
    viewport_ = new QWidget(client_);
    viewport_->setObjectName(QStringLiteral("viewport"));
    viewport_->setGeometry(client_->rect());
    client_->installEventFilter(this);

    pictureView_ = new CanvasView(viewport_, kGrey);
    pictureView_->setObjectName(QStringLiteral("Picture1"));
    pictureView_->canvas().setAutoSize(true);
    pictureView_->setCanvasSize(320, 240);
    pictureView_->setAcceptsFiles(true);
    pictureView_->move(0, 0);

    selectionFrame_ = new RectShape(pictureView_);
    selectionFrame_->setObjectName(QStringLiteral("Shape1"));
    selectionFrame_->setPictureRect(QRect(0, 0, 1, 1));
    selectionFrame_->hide();

    scrollCorner_ = new QLabel(pictureView_);
    scrollCorner_->setObjectName(QStringLiteral("Label1"));
    scrollCorner_->setAccessibleName(QStringLiteral("Label1"));
    paintGrey(scrollCorner_);
    scrollCorner_->setGeometry(0, 0, kBar, kBar);
    scrollCorner_->hide();

    horizontalScrollBar_ = new QScrollBar(Qt::Horizontal, client_);
    horizontalScrollBar_->setObjectName(QStringLiteral("HS1"));
    verticalScrollBar_ = new QScrollBar(Qt::Vertical, client_);
    verticalScrollBar_->setObjectName(QStringLiteral("VS1"));
    for (QScrollBar* bar : {horizontalScrollBar_, verticalScrollBar_}) {
        bar->setSingleStep(10);
        bar->setPageStep(50);
        bar->setRange(0, 0);
        bar->hide();
    }

    snapshotButton_ = new QPushButton(client_);
    snapshotButton_->setObjectName(QStringLiteral("Command1"));
    snapshotButton_->hide();

    selectionBlinkTimer_ = new QTimer(this);
    selectionBlinkTimer_->setObjectName(QStringLiteral("mTim"));
    selectionBlinkTimer_->setInterval(100);
}

void MainWindow::connectControls()
{
    connect(horizontalScrollBar_, &QScrollBar::valueChanged, this, &MainWindow::followScrollBars);
    connect(verticalScrollBar_, &QScrollBar::valueChanged, this, &MainWindow::followScrollBars);
    connect(snapshotButton_, &QPushButton::clicked, this, [this] { pushSnapshot(); });
    connect(selectionBlinkTimer_, &QTimer::timeout, this, &MainWindow::blinkSelection);

    connect(pictureView_, &CanvasView::mousePressed, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint p) { pressOnPicture(b, p); });
    connect(pictureView_, &CanvasView::mouseMoved, this,
            [this](Qt::MouseButtons b, Qt::KeyboardModifiers, QPoint p) { moveOnPicture(b, p); });
    connect(pictureView_, &CanvasView::mouseReleased, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) { releaseOnPicture(b); });
    connect(pictureView_, &CanvasView::zoomWheeled, this, [this](int steps, QPointF anchor) {
        if (!pictureShown_)
            return;
        double zoom = pictureView_->zoom();
        for (int n = 0; n < std::abs(steps); ++n)
            zoom = nextZoom(zoom, steps > 0);
        zoomAround(zoom, anchor, pictureView_->mapTo(client_, pictureView_->toView(anchor).toPoint()));
    });
    connect(pictureView_, &CanvasView::filesDropped, this, &MainWindow::openDroppedFiles);
}

void MainWindow::createMenus()
{
    auto item = [](QMenu* menu, const char* name, const QString& caption, const QKeySequence& keys = {}) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        return a;
    };
    auto separator = [](QMenu* menu, const char* name) {
        menu->addSeparator()->setObjectName(QString::fromLatin1(name));
    };

    fileMenu_ = menuBar()->addMenu(tr("ファイル(&F)"));
    fileMenu_->setObjectName(QStringLiteral("fl"));
    openAction_ = item(fileMenu_, "op", tr("開く"), QKeySequence(Qt::CTRL | Qt::Key_O));
    saveAction_ = item(fileMenu_, "sv", tr("保存"), QKeySequence(Qt::CTRL | Qt::Key_S));
    recentMenu_ = fileMenu_->addMenu(tr("最近開いたファイル"));
    recentMenu_->setObjectName(QStringLiteral("sai"));
    recentMenu_->setSeparatorsCollapsible(false); // the separator under "初期化" shows even with no entries
    clearRecentAction_ = item(recentMenu_, "syoki", tr("初期化"), QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    separator(recentMenu_, "h2");
    static const Qt::Key keys[RecentFiles::kCount] = {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5};
    for (int n = 0; n < RecentFiles::kCount; ++n) {
        QAction* a = item(recentMenu_, "", QString(), QKeySequence(keys[n]));
        a->setObjectName(QStringLiteral("saip%1").arg(n + 1));
        a->setVisible(false);
        recentActions_[std::size_t(n)] = a;
    }
    separator(fileMenu_, "h1");
    exitAction_ = item(fileMenu_, "ed", tr("終了"), QKeySequence(Qt::CTRL | Qt::Key_E));

    effectMenu_ = menuBar()->addMenu(tr("効果(&E)"));
    effectMenu_->setObjectName(QStringLiteral("picb"));
    undoAction_ = item(effectMenu_, "undo", tr("ひとつ前の状態に戻す"), QKeySequence(Qt::CTRL | Qt::Key_U));
    revertAction_ = item(effectMenu_, "rev", tr("最初の状態に戻す"), QKeySequence(Qt::CTRL | Qt::Key_R));
    clearSelectionAction_ = item(effectMenu_, "clr", tr("選択範囲の解除"), QKeySequence(Qt::CTRL | Qt::Key_C));
    separator(effectMenu_, "h3");
    for (const FilterRow& row : filterTable()) {
        if (row.filter == Filter::None)
            continue;
        QAction* a = item(effectMenu_, row.menuObjectName, filterCaption(row.filter));
        a->setData(int(row.filter)); // the command it runs
        effectActions_.push_back(a);
    }

    imageMenu_ = menuBar()->addMenu(tr("画像"));
    imageMenu_->setObjectName(QStringLiteral("imageMenu"));
    resizeAction_ = item(imageMenu_, "resize", tr("サイズ変更..."));
    separator(imageMenu_, "imageSeparator");
    rotateRightAction_ = item(imageMenu_, "rotateRight", tr("右に90度回転"));
    rotateLeftAction_ = item(imageMenu_, "rotateLeft", tr("左に90度回転"));
    flipHorizontalAction_ = item(imageMenu_, "flipHorizontal", tr("左右反転"));
    flipVerticalAction_ = item(imageMenu_, "flipVertical", tr("上下反転"));

    viewMenu_ = menuBar()->addMenu(tr("表示"));
    viewMenu_->setObjectName(QStringLiteral("viewMenu"));
    fitAction_ = item(viewMenu_, "fitToWindow", tr("画面に合わせる"));
    realSizeAction_ = item(viewMenu_, "realSize", tr("実寸表示"));
    for (QAction* a : {fitAction_, realSizeAction_})
        a->setCheckable(true);
    zoomInAction_ = item(viewMenu_, "zoomIn", tr("拡大"));
    zoomInAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    zoomOutAction_ = item(viewMenu_, "zoomOut", tr("縮小"), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    viewMenu_->addSeparator();
    fullScreenAction_ = item(viewMenu_, "fullScreen", tr("全画面表示"), QKeySequence(Qt::Key_F11));

    // The folder keys, the Delete key and Esc: on the window, so they work while the menu bar is hidden.
    auto key = [this](const char* name, std::initializer_list<QKeySequence> keys) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcuts(QList<QKeySequence>(keys));
        addAction(a);
        return a;
    };
    nextAction_ = key("nextPicture", {QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_PageDown)});
    previousAction_ = key("previousPicture", {QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_PageUp)});
    firstAction_ = key("firstPicture", {QKeySequence(Qt::Key_Home)});
    lastAction_ = key("lastPicture", {QKeySequence(Qt::Key_End)});
    trashAction_ = key("moveToTrash", {QKeySequence(Qt::Key_Delete)});
    leaveFullScreenAction_ = key("leaveFullScreen", {QKeySequence(Qt::Key_Escape)});
    // F11 too, where the menu bar is hidden.
    addAction(fullScreenAction_);

    batchAction_ = menuBar()->addAction(tr("一括変換(&M)"));
    batchAction_->setObjectName(QStringLiteral("multi"));
    versionAction_ = menuBar()->addAction(tr("バージョン(&V)"));
    versionAction_->setObjectName(QStringLiteral("vs"));
    updateActions();
}

// Every menu item that comes and goes does so here, from the window's state alone.
void MainWindow::updateActions()
{
    saveAction_->setEnabled(hasPicture_);
    for (QAction* a : effectActions_)
        a->setEnabled(hasPicture_);
    resizeAction_->setEnabled(hasPicture_);
    undoAction_->setEnabled(!history_.empty());
    revertAction_->setEnabled(editedSinceOpen_);
    clearSelectionAction_->setEnabled(selectionMade_);
    const bool shown = pictureShown_;
    for (QAction* a : {rotateRightAction_, rotateLeftAction_, flipHorizontalAction_, flipVerticalAction_})
        a->setEnabled(shown);
    fitAction_->setChecked(shown ? fitting_ : zoomMode_ == ZoomMode::Fit);
    realSizeAction_->setChecked(shown ? !fitting_ && pictureView_->zoom() == 1.0 : zoomMode_ == ZoomMode::RealSize);
    for (QAction* a : {zoomInAction_, zoomOutAction_})
        a->setEnabled(shown && !fullScreen_);
    fullScreenAction_->setEnabled(shown || fullScreen_);
    leaveFullScreenAction_->setEnabled(fullScreen_);
    const bool hasFile = !currentPath_.isEmpty();
    for (QAction* a : {nextAction_, previousAction_, firstAction_, lastAction_})
        a->setEnabled(hasFile);
    trashAction_->setEnabled(hasFile);
}

void MainWindow::connectMenus()
{
    connect(openAction_, &QAction::triggered, this, &MainWindow::openFile);
    connect(saveAction_, &QAction::triggered, this, &MainWindow::saveFile);
    connect(clearRecentAction_, &QAction::triggered, this, &MainWindow::clearRecent);
    for (int n = 0; n < RecentFiles::kCount; ++n)
        connect(recentActions_[std::size_t(n)], &QAction::triggered, this, [this, n] { openRecent(n); });
    connect(exitAction_, &QAction::triggered, this, &QWidget::close);

    connect(undoAction_, &QAction::triggered, this, &MainWindow::undoLastEdit);
    connect(resizeAction_, &QAction::triggered, this, &MainWindow::openResizeDialog);
    connect(revertAction_, &QAction::triggered, this, &MainWindow::revertToOpened);
    connect(clearSelectionAction_, &QAction::triggered, this, &MainWindow::clearSelection);
    for (QAction* a : effectActions_) {
        const Filter filter = Filter(a->data().toInt());
        connect(a, &QAction::triggered, this, [this, filter] { applyEffect(filter); });
    }

    connect(rotateRightAction_, &QAction::triggered, this, &MainWindow::rotateRight);
    connect(rotateLeftAction_, &QAction::triggered, this, &MainWindow::rotateLeft);
    connect(flipHorizontalAction_, &QAction::triggered, this, &MainWindow::flipHorizontally);
    connect(flipVerticalAction_, &QAction::triggered, this, &MainWindow::flipVertically);
    connect(fitAction_, &QAction::triggered, this, &MainWindow::fitToWindow);
    connect(realSizeAction_, &QAction::triggered, this, &MainWindow::showRealSize);
    connect(zoomInAction_, &QAction::triggered, this, &MainWindow::zoomIn);
    connect(zoomOutAction_, &QAction::triggered, this, &MainWindow::zoomOut);
    connect(fullScreenAction_, &QAction::triggered, this, &MainWindow::toggleFullScreen);
    connect(leaveFullScreenAction_, &QAction::triggered, this, &MainWindow::leaveFullScreen);
    connect(nextAction_, &QAction::triggered, this, &MainWindow::showNextPicture);
    connect(previousAction_, &QAction::triggered, this, &MainWindow::showPreviousPicture);
    connect(firstAction_, &QAction::triggered, this, &MainWindow::showFirstPicture);
    connect(lastAction_, &QAction::triggered, this, &MainWindow::showLastPicture);
    connect(trashAction_, &QAction::triggered, this, &MainWindow::moveToTrash);

    connect(batchAction_, &QAction::triggered, this, &MainWindow::showBatchWindow);
    connect(versionAction_, &QAction::triggered, this, &MainWindow::showVersion);
}

// ---- Start-up and unload --------------------------------------------------------------------------

void MainWindow::showAtStart()
{
    // The frame, while the window has its designed size.
    setFixedSize(400, 300);
    measureClientFrame();
    centreOnScreen(this, services_);
    show();
}

void MainWindow::measureClientFrame()
{
    ensurePolished();
    if (QLayout* l = layout()) {
        l->invalidate();
        l->activate();
    }
    clientFrame_ = size() - client_->size();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (unloading_) {
        event->accept();
        return;
    }
    // A dialog that serves this window disables it while it is up; a close request from the window
    // manager then waits for the dialog, as it would for any disabled window, instead of ending
    // the program under it.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    if (!confirmDiscard()) {
        event->ignore();
        return;
    }
    event->accept();
    unload();
}

void MainWindow::unload()
{
    unloading_ = true;
    // A folder that cannot be written keeps the previous file; the program ends all the same.
    emit settingsWriteRequested();
    if (endProgram_)
        endProgram_();
}

// ---- Sizes ------------------------------------------------------------------------------------

QSize MainWindow::largestWindow() const
{
    QRect area = services_.availableArea ? services_.availableArea() : QRect();
    if (!area.isValid())
        area = QRect(0, 0, 32767, 32767);
    // What the window manager adds around the window (title bar, borders) once it is shown.
    const QSize decoration = frameGeometry().size() - geometry().size();
    return area.size() - decoration.expandedTo(QSize(0, 0));
}

void MainWindow::setOuterSize(int w, int h)
{
    const QSize limit = largestWindow();
    w = std::max(std::min(w, limit.width()), 1);
    h = std::max(std::min(h, limit.height()), 1);
    setFixedSize(w, h);
}

void MainWindow::keepOnScreen()
{
    // A window grown past the screen's edge moves back so all of it can be seen.
    QRect area = services_.availableArea ? services_.availableArea() : QRect();
    if (!area.isValid())
        return;
    const QRect frame = frameGeometry();
    int x = frame.x();
    int y = frame.y();
    if (frame.right() > area.right())
        x = std::max(area.left(), area.right() - frame.width() + 1);
    if (frame.bottom() > area.bottom())
        y = std::max(area.top(), area.bottom() - frame.height() + 1);
    if (x != frame.x() || y != frame.y())
        move(x, y);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (fullScreen_ || (windowState() & Qt::WindowFullScreen)) {
        refit();
        return;
    }
    // A window is never narrower than a client area of 260 pixels.
    const int narrowest = clientFrame_.width() + kMinResizeW;
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) && width() < narrowest) {
        if (fitting_)
            resize(narrowest, height());
        else
            setFixedSize(narrowest, height());
    }
    if (fitting_ && !arranging_)
        refit();
}

// ---- Loading and layout -------------------------------------------------------------------------

void MainWindow::loadCurrentFile()
{
    Canvas& canvas = picture();
    // While an edit can be undone the edited picture is set aside, not cleared: a load that fails
    // keeps the history, which must then undo as it would have (EditHistory::keepThroughLoad).
    QImage edited;
    if (!history_.empty()) {
        edited = QImage(1, 1, QImage::Format_RGB32);
        canvas.swapImage(edited);
    }
    // No clearing first: a picture that loads covers every pixel, and a failed load ends below on a
    // canvas made anew. Clearing a 24-megapixel canvas would cost a tenth of the load.
    clearSelection();

    bool loaded = false;
    if (DecodeJpegOnto(canvas, currentPath_) || DecodeBmpOnto(canvas, currentPath_)) {
        // A JPEG or a plain BMP lands in the canvas's own image, the pixels LoadPicture gives without
        // a second copy of the picture: the canvas keeps no background picture, which nothing here
        // redraws.
        loaded = true;
        pictureView_->syncSize();
        pictureView_->update();
    } else if (const std::optional<QImage> image = LoadPicture(currentPath_)) {
        canvas.setPicture(*image);
        loaded = canvas.ScaleWidth() == image->width() && canvas.ScaleHeight() == image->height();
        if (loaded)
            pictureView_->syncSize();
    }
    if (!loaded) {
        // PNG fallback. The previous picture is dropped first, so nothing of it shows through a
        // transparent PNG or survives a failed load; the canvas shrinks to show no pixel.
        canvas.setPicture(QImage());
        canvas.resize(1, 1);
        pictureView_->resize(0, 0);
        const bool drawn = LoadPng(canvas, currentPath_);
        if (canvas.ScaleWidth() != 1 || canvas.ScaleHeight() != 1)
            pictureView_->syncSize(); // sized from the PNG header, drawn or not
        if (!drawn) {
            history_.keepThroughLoad(std::move(edited));
            pictureShown_ = false;
            updateActions();
            return;
        }
        pictureView_->syncSize();
    }
    // Photos stand upright as their EXIF orientation (or a TIFF page's own) says.
    if (const int orientation = readMetadata(currentPath_).orientation; orientation != 1) {
        QImage upright = orientedPicture(canvas.constImage(), orientation);
        if (!upright.isNull()) {
            if (!canvas.Picture().isNull())
                canvas.setPicture(upright);
            else
                canvas.swapImage(upright);
            pictureView_->syncSize();
        }
    }
    layoutPicture();
}

// A picture just loaded: the effects offered, the window sized to it, the history emptied and the
// scroll bars placed where the screen kept the window smaller than the picture.
void MainWindow::layoutPicture()
{
    hasPicture_ = true;
    editedSinceOpen_ = false;
    clearHistory();
    pictureShown_ = true;
    if (fullScreen_) {
        fitting_ = true;
        refit();
    } else {
        fitting_ = zoomMode_ == ZoomMode::Fit;
        const QSize room = largestWindow() - clientFrame_;
        pictureView_->setZoom(fitting_ ? fitZoom(room) : 1.0);
        arrangeWindow();
        show();
        keepOnScreen();
        if (fitting_)
            refit(); // centred where the client area is wider than the picture
    }
    updateCaption();
    updateActions();
}

void MainWindow::arrangeWindow()
{
    arranging_ = true;
    const QSize shown = pictureView_->shownSize();
    resetScrolling();
    // The client area asked for is max(shown width, 320) x shown height.
    setOuterSize(std::max(shown.width(), kMinClientW) + clientFrame_.width(), shown.height() + clientFrame_.height());
    const QSize barRoom = makeRoomForScrollBars(shown);
    placeScrollBars(shown, barRoom);
    if (fitting_) {
        // The user may resize the window now; the picture follows (resizeEvent).
        setMinimumSize(clientFrame_.width() + kMinResizeW, clientFrame_.height() + 1);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    arranging_ = false;
}

double MainWindow::fitZoom(QSize room) const
{
    const double w = pictureView_->canvas().ScaleWidth(), h = pictureView_->canvas().ScaleHeight();
    if (room.width() <= 0 || room.height() <= 0 || w <= 0 || h <= 0)
        return 1.0;
    return std::min({1.0, room.width() / w, room.height() / h});
}

void MainWindow::refit()
{
    if (!fitting_ || !pictureShown_)
        return;
    const QSize room = client_->size();
    const double zoom = fitZoom(room);
    // Within a pixel of what the zoom now gives, the zoom stays: a window sized to a fitted
    // picture gives it back, not a zoom a rounding away from it.
    const QSize now = pictureView_->shownSize();
    const double w = picture().ScaleWidth(), h = picture().ScaleHeight();
    const bool fits = now.width() <= room.width() && now.height() <= room.height();
    const bool full = now.width() >= room.width() - 1 || now.height() >= room.height() - 1 || pictureView_->zoom() == 1.0;
    if (!(fits && full && std::abs(w * zoom - now.width()) <= 1 && std::abs(h * zoom - now.height()) <= 1))
        pictureView_->setZoom(zoom);
    const QSize shown = pictureView_->shownSize();
    resetScrolling();
    pictureView_->move(std::max(0, (room.width() - shown.width()) / 2), std::max(0, (room.height() - shown.height()) / 2));
    updateCaption();
    updateActions();
}

void MainWindow::updateCaption()
{
    if (!pictureShown_)
        return;
    QString caption = QStringLiteral("Quirn [") + currentTitle_ + QStringLiteral("]");
    // At real size the caption is the file name alone, as it always was.
    const double zoom = pictureView_->zoom();
    if (zoom != 1.0)
        caption += QStringLiteral(" %1%").arg(std::max(1, int(std::lround(zoom * 100))));
    setWindowTitle(caption);
}

// No bars, the picture at the origin, the bars' positions agreeing with it.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client_ && event->type() == QEvent::Resize)
        fitViewport();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::fitViewport()
{
    const int w = client_->width() - (verticalScrollBar_->isVisibleTo(client_) ? kBar : 0);
    const int h = client_->height() - (horizontalScrollBar_->isVisibleTo(client_) ? kBar : 0);
    viewport_->setGeometry(0, 0, std::max(0, w), std::max(0, h));
}

void MainWindow::resetScrolling()
{
    horizontalScrollBar_->hide();
    verticalScrollBar_->hide();
    scrollCorner_->hide();
    horizontalScrollBar_->setValue(0);
    verticalScrollBar_->setValue(0);
    pictureView_->move(0, 0);
    fitViewport();
}

QSize MainWindow::makeRoomForScrollBars(QSize picture)
{
    // Room for a scroll bar when the screen kept the client area smaller than the picture: a
    // horizontal bar needs more height, a vertical one more width.
    QSize room(0, 0);
    if (picture.width() > clientSize().width()) {
        setOuterSize(width(), height() + kBar);
        room.setHeight(kBar);
    }
    if (picture.height() > clientSize().height()) {
        setOuterSize(width() + kBar, height());
        room.setWidth(kBar);
    }
    return room;
}

void MainWindow::placeScrollBars(QSize picture, QSize barRoom)
{
    const int sw = clientSize().width();
    const int sh = clientSize().height();
    if (!barRoom.isNull()) {
        scrollCorner_->move(sw - kBar, sh - kBar);
        scrollCorner_->show();
        scrollCorner_->raise();
    }
    if (picture.width() > sw) {
        horizontalScrollBar_->setRange(0, picture.width() - sw + barRoom.width());
        horizontalScrollBar_->setValue(0);
        horizontalScrollBar_->setGeometry(0, sh - kBar, sw - barRoom.width(), kBar);
        horizontalScrollBar_->show();
        horizontalScrollBar_->raise();
    }
    if (picture.height() > sh) {
        verticalScrollBar_->setRange(0, picture.height() - sh + barRoom.height());
        verticalScrollBar_->setValue(0);
        verticalScrollBar_->setGeometry(sw - kBar, 0, kBar, sh - barRoom.height());
        verticalScrollBar_->show();
        verticalScrollBar_->raise();
    }
    fitViewport();
}

// The picture moves under the client area; the corner box, a child of the picture, moves against
// it so it stays in the window's corner.
void MainWindow::followScrollBars()
{
    const int h = horizontalScrollBar_->value();
    const int v = verticalScrollBar_->value();
    pictureView_->move(-h, -v);
    scrollCorner_->move(clientSize().width() - kBar + h, clientSize().height() - kBar + v);
}

// ---- Opening ------------------------------------------------------------------------------------

bool MainWindow::confirmDiscard()
{
    if (undoSteps() <= 0)
        return true;
    return services_.prompts->message(this, tr("情報が変更されています。続行しますか？"), Icon::Question, Buttons::YesNo) == Answer::Yes;
}

void MainWindow::showNoPicture()
{
    clearHistory();
    clearSelection();
    pictureShown_ = false;
    fitting_ = false;
    currentPath_.clear();
    currentTitle_.clear();
    picture().setPicture(QImage());
    pictureView_->setZoom(1.0);
    pictureView_->setCanvasSize(320, 240);
    picture().clear();
    hasPicture_ = false;
    editedSinceOpen_ = false;
    setWindowTitle(QStringLiteral("Quirn"));
    if (fullScreen_) {
        resetScrolling();
        pictureView_->resize(0, 0);
    } else {
        arrangeWindow();
    }
    updateActions();
}

void MainWindow::setCurrentFile(const QString& path, const QString& title)
{
    currentPath_ = path;
    currentTitle_ = title;
}

void MainWindow::openPicture(const QString& path)
{
    setCurrentFile(path, fileTitle(path));
    recentFiles_.push(currentPath_, currentTitle_);
    showRecentFiles();
    loadCurrentFile();
}

void MainWindow::openFile()
{
    if (!confirmDiscard())
        return;
    FileDialogRequest request;
    request.title = tr("画像を開く");
    request.filter = tr("画像ファイル") + QLatin1Char('|') + readableNamePatterns().join(QLatin1Char(';'));
    const std::optional<FileDialogResult> chosen = services_.prompts->openFile(this, request);
    if (!chosen)
        return;
    openPicture(chosen->path);
}

void MainWindow::openRecent(int entry)
{
    if (entry < 0 || entry >= RecentFiles::kCount)
        return;
    if (!confirmDiscard())
        return;
    const RecentFiles::Entry chosen = recentFiles_.entries[std::size_t(entry)];
    if (!fileExists(chosen.path))
        return;
    // The list keeps its order, and the caption shows the entry's title.
    setCurrentFile(chosen.path, chosen.title);
    loadCurrentFile();
}

void MainWindow::openDroppedFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    if (!confirmDiscard())
        return;
    const QString path = paths.first();
    if (!fileExists(path))
        return;
    openPicture(path);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    acceptFileDrag(event);
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QStringList paths = acceptDroppedFiles(event);
    if (!paths.isEmpty())
        openDroppedFiles(paths);
}

// ---- Recent files -------------------------------------------------------------------------------

void MainWindow::setRecentFiles(const RecentFiles& files)
{
    recentFiles_ = files;
    showRecentFiles();
}

void MainWindow::showRecentFiles()
{
    for (std::size_t n = 0; n < recentActions_.size(); ++n) {
        const QString& title = recentFiles_.entries[n].title;
        recentActions_[n]->setText(menuCaption(title));
        if (!title.isEmpty())
            recentActions_[n]->setVisible(true);
    }
}

void MainWindow::clearRecent()
{
    recentFiles_ = {};
    for (QAction* a : recentActions_) {
        a->setText(QString());
        a->setVisible(false);
    }
}

// ---- Other commands -----------------------------------------------------------------------------

void MainWindow::saveFile()
{
    saveDialog_.openFromMainWindow();
}

void MainWindow::showVersion()
{
    showVersionBox(*services_.prompts, this);
}

void MainWindow::showBatchWindow()
{
    leaveFullScreen();
    hide();
    clearSelection();
    emit batchWindowRequested();
}

// ---- Selection ----------------------------------------------------------------------------------

void MainWindow::pressOnPicture(Qt::MouseButton button, QPoint p)
{
    if (button == Qt::LeftButton) {
        if (!hasPicture_)
            return; // no picture yet
        dragging_ = true;
        selectionBlinkTimer_->stop();
        selectionFrame_->setBorderStyle(3);
        selectionFrame_->setBorderColor(0);
        selectionFrame_->setPictureRect(QRect(p, QSize(1, 1)));
        dragAnchor_ = p;
        selectionFrame_->show();
    } else if (button == Qt::RightButton) {
        clearSelection();
    }
}

void MainWindow::moveOnPicture(Qt::MouseButtons buttons, QPoint pos)
{
    if (buttons != Qt::LeftButton || !dragging_)
        return;
    const int px = pos.x();
    const int py = pos.y();
    QRect r = selectionFrame_->pictureRect();
    // The rectangle covers the anchor up to the pointer; dragged back past the anchor it covers
    // the pointer up to the pixel before the anchor's left/upper neighbour.
    const int dx = px - dragAnchor_.x() + 1;
    if (dx >= 1) {
        r.moveLeft(dragAnchor_.x());
        r.setWidth(dx);
    } else if (dx <= -1) {
        r.setWidth(-dx);
        r.moveLeft(px);
    }
    const int dy = py - dragAnchor_.y() + 1;
    if (dy >= 1) {
        r.moveTop(dragAnchor_.y());
        r.setHeight(dy);
    } else if (dy <= -1) {
        r.setHeight(-dy);
        r.moveTop(py);
    }
    selectionFrame_->setPictureRect(r);
}

void MainWindow::releaseOnPicture(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    dragging_ = false;
    selectionMade_ = true;
    updateActions();
    selectionBlinkTimer_->start();
    if (selectionFrame_->pictureRect().width() <= 1 || selectionFrame_->pictureRect().height() <= 1)
        clearSelection();
}

void MainWindow::blinkSelection()
{
    int style = selectionFrame_->borderStyle() + 1;
    const int colour = std::clamp(pickBlinkColour_(), 0, int(kBlinkColours.size()) - 1);
    selectionFrame_->setBorderColor(kBlinkColours[std::size_t(colour)]);
    if (style == 6)
        style = 2;
    selectionFrame_->setBorderStyle(style);
}

void MainWindow::clearSelection()
{
    selectionMade_ = false;
    updateActions();
    selectionBlinkTimer_->stop();
    selectionFrame_->hide();
}

Selection MainWindow::selection() const
{
    if (selectionFrame_->isHidden())
        return Selection::none();
    const QRect r = selectionFrame_->pictureRect();
    return Selection{true, r.x(), r.y(), r.width(), r.height()};
}

// ---- History ------------------------------------------------------------------------------------

bool MainWindow::pushSnapshot()
{
    return pushSnapshot(picture().constImage().rect());
}

bool MainWindow::pushSnapshot(const QRect& area)
{
    return stepTaken(history_.store(picture().constImage(), area, allocateForSnapshot_));
}

bool MainWindow::stepTaken(bool stored)
{
    if (!stored) {
        services_.prompts->message(this, tr("メモリが不足しているため、この編集を行えませんでした。"), Icon::Warning, Buttons::Ok);
        return false;
    }
    if (history_.step(history_.size() - 1).whole) {
        // A new spare for the next whole step, once the edit is on the screen, not while the user
        // waits for it.
        QTimer::singleShot(0, this, [this] {
            if (!history_.empty())
                history_.prepareSpare(picture().constImage().size(), allocateForSnapshot_);
        });
    }
    updateActions();
    return true;
}

void MainWindow::clearHistory()
{
    history_.clear();
    updateActions();
}

void MainWindow::undoLastEdit()
{
    if (history_.empty())
        return;
    const QSize before = picture().constImage().size();
    history_.undo(picture());
    if (picture().constImage().size() != before)
        pictureResized();
    if (history_.empty())
        editedSinceOpen_ = false; // back at the picture as opened
    updateActions();
}

void MainWindow::revertToOpened()
{
    // Emptied first, also for a reload that fails: nothing needs setting aside, and the memory is free.
    clearHistory();
    picture().clear();
    loadCurrentFile();
    editedSinceOpen_ = false;
    updateActions();
}

bool MainWindow::editPicture(const std::function<void(Canvas&)>& draw)
{
    if (!pushSnapshot())
        return false;
    draw(picture());
    editedSinceOpen_ = true;
    updateActions();
    return true;
}

void MainWindow::openResizeDialog()
{
    if (!resizeDialog_) {
        resizeDialog_ = std::make_unique<ResizeDialog>(this);
        connect(resizeDialog_.get(), &ResizeDialog::resizeChosen, this, &MainWindow::resizePicture);
    }
    resizeDialog_->openFor(picture().constImage().size());
}

bool MainWindow::resizePicture(const ResizeSettings& settings)
{
    Canvas& canvas = picture();
    const QSize to = resizedSize(canvas.constImage().size(), settings);
    if (to == canvas.constImage().size())
        return false;
    QImage resized = resampled(canvas.constImage(), to.width(), to.height());
    if (resized.isNull() || !history_.storeReplaced(canvas.constImage())) {
        services_.prompts->message(this, tr("メモリが不足しているため、この編集を行えませんでした。"), Icon::Warning, Buttons::Ok);
        return false;
    }
    // The step holds the picture's memory; the canvas takes the resized picture's. A background
    // picture kept for redrawing goes first, as it no longer fits.
    if (!canvas.Picture().isNull())
        canvas.setPicture(QImage());
    canvas.swapImage(resized);
    canvas.Refresh();
    editedSinceOpen_ = true;
    updateActions();
    pictureResized();
    return true;
}

// The effect commands are in effectcommands.cpp.

// ---- Zoom and full screen -----------------------------------------------------------------------

void MainWindow::fitToWindow()
{
    zoomMode_ = ZoomMode::Fit;
    if (!pictureShown_ || fullScreen_) {
        updateActions();
        return;
    }
    fitting_ = true;
    pictureView_->setZoom(fitZoom(largestWindow() - clientFrame_));
    arrangeWindow();
    refit();
    keepOnScreen();
}

void MainWindow::showRealSize()
{
    zoomMode_ = ZoomMode::RealSize;
    if (!pictureShown_ || fullScreen_) {
        updateActions();
        return;
    }
    const QPoint centre(client_->width() / 2, client_->height() / 2);
    zoomAround(1.0, pictureView_->mapFrom(client_, centre) / pictureView_->zoom(), centre);
}

void MainWindow::zoomIn()
{
    const QPoint centre(client_->width() / 2, client_->height() / 2);
    zoomAround(nextZoom(pictureView_->zoom(), true), QPointF(pictureView_->mapFrom(client_, centre)) / pictureView_->zoom(),
               centre);
}

void MainWindow::zoomOut()
{
    const QPoint centre(client_->width() / 2, client_->height() / 2);
    zoomAround(nextZoom(pictureView_->zoom(), false), QPointF(pictureView_->mapFrom(client_, centre)) / pictureView_->zoom(),
               centre);
}

void MainWindow::zoomAround(double zoom, QPointF anchor, QPoint at)
{
    if (!pictureShown_ || fullScreen_)
        return;
    // No zoom makes the picture smaller than a pixel, nor larger than the 32767 pixels a window
    // system's coordinates are sure to reach.
    const double w = picture().ScaleWidth(), h = picture().ScaleHeight();
    zoom = std::min(std::max(zoom, 1.0 / std::min(w, h)), std::max(1.0, 32767 / std::max(w, h)));
    const bool wasFitting = fitting_;
    fitting_ = false;
    if (zoom == pictureView_->zoom() && !wasFitting) {
        updateActions();
        return;
    }
    pictureView_->setZoom(zoom);
    arrangeWindow();
    keepOnScreen();
    // The anchor back under `at` as far as the scroll bars reach.
    const QPointF shownAnchor = pictureView_->toView(anchor);
    if (horizontalScrollBar_->isVisible())
        horizontalScrollBar_->setValue(int(std::lround(shownAnchor.x() - at.x())));
    if (verticalScrollBar_->isVisible())
        verticalScrollBar_->setValue(int(std::lround(shownAnchor.y() - at.y())));
    updateCaption();
    updateActions();
}

void MainWindow::toggleFullScreen()
{
    if (fullScreen_) {
        leaveFullScreen();
        return;
    }
    if (!pictureShown_)
        return;
    fullScreen_ = true;
    fittingBeforeFullScreen_ = fitting_;
    zoomBeforeFullScreen_ = pictureView_->zoom();
    fitting_ = true;
    menuBar()->hide();
    QPalette black = client_->palette();
    black.setColor(QPalette::Window, Qt::black);
    client_->setPalette(black);
    resetScrolling();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    showFullScreen();
    refit();
    updateActions();
}

void MainWindow::leaveFullScreen()
{
    if (!fullScreen_)
        return;
    fullScreen_ = false;
    showNormal();
    menuBar()->show();
    paintGrey(client_);
    // The zoom the window had, unless another picture was shown meanwhile: that one takes the mode.
    if (pictureShown_) {
        fitting_ = fittingBeforeFullScreen_;
        if (fitting_)
            pictureView_->setZoom(fitZoom(largestWindow() - clientFrame_));
        else
            pictureView_->setZoom(zoomBeforeFullScreen_);
        arrangeWindow();
        keepOnScreen();
    } else {
        arrangeWindow();
    }
    updateCaption();
    updateActions();
}

void MainWindow::pictureResized()
{
    clearSelection();
    pictureView_->syncSize();
    if (fullScreen_) {
        refit();
        return;
    }
    if (fitting_)
        pictureView_->setZoom(fitZoom(largestWindow() - clientFrame_));
    arrangeWindow();
    if (fitting_)
        refit();
    keepOnScreen();
    updateCaption();
}


// ---- The picture menu ----------------------------------------------------------------------------

void MainWindow::runPictureEdit(const std::function<bool()>& stepAndEdit)
{
    if (!pictureShown_)
        return;
    const QSize before = picture().constImage().size();
    runNow(stepAndEdit);
    if (picture().constImage().size() != before)
        pictureResized();
}

void MainWindow::rotateRight()
{
    runPictureEdit([this] {
        const QSize size = picture().constImage().size().transposed();
        return stepTaken(history_.storeReplaced(
            picture(), size, [](const QImage& from, QImage& into) { orientInto(from, kTurnRight, into); },
            allocateForSnapshot_));
    });
}

void MainWindow::rotateLeft()
{
    runPictureEdit([this] {
        const QSize size = picture().constImage().size().transposed();
        return stepTaken(history_.storeReplaced(
            picture(), size, [](const QImage& from, QImage& into) { orientInto(from, kTurnLeft, into); },
            allocateForSnapshot_));
    });
}

void MainWindow::flipHorizontally()
{
    runPictureEdit([this] {
        if (!stepTaken(history_.storeMirrored(picture().constImage(), Qt::Horizontal)))
            return false;
        mirrorInPlace(picture().image(), Qt::Horizontal);
        picture().Refresh();
        return true;
    });
}

void MainWindow::flipVertically()
{
    runPictureEdit([this] {
        if (!stepTaken(history_.storeMirrored(picture().constImage(), Qt::Vertical)))
            return false;
        mirrorInPlace(picture().image(), Qt::Vertical);
        picture().Refresh();
        return true;
    });
}

// ---- The folder keys and the trash ---------------------------------------------------------------

QStringList MainWindow::folderPictures() const
{
    if (currentPath_.isEmpty())
        return {};
    QStringList names = pictureFilesIn(QFileInfo(currentPath_).absolutePath());
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

int MainWindow::folderIndex(const QStringList& pictures, bool* present) const
{
    const QString name = QFileInfo(currentPath_).fileName();
    const int at = int(pictures.indexOf(name));
    if (present)
        *present = at >= 0;
    if (at >= 0)
        return at;
    // A current file that is gone or of a type the folder keys skip: where it would stand.
    return int(std::lower_bound(pictures.begin(), pictures.end(), name, naturalLess) - pictures.begin());
}

void MainWindow::showFolderPicture(int index)
{
    const QStringList pictures = folderPictures();
    if (index < 0 || index >= pictures.size())
        return;
    bool present = false;
    if (index == folderIndex(pictures, &present) && present)
        return;
    if (!confirmDiscard())
        return;
    const QString path = QDir::toNativeSeparators(QFileInfo(currentPath_).dir().filePath(pictures[index]));
    setCurrentFile(path, pictures[index]);
    loadCurrentFile();
    updateActions();
}

void MainWindow::showNextPicture()
{
    const QStringList pictures = folderPictures();
    bool present = false;
    const int at = folderIndex(pictures, &present);
    showFolderPicture(present ? at + 1 : at);
}

void MainWindow::showPreviousPicture()
{
    showFolderPicture(folderIndex(folderPictures()) - 1);
}

void MainWindow::showFirstPicture()
{
    showFolderPicture(0);
}

void MainWindow::showLastPicture()
{
    showFolderPicture(int(folderPictures().size()) - 1);
}

void MainWindow::moveToTrash()
{
    if (currentPath_.isEmpty() || !fileExists(currentPath_))
        return;
    const QString name = QFileInfo(currentPath_).fileName();
    if (services_.prompts->message(this, name + QLatin1Char('\n') + tr("ゴミ箱に移動しますか？"), Icon::Question, Buttons::YesNo)
        != Answer::Yes)
        return;
    const int at = folderIndex(folderPictures());
    if (!moveFileToTrash(currentPath_)) {
        services_.prompts->message(this, name + QLatin1Char('\n') + tr("ゴミ箱に移動できませんでした。"), Icon::Warning, Buttons::Ok);
        return;
    }
    // The picture that took its place, else the one before it, else none.
    clearHistory();
    const QStringList pictures = folderPictures();
    if (pictures.isEmpty()) {
        showNoPicture();
        return;
    }
    const int index = std::min(at, int(pictures.size()) - 1);
    const QString path = QDir::toNativeSeparators(QFileInfo(currentPath_).dir().filePath(pictures[index]));
    setCurrentFile(path, pictures[index]);
    loadCurrentFile();
    updateActions();
}

} // namespace quirn
