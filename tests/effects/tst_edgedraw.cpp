// tst_edgedraw.cpp — edge extraction: thresholds, the canvas border read as pure red, selections,
// and the decision from the colours before the effect.
#include <QtTest>

#include "effects/effects.h"
#include "reference.h"

using namespace quirn;

// Registers Selection with Qt's meta-type system so it can serve as a QTest data column, as
// matchesPixelByPixel_data does.
Q_DECLARE_METATYPE(quirn::Selection)

namespace {

// The line and background colours differ from each other and from every colour in kInput, so each
// pixel of the region reads back as one decision or the other.
constexpr ColorValue kLine = 0x123456;
constexpr ColorValue kBack = 0xABCDEF;

// Golden fixture, 6 x 5, threshold 450: flat areas with steps of 300 (no line) and 1100 (line),
// pure red and a near red (250 from it) along the right column and bottom row.
const std::vector<int> kInput = {
    0x646464, 0x646464, 0x6E6E6E, 0x8C6464, 0x8C6464, 0x0000FF,
    0x646464, 0x6E6E6E, 0x6E6E6E, 0x8C6464, 0x8C6464, 0x0500F0,
    0x646464, 0x646464, 0x647373, 0x8C6464, 0x0000FF, 0x0000FF,
    0x6E6E6E, 0x6E6E6E, 0x6E6E6E, 0x6E6E6E, 0x0000FF, 0x0500F0,
    0x0000FF, 0x0000FF, 0x0500F0, 0x0000FF, 0x0000FF, 0x0000FF,
};
// Each distance is the sum of squared channel differences against the right or the lower
// neighbour, and a pixel is a line where either exceeds 450. At (1,0), 0x646464 against 0x6E6E6E
// gives 3 × 10² = 300 both ways, so background. At (2,0), 0x6E6E6E against 0x8C6464 gives 30² +
// 10² + 10² = 1100, so line. At (2,4), near red sits 250 from the red on both sides and stays
// background.
const std::vector<int> kExpected = {
    0xABCDEF, 0xABCDEF, 0x123456, 0xABCDEF, 0x123456, 0xABCDEF,
    0xABCDEF, 0xABCDEF, 0x123456, 0xABCDEF, 0x123456, 0xABCDEF,
    0xABCDEF, 0xABCDEF, 0x123456, 0x123456, 0xABCDEF, 0xABCDEF,
    0x123456, 0x123456, 0x123456, 0x123456, 0xABCDEF, 0xABCDEF,
    0xABCDEF, 0xABCDEF, 0xABCDEF, 0xABCDEF, 0xABCDEF, 0xABCDEF,
};

} // namespace

class TestEdgeDraw : public QObject {
    Q_OBJECT
private slots:
    void goldenFixture()
    {
        Canvas canvas = ref::canvasFrom(6, 5, kInput);
        // Selection::none() makes the whole canvas the region, so the right column and bottom row
        // are decided too.
        EdgeDraw(canvas, Selection::none(), kLine, kBack, 450);
        QCOMPARE(ref::coloursOf(canvas), kExpected);
    }

