// emboss.cpp — emboss: a gray relief of how much lighter each pixel's left, upper and upper-left
// neighbours are than the pixel itself.
#include "effects/effects.h"
#include "effects/pixelrows.h"

#include <utility>
#include <vector>

namespace quirn {

namespace {

// Gray levels (red + green + blue) / 3, rounded (the sum is an integer, so there are no ties):
// (sum + 1) / 3, done as a multiply and shift that is exact for every sum up to 765.
void grayRow(const QRgb* px, std::int32_t* gray, int n)
{
    for (int i = 0; i < n; ++i) {
        const std::uint32_t p = px[i];
        const std::uint32_t sum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) + 1;
        gray[i] = std::int32_t((sum * 21846u) >> 16);
    }
}

inline QRgb reliefPixel(int v)
{
    v = v < 0 ? 0 : (v > 255 ? 255 : v);
    return 0xFF000000u | std::uint32_t(v) * 0x010101u;
}

// Relief of one block row from its gray levels and those of the row above (null for the block's
// first row, which uses only the left neighbour; the block's first column uses only the upper one).
void reliefRow(const std::int32_t* g, const std::int32_t* u, QRgb* out, int n)
{
    if (!u) {
        out[0] = reliefPixel(128);
        for (int i = 1; i < n; ++i)
            out[i] = reliefPixel(128 + g[i - 1] - g[i]);
        return;
    }
    out[0] = reliefPixel(128 + u[0] - g[0]);
    for (int i = 1; i < n; ++i)
        out[i] = reliefPixel(128 + g[i - 1] + u[i] + u[i - 1] - 3 * g[i]);
}

} // namespace

void EmbossDraw(Canvas& canvas, int left, int top, int width, int height)
{
    QImage& image = canvas.image();
    // The block leaves out the region's first column; only the part on the canvas is embossed.
    const fx::Box box = fx::clipBox(image, std::int64_t(left) + 1, top, std::int64_t(left) + width - 1,
                                    std::int64_t(top) + height - 1);
    if (box.empty())
        return;

    // Relief of a row needs the gray levels of that row and the one above, both taken before
    // either is written; two row buffers hold them.
    const int n = box.width();
    std::vector<std::int32_t> current(static_cast<std::size_t>(n)), above(static_cast<std::size_t>(n));
    const bool wide = fx::avx2Kernels();
    const auto gray = wide ? fx::avx2::embossGrayRow : grayRow;
    const auto relief = wide ? fx::avx2::embossReliefRow : reliefRow;
    const fx::Rows rows(image);
    for (int y = box.top; y <= box.bottom; ++y) {
        QRgb* out = rows[y] + box.left;
        gray(out, current.data(), n);
        relief(current.data(), y == box.top ? nullptr : above.data(), out, n);
        std::swap(current, above);
    }
    canvas.Refresh();
}

} // namespace quirn
