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
#include "imagefiles/loadpng.h"
#include "imagefiles/picturefiles.h"
#include "platform/files.h"
#include "effectoptions/effectoptionsdialogs.h"
#include "ui/services.h"
#include "ui/versionbox.h"

namespace quirn {

namespace {

const QString kConfirmTitle = QStringLiteral("確認");
const QString kErrorTitle = QStringLiteral("エラー");
const QString kPictureFilter = QStringLiteral("画像ファイル|") + readableNamePatterns().join(QLatin1Char(';'));
const QString kListFilter = QStringLiteral("Quirnリスト|*.qlf");

// Each list item shows the entry's full path and carries its title, so the two move together.
constexpr int kTitleRole = Qt::UserRole;

// Dropped files are taken by their extension, in any letter case.
bool hasPictureEnding(const QString& path)
{
    const FormatRow* format = formatOfName(path);
    return format && format->readable;
}

int selectedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

QPushButton* makeButton(const QString& caption, QWidget* parent, const QRect& place, bool enabled = true)
{
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(place);
    button->setEnabled(enabled);
    return button;
}

} // namespace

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
    QListWidget::mousePressEvent(event);
}

void FileListBox::dragEnterEvent(QDragEnterEvent* event)
{
    acceptFileDrag(event);
}

void FileListBox::dragMoveEvent(QDragMoveEvent* event)
{
    acceptFileDrag(event);
}

void FileListBox::dropEvent(QDropEvent* event)
{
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
    setWindowTitle(QStringLiteral("Quirn 一括変換"));
    createControls();
    createMenus();
    connectSignals();
    resize(401, 364);
}

void BatchWindow::createControls()
{
    auto* area = new QWidget(this);
    setCentralWidget(area);
    area->installEventFilter(this);

    // The commands that need entries start disabled.
    convertButton = makeButton(QStringLiteral("変換"), area, QRect(8, 6, 97, 51), false);
    removeButton = makeButton(QStringLiteral("削除"), area, QRect(8, 64, 97, 24), false);
    addFileButton = makeButton(QStringLiteral("ファイルを追加"), area, QRect(112, 6, 97, 24));
    addFolderButton = makeButton(QStringLiteral("フォルダを追加"), area, QRect(112, 32, 97, 25));
    clearListButton = makeButton(QStringLiteral("全削除"), area, QRect(112, 64, 97, 24), false);
    importFolderButton = new QPushButton(area);
    importFolderButton->hide();

    previewFrame = new QFrame(area);
    previewFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    previewFrame->setLineWidth(2);
    previewFrame->setGeometry(224, 6, 104, 84);
    previewFrame->setToolTip(QStringLiteral("プレビュー"));
    preview = new CanvasView(previewFrame, RGB(0, 0, 0));
    preview->setCanvasSize(100, 80);
    preview->move(2, 2);
    preview->setToolTip(QStringLiteral("プレビュー"));

    fileList = new FileListBox(area);
    fileList->setToolTip(QStringLiteral("ドラッグ＆ドロップでも登録できます。"));
    fileList->setGeometry(0, 96, 401, 200);

    workCanvas.setAutoSize(true);
}

void BatchWindow::createMenus()
{
    QMenu* menu = menuBar()->addMenu(QStringLiteral("メニュー(&M)"));
    menuAction = menu->menuAction();
    openListAction = menu->addAction(QStringLiteral("リストを開く"));
    saveListAction = menu->addAction(QStringLiteral("リストを保存"));
    saveListAction->setEnabled(false);
    separatorAction = menu->addSeparator();
    settingsAction = menu->addAction(QStringLiteral("設定"));
    closeAction = menu->addAction(QStringLiteral("閉じる"));
    versionAction = menuBar()->addAction(QStringLiteral("バージョン(&V)"));
}

