// tst_tonefilters.cpp — grayscale, sepia, brightness, negative and cobalt blue: colour values,
// regions, and every colour against a plain double-precision calculation.
#include <QtTest>

#include "effects/effects.h"
#include "reference.h"

using namespace quirn;

// Lets std::vector<int> serve as a QTest data column in goldenFixture_data.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// A canvas holding every 24-bit colour once (4096 x 4096).
Canvas allColoursCanvas()
{
    // 4096 × 4096 is 2^24 pixels, and pixel (x, y) gets colour y × 4096 + x, so colour 0x123456
    // sits at row 0x123, column 0x456.
    Canvas canvas(4096, 4096);
    QImage& image = canvas.image();
    for (int y = 0; y < 4096; ++y) {
        // Writes straight into the scan line, converting each ColorValue with toPixel.
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 4096; ++x)
            row[x] = toPixel(ColorValue(y * 4096 + x));
    }
    return canvas;
}

// Golden fixture, 6 x 4: ties of the gray level (blue 250 alone, green 12 with blue 4), ties where
// the double sum lands below .5 ((0, 80, 110) gives 59, (1, 37, 13) 23, (0, 156, 52) 97), the
// primaries, and assorted colours. Values are &HBBGGRR.
const std::vector<int> kToneInput = {
    0xFA0000, 0x040C00, 0x6E5000, 0x0000FF, 0x00FF00, 0xFF0000,
    0xFFFFFF, 0x000000, 0x808080, 0x000AFA, 0x0D2501, 0x1EC80A,
    0x332211, 0x3C78F0, 0xC70063, 0x8000FF, 0x030303, 0xFAFCFC,
    0x102040, 0x349C00, 0x0064C8, 0xF1FA0C, 0x4E4D4D, 0x634221,
};
// Expected results for kToneInput, entry by entry in the same order and the same &HBBGGRR layout.
// The first entry, blue 250 alone, becomes 0x1C1C1C, gray 28, the tie the colourValues row calls
// 28.5.
const std::vector<int> kGray = {
    0x1C1C1C, 0x080808, 0x3B3B3B, 0x4C4C4C, 0x969696, 0x1D1D1D,
    0xFFFFFF, 0x000000, 0x808080, 0x515151, 0x171717, 0x7C7C7C,
    0x1F1F1F, 0x959595, 0x343434, 0x5B5B5B, 0x030303, 0xFCFCFC,
    0x282828, 0x616161, 0x767676, 0xB2B2B2, 0x4D4D4D, 0x3C3C3C,
};
// Sepia is the gray level with red raised by 30 and blue lowered by 30, each clamped. Gray 28
// gives red 58 (0x3A), green 28 and blue 0, while white keeps red at 255 and drops blue to 225.
const std::vector<int> kSepia = {
    0x001C3A, 0x000826, 0x1D3B59, 0x2E4C6A, 0x7896B4, 0x001D3B,
    0xE1FFFF, 0x00001E, 0x62809E, 0x33516F, 0x001735, 0x5E7C9A,
    0x011F3D, 0x7795B3, 0x163452, 0x3D5B79, 0x000321, 0xDEFCFF,
    0x0A2846, 0x43617F, 0x587694, 0x94B2D0, 0x2F4D6B, 0x1E3C5A,
};
// Cobalt mirrors sepia: blue raised by 30 and red lowered by 30 over the same gray level.
const std::vector<int> kCobalt = {
    0x3B1D00, 0x260800, 0x5A3C1E, 0x6A4C2E, 0xB49678, 0x3B1D00,
    0xFFFFE1, 0x1E0000, 0x9E8062, 0x6F5133, 0x361800, 0x9A7C5E,
    0x3D1F01, 0xB39577, 0x523416, 0x795B3D, 0x210300, 0xFFFCDE,
    0x46280A, 0x7F6143, 0x957759, 0xD0B294, 0x6B4D2F, 0x5A3C1E,
};
// Each channel becomes 255 minus itself, so 0xFA0000 gives 0x05FFFF.
const std::vector<int> kNegative = {
    0x05FFFF, 0xFBF3FF, 0x91AFFF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x000000, 0xFFFFFF, 0x7F7F7F, 0xFFF505, 0xF2DAFE, 0xE137F5,
    0xCCDDEE, 0xC3870F, 0x38FF9C, 0x7FFF00, 0xFCFCFC, 0x050303,
    0xEFDFBF, 0xCB63FF, 0xFF9B37, 0x0E05F3, 0xB1B2B2, 0x9CBDDE,
};
// 27 is added to each channel and capped at 255: blue 250 gives 0xFF, and the zero channels give
// 0x1B.
const std::vector<int> kBrighter27 = {
    0xFF1B1B, 0x1F271B, 0x896B1B, 0x1B1BFF, 0x1BFF1B, 0xFF1B1B,
    0xFFFFFF, 0x1B1B1B, 0x9B9B9B, 0x1B25FF, 0x28401C, 0x39E325,
    0x4E3D2C, 0x5793FF, 0xE21B7E, 0x9B1BFF, 0x1E1E1E, 0xFFFFFF,
    0x2B3B5B, 0x4FB71B, 0x1B7FE3, 0xFFFF27, 0x696868, 0x7E5D3C,
};
// 27 is taken from each channel and floored at 0, so 0x040C00 turns fully black.
const std::vector<int> kDarker27 = {
    0xDF0000, 0x000000, 0x533500, 0x0000E4, 0x00E400, 0xE40000,
    0xE4E4E4, 0x000000, 0x656565, 0x0000DF, 0x000A00, 0x03AD00,
    0x180700, 0x215DD5, 0xAC0048, 0x6500E4, 0x000000, 0xDFE1E1,
    0x000525, 0x198100, 0x0049AD, 0xD6DF00, 0x333232, 0x482706,
};

