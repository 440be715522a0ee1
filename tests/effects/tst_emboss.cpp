// tst_emboss.cpp — emboss: one colour, boundaries, the region's first column, narrow and
// out-of-canvas regions, against a gray-plane/relief-plane calculation.
#include <QtTest>

#include "effects/effects.h"
#include "reference.h"

using namespace quirn;

namespace {

// Golden fixture, 6 x 4, whole canvas: column 0 keeps its colours.
const std::vector<int> kInput = {
    0x0EB782, 0x1A7FEE, 0xBE3950, 0xC27EF0, 0x067F34, 0x8FD06E,
    0x51C75D, 0xE34724, 0x004340, 0x6E6B02, 0x945554, 0x6865A0,
    0xC4645D, 0xB80B98, 0x4A54D4, 0xA92187, 0xAD019A, 0xB59E21,
    0xA1F69C, 0xF1F65E, 0x831D5A, 0xCEB70B, 0xBBD609, 0xE704C0,
};
const std::vector<int> kExpected = {
    0x0EB782, 0x808080, 0x959595, 0x323232, 0xFDFDFD, 0x242424,
    0x51C75D, 0x939393, 0xFFFFFF, 0xF9F9F9, 0x848484, 0x545454,
    0xC4645D, 0x7B7B7B, 0x1E1E1E, 0x202020, 0x5C5C5C, 0x5D5D5D,
    0xA1F69C, 0x323232, 0xFFFFFF, 0x2F2F2F, 0x474747, 0x484848,
};

int grayOf(ColorValue c) { return ref::red(c); }

} // namespace

class TestEmboss : public QObject {
    Q_OBJECT
private slots:
    void goldenFixture()
    {
        Canvas canvas = ref::canvasFrom(6, 4, kInput);
        EmbossDraw(canvas, 0, 0, 6, 4);
        QCOMPARE(ref::coloursOf(canvas), kExpected);
    }

    void oneColour()
    {
        Canvas canvas(11, 7, RGB(12, 200, 90));
        EmbossDraw(canvas, 0, 0, 11, 7);
        for (int y = 0; y < 7; ++y) {
            QCOMPARE(canvas.Point(0, y), RGB(12, 200, 90));
            for (int x = 1; x < 11; ++x)
                QCOMPARE(canvas.Point(x, y), RGB(128, 128, 128));
        }
    }

