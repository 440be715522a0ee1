// mainwindow.cpp — The main window: shows one picture at real size and runs the effects on it.
#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <new>

#include "viewer/savedialog.h"
#include "conversion/configfile.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/loadpng.h"
#include "imagefiles/picturefiles.h"
#include "platform/files.h"
#include "ui/versionbox.h"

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

} // namespace

MainWindow::MainWindow(Services& services, SaveDialog& saveDialog, const EffectOptionsDialogs& optionDialogs,
                       QWidget* parent)
    : QMainWindow(parent), services_(services), saveDialog_(saveDialog), optionDialogs_(optionDialogs)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quirn"));
    // Fixed single border with a minimise button and no maximise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    client_->setMinimumSize(0, 0);
    client_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    paintGrey(client_);
    setCentralWidget(client_);

    Picture1 = new CanvasView(client_, kGrey);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->canvas().setAutoSize(true);
    Picture1->setCanvasSize(320, 240);
    Picture1->setAcceptsFiles(true);
    Picture1->move(0, 0);

    Shape1 = new RectShape(Picture1);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(0, 0, 1, 1);
    Shape1->hide();

    Label1 = new QLabel(Picture1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAccessibleName(QStringLiteral("Label1"));
    paintGrey(Label1);
    Label1->setGeometry(0, 0, kBar, kBar);
    Label1->hide();

    HS1 = new QScrollBar(Qt::Horizontal, client_);
    HS1->setObjectName(QStringLiteral("HS1"));
    VS1 = new QScrollBar(Qt::Vertical, client_);
    VS1->setObjectName(QStringLiteral("VS1"));
    for (QScrollBar* bar : {HS1, VS1}) {
        bar->setSingleStep(10);
        bar->setPageStep(50);
        bar->setRange(0, 0);
        bar->hide();
    }
    connect(HS1, &QScrollBar::valueChanged, this, &MainWindow::HS1_Change);
    connect(VS1, &QScrollBar::valueChanged, this, &MainWindow::VS1_Change);

    Command1 = new QPushButton(client_);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->hide();
    connect(Command1, &QPushButton::clicked, this, &MainWindow::Command1_Click);

    mTim = new QTimer(this);
    mTim->setObjectName(QStringLiteral("mTim"));
    mTim->setInterval(100);
    connect(mTim, &QTimer::timeout, this, &MainWindow::mTim_Timer);

    connect(Picture1, &CanvasView::mousePressed, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPointF p) { Picture1_MouseDown(b, p.x(), p.y()); });
    connect(Picture1, &CanvasView::mouseMoved, this,
            [this](Qt::MouseButtons b, Qt::KeyboardModifiers, QPointF p) { Picture1_MouseMove(b, p.x(), p.y()); });
    connect(Picture1, &CanvasView::mouseReleased, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPointF p) { Picture1_MouseUp(b, p.x(), p.y()); });
    connect(Picture1, &CanvasView::filesDropped, this, &MainWindow::dropFiles);

    buildMenus();

    copyForSnapshot = [](const QImage& image) { return image.copy(); };
    endProgram = [] { QCoreApplication::exit(0); };
    randomAntIndex = [] { return 1 + int(QRandomGenerator::global()->bounded(6)); };

    resize(400, 300);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenus()
{
    auto item = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& keys = {}) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        return a;
    };
    auto separator = [](QMenu* menu, const char* name) {
        QAction* a = menu->addSeparator();
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };

    fl = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    fl->setObjectName(QStringLiteral("fl"));
    op = item(fl, "op", QStringLiteral("開く"), QKeySequence(Qt::CTRL | Qt::Key_O));
    sv = item(fl, "sv", QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S));
    sv->setEnabled(false);
    sai = fl->addMenu(QStringLiteral("最近開いたファイル"));
    sai->setObjectName(QStringLiteral("sai"));
    sai->setSeparatorsCollapsible(false); // the separator under "初期化" shows even with no entries
    syoki = item(sai, "syoki", QStringLiteral("初期化"), QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    h2 = separator(sai, "h2");
    static const Qt::Key fkeys[6] = {Qt::Key_unknown, Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5};
    for (int n = 1; n <= 5; ++n) {
        saip[n] = item(sai, "", QString(), QKeySequence(fkeys[n]));
        saip[n]->setObjectName(QStringLiteral("saip%1").arg(n));
        saip[n]->setVisible(false);
        connect(saip[n], &QAction::triggered, this, [this, n] { saip_Click(n); });
    }
    h1 = separator(fl, "h1");
    ed = item(fl, "ed", QStringLiteral("終了"), QKeySequence(Qt::CTRL | Qt::Key_E));

    picb = menuBar()->addMenu(QStringLiteral("効果(&E)"));
    picb->setObjectName(QStringLiteral("picb"));
    undo = item(picb, "undo", QStringLiteral("ひとつ前の状態に戻す"), QKeySequence(Qt::CTRL | Qt::Key_U));
    rev = item(picb, "rev", QStringLiteral("最初の状態に戻す"), QKeySequence(Qt::CTRL | Qt::Key_R));
    clr = item(picb, "clr", QStringLiteral("選択範囲の解除"), QKeySequence(Qt::CTRL | Qt::Key_C));
    h3 = separator(picb, "h3");
    ti2 = item(picb, "ti2", QStringLiteral("輪郭抽出"));
    embos = item(picb, "embos", QStringLiteral("エンボス"));
    grs = item(picb, "grs", QStringLiteral("グレースケール"));
    kido = item(picb, "kido", QStringLiteral("輝度"));
    hant = item(picb, "hant", QStringLiteral("ネガ反転"));
    moza = item(picb, "moza", QStringLiteral("モザイク"));
    sepia = item(picb, "sepia", QStringLiteral("セピア風"));
    cova = item(picb, "cova", QStringLiteral("コバルトブルー"));
    for (QAction* a : {undo, rev, clr, ti2, embos, grs, kido, hant, moza, sepia, cova})
        a->setEnabled(false);

    multi = menuBar()->addAction(QStringLiteral("一括変換(&M)"));
    multi->setObjectName(QStringLiteral("multi"));
    vs = menuBar()->addAction(QStringLiteral("バージョン(&V)"));
    vs->setObjectName(QStringLiteral("vs"));

    connect(op, &QAction::triggered, this, &MainWindow::op_Click);
    connect(sv, &QAction::triggered, this, &MainWindow::sv_Click);
    connect(syoki, &QAction::triggered, this, &MainWindow::syoki_Click);
    connect(ed, &QAction::triggered, this, &MainWindow::ed_Click);
    connect(undo, &QAction::triggered, this, &MainWindow::undo_Click);
    connect(rev, &QAction::triggered, this, &MainWindow::rev_Click);
    connect(clr, &QAction::triggered, this, &MainWindow::clr_Click);
    connect(ti2, &QAction::triggered, this, &MainWindow::ti2_Click);
    connect(embos, &QAction::triggered, this, &MainWindow::embos_Click);
    connect(grs, &QAction::triggered, this, &MainWindow::grs_Click);
    connect(kido, &QAction::triggered, this, &MainWindow::kido_Click);
    connect(hant, &QAction::triggered, this, &MainWindow::hant_Click);
    connect(moza, &QAction::triggered, this, &MainWindow::moza_Click);
    connect(sepia, &QAction::triggered, this, &MainWindow::sepia_Click);
    connect(cova, &QAction::triggered, this, &MainWindow::cova_Click);
    connect(multi, &QAction::triggered, this, &MainWindow::multi_Click);
    connect(vs, &QAction::triggered, this, &MainWindow::vs_Click);
}

