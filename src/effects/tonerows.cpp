// tonerows.cpp — row kernels of the tone filters: gray level, sepia, cobalt blue and brightness.
#include "effects/pixelrows.h"

#include <array>
#include <atomic>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quirn::fx {

namespace {

// The three channel products, each a plain double multiplication done once. Summing looked-up
// products also rules out a fused multiply-add, which would round differently.
template <int Thousandths>
constexpr std::array<double, 256> productTable()
{
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[std::size_t(i)] = i * (Thousandths / 1000.0);
    return t;
}
constexpr std::array<double, 256> kRed = productTable<299>();
constexpr std::array<double, 256> kGreen = productTable<587>();
constexpr std::array<double, 256> kBlue = productTable<114>();
static_assert(kRed[1] == 0.299 && kGreen[1] == 0.587 && kBlue[1] == 0.114);

int roundHalfEven(double v)
{
    double whole = std::floor(v);
    const double fraction = v - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return int(whole);
}

inline int grayOf(QRgb p)
{
    return grayLevel(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
}

template <int T>
inline QRgb tonePixelT(QRgb p)
{
    if constexpr (T == kToneCobalt)
        p ^= 0x00FFFFFFu; // negative before the sepia
    const std::uint32_t g = std::uint32_t(grayOf(p));
    QRgb out;
    if constexpr (T == kToneGray)
        out = 0xFF000000u | g * 0x010101u;
    else
        out = 0xFF000000u | std::uint32_t(ClampByte(int(g) + 30)) << 16 | g << 8 | std::uint32_t(ClampByte(int(g) - 30));
    if constexpr (T == kToneCobalt)
        out ^= 0x00FFFFFFu; // and after it
    return out;
}

#if defined(__SSE2__)
// Gray levels of four pixels as 32-bit lanes. With v = 299 r + 587 g + 114 b the level is
// round(v / 1000); away from ties that is floor((v + 500) / 1000), computed exactly as
// ((v + 500) >> 3) * 33555 >> 22 (checked for every v). At a tie (v ending in 500) the double sum
// may land just below or above .5, so those lanes are flagged in `ties` and recomputed with
// the double sum.
inline __m128i grayLanes(__m128i p, __m128i& ties)
{
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i blue = _mm_and_si128(p, byte);
    const __m128i green = _mm_and_si128(_mm_slli_epi32(p, 8), _mm_set1_epi32(0x00FF0000));
    const __m128i red = _mm_and_si128(_mm_srli_epi32(p, 16), byte);
    // Each 32-bit lane holds two 16-bit values; madd multiplies and adds the pairs exactly.
    const __m128i v = _mm_add_epi32(_mm_madd_epi16(_mm_or_si128(blue, green), _mm_set1_epi32(114 | (587 << 16))),
                                    _mm_madd_epi16(red, _mm_set1_epi32(299)));
    const __m128i x = _mm_add_epi32(v, _mm_set1_epi32(500));
    const __m128i eighth = _mm_srli_epi32(x, 3); // below 32768, so the upper 16 bits are zero
    const __m128i q = _mm_srli_epi32(_mm_mulhi_epu16(eighth, _mm_set1_epi32(33555)), 6);
    ties = _mm_cmpeq_epi32(x, _mm_madd_epi16(q, _mm_set1_epi32(1000)));
    return q;
}

template <int T>
void toneRowSse2(QRgb* px, int n)
{
    const __m128i flip = _mm_set1_epi32(0x00FFFFFF);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i));
        const __m128i p = T == kToneCobalt ? _mm_xor_si128(in, flip) : in;
        __m128i ties;
        const __m128i g = grayLanes(p, ties);
        __m128i out;
        if constexpr (T == kToneGray) {
            out = _mm_or_si128(_mm_or_si128(g, _mm_slli_epi32(g, 8)), _mm_or_si128(_mm_slli_epi32(g, 16), opaque));
        } else {
            // Red g + 30 limited to 255, blue g - 30 limited to 0 (16-bit signed compare per lane).
            const __m128i red = _mm_min_epi16(_mm_add_epi32(g, _mm_set1_epi32(30)), _mm_set1_epi32(255));
            const __m128i blue = _mm_max_epi16(_mm_sub_epi32(g, _mm_set1_epi32(30)), _mm_setzero_si128());
            out = _mm_or_si128(_mm_or_si128(blue, _mm_slli_epi32(g, 8)), _mm_or_si128(_mm_slli_epi32(red, 16), opaque));
            if constexpr (T == kToneCobalt)
                out = _mm_xor_si128(out, flip);
        }
        const int tieMask = _mm_movemask_ps(_mm_castsi128_ps(ties));
        if (tieMask == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), out);
        } else {
            alignas(16) QRgb original[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(original), in);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), out);
            for (int lane = 0; lane < 4; ++lane)
                if (tieMask & (1 << lane))
                    px[i + lane] = tonePixelT<T>(original[lane]);
        }
    }
    for (; i < n; ++i)
        px[i] = tonePixelT<T>(px[i]);
}
#endif

