// batchwindow.cpp — The batch window: the list of files to convert, with a preview.
#include "batchwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>

#include "batch/conversionrun.h"
#include "batch/batchsettingsdialog.h"
#include "batch/folderimportdialog.h"
#include "batch/windowstate.h"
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
const QString kPictureFilter = QStringLiteral("画像ファイル|*.bmp;*.jpg;*.png;*.gif;*.ico");
const QString kListFilter = QStringLiteral("Quirnリスト|*.qlf");

std::int16_t buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// Dropped files are taken by the last three letters of their path, whatever precedes them.
bool hasPictureEnding(const QString& path)
{
    static const QStringList endings = {QStringLiteral("BMP"), QStringLiteral("JPG"), QStringLiteral("PNG"),
                                        QStringLiteral("ICO"), QStringLiteral("GIF")};
    return endings.contains(path.right(3).toUpper());
}

int selectedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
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
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileListBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileListBox::dropEvent(QDropEvent* event)
{
    const QStringList paths = droppedFiles(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(paths);
}

BatchWindow::BatchWindow(Services& services, BatchSettingsDialog& settingsDialog, FolderImportDialog& folderDialog,
                         ConversionProgressDialog& progressDialog, const EffectOptionsDialogs& optionDialogs,
                         QWidget* parent)
    : QMainWindow(parent), services_(services), settingsDialog_(settingsDialog), folderDialog_(folderDialog),
      progressDialog_(progressDialog), optionDialogs_(optionDialogs)
{
    setWindowTitle(QStringLiteral("Quirn 一括変換"));

    auto* area = new QWidget(this);
    setCentralWidget(area);
    area->installEventFilter(this);

    Command1 = new QPushButton(QStringLiteral("変換"), area);
    Command1->setGeometry(8, 6, 97, 51);
    Command1->setEnabled(false);
    Command3 = new QPushButton(QStringLiteral("削除"), area);
    Command3->setGeometry(8, 64, 97, 24);
    Command3->setEnabled(false);
    Command2 = new QPushButton(QStringLiteral("ファイルを追加"), area);
    Command2->setGeometry(112, 6, 97, 24);
    Command4 = new QPushButton(QStringLiteral("フォルダを追加"), area);
    Command4->setGeometry(112, 32, 97, 25);
    Command5 = new QPushButton(QStringLiteral("全削除"), area);
    Command5->setGeometry(112, 64, 97, 24);
    Command5->setEnabled(false);
    Command6 = new QPushButton(area);
    Command6->hide();

    Picture1Frame = new QFrame(area);
    Picture1Frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Picture1Frame->setLineWidth(2);
    Picture1Frame->setGeometry(224, 6, 104, 84);
    Picture1Frame->setToolTip(QStringLiteral("プレビュー"));
    Picture1 = new CanvasView(Picture1Frame, RGB(0, 0, 0));
    Picture1->setCanvasSize(100, 80);
    Picture1->move(2, 2);
    Picture1->setToolTip(QStringLiteral("プレビュー"));

    List1 = new FileListBox(area);
    List1->setToolTip(QStringLiteral("ドラッグ＆ドロップでも登録できます。"));
    List1->setGeometry(0, 96, 401, 200);

    Picture2.setAutoSize(true);

    QMenu* menu = menuBar()->addMenu(QStringLiteral("メニュー(&M)"));
    asa = menu->menuAction();
    oplist = menu->addAction(QStringLiteral("リストを開く"));
    svlist = menu->addAction(QStringLiteral("リストを保存"));
    svlist->setEnabled(false);
    haihun = menu->addSeparator();
    opt = menu->addAction(QStringLiteral("設定"));
    clos = menu->addAction(QStringLiteral("閉じる"));
    vs = menuBar()->addAction(QStringLiteral("バージョン(&V)"));

    connect(Command1, &QPushButton::clicked, this, &BatchWindow::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &BatchWindow::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &BatchWindow::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &BatchWindow::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &BatchWindow::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &BatchWindow::Command6_Click);
    connect(oplist, &QAction::triggered, this, &BatchWindow::oplist_Click);
    connect(svlist, &QAction::triggered, this, &BatchWindow::svlist_Click);
    connect(opt, &QAction::triggered, this, &BatchWindow::opt_Click);
    connect(clos, &QAction::triggered, this, &BatchWindow::clos_Click);
    connect(vs, &QAction::triggered, this, &BatchWindow::vs_Click);
    connect(List1, &FileListBox::mousePressed, this, [this](Qt::MouseButton b) { ListButton = buttonNumber(b); });
    connect(List1, &QListWidget::itemSelectionChanged, this, &BatchWindow::List1_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { List1_DblClick(); });
    connect(List1, &FileListBox::filesDropped, this, &BatchWindow::List1_DragDrop);

    resize(401, 364);
}

QList<ListEntry> BatchWindow::entries() const
{
    QList<ListEntry> list;
    for (int i = 0; i < List1->count(); ++i)
        list.push_back({List1->item(i)->text(), Titles[std::size_t(i)]});
    return list;
}

void BatchWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (loaded_)
        return;
    loaded_ = true;
    // The outer size counts the window frame, which is only known once the window exists.
    FrameW = frameGeometry().width() - client()->width();
    FrameH = frameGeometry().height() - client()->height();
    const QSize frame = frameGeometry().size() - size();
    resize(401 - frame.width(), 364 - frame.height());
    centreIn(this, services_.availableArea());
}