// ---- Start-up ---------------------------------------------------------------------------------

bool MainWindow::takeInstanceLock()
{
    // One lock per user and per program folder. It lies in the user's runtime folder (its cache
    // folder where there is none), never in the shared temporary folder, so another user of the
    // same installed copy is never kept out, nor blocked by a lock that user left behind.
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Without a session's runtime folder Qt would make one up, and say so on every start.
    const bool hasRuntimeFolder = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
#else
    const bool hasRuntimeFolder = true;
#endif
    QString lockFolder = hasRuntimeFolder ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : QString();
    if (lockFolder.isEmpty())
        lockFolder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QDir().mkpath(lockFolder);
    const QString folder = QDir::cleanPath(QFileInfo(services_.programFolder).absoluteFilePath());
    const QByteArray key = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    auto lock = std::make_unique<QLockFile>(QDir(lockFolder).filePath(QStringLiteral("quirn-%1.lock").arg(QString::fromLatin1(key))));
    // Never stale by age (the program may run for days); a lock whose process no longer runs is
    // taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // Only a lock held by a running instance keeps this one out; a folder where no lock can be
        // made would otherwise stop the program silently at every start.
        return lock->error() != QLockFile::LockFailedError;
    }
    instanceLock_ = std::move(lock);
    return true;
}

