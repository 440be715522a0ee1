// grayscale.cpp — the grayscale filter: every pixel becomes its gray level.
#include "effects/effects.h"
#include "effects/pixelrows.h"

namespace quirn {

// Red is the low byte of colour and blue the third; gray levels above 254 become 255 and any at or
// below 0 become 0 before all three channels take it.
ColorValue GrayColor(ColorValue colour)
{
    int g = fx::grayLevel(colour & 0xFF, (colour & 0xFF00) / 256, (colour & 0xFF0000) / 65536);
    if (g > 254)
        g = 255;
    else if (g <= 0)
        g = 0;
    return RGB(g, g, g);
}

void GrayScaleBlt(Canvas& canvas, int x, int y, int width, int height)
{
    // A zero or negative size returns before any box is built; the far corner is computed in 64
    // bits so that x + width cannot overflow int.
    if (width <= 0 || height <= 0)
        return;
    fx::toneBox(canvas, fx::clipBox(canvas.constImage(), x, y, std::int64_t(x) + width - 1, std::int64_t(y) + height - 1),
                fx::kToneGray);
}

} // namespace quirn
