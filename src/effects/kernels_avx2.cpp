// kernels_avx2.cpp — the row kernels of the tone filters, edge extraction and emboss for
// processors with AVX2, eight pixels at a time, giving the same pixels as the baseline kernels.
// This file alone is compiled for AVX2 and is only called after a processor check; it includes
// no header with inline functions, so no AVX2 copy of shared code can reach other callers.
#if defined(__AVX2__)

#include <immintrin.h>

#include <cstdint>

#include "effects/kernels.h"

namespace quirn::fx::avx2 {

namespace {

// See grayLanes in tonerows.cpp: round((299 r + 587 g + 114 b) / 1000) away from ties, ties flagged.
inline __m256i grayLanes(__m256i p, __m256i& ties)
{
    // Blue and green as the two 16-bit halves of each lane, red alone in the low half.
    const __m256i blueGreen = _mm256_shuffle_epi8(
        p, _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1, 0, -1, 1, -1, 4, -1, 5, -1, 8, -1,
                            9, -1, 12, -1, 13, -1));
    // Red is moved alone into the low 16 bits of each lane, so the madd with 299 below gives 299 r
    // while the upper half contributes nothing.
    const __m256i red = _mm256_shuffle_epi8(
        p, _mm256_setr_epi8(2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1, 2, -1, -1, -1, 6, -1, -1, -1,
                            10, -1, -1, -1, 14, -1, -1, -1));
    // The madd with 114 in the low half and 587 in the high half gives 114 b + 587 g per lane; the
    // sum v is at most 255000.
    const __m256i v = _mm256_add_epi32(_mm256_madd_epi16(blueGreen, _mm256_set1_epi32(114 | (587 << 16))),
                                       _mm256_madd_epi16(red, _mm256_set1_epi32(299)));
    const __m256i x = _mm256_add_epi32(v, _mm256_set1_epi32(500));
    // floor(x / 1000) is taken as floor((x >> 3) / 125). x >> 3 is at most 31937 and fits the low
    // 16 bits. Multiplying by 33555 and shifting 22 in total (16 in mulhi, 6 here) errs by under
    // 0.005, which is too little to cross an integer. Example: v 1499 gives x 1999, eighth 249 and
    // q 1.
    const __m256i eighth = _mm256_srli_epi32(x, 3);
    const __m256i q = _mm256_srli_epi32(_mm256_mulhi_epu16(eighth, _mm256_set1_epi32(33555)), 6);
    // A lane is flagged when x is an exact multiple of 1000, meaning v ended in 500. Example: q 1
    // times 1000 is not 1999, so v 1499 is not flagged.
    ties = _mm256_cmpeq_epi32(x, _mm256_madd_epi16(q, _mm256_set1_epi32(1000)));
    return q;
}

// A 0..255 value in each lane copied to the lane's red, green and blue bytes.
inline __m256i spreadGray(__m256i v)
{
    // Index -1 zeroes byte 3, so only the low byte of each lane counts, and values must already be
    // 0..255.
    return _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1, 0, 0, 0, -1, 4,
                                                   4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1));
}

template <int T>
void toneRowT(std::uint32_t* px, int n)
{
    // XOR with this mask inverts red, green and blue but keeps alpha. Cobalt inverts the input and
    // the output around the sepia step.
    const __m256i flip = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + i));
        const __m256i p = T == kToneCobalt ? _mm256_xor_si256(in, flip) : in;
        __m256i ties;
        const __m256i g = grayLanes(p, ties);
        __m256i out;
        if constexpr (T == kToneGray) {
            out = _mm256_or_si256(spreadGray(g), opaque);
        } else {
            // Sepia gives red g + 30 capped at 255, green g, and blue g - 30 floored at 0.
            // Example: g 240 gives red 255, green 240, blue 210.
            const __m256i red = _mm256_min_epi32(_mm256_add_epi32(g, _mm256_set1_epi32(30)), _mm256_set1_epi32(255));
            const __m256i blue = _mm256_max_epi32(_mm256_sub_epi32(g, _mm256_set1_epi32(30)), _mm256_setzero_si256());
            out = _mm256_or_si256(_mm256_or_si256(blue, _mm256_slli_epi32(g, 8)), _mm256_or_si256(_mm256_slli_epi32(red, 16), opaque));
            if constexpr (T == kToneCobalt)
                out = _mm256_xor_si256(out, flip);
        }
        // The whole vector is stored first; the flagged lanes are then overwritten by tonePixel
        // from `in`, the pixel before any inversion, because tonePixel applies tone T itself.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + i), out);
        // movemask takes the sign bit of each 32-bit lane, giving one bit per pixel.
        const int tieMask = _mm256_movemask_ps(_mm256_castsi256_ps(ties));
        if (tieMask != 0) {
            alignas(32) std::uint32_t original[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(original), in);
            for (int lane = 0; lane < 8; ++lane)
                if (tieMask & (1 << lane))
                    px[i + lane] = tonePixel(original[lane], T);
        }
    }
    // Pixels past the last full group of eight go through tonePixel.
    for (; i < n; ++i)
        px[i] = tonePixel(px[i], T);
}

