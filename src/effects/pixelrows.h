// pixelrows.h — helpers shared by the effect modules: regions clipped to the canvas, row access,
// and the per-row kernels of the tone filters.
#pragma once

#include <QImage>

#include <algorithm>
#include <cstdint>

#include "effects/kernels.h"
#include "platform/canvas.h"

namespace quirn {
struct Selection;
}

namespace quirn::fx {

// A box of pixels, both ends included; empty when left > right or top > bottom.
struct Box {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    bool empty() const { return left > right || top > bottom; }
    int width() const { return right - left + 1; }
    bool operator==(const Box&) const = default;
};

// Clips columns x1..x2 and rows y1..y2 (inclusive; 64-bit so that no sum of region values
// overflows) to the image. Regions reaching outside the canvas only lose their outside part.
inline Box clipBox(const QImage& image, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
{
    Box box;
    if (x1 > x2 || y1 > y2)
        return box;
    x1 = std::max<std::int64_t>(x1, 0);
    y1 = std::max<std::int64_t>(y1, 0);
    x2 = std::min<std::int64_t>(x2, image.width() - 1);
    y2 = std::min<std::int64_t>(y2, image.height() - 1);
    if (x1 > x2 || y1 > y2)
        return box;
    return Box{int(x1), int(y1), int(x2), int(y2)};
}

// Writable pixel rows of the persistent image. Taking the base pointer detaches a shared image once.
class Rows {
public:
    explicit Rows(QImage& image)
        : base_(image.bits()), stride_(std::size_t(image.bytesPerLine()))
    {
    }
    QRgb* operator[](int y) const { return reinterpret_cast<QRgb*>(base_ + std::size_t(y) * stride_); }

private:
    uchar* base_;
    std::size_t stride_;
};

// Gray level of a colour's channels: (red * 0.299 + green * 0.587) + blue * 0.114 in double
// precision, rounded to the nearest integer with a tie going to the even one.
int grayLevel(int red, int green, int blue);

// Replaces n pixels in place by their gray, sepia or cobalt-blue tone.
void toneRow(QRgb* pixels, int n, Tone tone);
// Adds (brighter) or subtracts `amount` from every channel of n pixels, limited to 0..255.
void brightRow(QRgb* pixels, int n, bool brighter, int amount);

// Applies toneRow over a clipped box of the canvas.
void toneBox(Canvas& canvas, const Box& box, Tone tone);

// The box the negative inverts: the selection when shown, else the whole canvas; clipped.
Box negativeBox(const Canvas& canvas, const Selection& selection);

} // namespace quirn::fx