void MainWindow::measureFrame()
{
    ensurePolished();
    if (QLayout* l = layout()) {
        l->invalidate();
        l->activate();
    }
    FrameW = width() - client_->width();
    FrameH = height() - client_->height();
}

bool MainWindow::Form_Load()
{
    const QString folder = services_.programFolder;
    // 1. A second start ends silently.
    if (!takeInstanceLock())
        return false;
    // 2.
    PathSep = pathSep(folder);
    // 3. The codec library must lie in the program folder.
    if (!fileExists(folder + PathSep + CodecLibrary::fileName())) {
        services_.prompts->message(this, QStringLiteral("必要なファイル「") + CodecLibrary::fileName() + QStringLiteral("」が見つかりませんでした。"),
                                 Icon::Error, Buttons::Ok, QStringLiteral("エラー"));
        instanceLock_.reset();
        return false;
    }
    CodecLibrary::instance().load(folder);
    // 4. Palette of the blinking selection border.
    AntColor[1] = 0xFF0000; // blue
    AntColor[2] = 0;        // black
    AntColor[3] = 0xFF;     // red
    AntColor[4] = 0xFF00;   // green
    AntColor[5] = 0xFFFF;   // yellow
    AntColor[6] = 0xFFFFFF; // white
    // 5. The frame, while the window has its designed size.
    setFixedSize(400, 300);
    measureFrame();
    // 6.
    UndoCount = 0;
    // 7.
    setBatchDefaults();
    // 8.
    for (int n = 1; n <= 5; ++n) {
        RecentPath[n].clear();
        RecentTitle[n].clear();
    }
    // 9.
    if (fileExists(settingsLocation(folder).readPath))
        readSettings();

    const QRect area = services_.availableArea ? services_.availableArea() : QRect();
    if (area.isValid())
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    show();
    return true;
}

void MainWindow::setBatchDefaults()
{
    emit batchDefaultsRequested();
}

void MainWindow::readSettings()
{
    emit settingsReadRequested();
}

void MainWindow::writeSettings()
{
    // A folder that cannot be written keeps the previous file; the program ends all the same.
    emit settingsWriteRequested();
}

// ---- Sizes ------------------------------------------------------------------------------------

int MainWindow::ScaleWidth() const
{
    return width() - FrameW;
}

int MainWindow::ScaleHeight() const
{
    return height() - FrameH;
}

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
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) && width() < FrameW + kMinResizeW)
        setFixedSize(FrameW + kMinResizeW, height());
}

// ---- Loading and layout -------------------------------------------------------------------------

void MainWindow::lp()
{
    Canvas& canvas = Picture1->canvas();
    canvas.Cls();
    clr_Click();

    bool loaded = false;
    if (const std::optional<QImage> picture = LoadPicture(FilePath)) {
        canvas.setPicture(*picture);
        loaded = canvas.ScaleWidth() == picture->width() && canvas.ScaleHeight() == picture->height();
        if (loaded)
            Picture1->syncSize();
    }
    if (!loaded) {
        // PNG fallback. The previous picture is dropped first, so nothing of it shows through a
        // transparent PNG or survives a failed load; the canvas shrinks to show no pixel.
        canvas.setPicture(QImage());
        canvas.resize(1, 1);
        Picture1->resize(0, 0);
        const bool drawn = LoadPng(canvas, FilePath);
        if (canvas.ScaleWidth() != 1 || canvas.ScaleHeight() != 1)
            Picture1->syncSize(); // sized from the PNG header, drawn or not
        if (!drawn)
            return;
        Picture1->syncSize();
    }
    layoutPicture();
}

