// invertcolours.cpp — the negative: an inverting box over the selection or the whole canvas.
#include "effects/effects.h"
#include "effects/pixelrows.h"

namespace quirn {

namespace fx {
Box negativeBox(const Canvas& canvas, const Selection& selection)
{
    const QImage& image = canvas.constImage();
    if (!selection.shown)
        return clipBox(image, 0, 0, image.width() - 1, image.height() - 1);
    // An empty selection inverts nothing (drawn as a box, its reversed corners would invert a strip).
    if (selection.width <= 0 || selection.height <= 0)
        return Box{};
    return clipBox(image, selection.left, selection.top, std::int64_t(selection.left) + selection.width - 1,
                   std::int64_t(selection.top) + selection.height - 1);
}
} // namespace fx

void invertColours(Canvas& canvas, const Selection& selection)
{
    const fx::Box box = fx::negativeBox(canvas, selection);
    if (box.empty())
        return;
    const DrawMode saved = canvas.drawMode();
    canvas.setDrawMode(DrawMode::Invert);
    canvas.fillBox(box.left, box.top, box.right, box.bottom);
    canvas.setDrawMode(saved);
}

} // namespace quirn
