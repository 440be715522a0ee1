// tst_canvas.cpp — canvas drawing operations, colour values and the whole-image transfers.
#include <QtTest>

#include "platform/canvas.h"
#include "testenv.h"

using namespace quirn;

// Each slot is a Qt Test case, and each `_data` slot feeds its namesake one row at a time.
class TestCanvas : public QObject {
    Q_OBJECT
private slots:
    // Red is the low byte, green the next and blue the third, so 1 + 2*256 + 3*65536 splits back
    // into 1, 2, 3; the no-pixel value -1 is expected to split as 255, 0, 0.
    void splitRGB_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::newRow("no pixel") << -1 << 255 << 0 << 0;
        QTest::newRow("1,2,3") << (1 + 2 * 256 + 3 * 65536) << 1 << 2 << 3;
        QTest::newRow("white") << 0xFFFFFF << 255 << 255 << 255;
        QTest::newRow("black") << 0 << 0 << 0 << 0;
    }
    void splitRGB()
    {
        QFETCH(int, value);
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        int red, green, blue;
        SplitRGB(value, red, green, blue);
        QCOMPARE(red, r);
        QCOMPARE(green, g);
        QCOMPARE(blue, b);
    }

    // Values outside 0..255 are pinned to the nearer end, so 256 and 1000 give 255 and -1 gives 0.
    void clampByte_data()
    {
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        QTest::newRow("256") << 256 << 255;
        QTest::newRow("255") << 255 << 255;
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("-1") << -1 << 0;
        QTest::newRow("1000") << 1000 << 255;
    }
    void clampByte()
    {
        QFETCH(int, in);
        QFETCH(int, out);
        QCOMPARE(ClampByte(in), out);
    }

    // On a 10x7 canvas, x runs 0..9 and y runs 0..6, and any point outside that reads as -1. The
    // two corners get colours that differ from the background, so reading a wrong pixel would
    // show.
    void pointOutsideIsNoPixel_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("expected");
        QTest::newRow("left of") << -1 << 0 << -1;
        QTest::newRow("right of") << 10 << 0 << -1;
        QTest::newRow("below") << 0 << 7 << -1;
        QTest::newRow("above") << 0 << -1 << -1;
        QTest::newRow("bottom-right") << 9 << 6 << RGB(1, 2, 3);
        QTest::newRow("top-left") << 0 << 0 << RGB(200, 100, 50);
    }
    void pointOutsideIsNoPixel()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, expected);
        Canvas canvas(10, 7, RGB(9, 9, 9));
        canvas.setPoint(9, 6, RGB(1, 2, 3));
        canvas.setPoint(0, 0, RGB(200, 100, 50));
        QCOMPARE(canvas.Point(x, y), expected);
    }

    void lineBoxFilledCounts_data()
    {
        // Both corners are inclusive, so 0,0-9,9 covers 10 * 10 = 100 pixels. Past the edges, x
        // -5..30 clips to 0..19 and y -5..2 clips to 0..2, which gives 20 * 3 = 60.
        QTest::addColumn<QRect>("corners"); // x1,y1 as topLeft, x2,y2 as bottomRight (inclusive)
        QTest::addColumn<int>("count");
        QTest::newRow("0,0-9,9") << QRect(QPoint(0, 0), QPoint(9, 9)) << 100;
        QTest::newRow("3,3-3,3") << QRect(QPoint(3, 3), QPoint(3, 3)) << 1;
        QTest::newRow("past the edges") << QRect(QPoint(-5, -5), QPoint(30, 2)) << 20 * 3;
    }
    void lineBoxFilledCounts()
    {
        QFETCH(QRect, corners);
        QFETCH(int, count);
        Canvas canvas(20, 20, RGB(255, 255, 255));
        canvas.fillBox(corners.left(), corners.top(), corners.right(), corners.bottom(), RGB(0, 0, 0));
        int black = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                black += canvas.Point(x, y) == 0;
        QCOMPARE(black, count);
        // The pixel just right of the box must stay white unless the box already reaches the last
        // column.
        QVERIFY(canvas.Point(corners.right() + 1, corners.top()) != 0 || corners.right() >= 19);
    }

    void invertTwiceRestores()
    {
        Canvas canvas(8, 8);
        canvas.setPicture(test::patternImage(8, 8));
        // The copy keeps the reference image apart from the canvas's own image, so drawing cannot
        // change it.
        const QImage before = canvas.constImage().copy();
        canvas.setDrawMode(DrawMode::Invert);
        canvas.fillBox(1, 1, 5, 6);
        // Invert mode XORs each colour with 0xFFFFFF, so a second fill over the same box gives
        // back the old pixels.
        QCOMPARE(canvas.Point(1, 1), 0xFFFFFF ^ fromPixel(before.pixel(1, 1)));
        canvas.fillBox(1, 1, 5, 6);
        QCOMPARE(canvas.constImage(), before);
    }

    void lineBoxOutlineAndFill()
    {
        Canvas canvas(6, 6, RGB(255, 255, 255));
        canvas.setFillStyle(FillStyle::Solid);
        canvas.setFillColor(RGB(0, 0, 255));
        canvas.LineB(0, 0, 4, 3, RGB(255, 0, 0));
        QCOMPARE(canvas.Point(0, 0), RGB(255, 0, 0));
        QCOMPARE(canvas.Point(4, 3), RGB(255, 0, 0));
        // (2,1) lies inside the box and takes the fill colour, while (5,3) lies right of x2 and
        // stays white.
        QCOMPARE(canvas.Point(2, 1), RGB(0, 0, 255));
        QCOMPARE(canvas.Point(5, 3), RGB(255, 255, 255));
        // Two pixels high: the outline covers everything.
        canvas.LineB(0, 4, 5, 5, RGB(0, 255, 0));
        QCOMPARE(canvas.Point(3, 4), RGB(0, 255, 0));
        QCOMPARE(canvas.Point(3, 5), RGB(0, 255, 0));
    }

    void circleFillsInsideAndClips()
    {
        Canvas canvas(20, 20, RGB(255, 255, 255));
        canvas.setFillStyle(FillStyle::Solid);
        canvas.setFillColor(RGB(0, 0, 255));
        canvas.Circle(10, 10, 5, RGB(255, 0, 0));
        // The centre takes the fill colour and (10,5), a radius above it, lies on the red outline.
        QCOMPARE(canvas.Point(10, 10), RGB(0, 0, 255));
        QCOMPARE(canvas.Point(10, 5), RGB(255, 0, 0));
        QCOMPARE(canvas.Point(0, 0), RGB(255, 255, 255));
        // The centre of this clipped circle is (0,0), so that pixel takes the fill colour.
        canvas.Circle(0, 0, 3.5, RGB(0, 255, 0)); // clipped at the corner, no failure
        QCOMPARE(canvas.Point(0, 0), RGB(0, 0, 255));
    }

    // Drawing the no-pixel value stores white, not -1.
    void noPixelColourDrawsWhite()
    {
        Canvas canvas(2, 2, RGB(0, 0, 0));
        canvas.setPoint(0, 0, kNoPixel);
        QCOMPARE(canvas.Point(0, 0), RGB(255, 255, 255));
    }

    void pixelsRoundTripAndOrientation()
    {
        Canvas canvas(5, 3);
        canvas.setPicture(test::patternImage(5, 3));
        const QImage before = canvas.constImage().copy();
        // Sized 5 by 3 to match the canvas, as readPixels and writePixels need.
        PixelGrid grid;
        grid.allocate(5, 3);
        QVERIFY(canvas.readPixels(grid));
        // The grid's first index is the image row plus one and its second index is the column:
        // (1,0) is pixel (0,0) and (3,4) is pixel (4,2). Alpha is masked off.
        QCOMPARE(grid.at(1, 0), before.pixel(0, 0) & 0xFFFFFFu);
        QCOMPARE(grid.at(3, 4), before.pixel(4, 2) & 0xFFFFFFu);
        QVERIFY(canvas.writePixels(grid));
        QCOMPARE(canvas.constImage(), before);
        PixelGrid small;
        small.allocate(2, 2);
        QVERIFY(!canvas.readPixels(small)); // a grid too small is a failed transfer
        QVERIFY(!canvas.writePixels(small));
        QCOMPARE(canvas.constImage(), before);
    }

    void clearBringsBackPicture()
    {
        Canvas canvas(1, 1, RGB(128, 128, 128));
        // Auto-size lets setPicture make the canvas take the picture's 7x4 size.
        canvas.setAutoSize(true);
        const QImage picture = test::patternImage(7, 4);
        canvas.setPicture(picture);
        QCOMPARE(canvas.ScaleWidth(), 7);
        QCOMPARE(canvas.ScaleHeight(), 4);
        canvas.fillBox(0, 0, 6, 3, RGB(0, 0, 0));
        canvas.clear();
        // Clearing paints the picture back over the black box, in 32-bit RGB form.
        QCOMPARE(canvas.constImage(), picture.convertToFormat(QImage::Format_RGB32));
    }

    void resizeKeepsTopLeftAndFillsBack()
    {
        Canvas canvas(2, 2, RGB(10, 20, 30));
        canvas.setPoint(1, 1, RGB(1, 1, 1));
        // Growing keeps the old pixels at the top left and fills the new area with the background
        // colour.
        QVERIFY(canvas.resize(4, 3));
        QCOMPARE(canvas.Point(1, 1), RGB(1, 1, 1));
        QCOMPARE(canvas.Point(3, 2), RGB(10, 20, 30));
        // Zero or negative sizes still succeed, and the width comes out as 1.
        QVERIFY(canvas.resize(0, -4));
        QCOMPARE(canvas.ScaleWidth(), 1);
    }
};

QTEST_MAIN(TestCanvas)
#include "tst_canvas.moc"