void MainWindow::layoutPicture()
{
    const int picW = Picture1->canvas().ScaleWidth();
    const int picH = Picture1->canvas().ScaleHeight();

    // L1
    for (QAction* a : {hant, grs, sepia, cova, ti2, moza, kido, embos})
        a->setEnabled(true);
    // L2: no bars, picture at the origin, the bars' positions agreeing with it.
    HS1->hide();
    VS1->hide();
    Label1->hide();
    HS1->setValue(0);
    VS1->setValue(0);
    Picture1->move(0, 0);
    // L3, L4: the client area asked for is max(PicW, 320) x PicH.
    setOuterSize(std::max(picW, kMinClientW) + FrameW, picH + FrameH);
    // L5, L6
    setWindowTitle(QStringLiteral("Quirn [") + FileTitle + QStringLiteral("]"));
    sv->setEnabled(true);
    // L7
    clearHistory();
    rev->setEnabled(false);
    // L8, L9: room for a scroll bar when the screen kept the client area smaller than the picture.
    int hAllowance = 0;
    int vAllowance = 0;
    if (picW > ScaleWidth()) {
        setOuterSize(width(), height() + kBar);
        hAllowance = kBar;
    }
    if (picH > ScaleHeight()) {
        setOuterSize(width() + kBar, height());
        vAllowance = kBar;
    }
    const int sw = ScaleWidth();
    const int sh = ScaleHeight();
    // L10
    if (hAllowance == kBar || vAllowance == kBar) {
        Label1->move(sw - kBar, sh - kBar);
        Label1->show();
        Label1->raise();
    }
    // L11
    if (picW > sw) {
        HS1->setRange(0, picW - sw + vAllowance);
        HS1->setValue(0);
        HS1->setGeometry(0, sh - kBar, sw - vAllowance, kBar);
        HS1->show();
        HS1->raise();
    }
    if (picH > sh) {
        VS1->setRange(0, picH - sh + hAllowance);
        VS1->setValue(0);
        VS1->setGeometry(sw - kBar, 0, kBar, sh - hAllowance);
        VS1->show();
        VS1->raise();
    }
    // L12
    show();
    keepOnScreen();
}

void MainWindow::HS1_Change()
{
    Picture1->move(-HS1->value(), Picture1->y());
    Label1->move(ScaleWidth() - kBar + HS1->value(), ScaleHeight() - kBar + VS1->value());
}

void MainWindow::VS1_Change()
{
    Picture1->move(Picture1->x(), -VS1->value());
    Label1->move(ScaleWidth() - kBar + HS1->value(), ScaleHeight() - kBar + VS1->value());
}

// ---- Opening ------------------------------------------------------------------------------------

bool MainWindow::confirmDiscard()
{
    if (UndoCount <= 0)
        return true;
    return services_.prompts->message(this, kConfirmText, Icon::Question, Buttons::YesNo) == Answer::Yes;
}

void MainWindow::pushRecent()
{
    for (int n = 5; n >= 2; --n) {
        RecentPath[n] = RecentPath[n - 1];
        RecentTitle[n] = RecentTitle[n - 1];
    }
    RecentPath[1] = FilePath;
    RecentTitle[1] = FileTitle;
    for (int n = 1; n <= 5; ++n) {
        saip[n]->setText(menuCaption(RecentTitle[n]));
        if (!RecentTitle[n].isEmpty())
            saip[n]->setVisible(true);
    }
}

void MainWindow::setRecentEntry(int n, const QString& path, const QString& title)
{
    if (n < 1 || n > 5)
        return;
    RecentPath[n] = path;
    RecentTitle[n] = title;
    saip[n]->setText(menuCaption(title));
    if (!title.isEmpty())
        saip[n]->setVisible(true);
}

void MainWindow::op_Click()
{
    if (!confirmDiscard())
        return;
    FileDialogRequest request;
    request.title = QStringLiteral("画像を開く");
    request.filter = QStringLiteral("画像ファイル|*.bmp;*.jpg;*.gif;*.png;*.ico");
    const std::optional<FileDialogResult> chosen = services_.prompts->openFile(this, request);
    if (!chosen)
        return;
    FilePath = chosen->path;
    FileTitle = fileTitle(chosen->path);
    pushRecent();
    lp();
}

void MainWindow::saip_Click(int index)
{
    if (index < 1 || index > 5)
        return;
    if (!confirmDiscard())
        return;
    if (!fileExists(RecentPath[index]))
        return;
    FilePath = RecentPath[index];
    FileTitle = RecentTitle[index];
    lp();
}

void MainWindow::syoki_Click()
{
    for (int n = 1; n <= 5; ++n) {
        RecentPath[n].clear();
        RecentTitle[n].clear();
        saip[n]->setText(QString());
        saip[n]->setVisible(false);
    }
}

void MainWindow::dropFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    if (!confirmDiscard())
        return;
    const QString path = paths.first();
    if (!fileExists(path))
        return;
    FilePath = path;
    FileTitle = fileTitle(path);
    pushRecent();
    lp();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QStringList paths = droppedFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    dropFiles(paths);
}

// ---- Other commands -----------------------------------------------------------------------------

void MainWindow::sv_Click()
{
    saveDialog_.openFromMainWindow();
}

void MainWindow::vs_Click()
{
    showVersionBox(*services_.prompts, this);
}

