// main.cpp — starts the picture tool, with the picture a command line names; the application's start-up decides whether it runs.
#include <QApplication>

#include "ui/prompts.h"
#include "ui/services.h"
#include "ui/translation.h"
#include "app/application.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quirn"));
    // English on an English desktop, before any window is made; Japanese, the program's own, otherwise.
    quirn::installInterfaceLanguage(quirn::systemInterfaceLanguage());
    // Only the main window's unload ends the program; hiding it for the batch window must not.
    QApplication::setQuitOnLastWindowClosed(false);
    quirn::QtPrompts prompts;
    quirn::Application application(quirn::Services::desktop(QApplication::applicationDirPath(), &prompts));
    // quirn [PATH]: the desktop's "Open with" passes the picture to show.
    if (!application.start(QCoreApplication::arguments().mid(1)))
        return 0;
    return QApplication::exec();
}
