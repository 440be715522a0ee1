// tst_applyfilter.cpp — the batch conversion's filter table: each display name runs its effect on
// the whole canvas with the options given.
#include <QtTest>

#include "effects/effects.h"
#include "reference.h"

using namespace quirn;

class TestApplyFilter : public QObject {
    Q_OBJECT
private slots:
    void filterTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("changes");
        QTest::newRow("none") << filter::None << false;
        QTest::newRow("unknown name") << QStringLiteral("ぼかし") << false;
        QTest::newRow("negative") << filter::Negative << true;
        QTest::newRow("emboss") << filter::Emboss << true;
        QTest::newRow("edge") << filter::Edge << true;
        QTest::newRow("mosaic") << filter::Mosaic << true;
        QTest::newRow("grayscale") << filter::Gray << true;
        QTest::newRow("brightness") << filter::Bright << true;
        QTest::newRow("sepia") << filter::Sepia << true;
        QTest::newRow("cobalt blue") << filter::Cobalt << true;
    }
    void filterTable()
    {
        QFETCH(QString, name);
        QFETCH(bool, changes);
        EffectOptions options;
        options.EdgeThreshold = 10;
        options.EdgeLineColor = RGB(1, 2, 3);
        options.EdgeBackColor = RGB(250, 251, 252);
        options.MosaicSize = 3;
        options.MosaicStyle = 2;
        options.BrightAmount = 40;
        options.BrightDarker = true;

        const int w = 19, h = 11;
        const QImage picture = ref::softPicture(w, h, 17, 2);
        Canvas expected = ref::canvasOf(picture);
        auto perPixel = [&](ColorValue (*f)(ColorValue)) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    expected.PSet(x, y, f(expected.Point(x, y)));
        };
        if (name == filter::Negative)
            perPixel(ref::negative);
        else if (name == filter::Emboss)
            ref::emboss(expected, 0, 0, w, h);
        else if (name == filter::Edge)
            ref::edge(expected, 0, 0, w - 1, h - 1, RGB(1, 2, 3), RGB(250, 251, 252), 10);
        else if (name == filter::Mosaic)
            ref::mosaic(expected, 0, 0, w - 1, h - 1, 3, 2);
        else if (name == filter::Gray)
            perPixel(ref::grayColour);
        else if (name == filter::Bright)
            perPixel([](ColorValue c) { return ref::brightColour(c, false, 40); });
        else if (name == filter::Sepia)
            perPixel(ref::sepiaColour);
        else if (name == filter::Cobalt)
            perPixel(ref::cobaltColour);

        Canvas canvas = ref::canvasOf(picture);
        bool shown = false;
        canvas.setChangedHandler([&](bool) { shown = true; });
        applyFilter(name, canvas, options);
        REF_COMPARE_CANVAS(canvas, expected);
        QCOMPARE(ref::samePixels(canvas, ref::canvasOf(picture)), !changes);
        QCOMPARE(shown, changes); // the view is told whenever the picture changed

        // A filter said to work on strips gives, strip by strip (the last one short), the whole
        // picture's result: the streamed conversion relies on it.
        if (filterWorksOnStrips(name)) {
            const int stripRows = 4;
            for (int top = 0; top < h; top += stripRows) {
                Canvas strip = ref::canvasOf(picture.copy(0, top, w, stripRows));
                applyFilter(name, strip, options);
                const int rows = std::min(stripRows, h - top);
                QCOMPARE(strip.Image().copy(0, 0, w, rows), expected.Image().copy(0, top, w, rows));
            }
        }
    }

    // Mosaic options out of range: the mosaic refuses and the picture stays.
    void mosaicRefusedLeavesPicture()
    {
        EffectOptions options;
        options.MosaicSize = 30;
        const QImage picture = ref::randomPicture(8, 8, 2);
        Canvas canvas = ref::canvasOf(picture);
        applyFilter(filter::Mosaic, canvas, options);
        REF_COMPARE_CANVAS(canvas, ref::canvasOf(picture));
    }
};

QTEST_MAIN(TestApplyFilter)
#include "tst_applyfilter.moc"
