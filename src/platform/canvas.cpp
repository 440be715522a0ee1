// canvas.cpp — persistent-image drawing operations, all on scanlines of the RGB32 image.
#include "platform/canvas.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quirn {

// Takes the three bytes of a ColorValue apart: RGB(10, 20, 30) is 10 + 20*256 + 30*65536 =
// 1971210, which splits back to red 10, green 20 and blue 30.
void SplitRGB(ColorValue value, std::int32_t& red, std::int32_t& green, std::int32_t& blue)
{
    red = value & 255;
    green = (value / 256) & 255;
    blue = (value / 65536) & 255;
}

void PixelGrid::allocate(int w, int h)
{
    width = w;
    height = h;
    // Zeroes (h + 1) x (w + 1) cells, the layout that at() and the pixel transfers index, so a 3 x
    // 2 grid holds 12 cells; the sizes are widened to size_t before multiplying so a large picture
    // cannot overflow int.
    cells.assign(std::size_t(h + 1) * std::size_t(w + 1), 0u);
}

QImage newPictureImage(int width, int height)
{
    // Sizes below 1 become 1, so a zero or negative request still gives a usable image.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
#if defined(MADV_HUGEPAGE)
    // Only the whole 2 MiB pages inside the buffer; nothing has touched it yet, so they can be huge.
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    // Only a buffer of at least two huge pages (4 MiB) is advised.
    if (!image.isNull() && std::size_t(image.sizeInBytes()) >= 2 * huge) {
        const auto start = reinterpret_cast<std::uintptr_t>(image.bits());
        // Rounds the start up and the end down to 2 MiB boundaries: a 5 MiB buffer at 0x100100
        // gives first 0x200000 and end 0x600000, so two whole pages are advised.
        const std::uintptr_t first = (start + huge - 1) & ~(huge - 1);
        const std::uintptr_t end = (start + std::uintptr_t(image.sizeInBytes())) & ~(huge - 1);
        if (first < end)
            madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
#endif
    return image;
}

Canvas::Canvas(int width, int height, ColorValue backColor)
    : image_(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32), backColor_(backColor)
{
    // The new QImage's pixels are unset, so the canvas starts as all BackColor.
    image_.fill(toPixel(backColor_));
}

bool Canvas::resize(int width, int height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Same size: no new buffer and no change notification.
    if (width == image_.width() && height == image_.height())
        return true;
    QImage resized = newPictureImage(width, height);
    if (resized.isNull())
        return false;
    // newPictureImage leaves pixels unwritten, so the whole image takes BackColor before the old
    // overlap is copied in.
    resized.fill(toPixel(backColor_));
    // Only the overlap is copied, 4 bytes per RGB32 pixel: going from 100 x 50 to 80 x 60 copies
    // 50 rows of 320 bytes, and the 10 new rows stay BackColor.
    const int rows = std::min(height, image_.height());
    const std::size_t bytes = std::size_t(std::min(width, image_.width())) * 4;
    for (int y = 0; y < rows; ++y)
        std::memcpy(resized.scanLine(y), image_.constScanLine(y), bytes);
    image_ = std::move(resized);
    notify(false);
    return true;
}

void Canvas::setBackColor(ColorValue c)
{
    backColor_ = c;
}

void Canvas::setPicture(const QImage& picture)
{
    // A picture with transparency keeps it, so clear() shows BackColor through it.
    if (picture.isNull())
        picture_ = QImage();
    else
        picture_ = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                      : QImage::Format_RGB32);
    // Resizing comes before clear() so the picture is drawn on the canvas at its new size.
    if (autoSize_ && !picture_.isNull())
        resize(picture_.width(), picture_.height());
    clear();
}

void Canvas::clear()
{
    image_.fill(toPixel(backColor_));
    // A picture with alpha is composited over the BackColor fill; an opaque one is copied row by
    // row, clipped to the smaller width and height.
    if (!picture_.isNull() && picture_.hasAlphaChannel()) {
        QPainter painter(&image_);
        painter.drawImage(0, 0, picture_);
    } else if (!picture_.isNull()) {
        const int rows = std::min(image_.height(), picture_.height());
        const std::size_t bytes = std::size_t(std::min(image_.width(), picture_.width())) * 4;
        for (int y = 0; y < rows; ++y)
            std::memcpy(image_.scanLine(y), picture_.constScanLine(y), bytes);
    }
    notify(false);
}

