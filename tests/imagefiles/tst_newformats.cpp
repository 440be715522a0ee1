// tst_newformats.cpp — TIFF, WebP, HEIF, AVIF and JPEG XL read (pixels against the drawing the fixtures were made from) and WebP and AVIF written (read back by the formats' own tools).
#include <QtTest>

#include <QProcess>

#include "imagefiles/heiffile.h"
#include "imagefiles/metadata.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/picturesource.h"
#include "imagefiles/rowsource.h"
#include "imagefiles/tifffile.h"
#include "imagefiles/webpfile.h"
#include "testenv.h"

using namespace quirn;

namespace {

QString fixture(const QString& name)
{
    return test::fixturesFolder() + QStringLiteral("/formats/") + name;
}

// The picture the fixtures were drawn from (fixtures/formats/make-fixtures.sh): 32 x 24, red top
// left, green top right, blue bottom left, white bottom right.
QRgb quadrantColour(int x, int y, int width = 32, int height = 24)
{
    static const QRgb colours[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    return colours[(y >= height / 2) * 2 + (x >= width / 2)];
}

// The largest difference of one channel between the picture and the expected colours, away from
// the quadrants' edges where lossy coding blurs them (`margin` pixels either side).
int worstDifference(const QImage& image, const std::function<QRgb(int, int)>& expected, int margin)
{
    int worst = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (margin > 0 && (std::abs(x - image.width() / 2) < margin || std::abs(y - image.height() / 2) < margin))
                continue;
            const QRgb got = image.pixel(x, y), want = expected(x, y);
            worst = std::max({worst, std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                              std::abs(qBlue(got) - qBlue(want))});
        }
    return worst;
}

// Collects the rows a strip-wise read delivers.
struct Collect : RowSink {
    QImage image;
    bool begin(int width, int height) override
    {
        image = QImage(width, height, QImage::Format_RGB32);
        return true;
    }
    bool rows(QImage& strip, int first, int count) override
    {
        for (int i = 0; i < count; ++i)
            std::memcpy(image.scanLine(first + i), strip.constScanLine(i), std::size_t(image.bytesPerLine()));
        return true;
    }
};

// Decodes `path` with a command-line tool into a PNG and loads that; a null picture when the tool
// is missing or fails.
QImage decodedBy(const QString& program, const QStringList& arguments, const QString& png)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QImage(png).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestNewFormats : public QObject {
    Q_OBJECT
private slots:
    // Each layout gives the drawing's colours: exactly where the format is lossless, within its loss otherwise.
    void readsTheDrawing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<int>("margin");
        QTest::newRow("TIFF RGB by strips") << "tiff-rgb-strips-quadrants.tif" << 0 << 0;
        QTest::newRow("TIFF RGB by tiles, deflated") << "tiff-rgb-tiled-zip-quadrants.tif" << 0 << 0;
        QTest::newRow("TIFF palette of 2 bits") << "tiff-palette-quadrants.tif" << 0 << 0;
        QTest::newRow("TIFF first of two pages") << "tiff-two-pages-quadrants-then-yellow.tif" << 0 << 0;
        QTest::newRow("WebP lossy") << "webp-lossy-quadrants.webp" << 24 << 3;
        QTest::newRow("WebP animation: first frame") << "webp-animated-quadrants-then-yellow.webp" << 24 << 3;
        QTest::newRow("HEIC") << "heif-quadrants.heic" << 24 << 3;
        QTest::newRow("AVIF") << "avif-quadrants.avif" << 24 << 3;
        QTest::newRow("AVIF of 10 bits") << "avif-10bit-quadrants.avif" << 24 << 3;
        QTest::newRow("JPEG XL lossless") << "jxl-lossless-quadrants.jxl" << 0 << 0;
        QTest::newRow("JPEG XL lossy") << "jxl-lossy-quadrants.jxl" << 24 << 6;
        QTest::newRow("JPEG XL animation: first frame") << "jxl-animated-quadrants-then-yellow.jxl" << 0 << 0;
    }
    void readsTheDrawing()
    {
        QFETCH(QString, name);
        QFETCH(int, tolerance);
        QFETCH(int, margin);
        const std::optional<QImage> image = LoadPicture(fixture(name));
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(32, 24));
        QVERIFY(!image->hasAlphaChannel() || name.contains("animated"));
        const int worst = worstDifference(*image, [](int x, int y) { return quadrantColour(x, y); }, margin);
        QVERIFY2(worst <= tolerance, qPrintable(QString::number(worst)));
    }

    // CMYK is turned into RGB as (255 - C) (255 - K) / 255 per channel; the drawing's colours have K = 0
    // except white (all 0): every quadrant comes back as drawn.
    void cmykTiffBecomesRgb()
    {
        const std::optional<QImage> image = LoadPicture(fixture("tiff-cmyk-quadrants.tif"));
        QVERIFY(image);
        QCOMPARE(worstDifference(*image, [](int x, int y) { return quadrantColour(x, y); }, 0), 0);
    }

    // One bit, thresholded at half the luma when the fixture was made: red and blue fell below it,
    // green (luma 0.59 or more) and white above.
    void bilevelTiff()
    {
        const std::optional<QImage> image = LoadPicture(fixture("tiff-1bit-quadrants.tif"));
        QVERIFY(image);
        const auto expected = [](int x, int y) {
            const QRgb c = quadrantColour(x, y);
            return qGreen(c) == 255 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        };
        QCOMPARE(worstDifference(*image, expected, 0), 0);
    }

    // 16 bits a sample: column x held x * 2114 of 65535; 8 bits keep its upper byte, within one.
    void sixteenBitGrayTiff()
    {
        const std::optional<QImage> image = LoadPicture(fixture("tiff-gray16-ramp.tif"));
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(32, 24));
        for (int x = 0; x < 32; ++x) {
            const int want = x * 2114 * 255 / 65535;
            QVERIFY2(std::abs(qGray(image->pixel(x, 5)) - want) <= 1, qPrintable(QString::number(x)));
        }
    }

    // Alpha stays for the canvas to compose: the right half is clear, the left opaque in its colours.
    void alphaKept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("TIFF RGBA") << "tiff-rgba-quadrants-right-half-clear.tif";
        QTest::newRow("WebP lossless with alpha") << "webp-lossless-quadrants-right-half-clear.webp";
        QTest::newRow("JPEG XL lossless with alpha") << "jxl-lossless-quadrants-right-half-clear.jxl";
    }
    void alphaKept()
    {
        QFETCH(QString, name);
        const std::optional<QImage> image = LoadPicture(fixture(name));
        QVERIFY(image);
        QCOMPARE(image->format(), QImage::Format_ARGB32);
        for (int y : {2, 20})
            for (int x : {2, 29}) {
                const QRgb got = image->pixel(x, y);
                QCOMPARE(qAlpha(got), x < 16 ? 255 : 0);
                if (x < 16)
                    QCOMPARE(got, quadrantColour(x, y));
            }
    }

    // The file's own transforms are applied: a quarter turn anticlockwise puts the top right (green)
    // quadrant at the top left and swaps the sides; a crop to the top left quadrant leaves red.
    void heifTransformsApplied()
    {
        const std::optional<QImage> turned = LoadPicture(fixture("avif-quadrants-rotated-90-anticlockwise.avif"));
        QVERIFY(turned);
        QCOMPARE(turned->size(), QSize(24, 32));
        // Pixel (x, y) of the turned picture is (31 - y, x) of the drawing.
        QVERIFY(worstDifference(*turned, [](int x, int y) { return quadrantColour(31 - y, x); }, 3) <= 24);

        const std::optional<QImage> cropped = LoadPicture(fixture("avif-quadrants-cropped-to-red.avif"));
        QVERIFY(cropped);
        QCOMPARE(cropped->size(), QSize(16, 12));
        QVERIFY(worstDifference(*cropped, [](int, int) { return qRgb(255, 0, 0); }, 0) <= 24);
    }

    // libjxl turns the picture by the codestream's orientation (6: a quarter turn clockwise), so the
    // top left comes from the drawing's bottom left; the file's EXIF then says 1.
    void jxlOrientationApplied()
    {
        const QString path = fixture("jxl-quadrants-rotated-90-clockwise-with-exif-box.jxl");
        const std::optional<QImage> turned = LoadPicture(path);
        QVERIFY(turned);
        QCOMPARE(turned->size(), QSize(24, 32));
        // Pixel (x, y) of the turned picture is (y, 23 - x) of the drawing.
        QCOMPARE(worstDifference(*turned, [](int x, int y) { return quadrantColour(y, 23 - x); }, 0), 0);
        const PictureMetadata metadata = readMetadata(path);
        QCOMPARE(metadata.orientation, 1);
        QVERIFY(!metadata.exif.isEmpty());
        QCOMPARE(exifOrientation(metadata.exif), 1);
    }

    // Broken and hostile files are refused before anything is allocated for their claimed size.
    void refusesBrokenFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("TIFF truncated in its rows") << "tiff-truncated-in-pixel-rows.tif";
        QTest::newRow("TIFF claiming 100000 x 100000") << "tiff-100000x100000-claimed-in-150-bytes.tif";
        QTest::newRow("WebP truncated") << "webp-truncated-in-bitstream.webp";
        QTest::newRow("WebP claiming 16383 x 16383") << "webp-16383x16383-claimed-in-40-bytes.webp";
        QTest::newRow("HEIC truncated") << "heif-truncated-in-bitstream.heic";
        QTest::newRow("HEIC claiming 60000 x 60000") << "heif-ispe-60000x60000.heic";
        QTest::newRow("AVIF claiming 60000 x 60000") << "avif-ispe-60000x60000.avif";
        QTest::newRow("AVIF picture without data") << "avif-picture-item-without-data.avif";
        QTest::newRow("JPEG XL truncated") << "jxl-truncated-in-codestream.jxl";
        QTest::newRow("JPEG XL claiming 2^30 x 2^30") << "jxl-header-claiming-1073741824x1073741824.jxl";
        QTest::newRow("JPEG XL garbage after its signature") << "jxl-garbage-after-signature.jxl";
    }
    void refusesBrokenFiles()
    {
        QFETCH(QString, name);
        QVERIFY(QFile::exists(fixture(name)));
        QVERIFY(!LoadPicture(fixture(name)));
        Collect rows;
        QVERIFY(readRows(fixture(name), rows) != RowRead::Done);
    }

    // The size read from a file's header is the size of the picture its load gives (turned, cropped, an
    // icon's largest image, an animation's canvas), for every fixture and corpus picture that loads; a file
    // whose pixels are cut short still tells it, as nothing is decoded; a claim beyond the limit tells none.
    void headerTellsTheLoadedSize_data()
    {
        QTest::addColumn<QString>("path");
        QStringList folders{test::fixturesFolder(), test::fixturesFolder() + "/formats", test::fixturesFolder() + "/orientation",
                            test::fixturesFolder() + "/colour", test::fixturesFolder() + "/exif"};
        if (!test::corpusFolder().isEmpty())
            folders << test::corpusFolder() + "/gif-ico/gif" << test::corpusFolder() + "/gif-ico/ico";
        for (const QString& folder : folders)
            for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
                if (!file.fileName().endsWith(".sh") && !file.fileName().endsWith(".md") && !file.fileName().endsWith(".txt"))
                    QTest::newRow(qPrintable(QDir(test::fixturesFolder() + "/..").relativeFilePath(file.filePath()))) << file.filePath();
    }
    void headerTellsTheLoadedSize()
    {
        QFETCH(QString, path);
        PictureSource source(path);
        const std::optional<QSize> header = pictureSize(source);
        std::optional<QImage> loaded = LoadPicture(source);
        if (!loaded && source.format() == PictureFormat::Png)
            if (QImage png(path); !png.isNull())
                loaded = png; // the codec library draws PNG files; Qt's reader gives the same size
        if (loaded)
            QCOMPARE(header, std::optional<QSize>(loaded->size()));
        const QString name = QFileInfo(path).fileName();
        // (libheif checks that the picture's data lies within the file as it opens it.)
        if (name.contains("truncated-in") && !name.startsWith("heif"))
            QVERIFY2(header && !header->isEmpty(), "the header lies before the cut");
        for (const char* beyond : {"tiff-100000x100000", "heif-ispe-60000x60000", "avif-ispe-60000x60000", "jxl-header-claiming-1073741824"})
            if (name.startsWith(QLatin1String(beyond)))
                QCOMPARE(header, std::nullopt);
    }

    // Strip by strip, an opaque TIFF, lossy WebP or 8-bit HEIF gives the whole-picture load's pixels (a
    // WebP from a file read in several pieces too, a HEIF after its own turn or crop); alpha, lossless
    // WebP, animations and deeper HEIF go the whole way.
    void rowsEqualWholePicture_data()
    {
        QTest::addColumn<QString>("name"); // a fixture, or "" for a photo-sized WebP written here
        QTest::addColumn<int>("stripRows");
        QTest::newRow("TIFF strips of 4 read 3 at a time") << "tiff-rgb-strips-quadrants.tif" << 3;
        QTest::newRow("TIFF 16-row tiles read 5 at a time") << "tiff-rgb-tiled-zip-quadrants.tif" << 5;
        QTest::newRow("TIFF CMYK in one strip") << "tiff-cmyk-quadrants.tif" << 16;
        QTest::newRow("TIFF palette") << "tiff-palette-quadrants.tif" << 7;
        QTest::newRow("WebP quadrants, 5 rows a strip") << "webp-lossy-quadrants.webp" << 5;
        QTest::newRow("WebP noise over several pieces, 16 rows a strip") << "" << 16;
        QTest::newRow("HEIC, 5 rows a strip") << "heif-quadrants.heic" << 5;
        QTest::newRow("AVIF turned by the file, 7 rows a strip") << "avif-quadrants-rotated-90-anticlockwise.avif" << 7;
        QTest::newRow("AVIF cropped by the file") << "avif-quadrants-cropped-to-red.avif" << 16;
        QTest::newRow("JPEG XL lossless, 5 rows a strip") << "jxl-lossless-quadrants.jxl" << 5;
        QTest::newRow("JPEG XL lossy, 16 rows a strip") << "jxl-lossy-quadrants.jxl" << 16;
    }
    void rowsEqualWholePicture()
    {
        QFETCH(QString, name);
        QFETCH(int, stripRows);
        QTemporaryDir dir;
        const QString path = name.isEmpty() ? dir.filePath("noise.webp") : fixture(name);
        if (name.isEmpty()) {
            QImage noise(1200, 900, QImage::Format_RGB32);
            quint32 state = 12345;
            for (int y = 0; y < noise.height(); ++y)
                for (int x = 0; x < noise.width(); ++x) {
                    state = state * 1664525u + 1013904223u;
                    noise.setPixel(x, y, 0xFF000000u | (state >> 8));
                }
            QVERIFY(SaveWebp(noise, path, {95, false}));
            QVERIFY(QFileInfo(path).size() > 4 * 64 * 1024); // read in several pieces
        }
        Collect rows;
        QCOMPARE(readRows(path, rows, stripRows), RowRead::Done);
        const std::optional<QImage> whole = LoadPicture(path);
        QVERIFY(whole);
        QCOMPARE(rows.image, whole->convertToFormat(QImage::Format_RGB32));
    }
    void notStreamed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("TIFF with alpha") << "tiff-rgba-quadrants-right-half-clear.tif";
        QTest::newRow("WebP lossless with alpha") << "webp-lossless-quadrants-right-half-clear.webp";
        QTest::newRow("WebP animated") << "webp-animated-quadrants-then-yellow.webp";
        QTest::newRow("AVIF of 10 bits") << "avif-10bit-quadrants.avif";
        QTest::newRow("JPEG XL with alpha") << "jxl-lossless-quadrants-right-half-clear.jxl";
        QTest::newRow("JPEG XL animated") << "jxl-animated-quadrants-then-yellow.jxl";
        QTest::newRow("JPEG XL turned by its orientation") << "jxl-quadrants-rotated-90-clockwise-with-exif-box.jxl";
    }
    void notStreamed()
    {
        QFETCH(QString, name);
        Collect rows;
        QCOMPARE(readRows(fixture(name), rows), RowRead::NotThisWay);
    }

    // WebP written from rows as they come gives the bytes of the whole picture written at once, however
    // the rows are cut: lossy WebP averages colour over pairs of rows, so a cut inside a pair, a picture
    // of odd height and a last row alone must not change them.
    void webpFromRowsEqualsWhole_data()
    {
        QTest::addColumn<bool>("lossless");
        QTest::addColumn<int>("rowsAtATime");
        QTest::newRow("lossy, one row at a time") << false << 1;
        QTest::newRow("lossy, 3 rows at a time") << false << 3;
        QTest::newRow("lossy, 70 rows at a time") << false << 70;
        QTest::newRow("lossless, 5 rows at a time") << true << 5;
    }
    void webpFromRowsEqualsWhole()
    {
        QFETCH(bool, lossless);
        QFETCH(int, rowsAtATime);
        QImage picture(203, 151, QImage::Format_RGB32); // odd sides: a half-width chroma column, a lone last row
        quint32 state = 99;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                state = state * 1664525u + 1013904223u;
                // Smooth ramps with a little noise, so that both lossy and lossless coding have work to do.
                picture.setPixel(x, y, qRgb((x + (state >> 29)) & 255, (y * 2) & 255, (x + y) & 255));
            }
        QTemporaryDir dir;
        const WebpOptions options{75, lossless};
        QVERIFY(SaveWebp(picture, dir.filePath("whole.webp"), options));
        WebpWriter writer;
        WriteOptions rowOptions;
        rowOptions.quality = options.quality;
        rowOptions.webpLossless = options.lossless;
        QVERIFY(writer.open(dir.filePath("rows.webp"), picture.size(), rowOptions).ok());
        for (int y = 0; y < picture.height(); y += rowsAtATime) {
            // Each run handed over as the top rows of a strip of its own, as the conversion does.
            const int rows = std::min(rowsAtATime, picture.height() - y);
            QVERIFY(writer.writeRows(picture.copy(0, y, picture.width(), rowsAtATime), 0, rows).ok());
        }
        QVERIFY(writer.commit(dir.filePath("rows.webp")).ok());
        QFile whole(dir.filePath("whole.webp")), rows(dir.filePath("rows.webp"));
        QVERIFY(whole.open(QIODevice::ReadOnly) && rows.open(QIODevice::ReadOnly));
        QCOMPARE(rows.readAll(), whole.readAll());
    }
    // A writer given fewer rows than the picture has writes nothing.
    void webpFromTooFewRowsFails()
    {
        QTemporaryDir dir;
        WebpWriter writer;
        QVERIFY(writer.open(dir.filePath("short.webp"), QSize(16, 16), {}).ok());
        QVERIFY(writer.writeRows(QImage(16, 9, QImage::Format_RGB32), 0, 9).ok());
        QCOMPARE(writer.commit(dir.filePath("short.webp")).code, WriteCode::BadCall); // a failure that says why
        QVERIFY(!QFile::exists(dir.filePath("short.webp")));
    }

    // Written files read back through the formats' own command-line decoders.
    void writtenFilesReadBack_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("WebP lossy q90") << "webp-lossy" << 24;
        QTest::newRow("WebP lossless") << "webp-lossless" << 0;
        QTest::newRow("AVIF q90") << "avif" << 24;
    }
    void writtenFilesReadBack()
    {
        QFETCH(QString, kind);
        QFETCH(int, tolerance);
        QTemporaryDir dir;
        QImage drawing(32, 24, QImage::Format_RGB32);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                drawing.setPixel(x, y, quadrantColour(x, y));
        const QString png = dir.filePath("back.png");
        QImage back;
        if (kind.startsWith("webp")) {
            const QString out = dir.filePath("out.webp");
            QVERIFY(SaveWebp(drawing, out, {90, kind == "webp-lossless"}));
            back = decodedBy("dwebp", {out, "-o", png}, png);
        } else {
            const QString out = dir.filePath("out.avif");
            QVERIFY(SaveAvif(drawing, out, {90, 8}));
            back = decodedBy("avifdec", {out, png}, png);
        }
        QVERIFY2(!back.isNull(), "the format's own decoder did not read the file");
        QCOMPARE(back.size(), drawing.size());
        QVERIFY(worstDifference(back, [](int x, int y) { return quadrantColour(x, y); }, tolerance ? 3 : 0) <= tolerance);
    }

    // A failed write leaves the file that was there.
    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("kept.webp");
        QVERIFY(test::writeFile(path, "old"));
        QVERIFY(!SaveWebp(QImage(), path, {}));
        QVERIFY(!SaveAvif(QImage(), path, {}));
        QVERIFY(!SaveWebp(QImage(20000, 1, QImage::Format_RGB32), path, {})); // wider than WebP allows
        QCOMPARE(test::fileContents(path), QByteArray("old"));
    }
};

QTEST_MAIN(TestNewFormats)
#include "tst_newformats.moc"