template <int T>
void toneRowT(QRgb* px, int n)
{
#if defined(__SSE2__)
    toneRowSse2<T>(px, n);
#else
    for (int i = 0; i < n; ++i)
        px[i] = tonePixelT<T>(px[i]);
#endif
}

std::atomic<bool> gForceBaseline{false};

} // namespace

int grayLevel(int red, int green, int blue)
{
    double sum = kRed[std::size_t(red & 0xFF)] + kGreen[std::size_t(green & 0xFF)];
    sum += kBlue[std::size_t(blue & 0xFF)];
    return roundHalfEven(sum);
}

std::uint32_t tonePixel(std::uint32_t pixel, int tone)
{
    return tone == kToneGray ? tonePixelT<kToneGray>(pixel)
                             : (tone == kToneSepia ? tonePixelT<kToneSepia>(pixel) : tonePixelT<kToneCobalt>(pixel));
}

bool avx2Kernels()
{
#if defined(QUIRN_AVX2_KERNELS)
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported && !gForceBaseline.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

void forceBaselineKernels(bool on)
{
    gForceBaseline.store(on, std::memory_order_relaxed);
}

void toneRow(QRgb* pixels, int n, Tone tone)
{
    if (avx2Kernels()) {
        avx2::toneRow(pixels, n, tone);
        return;
    }
    switch (tone) {
    case kToneGray:
        toneRowT<kToneGray>(pixels, n);
        break;
    case kToneSepia:
        toneRowT<kToneSepia>(pixels, n);
        break;
    case kToneCobalt:
        toneRowT<kToneCobalt>(pixels, n);
        break;
    }
}

void brightRow(QRgb* px, int n, bool brighter, int amount)
{
    // A negative amount works the other way round; beyond 255 every channel saturates anyway.
    const std::int64_t signedStep = brighter ? std::int64_t(amount) : -std::int64_t(amount);
    const int up = int(std::clamp<std::int64_t>(signedStep, 0, 255));
    const int down = int(std::clamp<std::int64_t>(-signedStep, 0, 255));
    int i = 0;
#if defined(__SSE2__)
    const __m128i add = _mm_set1_epi32(up * 0x010101);
    const __m128i sub = _mm_set1_epi32(down * 0x010101);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i));
        p = _mm_subs_epu8(_mm_adds_epu8(p, add), sub);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), _mm_or_si128(p, opaque));
    }
#endif
    if (i < n) {
        std::array<std::uint8_t, 256> map{};
        for (int v = 0; v < 256; ++v)
            map[std::size_t(v)] = std::uint8_t(std::clamp(v + up - down, 0, 255));
        for (; i < n; ++i) {
            const QRgb p = px[i];
            px[i] = 0xFF000000u | std::uint32_t(map[(p >> 16) & 0xFF]) << 16 | std::uint32_t(map[(p >> 8) & 0xFF]) << 8
                | map[p & 0xFF];
        }
    }
}

void toneBox(Canvas& canvas, const Box& box, Tone tone)
{
    if (box.empty())
        return;
    const Rows rows(canvas.image());
    for (int y = box.top; y <= box.bottom; ++y)
        toneRow(rows[y] + box.left, box.width(), tone);
}

} // namespace quirn::fx
