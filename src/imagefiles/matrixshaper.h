// matrixshaper.h — the tables that turn a matrix-shaper profile's 8-bit pixels into sRGB, and the rows they turn.
#pragma once

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <cstdint>

namespace quirn {

// A curve per channel into linear light, a 3 × 3 matrix into sRGB's linear light and sRGB's curve
// back, all in integers so every processor gives the same bytes.
struct MatrixShaperTables {
    // Linear light is held in 16 bits, the matrix in 12 fractional bits, and their products index the
    // encoding table in kSteps steps from 0 to 1: a fifth of a level at most near black.
    static constexpr int kSteps = 16384;
    static constexpr int kMatrixBits = 12;
    static constexpr int kShift = 16 + kMatrixBits - 14; // 2^14 = kSteps

    std::array<std::array<std::uint16_t, 256>, 3> linear{}; // each channel's 8-bit values as linear light
    // The same values split into their low and high bytes, as the vector rows look them up.
    alignas(64) std::array<std::array<std::uint8_t, 256>, 3> linearLow{};
    alignas(64) std::array<std::array<std::uint8_t, 256>, 3> linearHigh{};
    std::array<std::int32_t, 9> matrix{}; // linear source RGB to linear sRGB, row by row; a row's sum below 7.5
    // Linear sRGB to its 8-bit values; three bytes more, as the vector rows read four bytes at a time.
    std::array<std::uint8_t, kSteps + 1 + 3> encoded{};

    // Fills linearLow and linearHigh from linear.
    void splitLinear();
};

// `count` 0xAARRGGBB pixels turned in place, alpha kept; the fastest way this processor has.
void turnPixels(const MatrixShaperTables& tables, quint32* pixels, std::size_t count);
// The same, one pixel at a time: the results every faster way gives too.
void turnPixelsOneByOne(const MatrixShaperTables& tables, quint32* pixels, std::size_t count);

} // namespace quirn