void BatchWindow::connectSignals()
{
    connect(convertButton, &QPushButton::clicked, this, &BatchWindow::convert);
    connect(addFileButton, &QPushButton::clicked, this, &BatchWindow::addFile);
    connect(removeButton, &QPushButton::clicked, this, &BatchWindow::removeSelected);
    connect(addFolderButton, &QPushButton::clicked, this, &BatchWindow::addFolder);
    connect(clearListButton, &QPushButton::clicked, this, &BatchWindow::clearList);
    connect(importFolderButton, &QPushButton::clicked, this, &BatchWindow::importFolder);
    connect(openListAction, &QAction::triggered, this, &BatchWindow::openList);
    connect(saveListAction, &QAction::triggered, this, &BatchWindow::saveList);
    connect(settingsAction, &QAction::triggered, this, &BatchWindow::openSettings);
    connect(closeAction, &QAction::triggered, this, &BatchWindow::closeWindow);
    connect(versionAction, &QAction::triggered, this, &BatchWindow::showVersion);
    connect(fileList, &FileListBox::mousePressed, this, [this](Qt::MouseButton button) { listPressButton = button; });
    connect(fileList, &QListWidget::itemSelectionChanged, this, &BatchWindow::selectionChanged);
    connect(fileList, &QListWidget::itemDoubleClicked, this, [this] { openSelectedInShell(); });
    connect(fileList, &FileListBox::filesDropped, this, &BatchWindow::addDropped);
}

// ---- The window ---------------------------------------------------------------------------------

void BatchWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (loaded_)
        return;
    loaded_ = true;
    // The outer size counts the window frame, which is only known once the window exists.
    frameExtra = frameGeometry().size() - client()->size();
    const QSize frame = frameGeometry().size() - size();
    resize(401 - frame.width(), 364 - frame.height());
    centreIn(this, services_.availableArea());
}

void BatchWindow::closeEvent(QCloseEvent* event)
{
    // The window lives for the whole run: its close box runs "閉じる".
    event->ignore();
    if (isVisible() && isEnabled())
        closeWindow();
}

bool BatchWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client() && event->type() == QEvent::Resize)
        clientResized();
    return QMainWindow::eventFilter(watched, event);
}

// The list takes the client's width and the height below the buttons; below the smallest client
// size the window springs back to it.
void BatchWindow::clientResized()
{
    if (isMinimized())
        return;
    const QSize area = client()->size();
    fileList->setGeometry(0, 96, area.width(), fileList->height());
    QSize target = size();
    if (area.width() < kMinClientWidth)
        target.rwidth() += kMinClientWidth - area.width();
    if (area.height() >= kMinClientHeight)
        fileList->setGeometry(0, 96, area.width(), area.height() - 96);
    else
        target.rheight() += kMinClientHeight - area.height();
    if (target != size())
        resize(target);
}

void BatchWindow::showVersion()
{
    showVersionBox(*services_.prompts, this);
}

void BatchWindow::openSettings()
{
    settingsDialog_.open();
}

void BatchWindow::closeWindow()
{
    if (!listConverted
        && services_.prompts->message(this, QStringLiteral("変換は完了していません。閉じますか？"), Icon::Question,
                                      Buttons::YesNo, kConfirmTitle)
               != Answer::Yes)
        return;
    emptyList();
    hide();
    emit mainWindowRequested();
}

// ---- The list -----------------------------------------------------------------------------------

QList<ListEntry> BatchWindow::entries() const
{
    QList<ListEntry> list;
    for (int i = 0; i < fileList->count(); ++i)
        list.push_back({entryPath(i), entryTitle(i)});
    return list;
}

QString BatchWindow::entryPath(int index) const
{
    return fileList->item(index)->text();
}

QString BatchWindow::entryTitle(int index) const
{
    return fileList->item(index)->data(kTitleRole).toString();
}

bool BatchWindow::hasRoom()
{
    if (fileList->count() < kMaxEntries)
        return true;
    // While the folder import dialog has disabled this window, the message belongs to that dialog,
    // which stops staying on top so the message shows above it.
    QWidget* owner = this;
    if (!isEnabled()) {
        setTopmost(&folderDialog_, false);
        owner = &folderDialog_;
    }
    services_.prompts->message(owner, QStringLiteral("500個以上は登録できません。"), Icon::Warning, Buttons::Ok,
                               kErrorTitle);
    return false;
}

bool BatchWindow::addEntry(const QString& path, const QString& title)
{
    if (!hasRoom())
        return false;
    appendEntry(path, title);
    return true;
}