    // Left part `first`, right part `second` (or top and bottom): the relief where they meet.
    void boundaries_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("firstRowAtBoundary"); // relief of the block's first row there
        QTest::addColumn<int>("innerAtBoundary");
        QTest::newRow("black | white") << true << RGB(0, 0, 0) << RGB(255, 255, 255) << 0 << 0;
        QTest::newRow("white | black") << true << RGB(255, 255, 255) << RGB(0, 0, 0) << 255 << 255;
        QTest::newRow("gray 100 | gray 160") << true << RGB(100, 100, 100) << RGB(160, 160, 160) << 68 << 8;
        QTest::newRow("gray 160 | gray 100") << true << RGB(160, 160, 160) << RGB(100, 100, 100) << 188 << 248;
        QTest::newRow("gray 100 | gray 120") << true << RGB(100, 100, 100) << RGB(120, 120, 120) << 108 << 88;
        QTest::newRow("black over white") << false << RGB(0, 0, 0) << RGB(255, 255, 255) << 0 << 0;
        QTest::newRow("white over black") << false << RGB(255, 255, 255) << RGB(0, 0, 0) << 255 << 255;
    }
    void boundaries()
    {
        QFETCH(bool, vertical);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, firstRowAtBoundary);
        QFETCH(int, innerAtBoundary);
        const int w = 10, h = 8, split = vertical ? 5 : 4;
        Canvas canvas(w, h, first);
        if (vertical)
            canvas.fillBox(split, 0, w - 1, h - 1, second);
        else
            canvas.fillBox(0, split, w - 1, h - 1, second);
        EmbossDraw(canvas, 0, 0, w, h);
        if (vertical) {
            QCOMPARE(grayOf(canvas.Point(split, 0)), firstRowAtBoundary);
            for (int y = 1; y < h; ++y)
                QCOMPARE(grayOf(canvas.Point(split, y)), innerAtBoundary);
            QCOMPARE(canvas.Point(split + 1, 3), RGB(128, 128, 128));
            QCOMPARE(canvas.Point(split - 1, 3), RGB(128, 128, 128));
        } else {
            // The block's first column (column 1) sees only its upper neighbour.
            for (int x = 2; x < w; ++x)
                QCOMPARE(grayOf(canvas.Point(x, split)), innerAtBoundary);
            QCOMPARE(canvas.Point(4, split + 1), RGB(128, 128, 128));
            QCOMPARE(canvas.Point(4, split - 1), RGB(128, 128, 128));
        }
    }

    // Regions: with the selection's first column, everything outside, and the part of the region
    // off the canvas left alone; regions of width 1 or less change nothing.
    void regions_data()
    {
        QTest::addColumn<QRect>("region");
        QTest::newRow("whole") << QRect(0, 0, 17, 9);
        QTest::newRow("selection") << QRect(3, 2, 9, 5);
        QTest::newRow("width 1") << QRect(4, 1, 1, 6);
        QTest::newRow("width 2") << QRect(4, 1, 2, 6);
        QTest::newRow("height 1") << QRect(2, 4, 10, 1);
        QTest::newRow("width 0") << QRect(4, 1, 0, 6);
        QTest::newRow("negative width") << QRect(4, 1, -3, 6);
        QTest::newRow("past right and bottom") << QRect(10, 5, 20, 20);
        QTest::newRow("from left and top") << QRect(-5, -3, 10, 7);
        QTest::newRow("around the canvas") << QRect(-2, -2, 40, 40);
        QTest::newRow("outside") << QRect(30, 0, 5, 5);
        QTest::newRow("odd widths for block ends") << QRect(0, 0, 14, 9);
    }
    void regions()
    {
        QFETCH(QRect, region);
        const int w = 17, h = 9;
        const QImage picture = ref::randomPicture(w, h, unsigned(region.x() * 7 + region.width()));
        // Expected: the block (columns left + 1 .. left + width - 1, rows top .. top + height - 1)
        // limited to the canvas, embossed on its own.
        const int c0 = std::max(region.x() + 1, 0), c1 = std::min(region.x() + region.width() - 1, w - 1);
        const int r0 = std::max(region.y(), 0), r1 = std::min(region.y() + region.height() - 1, h - 1);
        Canvas expected = ref::canvasOf(picture);
        if (c0 <= c1 && r0 <= r1)
            ref::emboss(expected, c0 - 1, r0, c1 - c0 + 2, r1 - r0 + 1);
        Canvas canvas = ref::canvasOf(picture);
        EmbossDraw(canvas, region.x(), region.y(), region.width(), region.height());
        REF_COMPARE_CANVAS(canvas, expected);
    }

    // The block's first pixel is always 128; its first row uses only the left neighbour, its first
    // column only the upper one, the rest all three.
    void blockFirstRowAndColumn()
    {
        Canvas canvas(4, 3, RGB(0, 0, 0));
        canvas.setPoint(1, 0, RGB(60, 60, 60)); // (c0, r0)
        canvas.setPoint(2, 0, RGB(30, 30, 30));
        canvas.setPoint(1, 1, RGB(90, 90, 90));
        canvas.setPoint(2, 1, RGB(100, 100, 100));
        EmbossDraw(canvas, 0, 0, 4, 3);
        QCOMPARE(canvas.Point(1, 0), RGB(128, 128, 128));
        QCOMPARE(canvas.Point(2, 0), RGB(158, 158, 158)); // 128 + 60 - 30
        QCOMPARE(canvas.Point(3, 0), RGB(158, 158, 158)); // 128 + 30 - 0
        QCOMPARE(canvas.Point(1, 1), RGB(98, 98, 98));    // 128 + 60 - 90
        QCOMPARE(canvas.Point(1, 2), RGB(218, 218, 218)); // 128 + 90 - 0
        QCOMPARE(canvas.Point(2, 1), RGB(8, 8, 8));       // 128 + (90 - 100) + (30 - 100) + (60 - 100)
        QCOMPARE(canvas.Point(3, 1), RGB(255, 255, 255)); // 128 + 100 + 0 + 30, limited
    }
};

REF_TEST_MAIN_BOTH_KERNELS(TestEmboss)
#include "tst_emboss.moc"