void BatchWindow::closeEvent(QCloseEvent* event)
{
    // The window lives for the whole run: its close box runs "閉じる".
    event->ignore();
    if (isVisible() && isEnabled())
        clos_Click();
}

bool BatchWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client() && event->type() == QEvent::Resize)
        Form_Resize();
    return QMainWindow::eventFilter(watched, event);
}

void BatchWindow::Form_Resize()
{
    if (isMinimized())
        return;
    const QSize area = client()->size();
    List1->setGeometry(0, 96, area.width(), List1->height());
    // Below the smallest client size the window springs back to it.
    QSize target = size();
    if (area.width() < kMinClientWidth)
        target.rwidth() += kMinClientWidth - area.width();
    if (area.height() >= kMinClientHeight)
        List1->setGeometry(0, 96, area.width(), area.height() - 96);
    else
        target.rheight() += kMinClientHeight - area.height();
    if (target != size())
        resize(target);
}

void BatchWindow::showLimitMessage()
{
    // While a dialog has disabled this window, the message belongs to the window in front.
    QWidget* owner = isEnabled() ? static_cast<QWidget*>(this) : &folderDialog_;
    services_.prompts->message(owner, QStringLiteral("500個以上は登録できません。"), Icon::Warning, Buttons::Ok,
                             kErrorTitle);
}

void BatchWindow::appendEntry(const QString& path, const QString& title)
{
    LastIndex += 1;
    List1->addItem(path);
    Titles[std::size_t(LastIndex)] = title;
}

void BatchWindow::removeEntry(int index)
{
    const int count = List1->count();
    // Titles move up with the entries; Titles has room for count + 1.
    for (int i = index; i <= count; ++i)
        Titles[std::size_t(i)] = Titles[std::size_t(i) + 1];
    listUpdating_ = true;
    delete List1->takeItem(index);
    List1->clearSelection();
    List1->setCurrentRow(-1);
    listUpdating_ = false;
    LastIndex -= 1;
}

void BatchWindow::enableListControls(bool on)
{
    Command1->setEnabled(on);
    Command5->setEnabled(on);
    svlist->setEnabled(on);
}

void BatchWindow::clearPreview()
{
    Picture1->canvas().Cls();
}

void BatchWindow::clearSelection()
{
    listUpdating_ = true;
    List1->clearSelection();
    List1->setCurrentRow(-1);
    listUpdating_ = false;
}

namespace {

// The conversion run's view of the batch window.
class BatchWindowRunHost : public BatchRunHost {
public:
    BatchWindowRunHost(BatchWindow& window, BatchSettingsDialog& settings) : window_(window), settings_(settings) {}
    QWidget* batchWindow() override { return &window_; }
    int entryCount() const override { return window_.entryCount(); }
    QString entryText(int i) const override { return window_.List1->item(i)->text(); }
    QString entryTitle(int i) const override { return window_.Titles[std::size_t(i)]; }
    ConversionResult henkan(const QString& fnam, int flg) override { return window_.henkan(fnam, flg); }
    void setOutPath(const QString& path) override { window_.OutPath = path; }
    void setFinished(int value) override { window_.Finished = value; }
    bool deleteSource() override { return settings_.settings().DeleteSource; }
    void pressDeleteAll() override { window_.Command5_Click(); }

private:
    BatchWindow& window_;
    BatchSettingsDialog& settings_;
};

} // namespace

ConversionResult BatchWindow::henkan(const QString& fnam, int flg)
{
    return convertFile(Picture2, fnam, Titles[std::size_t(flg)], settingsDialog_.settings(), effectOptions(optionDialogs_));
}

void BatchWindow::Command1_Click()
{
    BatchWindowRunHost host(*this, settingsDialog_);
    ConversionRun(services_, progressDialog_, host).run();
}

void BatchWindow::Command2_Click()
{
    if (listFull()) {
        showLimitMessage();
        return;
    }
    const auto chosen = services_.prompts->openFile(
        this, FileDialogRequest{QStringLiteral("画像の追加"), kPictureFilter, 1, pictureFolder_});
    if (!chosen)
        return;
    pictureFolder_ = QFileInfo(chosen->path).absolutePath();
    Finished = 0;
    appendEntry(chosen->path, fileTitle(chosen->path));
    enableListControls(true);
}

void BatchWindow::Command3_Click()
{
    const int index = selectedRow(List1);
    if (index < 0)
        return;
    removeEntry(index);
    Finished = 0;
    if (List1->count() == 0)
        enableListControls(false);
    clearPreview();
    Command3->setEnabled(false);
}

void BatchWindow::Command4_Click()
{
    folderDialog_.open();
}

