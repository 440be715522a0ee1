// tst_mosaic.cpp — mosaic: tile geometry and samples, block-tile bands, circles, refusals,
// restored drawing modes and the re-entry guard.
#include <QTimer>
#include <QtTest>

#include <thread>

#include "effects/effects.h"
#include "reference.h"

using namespace quirn;

// Registers std::vector<int> so the golden tables can be a QTest data column; the next line does
// the same for Selection.
Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(quirn::Selection)

namespace {

// Golden fixture, 7 x 7, s = 2 on the whole canvas: tiles at columns and rows 0, 3 and 6; the
// last tile column and row sample outside the canvas and are drawn white.
const std::vector<int> kInput = {
    0x7D2D64, 0x140FCD, 0x731EAA, 0xA00FB9, 0x190A41, 0x148287, 0xAF194B,
    0xB40F87, 0xC84623, 0x0FB9C8, 0x7DB9B4, 0x0A460F, 0x5A28AF, 0xAA2D82,
    0x5FB423, 0x37D7AF, 0xB4B91E, 0x733CC8, 0xE1AF1E, 0x0FB414, 0x9B41C3,
    0x87AAD7, 0x9164F5, 0x7391B9, 0xFA4B5F, 0xF5DC37, 0xB4194B, 0x9BA55F,
    0x8CE669, 0x14BE5A, 0x82A023, 0x69F032, 0x829B2D, 0x14D20A, 0xB4AFF0,
    0x6964FA, 0xBE6EDC, 0xFFB99B, 0x191491, 0xDC9655, 0x0F14D2, 0x5FDCE6,
    0xD7B4CD, 0xE15A8C, 0x6ED278, 0x6E9105, 0x23C332, 0x410F9B, 0x285AF5,
};
// In standard style each tile is s + 1 = 3 pixels square and takes the colour of the pixel s/2 = 1
// in from its top-left corner: (1,1), (4,1), (1,4) and (4,4). The tiles at column and row 6 sample
// at 7, off the canvas.
const std::vector<int> kStandard = {
    0xC84623, 0xC84623, 0xC84623, 0x0A460F, 0x0A460F, 0x0A460F, 0xFFFFFF,
    0xC84623, 0xC84623, 0xC84623, 0x0A460F, 0x0A460F, 0x0A460F, 0xFFFFFF,
    0xC84623, 0xC84623, 0xC84623, 0x0A460F, 0x0A460F, 0x0A460F, 0xFFFFFF,
    0x14BE5A, 0x14BE5A, 0x14BE5A, 0x829B2D, 0x829B2D, 0x829B2D, 0xFFFFFF,
    0x14BE5A, 0x14BE5A, 0x14BE5A, 0x829B2D, 0x829B2D, 0x829B2D, 0xFFFFFF,
    0x14BE5A, 0x14BE5A, 0x14BE5A, 0x829B2D, 0x829B2D, 0x829B2D, 0xFFFFFF,
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
};
// Block-tile style uses the same samples. Top and left bands are 20 per channel lighter (0xC84623
// to 0xDC5A37) and right and bottom bands 20 darker (0xB4320F), each channel held at 0, so
// 0x0A460F darkens to 0x003200.
const std::vector<int> kBlockTile = {
    0xDC5A37, 0xDC5A37, 0xC84623, 0x1E5A23, 0x1E5A23, 0x0A460F, 0xFFFFFF,
    0xDC5A37, 0xC84623, 0xB4320F, 0x1E5A23, 0x0A460F, 0x003200, 0xFFFFFF,
    0xC84623, 0xB4320F, 0xB4320F, 0x0A460F, 0x003200, 0x003200, 0xFFFFFF,
    0x28D26E, 0x28D26E, 0x14BE5A, 0x96AF41, 0x96AF41, 0x829B2D, 0xFFFFFF,
    0x28D26E, 0x14BE5A, 0x00AA46, 0x96AF41, 0x829B2D, 0x6E8719, 0xFFFFFF,
    0x14BE5A, 0x00AA46, 0x00AA46, 0x829B2D, 0x6E8719, 0x6E8719, 0xFFFFFF,
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
};

// Every pixel a colour of its own position, so a tile's colour names the pixel it sampled.
Canvas coordinateCanvas(int w, int h)
{
    // RGB(x, y, 100) stays unique only while x and y are below 256; the canvases built here are at
    // most 40 wide and 8 high.
    Canvas canvas(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            canvas.setPoint(x, y, RGB(x, y, 100));
    return canvas;
}

// Holds the drawing state a mosaic must hand back unchanged (fill colour, fill style and draw
// mode), compared together by the defaulted ==.
struct Modes {
    ColorValue fill;
    FillStyle style;
    DrawMode mode;
    bool operator==(const Modes&) const = default;
};
Modes modesOf(const Canvas& c) { return {c.FillColor(), c.fillStyle(), c.drawMode()}; }

} // namespace

class TestMosaic : public QObject {
    Q_OBJECT
private slots:
    void goldenFixture_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<std::vector<int>>("expected");
        // Style 1 is the standard mosaic and 2 the block tile; style 3 draws circles.
        QTest::newRow("standard") << 1 << kStandard;
        QTest::newRow("block tile") << 2 << kBlockTile;
    }
    void goldenFixture()
    {
        QFETCH(int, style);
        QFETCH(std::vector<int>, expected);
        Canvas canvas = ref::canvasFrom(7, 7, kInput);
        // 0 means the mosaic ran; refusedParameters shows 1 for parameters it refuses.
        QCOMPARE(MosaicBlt(canvas, Selection::none(), 2, style, false), 0);
        QCOMPARE(ref::coloursOf(canvas), expected);
    }

