// services.cpp — the real clock, sleep, screen and shell behind Services.
#include "ui/services.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QUrl>

namespace quirn {

Services Services::desktop(const QString& programFolder, Prompts* prompts)
{
    Services s;
    s.programFolder = programFolder;
    s.prompts = prompts;
    // The timer is shared, so every copy of these Services reads one clock that starts when
    // desktop() is called.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    s.clockMs = [timer] { return std::int64_t(timer->elapsed()); };
    // A negative wait is clamped to zero rather than passed to msleep.
    s.sleepMs = [](int ms) { QThread::msleep(ms > 0 ? ms : 0); };
    s.availableArea = [] {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            return screen->availableGeometry();
        // When there is no primary screen, a fixed 1024 x 768 area at the origin is reported
        // instead.
        return QRect(0, 0, 1024, 768);
    };
    s.shellOpen = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    return s;
}

} // namespace quirn
