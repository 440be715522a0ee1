// destinationfolderdialog.cpp — The destination folder picker of the batch settings: a folder tree, OK and Cancel.
#include "destinationfolderdialog.h"

#include <QCloseEvent>

#include "batch/batchsettingsdialog.h"
#include "batch/windowstate.h"
#include "platform/files.h"
#include "ui/services.h"

namespace quirn {

DestinationFolderDialog::DestinationFolderDialog(Services& services, QWidget* parent) : QWidget(parent), services_(services)
{
    setWindowTitle(QStringLiteral("フォルダ指定"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(272, 300);
    Dir1 = new FolderTree(this);
    Dir1->setGeometry(8, 8, 256, 248);
    Command2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Command2->setGeometry(48, 264, 97, 28);
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setGeometry(160, 264, 97, 28);
    connect(Command1, &QPushButton::clicked, this, &DestinationFolderDialog::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &DestinationFolderDialog::Command2_Click);
}

void DestinationFolderDialog::open()
{
    showTopmost(this, centred_, services_.availableArea());
}

void DestinationFolderDialog::Command1_Click()
{
    const QString folder = Dir1->path();
    settings_->Text1->setText(folder + pathSep(folder));
    closePicker();
}

void DestinationFolderDialog::Command2_Click()
{
    closePicker();
}

void DestinationFolderDialog::closePicker()
{
    hide();
    setTopmost(this, false);
    settings_->returnFromDialog();
}

void DestinationFolderDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (isVisible())
        closePicker();
}

} // namespace quirn