    // One pixel decided (a selection around it) against a neighbour to its right or below.
    void thresholds_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("neighbour"); // the base colour is RGB(100, 100, 100)
        QTest::addColumn<bool>("below");
        QTest::addColumn<bool>("line");
        // The comparison is strict: 15² + 15² + 0² = 450 equals the threshold and gives
        // background, and one more in the last channel gives 451 and a line.
        QTest::newRow("450: 15,15,0 is 450") << 450 << RGB(115, 115, 100) << false << false;
        QTest::newRow("450: 15,15,1 is 451") << 450 << RGB(115, 115, 101) << false << true;
        QTest::newRow("450 below: 450") << 450 << RGB(85, 115, 100) << true << false;
        QTest::newRow("450 below: 451") << 450 << RGB(85, 115, 99) << true << true;
        QTest::newRow("10: 1,1,1 is 3") << 10 << RGB(101, 101, 101) << false << false;
        QTest::newRow("10: 2,2,2 is 12") << 10 << RGB(102, 102, 102) << true << true;
        QTest::newRow("900: 30,0,0") << 900 << RGB(130, 100, 100) << false << false;
        // Squaring drops the sign: 69 is 31 below 100, and 31² = 961 exceeds 900 where 30² = 900
        // does not.
        QTest::newRow("900: 31,0,0") << 900 << RGB(69, 100, 100) << true << true;
        // Equal colours give distance 0, which never exceeds the threshold of 10.
        QTest::newRow("equal") << 10 << RGB(100, 100, 100) << false << false;
    }
    void thresholds()
    {
        QFETCH(int, threshold);
        QFETCH(int, neighbour);
        QFETCH(bool, below);
        QFETCH(bool, line);
        const ColorValue base = RGB(100, 100, 100);
        Canvas canvas(3, 3, base);
        // The neighbour goes at (2,1), right of the decided pixel, or at (1,2), below it. The
        // other neighbour keeps the base colour at distance 0, so only this one can make a line.
        canvas.setPoint(below ? 1 : 2, below ? 2 : 1, neighbour);
        // Region: columns 1..1, rows 1..1 (the selection's first row and column are left out).
        EdgeDraw(canvas, Selection{true, 0, 0, 2, 2}, kLine, kBack, threshold);
        QCOMPARE(canvas.Point(1, 1), line ? kLine : kBack);
        // The neighbour lies outside the region, so it keeps its colour although it was read for
        // the decision.
        QCOMPARE(canvas.Point(below ? 1 : 2, below ? 2 : 1), neighbour);
    }

    // A canvas of one colour: the right column and bottom row are compared with pure red.
    void oneColour_data()
    {
        QTest::addColumn<int>("colour");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<bool>("borderLine");
        QTest::newRow("white") << RGB(255, 255, 255) << 900 << true;
        QTest::newRow("black") << RGB(0, 0, 0) << 900 << true;
        QTest::newRow("pure red") << RGB(255, 0, 0) << 10 << false;
        // 15² + 15² = 450 equals the threshold, so there is no line; the next row adds 1 in the
        // last channel for 451.
        QTest::newRow("near red, 450 away") << RGB(240, 15, 0) << 450 << false;
        QTest::newRow("near red, 451 away") << RGB(240, 15, 1) << 450 << true;
    }
    void oneColour()
    {
        QFETCH(int, colour);
        QFETCH(int, threshold);
        QFETCH(bool, borderLine);
        // Inside, every neighbour has the same colour at distance 0, so interior pixels become
        // background. Only column 8 and row 5 meet the pure red read beyond the canvas.
        Canvas canvas(9, 6, colour);
        EdgeDraw(canvas, Selection::none(), kLine, kBack, threshold);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x) {
                const bool border = x == 8 || y == 5;
                QCOMPARE(canvas.Point(x, y), (border && borderLine) ? kLine : kBack);
            }
    }

    // Line and background colours equal: every pixel of the region takes it, nothing else changes.
    void equalColours()
    {
        const QImage picture = ref::randomPicture(10, 8, 21);
        Canvas canvas = ref::canvasOf(picture);
        // The region is columns 3..6 and rows 2..6, from one past the selection's left and top to
        // left + width - 1 and top + height - 1. With line equal to background, no distance
        // matters.
        EdgeDraw(canvas, Selection{true, 2, 1, 5, 6}, 0x00FF00, 0x00FF00, 450);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool in = x >= 3 && x <= 6 && y >= 2 && y <= 6;
                QCOMPARE(canvas.Point(x, y), in ? ColorValue(0x00FF00) : fromPixel(picture.pixel(x, y)));
            }
    }

    // Against the literal pixel-by-pixel pass (Point, Point, Point, setPoint in row order).
    void matchesPixelByPixel_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("step"); // channel steps of the picture; distances are multiples of step²
        QTest::addColumn<Selection>("selection");
        const Selection none = Selection::none();
        // With step 15, distances are multiples of 225, so thresholds 450 and 900 can be hit
        // exactly, which exercises the strict comparison.
        QTest::newRow("whole 17x9") << 17 << 9 << 450 << 15 << none;
        QTest::newRow("whole 1x1") << 1 << 1 << 450 << 15 << none;
        QTest::newRow("whole 5x1") << 5 << 1 << 10 << 2 << none;
        QTest::newRow("whole 1x6") << 1 << 6 << 900 << 15 << none;
        QTest::newRow("whole 33x4 threshold 10") << 33 << 4 << 10 << 2 << none;
        QTest::newRow("whole 41x7 threshold 900") << 41 << 7 << 900 << 21 << none;
        QTest::newRow("whole 29x5 large steps") << 29 << 5 << 450 << 120 << none;
        QTest::newRow("selection inside") << 20 << 12 << 450 << 15 << Selection{true, 3, 2, 11, 7};
        QTest::newRow("selection past right and bottom") << 20 << 12 << 450 << 15 << Selection{true, 9, 5, 30, 30};
        QTest::newRow("selection from outside") << 20 << 12 << 450 << 15 << Selection{true, -4, -3, 10, 9};
        QTest::newRow("selection covering") << 20 << 12 << 900 << 15 << Selection{true, -1, -1, 22, 14};
        QTest::newRow("selection of 1 pixel") << 20 << 12 << 450 << 15 << Selection{true, 3, 3, 1, 1};
        QTest::newRow("selection of 2 x 2") << 20 << 12 << 450 << 15 << Selection{true, 3, 3, 2, 2};
        // Width 0 gives reference columns 4..2, a range with no columns in it.
        QTest::newRow("selection empty") << 20 << 12 << 450 << 15 << Selection{true, 3, 3, 0, 4};
        QTest::newRow("selection outside") << 20 << 12 << 450 << 15 << Selection{true, 30, 3, 5, 4};
    }
    void matchesPixelByPixel()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, threshold);
        QFETCH(int, step);
        QFETCH(Selection, selection);
        const QImage picture = ref::softPicture(width, height, unsigned(width * height + threshold), step);
        Canvas expected = ref::canvasOf(picture);
        // The reference takes inclusive bounds from left + 1 and top + 1 through left + width - 1
        // and top + height - 1, the same region rule as thresholds and equalColours. With no
        // selection it covers the whole canvas.
        if (selection.shown)
            ref::edge(expected, selection.left + 1, selection.top + 1, selection.left + selection.width - 1,
                      selection.top + selection.height - 1, kLine, kBack, threshold);
        else
            ref::edge(expected, 0, 0, width - 1, height - 1, kLine, kBack, threshold);
        Canvas canvas = ref::canvasOf(picture);
        EdgeDraw(canvas, selection, kLine, kBack, threshold);
        REF_COMPARE_CANVAS(canvas, expected);
    }
};

REF_TEST_MAIN_BOTH_KERNELS(TestEdgeDraw)
#include "tst_edgedraw.moc"
