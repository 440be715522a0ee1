// mainwindow.cpp — The main window: wires the picture view, the selection and the commands, opens pictures and walks their folder.
#include "viewer/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include "viewer/folderwalk.h"
#include "viewer/infopanel.h"
#include "viewer/savedialog.h"
#include "conversion/formats.h"
#include "imagefiles/bmpfile.h"
#include "imagefiles/jpegfile.h"
#include "imagefiles/pngfile.h"
#include "imagefiles/colourtransform.h"
#include "imagefiles/metadata.h"
#include "effects/orientation.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/picturesource.h"
#include "platform/files.h"
#include "ui/versionbox.h"
#include "ui/windowstate.h"

namespace quirn {

// ---- Construction -------------------------------------------------------------------------------

MainWindow::MainWindow(Services& services, SaveDialog& saveDialog, const EffectOptionsDialogs& optionDialogs,
                       QWidget* parent)
    : QMainWindow(parent), services_(services), saveDialog_(saveDialog)
{
    setUpWindow();
    view_ = new ZoomView(*this, services_);
    selection_ = new PictureSelection(view_->pictureView(), this);
    infoPanel_ = new InfoPanel(this);
    addDockWidget(Qt::RightDockWidgetArea, infoPanel_);
    infoPanel_->hide();
    commands_ = new PictureCommands(*this, picture(), *selection_, optionDialogs);
    createControls();
    connectControls();
    createMenus();
    connectMenus();

    endProgram_ = [] { QCoreApplication::exit(0); };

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
    snapshotButton_ = new QPushButton(view_->client());
    snapshotButton_->setObjectName(QStringLiteral("Command1"));
    snapshotButton_->hide();
}

void MainWindow::connectControls()
{
    connect(snapshotButton_, &QPushButton::clicked, this, [this] { pushSnapshot(); });

    CanvasView* pictureView = view_->pictureView();
    connect(pictureView, &CanvasView::mousePressed, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint p) {
        if (b == Qt::LeftButton && !hasPicture_)
            return; // no picture yet
        selection_->press(b, p);
    });
    connect(pictureView, &CanvasView::mouseMoved, this,
            [this](Qt::MouseButtons b, Qt::KeyboardModifiers, QPoint p) { selection_->move(b, p); });
    connect(pictureView, &CanvasView::mouseReleased, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) { selection_->release(b); });
    connect(pictureView, &CanvasView::filesDropped, this, &MainWindow::openDroppedFiles);

    connect(view_, &ZoomView::viewChanged, this, [this] {
        updateCaption();
        updateActions();
    });
    connect(selection_, &PictureSelection::changed, this, &MainWindow::updateActions);
    connect(commands_, &PictureCommands::changed, this, &MainWindow::updateActions);
    connect(commands_, &PictureCommands::pictureResized, this, &MainWindow::pictureResized);
    connect(commands_, &PictureCommands::memoryShort, this, [this] {
        services_.prompts->message(this, tr("メモリが不足しているため、この編集を行えませんでした。"), Icon::Warning, Buttons::Ok);
    });
}

// ---- Start-up and unload --------------------------------------------------------------------------

void MainWindow::showAtStart()
{
    // The frame, while the window has its designed size (a panel shown already is not frame: the view
    // takes its width out); then room for the panel beside the designed client area.
    setFixedSize(400, 300);
    view_->measureClientFrame();
    if (infoPanelShown_)
        setFixedSize(400 + infoPanelWidth(), std::max(300, InfoPanel::kMinHeight + view_->clientFrame().height()));
    centreOnScreen(this, services_);
    show();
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

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    view_->windowResized();
}

// ---- Loading ------------------------------------------------------------------------------------

