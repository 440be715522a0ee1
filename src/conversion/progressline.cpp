// progressline.cpp — quirn-convert's progress line: the parts that fit, in a fixed order.
#include "conversion/progressline.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quirn {

QString durationText(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1s").arg(seconds);
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h == 0)
        return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

QString progressLine(const ProgressFigures& f, int width)
{
    const int room = std::max(0, width - 1);
    const int total = std::max(0, f.total);
    const int done = std::clamp(f.done, 0, total);

    // Speed and time left need something done and some time gone; until then they are not shown.
    const bool measured = done > 0 && f.elapsedMs > 0;
    const double perSecond = measured ? done * 1000.0 / double(f.elapsedMs) : 0.0;
    const QString speed = !measured ? QString()
                          : perSecond < 10 ? QStringLiteral("%1/s").arg(perSecond, 0, 'f', 1)
                                           : QStringLiteral("%1/s").arg(std::llround(perSecond));
    QString left;
    if (measured && done < total)
        left = durationText(std::llround((total - done) / perSecond)) + QStringLiteral(" left");

    const int percent = total == 0 ? 100 : int(qint64(done) * 100 / total);
    struct Part {
        QString text;
        int keep; // a higher number stays longer as the line narrows
    };
    const std::vector<Part> parts{
        {QStringLiteral("%1/%2").arg(done).arg(total), 5},
        {QStringLiteral("%1%").arg(percent), 1},
        {QStringLiteral("%1 failed").arg(f.failed), 4},
        {speed, 2},
        {left, 3},
    };

    // Drop the least useful parts until the rest fits with two spaces between them.
    std::vector<bool> shown(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i)
        shown[i] = !parts[i].text.isEmpty();
    const auto length = [&] {
        int n = 0, count = 0;
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (shown[i]) {
                n += int(parts[i].text.size());
                ++count;
            }
        return n + 2 * std::max(0, count - 1);
    };
    for (int keep = 1; keep < 5 && length() > room; ++keep)
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (parts[i].keep == keep)
                shown[i] = false;

    QStringList texts;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (shown[i])
            texts << parts[i].text;
    QString line = texts.join(QStringLiteral("  "));
    if (line.size() > room)
        return line.left(room);

    // A bar in front where at least 10 columns are spare; it grows with the terminal up to 40.
    const int barWidth = std::min(40, room - int(line.size()) - 3);
    if (barWidth >= 10) {
        const int filled = total == 0 ? barWidth : int(qint64(done) * barWidth / total);
        line = QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(barWidth - filled, QLatin1Char('.'))
               + QStringLiteral("] ") + line;
    }
    return line;
}

} // namespace quirn
