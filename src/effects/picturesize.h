// picturesize.h — the size a picture is resized to.
#pragma once

#include <QSize>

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

} // namespace quirn