// Stored as int in the data rows and cast back in goldenFixture.
enum class Filter { Gray, Sepia, Cobalt, Negative, Brighter27, Darker27 };

// Runs one filter over the whole canvas. Cobalt gets no selection, and negative takes only a
// selection, so Selection::none() stands for the whole canvas.
void runWhole(Filter f, Canvas& canvas)
{
    const int w = canvas.ScaleWidth(), h = canvas.ScaleHeight();
    switch (f) {
    case Filter::Gray: GrayScaleBlt(canvas, 0, 0, w, h); break;
    case Filter::Sepia: SepiaBlt(canvas, 0, 0, w, h); break;
    case Filter::Cobalt: CobaltBlt(canvas, Selection::none(), 0, 0, w, h); break;
    case Filter::Negative: invertColours(canvas, Selection::none()); break;
    // BrightBlt's last two coordinates are end positions, as the x + w in regions shows; from the
    // origin they equal w and h.
    case Filter::Brighter27: BrightBlt(canvas, 0, 0, w, h, true, 27); break;
    case Filter::Darker27: BrightBlt(canvas, 0, 0, w, h, false, 27); break;
    }
}

} // namespace

class TestToneFilters : public QObject {
    Q_OBJECT
private slots:
    void colourValues_data()
    {
        QTest::addColumn<int>("tone"); // 0 gray, 1 sepia, 2 cobalt
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("expected");
        QTest::newRow("gray white") << 0 << RGB(255, 255, 255) << RGB(255, 255, 255);
        QTest::newRow("gray black") << 0 << RGB(0, 0, 0) << RGB(0, 0, 0);
        QTest::newRow("gray red 76.245") << 0 << RGB(255, 0, 0) << RGB(76, 76, 76);
        QTest::newRow("gray green") << 0 << RGB(0, 255, 0) << RGB(150, 150, 150);
        QTest::newRow("gray blue") << 0 << RGB(0, 0, 255) << RGB(29, 29, 29);
        QTest::newRow("gray mid") << 0 << RGB(128, 128, 128) << RGB(128, 128, 128);
        QTest::newRow("gray tie 28.5 to even") << 0 << RGB(0, 0, 250) << RGB(28, 28, 28);
        QTest::newRow("gray tie 7.5 to even") << 0 << RGB(0, 12, 4) << RGB(8, 8, 8);
        QTest::newRow("gray double sum just below 59.5") << 0 << RGB(0, 80, 110) << RGB(59, 59, 59);
        QTest::newRow("sepia black") << 1 << RGB(0, 0, 0) << RGB(30, 0, 0);
        QTest::newRow("sepia white") << 1 << RGB(255, 255, 255) << RGB(255, 255, 225);
        QTest::newRow("sepia red") << 1 << RGB(255, 0, 0) << RGB(106, 76, 46);
        QTest::newRow("sepia tie") << 1 << RGB(0, 0, 250) << RGB(58, 28, 0);
        QTest::newRow("cobalt black") << 2 << RGB(0, 0, 0) << RGB(0, 0, 30);
        QTest::newRow("cobalt white") << 2 << RGB(255, 255, 255) << RGB(225, 255, 255);
        QTest::newRow("cobalt red") << 2 << RGB(255, 0, 0) << RGB(46, 76, 106);
        QTest::newRow("cobalt mid") << 2 << RGB(128, 128, 128) << RGB(98, 128, 158);
    }
    // The colour function, and the canvas pass over 5 pixels (a block of four and a single one).
    void colourValues()
    {
        QFETCH(int, tone);
        QFETCH(int, input);
        QFETCH(int, expected);
        // Cobalt rows (tone 2) skip the colour function and are checked only through the canvas
        // pass.
        if (tone == 0)
            QCOMPARE(GrayColor(input), expected);
        else if (tone == 1)
            QCOMPARE(SepiaColor(input), expected);
        Canvas canvas(5, 1);
        canvas.fillBox(0, 0, 4, 0, input);
        runWhole(tone == 0 ? Filter::Gray : (tone == 1 ? Filter::Sepia : Filter::Cobalt), canvas);
        for (int x = 0; x < 5; ++x)
            QCOMPARE(canvas.Point(x, 0), expected);
    }

