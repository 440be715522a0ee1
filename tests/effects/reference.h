// reference.h — literal, pixel-by-pixel models of the effects (through the canvas's Point, setPoint
// and boxes), used by the effect tests as expected results on small pictures.
#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QtTest>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "effects/kernels.h"
#include "platform/canvas.h"

namespace ref {

using quirn::Canvas;
using quirn::ColorValue;

// ColorValue keeps red in the low byte, green in the next and blue in the third, so rgb(1, 2, 3)
// is 1 + 512 + 196608 = 197121, and red, green and blue take it apart again.
inline int red(ColorValue c) { return c & 0xFF; }
inline int green(ColorValue c) { return (c >> 8) & 0xFF; }
inline int blue(ColorValue c) { return (c >> 16) & 0xFF; }
// No clamping here: each channel must already be within 0..255, or it spills into the next one;
// rgb(256, 0, 0) reads back as green 1.
inline ColorValue rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }
inline int clampByte(int v) { return v > 255 ? 255 : (v < 0 ? 0 : v); }

// Gray level: red * 0.299 + green * 0.587, then + blue * 0.114, rounded half to even.
inline int gray(ColorValue c)
{
    // For white, 76.245 + 149.685 = 225.93, then + 29.07 gives 255.0, which rounds to 255.
    double sum = red(c) * 0.299 + green(c) * 0.587;
    sum += blue(c) * 0.114;
    return int(std::nearbyint(sum));
}
inline ColorValue grayColour(ColorValue c)
{
    const int g = gray(c);
    return rgb(g, g, g);
}
// Red is raised by 30 and blue lowered by 30 around the gray, each clamped; gray 240 gives (255,
// 240, 210).
inline ColorValue sepiaColour(ColorValue c)
{
    const int g = gray(c);
    return rgb(clampByte(g + 30), g, clampByte(g - 30));
}
inline ColorValue negative(ColorValue c) { return rgb(255 - red(c), 255 - green(c), 255 - blue(c)); }
// Applies sepia to the negative and inverts the result, so blue ends highest and red lowest; black
// becomes (0, 0, 30), because its negative is white and sepia makes that (255, 255, 225).
inline ColorValue cobaltColour(ColorValue c) { return negative(sepiaColour(negative(c))); }
inline ColorValue brightColour(ColorValue c, bool brighter, int amount)
{
    // Darker subtracts the amount; each channel is clamped, so 20 darkened by 40 gives 0.
    const int d = brighter ? amount : -amount;
    return rgb(clampByte(red(c) + d), clampByte(green(c) + d), clampByte(blue(c) + d));
}

// A picture of `w` x `h` pseudo-random colours; `levels` limits each channel to that many values
// (few levels make equal neighbours and threshold cases common).
inline QImage randomPicture(int w, int h, unsigned seed, int levels = 256)
{
    // A fixed seed gives the same picture on every run; each pixel draws red, then green, then
    // blue.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, levels - 1);
    // Spreads the levels over 0..255 with integer steps: 4 levels give step 85 and values 0, 85,
    // 170, 255; a single level gives step 0, so every channel is 0.
    const int step = levels > 1 ? 255 / (levels - 1) : 0;
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(pick(rng) * step, pick(rng) * step, pick(rng) * step));
    return image;
}

// A picture whose channels are 128 plus -1, 0 or 1 times `step`, chosen at random: neighbours differ
// by small multiples of step², so edge thresholds near those multiples decide both ways.
inline QImage softPicture(int w, int h, unsigned seed, int step)
{
    std::mt19937 rng(seed);
    // Channels stay within 0..255 only while step is at most 127; with step 10 they are 118, 128
    // or 138, so a channel differs from its neighbour by 0, 10 or 20.
    std::uniform_int_distribution<int> pick(-1, 1);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(128 + pick(rng) * step, 128 + pick(rng) * step, 128 + pick(rng) * step));
    return image;
}

inline Canvas canvasOf(const QImage& image)
{
    // The canvas takes the image's size, and the RGB32 copy is painted at its origin.
    Canvas canvas(image.width(), image.height());
    canvas.PaintPicture(image.convertToFormat(QImage::Format_RGB32), 0, 0);
    return canvas;
}

inline Canvas canvasFrom(int w, int h, const std::vector<ColorValue>& colours)
{
    Canvas canvas(w, h);
    // Colours are read row-major at y * w + x, so the vector must hold at least w * h entries.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            canvas.setPoint(x, y, colours[std::size_t(y * w + x)]);
    return canvas;
}

