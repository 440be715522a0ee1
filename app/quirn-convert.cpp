// quirn-convert.cpp — the batch conversion from a terminal.
#include <QCoreApplication>
#include <QTextStream>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>
#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "conversion/commandline.h"

namespace {

std::atomic<int> interruptedBy{0};

// SIGINT and SIGTERM ask the run to stop: no new entry starts, entries under way finish (their
// outputs appear whole or not at all, their temporary files go), and the lines so far are printed.
// The signals are taken by one thread of their own, so no conversion is cut short in the middle.
void takeStopSignals()
{
#if defined(_WIN32)
    for (int signal : {SIGINT, SIGTERM})
        std::signal(signal, [](int caught) {
            int none = 0;
            interruptedBy.compare_exchange_strong(none, caught);
        });
#else
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr); // inherited by every thread started later
    std::thread([stopSignals] {
        for (;;) {
            int signal = 0;
            if (sigwait(&stopSignals, &signal) == 0) {
                int none = 0;
                interruptedBy.compare_exchange_strong(none, signal);
            }
        }
    }).detach();
#endif
}

// Columns of the terminal on standard error; COLUMNS, then 80, where it does not say.
int terminalWidth()
{
#if !defined(_WIN32)
    winsize size{};
    if (ioctl(fileno(stderr), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif
    bool ok = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    return ok && columns > 0 ? columns : 80;
}

} // namespace

int main(int argc, char* argv[])
{
#if defined(__GLIBC__)
    // Every file brings picture-sized buffers (decoded pixels, encoder output) that are freed again
    // before the next. Kept in the heap rather than handed back to the system, the next file reuses
    // their pages instead of faulting in tens of megabytes anew; the peak stays the same.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    takeStopSignals();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quirn-convert"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    quirn::CliStreams streams{out, err, isatty(fileno(stderr)) != 0};
    streams.interruptedBy = [] { return interruptedBy.load(); };
    streams.terminalWidth = terminalWidth;
    return quirn::runConvertCli(arguments, QCoreApplication::applicationDirPath(), streams);
}