    void brightColour_data()
    {
        QTest::addColumn<int>("input");
        QTest::addColumn<bool>("brighter");
        QTest::addColumn<int>("amount");
        QTest::addColumn<int>("expected");
        QTest::newRow("brighter 27") << RGB(250, 10, 0) << true << 27 << RGB(255, 37, 27);
        QTest::newRow("darker 27") << RGB(250, 10, 0) << false << 27 << RGB(223, 0, 0);
        QTest::newRow("brighter 255 is white") << RGB(1, 2, 3) << true << 255 << RGB(255, 255, 255);
        QTest::newRow("darker 255 is black") << RGB(254, 253, 252) << false << 255 << RGB(0, 0, 0);
        // Channels below the amount stop at 0 instead of wrapping: 4 − 3 = 1, while 3 and 2 both
        // reach 0.
        QTest::newRow("darker 3") << RGB(3, 4, 2) << false << 3 << RGB(0, 1, 0);
        // An amount over 255 still only saturates each channel.
        QTest::newRow("beyond 255 saturates") << RGB(255, 255, 255) << false << 300 << RGB(0, 0, 0);
    }
    void brightColour()
    {
        QFETCH(int, input);
        QFETCH(bool, brighter);
        QFETCH(int, amount);
        QFETCH(int, expected);
        QCOMPARE(BrightColor(input, brighter, amount), expected);
        Canvas canvas(5, 1);
        canvas.fillBox(0, 0, 4, 0, input);
        // Uses the same end-coordinate form as runWhole, so 5, 1 covers the whole 5 × 1 canvas.
        BrightBlt(canvas, 0, 0, 5, 1, brighter, amount);
        for (int x = 0; x < 5; ++x)
            QCOMPARE(canvas.Point(x, 0), expected);
    }

