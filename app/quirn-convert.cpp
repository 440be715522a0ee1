// quirn-convert.cpp — the batch conversion from a terminal.
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "batch/convertcli.h"

int main(int argc, char* argv[])
{
#if defined(__GLIBC__)
    // Every file brings picture-sized buffers (decoded pixels, encoder output) that are freed again
    // before the next. Kept in the heap rather than handed back to the system, the next file reuses
    // their pages instead of faulting in tens of megabytes anew; the peak stays the same.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quirn-convert"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return quirn::runConvertCli(arguments, QCoreApplication::applicationDirPath(), {out, err, isatty(fileno(stderr)) != 0});
}
