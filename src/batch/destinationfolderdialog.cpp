// destinationfolderdialog.cpp — The destination folder picker of the batch settings: a folder tree, OK and Cancel.
#include "batch/destinationfolderdialog.h"

#include <QCloseEvent>

#include "batch/batchsettingsdialog.h"
#include "ui/windowstate.h"
#include "platform/files.h"
#include "ui/services.h"

namespace quirn {

// The picker is built once and reused; closing it only hides it, so the tree keeps the folder it
// showed last.
DestinationFolderDialog::DestinationFolderDialog(Services& services, QWidget* parent) : QWidget(parent), services_(services)
{
    setWindowTitle(tr("フォルダ指定"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(272, 300);
    folderTree = new FolderTree(this);
    folderTree->setGeometry(8, 8, 256, 248);
    cancelButton = new QPushButton(tr("キャンセル"), this);
    cancelButton->setGeometry(48, 264, 97, 28);
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setGeometry(160, 264, 97, 28);
    connect(okButton, &QPushButton::clicked, this, &DestinationFolderDialog::takeFolder);
    connect(cancelButton, &QPushButton::clicked, this, &DestinationFolderDialog::cancel);
}

void DestinationFolderDialog::open()
{
    // Because `centred_` is passed by reference, showTopmost centres the picker only on its first
    // opening; later openings keep wherever it was left.
    showTopmost(this, centred_, services_.availableArea());
}

void DestinationFolderDialog::takeFolder()
{
    const QString folder = folderTree->path();
    // The destination must end with a separator, and pathSep(folder) supplies that ending from the
    // folder's own form.
    settings_->setDestFolder(folder + pathSep(folder));
    closePicker();
}

void DestinationFolderDialog::cancel()
{
    closePicker();
}

void DestinationFolderDialog::closePicker()
{
    // Hiding comes before topmost is turned off, and only then does control return to the settings
    // dialog; `settings_` must be set by then.
    hide();
    setTopmost(this, false);
    settings_->returnFromDialog();
}

void DestinationFolderDialog::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the widget alive, and the visibility check stops a second close
    // from returning to the settings dialog twice.
    event->ignore();
    if (isVisible())
        closePicker();
}

} // namespace quirn
