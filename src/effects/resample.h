// resample.h — shrinking and enlarging pictures with a separable Lanczos-3 filter, a row at a time.
#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <functional>
#include <vector>

namespace quirn {

// The resampler's inner loops: SSE2 where the processor has it, or the plain loops; both give the
// same bytes (integer arithmetic throughout), so tests may force the plain ones.
enum class ResamplePath { Best, Plain };

// Resamples a picture arriving top to bottom in strips, handing the output on in strips: it holds the
// rows one output row reads (a few dozen), never the picture.
//
// The filter is Lanczos with a = 3, its support widened by the shrink factor so that shrinking does
// not alias. Where an axis shrinks by more than 2, whole blocks of pixels are averaged first (a box
// shrink by the integer part of half the factor), so that Lanczos always does at least the last 2×.
// Edge pixels repeat beyond the picture. Coefficients are 14-bit fixed point, a table per axis, one
// row per output position; the horizontal pass keeps 6 bits below the integer part for the
// vertical one. A picture with alpha is filtered premultiplied, so fully transparent pixels lend no
// colour to their neighbours.
class Resampler {
public:
    // Receives output rows first .. first + count - 1: the top `count` rows of `strip`.
    using Output = std::function<bool(QImage& strip, int first, int count)>;

    // Starts a picture of inWidth × inHeight going to outWidth × outHeight. `alpha` keeps the alpha
    // channel (Format_ARGB32 rows in and out); otherwise rows are Format_RGB32 and alpha is 0xFF.
    // False when a size is not positive or the buffers cannot be had.
    bool begin(int inWidth, int inHeight, int outWidth, int outHeight, bool alpha = false,
               ResamplePath path = ResamplePath::Best, int stripRows = 16);
    // The same, resampling to `scaled` but handing on only the part `kept` (within it), numbered from
    // its top row: every output pixel is the one resampling to `scaled` gives there, bit for bit, and
    // no pixel outside `kept` is computed. Crop and resample in one pass (fill a box).
    bool begin(int inWidth, int inHeight, QSize scaled, QRect kept, bool alpha = false,
               ResamplePath path = ResamplePath::Best, int stripRows = 16);
    // Takes the next `count` input rows (the top rows of `strip`, 4 bytes a pixel) and hands every
    // output row that is then finished to `out`; after the last input row, all of them are. False
    // when `out` returned false or rows beyond the picture came.
    bool rows(const QImage& strip, int count, const Output& out);

    // Whether this machine takes the SSE2 loops for ResamplePath::Best.
    static bool simdAvailable();

private:
    struct Taps {
        int count = 0;                    // taps per output position (even)
        std::vector<int> first;           // the first input position each output reads (may be < 0)
        std::vector<std::int16_t> coeffs; // count per output position, summing to 1 << 14
    };
    static Taps makeTaps(int in, int out, int from, int count);

    bool boxRow(const std::uint32_t* row);
    bool lanczosRow(const std::uint32_t* row);
    bool handOn(const Output& out, bool last);
    void horizontal(const std::uint32_t* row, std::int16_t* out) const;
    void vertical(int y, std::uint32_t* out) const;

    int inWidth_ = 0, inHeight_ = 0, outWidth_ = 0, outHeight_ = 0;
    bool alpha_ = false;
    bool simd_ = false;
    int boxX_ = 1, boxY_ = 1;        // box shrink factors (1: none)
    int midWidth_ = 0, midHeight_ = 0; // the size after the box shrink
    Taps horizontalTaps_, verticalTaps_;
    std::vector<std::uint32_t> boxSums_; // sums of the block row under way, 4 channels a pixel
    int boxRows_ = 0;                    // input rows in boxSums_
    std::vector<std::uint32_t> padded_;  // a row with its edge pixels repeated on both sides
    int pad_ = 0;
    std::vector<std::int16_t> ring_; // horizontally filtered rows, verticalTaps_.count of them
    int ringRows_ = 0;
    int received_ = 0;   // input rows taken
    int midReceived_ = 0; // rows after the box shrink taken by the Lanczos passes
    int produced_ = 0;   // output rows handed on
    QImage strip_;
    int stripFirst_ = 0, stripCount_ = 0;
};

// The whole picture at once through the same resampler: Format_RGB32 in and out, or Format_ARGB32
// when the picture has an alpha channel. A null image when the sizes are not positive.
QImage resampled(const QImage& picture, int width, int height, ResamplePath path = ResamplePath::Best);
// The part `kept` of the picture resampled to `scaled`, in one pass.
QImage resampled(const QImage& picture, QSize scaled, QRect kept, ResamplePath path = ResamplePath::Best);

} // namespace quirn