inline std::vector<ColorValue> coloursOf(const Canvas& canvas)
{
    std::vector<ColorValue> out;
    // Same row-major order as canvasFrom, so the two round-trip.
    for (int y = 0; y < canvas.ScaleHeight(); ++y)
        for (int x = 0; x < canvas.ScaleWidth(); ++x)
            out.push_back(canvas.Point(x, y));
    return out;
}

// Compares two canvases pixel by pixel and names the first difference.
inline bool samePixels(const Canvas& actual, const Canvas& expected, QString* where = nullptr)
{
    // Sizes are checked first so the pixel loop reads only positions both canvases have.
    if (actual.ScaleWidth() != expected.ScaleWidth() || actual.ScaleHeight() != expected.ScaleHeight()) {
        if (where)
            *where = QStringLiteral("sizes differ");
        return false;
    }
    // Scans row by row, so the difference reported is the topmost, then leftmost, one.
    for (int y = 0; y < actual.ScaleHeight(); ++y)
        for (int x = 0; x < actual.ScaleWidth(); ++x)
            if (actual.Point(x, y) != expected.Point(x, y)) {
                if (where)
                    *where = QStringLiteral("(%1, %2): got %3, expected %4")
                                 .arg(x)
                                 .arg(y)
                                 .arg(actual.Point(x, y), 6, 16, QLatin1Char('0'))
                                 .arg(expected.Point(x, y), 6, 16, QLatin1Char('0'));
                return false;
            }
    return true;
}

// The do-while(0) makes the macro a single statement; QVERIFY2 returns from the calling function
// when it fails, so the macro belongs in a void test function.
#define REF_COMPARE_CANVAS(actual, expected)                                                                           \
    do {                                                                                                               \
        QString where_;                                                                                                \
        QVERIFY2(ref::samePixels(actual, expected, &where_), qPrintable(where_));                                      \
    } while (0)

// Edge extraction, pixel by pixel in row order over columns x1..x2 and rows y1..y2.
inline void edge(Canvas& c, int x1, int y1, int x2, int y2, ColorValue line, ColorValue back, int threshold)
{
    auto split = [](ColorValue v, int& r, int& g, int& b) {
        r = v & 255;
        g = (v / 256) & 255;
        b = (v / 65536) & 255;
    };
    // Works in place in row order; the right and lower neighbours are read before this loop
    // reaches them, so they still hold the original colours.
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            int r0, g0, b0, r1, g1, b1, r2, g2, b2;
            split(c.Point(x, y), r0, g0, b0);
            split(c.Point(x + 1, y), r1, g1, b1);
            split(c.Point(x, y + 1), r2, g2, b2);
            // Squared distances are compared without a square root; a single channel differing by
            // 4 gives 16, which passes a threshold of 10.
            const double h = double(r0 - r1) * (r0 - r1) + double(g0 - g1) * (g0 - g1) + double(b0 - b1) * (b0 - b1);
            const double v = double(r0 - r2) * (r0 - r2) + double(g0 - g2) * (g0 - g2) + double(b0 - b2) * (b0 - b2);
            c.setPoint(x, y, (h > threshold || v > threshold) ? line : back);
        }
}

// Emboss over the block columns left+1..left+width-1, rows top..top+height-1 (inside the canvas).
inline void emboss(Canvas& c, int left, int top, int width, int height)
{
    // The block's own left column is not touched; work starts one column in.
    const int c0 = left + 1, c1 = left + width - 1, r0 = top, r1 = top + height - 1;
    if (c1 < c0 || r1 < r0)
        return;
    const int bw = c1 - c0 + 1, bh = r1 - r0 + 1;
    // All grays are computed into g before any output, so every result reads original pixels
    // rather than earlier results.
    std::vector<int> g(std::size_t(bw * bh)), v(std::size_t(bw * bh));
    for (int r = r0; r <= r1; ++r)
        for (int col = c0; col <= c1; ++col) {
            const ColorValue p = c.Point(col, r);
            // Mean of the three channels, rounded half away from zero: (1 + 1 + 0) / 3 = 0.667
            // gives 1.
            g[std::size_t((r - r0) * bw + col - c0)] = int(std::lround((red(p) + green(p) + blue(p)) / 3.0));
        }
    auto G = [&](int col, int r) { return g[std::size_t((r - r0) * bw + col - c0)]; };
    for (int r = r0; r <= r1; ++r)
        for (int col = c0; col <= c1; ++col) {
            // Starts from 128 and adds the differences to the left, upper and upper-left
            // neighbours inside the block. A flat area stays 128, and a pixel 10 darker than all
            // three gives 158. The first column and row of the block lack some of these terms.
            int x = 128;
            if (col > c0)
                x += G(col - 1, r) - G(col, r);
            if (r > r0)
                x += G(col, r - 1) - G(col, r);
            if (col > c0 && r > r0)
                x += G(col - 1, r - 1) - G(col, r);
            v[std::size_t((r - r0) * bw + col - c0)] = clampByte(x);
        }
    for (int r = r0; r <= r1; ++r)
        for (int col = c0; col <= c1; ++col) {
            const int x = v[std::size_t((r - r0) * bw + col - c0)];
            c.setPoint(col, r, rgb(x, x, x));
        }
}

