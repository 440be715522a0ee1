// tst_resample.cpp — the Lanczos-3 resampler against a double-precision model, its SIMD and plain
// loops, strips against the whole picture, alpha; the size rules; the eight orientations.
#include <QtTest>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "effects/orientation.h"
#include "effects/picturesize.h"
#include "effects/resample.h"

using namespace quirn;

namespace {

QImage noise(int w, int h, unsigned seed, bool alpha = false)
{
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Smooth gradients with noise on top: both ringing and averaging show.
            const std::uint32_t r = (x * 255 / std::max(1, w - 1) + random() % 64) & 0xFF;
            // The & 0xFF on each channel wraps sums past 255 back to the bottom (250 + 10 gives
            // 4), so the gradients also carry sharp steps.
            const std::uint32_t g = (y * 255 / std::max(1, h - 1) + random() % 32) & 0xFF;
            const std::uint32_t b = random() & 0xFF;
            const std::uint32_t a = alpha ? random() & 0xFF : 0xFF;
            // Packs the channels as 0xAARRGGBB, the layout setPixel takes for both formats;
            // without alpha every pixel gets 0xFF.
            image.setPixel(x, y, (a << 24) | (r << 16) | (g << 8) | b);
        }
    return image;
}

// The model: whole blocks averaged where an axis shrinks by more than 2 (rounded half up, as the
// blocks' sums are whole numbers), then Lanczos a = 3 in double precision, horizontally then
// vertically, its window widened by the shrink factor, weights normalised, edges repeated.
double kernel(double t)
{
    // At t = 0 the formula below would be 0 / 0, so the centre tap is given its limit, 1.
    if (t == 0)
        return 1;
    // The window ends three units out, so taps at or past that contribute nothing.
    if (std::abs(t) >= 3)
        return 0;
    return 3 * std::sin(M_PI * t) * std::sin(M_PI * t / 3) / (M_PI * M_PI * t * t);
}

// Returns the normalised tap weights over input positions first..last for each output index, with
// first stored in firsts; positions may fall outside 0..in-1, and the caller clamps them.
std::vector<std::vector<double>> weights(int in, int out, std::vector<int>& firsts)
{
    // When enlarging, scale is below 1 and widen stays 1, so the window spans three input pixels
    // each way; when shrinking it spans 3 × scale.
    const double scale = double(in) / out, widen = std::max(1.0, scale);
    std::vector<std::vector<double>> all;
    firsts.clear();
    for (int i = 0; i < out; ++i) {
        // Maps the output pixel's centre into input coordinates. Example: in 10 and out 5 give
        // scale 2 and widen 2; for i = 0 the centre is 0.5, and taps run from ceil(-5.5) = -5 to
        // floor(6.5) = 6, twelve in all.
        const double center = (i + 0.5) * scale - 0.5;
        const int first = int(std::ceil(center - 3 * widen));
        const int last = int(std::floor(center + 3 * widen));
        std::vector<double> w;
        double sum = 0;
        // The weights are divided by their sum afterwards, so a flat input stays flat however many
        // taps the window holds.
        for (int j = first; j <= last; ++j)
            sum += w.emplace_back(kernel((j - center) / widen));
        for (double& v : w)
            v /= sum;
        all.push_back(w);
        firsts.push_back(first);
    }
    return all;
}