void BatchWindow::addEntries(const QList<ListEntry>& entries)
{
    for (const ListEntry& entry : entries)
        if (!addEntry(entry.path, entry.title))
            return;
}

void BatchWindow::entriesAdded()
{
    listConverted = false;
    enableListControls(true);
}

void BatchWindow::appendEntry(const QString& path, const QString& title)
{
    auto* item = new QListWidgetItem(path);
    item->setData(kTitleRole, title);
    fileList->addItem(item);
}

void BatchWindow::removeEntry(int index)
{
    listUpdating_ = true;
    delete fileList->takeItem(index);
    fileList->clearSelection();
    fileList->setCurrentRow(-1);
    listUpdating_ = false;
}

void BatchWindow::removeAllEntries()
{
    listUpdating_ = true;
    fileList->clear();
    listUpdating_ = false;
    clearPreview();
    removeButton->setEnabled(false);
}

void BatchWindow::enableListControls(bool on)
{
    convertButton->setEnabled(on);
    clearListButton->setEnabled(on);
    saveListAction->setEnabled(on);
}

void BatchWindow::addFile()
{
    // The limit is told before any file dialog opens.
    if (!hasRoom())
        return;
    const auto chosen = services_.prompts->openFile(
        this, FileDialogRequest{QStringLiteral("画像の追加"), kPictureFilter, 1, pictureFolder_});
    if (!chosen)
        return;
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
    const QStringList names = folderDialog_.files();
    if (names.isEmpty())
        return;
    const QString folder = folderDialog_.folder();
    QList<ListEntry> found;
    for (const QString& name : names)
        found.push_back({inFolder(folder, name), name});
    addEntries(found);
    entriesAdded();
}

void BatchWindow::addDropped(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (!fileExists(path)) {
            importDroppedFolder(path);
            continue;
        }
        if (!hasPictureEnding(path))
            continue;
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
    if (!folderDialog_.setFolder(folder))
        return;
    importFolder();
    folderDialog_.setFolder(remembered);
}

void BatchWindow::openList()
{
    const auto chosen = services_.prompts->openFile(
        this, FileDialogRequest{QStringLiteral("リストを開く"), kListFilter, 1, listFolder_});
    if (!chosen)
        return;
    listFolder_ = QFileInfo(chosen->path).absolutePath();
    // Read before anything changes: a list file that cannot be read leaves the current list alone.
    const std::optional<ListFileData> data = readListFile(chosen->path);
    if (!data)
        return;
    if (fileList->count() > 0) {
        const QString question = QStringLiteral("リストを初期化しますか？\r\n")
                                 + QStringLiteral("「いいえ」を選ぶと現在のリストに追加登録します。");
        if (services_.prompts->message(this, question, Icon::Question, Buttons::YesNo, kConfirmTitle) == Answer::Yes)
            removeAllEntries();
    }
    // A lone path line at the end has no title: it is left out, and the pairs before it count as read.
    addEntries(data->entries);
    entriesAdded();
}

void BatchWindow::saveList()
{
    const auto chosen = services_.prompts->saveFile(
        this, FileDialogRequest{QStringLiteral("リストの保存"), kListFilter, 1, listFolder_});
    if (!chosen)
        return;
    listFolder_ = QFileInfo(chosen->path).absolutePath();
    if (fileExists(chosen->path)) {
        const QString question = QStringLiteral("「") + chosen->path + QStringLiteral("」は既に存在します。上書きしますか？");
        if (services_.prompts->message(this, question, Icon::Question, Buttons::YesNo, kConfirmTitle) != Answer::Yes)
            return;
    }
    writeListFile(chosen->path, entries());
}

void BatchWindow::removeSelected()
{
    const int index = selectedRow(fileList);
    if (index < 0)
        return;
    removeEntry(index);
    listConverted = false;
    if (fileList->count() == 0)
        enableListControls(false);
    clearPreview();
    removeButton->setEnabled(false);
}

void BatchWindow::clearList()
{
    if (services_.prompts->message(this, QStringLiteral("全削除しますか？"), Icon::Question, Buttons::YesNo,
                                   kConfirmTitle)
        != Answer::Yes)
        return;
    emptyList();
}

