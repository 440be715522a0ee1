// services.h — what the windows take from the machine, in one replaceable bundle (tests swap parts).
#pragma once

#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "ui/prompts.h"

namespace quirn {

struct Services {
    // Folder of the executable; config.ini, the codec library and "savepic" are addressed from it.
    QString programFolder;
    Prompts* prompts = nullptr;
    // Monotonic milliseconds and a sleep, replaceable so waits can be tested without waiting.
    std::function<std::int64_t()> clockMs;
    std::function<void(int ms)> sleepMs;
    // Largest client area the window system allows a window (the screen's available area).
    std::function<QRect()> availableArea;
    // Opens a file with its associated program; false when that failed.
    std::function<bool(const QString& path)> shellOpen;

    // The desktop's services for the running program (QtPrompts, the real clock and screen).
    static Services desktop(const QString& programFolder, Prompts* prompts);
};

} // namespace quirn
