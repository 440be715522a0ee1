// main.cpp — starts the picture tool: the main window's start-up decides whether it runs.
#include <QApplication>

#include "ui/prompts.h"
#include "ui/services.h"
#include "viewer/mainwindow.h"
#include "viewer/forms.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quirn"));
    // Only the main window's unload ends the program; hiding it for the batch window must not.
    QApplication::setQuitOnLastWindowClosed(false);
    quirn::QtPrompts prompts;
    quirn::Forms forms(quirn::Services::desktop(QApplication::applicationDirPath(), &prompts));
    if (!forms.mainWindow()->Form_Load())
        return 0;
    return QApplication::exec();
}
