// mosaic.cpp — mosaic: square tiles coloured by one sample near their centre, drawn plain, as
// bevelled block tiles, or as circles.
#include "effects/effects.h"
#include "effects/pixelrows.h"

#include <QCoreApplication>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quirn {

namespace {

// Re-entry guard: set while a mosaic draws on this thread (the event flag may let another start).
thread_local bool tBusy = false;

// Restores the canvas's drawing modes and clears the guard however the mosaic ends.
class MosaicScope {
public:
    explicit MosaicScope(Canvas& canvas)
        : canvas_(canvas), fillColor_(canvas.FillColor()), fillStyle_(canvas.fillStyle()), drawMode_(canvas.drawMode())
    {
        tBusy = true;
        canvas_.setDrawMode(DrawMode::CopyPen); // tiles and circles are drawn in their colours
    }
    ~MosaicScope()
    {
        canvas_.setFillColor(fillColor_);
        canvas_.setFillStyle(fillStyle_);
        canvas_.setDrawMode(drawMode_);
        tBusy = false;
    }
    MosaicScope(const MosaicScope&) = delete;
    MosaicScope& operator=(const MosaicScope&) = delete;

private:
    Canvas& canvas_;
    ColorValue fillColor_;
    FillStyle fillStyle_;
    DrawMode drawMode_;
};

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

enum Part : std::int8_t { Keep = -1, Face = 0, Light = 1, Dark = 2 };

// What a block tile leaves on each pixel of its (s + 2) x (s + 2) neighbourhood, found by drawing
// its five boxes in order: the face, the light top and left bands, the dark right and bottom
// bands. Row and column s + 1 are the band ends that spill past the tile.
std::vector<std::int8_t> blockPattern(int s)
{
    const int side = s + 2;
    const int b = s / 15;
    std::vector<std::int8_t> part(std::size_t(side * side), Keep);
    auto box = [&](int x1, int y1, int x2, int y2, Part p) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                part[std::size_t(y * side + x)] = p;
    };
    box(0, 0, s, s, Face);
    box(0, 0, s - 1, b, Light);
    box(0, 0, b, s - 1, Light);
    box(s - b, 1, s, s + 1, Dark);
    box(1, s - b, s + 1, s, Dark);
    return part;
}

// Tile columns or rows, by index from the region's first: the range that can reach the canvas
// (a tile, its spill and its circle stay within one pitch of its corner).
struct TileRange {
    std::int64_t first = 0;
    std::int64_t last = -1;
};
TileRange visibleTiles(std::int64_t origin, std::int64_t lastIndex, std::int64_t pitch, int extent)
{
    TileRange r;
    r.first = std::max<std::int64_t>(0, -floorDiv(origin + pitch, pitch));
    r.last = std::min<std::int64_t>(lastIndex, floorDiv(std::int64_t(extent) - 1 + pitch - origin, pitch));
    return r;
}

struct Region {
    std::int64_t x0, y0, x1, y1;
};

// Tile rows `range` of those that can reach the canvas: all of them for a mosaic drawn at once,
// a band of them when a picture is drawn a band of rows at a time.
TileRange within(TileRange visible, const TileRange& range)
{
    visible.first = std::max(visible.first, range.first);
    visible.last = std::min(visible.last, range.last);
    return visible;
}
constexpr TileRange kAllTileRows{0, std::numeric_limits<std::int64_t>::max()};

void drawCircles(Canvas& canvas, const Region& region, int s, bool processEvents, const TileRange& range)
{
    const std::int64_t pitch = s + 1;
    const int half = s / 2;
    const std::int64_t lastCol = (region.x1 - region.x0) / pitch;
    const std::int64_t lastRow = (region.y1 - region.y0) / pitch;
    canvas.setFillStyle(FillStyle::Solid);
    // Tiles far outside the canvas sample -1 (no fill colour change) and draw nothing: skipped.
    const TileRange rows = within(visibleTiles(region.y0, lastRow, pitch, canvas.ScaleHeight()), range);
    for (std::int64_t ty = rows.first; ty <= rows.last; ++ty) {
        if (processEvents && QCoreApplication::instance())
            QCoreApplication::processEvents();
        const TileRange cols = visibleTiles(region.x0, lastCol, pitch, canvas.ScaleWidth());
        const int y = int(region.y0 + ty * pitch);
        for (std::int64_t tx = cols.first; tx <= cols.last; ++tx) {
            const int x = int(region.x0 + tx * pitch);
            const ColorValue sample = canvas.Point(x + half, y + half);
            // A sample outside the canvas keeps the previous circle's fill; its outline is drawn
            // as the Canvas draws -1: white (the value's low 24 bits).
            if (sample != kNoPixel)
                canvas.setFillColor(sample);
            canvas.Circle(x, y, s / 2.0, sample);
        }
    }
}

