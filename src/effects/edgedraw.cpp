// edgedraw.cpp — edge extraction: pixels differing from their right or lower neighbour take the
// line colour, all others the background colour.
#include "effects/effects.h"
#include "effects/pixelrows.h"

#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quirn {

namespace {

// A neighbour outside the canvas reads as -1, whose channels are red 255, green 0, blue 0.
constexpr QRgb kOutside = 0x00FF0000u;
constexpr QRgb kChannels = 0x00FFFFFFu;

inline int squaredDistance(QRgb a, QRgb b)
{
    const int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
    const int db = int(a & 0xFF) - int(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

#if defined(__SSE2__)
// Squared RGB distances of four pixel pairs (channels only) as 32-bit lanes.
inline __m128i distances(__m128i a, __m128i b)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i dLow = _mm_sub_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i dHigh = _mm_sub_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    // Per pixel: (blue² + green², red² + 0) as two 32-bit lanes; add each pair.
    const __m128 sLow = _mm_castsi128_ps(_mm_madd_epi16(dLow, dLow));
    const __m128 sHigh = _mm_castsi128_ps(_mm_madd_epi16(dHigh, dHigh));
    return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(sLow, sHigh, _MM_SHUFFLE(2, 0, 2, 0))),
                         _mm_castps_si128(_mm_shuffle_ps(sLow, sHigh, _MM_SHUFFLE(3, 1, 3, 1))));
}
#endif

// Decides n pixels: cur holds their colours and one more (the right neighbour of the last),
// below the colours of the row beneath; all are colours from before the effect.
void edgeRow(const QRgb* cur, const QRgb* below, QRgb* out, int n, QRgb line, QRgb back, int threshold)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(int(kChannels));
    const __m128i limit = _mm_set1_epi32(threshold);
    const __m128i lineV = _mm_set1_epi32(int(line));
    const __m128i backV = _mm_set1_epi32(int(back));
    for (; i + 4 <= n; i += 4) {
        const __m128i c = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i)), mask);
        const __m128i r = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i + 1)), mask);
        const __m128i d = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(below + i)), mask);
        const __m128i edge = _mm_or_si128(_mm_cmpgt_epi32(distances(c, r), limit), _mm_cmpgt_epi32(distances(c, d), limit));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(_mm_and_si128(edge, lineV), _mm_andnot_si128(edge, backV)));
    }
#endif
    for (; i < n; ++i)
        out[i] = (squaredDistance(cur[i], cur[i + 1]) > threshold || squaredDistance(cur[i], below[i]) > threshold)
            ? line
            : back;
}

} // namespace

void EdgeDraw(Canvas& canvas, const Selection& selection, ColorValue lineColor, ColorValue backColor, int threshold)
{
    QImage& image = canvas.image();
    const int w = image.width();
    const int h = image.height();
    // With a selection its first column and first row are left out.
    const fx::Box box = selection.shown
        ? fx::clipBox(image, std::int64_t(selection.left) + 1, std::int64_t(selection.top) + 1,
                      std::int64_t(selection.left) + selection.width - 1, std::int64_t(selection.top) + selection.height - 1)
        : fx::clipBox(image, 0, 0, w - 1, h - 1);
    if (box.empty())
        return;

    // Every pixel is decided from the colours before the effect: its own row is copied before it is
    // written, and the row beneath is still unwritten when the row above is decided.
    const int n = box.width();
    std::vector<QRgb> current(std::size_t(n) + 1);
    std::vector<QRgb> outsideRow;
    const fx::Rows rows(image);
    const QRgb line = toPixel(lineColor);
    const QRgb back = toPixel(backColor);
    const auto decide = fx::avx2Kernels() ? fx::avx2::edgeRow : edgeRow;
    for (int y = box.top; y <= box.bottom; ++y) {
        QRgb* row = rows[y];
        std::copy(row + box.left, row + box.right + 1, current.begin());
        current[std::size_t(n)] = box.right + 1 < w ? row[box.right + 1] : kOutside;
        const QRgb* below;
        if (y + 1 < h) {
            below = rows[y + 1] + box.left;
        } else {
            outsideRow.assign(std::size_t(n), kOutside);
            below = outsideRow.data();
        }
        decide(current.data(), below, row + box.left, n, line, back, threshold);
    }
    canvas.Refresh();
}

} // namespace quirn
