// picturesize.cpp — the resize size rules and the EXIF orientation transforms.
#include "effects/picturesize.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quirn {

namespace {

// a × b / c rounded to the nearest integer, a tie to the even one (all positive).
std::int64_t roundedRatio(std::int64_t a, std::int64_t b, std::int64_t c)
{
    const std::int64_t product = a * b;
    std::int64_t q = product / c;
    const std::int64_t r = product % c;
    if (2 * r > c || (2 * r == c && (q & 1)))
        ++q;
    return q;
}

int atLeastOne(std::int64_t v)
{
    return int(std::clamp<std::int64_t>(v, 1, INT32_MAX));
}

} // namespace

QSize resizedSize(QSize size, const ResizeSettings& s)
{
    const std::int64_t w = size.width(), h = size.height();
    if (w <= 0 || h <= 0)
        return size;
    std::int64_t tw = w, th = h;
    const auto toWidth = [&](std::int64_t width) {
        tw = width;
        th = roundedRatio(h, width, w);
    };
    const auto toHeight = [&](std::int64_t height) {
        th = height;
        tw = roundedRatio(w, height, h);
    };
    // The side that reaches the box first decides: width when W / w <= H / h.
    const auto intoBox = [&](std::int64_t width, std::int64_t height) {
        if (width * h <= height * w)
            toWidth(width);
        else
            toHeight(height);
    };
    switch (s.mode) {
    case ResizeMode::None:
        return size;
    case ResizeMode::LongSide: // a square box: the longer side (the width on a tie) takes the number
        intoBox(s.width, s.width);
        break;
    case ResizeMode::Width:
        toWidth(s.width);
        break;
    case ResizeMode::Height:
        toHeight(s.height);
        break;
    case ResizeMode::Box:
        intoBox(s.width, s.height);
        break;
    case ResizeMode::Percent: {
        // Thousandths of a percent, so that 12.5 % is exact and the result does not depend on
        // how the processor rounds.
        const std::int64_t milli = std::llround(std::clamp(s.percent, kMinResizePercent, kMaxResizePercent) * 1000);
        tw = roundedRatio(w, milli, 100000);
        th = roundedRatio(h, milli, 100000);
        break;
    }
    }
    if (s.shrinkOnly && (tw > w || th > h))
        return size;
    return {atLeastOne(tw), atLeastOne(th)};
}

int normalOrientation(int orientation)
{
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

bool orientationSwapsSides(int orientation)
{
    return normalOrientation(orientation) >= 5;
}

void orientedRow(const QImage& stored, int orientation, int row, std::uint32_t* out)
{
    const int w = stored.width(), h = stored.height();
    const int length = orientationSwapsSides(orientation) ? h : w;
    int sx = 0, sy = 0, dx = 0, dy = 0; // source position of the row's first pixel and its step
    switch (normalOrientation(orientation)) {
    case 1: sx = 0; sy = row; dx = 1; break;
    case 2: sx = w - 1; sy = row; dx = -1; break;
    case 3: sx = w - 1; sy = h - 1 - row; dx = -1; break;
    case 4: sx = 0; sy = h - 1 - row; dx = 1; break;
    case 5: sx = row; sy = 0; dy = 1; break;
    case 6: sx = row; sy = h - 1; dy = -1; break;
    case 7: sx = w - 1 - row; sy = h - 1; dy = -1; break;
    default: sx = w - 1 - row; sy = 0; dy = 1; break; // 8
    }
    if (dy == 0) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(stored.constScanLine(sy));
        for (int i = 0; i < length; ++i, sx += dx)
            out[i] = in[sx];
        return;
    }
    const std::size_t stride = std::size_t(stored.bytesPerLine());
    const uchar* bits = stored.constBits();
    for (int i = 0; i < length; ++i, sy += dy)
        out[i] = reinterpret_cast<const std::uint32_t*>(bits + std::size_t(sy) * stride)[sx];
}

QImage orientedPicture(const QImage& picture, int orientation)
{
    orientation = normalOrientation(orientation);
    if (orientation == 1 || picture.isNull())
        return picture;
    const QImage source = picture.depth() == 32 ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    const bool swap = orientationSwapsSides(orientation);
    QImage result(swap ? source.height() : source.width(), swap ? source.width() : source.height(), source.format());
    if (result.isNull())
        return {};
    for (int y = 0; y < result.height(); ++y)
        orientedRow(source, orientation, y, reinterpret_cast<std::uint32_t*>(result.scanLine(y)));
    return result;
}

} // namespace quirn