bool Canvas::prepareForPicture(int width, int height)
{
    // Dropping the background picture keeps a later clear() from painting it over the decoded
    // pixels.
    if (!picture_.isNull())
        setPicture(QImage());
    if (image_.width() == width && image_.height() == height)
        return true;
    // Shrinking to 1 x 1 first frees the old buffer before the new one is allocated.
    resize(1, 1);
    QImage fresh = newPictureImage(width, height);
    if (fresh.isNull())
        return false;
    // After the swap `fresh` holds the 1 x 1 image, which is released when it goes out of scope.
    swapImage(fresh);
    return true;
}

void Canvas::swapImage(QImage& other)
{
    // Swaps the buffers without copying pixels, then tells the view.
    image_.swap(other);
    notify(false);
}

QuirnDC Canvas::deviceContext()
{
    QuirnDC dc;
    // The context points into image_'s current buffer, so it holds only until resize, swapImage or
    // prepareForPicture replaces that buffer.
    dc.bits = image_.bits();
    dc.width = image_.width();
    dc.height = image_.height();
    dc.bytes_per_line = int32_t(image_.bytesPerLine());
    dc.pixel_format = QUIRN_DC_BGRX32;
    return dc;
}

void Canvas::PaintPicture(const QImage& picture, int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2)
{
    if (picture.isNull())
        return;
    // A width or height of 0 or less means the rest of the picture from (x2, y2); a target size of
    // 0 or less means the source size, so nothing is stretched.
    QRect source(x2, y2, w2 > 0 ? w2 : picture.width() - x2, h2 > 0 ? h2 : picture.height() - y2);
    QRect target(x1, y1, w1 > 0 ? w1 : source.width(), h1 > 0 ? h1 : source.height());
    // The memcpy path needs no stretching, a source starting at (0, 0), RGB32 pixels and a picture
    // other than the canvas itself.
    if (target == QRect(x1, y1, source.width(), source.height()) && source.topLeft() == QPoint(0, 0)
        && picture.format() == QImage::Format_RGB32 && &picture != &image_) {
        // Unstretched copy: straight scanline moves (the snapshot and undo path).
        const QRect clip = target.intersected(image_.rect()).intersected(QRect(x1, y1, picture.width(), picture.height()));
        // Rows and columns come out clipped to both canvas and picture: a 10-pixel-wide picture at
        // x1 = -5 copies 5 pixels to column 0 from picture column 5.
        for (int y = clip.top(); y <= clip.bottom(); ++y)
            std::memcpy(image_.scanLine(y) + std::size_t(clip.left()) * 4,
                        picture.constScanLine(y - y1) + std::size_t(clip.left() - x1) * 4, std::size_t(clip.width()) * 4);
    } else {
        // Drawing the canvas onto itself goes through a copy, since the painter would otherwise
        // read pixels it is overwriting.
        const QImage copy = (&picture == &image_) ? picture.copy() : picture;
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, copy, source);
    }
    notify(false);
}

ColorValue Canvas::Point(int x, int y) const
{
    // Outside the canvas gives kNoPixel (-1), which toPixel later draws as white.
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return kNoPixel;
    return fromPixel(reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x]);
}

void Canvas::fillSpan(int y, int x1, int x2, QRgb pixel)
{
    if (y < 0 || y >= image_.height())
        return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, image_.width() - 1);
    if (x1 > x2)
        return;
    QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    // Invert flips the colour bits and leaves alpha at 0xFF; the pixel argument is not used in
    // this mode.
    if (drawMode_ == DrawMode::Invert) {
        for (int x = x1; x <= x2; ++x)
            row[x] ^= 0x00FFFFFFu;
    } else {
        std::fill(row + x1, row + x2 + 1, pixel);
    }
}

void Canvas::setPoint(int x, int y, ColorValue colour)
{
    fillSpan(y, x, x, toPixel(colour));
    notify(false);
}

void Canvas::fillBox(int x1, int y1, int x2, int y2, std::optional<ColorValue> colour)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    const QRgb pixel = toPixel(colour.value_or(foreColor_));
    // Rows are clipped here and columns in fillSpan.
    for (int y = std::max(y1, 0); y <= std::min(y2, image_.height() - 1); ++y)
        fillSpan(y, x1, x2, pixel);
    notify(false);
}