    void goldenFixture_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<std::vector<int>>("expected");
        QTest::newRow("grayscale") << int(Filter::Gray) << kGray;
        QTest::newRow("sepia") << int(Filter::Sepia) << kSepia;
        QTest::newRow("cobalt blue") << int(Filter::Cobalt) << kCobalt;
        QTest::newRow("negative") << int(Filter::Negative) << kNegative;
        QTest::newRow("brighter 27") << int(Filter::Brighter27) << kBrighter27;
        QTest::newRow("darker 27") << int(Filter::Darker27) << kDarker27;
    }
    void goldenFixture()
    {
        QFETCH(int, filter);
        QFETCH(std::vector<int>, expected);
        // The 24 fixture colours fill a 6 × 4 canvas and are read back in the same order for the
        // comparison.
        Canvas canvas = ref::canvasFrom(6, 4, kToneInput);
        runWhole(Filter(filter), canvas);
        QCOMPARE(ref::coloursOf(canvas), expected);
    }

    // Every 24-bit colour through the colour functions and the canvas passes, against the plain
    // double-precision sum rounded half to even.
    void everyColour()
    {
        // Runs through all 2^24 colours, 0 to 0xFFFFFF, and stops at the first mismatch, naming it
        // in six hex digits.
        for (ColorValue c = 0; c <= 0xFFFFFF; ++c) {
            if (GrayColor(c) != ref::grayColour(c) || SepiaColor(c) != ref::sepiaColour(c))
                QFAIL(qPrintable(QStringLiteral("colour %1").arg(c, 6, 16, QLatin1Char('0'))));
        }
        struct Case {
            Filter filter;
            ColorValue (*expected)(ColorValue);
        };
        // Each filter gets a fresh all-colours canvas, since every pass changes the canvas in
        // place.
        for (const Case& k : {Case{Filter::Gray, ref::grayColour}, Case{Filter::Sepia, ref::sepiaColour},
                              Case{Filter::Cobalt, ref::cobaltColour}}) {
            Canvas canvas = allColoursCanvas();
            runWhole(k.filter, canvas);
            const QImage& image = canvas.constImage();
            for (int y = 0; y < 4096; ++y) {
                const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                // Pixel (x, y) started as colour y × 4096 + x, so its expected value is rebuilt
                // from its position.
                for (int x = 0; x < 4096; ++x)
                    if (row[x] != toPixel(k.expected(ColorValue(y * 4096 + x))))
                        QFAIL(qPrintable(QStringLiteral("filter %1, colour %2").arg(int(k.filter)).arg(y * 4096 + x, 6, 16, QLatin1Char('0'))));
            }
        }
    }

    void regions_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("inside") << 2 << 1 << 5 << 3;
        QTest::newRow("whole") << 0 << 0 << 13 << 7;
        // Rectangles that overhang the canvas must be clipped; zero or negative widths or heights,
        // and a rectangle fully outside, must change nothing.
        QTest::newRow("past right and bottom") << 9 << 4 << 10 << 10;
        QTest::newRow("before left and top") << -3 << -2 << 6 << 5;
        QTest::newRow("around the canvas") << -5 << -5 << 30 << 30;
        QTest::newRow("width 0") << 2 << 1 << 0 << 3;
        QTest::newRow("height 0") << 2 << 1 << 4 << 0;
        QTest::newRow("negative width") << 5 << 1 << -3 << 3;
        QTest::newRow("outside") << 20 << 1 << 5 << 5;
        QTest::newRow("one pixel") << 12 << 6 << 1 << 1;
    }
    // Only pixels inside both the rectangle and the canvas change; nothing fails.
    void regions()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, w);
        QFETCH(int, h);
        const QImage picture = ref::randomPicture(13, 7, 11);
        // Decides which pixels should change; a zero or negative w or h makes it false everywhere.
        const auto inside = [&](int px, int py) { return px >= x && px < x + w && py >= y && py < y + h; };
        struct Case {
            const char* name;
            void (*run)(Canvas&, int, int, int, int);
            ColorValue (*expected)(ColorValue);
        };
        // bright passes x + w and y + h as ends; cobalt gets the same rectangle as both selection
        // and sepia box, and negative gets it as its selection.
        const Case cases[] = {
            {"gray", [](Canvas& c, int x, int y, int w, int h) { GrayScaleBlt(c, x, y, w, h); }, ref::grayColour},
            {"sepia", [](Canvas& c, int x, int y, int w, int h) { SepiaBlt(c, x, y, w, h); }, ref::sepiaColour},
            {"bright", [](Canvas& c, int x, int y, int w, int h) { BrightBlt(c, x, y, x + w, y + h, true, 40); },
             [](ColorValue v) { return ref::brightColour(v, true, 40); }},
            {"cobalt", [](Canvas& c, int x, int y, int w, int h) { CobaltBlt(c, Selection{true, x, y, w, h}, x, y, w, h); },
             ref::cobaltColour},
            {"negative", [](Canvas& c, int x, int y, int w, int h) { invertColours(c, Selection{true, x, y, w, h}); },
             ref::negative},
        };
        for (const Case& k : cases) {
            Canvas expected = ref::canvasOf(picture);
            // Only positions on the 13 × 7 canvas are visited, so the expected canvas is clipped
            // the same way the filters must clip.
            for (int py = 0; py < 7; ++py)
                for (int px = 0; px < 13; ++px)
                    if (inside(px, py))
                        expected.setPoint(px, py, k.expected(expected.Point(px, py)));
            Canvas canvas = ref::canvasOf(picture);
            k.run(canvas, x, y, w, h);
            QString where;
            QVERIFY2(ref::samePixels(canvas, expected, &where), qPrintable(QString::fromLatin1(k.name) + ": " + where));
        }
    }

    void negativeTwiceRestores()
    {
        const QImage picture = ref::randomPicture(9, 5, 3);
        // Covers the whole canvas, a selection inside it and one hanging off the left and bottom;
        // inverting twice must restore each.
        for (const Selection& s : {Selection::none(), Selection{true, 2, 1, 4, 3}, Selection{true, -2, 3, 20, 9}}) {
            Canvas canvas = ref::canvasOf(picture);
            invertColours(canvas, s);
            invertColours(canvas, s);
            REF_COMPARE_CANVAS(canvas, ref::canvasOf(picture));
        }
        Canvas one(1, 1);
        one.setPoint(0, 0, RGB(255, 0, 128));
        invertColours(one, Selection::none());
        // One pixel: 255 becomes 0, 0 becomes 255 and 128 becomes 127.
        QCOMPARE(one.Point(0, 0), RGB(0, 255, 127));
    }

    // The selection's border rows and columns are inverted too; nothing outside.
    void negativeSelectionBox()
    {
        Canvas canvas(6, 5, RGB(10, 20, 30));
        invertColours(canvas, Selection{true, 1, 2, 3, 2});
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                // Selection {1, 2, 3, 2} covers columns 1 to 3 and rows 2 to 3, so width and
                // height count pixels from the start position.
                const bool in = x >= 1 && x <= 3 && y >= 2 && y <= 3;
                // (10, 20, 30) inverts to (245, 235, 225).
                QCOMPARE(canvas.Point(x, y), in ? RGB(245, 235, 225) : RGB(10, 20, 30));
            }
        // invertColours leaves the canvas draw mode as it found it, both the default CopyPen and a
        // mode set beforehand.
        QCOMPARE(canvas.drawMode(), DrawMode::CopyPen);
        canvas.setDrawMode(DrawMode::Invert);
        invertColours(canvas, Selection::none());
        QCOMPARE(canvas.drawMode(), DrawMode::Invert);
    }

    // Cobalt blue with the selection and the sepia rectangle apart: each step on its own box.
    void cobaltStepsOnDifferentBoxes()
    {
        const QImage picture = ref::randomPicture(10, 6, 5);
        // The selection covers columns 1 to 5 and rows 1 to 4, matching the negate loops; the
        // sepia box covers columns 3 to 8 and rows 2 to 4.
        const Selection selection{true, 1, 1, 5, 4};
        const QRect sepiaRect(3, 2, 6, 3);
        Canvas expected = ref::canvasOf(picture);
        auto negate = [&] {
            for (int y = 1; y < 5; ++y)
                for (int x = 1; x < 6; ++x)
                    expected.setPoint(x, y, ref::negative(expected.Point(x, y)));
        };
        // The expected order is: invert the selection, apply sepia to its box, invert the
        // selection again. Columns 6 to 8 of the sepia box lie outside the selection, so they get
        // sepia without either inversion.
        negate();
        for (int y = sepiaRect.top(); y <= sepiaRect.bottom(); ++y)
            for (int x = sepiaRect.left(); x <= sepiaRect.right(); ++x)
                expected.setPoint(x, y, ref::sepiaColour(expected.Point(x, y)));
        negate();
        Canvas canvas = ref::canvasOf(picture);
        CobaltBlt(canvas, selection, sepiaRect.x(), sepiaRect.y(), sepiaRect.width(), sepiaRect.height());
        REF_COMPARE_CANVAS(canvas, expected);
    }
};

REF_TEST_MAIN_BOTH_KERNELS(TestToneFilters)
#include "tst_tonefilters.moc"
