// main.cpp — starts the picture tool: the main window's start-up decides whether it runs.
#include <QApplication>

#include "ui/prompts.h"
#include "ui/services.h"
#include "app/application.h"
#include "viewer/mainwindow.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quirn"));
    // Only the main window's unload ends the program; hiding it for the batch window must not.
    QApplication::setQuitOnLastWindowClosed(false);
    quirn::QtPrompts prompts;
    quirn::Application application(quirn::Services::desktop(QApplication::applicationDirPath(), &prompts));
    if (!application.mainWindow()->start())
        return 0;
    return QApplication::exec();
}
