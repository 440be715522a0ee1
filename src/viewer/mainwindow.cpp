// mainwindow.cpp — The main window: shows one picture at real size and runs the effects on it.
#include "viewer/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QScrollBar>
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
#include "effects/resample.h"
#include "imagefiles/picturefiles.h"
#include "platform/files.h"
#include "ui/versionbox.h"
#include "ui/windowstate.h"

namespace quirn {

namespace {

const QString kConfirmText = QStringLiteral("情報が変更されています。続行しますか？");
const QString kNoMemoryText = QStringLiteral("メモリが不足しているため、この編集を行えませんでした。");
constexpr ColorValue kGrey = 0x808080;
constexpr int kBar = 17;          // scroll bar thickness and corner box size
constexpr int kMinClientW = 320;  // narrowest client area a picture is shown in
constexpr int kMinResizeW = 260;  // narrowest client width the window may be resized to

// Pointer positions arrive as fractions on scaled screens; the nearest pixel, halves to even.
int toPixelCoord(double v)
{
    return int(std::nearbyint(v));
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

    pictureView_ = new CanvasView(client_, kGrey);
    pictureView_->setObjectName(QStringLiteral("Picture1"));
    pictureView_->canvas().setAutoSize(true);
    pictureView_->setCanvasSize(320, 240);
    pictureView_->setAcceptsFiles(true);
    pictureView_->move(0, 0);

    selectionFrame_ = new RectShape(pictureView_);
    selectionFrame_->setObjectName(QStringLiteral("Shape1"));
    selectionFrame_->setGeometry(0, 0, 1, 1);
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
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPointF p) { pressOnPicture(b, p); });
    connect(pictureView_, &CanvasView::mouseMoved, this,
            [this](Qt::MouseButtons b, Qt::KeyboardModifiers, QPointF p) { moveOnPicture(b, p); });
    connect(pictureView_, &CanvasView::mouseReleased, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPointF) { releaseOnPicture(b); });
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

    fileMenu_ = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    fileMenu_->setObjectName(QStringLiteral("fl"));
    openAction_ = item(fileMenu_, "op", QStringLiteral("開く"), QKeySequence(Qt::CTRL | Qt::Key_O));
    saveAction_ = item(fileMenu_, "sv", QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S));
    recentMenu_ = fileMenu_->addMenu(QStringLiteral("最近開いたファイル"));
    recentMenu_->setObjectName(QStringLiteral("sai"));
    recentMenu_->setSeparatorsCollapsible(false); // the separator under "初期化" shows even with no entries
    clearRecentAction_ = item(recentMenu_, "syoki", QStringLiteral("初期化"), QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    separator(recentMenu_, "h2");
    static const Qt::Key keys[RecentFiles::kCount] = {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5};
    for (int n = 0; n < RecentFiles::kCount; ++n) {
        QAction* a = item(recentMenu_, "", QString(), QKeySequence(keys[n]));
        a->setObjectName(QStringLiteral("saip%1").arg(n + 1));
        a->setVisible(false);
        recentActions_[std::size_t(n)] = a;
    }
    separator(fileMenu_, "h1");
    exitAction_ = item(fileMenu_, "ed", QStringLiteral("終了"), QKeySequence(Qt::CTRL | Qt::Key_E));

    effectMenu_ = menuBar()->addMenu(QStringLiteral("効果(&E)"));
    effectMenu_->setObjectName(QStringLiteral("picb"));
    undoAction_ = item(effectMenu_, "undo", QStringLiteral("ひとつ前の状態に戻す"), QKeySequence(Qt::CTRL | Qt::Key_U));
    revertAction_ = item(effectMenu_, "rev", QStringLiteral("最初の状態に戻す"), QKeySequence(Qt::CTRL | Qt::Key_R));
    clearSelectionAction_ = item(effectMenu_, "clr", QStringLiteral("選択範囲の解除"), QKeySequence(Qt::CTRL | Qt::Key_C));
    separator(effectMenu_, "h3");
    for (const FilterRow& row : filterTable()) {
        if (row.filter == Filter::None)
            continue;
        QAction* a = item(effectMenu_, row.menuObjectName, filterName(row.filter));
        a->setData(int(row.filter)); // the command it runs
        effectActions_.push_back(a);
    }

    imageMenu_ = menuBar()->addMenu(QStringLiteral("画像"));
    imageMenu_->setObjectName(QStringLiteral("imageMenu"));
    resizeAction_ = item(imageMenu_, "resize", QStringLiteral("サイズ変更..."));

    batchAction_ = menuBar()->addAction(QStringLiteral("一括変換(&M)"));
    batchAction_->setObjectName(QStringLiteral("multi"));
    versionAction_ = menuBar()->addAction(QStringLiteral("バージョン(&V)"));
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
    // A window is never narrower than a client area of 260 pixels.
    const int narrowest = clientFrame_.width() + kMinResizeW;
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) && width() < narrowest)
        setFixedSize(narrowest, height());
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
    canvas.Cls();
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
            return;
        }
        pictureView_->syncSize();
    }
    // Photos stand upright as their EXIF orientation says.
    if (const int orientation = exifOrientation(readMetadata(currentPath_).exif); orientation != 1) {
        QImage upright = orientedPicture(canvas.Image(), orientation);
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
    const QSize pictureSize(picture().ScaleWidth(), picture().ScaleHeight());
    hasPicture_ = true;
    resetScrolling();
    // The client area asked for is max(picture width, 320) x picture height.
    setOuterSize(std::max(pictureSize.width(), kMinClientW) + clientFrame_.width(),
                 pictureSize.height() + clientFrame_.height());
    setWindowTitle(QStringLiteral("Quirn [") + currentTitle_ + QStringLiteral("]"));
    editedSinceOpen_ = false;
    clearHistory();
    const QSize barRoom = makeRoomForScrollBars(pictureSize);
    placeScrollBars(pictureSize, barRoom);
    show();
    keepOnScreen();
}

