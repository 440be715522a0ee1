// progressline.h — quirn-convert's progress line on a terminal: done of total, failed, speed, time left.
#pragma once

#include <QString>

namespace quirn {

struct ProgressFigures {
    int done = 0;           // entries reported so far
    int total = 0;          // entries in this run
    int failed = 0;         // of those done
    qint64 elapsedMs = 0;   // since the run started
};

// The line for a terminal `width` columns wide, never wider than width - 1 (a character in the last
// column makes some terminals wrap). Parts that do not fit are left out, the least useful first: the bar,
// the percentage, the speed, the time left, the failures; the count goes last, cut if it must.
QString progressLine(const ProgressFigures& figures, int width);

// "42s", "3:07", "1:02:03": time as a terminal user reads it.
QString durationText(qint64 seconds);

} // namespace quirn
