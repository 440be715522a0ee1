// folderimportdialog.cpp — The folder import dialog: picks a folder and shows how many pictures it holds.
#include "batch/folderimportdialog.h"

#include <QCloseEvent>
#include <QDir>

#include "batch/batchwindow.h"
#include "ui/windowstate.h"
#include "conversion/folderlisting.h"
#include "platform/files.h"
#include "ui/services.h"

namespace quirn {

FolderImportDialog::FolderImportDialog(Services& services, QWidget* parent) : QWidget(parent), services_(services)
{
    setWindowTitle(tr("フォルダ指定"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(272, 320);

    countLabel = new QLabel(tr("ファイル数：%1").arg(QString()), this);
    countLabel->setGeometry(8, 6, 256, 18);
    folderTree = new FolderTree(this);
    folderTree->setGeometry(8, 28, 256, 248);
    cancelButton = new QPushButton(tr("キャンセル"), this);
    cancelButton->setGeometry(48, 284, 97, 28);
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setGeometry(160, 284, 97, 28);

    connect(folderTree, &FolderTree::pathChanged, this, [this] { refreshFiles(); });
    connect(cancelButton, &QPushButton::clicked, this, &FolderImportDialog::cancel);
    connect(okButton, &QPushButton::clicked, this, &FolderImportDialog::importAndClose);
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
    if (!folderTree->setPath(folder))
        return false;
    refreshFiles(); // also when the folder is the same one: its content may differ
    return true;
}

void FolderImportDialog::refreshFiles()
{
    files_ = pictureFilesIn(folderTree->path());
    countLabel->setText(tr("ファイル数：%1").arg(files_.size()));
}

void FolderImportDialog::cancel()
{
    closeDialog();
}

void FolderImportDialog::importAndClose()
{
    // The batch window is disabled while this dialog shows, so its import runs as a call, not a click.
    batch_->importFolder();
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
