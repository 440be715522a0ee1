// sepia.cpp — the sepia filter: the gray level with red raised and blue lowered by 30.
#include "effects/effects.h"
#include "effects/pixelrows.h"

namespace quirn {

ColorValue SepiaColor(ColorValue colour)
{
    const int g = fx::grayLevel(colour & 0xFF, (colour & 0xFF00) / 256, (colour & 0xFF0000) / 65536);
    return RGB(ClampByte(g + 30), ClampByte(g), ClampByte(g - 30));
}

void SepiaBlt(Canvas& canvas, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    fx::toneBox(canvas, fx::clipBox(canvas.constImage(), x, y, std::int64_t(x) + width - 1, std::int64_t(y) + height - 1),
                fx::kToneSepia);
}

} // namespace quirn