// No bars, the picture at the origin, the bars' positions agreeing with it.
void MainWindow::resetScrolling()
{
    horizontalScrollBar_->hide();
    verticalScrollBar_->hide();
    scrollCorner_->hide();
    horizontalScrollBar_->setValue(0);
    verticalScrollBar_->setValue(0);
    pictureView_->move(0, 0);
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
    return services_.prompts->message(this, kConfirmText, Icon::Question, Buttons::YesNo) == Answer::Yes;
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
    request.title = QStringLiteral("画像を開く");
    request.filter = QStringLiteral("画像ファイル|") + readableNamePatterns().join(QLatin1Char(';'));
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
    hide();
    clearSelection();
    emit batchWindowRequested();
}

// ---- Selection ----------------------------------------------------------------------------------

void MainWindow::pressOnPicture(Qt::MouseButton button, QPointF pos)
{
    if (button == Qt::LeftButton) {
        if (!hasPicture_)
            return;
        const QPoint p(toPixelCoord(pos.x()), toPixelCoord(pos.y()));
        dragging_ = true;
        selectionBlinkTimer_->stop();
        selectionFrame_->setBorderStyle(3);
        selectionFrame_->setBorderColor(0);
        selectionFrame_->setGeometry(p.x(), p.y(), 1, 1);
        dragAnchor_ = p;
        selectionFrame_->show();
    } else if (button == Qt::RightButton) {
        clearSelection();
    }
}

void MainWindow::moveOnPicture(Qt::MouseButtons buttons, QPointF pos)
{
    if (buttons != Qt::LeftButton || !dragging_)
        return;
    const int px = toPixelCoord(pos.x());
    const int py = toPixelCoord(pos.y());
    QRect r = selectionFrame_->geometry();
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
    selectionFrame_->setGeometry(r);
}

void MainWindow::releaseOnPicture(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    dragging_ = false;
    selectionMade_ = true;
    updateActions();
    selectionBlinkTimer_->start();
    if (selectionFrame_->width() <= 1 || selectionFrame_->height() <= 1)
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
    return Selection{true, selectionFrame_->x(), selectionFrame_->y(), selectionFrame_->width(),
                     selectionFrame_->height()};
}

// ---- History ------------------------------------------------------------------------------------

bool MainWindow::pushSnapshot()
{
    return pushSnapshot(picture().Image().rect());
}

bool MainWindow::pushSnapshot(const QRect& area)
{
    return stepTaken(history_.store(picture().Image(), area, allocateForSnapshot_));
}

bool MainWindow::stepTaken(bool stored)
{
    if (!stored) {
        services_.prompts->message(this, kNoMemoryText, Icon::Warning, Buttons::Ok);
        return false;
    }
    if (history_.step(history_.size() - 1).whole) {
        // A new spare for the next whole step, once the edit is on the screen, not while the user
        // waits for it.
        QTimer::singleShot(0, this, [this] {
            if (!history_.empty())
                history_.prepareSpare(picture().Image().size(), allocateForSnapshot_);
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
    const QSize before = picture().Image().size();
    history_.undo(picture());
    if (picture().Image().size() != before)
        followPictureSize();
    if (history_.empty())
        editedSinceOpen_ = false; // back at the picture as opened
    updateActions();
}

void MainWindow::revertToOpened()
{
    // Emptied first, also for a reload that fails: nothing needs setting aside, and the memory is free.
    clearHistory();
    picture().Cls();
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
    resizeDialog_->openFor(picture().Image().size());
}

bool MainWindow::resizePicture(const ResizeSettings& settings)
{
    Canvas& canvas = picture();
    const QSize to = resizedSize(canvas.Image().size(), settings);
    if (to == canvas.Image().size())
        return false;
    QImage resized = resampled(canvas.Image(), to.width(), to.height());
    if (resized.isNull() || !history_.storeReplaced(canvas.Image())) {
        services_.prompts->message(this, kNoMemoryText, Icon::Warning, Buttons::Ok);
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
    followPictureSize();
    return true;
}

void MainWindow::followPictureSize()
{
    const QSize pictureSize(picture().ScaleWidth(), picture().ScaleHeight());
    clearSelection();
    pictureView_->syncSize();
    resetScrolling();
    setOuterSize(std::max(pictureSize.width(), kMinClientW) + clientFrame_.width(),
                 pictureSize.height() + clientFrame_.height());
    const QSize barRoom = makeRoomForScrollBars(pictureSize);
    placeScrollBars(pictureSize, barRoom);
    pictureView_->update();
}

// The effect commands are in effectcommands.cpp.

} // namespace quirn
