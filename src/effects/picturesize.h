// picturesize.h — the size a picture is resized to.
#pragma once

#include <QRect>
#include <QSize>

#include <array>
#include <utility>

namespace quirn {

enum class ResizeMode { None, LongSide, Width, Height, Box, Percent };

// Where a picture that fills a box is cut: the part of it kept lies against this side or corner.
enum class Anchor { Centre, Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight };
// The words quirn-convert --anchor and quirn.ini take, in the order of Anchor.
constexpr std::array<std::pair<Anchor, const char*>, 9> kAnchorWords{{
    {Anchor::Centre, "centre"},
    {Anchor::Top, "top"},
    {Anchor::Bottom, "bottom"},
    {Anchor::Left, "left"},
    {Anchor::Right, "right"},
    {Anchor::TopLeft, "top-left"},
    {Anchor::TopRight, "top-right"},
    {Anchor::BottomLeft, "bottom-left"},
    {Anchor::BottomRight, "bottom-right"},
}};

struct ResizeSettings {
    ResizeMode mode = ResizeMode::None;
    int width = 1600;    // long side, width, or the box's width, in pixels
    int height = 1200;   // height, or the box's height, in pixels
    double percent = 50; // 1..1000, up to three decimals
    bool shrinkOnly = true; // a picture already within the size keeps it
    // Box mode only: the picture covers the box (scaled so that both sides reach it) and what
    // overflows is cut off at the anchor, so the output is the box's size.
    bool fill = false;
    Anchor anchor = Anchor::Centre;

    bool operator==(const ResizeSettings&) const = default;
};

// Limits of the numbers users give.
constexpr int kMaxResizePixels = 100000;
constexpr double kMinResizePercent = 1;
constexpr double kMaxResizePercent = 1000;

// The size a w × h picture takes. The aspect ratio is kept: the side the mode does not name follows
// in proportion, rounded to the nearest pixel with a tie going to the even one, and never below 1.
// With shrinkOnly, a picture that would grow keeps its size. Mode None gives the size unchanged.
// With fill, the size of the part kept (see resizePlan).
QSize resizedSize(QSize size, const ResizeSettings& settings);

// How a w × h picture is resized: scaled to `scaled`, of which the part `kept` is the output. Without
// fill (or outside Box mode) kept is the whole scaled picture. With fill the picture is scaled by the
// larger of the two ratios so that it covers the box, rounded as above, and kept is the box placed
// at the anchor (centred: the spare pixels halved, rounded down). With shrinkOnly, a picture that
// would grow keeps its size and is only cut where it overflows the box.
struct ResizePlan {
    QSize scaled;
    QRect kept;
    bool operator==(const ResizePlan&) const = default;
    bool cuts() const { return kept != QRect(QPoint(0, 0), scaled); }
};
ResizePlan resizePlan(QSize size, const ResizeSettings& settings);

// Whether the settings fill a box (fill is asked and the mode is Box).
inline bool fillsBox(const ResizeSettings& s)
{
    return s.fill && s.mode == ResizeMode::Box;
}

} // namespace quirn
