// picturesize.h — the size a picture is resized to, and turning a picture upright by its EXIF orientation.
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>

namespace quirn {

enum class ResizeMode { None, LongSide, Width, Height, Box, Percent };

struct ResizeSettings {
    ResizeMode mode = ResizeMode::None;
    int width = 1600;    // long side, width, or the box's width, in pixels
    int height = 1200;   // height, or the box's height, in pixels
    double percent = 50; // 1..1000, up to three decimals
    bool shrinkOnly = true; // a picture already within the size keeps it

    bool operator==(const ResizeSettings&) const = default;
};

// Limits of the numbers users give.
constexpr int kMaxResizePixels = 100000;
constexpr double kMinResizePercent = 1;
constexpr double kMaxResizePercent = 1000;

// The size a w × h picture takes. The aspect ratio is kept: the side the mode does not name follows
// in proportion, rounded to the nearest pixel with a tie going to the even one, and never below 1.
// With shrinkOnly, a picture that would grow keeps its size. Mode None gives the size unchanged.
QSize resizedSize(QSize size, const ResizeSettings& settings);

// EXIF orientation 1..8: how the stored rows must be turned for the picture to stand upright.
// Values outside 1..8 count as 1.
int normalOrientation(int orientation);
// Whether the orientation swaps width and height (5..8: a transpose is involved).
bool orientationSwapsSides(int orientation);
// Row `row` of the upright picture, from the stored picture (32 bits a pixel).
void orientedRow(const QImage& stored, int orientation, int row, std::uint32_t* out);
// The picture turned upright.
QImage orientedPicture(const QImage& picture, int orientation);

} // namespace quirn
