// tst_fill.cpp — quirn-convert --fill: pictures that cover a box, cut at an anchor, against independent calculations.
#include <QtTest>

#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>

#include "clirun.h"
#include "effects/orientation.h"
#include "effects/picturesize.h"
#include "effects/resample.h"
#include "imagefiles/codeclibrary.h"
#include "testenv.h"

using namespace quirn;
using namespace quirn::test;

namespace {

// Smooth gradients with a little noise, well inside 0..255, so filters ring without clipping.
QImage softPicture(int w, int h)
{
    // The seed is fixed and each pixel advances the state by the same multiply-and-add step, so
    // every run draws the same noise and the pictures compared below match. The noise term n runs
    // 0..23. At the far corner red reaches 40+150+23 = 213, green 60+120+11 = 191 and blue 90+80 =
    // 170.
    QImage image(w, h, QImage::Format_RGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            state = state * 1103515245u + 12345u;
            const int n = int((state >> 16) % 24);
            // std::max(1, w - 1) keeps a width of 1 from dividing by zero; that column then gets x
            // = 0 and no gradient.
            const int r = 40 + x * 150 / std::max(1, w - 1) + n;
            const int g = 60 + y * 120 / std::max(1, h - 1) + n / 2;
            const int b = 90 + ((x + y) * 80) / std::max(1, w + h - 2);
            image.setPixel(x, y, qRgb(r, g, b));
        }
    return image;
}

// Returns the largest per-channel gap in red, green or blue, ignoring alpha. It walks a's size
// only, so b must be at least as large; callers compare sizes first.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

QImage readRgb(const QString& path)
{
    QImageReader reader(path);
    // With auto-transform off, the file's stored pixel layout is read as it is. Converting to
    // Format_RGB32 gives every picture the same format as softPicture's, so QCOMPARE looks at
    // pixels.
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestFill : public QObject {
    Q_OBJECT
private slots:
    // Every conversion below needs the codecs found in the build folder; if loading fails, the
    // whole suite stops here.
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(buildProgramFolder())); }

