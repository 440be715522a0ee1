// quirn-convert.cpp — the batch conversion from a terminal.
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

#include "batch/convertcli.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quirn-convert"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return quirn::runConvertCli(arguments, QCoreApplication::applicationDirPath(), {out, err, isatty(fileno(stderr)) != 0});
}