void MainWindow::loadCurrentFile()
{
    Canvas& canvas = picture();
    CanvasView* pictureView = view_->pictureView();
    EditHistory& history = commands_->history();
    // While an edit can be undone the edited picture is set aside, not cleared: a load that fails
    // keeps the history, which must then undo as it would have (EditHistory::keepThroughLoad).
    QImage edited;
    if (!history.empty()) {
        edited = QImage(1, 1, QImage::Format_RGB32);
        canvas.swapImage(edited);
    }
    // No clearing first: a picture that loads covers every pixel, and a failed load ends below on a
    // canvas made anew. Clearing a 24-megapixel canvas would cost a tenth of the load.
    selection_->clear();

    // One open of the file for the pixels, the orientation and the information panel.
    PictureSource source(currentPath_);
    const auto info = qScopeGuard([&] { showInfo(&source); });
    openedJpeg_.clear();
    openedOrientation_ = 1;
    bool loaded = false;
    if (std::optional<QImage> inks = cmykInSrgb(source)) {
        // A CMYK JPEG or TIFF with its profile, through the profile.
        canvas.setPicture(*inks);
        loaded = canvas.ScaleWidth() == inks->width() && canvas.ScaleHeight() == inks->height();
        if (loaded)
            pictureView->syncSize();
    } else if ((source.format() == PictureFormat::Jpeg && DecodeJpegOnto(canvas, source.file()))
        || (source.format() == PictureFormat::Bmp && DecodeBmpOnto(canvas, source.file()))) {
        // A JPEG or a plain BMP lands in the canvas's own image, the pixels LoadPicture gives without
        // a second copy of the picture: the canvas keeps no background picture, which nothing here
        // redraws.
        loaded = true;
        pictureView->syncSize();
        pictureView->update();
    } else if (const std::optional<QImage> image = LoadPicture(source)) {
        canvas.setPicture(*image);
        loaded = canvas.ScaleWidth() == image->width() && canvas.ScaleHeight() == image->height();
        if (loaded)
            pictureView->syncSize();
    }
    if (!loaded) {
        // PNG fallback. The previous picture is dropped first, so nothing of it shows through a
        // transparent PNG or survives a failed load; the canvas shrinks to show no pixel.
        canvas.setPicture(QImage());
        canvas.resize(1, 1);
        pictureView->resize(0, 0);
        const bool drawn = LoadPng(canvas, source);
        if (canvas.ScaleWidth() != 1 || canvas.ScaleHeight() != 1)
            pictureView->syncSize(); // sized from the PNG header, drawn or not
        if (!drawn) {
            history.keepThroughLoad(std::move(edited));
            view_->showNoPixels();
            return;
        }
        pictureView->syncSize();
    }
    // A picture with a profile is shown, edited and saved in sRGB, as a browser shows it.
    if (const ColourPlan colour = colourPlanFor(source.metadata()); colour.transform)
        convertToSrgb(canvas, *colour.transform);
    // Photos stand upright as their EXIF orientation (or a TIFF page's own) says.
    int turnedBy = 1;
    if (const int orientation = source.metadata().orientation; orientation != 1) {
        QImage upright = orientedPicture(canvas.constImage(), orientation);
        if (!upright.isNull()) {
            if (!canvas.Picture().isNull())
                canvas.setPicture(upright);
            else
                canvas.swapImage(upright);
            pictureView->syncSize();
            turnedBy = orientation;
        }
    }
    // A JPEG's coded blocks, for a save after turns alone.
    if (source.format() == PictureFormat::Jpeg && source.file().seek(0)) {
        openedJpeg_ = source.file().readAll();
        openedOrientation_ = turnedBy;
    }
    layoutPicture();
}

std::optional<MainWindow::JpegTurn> MainWindow::jpegTurnSinceOpened() const
{
    const int since = commands_->turnSinceOpened();
    if (openedJpeg_.isEmpty() || since == 0)
        return std::nullopt;
    const int orientation = combinedOrientation(openedOrientation_, since);
    if (orientation == 1)
        return std::nullopt;
    return JpegTurn{openedJpeg_, orientation};
}

void MainWindow::layoutPicture()
{
    hasPicture_ = true;
    commands_->startAfresh();
    view_->showPicture(zoomMode_ == ZoomMode::Fit);
}

void MainWindow::showNoPicture()
{
    commands_->startAfresh();
    selection_->clear();
    currentPath_.clear();
    currentTitle_.clear();
    hasPicture_ = false;
    showInfo(nullptr);
    setWindowTitle(QStringLiteral("Quirn"));
    view_->showEmpty();
}

