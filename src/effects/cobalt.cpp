// cobalt.cpp — cobalt blue: the sepia of the negative, inverted again.
#include "effects/effects.h"
#include "effects/pixelrows.h"

namespace quirn {

void CobaltBlt(Canvas& canvas, const Selection& selection, int x, int y, int width, int height)
{
    const fx::Box inverted = fx::negativeBox(canvas, selection);
    const fx::Box toned = (width <= 0 || height <= 0)
        ? fx::Box{}
        : fx::clipBox(canvas.constImage(), x, y, std::int64_t(x) + width - 1, std::int64_t(y) + height - 1);
    if (inverted == toned) {
        // The usual case, both steps over one box: one pass computing negative, sepia, negative.
        fx::toneBox(canvas, toned, fx::kToneCobalt);
        canvas.Refresh();
        return;
    }
    invertColours(canvas, selection);
    SepiaBlt(canvas, x, y, width, height);
    canvas.Refresh();
    invertColours(canvas, selection);
}

} // namespace quirn