QImage model(const QImage& source, int outW, int outH)
{
    const int w = source.width(), h = source.height();
    // The block factor exceeds 1 only when an axis shrinks by more than 2, and it is then the
    // integer part of w / (2 × outW). Example: 130 to 10 gives bx = 6 and mw = 22 blocks, the last
    // covering 4 columns, and Lanczos then takes 22 to 10; 74 to 20 gives bx = 1, so no averaging.
    const int bx = w > 2 * outW ? w / (2 * outW) : 1, by = h > 2 * outH ? h / (2 * outH) : 1;
    const int mw = (w + bx - 1) / bx, mh = (h + by - 1) / by;
    // Channels as doubles, [y][x][c].
    std::vector<double> mid(std::size_t(mw) * mh * 4);
    for (int y = 0; y < mh; ++y)
        for (int x = 0; x < mw; ++x)
            for (int c = 0; c < 4; ++c) {
                long sum = 0, n = 0;
                // The min() bounds cut the last block short at the picture edge, and n counts only
                // the pixels actually summed, so a partial block is averaged over its own size.
                for (int yy = y * by; yy < std::min(h, (y + 1) * by); ++yy)
                    for (int xx = x * bx; xx < std::min(w, (x + 1) * bx); ++xx, ++n)
                        sum += (source.pixel(xx, yy) >> (8 * c)) & 0xFF;
                // Rounds half up; c picks the byte by shift, so c = 0 is blue and c = 3 is alpha.
                mid[(std::size_t(y) * mw + x) * 4 + c] = std::floor(double(sum) / n + 0.5);
            }
    std::vector<int> fx, fy;
    const auto wx = weights(mw, outW, fx), wy = weights(mh, outH, fy);
    // The horizontal pass result is outW wide but still mh rows high, so the vertical pass reads
    // it at full precision with no rounding in between.
    std::vector<double> across(std::size_t(outW) * mh * 4, 0);
    for (int y = 0; y < mh; ++y)
        for (int x = 0; x < outW; ++x)
            for (std::size_t t = 0; t < wx[x].size(); ++t) {
                // Clamping repeats the edge pixel for taps that fall left of 0 or right of the
                // last block.
                const int sx = std::clamp(fx[x] + int(t), 0, mw - 1);
                for (int c = 0; c < 4; ++c)
                    across[(std::size_t(y) * outW + x) * 4 + c] += wx[x][t] * mid[(std::size_t(y) * mw + sx) * 4 + c];
            }
    QImage result(outW, outH, source.format());
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            std::uint32_t p = 0;
            // Going from c = 3 down to 0 and shifting left each time puts alpha back in the top
            // byte and blue in the bottom, matching the layout read above.
            for (int c = 3; c >= 0; --c) {
                double v = 0;
                for (std::size_t t = 0; t < wy[y].size(); ++t) {
                    const int sy = std::clamp(fy[y] + int(t), 0, mh - 1);
                    v += wy[y][t] * across[(std::size_t(sy) * outW + x) * 4 + c];
                }
                // The kernel's negative lobes can push a value below 0 or above 255, hence the
                // clamp after rounding to nearest.
                p = (p << 8) | std::uint32_t(std::clamp(std::lround(v), 0L, 255L));
            }
            result.setPixel(x, y, p);
        }
    return result;
}

// Takes the largest absolute difference of any channel, alpha included; it reads b at a's
// coordinates, so b must be at least as large as a.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int c = 0; c < 32; c += 8)
                largest = std::max(largest, std::abs(int((a.pixel(x, y) >> c) & 0xFF) - int((b.pixel(x, y) >> c) & 0xFF)));
    return largest;
}

// The resampler fed `inRows` input rows at a time, its output gathered from strips of `outRows`.
QImage inStrips(const QImage& source, int outW, int outH, int inRows, int outRows, ResamplePath path)
{
    // The last argument of begin is the height of the strips the resampler hands back through the
    // callback.
    Resampler resampler;
    if (!resampler.begin(source.width(), source.height(), outW, outH, source.hasAlphaChannel(), path, outRows))
        return {};
    QImage result(outW, outH, source.format());
    int expected = 0;
    // Runs for each finished strip. It accepts only a strip that starts at the row after the last
    // one received, then copies its rows, outW × 4 bytes each, into the result.
    auto take = [&](QImage& strip, int first, int count) {
        if (first != expected)
            return false;
        for (int i = 0; i < count; ++i)
            std::memcpy(result.scanLine(first + i), strip.constScanLine(i), std::size_t(outW) * 4);
        expected += count;
        return true;
    };
    // Feeds the source top to bottom in chunks of inRows; with 37 rows and inRows 3, the final
    // chunk holds just 1 row.
    for (int y = 0; y < source.height(); y += inRows) {
        const int count = std::min(inRows, source.height() - y);
        if (!resampler.rows(source.copy(0, y, source.width(), count), count, take))
            return {};
    }
    // The result is also empty when the total rows delivered differ from outH.
    return expected == outH ? result : QImage();
}

} // namespace

class ResampleTest : public QObject {
    Q_OBJECT
private slots:
    void sizes_data();
    void sizes();
    void alphaLendsNoColour();
    void constantStaysConstant();
    void refusesBadSizes();
    void resizedSize_data();
    void resizedSize();
    void orientations_data();
    void orientations();
    void fillPlan_data();
    void fillPlan();
    void keptPartIsTheWholeCut_data();
    void keptPartIsTheWholeCut();
};