void MainWindow::showInfo(PictureSource* source)
{
    if (!source) {
        infoPanel_->showFields({});
        return;
    }
    PictureFacts facts;
    facts.path = source->path();
    facts.bytes = source->isOpen() ? source->file().size() : -1;
    facts.format = source->format();
    if (view_->showsPicture())
        facts.pixels = QSize(picture().ScaleWidth(), picture().ScaleHeight());
    infoPanel_->showFields(InfoPanel::fieldsFor(facts, source->metadata()));
}

int MainWindow::infoPanelWidth() const
{
    // The panel and the separator the window puts before it.
    return InfoPanel::kWidth + style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
}

void MainWindow::setInfoPanelShown(bool shown)
{
    infoPanelShown_ = shown;
    infoPanel_->setVisible(shown);
    view_->setSidePanel(shown ? infoPanelWidth() : 0, shown ? InfoPanel::kMinHeight : 0);
    updateActions();
}

void MainWindow::updateCaption()
{
    if (!view_->showsPicture())
        return;
    QString caption = QStringLiteral("Quirn [") + currentTitle_ + QStringLiteral("]");
    // At real size the caption is the file name alone, as it always was.
    const double zoom = view_->zoom();
    if (zoom != 1.0)
        caption += QStringLiteral(" %1%").arg(std::max(1, int(std::lround(zoom * 100))));
    setWindowTitle(caption);
}

void MainWindow::pictureResized()
{
    selection_->clear();
    view_->pictureResized();
}

// ---- Opening ------------------------------------------------------------------------------------

bool MainWindow::confirmDiscard()
{
    if (undoSteps() <= 0)
        return true;
    return services_.prompts->message(this, tr("情報が変更されています。続行しますか？"), Icon::Question, Buttons::YesNo) == Answer::Yes;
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

void MainWindow::revertToOpened()
{
    // Emptied first, also for a reload that fails: nothing needs setting aside, and the memory is free.
    commands_->clearHistory();
    picture().clear();
    loadCurrentFile();
    commands_->startAfresh();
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
    view_->leaveFullScreen();
    hide();
    selection_->clear();
    emit batchWindowRequested();
}

void MainWindow::openResizeDialog()
{
    if (!resizeDialog_) {
        resizeDialog_ = std::make_unique<ResizeDialog>(this);
        connect(resizeDialog_.get(), &ResizeDialog::resizeChosen, commands_, &PictureCommands::resize);
    }
    resizeDialog_->openFor(picture().constImage().size());
}

void MainWindow::fitToWindow()
{
    zoomMode_ = ZoomMode::Fit;
    updateActions();
    view_->fit();
}

void MainWindow::showRealSize()
{
    zoomMode_ = ZoomMode::RealSize;
    updateActions();
    view_->showRealSize();
}

// ---- The folder keys and the trash ---------------------------------------------------------------

void MainWindow::showFolderPicture(int (FolderWalk::*key)() const)
{
    const FolderWalk walk(currentPath_);
    const std::optional<FolderPicture> target = walk.otherThanCurrent((walk.*key)());
    if (!target || !confirmDiscard())
        return;
    showFolderEntry(target->path, target->name);
}

void MainWindow::showFolderEntry(const QString& path, const QString& name)
{
    setCurrentFile(path, name);
    loadCurrentFile();
    updateActions();
}

void MainWindow::moveToTrash()
{
    if (currentPath_.isEmpty() || !fileExists(currentPath_))
        return;
    const QString name = QFileInfo(currentPath_).fileName();
    if (services_.prompts->message(this, name + QLatin1Char('\n') + tr("ゴミ箱に移動しますか？"), Icon::Question, Buttons::YesNo)
        != Answer::Yes)
        return;
    const int at = FolderWalk(currentPath_).place();
    if (!moveFileToTrash(currentPath_)) {
        services_.prompts->message(this, name + QLatin1Char('\n') + tr("ゴミ箱に移動できませんでした。"), Icon::Warning, Buttons::Ok);
        return;
    }
    commands_->clearHistory();
    const FolderWalk left(currentPath_);
    if (left.size() == 0) {
        showNoPicture();
        return;
    }
    const std::optional<FolderPicture> next = left.at(std::min(at, left.last()));
    showFolderEntry(next->path, next->name);
}

} // namespace quirn
