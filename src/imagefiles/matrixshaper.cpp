// matrixshaper.cpp — a matrix-shaper profile's pixels into sRGB through its tables, one at a time or by the processor's vector rows.
#include "imagefiles/matrixshaper.h"

#include <algorithm>

namespace quirn {

#if defined(QUIRN_AVX512_KERNELS)
// In matrixshaper_avx512.cpp, built for AVX-512 with its byte permutes: 64 pixels a step, the rest one by one.
void turnPixelsAvx512(const MatrixShaperTables& tables, quint32* pixels, std::size_t count);
#endif

void MatrixShaperTables::splitLinear()
{
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t v = 0; v < 256; ++v) {
            linearLow[c][v] = std::uint8_t(linear[c][v] & 0xFF);
            linearHigh[c][v] = std::uint8_t(linear[c][v] >> 8);
        }
}

void turnPixelsOneByOne(const MatrixShaperTables& t, quint32* pixels, std::size_t count)
{
    const auto level = [&](std::int32_t l) {
        constexpr int kShift = MatrixShaperTables::kShift;
        return quint32(t.encoded[std::size_t(std::clamp((l + (1 << (kShift - 1))) >> kShift, 0, MatrixShaperTables::kSteps))]);
    };
    const auto& m = t.matrix;
    for (std::size_t x = 0; x < count; ++x) {
        const quint32 p = pixels[x];
        const std::int32_t r = t.linear[0][(p >> 16) & 0xFF], g = t.linear[1][(p >> 8) & 0xFF], b = t.linear[2][p & 0xFF];
        const quint32 red = level(m[0] * r + m[1] * g + m[2] * b);
        const quint32 green = level(m[3] * r + m[4] * g + m[5] * b);
        const quint32 blue = level(m[6] * r + m[7] * g + m[8] * b);
        pixels[x] = (p & 0xFF000000u) | (red << 16) | (green << 8) | blue;
    }
}

void turnPixels(const MatrixShaperTables& tables, quint32* pixels, std::size_t count)
{
#if defined(QUIRN_AVX512_KERNELS)
    static const bool vectors = (__builtin_cpu_init(), __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi"));
    if (vectors) {
        turnPixelsAvx512(tables, pixels, count);
        return;
    }
#endif
    turnPixelsOneByOne(tables, pixels, count);
}

} // namespace quirn
