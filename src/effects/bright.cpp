// bright.cpp — the brightness filter: every channel raised or lowered by one step.
#include "effects/effects.h"
#include "effects/pixelrows.h"

namespace quirn {

ColorValue BrightColor(ColorValue colour, bool brighter, int amount)
{
    const std::int64_t step = brighter ? std::int64_t(amount) : -std::int64_t(amount);
    auto channel = [step](int v) { return int(std::clamp<std::int64_t>(v + step, 0, 255)); };
    return RGB(channel(colour & 0xFF), channel((colour & 0xFF00) / 256), channel((colour & 0xFF0000) / 65536));
}

void BrightBlt(Canvas& canvas, int left, int top, int right, int bottom, bool brighter, int amount)
{
    // Right and bottom are exclusive.
    const fx::Box box = fx::clipBox(canvas.constImage(), left, top, std::int64_t(right) - 1, std::int64_t(bottom) - 1);
    if (box.empty())
        return;
    const fx::Rows rows(canvas.image());
    for (int y = box.top; y <= box.bottom; ++y)
        fx::brightRow(rows[y] + box.left, box.width(), brighter, amount);
}

} // namespace quirn