// Each row pairs a source size with a target size. The names give the factor, and the last rows
// cover one-pixel sides, partial averaging blocks and opposite directions on the two axes.
void ResampleTest::sizes_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::newRow("shrink by 2") << QSize(64, 48) << QSize(32, 24);
    QTest::newRow("shrink by 3.7") << QSize(74, 37) << QSize(20, 10);
    QTest::newRow("shrink by 8") << QSize(96, 64) << QSize(12, 8);
    QTest::newRow("shrink by 13") << QSize(130, 91) << QSize(10, 7);
    QTest::newRow("enlarge 1.5x") << QSize(20, 14) << QSize(30, 21);
    QTest::newRow("one pixel") << QSize(17, 9) << QSize(1, 1);
    QTest::newRow("one column") << QSize(1, 40) << QSize(1, 11);
    QTest::newRow("one row") << QSize(37, 1) << QSize(10, 1);
    QTest::newRow("odd sizes") << QSize(33, 27) << QSize(19, 13);
    // In the model, 101 to 9 gives bx = 101 / 18 = 5 and 21 blocks, the last holding a single
    // column.
    QTest::newRow("partial blocks") << QSize(101, 53) << QSize(9, 5);
    QTest::newRow("shrink one side, enlarge the other") << QSize(40, 10) << QSize(13, 16);
}

// Checks the default path against the model to within 1 per channel, then requires the Plain path
// and two strip arrangements to match the default bit for bit.
void ResampleTest::sizes()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    const QImage source = noise(from.width(), from.height(), 7);
    const QImage best = resampled(source, to.width(), to.height());
    QCOMPARE(best.size(), to);
    QCOMPARE(best.format(), QImage::Format_RGB32);
    QVERIFY2(largestDifference(best, model(source, to.width(), to.height())) <= 1, "more than 1 from the model");
    QCOMPARE(resampled(source, to.width(), to.height(), ResamplePath::Plain), best);
    // Three input rows per chunk against two output rows per strip, so chunk and strip borders
    // never line up; the next line uses 1 and 5.
    QCOMPARE(inStrips(source, to.width(), to.height(), 3, 2, ResamplePath::Best), best);
    QCOMPARE(inStrips(source, to.width(), to.height(), 1, 5, ResamplePath::Plain), best);
}

// Fully transparent pixels of another colour beside opaque red leave the red as it is.
void ResampleTest::alphaLendsNoColour()
{
    // Every third column is opaque red and the rest fully transparent green, so each output pixel
    // mixes both.
    QImage source(12, 6, QImage::Format_ARGB32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x)
            source.setPixel(x, y, x % 3 == 0 ? 0xFFFF0000u : 0x0000FF00u);
    const QImage out = resampled(source, 5, 3);
    QCOMPARE(out.format(), QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const QRgb p = out.pixel(x, y);
            QVERIFY2(qAlpha(p) > 0 && qAlpha(p) < 255, "alpha is averaged");
            // Only the colour bits are compared, and the transparent green must not move them from
            // pure red.
            QCOMPARE(p & 0xFFFFFFu, 0xFF0000u);
        }
    const QImage noisy = noise(30, 20, 3, true);
    // With random alpha as well, the Plain path must match the default bit for bit.
    QCOMPARE(resampled(noisy, 11, 7, ResamplePath::Plain), resampled(noisy, 11, 7));
}

// A flat picture stays exactly flat at every size: the taps sum to exactly one.
void ResampleTest::constantStaysConstant()
{
    QImage source(45, 31, QImage::Format_RGB32);
    source.fill(0xFF7F3A01u);
    // Shrinking to one pixel, shrinking slightly and enlarging all keep the colour.
    for (const QSize to : {QSize(1, 1), QSize(7, 5), QSize(44, 30), QSize(100, 71)}) {
        const QImage out = resampled(source, to.width(), to.height());
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                QCOMPARE(out.pixel(x, y), 0xFF7F3A01u);
    }
}

void ResampleTest::refusesBadSizes()
{
    Resampler resampler;
    // A zero input width and a negative output height are both refused at begin.
    QVERIFY(!resampler.begin(0, 5, 3, 3));
    QVERIFY(!resampler.begin(5, 5, 3, -1));
    QVERIFY(resampled(QImage(), 3, 3).isNull());
    // Rows beyond the picture are refused, not written past the buffers.
    QVERIFY(resampler.begin(4, 2, 2, 1));
    const QImage rows = noise(4, 3, 1);
    // The input is 2 rows high, so handing over 3 rows must fail; the callback always accepts, so
    // the refusal can only come from the row count.
    QVERIFY(!resampler.rows(rows, 3, [](QImage&, int, int) { return true; }));
}

