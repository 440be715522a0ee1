// stripfilter.cpp — the batch filter over a picture given a strip of rows at a time: per-pixel
// filters in place, the neighbourhood effects on a window of rows at their place in the picture.
#include "effects/stripfilter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "effects/effects.h"

namespace quirn {

StripFilter::StripFilter(Filter filter, const EffectOptions& options, ColorValue fillColor)
    : filter_(filter), options_(options), fillColor_(fillColor), way_(filterRow(filter).strip)
{
    // Refused options leave the picture as it is: the per-pixel way, unchanged.
    if (way_ == StripWay::Mosaic && !mosaicTakes(options.MosaicSize, options.MosaicStyle))
        way_ = StripWay::PerPixel;
}

bool StripFilter::begin(int width, int height)
{
    width_ = width;
    height_ = height;
    received_ = 0;
    windowTop_ = 0;
    held_ = 0;
    nextTileRow_ = 0;
    fill_ = fillColor_;
    return width > 0 && height > 0;
}

Canvas& StripFilter::lend(int count)
{
    canvas_.image() = QImage(window_.bits(), width_, count, window_.bytesPerLine(), QImage::Format_RGB32);
    return canvas_;
}

void StripFilter::drop(int count)
{
    const qsizetype line = window_.bytesPerLine();
    if (count < held_)
        std::memmove(window_.bits(), window_.bits() + count * line, std::size_t((held_ - count) * line));
    held_ -= count;
    windowTop_ += count;
}

bool StripFilter::rows(QImage& strip, int count, const Output& out)
{
    count = std::min(count, height_ - received_);
    if (count <= 0)
        return true;
    if (way_ == StripWay::PerPixel) {
        // The filter sees the strip as a canvas of its own; the image is lent, not copied.
        std::swap(canvas_.image(), strip);
        applyFilter(filter_, canvas_, options_);
        std::swap(canvas_.image(), strip);
        received_ += count;
        return out(strip, 0, count);
    }
    if (held_ + count > window_.height()) {
        QImage larger(width_, held_ + count, QImage::Format_RGB32);
        if (larger.isNull())
            return false;
        if (held_ > 0)
            std::memcpy(larger.bits(), window_.constBits(), std::size_t(held_ * window_.bytesPerLine()));
        window_ = std::move(larger);
    }
    for (int i = 0; i < count; ++i)
        std::memcpy(window_.scanLine(held_ + i), strip.constScanLine(i), std::size_t(width_) * sizeof(QRgb));
    held_ += count;
    received_ += count;
    bool written = true;
    if (way_ == StripWay::Edge)
        written = edgeRows(out);
    else if (way_ == StripWay::Emboss)
        written = embossRows(out, count);
    else
        written = mosaicRows(out);
    canvas_.image() = QImage();
    return written;
}

// A row takes its colour from itself, its right neighbour and the row below: every row but the
// last one held is decided (from colours the effect has not written yet), and the last one waits
// for the row below it. The picture's last row has the outside below, as on the whole canvas.
bool StripFilter::edgeRows(const Output& out)
{
    const int ready = received_ == height_ ? held_ : held_ - 1;
    if (ready <= 0)
        return true;
    Canvas& window = lend(held_);
    // A selection starting one pixel above and left of the window: the effect leaves that row and
    // column out, so its box is the window's top `ready` rows, full width.
    EdgeDraw(window, Selection{true, -1, -1, width_ + 1, ready + 1}, options_.EdgeLineColor, options_.EdgeBackColor,
             options_.EdgeThreshold);
    const bool written = out(window.constImage(), 0, ready);
    drop(ready);
    return written;
}

// A row's relief reads the gray of the row above as it was before the effect: the window starts with
// the previous strip's last row as it came, embossed again as the block's first row and not handed on.
bool StripFilter::embossRows(const Output& out, int count)
{
    const int above = held_ - count; // 1, or 0 for the first strip
    const bool last = received_ == height_;
    if (!last)
        saved_.assign(reinterpret_cast<const QRgb*>(window_.constScanLine(held_ - 1)),
                      reinterpret_cast<const QRgb*>(window_.constScanLine(held_ - 1)) + width_);
    Canvas& window = lend(held_);
    EmbossDraw(window, 0, 0, width_, held_);
    const bool written = out(window.constImage(), above, held_ - above);
    if (last) {
        drop(held_);
    } else {
        drop(held_ - 1);
        std::memcpy(window_.bits(), saved_.data(), std::size_t(width_) * sizeof(QRgb));
    }
    return written;
}

// Tile rows are drawn once every picture row of their spans has come, in picture order; rows above
// the span of the first tile row not drawn yet are final.
bool StripFilter::mosaicRows(const Output& out)
{
    const int size = options_.MosaicSize;
    const int style = options_.MosaicStyle;
    const int lastTileRow = (height_ - 1) / (size + 1);
    const std::int64_t taken = windowTop_ + held_;
    int last = nextTileRow_ - 1;
    while (last < lastTileRow && std::min<std::int64_t>(mosaicTileRowSpan(size, style, last + 1).last + 1, height_) <= taken)
        ++last;
    Canvas& window = lend(held_);
    if (last >= nextTileRow_) {
        MosaicBand(window, windowTop_, height_, size, style, nextTileRow_, last, fill_);
        nextTileRow_ = last + 1;
    }
    const std::int64_t end = nextTileRow_ > lastTileRow ? height_ : mosaicTileRowSpan(size, style, nextTileRow_).first;
    const int ready = int(std::clamp<std::int64_t>(end, windowTop_, taken) - windowTop_);
    if (ready == 0)
        return true;
    const bool written = out(window.constImage(), 0, ready);
    drop(ready);
    return written;
}

} // namespace quirn