void Canvas::LineB(int x1, int y1, int x2, int y2, ColorValue colour)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    const QRgb outline = toPixel(colour);
    // An inside exists only when the corners are at least 2 apart: x1 = 0, x2 = 1 leaves no inside
    // pixels.
    if (fillStyle_ == FillStyle::Solid && x2 - x1 >= 2 && y2 - y1 >= 2) {
        const QRgb inside = toPixel(fillColor_);
        for (int y = std::max(y1 + 1, 0); y <= std::min(y2 - 1, image_.height() - 1); ++y)
            fillSpan(y, x1 + 1, x2 - 1, inside);
    }
    fillSpan(y1, x1, x2, outline);
    // A one-row or one-column box is not drawn twice, which under Invert would flip its pixels
    // back.
    if (y2 != y1)
        fillSpan(y2, x1, x2, outline);
    for (int y = std::max(y1 + 1, 0); y <= std::min(y2 - 1, image_.height() - 1); ++y) {
        fillSpan(y, x1, x1, outline);
        if (x2 != x1)
            fillSpan(y, x2, x2, outline);
    }
    notify(false);
}

void Canvas::Circle(double cx, double cy, double radius, ColorValue colour)
{
    // The negated test also turns away a NaN radius.
    if (!(radius >= 0) || !std::isfinite(cx) || !std::isfinite(cy))
        return;
    // Half-width of the inside on the row whose pixel centres lie at y + 0.5.
    auto span = [&](int y, int& left, int& right) {
        const double dy = (y + 0.5) - cy;
        const double h2 = radius * radius - dy * dy;
        if (h2 < 0)
            return false;
        const double h = std::sqrt(h2);
        // Picks the pixels whose centres x + 0.5 fall within cx ± h: for cx = cy = 5, radius 2 and
        // row 5, h is about 1.936, so the span is 3..6.
        left = int(std::ceil(cx - h - 0.5));
        right = int(std::floor(cx + h - 0.5));
        return left <= right;
    };
    const QRgb outline = toPixel(colour);
    const QRgb inside = toPixel(fillColor_);
    // One row of margin beyond the circle's extent keeps rounding from losing an edge row.
    const int top = std::max(int(std::floor(cy - radius)) - 1, 0);
    const int bottom = std::min(int(std::ceil(cy + radius)) + 1, image_.height() - 1);
    for (int y = top; y <= bottom; ++y) {
        int l, r;
        if (!span(y, l, r))
            continue;
        // The defaults form empty spans when the row above or below has no inside.
        int ul = 0, ur = -1, dl = 0, dr = -1;
        const bool hasUp = span(y - 1, ul, ur);
        const bool hasDown = span(y + 1, dl, dr);
        // A pixel is on the outline when its left/right or up/down neighbour is outside.
        const int innerL = std::max(hasUp ? ul : r + 1, hasDown ? dl : r + 1);
        const int innerR = std::min(hasUp ? ur : l - 1, hasDown ? dr : l - 1);
        // The row's own end pixels stay outline, since their left or right neighbour is outside.
        const int fillL = std::max(l + 1, innerL);
        const int fillR = std::min(r - 1, innerR);
        if (fillStyle_ == FillStyle::Solid && fillL <= fillR)
            fillSpan(y, fillL, fillR, inside);
        // The inside and the two outline pieces never overlap, so each pixel is written once even
        // under Invert.
        if (fillL > fillR) {
            fillSpan(y, l, r, outline);
        } else {
            fillSpan(y, l, fillL - 1, outline);
            fillSpan(y, fillR + 1, r, outline);
        }
    }
    notify(false);
}

bool Canvas::readPixels(PixelGrid& grid) const
{
    const int w = image_.width(), h = image_.height();
    // Checking the cell count keeps at() within the vector, whatever the width and height fields
    // claim.
    if (grid.width < w || grid.height < h || grid.cells.size() < std::size_t(h + 1) * std::size_t(grid.width + 1))
        return false;
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        // Picture row y goes to grid row y + 1; row 0 is left untouched.
        std::uint32_t* out = &grid.at(y + 1, 0);
        for (int x = 0; x < w; ++x)
            out[x] = row[x] & 0x00FFFFFFu; // blue, green, red, reserved 0
    }
    return true;
}

bool Canvas::writePixels(const PixelGrid& grid)
{
    const int w = image_.width(), h = image_.height();
    if (grid.width < w || grid.height < h || grid.cells.size() < std::size_t(h + 1) * std::size_t(grid.width + 1))
        return false;
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
        // The row stride is the grid's width + 1, so a grid wider than the canvas is read
        // correctly.
        const std::uint32_t* in = grid.cells.data() + std::size_t(y + 1) * (grid.width + 1);
        for (int x = 0; x < w; ++x)
            row[x] = 0xFF000000u | in[x];
    }
    // Unlike the drawing operations, a whole-image write asks for an immediate refresh.
    Refresh();
    return true;
}

void Canvas::Refresh()
{
    notify(true);
}

void Canvas::notify(bool refresh)
{
    // Without a handler the change goes unreported.
    if (changed_)
        changed_(refresh);
}

} // namespace quirn