// Block-tile channels read from the sample's hexadecimal text.
inline void hexChannels(ColorValue sample, int& r, int& g, int& b)
{
    // The value is printed in hex and padded to six digits, so the first two digits are the high
    // byte. For rgb(1, 2, 3) = 0x030201 the text "030201" gives b 3, g 2 and r 1.
    QString text = QString::number(std::uint32_t(sample), 16).toUpper();
    while (text.size() < 6)
        text.prepend(QLatin1Char('0'));
    b = text.mid(0, 2).toInt(nullptr, 16);
    g = text.mid(2, 2).toInt(nullptr, 16);
    r = text.right(2).toInt(nullptr, 16);
}

// Mosaic tile by tile over columns x1..x2 and rows y1..y2, drawing with the canvas's own boxes and
// circles in the order the mosaic draws them (styles 1, 2 and 3).
inline void mosaic(Canvas& c, int x1, int y1, int x2, int y2, int s, int style)
{
    // The caller's fill colour and style are saved and restored at the end; the style is set to
    // solid again for every tile.
    const ColorValue savedFill = c.FillColor();
    const quirn::FillStyle savedStyle = c.fillStyle();
    // Tiles start s + 1 apart and each box spans x..x + s, so they meet. With s = 3 and x1 = 0,
    // tiles start at 0, 4 and 8.
    for (int y = y1; y <= y2; y += s + 1)
        for (int x = x1; x <= x2; x += s + 1) {
            c.setFillStyle(quirn::FillStyle::Solid);
            // Each tile takes its colour from the pixel at offset s / 2 into the tile.
            const ColorValue sample = c.Point(x + s / 2, y + s / 2);
            if (style == 1) {
                c.fillBox(x, y, x + s, y + s, sample);
            } else if (style == 2) {
                int r, g, b;
                hexChannels(sample, r, g, b);
                const ColorValue light = rgb(std::min(r + 20, 255), std::min(g + 20, 255), std::min(b + 20, 255));
                const ColorValue dark = rgb(std::max(r - 20, 0), std::max(g - 20, 0), std::max(b - 20, 0));
                // The bevel width is s / 15, which is 0 for tiles smaller than 15. The light edges
                // along the top and left and the dark edges along the bottom and right are drawn
                // over the filled box.
                const int t = s / 15;
                c.fillBox(x, y, x + s, y + s, sample);
                c.LineB(x, y, x + s - 1, y + t, light);
                c.LineB(x, y, x + t, y + s - 1, light);
                c.LineB(x + s - t, y + 1, x + s, y + s + 1, dark);
                c.LineB(x + 1, y + s - t, x + s + 1, y + s, dark);
            } else {
                // A sample of -1 leaves the fill colour as it was before the circle is drawn.
                if (sample != -1)
                    c.setFillColor(sample);
                // The circle has radius s / 2 and is centred on the tile's top-left corner, not on
                // its middle.
                c.Circle(x, y, s / 2.0, sample);
            }
        }
    c.setFillColor(savedFill);
    c.setFillStyle(savedStyle);
}

} // namespace ref

// Runs the test object with the widest row kernels the processor has, then with the baseline ones.
#define REF_TEST_MAIN_BOTH_KERNELS(TestObject)                                                                         \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QGuiApplication app(argc, argv);                                                                               \
        TestObject test;                                                                                               \
        qInfo("Row kernels: %s", quirn::fx::avx2Kernels() ? "AVX2" : "baseline");                                      \
        int result = QTest::qExec(&test, argc, argv);                                                                  \
        if (quirn::fx::avx2Kernels()) {                                                                                \
            quirn::fx::forceBaselineKernels(true);                                                                     \
            qInfo("Row kernels: baseline");                                                                            \
            result |= QTest::qExec(&test, argc, argv);                                                                 \
        }                                                                                                              \
        return result;                                                                                                 \
    }