// Colours of the visible tiles of one tile row, by part of a block tile.
struct TileColours {
    std::vector<QRgb> face, light, dark;
    const QRgb* of(int part) const { return part == Face ? face.data() : (part == Light ? light.data() : dark.data()); }
};

// Reads the samples of `count` tiles whose first corner column is x, from picture row sy.
// A sample outside the canvas is -1, which the Canvas draws as white (its low 24 bits); its
// block-tile channels read from the text "FFFFFFFF" are 255 each, the channels of white too, so
// light and dark follow from the drawn face colour alike for every sample: each channel + 20
// limited to 255, - 20 limited to 0.
void sampleTiles(const QImage& image, std::int64_t x, std::int64_t sy, int count, int pitch, int half, bool block,
                 TileColours& colours)
{
    colours.face.resize(std::size_t(count));
    const int w = image.width();
    const QRgb* source = (sy >= 0 && sy < image.height()) ? reinterpret_cast<const QRgb*>(image.constScanLine(int(sy))) : nullptr;
    for (int i = 0; i < count; ++i) {
        const std::int64_t sx = x + std::int64_t(i) * pitch + half;
        colours.face[std::size_t(i)] = (source && sx >= 0 && sx < w) ? (source[sx] | 0xFF000000u) : toPixel(kNoPixel);
    }
    if (!block)
        return;
    colours.light.resize(std::size_t(count));
    colours.dark.resize(std::size_t(count));
    int i = 0;
#if defined(__SSE2__)
    const __m128i step = _mm_set1_epi32(0x00141414);
    for (; i + 4 <= count; i += 4) {
        const __m128i face = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours.face.data() + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(colours.light.data() + i), _mm_adds_epu8(face, step));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(colours.dark.data() + i), _mm_subs_epu8(face, step));
    }
#endif
    for (; i < count; ++i) {
        const ColorValue face = fromPixel(colours.face[std::size_t(i)]);
        const int r = face & 0xFF, g = (face >> 8) & 0xFF, b = (face >> 16) & 0xFF;
        colours.light[std::size_t(i)] = toPixel(RGB(std::min(r + 20, 255), std::min(g + 20, 255), std::min(b + 20, 255)));
        colours.dark[std::size_t(i)] = toPixel(RGB(std::max(r - 20, 0), std::max(g - 20, 0), std::max(b - 20, 0)));
    }
}

// Writes one picture row through `count` tiles of size S starting at column x: each pixel in the
// colour of its part (`parts` holds the parts of this row at offsets 0..S, or is null for plain
// tiles); pixels past the canvas are left out.
template <int S>
void paintRow(QRgb* row, int w, std::int64_t x, int count, const TileColours& colours, const std::int8_t* parts)
{
    constexpr int pitch = S + 1;
    // Where each offset of a tile takes its colour from (a local copy, kept apart from the row).
    const QRgb* source[S + 1];
    for (int o = 0; o <= S; ++o)
        source[o] = parts ? colours.of(parts[o]) : colours.face.data();
    // Tiles wholly on the canvas need no clipping: tiles first..last.
    const int first = int(std::clamp<std::int64_t>(-floorDiv(x, pitch), 0, count));
    const int last = int(std::clamp<std::int64_t>(floorDiv(std::int64_t(w) - S - 1 - x, pitch), -1, count - 1));
    auto clipped = [&](int i) {
        const std::int64_t tx = x + std::int64_t(i) * pitch;
        const int from = int(std::max<std::int64_t>(tx, 0));
        const int to = int(std::min<std::int64_t>(tx + S, w - 1));
        for (int xx = from; xx <= to; ++xx)
            row[xx] = source[xx - tx][i];
    };
    for (int i = 0; i < std::min(first, count); ++i)
        clipped(i);
    if (first <= last) {
        QRgb* d = row + (x + std::int64_t(first) * pitch);
        if (!parts) {
            for (int i = first; i <= last; ++i, d += pitch) {
                const QRgb c = colours.face[std::size_t(i)];
                for (int o = 0; o <= S; ++o)
                    d[o] = c;
            }
        } else {
            for (int i = first; i <= last; ++i, d += pitch)
                for (int o = 0; o <= S; ++o)
                    d[o] = source[o][i];
        }
    }
    for (int i = std::max(last + 1, first); i < count; ++i)
        clipped(i);
}