// Squared RGB distances of eight pixel pairs (channels only). The unpacks and shuffles work within
// each 128-bit half, so the lanes come out in pixel order.
inline __m256i distances(__m256i a, __m256i b)
{
    const __m256i zero = _mm256_setzero_si256();
    // The 16-bit differences are -255..255. Each madd pair sums to at most 130050, and a pixel's
    // total to 195075, so 32-bit lanes hold them.
    const __m256i dLow = _mm256_sub_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero));
    const __m256i dHigh = _mm256_sub_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero));
    // madd leaves b² + g² and r² + a² per pixel. Callers mask alpha to zero, so the second term is
    // r² alone.
    const __m256 sLow = _mm256_castsi256_ps(_mm256_madd_epi16(dLow, dLow));
    const __m256 sHigh = _mm256_castsi256_ps(_mm256_madd_epi16(dHigh, dHigh));
    // The even and odd lanes of sLow and sHigh are added pairwise within each 128-bit half, giving
    // one sum per pixel.
    return _mm256_add_epi32(_mm256_castps_si256(_mm256_shuffle_ps(sLow, sHigh, _MM_SHUFFLE(2, 0, 2, 0))),
                            _mm256_castps_si256(_mm256_shuffle_ps(sLow, sHigh, _MM_SHUFFLE(3, 1, 3, 1))));
}

inline int squaredDistance(std::uint32_t a, std::uint32_t b)
{
    const int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
    const int db = int(a & 0xFF) - int(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

inline std::uint32_t reliefPixel(int v)
{
    v = v < 0 ? 0 : (v > 255 ? 255 : v);
    return 0xFF000000u | std::uint32_t(v) * 0x010101u;
}

} // namespace

// Any tone other than gray or sepia takes the cobalt path.
void toneRow(std::uint32_t* px, int n, int tone)
{
    if (tone == kToneGray)
        toneRowT<kToneGray>(px, n);
    else if (tone == kToneSepia)
        toneRowT<kToneSepia>(px, n);
    else
        toneRowT<kToneCobalt>(px, n);
}

void edgeRow(const std::uint32_t* cur, const std::uint32_t* below, std::uint32_t* out, int n, std::uint32_t line,
             std::uint32_t back, int threshold)
{
    // Alpha is masked off so that distances compare only colour.
    const __m256i mask = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i limit = _mm256_set1_epi32(threshold);
    const __m256i lineV = _mm256_set1_epi32(int(line));
    const __m256i backV = _mm256_set1_epi32(int(back));
    int i = 0;
    // cur is read at i + 1, so it must hold n + 1 readable entries.
    for (; i + 8 <= n; i += 8) {
        const __m256i c = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cur + i)), mask);
        const __m256i r = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cur + i + 1)), mask);
        const __m256i d = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + i)), mask);
        // The comparison is strict. Example with threshold 450: differences of 12, 12 and 12 give
        // 432, no edge; 13, 12 and 12 give 457, an edge.
        const __m256i edge = _mm256_or_si256(_mm256_cmpgt_epi32(distances(c, r), limit), _mm256_cmpgt_epi32(distances(c, d), limit));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_blendv_epi8(backV, lineV, edge));
    }
    for (; i < n; ++i)
        out[i] = (squaredDistance(cur[i], cur[i + 1]) > threshold || squaredDistance(cur[i], below[i]) > threshold) ? line
                                                                                                                    : back;
}

void embossGrayRow(const std::uint32_t* px, std::int32_t* gray, int n)
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i one = _mm256_set1_epi32(1);
    // 21846 is about 65536 / 3. With sum at most 766 in the low half and 0 above it, mulhi gives
    // (sum * 21846) >> 16, matching grayRow. Example: a sum of 3 plus 1 is 4, which gives 1.
    const __m256i third = _mm256_set1_epi32(21846);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + i));
        const __m256i sum = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_and_si256(p, byte), _mm256_and_si256(_mm256_srli_epi32(p, 8), byte)),
            _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(p, 16), byte), one));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(gray + i), _mm256_mulhi_epu16(sum, third));
    }
    for (; i < n; ++i) {
        const std::uint32_t p = px[i];
        gray[i] = std::int32_t(((((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) + 1) * 21846u) >> 16);
    }
}

void embossReliefRow(const std::int32_t* g, const std::int32_t* above, std::uint32_t* out, int n)
{
    if (n <= 0)
        return;
    if (!above) {
        out[0] = reliefPixel(128);
        for (int i = 1; i < n; ++i)
            out[i] = reliefPixel(128 + g[i - 1] - g[i]);
        return;
    }
    // The first column has no left neighbour, so it uses only the one above.
    out[0] = reliefPixel(128 + above[0] - g[0]);
    const __m256i base = _mm256_set1_epi32(128);
    const __m256i top = _mm256_set1_epi32(255);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    int i = 1;
    // The vector loop starts at column 1, because it reads g and above at i - 1.
    for (; i + 8 <= n; i += 8) {
        const __m256i cur = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g + i));
        const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g + i - 1));
        const __m256i up = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(above + i));
        const __m256i upLeft = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(above + i - 1));
        __m256i v = _mm256_add_epi32(_mm256_add_epi32(base, left), _mm256_add_epi32(up, upLeft));
        v = _mm256_sub_epi32(v, _mm256_add_epi32(cur, _mm256_add_epi32(cur, cur)));
        // The value is clamped to 0..255 before spreadGray, which copies only the low byte.
        // Example: left, up and up-left 100 with cur 90 give 128 + 300 - 270 = 158.
        v = _mm256_min_epi32(_mm256_max_epi32(v, zero), top);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(spreadGray(v), opaque));
    }
    for (; i < n; ++i)
        out[i] = reliefPixel(128 + g[i - 1] + above[i] + above[i - 1] - 3 * g[i]);
}

} // namespace quirn::fx::avx2

#endif
