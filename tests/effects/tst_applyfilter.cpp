// tst_applyfilter.cpp — the effect table as the batch conversion runs it: each filter runs its effect
// on the whole canvas with the options given.
#include <QtTest>

#include <cstring>

#include "effects/effects.h"
#include "effects/filtertable.h"
#include "effects/stripfilter.h"
#include "reference.h"

using namespace quirn;

class TestApplyFilter : public QObject {
    Q_OBJECT
private slots:
    void filterTable_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<bool>("changes");
        QTest::newRow("none") << Filter::None << false;
        QTest::newRow("value outside the enum") << Filter(99) << false;
        QTest::newRow("negative") << Filter::Negative << true;
        QTest::newRow("emboss") << Filter::Emboss << true;
        QTest::newRow("edge") << Filter::Edge << true;
        QTest::newRow("mosaic") << Filter::Mosaic << true;
        QTest::newRow("grayscale") << Filter::Gray << true;
        QTest::newRow("brightness") << Filter::Bright << true;
        QTest::newRow("sepia") << Filter::Sepia << true;
        QTest::newRow("cobalt blue") << Filter::Cobalt << true;
    }
    void filterTable()
    {
        QFETCH(Filter, filter);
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
                    expected.setPoint(x, y, f(expected.Point(x, y)));
        };
        if (filter == Filter::Negative)
            perPixel(ref::negative);
        else if (filter == Filter::Emboss)
            ref::emboss(expected, 0, 0, w, h);
        else if (filter == Filter::Edge)
            ref::edge(expected, 0, 0, w - 1, h - 1, RGB(1, 2, 3), RGB(250, 251, 252), 10);
        else if (filter == Filter::Mosaic)
            ref::mosaic(expected, 0, 0, w - 1, h - 1, 3, 2);
        else if (filter == Filter::Gray)
            perPixel(ref::grayColour);
        else if (filter == Filter::Bright)
            perPixel([](ColorValue c) { return ref::brightColour(c, false, 40); });
        else if (filter == Filter::Sepia)
            perPixel(ref::sepiaColour);
        else if (filter == Filter::Cobalt)
            perPixel(ref::cobaltColour);

        Canvas canvas = ref::canvasOf(picture);
        bool shown = false;
        canvas.setChangedHandler([&](bool) { shown = true; });
        applyFilter(filter, canvas, options);
        REF_COMPARE_CANVAS(canvas, expected);
        QCOMPARE(ref::samePixels(canvas, ref::canvasOf(picture)), !changes);
        QCOMPARE(shown, changes); // the view is told whenever the picture changed

        // A filter said to work on strips gives, strip by strip (the last one short), the whole
        // picture's result: the streamed conversion relies on it.
        if (filterIsPerPixel(filter)) {
            const int stripRows = 4;
            for (int top = 0; top < h; top += stripRows) {
                Canvas strip = ref::canvasOf(picture.copy(0, top, w, stripRows));
                applyFilter(filter, strip, options);
                const int rows = std::min(stripRows, h - top);
                QCOMPARE(strip.constImage().copy(0, 0, w, rows), expected.constImage().copy(0, top, w, rows));
            }
        }
    }

    // The strip filter, fed a picture a strip at a time (strip heights repeating a pattern, the last
    // strip short), hands on exactly the rows applyFilter leaves on the whole picture, in order, and
    // never holds more than a few rows beyond those it has handed on.
    void stripsGiveTheWholePicture_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<int>("mosaicSize");
        QTest::addColumn<int>("mosaicStyle");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<int>>("strips");
        struct Case {
            const char* label;
            Filter filter;
            int mosaicSize = 2;
            int mosaicStyle = 1;
        };
        const Case cases[] = {
            {"edge", Filter::Edge},
            {"emboss", Filter::Emboss},
            {"mosaic s2 standard", Filter::Mosaic, 2, 1},
            {"mosaic s7 standard", Filter::Mosaic, 7, 1},
            {"mosaic s3 block", Filter::Mosaic, 3, 2},
            {"mosaic s15 block", Filter::Mosaic, 15, 2},
            {"mosaic s2 circle", Filter::Mosaic, 2, 3},
            {"mosaic s3 circle", Filter::Mosaic, 3, 3},
            {"mosaic s10 circle", Filter::Mosaic, 10, 3},
            {"mosaic s24 circle", Filter::Mosaic, 24, 3},
            {"mosaic refused", Filter::Mosaic, 25, 1},
            {"grayscale", Filter::Gray},
        };
        const QSize sizes[] = {{1, 1}, {1, 30}, {29, 1}, {2, 2}, {5, 4}, {23, 17}, {31, 53}};
        const std::pair<const char*, QList<int>> patterns[] = {
            {"1-row strips", {1}}, {"3-row strips", {3}}, {"16-row strips", {16}}, {"uneven strips", {2, 5, 1, 7, 4}}};
        for (const Case& f : cases)
            for (const QSize& size : sizes)
                for (const auto& [pattern, strips] : patterns)
                    QTest::addRow("%s, %dx%d, %s", f.label, size.width(), size.height(), pattern)
                        << f.filter << f.mosaicSize << f.mosaicStyle << size << strips;
    }
    void stripsGiveTheWholePicture()
    {
        QFETCH(Filter, filter);
        QFETCH(int, mosaicSize);
        QFETCH(int, mosaicStyle);
        QFETCH(QSize, size);
        QFETCH(QList<int>, strips);
        EffectOptions options;
        options.EdgeThreshold = 200;
        options.EdgeLineColor = RGB(1, 2, 3);
        options.EdgeBackColor = RGB(250, 251, 252);
        options.MosaicSize = mosaicSize;
        options.MosaicStyle = mosaicStyle;
        const ColorValue fill = RGB(7, 8, 9); // circles sampling outside the picture keep it
        const QImage picture = ref::softPicture(size.width(), size.height(), unsigned(size.width() * 7 + size.height()), 10);
        Canvas whole = ref::canvasOf(picture);
        whole.setFillColor(fill);
        applyFilter(filter, whole, options);

        StripFilter stripFilter(filter, options, fill);
        QImage streamed(size, QImage::Format_RGB32);
        streamed.fill(Qt::magenta);
        // Rows a filter may hold beyond those it handed on: the row below (edge), the tile rows whose
        // spans are not complete (mosaic).
        const int lag = filter == Filter::Mosaic ? 2 * (mosaicSize + 3) : 1;
        for (int pass = 0; pass < 2; ++pass) { // a later pass over the same picture starts afresh
            QVERIFY(stripFilter.begin(size.width(), size.height()));
            int given = 0, handedOn = 0;
            for (std::size_t i = 0; given < size.height(); ++i) {
                const int count = std::min(strips[qsizetype(i % std::size_t(strips.size()))], size.height() - given);
                // Like a reader's strip: as many rows as a full strip, the rows past `count` not the picture's.
                QImage strip(size.width(), strips[qsizetype(i % std::size_t(strips.size()))], QImage::Format_RGB32);
                strip.fill(Qt::cyan);
                for (int r = 0; r < count; ++r)
                    std::memcpy(strip.scanLine(r), picture.constScanLine(given + r), std::size_t(size.width()) * 4);
                const bool taken = stripFilter.rows(strip, count, [&](const QImage& image, int first, int rows) {
                    for (int r = 0; r < rows; ++r)
                        std::memcpy(streamed.scanLine(handedOn + r), image.constScanLine(first + r), std::size_t(size.width()) * 4);
                    handedOn += rows;
                    return rows > 0;
                });
                QVERIFY(taken);
                given += count;
                QVERIFY2(handedOn >= given - lag, qPrintable(QStringLiteral("%1 of %2 rows handed on").arg(handedOn).arg(given)));
            }
            QCOMPARE(handedOn, size.height());
            REF_COMPARE_CANVAS(ref::canvasOf(streamed), whole);
        }
    }

    // Mosaic options out of range: the mosaic refuses and the picture stays.
    void mosaicRefusedLeavesPicture()
    {
        EffectOptions options;
        options.MosaicSize = 30;
        const QImage picture = ref::randomPicture(8, 8, 2);
        Canvas canvas = ref::canvasOf(picture);
        applyFilter(Filter::Mosaic, canvas, options);
        REF_COMPARE_CANVAS(canvas, ref::canvasOf(picture));
    }
};

QTEST_MAIN(TestApplyFilter)
#include "tst_applyfilter.moc"
