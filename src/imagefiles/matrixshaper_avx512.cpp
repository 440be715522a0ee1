// matrixshaper_avx512.cpp — a matrix-shaper profile's pixels into sRGB 64 at a time with AVX-512, built only for processors that have it.
#include "imagefiles/matrixshaper.h"

// Compiled with AVX-512 switched on only where the build targets x86-64 (see the build file).
#if defined(__AVX512BW__) && defined(__AVX512VBMI__)
// GCC 12's AVX-512 intrinsics start their results from _mm512_undefined_epi32(), which it then warns of.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

namespace quirn {

void turnPixelsOneByOne(const MatrixShaperTables& tables, quint32* pixels, std::size_t count);

namespace {

// table[index] for 64 byte indices, from a 256-byte table held in four registers: two permutes of
// 128 bytes each, the index's top bit choosing between them. No gathers, which are slow on many processors.
inline __m512i lookUp(const std::uint8_t* table, __m512i index)
{
    const __m512i low = _mm512_permutex2var_epi8(_mm512_load_si512(table), index, _mm512_load_si512(table + 64));
    const __m512i high = _mm512_permutex2var_epi8(_mm512_load_si512(table + 128), index, _mm512_load_si512(table + 192));
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

// One channel's byte of 64 pixels (four registers of 16), in pixel order: `offset` 0 blue, 1 green, 2 red.
inline __m512i channel(const __m512i* p, int offset)
{
    alignas(64) std::uint8_t picks[64];
    for (int j = 0; j < 64; ++j)
        picks[j] = std::uint8_t((j % 32) * 4 + offset);
    const __m512i pick = _mm512_load_si512(picks);
    const __m512i first = _mm512_permutex2var_epi8(p[0], pick, p[1]);  // pixels 0..31, twice
    const __m512i second = _mm512_permutex2var_epi8(p[2], pick, p[3]); // pixels 32..63, twice
    return _mm512_mask_blend_epi8(0xFFFFFFFF00000000ull, first, second);
}

// Lanes 16k .. 16k + 15 of the low and high bytes as 16 linear values.
inline __m512i linearOf(__m512i low, __m512i high, int k)
{
    __m128i l, h;
    switch (k) {
    case 0: l = _mm512_extracti32x4_epi32(low, 0); h = _mm512_extracti32x4_epi32(high, 0); break;
    case 1: l = _mm512_extracti32x4_epi32(low, 1); h = _mm512_extracti32x4_epi32(high, 1); break;
    case 2: l = _mm512_extracti32x4_epi32(low, 2); h = _mm512_extracti32x4_epi32(high, 2); break;
    default: l = _mm512_extracti32x4_epi32(low, 3); h = _mm512_extracti32x4_epi32(high, 3); break;
    }
    return _mm512_or_si512(_mm512_cvtepu8_epi32(l), _mm512_slli_epi32(_mm512_cvtepu8_epi32(h), 8));
}

} // namespace

void turnPixelsAvx512(const MatrixShaperTables& t, quint32* pixels, std::size_t count)
{
    constexpr int kShift = MatrixShaperTables::kShift;
    const __m512i half = _mm512_set1_epi32(1 << (kShift - 1));
    const __m512i last = _mm512_set1_epi32(MatrixShaperTables::kSteps);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i byte = _mm512_set1_epi32(0xFF);
    const __m512i alpha = _mm512_set1_epi32(int(0xFF000000u));
    __m512i m[9];
    for (int i = 0; i < 9; ++i)
        m[i] = _mm512_set1_epi32(t.matrix[std::size_t(i)]);
    const auto level = [&](__m512i r, __m512i g, __m512i b, int row) {
        __m512i sum = _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(m[row * 3], r), _mm512_mullo_epi32(m[row * 3 + 1], g)),
                                       _mm512_add_epi32(_mm512_mullo_epi32(m[row * 3 + 2], b), half));
        sum = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(sum, kShift), zero), last);
        return _mm512_and_si512(_mm512_i32gather_epi32(sum, t.encoded.data(), 1), byte);
    };

    std::size_t x = 0;
    for (; x + 64 <= count; x += 64) {
        __m512i p[4];
        for (int k = 0; k < 4; ++k)
            p[k] = _mm512_loadu_si512(pixels + x + std::size_t(16 * k));
        const __m512i red = channel(p, 2), green = channel(p, 1), blue = channel(p, 0);
        const __m512i redLow = lookUp(t.linearLow[0].data(), red), redHigh = lookUp(t.linearHigh[0].data(), red);
        const __m512i greenLow = lookUp(t.linearLow[1].data(), green), greenHigh = lookUp(t.linearHigh[1].data(), green);
        const __m512i blueLow = lookUp(t.linearLow[2].data(), blue), blueHigh = lookUp(t.linearHigh[2].data(), blue);
        for (int k = 0; k < 4; ++k) {
            const __m512i r = linearOf(redLow, redHigh, k), g = linearOf(greenLow, greenHigh, k), b = linearOf(blueLow, blueHigh, k);
            const __m512i out = _mm512_or_si512(
                _mm512_and_si512(p[k], alpha),
                _mm512_or_si512(_mm512_slli_epi32(level(r, g, b, 0), 16),
                                _mm512_or_si512(_mm512_slli_epi32(level(r, g, b, 1), 8), level(r, g, b, 2))));
            _mm512_storeu_si512(pixels + x + std::size_t(16 * k), out);
        }
    }
    turnPixelsOneByOne(t, pixels + x, count - x);
}

} // namespace quirn

#endif