// Styles 1 and 2, written on scanlines with the pixels the box sequence leaves. Tiles never
// overlap and every sample lies inside its own tile at least one pixel below and right of any
// band spill, so all samples of a tile row can be read before the row is drawn.
template <int S>
void drawTilesT(Canvas& canvas, const Region& region, int style, bool processEvents, const TileRange& range)
{
    constexpr int pitch = S + 1;
    constexpr int half = S / 2;
    constexpr int side = S + 2;
    const std::int64_t lastCol = (region.x1 - region.x0) / pitch;
    const std::int64_t lastRow = (region.y1 - region.y0) / pitch;
    const bool block = style == 2;
    const std::vector<std::int8_t> pattern = block ? blockPattern(S) : std::vector<std::int8_t>();
    TileColours colours;

    const TileRange tileRows = within(visibleTiles(region.y0, lastRow, pitch, canvas.ScaleHeight()), range);
    for (std::int64_t ty = tileRows.first; ty <= tileRows.last; ++ty) {
        if (processEvents && QCoreApplication::instance())
            QCoreApplication::processEvents();
        // Looked up afresh each tile row: events may have replaced the picture.
        QImage& image = canvas.image();
        const int w = image.width();
        const int h = image.height();
        const TileRange cols = visibleTiles(region.x0, lastCol, pitch, w);
        if (cols.first > cols.last)
            continue;
        const int count = int(cols.last - cols.first + 1);
        const std::int64_t x = region.x0 + cols.first * pitch;
        const std::int64_t y = region.y0 + ty * pitch;
        sampleTiles(image, x, y + half, count, pitch, half, block, colours);

        const fx::Rows rows(image);
        // Columns the tile bodies cover on the canvas.
        const int bodyFrom = int(std::max<std::int64_t>(x, 0));
        const int bodyTo = int(std::min<std::int64_t>(x + std::int64_t(count) * pitch - 1, w - 1));
        // The last tile row's band spill (row S + 1) stays; the next tile row covers it otherwise.
        const int rowsDrawn = (block && ty == lastRow) ? S + 2 : S + 1;
        int previous = -1; // last body row drawn, for copying rows of the same pattern
        for (int k = 0; k < rowsDrawn; ++k) {
            const std::int64_t yy = y + k;
            if (yy < 0 || yy >= h)
                continue;
            QRgb* row = rows[int(yy)];
            const std::int8_t* parts = block ? pattern.data() + std::size_t(k * side) : nullptr;
            if (k > S) {
                for (int i = 0; i < count; ++i) {
                    const std::int64_t tx = x + std::int64_t(i) * pitch;
                    for (int o = 0; o <= S; ++o)
                        if (parts[o] != Keep && tx + o >= 0 && tx + o < w)
                            row[tx + o] = colours.of(parts[o])[i];
                }
            } else if (previous >= 0 && (!block || std::memcmp(parts, pattern.data() + std::size_t(previous * side), S + 1) == 0)) {
                if (bodyFrom <= bodyTo)
                    std::memcpy(row + bodyFrom, rows[int(y + previous)] + bodyFrom, std::size_t(bodyTo - bodyFrom + 1) * 4);
                previous = k;
            } else {
                paintRow<S>(row, w, x, count, colours, parts);
                previous = k;
            }
            // The last tile column's band spill (column S + 1) stays; the next tile covers it otherwise.
            if (block && cols.last == lastCol && parts[S + 1] != Keep) {
                const std::int64_t xx = x + std::int64_t(count - 1) * pitch + S + 1;
                if (xx >= 0 && xx < w)
                    row[xx] = colours.of(parts[S + 1])[count - 1];
            }
        }
    }
    canvas.Refresh();
}

template <int... Sizes>
constexpr auto tileDrawers(std::integer_sequence<int, Sizes...>)
{
    return std::array{&drawTilesT<Sizes + 2>...};
}

