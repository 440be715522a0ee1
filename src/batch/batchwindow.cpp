// batchwindow.cpp — The batch window: the list of files to convert, with a preview.
#include "batch/batchwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <thread>

#include "batch/conversionrun.h"
#include "batch/batchsettingsdialog.h"
#include "batch/folderimportdialog.h"
#include "conversion/formats.h"
#include "ui/windowstate.h"
#include "effects/orientation.h"
#include "imagefiles/pngfile.h"
#include "imagefiles/colourtransform.h"
#include "imagefiles/metadata.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/picturesource.h"
#include "platform/files.h"
#include "effectoptions/effectoptionsdialogs.h"
#include "ui/services.h"
#include "ui/versionbox.h"

namespace quirn {

namespace {

// Made when asked, after the interface language is chosen.
QString confirmTitle() { return BatchWindow::tr("確認"); }
// Translated on each call, like confirmTitle, so the caption follows whichever interface language
// is in force when the message appears.
QString errorTitle() { return BatchWindow::tr("エラー"); }
// File dialog filter in "caption|patterns" form, the patterns being readableNamePatterns joined by
// ';', so the picker offers the same readable formats that drops accept through hasPictureEnding.
QString pictureFilter() { return BatchWindow::tr("画像ファイル") + QLatin1Char('|') + readableNamePatterns().join(QLatin1Char(';')); }
// One filter shared by openList and saveList, so both dialogs show the same *.qlf files.
QString listFilter() { return BatchWindow::tr("Quirnリスト") + QStringLiteral("|*.qlf"); }

// Each list item shows the entry's full path and carries its title, so the two move together.
constexpr int kTitleRole = Qt::UserRole;

// Dropped files are taken by their extension, in any letter case.
bool hasPictureEnding(const QString& path)
{
    // formatOfName yields null for a name it does not know, which refuses the path; a known format
    // is still refused unless its row is readable.
    const FormatRow* format = formatOfName(path);
    return format && format->readable;
}

// Row of the first selected item, or -1 when nothing is selected; with the list in single
// selection there is at most one.
int selectedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

// Buttons sit at fixed client coordinates; clientResized moves only the list, never these.
QPushButton* makeButton(const QString& caption, const char* name, QWidget* parent, const QRect& place)
{
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(place);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

// Single selection keeps selectedRow unambiguous; DropOnly accepts files from outside but offers
// no dragging of rows inside the list.
FileListBox::FileListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

void FileListBox::mousePressEvent(QMouseEvent* event)
{
    // Reported before the press changes the selection, so the selection handler sees this button.
    emit mousePressed(event->button());
    // The base handler then changes the selection and emits itemSelectionChanged, by which time
    // listPressButton_ already holds this press's button.
    QListWidget::mousePressEvent(event);
}

void FileListBox::dragEnterEvent(QDragEnterEvent* event)
{
    // Both enter and move pass through acceptFileDrag, so the drop is judged again at every
    // position over the list.
    acceptFileDrag(event);
}

void FileListBox::dragMoveEvent(QDragMoveEvent* event)
{
    acceptFileDrag(event);
}

void FileListBox::dropEvent(QDropEvent* event)
{
    // Nothing usable in the drop gives an empty list, and then no signal is sent.
    const QStringList paths = acceptDroppedFiles(event);
    if (!paths.isEmpty())
        emit filesDropped(paths);
}

// ---- Construction -----------------------------------------------------------------------------

BatchWindow::BatchWindow(Services& services, BatchSettingsDialog& settingsDialog, FolderImportDialog& folderDialog,
                         ConversionProgressDialog& progressDialog, const EffectOptionsDialogs& optionDialogs,
                         QWidget* parent)
    : QMainWindow(parent), services_(services), settingsDialog_(settingsDialog), folderDialog_(folderDialog),
      progressDialog_(progressDialog), optionDialogs_(optionDialogs)
{
    // createControls must run first: createMenus ends in updateControls, which uses the buttons,
    // and connectSignals needs both controls and actions.
    setWindowTitle(tr("Quirn 一括変換"));
    createControls();
    createMenus();
    connectSignals();
    // This sets the inner size; showEvent later corrects it once the frame's size is known.
    resize(401, 364);
}

void BatchWindow::createControls()
{
    auto* area = new QWidget(this);
    setCentralWidget(area);
    // Resize events of this central area reach eventFilter, which compares them against client()
    // and runs clientResized.
    area->installEventFilter(this);

    convertButton_ = makeButton(tr("変換"), "Command1", area, QRect(8, 6, 97, 51));
    removeButton_ = makeButton(tr("削除"), "Command3", area, QRect(8, 64, 97, 24));
    addFileButton_ = makeButton(tr("ファイルを追加"), "Command2", area, QRect(112, 6, 97, 24));
    addFolderButton_ = makeButton(tr("フォルダを追加"), "Command4", area, QRect(112, 32, 97, 25));
    clearListButton_ = makeButton(tr("全削除"), "Command5", area, QRect(112, 64, 97, 24));
    // Hidden and without caption, so it cannot be clicked on screen; its clicked signal still
    // leads to importFolder once connected.
    importFolderButton_ = new QPushButton(area);
    importFolderButton_->setObjectName(QStringLiteral("Command6"));
    importFolderButton_->hide();

    previewFrame_ = new QFrame(area);
    previewFrame_->setObjectName(QStringLiteral("previewFrame"));
    previewFrame_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    previewFrame_->setLineWidth(2);
    // A 2-pixel sunken frame of 104 x 84 holds the 100 x 80 canvas placed at (2, 2): 2 + 100 + 2 =
    // 104 and 2 + 80 + 2 = 84, so the canvas fills the inside exactly.
    previewFrame_->setGeometry(224, 6, 104, 84);
    previewFrame_->setToolTip(tr("プレビュー"));
    preview_ = new CanvasView(previewFrame_, RGB(0, 0, 0));
    preview_->setObjectName(QStringLiteral("Picture1"));
    preview_->setCanvasSize(100, 80);
    preview_->move(2, 2);
    preview_->setToolTip(tr("プレビュー"));

    fileList_ = new FileListBox(area);
    fileList_->setObjectName(QStringLiteral("List1"));
    fileList_->setToolTip(tr("ドラッグ＆ドロップでも登録できます。"));
    // y = 96 sits just below the lowest buttons (64 + 24 = 88); clientResized later sets the width
    // and height from the client area.
    fileList_->setGeometry(0, 96, 401, 200);

    workCanvas_.setAutoSize(true);
}

void BatchWindow::createMenus()
{
    QMenu* menu = menuBar()->addMenu(tr("メニュー(&M)"));
    menuAction_ = menu->menuAction();
    openListAction_ = menu->addAction(tr("リストを開く"));
    saveListAction_ = menu->addAction(tr("リストを保存"));
    separatorAction_ = menu->addSeparator();
    settingsAction_ = menu->addAction(tr("設定"));
    closeAction_ = menu->addAction(tr("閉じる"));
    versionAction_ = menuBar()->addAction(tr("バージョン(&V)"));
    menuAction_->setObjectName(QStringLiteral("asa"));
    openListAction_->setObjectName(QStringLiteral("oplist"));
    saveListAction_->setObjectName(QStringLiteral("svlist"));
    separatorAction_->setObjectName(QStringLiteral("haihun"));
    settingsAction_->setObjectName(QStringLiteral("opt"));
    closeAction_->setObjectName(QStringLiteral("clos"));
    versionAction_->setObjectName(QStringLiteral("vs"));
    // Called here because saveListAction_, which updateControls touches, exists only from this
    // point on.
    updateControls();
}

// Every control that comes and goes does so here, from the window's state alone.
void BatchWindow::updateControls()
{
    // Converting, clearing and saving need a list with entries; removing needs a selected row.
    convertButton_->setEnabled(listOffered_);
    clearListButton_->setEnabled(listOffered_);
    saveListAction_->setEnabled(listOffered_);
    removeButton_->setEnabled(entrySelected_);
}

void BatchWindow::connectSignals()
{
    connect(convertButton_, &QPushButton::clicked, this, &BatchWindow::convert);
    connect(addFileButton_, &QPushButton::clicked, this, &BatchWindow::addFile);
    connect(removeButton_, &QPushButton::clicked, this, &BatchWindow::removeSelected);
    connect(addFolderButton_, &QPushButton::clicked, this, &BatchWindow::addFolder);
    connect(clearListButton_, &QPushButton::clicked, this, &BatchWindow::clearList);
    connect(importFolderButton_, &QPushButton::clicked, this, &BatchWindow::importFolder);
    connect(openListAction_, &QAction::triggered, this, &BatchWindow::openList);
    connect(saveListAction_, &QAction::triggered, this, &BatchWindow::saveList);
    connect(settingsAction_, &QAction::triggered, this, &BatchWindow::openSettings);
    connect(closeAction_, &QAction::triggered, this, &BatchWindow::closeWindow);
    connect(versionAction_, &QAction::triggered, this, &BatchWindow::showVersion);
    // Records the button of each press so selectionChanged and the double-click handler can ignore
    // presses other than the left button.
    connect(fileList_, &FileListBox::mousePressed, this, [this](Qt::MouseButton button) { listPressButton_ = button; });
    connect(fileList_, &QListWidget::itemSelectionChanged, this, &BatchWindow::selectionChanged);
    connect(fileList_, &QListWidget::itemDoubleClicked, this, [this] { openSelectedInShell(); });
    connect(fileList_, &FileListBox::filesDropped, this, &BatchWindow::addDropped);
}

// ---- The window ---------------------------------------------------------------------------------

void BatchWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Runs only on the first show; later shows keep whatever size and place the user left.
    if (loaded_)
        return;
    loaded_ = true;
    // The outer size counts the window frame, which is only known once the window exists.
    frameExtra_ = frameGeometry().size() - client()->size();
    const QSize frame = frameGeometry().size() - size();
    // Makes the outer size 401 x 364: with a frame adding 16 x 39, for example, the inner size
    // becomes 385 x 325.
    resize(401 - frame.width(), 364 - frame.height());
    centreIn(this, services_.availableArea());
}

void BatchWindow::closeEvent(QCloseEvent* event)
{
    // The window lives for the whole run: its close box runs "閉じる".
    event->ignore();
    // The close box does nothing while the window is hidden or disabled, for example while the
    // settings dialog has disabled it.
    if (isVisible() && isEnabled())
        closeWindow();
}

bool BatchWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only resize events of the client area matter; every event still goes on to the base class.
    if (watched == client() && event->type() == QEvent::Resize)
        clientResized();
    return QMainWindow::eventFilter(watched, event);
}

// The list takes the client's width and the height below the buttons; below the smallest client
// size the window springs back to it.
void BatchWindow::clientResized()
{
    // Skipped while minimized, so springing back does not fight the minimized size.
    if (isMinimized())
        return;
    const QSize area = client()->size();
    // The width follows at once; the height is set below only when it is large enough.
    fileList_->setGeometry(0, 96, area.width(), fileList_->height());
    QSize target = size();
    // A client 20 pixels narrower than kMinClientWidth grows the whole window by 20 pixels.
    if (area.width() < kMinClientWidth)
        target.rwidth() += kMinClientWidth - area.width();
    // At or above the smallest height the list fills everything below y = 96; below it the window
    // grows by the shortfall instead.
    if (area.height() >= kMinClientHeight)
        fileList_->setGeometry(0, 96, area.width(), area.height() - 96);
    else
        target.rheight() += kMinClientHeight - area.height();
    // The resize raises a further client resize event, which runs this again; by then the client
    // is at least the smallest size, so target equals size() and the repetition stops.
    if (target != size())
        resize(target);
}

void BatchWindow::showVersion()
{
    showVersionBox(*services_.prompts, this);
}

void BatchWindow::openSettings()
{
    // The first entry feeds the dialog's name example; an empty list passes nullopt, so no example
    // name is shown.
    settingsDialog_.setFirstEntry(entryCount() > 0 ? std::optional<ConversionEntry>(ConversionEntry{entryPath(0), entryTitle(0)})
                                                   : std::nullopt);
    settingsDialog_.open();
}

void BatchWindow::closeWindow()
{
    // Asks only while the list holds unconverted entries; any answer but Yes keeps the window
    // open.
    if (!listConverted_
        && services_.prompts->message(this, tr("変換は完了していません。閉じますか？"), Icon::Question,
                                      Buttons::YesNo, confirmTitle())
               != Answer::Yes)
        return;
    // The list is emptied even when it was not converted, so the next opening starts with nothing.
    emptyList();
    hide();
    // The window is hidden, not destroyed; the signal hands control back to the main window.
    emit mainWindowRequested();
}

// ---- The list -----------------------------------------------------------------------------------

QList<ListEntry> BatchWindow::entries() const
{
    QList<ListEntry> list;
    for (int i = 0; i < fileList_->count(); ++i)
        list.push_back({entryPath(i), entryTitle(i)});
    return list;
}

QString BatchWindow::entryPath(int index) const
{
    // index must be a valid row: QListWidget::item gives null outside 0 .. count - 1.
    return fileList_->item(index)->text();
}

QString BatchWindow::entryTitle(int index) const
{
    return fileList_->item(index)->data(kTitleRole).toString();
}

bool BatchWindow::hasRoom()
{
    // With kMaxEntries at 500, a list of 499 still takes one more entry and a list of 500 refuses.
    if (fileList_->count() < kMaxEntries)
        return true;
    // While the folder import dialog has disabled this window, the message belongs to that dialog,
    // which stops staying on top so the message shows above it.
    QWidget* owner = this;
    if (!isEnabled()) {
        // The import dialog's topmost state is not restored here.
        setTopmost(&folderDialog_, false);
        owner = &folderDialog_;
    }
    services_.prompts->message(owner, tr("500個以上は登録できません。"), Icon::Warning, Buttons::Ok,
                               errorTitle());
    return false;
}

bool BatchWindow::addEntry(const QString& path, const QString& title)
{
    // Adding does not mark the list changed; each caller runs entriesAdded once it is done.
    if (!hasRoom())
        return false;
    appendEntry(path, title);
    return true;
}

void BatchWindow::addEntries(const QList<ListEntry>& entries)
{
    // Stops at the first refusal, so the limit message appears once, not once for each file that
    // remains.
    for (const ListEntry& entry : entries)
        if (!addEntry(entry.path, entry.title))
            return;
}

void BatchWindow::entriesAdded()
{
    // Any addition makes the list unconverted again, so closing will ask first.
    listConverted_ = false;
    listOffered_ = true;
    updateControls();
}

void BatchWindow::appendEntry(const QString& path, const QString& title)
{
    auto* item = new QListWidgetItem(path);
    // The title travels in kTitleRole on the same item, so removing or reordering rows keeps path
    // and title together.
    item->setData(kTitleRole, title);
    fileList_->addItem(item);
}

void BatchWindow::removeEntry(int index)
{
    // listUpdating_ makes selectionChanged ignore the selection signals that taking the item and
    // clearing the selection emit.
    listUpdating_ = true;
    delete fileList_->takeItem(index);
    fileList_->clearSelection();
    // Clearing the current row as well keeps any row from being selected once the item is gone.
    fileList_->setCurrentRow(-1);
    listUpdating_ = false;
}

void BatchWindow::removeAllEntries()
{
    // Only the rows and preview change here; callers set listOffered_ and listConverted_
    // themselves.
    listUpdating_ = true;
    fileList_->clear();
    listUpdating_ = false;
    clearPreview();
    entrySelected_ = false;
    updateControls();
}

void BatchWindow::addFile()
{
    // The limit is told before any file dialog opens.
    if (!hasRoom())
        return;
    const auto chosen = services_.prompts->openFile(
        this, FileDialogRequest{tr("画像の追加"), pictureFilter(), 1, pictureFolder_});
    if (!chosen)
        return;
    // The chosen file's folder becomes the start folder of the next "画像の追加" dialog.
    pictureFolder_ = QFileInfo(chosen->path).absolutePath();
    if (addEntry(chosen->path, fileTitle(chosen->path)))
        entriesAdded();
}

void BatchWindow::addFolder()
{
    folderDialog_.open();
}

void BatchWindow::importFolder()
{
    // No names means nothing changes: the list state stays as it was.
    const QStringList names = folderDialog_.files();
    if (names.isEmpty())
        return;
    const QString folder = folderDialog_.folder();
    QList<ListEntry> found;
    for (const QString& name : names)
        found.push_back({inFolder(folder, name), name});
    addEntries(found);
    // Runs even when the limit stopped addEntries part-way, since earlier files may have been
    // added.
    entriesAdded();
}

void BatchWindow::addDropped(const QStringList& paths)
{
    for (const QString& path : paths) {
        // A path that is no ordinary file is tried as a folder; files without a readable extension
        // are skipped without a message.
        if (!fileExists(path)) {
            importDroppedFolder(path);
            continue;
        }
        if (!hasPictureEnding(path))
            continue;
        // Reaching the limit ends the whole drop, including any folders still to come.
        if (!addEntry(path, fileTitle(path)))
            return;
        entriesAdded();
    }
}

// A dropped path that is no ordinary file: a folder is imported as "フォルダを追加" would, and the
// import dialog keeps showing its own folder; anything else is skipped.
void BatchWindow::importDroppedFolder(const QString& folder)
{
    const QString remembered = folderDialog_.folder();
    // A path the import dialog will not take as a folder is dropped here without a message.
    if (!folderDialog_.setFolder(folder))
        return;
    importFolder();
    // Restores the folder the user had chosen in the dialog; whether that succeeds is not checked.
    folderDialog_.setFolder(remembered);
}

void BatchWindow::openList()
{
    const auto chosen = services_.prompts->openFile(
        this, FileDialogRequest{tr("リストを開く"), listFilter(), 1, listFolder_});
    if (!chosen)
        return;
    // The list folder is remembered even when the file turns out unreadable.
    listFolder_ = QFileInfo(chosen->path).absolutePath();
    // Read before anything changes: a list file that cannot be read leaves the current list alone.
    const std::optional<ListFileData> data = readListFile(chosen->path);
    if (!data)
        return;
    // Asks only when entries exist; "いいえ" keeps them and the file's entries are appended after
    // them.
    if (fileList_->count() > 0) {
        const QString question = tr("リストを初期化しますか？") + QStringLiteral("\r\n")
                                 + tr("「いいえ」を選ぶと現在のリストに追加登録します。");
        if (services_.prompts->message(this, question, Icon::Question, Buttons::YesNo, confirmTitle()) == Answer::Yes)
            removeAllEntries();
    }
    // A lone path line at the end has no title: it is left out, and the pairs before it count as read.
    addEntries(data->entries);
    // Runs even when the file held no entries, which marks the list offered and unconverted.
    entriesAdded();
}

void BatchWindow::saveList()
{
    const auto chosen = services_.prompts->saveFile(
        this, FileDialogRequest{tr("リストの保存"), listFilter(), 1, listFolder_});
    if (!chosen)
        return;
    // The folder is remembered before the overwrite question, so it stays even when the user
    // declines.
    listFolder_ = QFileInfo(chosen->path).absolutePath();
    if (fileExists(chosen->path)) {
        const QString question = tr("「%1」は既に存在します。上書きしますか？").arg(chosen->path);
        if (services_.prompts->message(this, question, Icon::Question, Buttons::YesNo, confirmTitle()) != Answer::Yes)
            return;
    }
    writeListFile(chosen->path, entries());
}

void BatchWindow::removeSelected()
{
    const int index = selectedRow(fileList_);
    if (index < 0)
        return;
    removeEntry(index);
    // A removal counts as a change, so closing asks again until the next conversion.
    listConverted_ = false;
    // The last removal disables converting, clearing and saving through updateControls.
    if (fileList_->count() == 0)
        listOffered_ = false;
    clearPreview();
    entrySelected_ = false;
    updateControls();
}

void BatchWindow::clearList()
{
    // Also reached from RunHost::clearList, so a finished run asks before emptying the list.
    if (services_.prompts->message(this, tr("全削除しますか？"), Icon::Question, Buttons::YesNo,
                                   confirmTitle())
        != Answer::Yes)
        return;
    emptyList();
}

void BatchWindow::emptyList()
{
    removeAllEntries();
    // An empty list counts as converted, so closeWindow does not ask about it.
    listConverted_ = true;
    listOffered_ = false;
    updateControls();
}

// ---- Selection and preview ----------------------------------------------------------------------

void BatchWindow::selectionChanged()
{
    // Also ignored when the last press on the list was not the left button, such as a right click;
    // keyboard moves are judged by that last mouse press.
    if (listUpdating_ || listPressButton_ != Qt::LeftButton)
        return;
    if (selectedRow(fileList_) < 0) {
        clearPreview();
        entrySelected_ = false;
        updateControls();
        return;
    }
    previewSelected();
    // Read again because previewSelected may have removed the entry, which clears the selection.
    entrySelected_ = selectedRow(fileList_) >= 0;
    updateControls();
}

void BatchWindow::openSelectedInShell()
{
    // Like selection, double-clicks count only after a left-button press.
    if (listPressButton_ != Qt::LeftButton)
        return;
    const int index = selectedRow(fileList_);
    if (index < 0)
        return;
    // Whatever the shell makes of it, the list shows nothing.
    if (services_.shellOpen)
        services_.shellOpen(entryPath(index));
}

void BatchWindow::previewSelected()
{
    const int index = selectedRow(fileList_);
    if (index < 0)
        return;
    const QString path = entryPath(index);
    // A listed file that no longer exists brings the offer to remove it instead of a preview.
    if (fileExists(path))
        drawPreview(path);
    else
        offerToRemoveMissing(index, path);
}

void BatchWindow::offerToRemoveMissing(int index, const QString& path)
{
    const QString text = tr("ファイル\"%1\"は").arg(path) + QStringLiteral("\r\n")
                         + tr("移動または削除されました。リストから削除しますか？");
    // On Yes the entry goes and the preview is cleared; on No the entry stays listed.
    if (services_.prompts->message(this, text, Icon::Warning, Buttons::YesNo, errorTitle()) == Answer::Yes) {
        removeEntry(index);
        clearPreview();
    }
}

void BatchWindow::drawPreview(const QString& path)
{
    Canvas& shown = preview_->canvas();
    // A photo is previewed the way the conversion will write it: upright, unless the settings keep
    // the stored rows.
    PictureSource source(path);
    const BatchSettings& settings = settingsDialog_.settings();
    // Orientation 1 means the stored rows are already upright, so 1 stands for no turning.
    const int orientation = settings.AutoOrient ? source.metadata().orientation : 1;
    // In sRGB as the conversion writes it: the window's outputs never carry the source's profile.
    const ColourPlan colour = settings.Colour != ColourMode::Keep ? colourPlanFor(source.metadata()) : ColourPlan{};
    // cmykInSrgb is tried first when converting colours; if it yields nothing, the picture loader
    // is used as usual.
    std::optional<QImage> picture = settings.Colour != ColourMode::Keep ? cmykInSrgb(source) : std::nullopt;
    if (!picture)
        picture = LoadPicture(source);
    if (picture) {
        if (colour.transform)
            convertToSrgb(*picture, *colour.transform);
        // Colours are converted before turning; a null result from orientedPicture falls back to
        // the unturned picture.
        const QImage upright = orientation != 1 ? orientedPicture(*picture, orientation) : QImage();
        workCanvas_.setPicture(upright.isNull() ? *picture : upright);
        // Stretches the whole picture into the full 100 x 80 preview, whatever its own
        // proportions.
        shown.PaintPicture(workCanvas_.constImage(), 0, 0, 100, 80);
        return;
    }
    // PNG, or nothing the platform reads: the PNG loader draws what it can on a 1 x 1 canvas, and the
    // preview shows the canvas as it is afterwards.
    workCanvas_.resize(1, 1);
    // Pending events run before and after the PNG load.
    QCoreApplication::processEvents();
    LoadPng(workCanvas_, source);
    QCoreApplication::processEvents();
    if (colour.transform)
        convertToSrgb(workCanvas_, *colour.transform);
    if (orientation != 1) {
        QImage upright = orientedPicture(workCanvas_.constImage(), orientation);
        // Swapped in only when turning succeeded; otherwise the canvas keeps the rows as loaded.
        if (!upright.isNull())
            workCanvas_.swapImage(upright);
    }
    // The source rectangle is the whole canvas at its size after loading, scaled into 100 x 80.
    shown.PaintPicture(workCanvas_.constImage(), 0, 0, 100, 80, 0, 0, workCanvas_.ScaleWidth(), workCanvas_.ScaleHeight());
}

void BatchWindow::clearPreview()
{
    preview_->canvas().clear();
}

// ---- Conversion ---------------------------------------------------------------------------------

// The conversion run's view of the batch window.
class BatchWindow::RunHost : public BatchRunHost {
public:
    RunHost(BatchWindow& window, BatchSettingsDialog& settings) : window_(window), settings_(settings) {}
    QWidget* batchWindow() override { return &window_; }
    int entryCount() const override { return window_.entryCount(); }
    QString entryPath(int index) const override { return window_.entryPath(index); }
    QString entryTitle(int index) const override { return window_.entryTitle(index); }
    RunOutcome convertEntries(const RunHooks& hooks) override
    {
        // The job is built once, so settings changed during the run do not reach conversions
        // already under way.
        const ConversionJob job = window_.conversionJob();
        return runWhileHandlingEvents([&] { return runConversions(job, hooks); });
    }
    void setLastOutputPath(const QString& path) override { window_.lastOutputPath_ = path; }
    // Lets closeWindow close without asking once the run has converted the list.
    void markConverted() override { window_.listConverted_ = true; }
    // Read from the dialog at the moment of asking, not from the job built at the start.
    bool deleteSource() override { return settings_.settings().DeleteSource; }
    void clearList() override { window_.clearList(); }

private:
    BatchWindow& window_;
    BatchSettingsDialog& settings_;
};

ConversionJob BatchWindow::conversionJob() const
{
    ConversionJob job;
    const int count = entryCount();
    // Every entry is copied into the job, so the run does not depend on the list after this point.
    job.entries.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        job.entries.push_back({entryPath(i), entryTitle(i)});
    job.settings = settingsDialog_.settings();
    job.options = effectOptions(optionDialogs_);
    // hardware_concurrency may return 0; the max makes that 1, while 8 hardware threads give 8
    // parallel jobs.
    job.jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    return job;
}

void BatchWindow::convert()
{
    // host lives on the stack for this call only, so the run must not keep it after run() returns.
    RunHost host(*this, settingsDialog_);
    ConversionRun(services_, progressDialog_, host).run();
}

} // namespace quirn
