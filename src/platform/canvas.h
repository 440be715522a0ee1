// canvas.h — the drawing surface whose drawn image persists; every picture lives on one.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "transg32.h"

namespace quirn {

// Colour packed as red + 256*green + 65536*blue; -1 means "no pixel" (Point outside the canvas).
using ColorValue = std::int32_t;
constexpr ColorValue kNoPixel = -1;

constexpr ColorValue RGB(int r, int g, int b) { return r | (g << 8) | (b << 16); }
void SplitRGB(ColorValue value, std::int32_t& red, std::int32_t& green, std::int32_t& blue);
constexpr std::int32_t ClampByte(std::int32_t v) { return v >= 256 ? 255 : (v < 0 ? 0 : v); }

// ColorValue <-> the persistent image's 0xFFRRGGBB pixels. A value outside 0..0xFFFFFF
// (only -1 reaches drawing, from a sample taken outside the canvas) is drawn as its low 24 bits,
// so -1 draws white.
constexpr QRgb toPixel(ColorValue c)
{
    return 0xFF000000u | (std::uint32_t(c & 0xFF) << 16) | (std::uint32_t(c) & 0xFF00u) | ((std::uint32_t(c) >> 16) & 0xFFu);
}
constexpr ColorValue fromPixel(QRgb p)
{
    return ColorValue(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
}

enum class DrawMode : std::int16_t { Invert = 6, CopyPen = 13 };
enum class FillStyle : std::int16_t { Solid = 0, Transparent = 1 };

// Whole-image 32-bit pixel grid: rows 1..H hold the picture top to bottom, row 0 and column W
// carry no picture data. Each cell is blue, green, red, reserved (byte 0..3 of the quad).
struct PixelGrid {
    int width = 0;  // W
    int height = 0; // H
    std::vector<std::uint32_t> cells; // (H + 1) rows of (W + 1) cells

    void allocate(int w, int h);
    std::uint32_t& at(int row, int column) { return cells[std::size_t(row) * (width + 1) + column]; }
    std::uint32_t at(int row, int column) const { return cells[std::size_t(row) * (width + 1) + column]; }
};

// A new RGB32 image of width x height (both at least 1), its pixels not yet written; null when it
// cannot be allocated. A large one is offered to the kernel for huge pages: the first write to a
// fresh 24-megapixel picture then takes a few dozen page faults instead of some 24 000, which
// otherwise cost more than anything done with the pixels.
QImage newPictureImage(int width, int height);

// A picture box with a persistent image (RGB32), measured in pixels. Drawing clips to the canvas.
// Not a widget: CanvasView shows one on screen, and a conversion without windows uses it as is.
class Canvas {
public:
    explicit Canvas(int width = 1, int height = 1, ColorValue backColor = RGB(255, 255, 255));

    int ScaleWidth() const { return image_.width(); }
    int ScaleHeight() const { return image_.height(); }
    // Resizes the persistent image; the old content is kept at the top-left, the rest is BackColor.
    // Sizes below 1 become 1. Returns false (canvas unchanged) when the image cannot be allocated.
    bool resize(int width, int height);

    ColorValue BackColor() const { return backColor_; }
    void setBackColor(ColorValue c);
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool on) { autoSize_ = on; }

    // Assigns the background picture: with AutoSize the canvas first takes its size, then clear().
    void setPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }
    // Resets the persistent image to BackColor with the picture at (0, 0).
    void clear();

    // The persistent image at the moment of use: to read (never detaches a shared picture), and to write.
    const QImage& constImage() const { return image_; }
    QImage& image() { return image_; }
    // Readies the canvas for a picture decoded straight into it: no background picture, and an image
    // of that size whose every pixel the decoder is to write (the old one kept when it has the size,
    // else dropped first so that the new one can take over its memory). False when it cannot be had.
    bool prepareForPicture(int width, int height);
    // Exchanges the persistent image with `other`, a non-null RGB32 image whose size the canvas
    // takes: an undo hands a whole picture back without copying it.
    void swapImage(QImage& other);
    // Device context over the persistent image's pixels, for the pixel passes and the codec library.
    QuirnDC deviceContext();

    // Draws `picture` at (x1, y1), stretched to w1 x h1 when given (> 0); when w2 x h2 is given only
    // that part of the picture, from (x2, y2), is drawn.
    void PaintPicture(const QImage& picture, int x1, int y1, int w1 = -1, int h1 = -1, int x2 = 0, int y2 = 0,
                      int w2 = -1, int h2 = -1);

    ColorValue Point(int x, int y) const;
    void setPoint(int x, int y, ColorValue colour);
    // Fills the box with corners (x1,y1) and (x2,y2), both included, in the colour (ForeColor when none).
    void fillBox(int x1, int y1, int x2, int y2, std::optional<ColorValue> colour = std::nullopt);
    // Line (x1,y1)-(x2,y2), colour, B: outline in the colour, inside by FillStyle/FillColor.
    void LineB(int x1, int y1, int x2, int y2, ColorValue colour);
    // Circle centred at (x, y): pixels whose centre lies within `radius` are inside; the outline is
    // the inside pixels with a 4-neighbour outside. Inside filled with FillColor when FillStyle is Solid.
    void Circle(double x, double y, double radius, ColorValue colour);

    DrawMode drawMode() const { return drawMode_; }
    void setDrawMode(DrawMode m) { drawMode_ = m; }
    FillStyle fillStyle() const { return fillStyle_; }
    void setFillStyle(FillStyle s) { fillStyle_ = s; }
    ColorValue FillColor() const { return fillColor_; }
    void setFillColor(ColorValue c) { fillColor_ = c; }
    ColorValue ForeColor() const { return foreColor_; }
    void setForeColor(ColorValue c) { foreColor_ = c; }

    // Whole-image transfers; false (nothing changed) when the grid is smaller than the canvas.
    bool readPixels(PixelGrid& grid) const;
    bool writePixels(const PixelGrid& grid);

    // Shows the persistent image at once on whatever view shows this canvas.
    void Refresh();
    // Called after the canvas's own drawing operations and on Refresh; a view repaints from it.
    void setChangedHandler(std::function<void(bool refresh)> handler) { changed_ = std::move(handler); }

private:
    void fillSpan(int y, int x1, int x2, QRgb pixel); // clipped, honours DrawMode
    void notify(bool refresh);

    QImage image_;
    QImage picture_;
    ColorValue backColor_;
    bool autoSize_ = false;
    DrawMode drawMode_ = DrawMode::CopyPen;
    FillStyle fillStyle_ = FillStyle::Transparent;
    ColorValue fillColor_ = 0;
    ColorValue foreColor_ = 0;
    std::function<void(bool)> changed_;
};

} // namespace quirn
