// form5.cpp — The destination folder picker of the batch settings: a folder tree, OK and Cancel.
#include "form5.h"

#include <QCloseEvent>

#include "batch/form4.h"
#include "batch/windowstate.h"
#include "platform/files.h"
#include "viewer/forms.h"

namespace quirn {

Form5::Form5(Forms& forms, QWidget* parent) : QWidget(parent), forms_(forms)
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
    // Command1 is the OK button and Command2 the cancel button.
    connect(Command1, &QPushButton::clicked, this, &Form5::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form5::Command2_Click);
}

void Form5::open()
{
    // Because `centred_` is passed by reference, the picker is centred only the first time it
    // opens.
    showTopmost(this, centred_, forms_.services().availableArea());
}

void Form5::Command1_Click()
{
    const QString folder = Dir1->path();
    // The chosen folder, ending with a separator, is written straight into form4's Text1.
    forms_.form4()->Text1->setText(folder + pathSep(folder));
    closePicker();
}

void Form5::Command2_Click()
{
    closePicker();
}

void Form5::closePicker()
{
    // The picker is hidden and taken off topmost before form4 gets control back.
    hide();
    setTopmost(this, false);
    forms_.form4()->returnFromDialog();
}

void Form5::closeEvent(QCloseEvent* event)
{
    // The widget is never destroyed, and the visibility check keeps form4 from being returned to
    // twice.
    event->ignore();
    if (isVisible())
        closePicker();
}

} // namespace quirn
