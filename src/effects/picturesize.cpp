// picturesize.cpp — the resize size rules.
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
    if (fillsBox(s))
        return resizePlan(size, s).kept.size();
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

ResizePlan resizePlan(QSize size, const ResizeSettings& s)
{
    if (!fillsBox(s) || size.width() <= 0 || size.height() <= 0) {
        const QSize scaled = resizedSize(size, s);
        return {scaled, QRect(QPoint(0, 0), scaled)};
    }
    const std::int64_t w = size.width(), h = size.height(), bw = s.width, bh = s.height;
    std::int64_t tw = 0, th = 0;
    // The side that reaches the box last decides: height when W / w <= H / h.
    if (bw * h <= bh * w) {
        th = bh;
        tw = std::max(bw, roundedRatio(w, bh, h));
    } else {
        tw = bw;
        th = std::max(bh, roundedRatio(h, bw, w));
    }
    if (s.shrinkOnly && (tw > w || th > h)) {
        tw = w;
        th = h;
    }
    const QSize scaled(atLeastOne(tw), atLeastOne(th));
    const int keptW = int(std::min<std::int64_t>(bw, scaled.width())), keptH = int(std::min<std::int64_t>(bh, scaled.height()));
    const int spareW = scaled.width() - keptW, spareH = scaled.height() - keptH;
    int x = spareW / 2, y = spareH / 2;
    switch (s.anchor) {
    case Anchor::Centre: break;
    case Anchor::Top: y = 0; break;
    case Anchor::Bottom: y = spareH; break;
    case Anchor::Left: x = 0; break;
    case Anchor::Right: x = spareW; break;
    case Anchor::TopLeft: x = 0; y = 0; break;
    case Anchor::TopRight: x = spareW; y = 0; break;
    case Anchor::BottomLeft: x = 0; y = spareH; break;
    case Anchor::BottomRight: x = spareW; y = spareH; break;
    }
    return {scaled, QRect(x, y, keptW, keptH)};
}

} // namespace quirn