    // Probes of the tile grid: a probed pixel shows the colour of the pixel its tile sampled.
    void tileGeometry_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("size");
        QTest::addColumn<Selection>("selection");
        QTest::addColumn<QPoint>("probe");
        QTest::addColumn<QPoint>("sampled"); // (-1, -1): left unchanged; outside the canvas: white
        const Selection none = Selection::none();
        // With s = 2, tiles start every 3 pixels and sample one pixel in, so the tile at 0 covers
        // 0..2 and samples (1,1).
        QTest::newRow("s2 first tile") << 6 << 2 << none << QPoint(0, 0) << QPoint(1, 1);
        QTest::newRow("s2 first tile corner") << 6 << 2 << none << QPoint(2, 2) << QPoint(1, 1);
        QTest::newRow("s2 second tile") << 6 << 2 << none << QPoint(3, 0) << QPoint(4, 1);
        QTest::newRow("s2 lower right tile") << 6 << 2 << none << QPoint(5, 5) << QPoint(4, 4);
        // The tile at column 6 samples column 7, one past the 7-wide canvas, so the probe reads
        // white.
        QTest::newRow("s2 7 wide: tile at 6 samples outside") << 7 << 2 << none << QPoint(6, 2) << QPoint(7, 1);
        // With s = 3 the pitch is 4 and the offset 3/2 = 1, so the tile at column 4 covers 4..7
        // and samples column 5.
        QTest::newRow("s3 pitch 4, sample at 1") << 8 << 3 << none << QPoint(7, 3) << QPoint(5, 1);
        QTest::newRow("s3 second row") << 8 << 3 << none << QPoint(0, 4) << QPoint(1, 5);
        // This selection covers columns 20..30 and rows 2..4. Tiles start at columns 20, 25 and 30
        // and at row 2 only, each sampling two pixels in, at row 4.
        const Selection at20{true, 20, 2, 11, 3};
        QTest::newRow("s4 selection first tile") << 40 << 4 << at20 << QPoint(20, 2) << QPoint(22, 4);
        QTest::newRow("s4 selection tile 25") << 40 << 4 << at20 << QPoint(29, 6) << QPoint(27, 4);
        QTest::newRow("s4 selection last tile") << 40 << 4 << at20 << QPoint(30, 2) << QPoint(32, 4);
        // The last tile starts inside the selection at 30 and draws to 34, past its right edge.
        // Column 35 stays as it was, as do column 19 and row 7 below the single tile row 2..6.
        QTest::newRow("s4 last tile reaches 34") << 40 << 4 << at20 << QPoint(34, 6) << QPoint(32, 4);
        QTest::newRow("s4 column 35 unchanged") << 40 << 4 << at20 << QPoint(35, 2) << QPoint(-1, -1);
        QTest::newRow("s4 column 19 unchanged") << 40 << 4 << at20 << QPoint(19, 2) << QPoint(-1, -1);
        QTest::newRow("s4 row 7 unchanged") << 40 << 4 << at20 << QPoint(22, 7) << QPoint(-1, -1);
        // The grid starts at the selection's corner even off the canvas: the tile at row -2 covers
        // -2..0 and samples row -1, so visible row 0 turns white.
        QTest::newRow("selection above the canvas") << 10 << 2 << Selection{true, 0, -2, 6, 6} << QPoint(0, 0)
                                                    << QPoint(1, -1);
        // The tile at column -3 samples column -2, off the canvas; the next tile, at 1, samples
        // column 2.
        QTest::newRow("selection left of the canvas") << 10 << 3 << Selection{true, -3, 0, 8, 3} << QPoint(0, 0)
                                                      << QPoint(-2, 1);
        QTest::newRow("selection left of the canvas, next tile") << 10 << 3 << Selection{true, -3, 0, 8, 3}
                                                                 << QPoint(1, 3) << QPoint(2, 1);
    }
    void tileGeometry()
    {
        QFETCH(int, width);
        QFETCH(int, size);
        QFETCH(Selection, selection);
        QFETCH(QPoint, probe);
        QFETCH(QPoint, sampled);
        // Eight rows, so rows up to 7 exist for the probes.
        Canvas canvas = coordinateCanvas(width, 8);
        const ColorValue before = canvas.Point(probe.x(), probe.y());
        QCOMPARE(MosaicBlt(canvas, selection, size, 1, false), 0);
        ColorValue expected;
        // (-1, -1) marks a pixel the mosaic must leave alone.
        if (sampled == QPoint(-1, -1))
            expected = before;
        else if (sampled.x() < 0 || sampled.y() < 0 || sampled.x() >= width || sampled.y() >= 8)
            expected = RGB(255, 255, 255); // the value -1, drawn as its low 24 bits
        else
            expected = RGB(sampled.x(), sampled.y(), 100);
        QCOMPARE(canvas.Point(probe.x(), probe.y()), expected);
    }

    void blockTileBands_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("fill");
        QTest::addColumn<int>("light");
        QTest::addColumn<int>("dark");
        // Light and dark are the fill plus and minus 20 per channel, held to 0..255: 250 + 20
        // gives 255 and 10 - 20 gives 0.
        QTest::newRow("s14 one-pixel bands") << 14 << RGB(250, 10, 100) << RGB(255, 30, 120) << RGB(230, 0, 80);
        QTest::newRow("s15 two-pixel bands") << 15 << RGB(250, 10, 100) << RGB(255, 30, 120) << RGB(230, 0, 80);
        QTest::newRow("s24") << 24 << RGB(0, 128, 255) << RGB(20, 148, 255) << RGB(0, 108, 235);
        QTest::newRow("s2") << 2 << RGB(19, 20, 21) << RGB(39, 40, 41) << RGB(0, 0, 1);
    }
    // One tile on a canvas one pixel larger than it (to show the spill of its bands).
    void blockTileBands()
    {
        QFETCH(int, size);
        QFETCH(int, fill);
        QFETCH(int, light);
        QFETCH(int, dark);
        // b = s/15 is 0 for sizes up to 14 and 1 from 15 to 24, and every band runs over b + 1
        // pixels.
        const int s = size, b = s / 15;
        const ColorValue background = RGB(1, 2, 3);
        // The canvas is two pixels larger than the tile area 0..s, so the dark bands' spill into
        // row and column s + 1 lands on visible background.
        Canvas canvas(s + 2, s + 2, background);
        canvas.fillBox(0, 0, s, s, fill);
        // A selection s + 1 wide and high holds a single tile, since the next one would start at s
        // + 1.
        QCOMPARE(MosaicBlt(canvas, Selection{true, 0, 0, s + 1, s + 1}, s, 2, false), 0);
        for (int y = 0; y <= s + 1; ++y)
            for (int x = 0; x <= s + 1; ++x) {
                // The boxes in drawing order; the last one covering a pixel decides it.
                ColorValue e = (x <= s && y <= s) ? fill : background;
                if (x <= s - 1 && y <= b)
                    e = light;
                if (x <= b && y <= s - 1)
                    e = light;
                // The dark right band covers columns s - b..s, moved one row down to rows 1..s +
                // 1; the bottom band likewise runs over columns 1..s + 1.
                if (x >= s - b && x <= s && y >= 1 && y <= s + 1)
                    e = dark;
                if (x >= 1 && x <= s + 1 && y >= s - b && y <= s)
                    e = dark;
                QVERIFY2(canvas.Point(x, y) == e, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            }
        // Band thickness: one pixel below 15, two from 15.
        QCOMPARE(canvas.Point(s / 2, 1), b == 0 ? fill : light);
        QCOMPARE(canvas.Point(s / 2, s - 1), b == 0 ? fill : dark);
    }

    // A block tile whose sample lies outside the canvas: white face and light, dark (235, 235, 235).
    void blockTileOutsideSample()
    {
        // With s = 14, one tile covers columns 0..14 and rows 0..14, and its sample at (7, 7) lies
        // just below the 7-row canvas.
        Canvas canvas(15, 7, RGB(9, 9, 9));
        QCOMPARE(MosaicBlt(canvas, Selection::none(), 14, 2, false), 0);
        QCOMPARE(canvas.Point(5, 3), RGB(255, 255, 255)); // face
        QCOMPARE(canvas.Point(5, 0), RGB(255, 255, 255)); // top band
        // White less 20 is 235, and with b = 0 the right band is column 14 alone.
        QCOMPARE(canvas.Point(14, 3), RGB(235, 235, 235)); // right band
    }

    // Against the literal tile-by-tile drawing with the canvas's own boxes and circles.
    void matchesBoxByBoxDrawing_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("style");
        QTest::addColumn<Selection>("selection");
        const Selection none = Selection::none();
        for (int style = 1; style <= 3; ++style) {
            const QByteArray st = QByteArray::number(style);
            QTest::newRow("style " + st + " s2 whole") << 23 << 17 << 2 << style << none;
            QTest::newRow("style " + st + " s3 whole") << 23 << 17 << 3 << style << none;
            QTest::newRow("style " + st + " s7 selection") << 40 << 30 << 7 << style << Selection{true, 5, 4, 20, 13};
            QTest::newRow("style " + st + " s14 whole") << 50 << 47 << 14 << style << none;
            QTest::newRow("style " + st + " s15 selection") << 60 << 50 << 15 << style << Selection{true, 3, 2, 40, 33};
            QTest::newRow("style " + st + " s24 whole") << 61 << 53 << 24 << style << none;
            QTest::newRow("style " + st + " s4 selection past the edges") << 30 << 20 << 4 << style
                                                                          << Selection{true, -7, -3, 50, 40};
            QTest::newRow("style " + st + " s5 selection ending inside") << 30 << 30 << 5 << style
                                                                        << Selection{true, -4, -5, 20, 21};
            // A single-pixel selection still starts one whole tile.
            QTest::newRow("style " + st + " s2 selection one pixel") << 10 << 10 << 2 << style
                                                                    << Selection{true, 4, 4, 1, 1};
            QTest::newRow("style " + st + " s6 empty selection") << 10 << 10 << 6 << style << Selection{true, 4, 4, 0, 5};
        }
    }
    void matchesBoxByBoxDrawing()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, size);
        QFETCH(int, style);
        QFETCH(Selection, selection);
        const QImage picture = ref::randomPicture(width, height, unsigned(width * 31 + size * 7 + style));
        Canvas expected = ref::canvasOf(picture);
        // Both canvases get the same fill colour first, since a circle whose sample is off the
        // canvas is drawn with whatever fill is current.
        expected.setFillColor(RGB(7, 8, 9));
        if (selection.shown)
            ref::mosaic(expected, selection.left, selection.top, selection.left + selection.width - 1,
                        selection.top + selection.height - 1, size, style);
        else
            ref::mosaic(expected, 0, 0, width - 1, height - 1, size, style);
        Canvas canvas = ref::canvasOf(picture);
        canvas.setFillColor(RGB(7, 8, 9));
        QCOMPARE(MosaicBlt(canvas, selection, size, style, false), 0);
        REF_COMPARE_CANVAS(canvas, expected);
    }

    // MosaicArea bounds every pixel a mosaic over the selection draws (the undo step keeps just
    // that). On a noisy picture every tile changes its pixels, so where all of the drawing lies on
    // the canvas it is exactly the box of the changed pixels; cut off by the canvas's edges it may
    // hold some rows and columns of tiles that fell outside.
    void areaBoundsEveryPixelDrawn_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("style");
        QTest::addColumn<Selection>("selection");
        QTest::addColumn<bool>("onCanvas");
        for (int style = 1; style <= 3; ++style)
            for (int size : {2, 3, 6, 7, 14, 15, 24}) {
                const QByteArray row = "style " + QByteArray::number(style) + " s" + QByteArray::number(size);
                QTest::newRow(row + " inside") << size << style << Selection{true, 30, 25, 23, 17} << true;
                // A selection size + 1 wide holds one tile column, and its two rows hold one tile
                // row.
                QTest::newRow(row + " one tile wide") << size << style << Selection{true, 40, 30, size + 1, 2} << true;
                QTest::newRow(row + " one pixel") << size << style << Selection{true, 45, 35, 1, 1} << true;
                QTest::newRow(row + " past the top left") << size << style << Selection{true, -9, -4, 20, 20} << false;
                QTest::newRow(row + " past the bottom right") << size << style << Selection{true, 70, 60, 50, 50} << false;
            }
        // Nothing is drawn, so changed stays a null QRect and the area must equal it.
        QTest::newRow("empty") << 5 << 2 << Selection{true, 10, 10, 0, 4} << true;
    }
    void areaBoundsEveryPixelDrawn()
    {
        QFETCH(int, size);
        QFETCH(int, style);
        QFETCH(Selection, selection);
        QFETCH(bool, onCanvas);
        const QImage picture = ref::randomPicture(90, 80, unsigned(size * 3 + style));
        Canvas canvas = ref::canvasOf(picture);
        QCOMPARE(MosaicBlt(canvas, selection, size, style, false), 0);
        // A default QRect is null, and |= with a null rectangle gives the other one, so changed
        // grows into the bounding box of every differing pixel.
        QRect changed;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (canvas.constImage().pixel(x, y) != picture.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
        // MosaicArea sees only the selection, size and style, never the canvas.
        const QRect area = MosaicArea(selection, size, style);
        if (onCanvas)
            QCOMPARE(area, changed);
        else
            QVERIFY2(changed.isNull() || area.contains(changed), qPrintable(QStringLiteral("changed outside the area")));
    }

    // A circle whose sample lies outside the canvas keeps the fill colour from before: for the
    // first circle the canvas's own, later the previous circle's.
    void circleFillCarriesOver()
    {
        Canvas canvas(20, 20, RGB(0, 0, 0));
        canvas.fillBox(0, 0, 19, 19, RGB(50, 60, 70));
        canvas.setFillColor(RGB(1, 2, 3));
        // The tile at column 16 with s = 10 samples column 21, past the 20-wide canvas, so its
        // circle keeps the fill set just above.
        QCOMPARE(MosaicBlt(canvas, Selection{true, 16, 0, 1, 1}, 10, 3, false), 0);
        QCOMPARE(canvas.Point(15, 1), RGB(1, 2, 3));
        // The fill colour is handed back after the mosaic.
        QCOMPARE(canvas.FillColor(), RGB(1, 2, 3));

        Canvas two(20, 20, RGB(0, 0, 0));
        two.fillBox(0, 0, 19, 19, RGB(50, 60, 70));
        two.setPoint(10, 5, RGB(90, 80, 70)); // the sample of the circle at 5
        two.setFillColor(RGB(1, 2, 3));
        // Tiles start at columns 5 and 16, 11 apart, and only the first samples on the canvas.
        QCOMPARE(MosaicBlt(two, Selection{true, 5, 0, 12, 1}, 10, 3, false), 0);
        QCOMPARE(two.Point(15, 1), RGB(90, 80, 70)); // the circle at 16 takes the fill of the one at 5
    }

    // Wider than 32767 pixels: covered to the end.
    void wideCanvas()
    {
        const QImage picture = ref::randomPicture(40000, 3, 9);
        Canvas expected = ref::canvasOf(picture);
        // The reference uses block-tile style with s = 2 over the whole canvas, with inclusive
        // bounds.
        ref::mosaic(expected, 0, 0, 39999, 2, 2, 2);
        Canvas canvas = ref::canvasOf(picture);
        QCOMPARE(MosaicBlt(canvas, Selection::none(), 2, 2, false), 0);
        REF_COMPARE_CANVAS(canvas, expected);
    }

    // A selection with positions far outside 32-bit sums: only the tiles on the canvas are drawn,
    // on the same grid.
    void farSelection_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("standard") << 1;
        QTest::newRow("block tile") << 2;
        QTest::newRow("circle") << 3;
    }
    void farSelection()
    {
        QFETCH(int, style);
        const QImage picture = ref::randomPicture(9, 7, 4);
        // -2000000000 = 1 (mod 3): the grid has tiles at ..., -2, 1, 4, 7.
        Canvas expected = ref::canvasOf(picture);
        // Starting at -2 keeps the reference on the same grid, and its first tile covers -2..0, so
        // it still reaches column 0. Bounds of 20 run past the 9 x 7 canvas.
        ref::mosaic(expected, -2, -2, 20, 20, 2, style);
        Canvas canvas = ref::canvasOf(picture);
        QCOMPARE(MosaicBlt(canvas, Selection{true, -2000000000, -2000000000, 2100000000, 2100000000}, 2, style, false), 0);
        REF_COMPARE_CANVAS(canvas, expected);
    }

    void refusedParameters_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("style");
        // Sizes 2 to 24 and styles 1 to 3 are used successfully elsewhere in this file; each row
        // steps just outside one of these ranges.
        QTest::newRow("size 1") << 1 << 1;
        QTest::newRow("size 25") << 25 << 2;
        QTest::newRow("size 0") << 0 << 1;
        QTest::newRow("style 0") << 2 << 0;
        QTest::newRow("style 4") << 10 << 4;
    }
    void refusedParameters()
    {
        QFETCH(int, size);
        QFETCH(int, style);
        const QImage picture = ref::randomPicture(12, 9, 2);
        Canvas canvas = ref::canvasOf(picture);
        canvas.setFillColor(RGB(4, 5, 6));
        const Modes before = modesOf(canvas);
        // Refusal returns 1 and leaves both the picture and the drawing state as they were.
        QCOMPARE(MosaicBlt(canvas, Selection::none(), size, style, false), 1);
        REF_COMPARE_CANVAS(canvas, ref::canvasOf(picture));
        QVERIFY(modesOf(canvas) == before);
    }

    void modesRestored_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("fillStyle");
        QTest::addColumn<int>("drawMode");
        // Each style starts from a different fill style or draw mode, all of which must come back
        // unchanged.
        QTest::newRow("standard, transparent") << 1 << int(FillStyle::Transparent) << int(DrawMode::CopyPen);
        QTest::newRow("block tile, solid") << 2 << int(FillStyle::Solid) << int(DrawMode::CopyPen);
        QTest::newRow("circle, transparent") << 3 << int(FillStyle::Transparent) << int(DrawMode::CopyPen);
        QTest::newRow("circle, invert mode") << 3 << int(FillStyle::Solid) << int(DrawMode::Invert);
    }
    void modesRestored()
    {
        QFETCH(int, style);
        QFETCH(int, fillStyle);
        QFETCH(int, drawMode);
        Canvas canvas = ref::canvasOf(ref::randomPicture(30, 20, 8));
        canvas.setFillColor(RGB(200, 100, 50));
        canvas.setFillStyle(FillStyle(fillStyle));
        canvas.setDrawMode(DrawMode(drawMode));
        const Modes before = modesOf(canvas);
        QCOMPARE(MosaicBlt(canvas, Selection{true, 2, 3, 20, 10}, 5, style, false), 0);
        QVERIFY(modesOf(canvas) == before);
        // The busy flag is clear again once the call has returned.
        QVERIFY(!mosaicBusy());
    }

    // With the event flag on, an event arriving mid-mosaic cannot start another one on this thread
    // (result 0, nothing drawn); another thread keeps its own flag and draws.
    void busyGuard()
    {
        Canvas canvas(40, 40, RGB(10, 10, 10));
        Canvas nested(9, 9, RGB(20, 20, 20));
        Canvas elsewhere = ref::canvasOf(ref::randomPicture(9, 9, 1));
        // This copy is kept to show that the other thread's mosaic did draw.
        const Canvas elsewhereBefore = elsewhere;
        bool ran = false, busyInside = false, busyOnOtherThread = true;
        int nestedResult = -1, otherThreadResult = -1;
        // A zero-time single shot fires only when events are processed. Here that happens inside
        // the mosaic started below, so the lambda runs while that mosaic is busy.
        QTimer::singleShot(0, [&] {
            ran = true;
            busyInside = mosaicBusy();
            // A second mosaic on the same thread while the flag is set returns 0 and leaves nested
            // untouched.
            nestedResult = MosaicBlt(nested, Selection::none(), 2, 1, false);
            // The flag is held per thread, so the new thread starts clear and its mosaic draws.
            std::thread other([&] {
                busyOnOtherThread = mosaicBusy();
                otherThreadResult = MosaicBlt(elsewhere, Selection::none(), 2, 1, false);
            });
            // The thread is joined before the std::thread is destroyed, since destroying a
            // joinable thread terminates the program. The join also makes the thread's results
            // visible to the checks below.
            other.join();
        });
        // With the last argument true, the mosaic processes events while it runs, which is what
        // lets the timer fire.
        QCOMPARE(MosaicBlt(canvas, Selection::none(), 2, 1, true), 0);
        QVERIFY(ran);
        QVERIFY(busyInside);
        QCOMPARE(nestedResult, 0);
        REF_COMPARE_CANVAS(nested, Canvas(9, 9, RGB(20, 20, 20)));
        QVERIFY(!busyOnOtherThread);
        QCOMPARE(otherThreadResult, 0);
        // The other thread's mosaic changed its canvas.
        QVERIFY(!ref::samePixels(elsewhere, elsewhereBefore));
        QVERIFY(!mosaicBusy());
    }
};

QTEST_MAIN(TestMosaic)
#include "tst_mosaic.moc"