void drawTiles(Canvas& canvas, const Region& region, int s, int style, bool processEvents, const TileRange& range)
{
    static constexpr auto drawers = tileDrawers(std::make_integer_sequence<int, 23>()); // sizes 2..24
    drawers[std::size_t(s - 2)](canvas, region, style, processEvents, range);
}

void drawMosaic(Canvas& canvas, const Region& region, int size, int style, bool processEvents, const TileRange& range)
{
    if (style == 3)
        drawCircles(canvas, region, size, processEvents, range);
    else
        drawTiles(canvas, region, size, style, processEvents, range);
}

} // namespace

QRect MosaicArea(const Selection& selection, int size, int style)
{
    if (size > 24 || size < 2 || style < 1 || style > 3 || selection.width <= 0 || selection.height <= 0)
        return {};
    const std::int64_t pitch = size + 1;
    // A circle's widest row, as Canvas::Circle finds it: pixel centres lie half a pixel off the
    // centre row, so the half-width there is sqrt(r² - 1/4).
    const double radius = size / 2.0;
    const double halfWidth = std::sqrt(radius * radius - 0.25);
    const std::int64_t circleBefore = std::int64_t(std::floor(halfWidth + 0.5));
    const std::int64_t circleAfter = std::int64_t(std::floor(halfWidth - 0.5));
    // First and last pixel drawn along one axis, from the selection's first pixel and its length.
    auto span = [&](std::int64_t first, std::int64_t length) {
        const std::int64_t lastCorner = first + (length - 1) / pitch * pitch;
        if (style == 3) // circles around the tiles' corners
            return std::pair(first - circleBefore, lastCorner + circleAfter);
        return std::pair(first, lastCorner + size + (style == 2 ? 1 : 0));
    };
    const auto [left, right] = span(selection.left, selection.width);
    const auto [top, bottom] = span(selection.top, selection.height);
    auto coord = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, INT_MIN / 2, INT_MAX / 2)); };
    return QRect(QPoint(coord(left), coord(top)), QPoint(coord(right), coord(bottom)));
}

bool mosaicBusy()
{
    return tBusy;
}

bool mosaicTakes(int size, int style)
{
    return size >= 2 && size <= 24 && style >= 1 && style <= 3;
}

int MosaicBlt(Canvas& canvas, const Selection& selection, int size, int style, bool processEvents)
{
    if (tBusy)
        return 0;
    if (!mosaicTakes(size, style))
        return 1;
    const MosaicScope scope(canvas);
    try {
        // Tile positions are 64-bit: any region, however large, is covered completely.
        const Region region = selection.shown
            ? Region{selection.left, selection.top, std::int64_t(selection.left) + selection.width - 1,
                     std::int64_t(selection.top) + selection.height - 1}
            : Region{0, 0, std::int64_t(canvas.ScaleWidth()) - 1, std::int64_t(canvas.ScaleHeight()) - 1};
        if (region.x1 < region.x0 || region.y1 < region.y0)
            return 0;
        drawMosaic(canvas, region, size, style, processEvents, kAllTileRows);
        return 0;
    } catch (...) {
        return 99;
    }
}

MosaicRowSpan mosaicTileRowSpan(int size, int style, int tileRow)
{
    const std::int64_t corner = std::int64_t(tileRow) * (size + 1);
    if (style != 3) // the tile's rows and the band spill below them
        return {corner, corner + size + 1};
    // A circle around the corner: pixels whose centre lies within size / 2 of it, (size + 1) / 2 rows
    // up and fewer down, and its sample size / 2 rows below it.
    return {corner - (size + 1) / 2, corner + size / 2};
}

int MosaicBand(Canvas& band, int top, int pictureHeight, int size, int style, int firstTileRow, int lastTileRow,
               ColorValue& fill)
{
    if (tBusy)
        return 0;
    if (!mosaicTakes(size, style))
        return 1;
    const MosaicScope scope(band);
    try {
        // The whole canvas's region, moved up by the rows above the band.
        const Region region{0, -std::int64_t(top), std::int64_t(band.ScaleWidth()) - 1,
                            std::int64_t(pictureHeight) - 1 - top};
        if (region.y1 < region.y0 || firstTileRow > lastTileRow)
            return 0;
        band.setFillColor(fill);
        drawMosaic(band, region, size, style, false, TileRange{firstTileRow, lastTileRow});
        fill = band.FillColor();
        return 0;
    } catch (...) {
        return 99;
    }
}

} // namespace quirn
