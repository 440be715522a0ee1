// resample.cpp — the Lanczos-3 resampler: coefficient tables, box pre-shrink, plain and SSE2 loops.
#include "effects/resample.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quirn {

namespace {

// A coefficient of 1.0 is 1 << 14 = 16384. Each output position's taps are made to sum to exactly
// that, so a flat colour comes through unchanged.
constexpr int kCoeffBits = 14;
constexpr int kMidBits = 6;                                  // fraction bits kept between the passes
// The horizontal pass multiplies bytes by 14-bit coefficients and shifts by 8, keeping 6 fraction
// bits. A channel of 255 becomes 255 << 6 = 16320, within int16. The vertical pass multiplies that
// by another 14-bit coefficient and shifts by 20 to return to 0..255.
constexpr int kHorizontalShift = kCoeffBits - kMidBits;     // 8
constexpr int kVerticalShift = kCoeffBits + kMidBits;       // 20

// The product 3·sin(πt)·sin(πt/3)/(πt)², which is 1 at t = 0 (taken as a special case so as not to
// divide by zero) and 0 from |t| = 3 on.
double lanczos3(double t)
{
    t = std::fabs(t);
    if (t < 1e-12)
        return 1.0;
    if (t >= 3.0)
        return 0.0;
    const double pt = M_PI * t;
    return 3.0 * std::sin(pt) * std::sin(pt / 3.0) / (pt * pt);
}

// Clears the upper halves of the AVX registers. The codecs and C library copies that run between
// our rows may leave them dirty, and then every SSE instruction here (and libm's sin in the tables)
// waits on merging them: resizing a JPEG ran about 15 % slower. A no-op where there is no AVX.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx"))) void vzeroupper()
{
    __builtin_ia32_vzeroupper();
}
// Evaluated once during static initialisation; __builtin_cpu_init must run before
// __builtin_cpu_supports can be asked there.
const bool kHasAvx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
void clearUpperVectorState()
{
    if (kHasAvx)
        vzeroupper();
}
#else
void clearUpperVectorState() {}
#endif

// Saturates like _mm_packs_epi32, so the plain horizontal loop gives the same int16 values as the
// SSE2 one.
std::int16_t toInt16(int v)
{
    return std::int16_t(std::clamp(v, -32768, 32767));
}

// Scales each colour channel by alpha/255, rounded to the nearest value; alpha itself is kept.
std::uint32_t premultiplied(std::uint32_t p)
{
    const std::uint32_t a = p >> 24;
    auto ch = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (ch((p >> 16) & 0xFF) << 16) | (ch((p >> 8) & 0xFF) << 8) | ch(p & 0xFF);
}

// Undoes premultiplication with rounding, capped at 255 because filtered colour can exceed its
// alpha. A fully transparent pixel becomes all zero.
std::uint32_t unpremultiplied(std::uint32_t p)
{
    const std::uint32_t a = p >> 24;
    if (a == 0)
        return 0;
    auto ch = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (ch((p >> 16) & 0xFF) << 16) | (ch((p >> 8) & 0xFF) << 8) | ch(p & 0xFF);
}

} // namespace

// Decided when compiling, not by asking the processor.
bool Resampler::simdAvailable()
{
#if defined(__SSE2__)
    return true;
#else
    return false;
#endif
}

// The taps of output positions from .. from + count - 1 of `out`.
Resampler::Taps Resampler::makeTaps(int in, int out, int from, int count)
{
    // The table runs over output positions from .. from + count - 1 only, but each position is
    // placed as in the whole `out`-wide axis. A crop therefore gets exactly the taps of the full
    // resample. Example: in 1000, out 400 gives scale 2.5 and support 7.5, so count is 16.
    // Enlarging keeps stretch 1 and support 3, so count is 8.
    clearUpperVectorState();
    Taps taps;
    const double scale = double(in) / out;
    const double stretch = std::max(scale, 1.0); // the kernel widens when shrinking
    const double support = 3.0 * stretch;
    taps.count = int(std::ceil(2.0 * support)) + 1;
    taps.count += taps.count & 1; // pairs of taps for the SIMD loops
    taps.first.resize(std::size_t(count));
    taps.coeffs.assign(std::size_t(count) * std::size_t(taps.count), 0);
    std::vector<double> weights(std::size_t(taps.count));
    for (int x = from; x < from + count; ++x) {
        // Maps the output pixel's centre to input coordinates, pixel centres at +0.5.
        const double center = (x + 0.5) * scale - 0.5;
        const int first = int(std::floor(center - support)) + 1;
        double sum = 0;
        for (int t = 0; t < taps.count; ++t)
            sum += weights[std::size_t(t)] = lanczos3((first + t - center) / stretch);
        std::int16_t* c = &taps.coeffs[std::size_t(x - from) * std::size_t(taps.count)];
        int total = 0, largest = 0;
        for (int t = 0; t < taps.count; ++t) {
            // Normalises by the float sum first, so the rounding error is only a few units; the
            // largest tap then absorbs it.
            c[t] = std::int16_t(std::lround(weights[std::size_t(t)] / sum * (1 << kCoeffBits)));
            total += c[t];
            if (weights[std::size_t(t)] > weights[std::size_t(largest)])
                largest = t;
        }
        c[largest] = std::int16_t(c[largest] + ((1 << kCoeffBits) - total)); // exactly one in all
        taps.first[std::size_t(x - from)] = first;
    }
    return taps;
}