void BatchWindow::emptyList()
{
    removeAllEntries();
    listConverted = true;
    enableListControls(false);
}

// ---- Selection and preview ----------------------------------------------------------------------

void BatchWindow::selectionChanged()
{
    if (listUpdating_ || listPressButton != Qt::LeftButton)
        return;
    if (selectedRow(fileList) < 0) {
        clearPreview();
        removeButton->setEnabled(false);
        return;
    }
    previewSelected();
    removeButton->setEnabled(selectedRow(fileList) >= 0);
}

void BatchWindow::openSelectedInShell()
{
    if (listPressButton != Qt::LeftButton)
        return;
    const int index = selectedRow(fileList);
    if (index < 0)
        return;
    // Whatever the shell makes of it, the list shows nothing.
    if (services_.shellOpen)
        services_.shellOpen(entryPath(index));
}

void BatchWindow::previewSelected()
{
    const int index = selectedRow(fileList);
    if (index < 0)
        return;
    const QString path = entryPath(index);
    if (fileExists(path))
        drawPreview(path);
    else
        offerToRemoveMissing(index, path);
}

void BatchWindow::offerToRemoveMissing(int index, const QString& path)
{
    const QString text = QStringLiteral("ファイル\"") + path + QStringLiteral("\"は\r\n")
                         + QStringLiteral("移動または削除されました。リストから削除しますか？");
    if (services_.prompts->message(this, text, Icon::Warning, Buttons::YesNo, kErrorTitle) == Answer::Yes) {
        removeEntry(index);
        clearPreview();
    }
}

void BatchWindow::drawPreview(const QString& path)
{
    Canvas& shown = preview->canvas();
    if (const std::optional<QImage> picture = LoadPicture(path)) {
        workCanvas.setPicture(*picture);
        shown.PaintPicture(workCanvas.Image(), 0, 0, 100, 80);
        return;
    }
    // PNG, or nothing the platform reads: the PNG loader draws what it can on a 1 x 1 canvas, and the
    // preview shows the canvas as it is afterwards.
    workCanvas.resize(1, 1);
    QCoreApplication::processEvents();
    LoadPng(workCanvas, path);
    QCoreApplication::processEvents();
    shown.PaintPicture(workCanvas.Image(), 0, 0, 100, 80, 0, 0, workCanvas.ScaleWidth(), workCanvas.ScaleHeight());
}

void BatchWindow::clearPreview()
{
    preview->canvas().Cls();
}

// ---- Conversion ---------------------------------------------------------------------------------

namespace {

// The conversion run's view of the batch window.
class BatchWindowRunHost : public BatchRunHost {
public:
    BatchWindowRunHost(BatchWindow& window, BatchSettingsDialog& settings) : window_(window), settings_(settings) {}
    QWidget* batchWindow() override { return &window_; }
    int entryCount() const override { return window_.entryCount(); }
    QString entryPath(int index) const override { return window_.entryPath(index); }
    QString entryTitle(int index) const override { return window_.entryTitle(index); }
    RunOutcome convertEntries(const RunHooks& hooks) override
    {
        const ConversionJob job = window_.conversionJob();
        return runWhileHandlingEvents([&] { return runConversions(job, hooks); });
    }
    void setLastOutputPath(const QString& path) override { window_.lastOutputPath = path; }
    void markConverted() override { window_.listConverted = true; }
    bool deleteSource() override { return settings_.settings().DeleteSource; }
    void clearList() override { window_.clearList(); }

private:
    BatchWindow& window_;
    BatchSettingsDialog& settings_;
};

} // namespace

ConversionJob BatchWindow::conversionJob() const
{
    ConversionJob job;
    const int count = entryCount();
    job.entries.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        job.entries.push_back({entryPath(i), entryTitle(i)});
    job.settings = settingsDialog_.settings();
    job.options = effectOptions(optionDialogs_);
    job.jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    return job;
}

void BatchWindow::convert()
{
    BatchWindowRunHost host(*this, settingsDialog_);
    ConversionRun(services_, progressDialog_, host).run();
}

} // namespace quirn