void ResampleTest::resizedSize_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("percent");
    QTest::addColumn<bool>("shrinkOnly");
    QTest::addColumn<QSize>("expected");
    // Modes are carried as ints in the data rows and converted back to ResizeMode in resizedSize.
    const int none = int(ResizeMode::None), longSide = int(ResizeMode::LongSide), width = int(ResizeMode::Width),
              height = int(ResizeMode::Height), box = int(ResizeMode::Box), percent = int(ResizeMode::Percent);
    QTest::newRow("none") << QSize(4000, 3000) << none << 10 << 10 << 50.0 << false << QSize(4000, 3000);
    QTest::newRow("long side, landscape") << QSize(4000, 3000) << longSide << 1600 << 0 << 0.0 << true << QSize(1600, 1200);
    QTest::newRow("long side, portrait") << QSize(3000, 4000) << longSide << 1600 << 0 << 0.0 << true << QSize(1200, 1600);
    // 5 × 5 / 10 = 2.5 and 3 × 5 / 10 = 1.5: ties go to the even neighbour.
    QTest::newRow("tie rounds down to even") << QSize(10, 5) << width << 5 << 0 << 0.0 << true << QSize(5, 2);
    QTest::newRow("tie rounds up to even") << QSize(3, 10) << height << 0 << 5 << 0.0 << true << QSize(2, 5);
    // 2000 × 1000 / 3000 is 666.67, rounded to 667.
    QTest::newRow("width") << QSize(3000, 2000) << width << 1000 << 0 << 0.0 << true << QSize(1000, 667);
    QTest::newRow("height") << QSize(3000, 2000) << height << 0 << 500 << 0.0 << true << QSize(750, 500);
    // A box fits the smaller of the two ratios: 4000 × 2000 into 1600 × 1200 compares 0.4 with 0.6
    // and gives 1600 × 800.
    QTest::newRow("box, width decides") << QSize(4000, 2000) << box << 1600 << 1200 << 0.0 << true << QSize(1600, 800);
    QTest::newRow("box, height decides") << QSize(2000, 4000) << box << 1600 << 1200 << 0.0 << true << QSize(600, 1200);
    // 333 × 0.125 = 41.625, rounded to 42.
    QTest::newRow("percent with decimals") << QSize(1000, 333) << percent << 0 << 0 << 12.5 << true << QSize(125, 42);
    QTest::newRow("percent rounds to even") << QSize(5, 3) << percent << 0 << 0 << 50.0 << true << QSize(2, 2);
    // 10 × 100 / 5000 is 0.2, raised to 1.
    QTest::newRow("never below one pixel") << QSize(5000, 10) << longSide << 100 << 0 << 0.0 << true << QSize(100, 1);
    QTest::newRow("shrink only keeps a small picture") << QSize(800, 600) << longSide << 1600 << 0 << 0.0 << true << QSize(800, 600);
    // With shrinkOnly, a factor above 1 (here 200 %) leaves the size as it is.
    QTest::newRow("shrink only keeps 200 %") << QSize(80, 60) << percent << 0 << 0 << 200.0 << true << QSize(80, 60);
    QTest::newRow("enlarge") << QSize(800, 600) << longSide << 1600 << 0 << 0.0 << false << QSize(1600, 1200);
    QTest::newRow("enlarge by percent") << QSize(3, 3) << percent << 0 << 0 << 1000.0 << false << QSize(30, 30);
    QTest::newRow("box keeps an inside picture") << QSize(100, 50) << box << 1600 << 1200 << 0.0 << true << QSize(100, 50);
}

void ResampleTest::resizedSize()
{
    QFETCH(QSize, from);
    QFETCH(int, mode);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, percent);
    QFETCH(bool, shrinkOnly);
    QFETCH(QSize, expected);
    ResizeSettings settings;
    settings.mode = ResizeMode(mode);
    settings.width = width;
    settings.height = height;
    settings.percent = percent;
    settings.shrinkOnly = shrinkOnly;
    // The call is qualified with its namespace because this class has a slot of the same name,
    // which would otherwise hide it.
    QCOMPARE(quirn::resizedSize(from, settings), expected);
}