bool Resampler::begin(int inWidth, int inHeight, int outWidth, int outHeight, bool alpha, ResamplePath path,
                      int stripRows)
{
    return begin(inWidth, inHeight, QSize(outWidth, outHeight), QRect(0, 0, outWidth, outHeight), alpha, path, stripRows);
}

bool Resampler::begin(int inWidth, int inHeight, QSize scaled, QRect kept, bool alpha, ResamplePath path, int stripRows)
{
    // `kept` must lie wholly inside the scaled picture, since its taps are taken from the scaled
    // axis.
    if (inWidth <= 0 || inHeight <= 0 || scaled.isEmpty() || kept.isEmpty()
        || !QRect(QPoint(0, 0), scaled).contains(kept))
        return false;
    const int outWidth = kept.width(), outHeight = kept.height();
    inWidth_ = inWidth;
    inHeight_ = inHeight;
    outWidth_ = outWidth;
    outHeight_ = outHeight;
    alpha_ = alpha;
    simd_ = path == ResamplePath::Best && simdAvailable();
    // The box shrink and the taps are those of the whole scaled picture.
    boxX_ = inWidth > 2 * scaled.width() ? inWidth / (2 * scaled.width()) : 1;
    boxY_ = inHeight > 2 * scaled.height() ? inHeight / (2 * scaled.height()) : 1;
    // Rounded up: a partial block at the right or bottom edge still makes a middle pixel.
    midWidth_ = (inWidth + boxX_ - 1) / boxX_;
    midHeight_ = (inHeight + boxY_ - 1) / boxY_;
    horizontalTaps_ = makeTaps(midWidth_, scaled.width(), kept.x(), outWidth);
    verticalTaps_ = makeTaps(midHeight_, scaled.height(), kept.y(), outHeight);
    pad_ = 0;
    // pad_ is the furthest any kept column's taps reach left of 0 or right of the row. With that
    // padding the horizontal loops never test bounds.
    for (int x = 0; x < outWidth; ++x) {
        const int first = horizontalTaps_.first[std::size_t(x)];
        pad_ = std::max({pad_, -first, first + horizontalTaps_.count - midWidth_});
    }
    // assign throws std::bad_alloc for buffers too large; begin then reports failure instead.
    try {
        padded_.assign(std::size_t(midWidth_) + 2 * std::size_t(pad_), 0);
        boxSums_.assign(boxX_ > 1 || boxY_ > 1 ? std::size_t(midWidth_) * 4 : 0, 0);
        // One output row reads verticalTaps_.count consecutive middle rows, so a ring of that
        // many, indexed by row number modulo its size, holds every row still needed.
        ringRows_ = verticalTaps_.count;
        ring_.assign(std::size_t(ringRows_) * std::size_t(outWidth) * 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    strip_ = QImage(outWidth, std::clamp(stripRows, 1, outHeight), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (strip_.isNull())
        return false;
    boxRows_ = 0;
    received_ = 0;
    midReceived_ = 0;
    produced_ = 0;
    stripFirst_ = 0;
    stripCount_ = 0;
    return true;
}

// Alpha rows are premultiplied into a scratch row first. After each row, handOn passes on any
// output rows now complete. After the picture's last row, handOn(out, true) sends the partly
// filled strip.
bool Resampler::rows(const QImage& strip, int count, const Output& out)
{
    if (count < 0 || received_ + count > inHeight_ || (count > 0 && strip.width() < inWidth_))
        return false;
    std::vector<std::uint32_t> premultipliedRow(alpha_ ? std::size_t(inWidth_) : 0);
    for (int i = 0; i < count; ++i) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(strip.constScanLine(i));
        if (alpha_) {
            std::transform(row, row + inWidth_, premultipliedRow.begin(), premultiplied);
            row = premultipliedRow.data();
        }
        ++received_;
        const bool ok = boxX_ > 1 || boxY_ > 1 ? boxRow(row) : lanczosRow(row);
        if (!ok || !handOn(out, false))
            return false;
    }
    return received_ < inHeight_ || handOn(out, true);
}

// Adds an input row to the block row under way; a full block row (or the picture's last rows)
// becomes one averaged row, rounded to the nearest value.
bool Resampler::boxRow(const std::uint32_t* row)
{
    for (int x = 0; x < inWidth_; ++x) {
        std::uint32_t* sum = &boxSums_[std::size_t(x / boxX_) * 4];
        const std::uint32_t p = row[x];
        sum[0] += p & 0xFF;
        sum[1] += (p >> 8) & 0xFF;
        sum[2] += (p >> 16) & 0xFF;
        sum[3] += p >> 24;
    }
    // Waits for boxY_ rows, except that the picture's last rows end the block early.
    if (++boxRows_ < boxY_ && received_ < inHeight_)
        return true;
    std::vector<std::uint32_t> averaged(static_cast<std::size_t>(midWidth_));
    for (int x = 0; x < midWidth_; ++x) {
        // The count of summed pixels in this block: the rightmost block may be narrower. Example:
        // inWidth_ 10 and boxX_ 4 give column 2 min(4, 2) = 2 pixels, times 4 rows = 8. Channels
        // are repacked from alpha down to blue.
        const std::uint32_t n = std::uint32_t(std::min(boxX_, inWidth_ - x * boxX_) * boxRows_);
        const std::uint32_t* sum = &boxSums_[std::size_t(x) * 4];
        std::uint32_t p = 0;
        for (int c = 3; c >= 0; --c)
            p = (p << 8) | ((sum[c] + n / 2) / n);
        averaged[std::size_t(x)] = p;
    }
    std::fill(boxSums_.begin(), boxSums_.end(), 0);
    boxRows_ = 0;
    return lanczosRow(averaged.data());
}

bool Resampler::lanczosRow(const std::uint32_t* row)
{
    // Rows above the first an output row reads, or below the last, are not filtered (a cut picture).
    if (midReceived_ < verticalTaps_.first[0] || produced_ >= outHeight_) {
        // Still counted, so ring slots and row numbers stay in step with later rows.
        ++midReceived_;
        return true;
    }
    std::uint32_t* padded = padded_.data();
    // Edge pixels repeat into the padding on both sides.
    std::fill(padded, padded + pad_, row[0]);
    std::copy(row, row + midWidth_, padded + pad_);
    std::fill(padded + pad_ + midWidth_, padded + padded_.size(), row[midWidth_ - 1]);
    horizontal(padded + pad_, &ring_[std::size_t(midReceived_ % ringRows_) * std::size_t(outWidth_) * 4]);
    ++midReceived_;
    return true;
}

void Resampler::horizontal(const std::uint32_t* row, std::int16_t* out) const
{
    clearUpperVectorState();
    const int count = horizontalTaps_.count;
    const std::int16_t* coeffs = horizontalTaps_.coeffs.data();
#if defined(__SSE2__)
    // Each 32-bit lane holds one channel of two neighbouring pixels. _mm_madd_epi16 with the
    // packed pair of taps adds both products at once, which is why the tap count is even. The
    // result, shifted and saturated to int16, matches the plain loop.
    if (simd_) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i round = _mm_set1_epi32(1 << (kHorizontalShift - 1));
        for (int x = 0; x < outWidth_; ++x, coeffs += count) {
            const std::uint32_t* p = row + horizontalTaps_.first[std::size_t(x)];
            __m128i acc = round;
            for (int t = 0; t < count; t += 2) {
                // Two pixels as b0 b1 g0 g1 r0 r1 a0 a1 in 16 bits, times the pair of taps.
                const __m128i pair = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + t)), zero);
                const __m128i lanes = _mm_unpacklo_epi16(pair, _mm_srli_si128(pair, 8));
                const int k = int((std::uint32_t(std::uint16_t(coeffs[t + 1])) << 16) | std::uint16_t(coeffs[t]));
                acc = _mm_add_epi32(acc, _mm_madd_epi16(lanes, _mm_set1_epi32(k)));
            }
            acc = _mm_srai_epi32(acc, kHorizontalShift);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packs_epi32(acc, acc));
        }
        return;
    }