void BatchWindow::Command5_Click()
{
    if (Quiet != 1
        && services_.prompts->message(this, QStringLiteral("全削除しますか？"), Icon::Question, Buttons::YesNo,
                                    kConfirmTitle)
               != Answer::Yes)
        return;
    listUpdating_ = true;
    List1->clear();
    listUpdating_ = false;
    LastIndex = -1;
    Finished = 1;
    Command5->setEnabled(false);
    Command3->setEnabled(false);
    Command1->setEnabled(false);
    svlist->setEnabled(false);
    clearPreview();
}

void BatchWindow::Command6_Click()
{
    FolderImportDialog* folderDialog = &folderDialog_;
    const QStringList names = folderDialog->files();
    if (names.isEmpty())
        return;
    const QString folder = folderDialog->folder();
    for (const QString& name : names) {
        if (listFull()) {
            setTopmost(folderDialog, false);
            showLimitMessage();
            break;
        }
        appendEntry(inFolder(folder, name), name);
    }
    Finished = 0;
    enableListControls(true);
}

void BatchWindow::List1_DragDrop(const QStringList& paths)
{
    FolderImportDialog* folderDialog = &folderDialog_;
    for (const QString& path : paths) {
        if (!fileExists(path)) {
            // Not an ordinary file: a folder is imported as "フォルダを追加" would; anything else is skipped.
            const QString remembered = folderDialog->folder();
            if (folderDialog->setFolder(path)) {
                if (!folderDialog->files().isEmpty())
                    Command6_Click();
                folderDialog->setFolder(remembered);
            }
            continue;
        }
        if (!hasPictureEnding(path))
            continue;
        if (listFull()) {
            showLimitMessage();
            return;
        }
        appendEntry(path, fileTitle(path));
        Finished = 0;
        enableListControls(true);
    }
}

void BatchWindow::List1_Click()
{
    if (listUpdating_ || ListButton != 1)
        return;
    if (selectedRow(List1) < 0) {
        clearPreview();
        Command3->setEnabled(false);
        return;
    }
    lpp();
    Command3->setEnabled(selectedRow(List1) >= 0);
}

void BatchWindow::List1_DblClick()
{
    if (ListButton != 1)
        return;
    const int index = selectedRow(List1);
    if (index < 0)
        return;
    // Whatever the shell makes of it, the list shows nothing.
    if (services_.shellOpen)
        services_.shellOpen(List1->item(index)->text());
}

void BatchWindow::lpp()
{
    const int index = selectedRow(List1);
    if (index < 0)
        return;
    const QString path = List1->item(index)->text();
    Canvas& preview = Picture1->canvas();
    if (!fileExists(path)) {
        const QString text = QStringLiteral("ファイル\"") + path + QStringLiteral("\"は\r\n")
                             + QStringLiteral("移動または削除されました。リストから削除しますか？");
        if (services_.prompts->message(this, text, Icon::Warning, Buttons::YesNo, kErrorTitle) == Answer::Yes) {
            removeEntry(index);
            clearPreview();
        }
        return;
    }
    if (const std::optional<QImage> picture = LoadPicture(path)) {
        Picture2.setPicture(*picture);
        preview.PaintPicture(Picture2.Image(), 0, 0, 100, 80);
        return;
    }
    // PNG, or nothing the platform reads: the PNG loader draws what it can on a 1 x 1 canvas, and the
    // preview shows the canvas as it is afterwards.
    Picture2.resize(1, 1);
    QCoreApplication::processEvents();
    LoadPng(Picture2, path);
    QCoreApplication::processEvents();
    preview.PaintPicture(Picture2.Image(), 0, 0, 100, 80, 0, 0, Picture2.ScaleWidth(), Picture2.ScaleHeight());
}

void BatchWindow::oplist_Click()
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
    if (List1->count() > 0) {
        const QString question = QStringLiteral("リストを初期化しますか？\r\n")
                                 + QStringLiteral("「いいえ」を選ぶと現在のリストに追加登録します。");
        if (services_.prompts->message(this, question, Icon::Question, Buttons::YesNo, kConfirmTitle) == Answer::Yes) {
            listUpdating_ = true;
            List1->clear();
            listUpdating_ = false;
            LastIndex = -1;
            clearPreview();
            Command3->setEnabled(false);
        }
    }
    for (const ListEntry& entry : data->entries) {
        if (listFull()) {
            showLimitMessage();
            break;
        }
        appendEntry(entry.path, entry.title);
    }
    // A lone path line at the end has no title: it is left out, and the pairs before it count as read.
    Finished = 0;
    enableListControls(true);
}

void BatchWindow::svlist_Click()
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

void BatchWindow::opt_Click()
{
    settingsDialog_.open();
}

void BatchWindow::clos_Click()
{
    if (Finished == 0
        && services_.prompts->message(this, QStringLiteral("変換は完了していません。閉じますか？"), Icon::Question,
                                    Buttons::YesNo, kConfirmTitle)
               != Answer::Yes)
        return;
    Quiet = 1;
    Command5_Click();
    Quiet = 0;
    Finished = 1;
    hide();
    emit mainWindowRequested();
}

void BatchWindow::vs_Click()
{
    showVersionBox(*services_.prompts, this);
}

} // namespace quirn
