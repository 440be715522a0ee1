// folderimportdialog.cpp — The folder import dialog: picks a folder and shows how many pictures it holds.
#include "folderimportdialog.h"

#include <QCloseEvent>
#include <QDir>

#include "batch/batchwindow.h"
#include "batch/windowstate.h"
#include "conversion/folderlisting.h"
#include "platform/files.h"
#include "ui/services.h"

namespace quirn {

FolderImportDialog::FolderImportDialog(Services& services, QWidget* parent) : QWidget(parent), services_(services)
{
    setWindowTitle(QStringLiteral("フォルダ指定"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(272, 320);

    Label1 = new QLabel(QStringLiteral("ファイル数："), this);
    Label1->setGeometry(8, 6, 256, 18);
    Dir1 = new FolderTree(this);
    Dir1->setGeometry(8, 28, 256, 248);
    File1 = new QListWidget(this);
    File1->hide();
    Command1 = new QPushButton(QStringLiteral("キャンセル"), this);
    Command1->setGeometry(48, 284, 97, 28);
    Command2 = new QPushButton(QStringLiteral("OK"), this);
    Command2->setGeometry(160, 284, 97, 28);

    connect(Dir1, &FolderTree::pathChanged, this, [this] { refreshFiles(); });
    connect(Command1, &QPushButton::clicked, this, &FolderImportDialog::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FolderImportDialog::Command2_Click);
}

void FolderImportDialog::open()
{
    BatchWindow* batch = batch_;
    batch->setEnabled(false);
    refreshFiles(); // the folder's content may have changed since the last look
    showTopmost(this, centred_, services_.availableArea());
}

bool FolderImportDialog::setFolder(const QString& folder)
{
    if (!Dir1->setPath(folder))
        return false;
    refreshFiles(); // also when the folder is the same one: its content may differ
    return true;
}

QStringList FolderImportDialog::files() const
{
    QStringList names;
    for (int i = 0; i < File1->count(); ++i)
        names << File1->item(i)->text();
    return names;
}

void FolderImportDialog::refreshFiles()
{
    File1->clear();
    File1->addItems(pictureFilesIn(Dir1->path()));
    Label1->setText(QStringLiteral("ファイル数：") + QString::number(File1->count()));
}

void FolderImportDialog::Command1_Click()
{
    closeDialog();
}

void FolderImportDialog::Command2_Click()
{
    // The batch window is disabled while this dialog shows, so its import runs as a call, not a click.
    batch_->Command6_Click();
    closeDialog();
}

void FolderImportDialog::closeDialog()
{
    hide();
    setTopmost(this, false);
    BatchWindow* batch = batch_;
    batch->setEnabled(true);
    batch->show();
    batch->activateWindow();
}

void FolderImportDialog::closeEvent(QCloseEvent* event)
{
    // The dialog lives for the whole run: its close box cancels.
    event->ignore();
    if (isVisible())
        closeDialog();
}

} // namespace quirn