void ResampleTest::orientations_data()
{
    // The stored 3 × 2 picture  a b c / d e f  and how it stands upright, row by row.
    QTest::addColumn<int>("orientation");
    // Each row holds an orientation value and the upright picture written row by row, with '/'
    // between rows.
    QTest::addColumn<QString>("upright");
    QTest::newRow("1 as stored") << 1 << "abc/def";
    QTest::newRow("2 mirrored") << 2 << "cba/fed";
    QTest::newRow("3 turned half") << 3 << "fed/cba";
    QTest::newRow("4 flipped") << 4 << "def/abc";
    QTest::newRow("5 transposed") << 5 << "ad/be/cf";
    QTest::newRow("6 turned right") << 6 << "da/eb/fc";
    QTest::newRow("7 transversed") << 7 << "fc/eb/da";
    QTest::newRow("8 turned left") << 8 << "cf/be/ad";
    // Values outside 1 to 8 leave the picture as stored.
    QTest::newRow("0 counts as 1") << 0 << "abc/def";
    QTest::newRow("9 counts as 1") << 9 << "abc/def";
}

void ResampleTest::orientations()
{
    QFETCH(int, orientation);
    QFETCH(QString, upright);
    QImage stored(3, 2, QImage::Format_RGB32);
    for (int i = 0; i < 6; ++i)
        stored.setPixel(i % 3, i / 3, 0xFF000000u | uint('a' + i));
    const QImage out = orientedPicture(stored, orientation);
    QString rows;
    for (int y = 0; y < out.height(); ++y) {
        if (y)
            rows += QLatin1Char('/');
        for (int x = 0; x < out.width(); ++x)
            rows += QChar(char(out.pixel(x, y) & 0xFF));
    }
    QCOMPARE(rows, upright);
    // Reorienting keeps the RGB32 format.
    QCOMPARE(out.format(), QImage::Format_RGB32);
}

void ResampleTest::fillPlan_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<bool>("shrinkOnly");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<QRect>("kept");
    // Anchors are carried as ints, like the modes above.
    const int centre = int(Anchor::Centre);
    // 4000 × 3000 into 800 × 800: the height decides, 1067 × 800, and 267 columns go (133 on the left).
    QTest::newRow("landscape, centre") << QSize(4000, 3000) << QSize(800, 800) << centre << true << QSize(1067, 800) << QRect(133, 0, 800, 800);
    QTest::newRow("landscape, left") << QSize(4000, 3000) << QSize(800, 800) << int(Anchor::Left) << true << QSize(1067, 800) << QRect(0, 0, 800, 800);
    // Bottom-right puts the cut at the far edge, 1067 − 800 = 267.
    QTest::newRow("landscape, bottom-right") << QSize(4000, 3000) << QSize(800, 800) << int(Anchor::BottomRight) << true << QSize(1067, 800) << QRect(267, 0, 800, 800);
    QTest::newRow("landscape, top keeps centre across") << QSize(4000, 3000) << QSize(800, 800) << int(Anchor::Top) << true << QSize(1067, 800) << QRect(133, 0, 800, 800);
    // 3000 × 4000 into 1600 × 900: the width ratio 1600 / 3000 is the larger and gives 1600 ×
    // 2133; 1233 rows are spare, and 616 of them lie above the centred cut.
    QTest::newRow("portrait into 16:9, centre") << QSize(3000, 4000) << QSize(1600, 900) << centre << true << QSize(1600, 2133) << QRect(0, 616, 1600, 900);
    QTest::newRow("portrait into 16:9, top") << QSize(3000, 4000) << QSize(1600, 900) << int(Anchor::Top) << true << QSize(1600, 2133) << QRect(0, 0, 1600, 900);
    QTest::newRow("portrait into 16:9, bottom-left") << QSize(3000, 4000) << QSize(1600, 900) << int(Anchor::BottomLeft) << true << QSize(1600, 2133) << QRect(0, 1233, 1600, 900);
    QTest::newRow("same shape") << QSize(1000, 500) << QSize(200, 100) << centre << true << QSize(200, 100) << QRect(0, 0, 200, 100);
    // Smaller than the box in one side: not enlarged, only cut where it overflows.
    QTest::newRow("shrink only cuts the overflow") << QSize(1000, 300) << QSize(800, 800) << centre << true << QSize(1000, 300) << QRect(100, 0, 800, 300);
    // 100 × 50 must grow by 1.6 to cover 80 × 80, giving 160 × 80; anchored right, the cut starts
    // at 160 − 80 = 80.
    QTest::newRow("enlarged to cover") << QSize(100, 50) << QSize(80, 80) << int(Anchor::Right) << false << QSize(160, 80) << QRect(80, 0, 80, 80);
}