#endif
    for (int x = 0; x < outWidth_; ++x, coeffs += count) {
        const std::uint32_t* p = row + horizontalTaps_.first[std::size_t(x)];
        int acc[4] = {0, 0, 0, 0};
        for (int t = 0; t < count; ++t)
            for (int c = 0; c < 4; ++c)
                acc[c] += coeffs[t] * int((p[t] >> (8 * c)) & 0xFF);
        for (int c = 0; c < 4; ++c)
            out[4 * x + c] = toInt16((acc[c] + (1 << (kHorizontalShift - 1))) >> kHorizontalShift);
    }
}

// Rows above the picture's top or below its bottom are clamped to the edge middle row, which
// repeats it.
void Resampler::vertical(int y, std::uint32_t* out) const
{
    clearUpperVectorState();
    const int count = verticalTaps_.count;
    const std::int16_t* coeffs = &verticalTaps_.coeffs[std::size_t(y) * std::size_t(count)];
    const int first = verticalTaps_.first[std::size_t(y)];
    const std::size_t rowSize = std::size_t(outWidth_) * 4;
    std::vector<const std::int16_t*> rows(static_cast<std::size_t>(count));
    for (int t = 0; t < count; ++t)
        rows[t] = &ring_[std::size_t(std::clamp(first + t, 0, midHeight_ - 1) % ringRows_) * rowSize];
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    std::size_t i = 0;
#if defined(__SSE2__)
    // Handles 8 int16 values (two pixels) per step, interleaving row pairs for _mm_madd_epi16. The
    // signed and then unsigned packs clamp to 0..255 like the plain loop, which finishes any odd
    // pixel left over.
    if (simd_) {
        const __m128i round = _mm_set1_epi32(1 << (kVerticalShift - 1));
        for (; i + 8 <= rowSize; i += 8) {
            __m128i low = round, high = round;
            for (int t = 0; t < count; t += 2) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + i));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t + 1] + i));
                const __m128i k = _mm_set1_epi32(int((std::uint32_t(std::uint16_t(coeffs[t + 1])) << 16) | std::uint16_t(coeffs[t])));
                low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), k));
                high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), k));
            }
            const __m128i words = _mm_packs_epi32(_mm_srai_epi32(low, kVerticalShift), _mm_srai_epi32(high, kVerticalShift));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + i), _mm_packus_epi16(words, words));
        }
    }
