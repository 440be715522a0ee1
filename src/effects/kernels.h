// kernels.h — row kernels the effects share, and their AVX2 variants. Declarations and constants
// only: the AVX2 file includes this, and must not compile any inline function others could use.
#pragma once

#include <cstdint>

namespace quirn::fx {

enum Tone : int { kToneGray = 0, kToneSepia = 1, kToneCobalt = 2 };

// One pixel (0xAARRGGBB) in the given tone, computed the defined way in double precision.
std::uint32_t tonePixel(std::uint32_t pixel, int tone);

// True when the AVX2 kernels run: the processor has AVX2 and the baseline is not forced.
bool avx2Kernels();
// Makes every effect use the baseline kernels (or lifts that); lets tests check both sets.
void forceBaselineKernels(bool on);

namespace avx2 {
void toneRow(std::uint32_t* pixels, int n, int tone);
void edgeRow(const std::uint32_t* cur, const std::uint32_t* below, std::uint32_t* out, int n, std::uint32_t line,
             std::uint32_t back, int threshold);
void embossGrayRow(const std::uint32_t* pixels, std::int32_t* gray, int n);
// `above` is null for the block's first row.
void embossReliefRow(const std::int32_t* gray, const std::int32_t* above, std::uint32_t* out, int n);
} // namespace avx2

} // namespace quirn::fx