    // The output is the source resampled whole to the covering size and cut at the anchor.
    void coversTheBoxAtTheAnchor_data()
    {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QString>("geometry");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<bool>("enlarge");
        // Covering means the short side meets the box. For example, 96x60 into 50x50 scales by
        // 50/60 to 80x50, and the anchor picks which 50 of the 80 columns stay.
        QTest::newRow("landscape into a square, centre") << QSize(96, 60) << "50x50" << "centre" << false;
        QTest::newRow("landscape into a square, right") << QSize(96, 60) << "50x50" << "right" << false;
        QTest::newRow("portrait into 16:9, top") << QSize(60, 97) << "48x27" << "top" << false;
        QTest::newRow("portrait into 16:9, bottom-left") << QSize(60, 97) << "48x27" << "bottom-left" << false;
        // 300x170 into 30x30 scales by 30/170 to about 53x30, far below the source, and the cut is
        // taken at the top-right.
        QTest::newRow("much smaller, box pre-shrink") << QSize(300, 170) << "30x30" << "top-right" << false;
        QTest::newRow("enlarged to cover") << QSize(30, 20) << "40x40" << "left" << true;
        // Covering 50x50 would need 70x30 enlarged, and --enlarge is off; the row's name expects a
        // cut with no scaling.
        QTest::newRow("smaller than the box: cut only") << QSize(70, 30) << "50x50" << "centre" << false;
    }
    void coversTheBoxAtTheAnchor()
    {
        QFETCH(QSize, from);
        QFETCH(QString, geometry);
        QFETCH(QString, anchor);
        QFETCH(bool, enlarge);
        QTemporaryDir in, out;
        const QImage source = softPicture(from.width(), from.height());
        QVERIFY(writeImage(source, in.filePath("a.png"), "PNG"));
        // --png-to recompress keeps the output a PNG under the same name, so it is read back from
        // out/a.png.
        QStringList arguments{"--png-to", "recompress", "--dest", out.path(), "--resize", geometry, "--fill", "--anchor", anchor};
        if (enlarge)
            arguments << "--enlarge";
        const CliRun r = runCli(arguments << in.filePath("a.png"), buildProgramFolder());
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));

        // Every geometry in the data rows parses, so the optional is dereferenced without a check.
        // The fields set next mirror the command-line flags, so the plan is worked out as the
        // program should work it out.
        ResizeSettings settings = *parseResizeGeometry(geometry);
        settings.fill = true;
        settings.shrinkOnly = !enlarge;
        // The anchor word from the data row is looked up in kAnchorWords. A word that is not
        // listed leaves the anchor parseResizeGeometry set.
        for (const auto& [value, word] : kAnchorWords)
            if (anchor == QLatin1String(word))
                settings.anchor = value;
        const ResizePlan plan = resizePlan(from, settings);
        const QImage written = readRgb(out.filePath("a.png"));
        // The independent expectation: resample the whole source to the plan's covering size, then
        // copy the kept rectangle out of it.
        const QImage expected = resampled(source, plan.scaled.width(), plan.scaled.height()).copy(plan.kept);
        QCOMPARE(written.size(), plan.kept.size());
        // When the plan keeps the source size, the output must be the untouched source pixels
        // inside the kept rectangle.
        if (!enlarge && plan.scaled == from) {
            QCOMPARE(written, source.copy(plan.kept)); // nothing scaled: the very pixels
        }
        // Exact equality, not a tolerance: the program must resample with the same filter and cut
        // the same rectangle.
        QCOMPARE(written, expected);
    }

    // A photo stored sideways is cut as it stands upright: the expected picture is the stored one
    // resampled, turned upright, then cut, each step on its own.
    void uprightPictureIsCut_data()
    {
        // Each of the eight orientation fixtures is crossed with three anchors, so turns that swap
        // sides and turns that don't are both cut from different edges.
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("anchor");
        for (int orientation = 1; orientation <= 8; ++orientation)
            for (const char* anchor : {"top-left", "bottom", "right"})
                QTest::addRow("orientation %d, %s", orientation, anchor) << orientation << QString::fromLatin1(anchor);
    }
    void uprightPictureIsCut()
    {
        QFETCH(int, orientation);
        QFETCH(QString, anchor);
        QTemporaryDir in, stored, out;
        const QString photo = in.filePath("photo.jpg");
        QVERIFY(QFile::copy(fixturesFolder() + QStringLiteral("/orientation/orientation-%1.jpg").arg(orientation), photo));
        // The stored pixels as quirn decodes them.
        CliRun r = runCli({"--jpeg-to", "png", "--no-auto-orient", "--dest", stored.path(), photo}, buildProgramFolder());
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        // Read without auto-transform, so these are the stored, possibly sideways, pixels that the
        // expectation starts from.
        const QImage storedPixels = readRgb(stored.filePath("photo.png"));
        r = runCli({"--jpeg-to", "png", "--resize", "13x9", "--fill", "--anchor", anchor, "--dest", out.path(), photo},
                   buildProgramFolder());
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));

        ResizeSettings settings = *parseResizeGeometry("13x9");
        settings.fill = true;
        for (const auto& [value, word] : kAnchorWords)
            if (anchor == QLatin1String(word))
                settings.anchor = value;
        // The plan is made for the upright size. When the turn swaps sides, its scaled size is
        // transposed back to resample the stored pixels. For example, an upright plan of 13x20
        // means resampling the stored pixels to 20x13 before turning them.
        const bool swaps = orientationSwapsSides(orientation);
        const QSize upright = swaps ? storedPixels.size().transposed() : storedPixels.size();
        const ResizePlan plan = resizePlan(upright, settings);
        const QSize scaledStored = swaps ? plan.scaled.transposed() : plan.scaled;
        // The order is resample, then turn upright, then cut, because plan.kept is a rectangle in
        // upright coordinates.
        const QImage expected =
            orientedPicture(resampled(storedPixels, scaledStored.width(), scaledStored.height()), orientation).copy(plan.kept);
        QCOMPARE(readRgb(out.filePath("photo.png")), expected);
    }

    // ImageMagick's own Lanczos, its "^" covering size and its gravity agree within two levels.
    void agreesWithImageMagick()
    {
        const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
        if (convert.isEmpty())
            QSKIP("ImageMagick's convert is not installed");
        QTemporaryDir in, out;
        const QImage source = softPicture(96, 60);
        QVERIFY(writeImage(source, in.filePath("a.png"), "PNG"));
        // Each anchor word is paired with ImageMagick's gravity of the same meaning.
        for (const auto& [anchor, gravity] : {std::pair<QString, QString>{"centre", "center"}, {"left", "west"}, {"right", "east"}}) {
            // --on-existing overwrite is needed because every pass of the loop writes out/a.png
            // again.
            const CliRun r = runCli({"--png-to", "recompress", "--on-existing", "overwrite", "--dest", out.path(), "--resize",
                                     "50x50", "--fill", "--anchor", anchor, in.filePath("a.png")},
                                    buildProgramFolder());
            QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
            const QString theirs = out.filePath("magick-" + anchor + ".png");
            QProcess magick;
            // "50x50^" asks for the size that covers the box, -extent cuts it to 50x50 at the
            // gravity, and the PNG24: prefix makes ImageMagick write 8-bit RGB.
            magick.start(convert, {in.filePath("a.png"), "-filter", "Lanczos", "-resize", "50x50^", "-gravity", gravity,
                                   "-extent", "50x50", "PNG24:" + theirs});
            // Allows up to 60 seconds; a convert that hangs or fails stops this test.
            QVERIFY(magick.waitForFinished(60000));
            QCOMPARE(magick.exitCode(), 0);
            const QImage mine = readRgb(out.filePath("a.png"));
            const QImage expected = readRgb(theirs);
            QCOMPARE(mine.size(), QSize(50, 50));
            QCOMPARE(expected.size(), QSize(50, 50));
            const int difference = largestDifference(mine, expected);
            // Two different Lanczos implementations can round differently, so up to two levels per
            // channel are allowed.
            QVERIFY2(difference <= 2, qPrintable(QStringLiteral("%1: %2 levels from ImageMagick").arg(anchor).arg(difference)));
        }
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // A single number is not a box, so --fill is refused just as it is with no --resize at
        // all.
        QTest::newRow("fill without a box") << QStringList{"--resize", "800", "--fill"} << "--fill needs a box to fill, such as --resize 800x800";
        QTest::newRow("fill without resize") << QStringList{"--fill"} << "--fill needs a box to fill, such as --resize 800x800";
        QTest::newRow("anchor without fill") << QStringList{"--resize", "8x8", "--anchor", "top"} << "--anchor goes with --fill";
        // The message lists every accepted anchor word, both spellings of centre among them, and
        // quotes the rejected one.
        QTest::newRow("unknown anchor") << QStringList{"--resize", "8x8", "--fill", "--anchor", "middle"}
                                        << "--anchor takes one of bottom, bottom-left, bottom-right, center, centre, left, right, top, top-left, top-right, not \"middle\"";
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir in, out;
        QVERIFY(writeImage(softPicture(20, 20), in.filePath("a.png"), "PNG"));
        // The destination and the input come after the row's own arguments, so only those
        // arguments decide the refusal.
        const CliRun r = runCli(arguments << "--dest" << out.path() << in.filePath("a.png"), buildProgramFolder());
        // Exit status 2 marks a usage error, as distinct from a failed conversion.
        QCOMPARE(r.status, 2);
        // The message must come first on stderr, prefixed with the program name and ending its
        // line.
        QVERIFY2(r.err.startsWith("quirn-convert: " + message + "\n"), qPrintable(r.err));
        // A refused command line writes no file to the destination.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestFill)
#include "tst_fill.moc"