#endif
    for (; i < rowSize; ++i) {
        int acc = 1 << (kVerticalShift - 1);
        for (int t = 0; t < count; ++t)
            acc += coeffs[t] * int(rows[t][i]);
        bytes[i] = std::uint8_t(std::clamp(acc >> kVerticalShift, 0, 255));
    }
    // Without alpha the channel is forced to 0xFF, whatever the filter produced there.
    for (int x = 0; x < outWidth_; ++x)
        out[x] = alpha_ ? unpremultiplied(out[x]) : (out[x] | 0xFF000000u);
}

// Hands on every output row whose input rows have all come; the strip goes out when full or last.
bool Resampler::handOn(const Output& out, bool last)
{
    while (produced_ < outHeight_) {
        // One past the last middle row this output row reads, capped at midHeight_ because rows
        // beyond that are clamped to the last row.
        const int needed = std::min(verticalTaps_.first[std::size_t(produced_)] + verticalTaps_.count, midHeight_);
        if (needed > midReceived_)
            break;
        vertical(produced_, reinterpret_cast<std::uint32_t*>(strip_.scanLine(stripCount_)));
        ++produced_;
        if (++stripCount_ == strip_.height()) {
            const int rows = strip_.height();
            const QImage::Format format = strip_.format();
            if (!out(strip_, stripFirst_, stripCount_))
                return false;
            // The receiver may have taken or changed the strip (resampled moves it away), so a
            // fresh one of the same shape is made if more rows follow.
            if (produced_ < outHeight_
                && (strip_.width() != outWidth_ || strip_.height() < rows || strip_.format() != format))
                strip_ = QImage(outWidth_, rows, format); // the receiver took the strip's memory
            stripFirst_ = produced_;
            stripCount_ = 0;
        }
    }
    if (last && stripCount_ > 0) {
        const int count = stripCount_;
        stripCount_ = 0;
        return out(strip_, stripFirst_, count);
    }
    return true;
}

QImage resampled(const QImage& picture, int width, int height, ResamplePath path)
{
    // The whole scaled picture is kept, so nothing is cut.
    return resampled(picture, QSize(width, height), QRect(0, 0, width, height), path);
}

QImage resampled(const QImage& picture, QSize scaled, QRect kept, ResamplePath path)
{
    if (picture.isNull())
        return {};
    const bool alpha = picture.hasAlphaChannel();
    // The resampler reads 4 bytes a pixel in these two formats only.
    const QImage source = picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    Resampler resampler;
    // One strip of the full output height, so the callback receives the whole result at once and
    // moves it out.
    if (!resampler.begin(source.width(), source.height(), scaled, kept, alpha, path, std::max(1, kept.height())))
        return {};
    QImage result;
    const bool ok = resampler.rows(source, source.height(), [&](QImage& strip, int, int) {
        result = std::move(strip);
        return true;
    });
    return ok ? result : QImage();
}

} // namespace quirn
