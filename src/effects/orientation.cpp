// orientation.cpp — the eight orientations as one walk over the stored pixels, by rows or by tiles, and the mirrors in place.
#include "effects/orientation.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace quirn {

namespace {

// Where pixel (u, v) of the upright picture lies in the stored one:
// (x0 + u * alongX + v * downX, y0 + u * alongY + v * downY).
struct Walk {
    int x0, y0;
    int alongX, alongY; // one pixel to the right in the upright picture
    int downX, downY;   // one row down in the upright picture
};

Walk walkFor(int orientation, int w, int h)
{
    switch (normalOrientation(orientation)) {
    case 1: return {0, 0, 1, 0, 0, 1};
    case 2: return {w - 1, 0, -1, 0, 0, 1};
    case 3: return {w - 1, h - 1, -1, 0, 0, -1};
    case 4: return {0, h - 1, 1, 0, 0, -1};
    case 5: return {0, 0, 0, 1, 1, 0};
    case 6: return {0, h - 1, 0, -1, 1, 0};
    case 7: return {w - 1, h - 1, 0, -1, -1, 0};
    default: return {w - 1, 0, 0, 1, -1, 0}; // 8
    }
}

// Copies `count` upright pixels from (u, v) on, along the upright row.
void copyRun(const QImage& stored, const Walk& walk, int u, int v, int count, std::uint32_t* out)
{
    const std::ptrdiff_t stride = stored.bytesPerLine();
    const std::ptrdiff_t x = walk.x0 + std::ptrdiff_t(u) * walk.alongX + std::ptrdiff_t(v) * walk.downX;
    const std::ptrdiff_t y = walk.y0 + std::ptrdiff_t(u) * walk.alongY + std::ptrdiff_t(v) * walk.downY;
    const uchar* from = stored.constBits() + y * stride + x * 4;
    const std::ptrdiff_t step = walk.alongY * stride + walk.alongX * 4;
    for (int i = 0; i < count; ++i, from += step)
        std::memcpy(out + i, from, 4);
}

} // namespace

int normalOrientation(int orientation)
{
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

namespace {

// An orientation as the matrix that moves a pixel's place about the picture's centre (x to the right,
// y down): the upright place (x', y') = (a x + b y, c x + d y) of a stored (x, y).
struct PlaceMatrix {
    int a, b, c, d;
    bool operator==(const PlaceMatrix&) const = default;
};

constexpr PlaceMatrix kPlaceMatrices[8] = {
    {1, 0, 0, 1},   // 1 as stored
    {-1, 0, 0, 1},  // 2 mirrored left to right
    {-1, 0, 0, -1}, // 3 half a turn
    {1, 0, 0, -1},  // 4 mirrored top to bottom
    {0, 1, 1, 0},   // 5 transposed
    {0, -1, 1, 0},  // 6 a quarter turn clockwise
    {0, -1, -1, 0}, // 7 transverse
    {0, 1, -1, 0},  // 8 a quarter turn anticlockwise
};

} // namespace

int combinedOrientation(int first, int then)
{
    const PlaceMatrix& f = kPlaceMatrices[normalOrientation(first) - 1];
    const PlaceMatrix& t = kPlaceMatrices[normalOrientation(then) - 1];
    const PlaceMatrix both{t.a * f.a + t.b * f.c, t.a * f.b + t.b * f.d, t.c * f.a + t.d * f.c, t.c * f.b + t.d * f.d};
    for (int orientation = 1; orientation <= 8; ++orientation)
        if (kPlaceMatrices[orientation - 1] == both)
            return orientation;
    return 1; // the eight form a group: not reached
}

int mirrorOrientation(Qt::Orientation axis)
{
    return axis == Qt::Horizontal ? 2 : 4;
}

bool orientationSwapsSides(int orientation)
{
    return normalOrientation(orientation) >= 5;
}

void orientedRow(const QImage& stored, int orientation, int row, std::uint32_t* out)
{
    const int length = orientationSwapsSides(orientation) ? stored.height() : stored.width();
    copyRun(stored, walkFor(orientation, stored.width(), stored.height()), 0, row, length, out);
}

void orientInto(const QImage& stored, int orientation, QImage& into)
{
    const Walk walk = walkFor(orientation, stored.width(), stored.height());
    const int w = into.width(), h = into.height();
    // A turn reads the stored picture down its columns: tiles of 64 x 64 keep the rows it touches
    // in the cache. A mirror reads along the rows and needs none.
    const int tile = orientationSwapsSides(orientation) ? 64 : std::max(w, 1);
    for (int top = 0; top < h; top += tile)
        for (int left = 0; left < w; left += tile)
            for (int v = top; v < std::min(h, top + tile); ++v)
                copyRun(stored, walk, left, v, std::min(tile, w - left),
                        reinterpret_cast<std::uint32_t*>(into.scanLine(v)) + left);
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
    orientInto(source, orientation, result);
    return result;
}

void mirrorInPlace(QImage& picture, Qt::Orientation axis)
{
    if (axis == Qt::Horizontal) {
        mirrorRowsInPlace(picture, picture.height());
        return;
    }
    const int h = picture.height();
    const std::size_t row = std::size_t(picture.width()) * std::size_t(picture.depth() / 8);
    for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(picture.scanLine(y), picture.scanLine(y) + row, picture.scanLine(h - 1 - y));
}

void mirrorRowsInPlace(QImage& picture, int count)
{
    for (int y = 0; y < count; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
        std::reverse(row, row + picture.width());
    }
}

} // namespace quirn