void ResampleTest::fillPlan()
{
    QFETCH(QSize, from);
    QFETCH(QSize, box);
    QFETCH(int, anchor);
    QFETCH(bool, shrinkOnly);
    QFETCH(QSize, scaled);
    QFETCH(QRect, kept);
    ResizeSettings settings;
    settings.mode = ResizeMode::Box;
    settings.width = box.width();
    settings.height = box.height();
    settings.shrinkOnly = shrinkOnly;
    settings.fill = true;
    settings.anchor = Anchor(anchor);
    // The plan gives the scaled size and the kept rectangle inside it, and resizedSize must report
    // the kept size.
    const ResizePlan plan = resizePlan(from, settings);
    QCOMPARE(plan.scaled, scaled);
    QCOMPARE(plan.kept, kept);
    QCOMPARE(quirn::resizedSize(from, settings), kept.size());
    // Fill asks for a box: in any other mode it changes nothing.
    settings.mode = ResizeMode::LongSide;
    QCOMPARE(resizePlan(from, settings).kept, QRect(QPoint(0, 0), resizePlan(from, settings).scaled));
}

// The part of a picture the resampler keeps is, bit for bit, that part of the picture resampled whole.
void ResampleTest::keptPartIsTheWholeCut_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<QRect>("kept");
    QTest::addColumn<bool>("alpha");
    // The kept rectangles lie inside the scaled size. They cover a middle cut, a corner after
    // heavy shrinking, a single row after enlarging, a cut with no scaling, alpha and the whole
    // picture.
    QTest::newRow("shrink by 1.5, middle") << QSize(60, 45) << QSize(40, 30) << QRect(5, 0, 30, 30) << false;
    QTest::newRow("shrink by 7, corner") << QSize(140, 91) << QSize(20, 13) << QRect(7, 3, 13, 10) << false;
    QTest::newRow("enlarge, bottom row") << QSize(20, 14) << QSize(40, 28) << QRect(0, 27, 40, 1) << false;
    QTest::newRow("cut only, no scale") << QSize(33, 27) << QSize(33, 27) << QRect(4, 6, 20, 20) << false;
    QTest::newRow("alpha") << QSize(30, 20) << QSize(24, 16) << QRect(2, 3, 16, 11) << true;
    QTest::newRow("the whole") << QSize(30, 20) << QSize(24, 16) << QRect(0, 0, 24, 16) << false;
}

void ResampleTest::keptPartIsTheWholeCut()
{
    QFETCH(QSize, from);
    QFETCH(QSize, scaled);
    QFETCH(QRect, kept);
    QFETCH(bool, alpha);
    const QImage source = noise(from.width(), from.height(), 11, alpha);
    // The reference is the whole picture resampled, with the kept rectangle then copied out.
    const QImage whole = resampled(source, scaled.width(), scaled.height()).copy(kept);
    QCOMPARE(resampled(source, scaled, kept), whole);
    QCOMPARE(resampled(source, scaled, kept, ResamplePath::Plain), whole);
    // In strips of 3 rows, handed on in strips of 2.
    Resampler resampler;
    // This begin takes the scaled size and the kept rectangle; output strips are 2 rows high,
    // against input chunks of 3.
    QVERIFY(resampler.begin(from.width(), from.height(), scaled, kept, alpha, ResamplePath::Best, 2));
    QImage out(kept.size(), whole.format());
    int next = 0;
    for (int y = 0; y < from.height(); y += 3) {
        const int rows = std::min(3, from.height() - y);
        QVERIFY(resampler.rows(source.copy(0, y, from.width(), rows), rows, [&](QImage& strip, int first, int count) {
            if (first != next)
                return false;
            for (int i = 0; i < count; ++i)
                std::memcpy(out.scanLine(first + i), strip.constScanLine(i), std::size_t(kept.width()) * 4);
            next += count;
            return true;
        }));
    }
    // Every kept row must have arrived, and no more.
    QCOMPARE(next, kept.height());
    QCOMPARE(out, whole);
    // A part outside the scaled picture is refused.
    QVERIFY(!resampler.begin(from.width(), from.height(), scaled, kept.translated(scaled.width(), 0)));
}

// Runs the slots without creating an application object; the tests use only QImage.
QTEST_APPLESS_MAIN(ResampleTest)
#include "tst_resample.moc"