void MainWindow::multi_Click()
{
    hide();
    clr_Click();
    emit batchWindowRequested();
}

void MainWindow::ed_Click()
{
    close();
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
    Form_Unload();
}

void MainWindow::Form_Unload()
{
    unloading_ = true;
    writeSettings();
    if (endProgram)
        endProgram();
}

// ---- Selection ----------------------------------------------------------------------------------

void MainWindow::Picture1_MouseDown(Qt::MouseButton button, double x, double y)
{
    if (button == Qt::LeftButton) {
        if (!sv->isEnabled())
            return; // no picture yet
        const int px = toPixelCoord(x);
        const int py = toPixelCoord(y);
        Dragging = 1;
        mTim->stop();
        Shape1->setBorderStyle(3);
        Shape1->setBorderColor(0);
        Shape1->setGeometry(px, py, 1, 1);
        AnchorX = px;
        AnchorY = py;
        Shape1->show();
    } else if (button == Qt::RightButton) {
        clr_Click();
    }
}

void MainWindow::Picture1_MouseMove(Qt::MouseButtons buttons, double x, double y)
{
    if (buttons != Qt::LeftButton || Dragging != 1)
        return;
    const int px = toPixelCoord(x);
    const int py = toPixelCoord(y);
    QRect r = Shape1->geometry();
    // The rectangle covers the anchor up to the pointer; dragged back past the anchor it covers
    // the pointer up to the pixel before the anchor's left/upper neighbour.
    const int dx = px - AnchorX + 1;
    if (dx >= 1) {
        r.moveLeft(AnchorX);
        r.setWidth(dx);
    } else if (dx <= -1) {
        r.setWidth(-dx);
        r.moveLeft(px);
    }
    const int dy = py - AnchorY + 1;
    if (dy >= 1) {
        r.moveTop(AnchorY);
        r.setHeight(dy);
    } else if (dy <= -1) {
        r.setHeight(-dy);
        r.moveTop(py);
    }
    Shape1->setGeometry(r);
}

void MainWindow::Picture1_MouseUp(Qt::MouseButton button, double, double)
{
    if (button != Qt::LeftButton)
        return;
    Dragging = 0;
    clr->setEnabled(true);
    mTim->start();
    if (Shape1->width() <= 1 || Shape1->height() <= 1)
        clr_Click();
}

void MainWindow::mTim_Timer()
{
    int style = Shape1->BorderStyle() + 1;
    Shape1->setBorderColor(AntColor[std::clamp(randomAntIndex(), 1, 6)]);
    if (style == 6)
        style = 2;
    Shape1->setBorderStyle(style);
}

void MainWindow::clr_Click()
{
    clr->setEnabled(false);
    mTim->stop();
    Shape1->hide();
}

Selection MainWindow::currentSelection() const
{
    if (Shape1->isHidden())
        return Selection::none();
    return Selection{true, Shape1->x(), Shape1->y(), Shape1->width(), Shape1->height()};
}

// ---- History ------------------------------------------------------------------------------------

bool MainWindow::pushSnapshot()
{
    const QImage& image = Picture1->canvas().Image();
    bool stored = false;
    try {
        QImage copy = copyForSnapshot(image);
        if (!copy.isNull() && copy.size() == image.size()) {
            Picture2.push_back(std::move(copy));
            stored = true;
        }
    } catch (const std::bad_alloc&) {
        stored = false;
    }
    if (!stored) {
        services_.prompts->message(this, kNoMemoryText, Icon::Warning, Buttons::Ok);
        return false;
    }
    UndoCount = int(Picture2.size());
    undo->setEnabled(true);
    return true;
}

void MainWindow::Command1_Click()
{
    pushSnapshot();
}

void MainWindow::clearHistory()
{
    Picture2.clear();
    Picture2.shrink_to_fit();
    UndoCount = 0;
    undo->setEnabled(false);
}

void MainWindow::undo_Click()
{
    if (Picture2.empty())
        return;
    Picture1->canvas().PaintPicture(Picture2.back(), 0, 0);
    Picture2.pop_back();
    UndoCount = int(Picture2.size());
    if (UndoCount == 0) {
        undo->setEnabled(false);
        rev->setEnabled(false);
    }
}

void MainWindow::rev_Click()
{
    Picture1->canvas().Cls();
    lp();
    rev->setEnabled(false);
    // Emptied also when the reload failed.
    clearHistory();
}

// The effect commands are in effectcommands.cpp.

} // namespace quirn
