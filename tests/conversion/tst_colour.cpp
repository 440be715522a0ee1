// tst_colour.cpp — sources tagged with ICC profiles or an nclx description come out in sRGB, checked against colour maths done here; untagged and sRGB sources keep their bytes; broken profiles are ignored with one warning.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <cmath>
#include <thread>

#include "clirun.h"
#include "conversion/conversion.h"
#include "conversion/runplan.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/colourtransform.h"
#include "imagefiles/metadata.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/picturesource.h"
#include "metadatafixtures.h"
#include "testenv.h"

using namespace quirn;
using namespace quirn::test;

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;
using Vector = std::array<double, 3>;

Vector times(const Matrix& m, const Vector& v)
{
    Vector r{};
    for (int i = 0; i < 3; ++i)
        r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return r;
}

Matrix times(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return r;
}

Matrix inverse(const Matrix& m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
                       + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
            r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
        }
    return r;
}

Vector xyzOf(double x, double y) { return {x / y, 1.0, (1 - x - y) / y}; }

// Linear RGB to XYZ for primaries and white given as CIE xy (red, green, blue, white).
Matrix rgbToXyz(const std::array<double, 8>& xy)
{
    Matrix p{};
    for (int c = 0; c < 3; ++c) {
        const Vector v = xyzOf(xy[2 * c], xy[2 * c + 1]);
        for (int i = 0; i < 3; ++i)
            p[i][c] = v[i];
    }
    const Vector s = times(inverse(p), xyzOf(xy[6], xy[7]));
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            p[i][c] *= s[c];
    return p;
}

// Bradford adaptation from one white to another, as ICC profiles adapt to D50.
Matrix bradford(const Vector& from, const Vector& to)
{
    const Matrix b{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    const Vector f = times(b, from), t = times(b, to);
    const Matrix scale{{{t[0] / f[0], 0, 0}, {0, t[1] / f[1], 0}, {0, 0, t[2] / f[2]}}};
    return times(inverse(b), times(scale, b));
}

double srgbDecode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double srgbEncode(double l) { return l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055; }

constexpr std::array<double, 8> kSrgb{0.640, 0.330, 0.300, 0.600, 0.150, 0.060, 0.3127, 0.3290};

// A source's colour space as its profile describes it.
struct Space {
    std::array<double, 8> xy; // primaries and white; unused for gray
    double gamma;             // 0: sRGB's curve
    bool gray = false;
    // An ICC v4 table for the perceptual intent: its black is the perceptual reference medium's, which
    // black-point compensation maps onto sRGB's black.
    bool perceptualV4 = false;
};

const Space kDisplayP3{{0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3127, 0.3290}, 0};
const Space kAdobeRgb{{0.640, 0.330, 0.210, 0.710, 0.150, 0.060, 0.3127, 0.3290}, 563.0 / 256.0};
const Space kProPhoto{{0.7347, 0.2653, 0.1596, 0.8404, 0.0366, 0.0001, 0.3457, 0.3585}, 1.8};
const Space kGray18{{}, 1.8, true};
const Space kDisplayP3PerceptualV4{kDisplayP3.xy, 0, false, true};

} // namespace

Q_DECLARE_METATYPE(Space)

namespace {

// The sRGB pixel a source pixel of `space` shows, relative colorimetric (the source's white becomes
// sRGB's), out-of-gamut channels clipped.
QRgb expectedSrgb(QRgb pixel, const Space& space)
{
    const auto decode = [&](int v) { return space.gamma > 0 ? std::pow(v / 255.0, space.gamma) : srgbDecode(v / 255.0); };
    const auto encode = [](double l) { return int(std::lround(255 * srgbEncode(std::clamp(l, 0.0, 1.0)))); };
    if (space.gray)
        return qRgb(encode(decode(qRed(pixel))), encode(decode(qGreen(pixel))), encode(decode(qBlue(pixel))));
    // Both sides in the profile connection space, XYZ under D50.
    const Vector d50 = xyzOf(0.3457, 0.3585);
    const Matrix fromSource = times(bradford(xyzOf(space.xy[6], space.xy[7]), d50), rgbToXyz(space.xy));
    const Matrix toSrgb = inverse(times(bradford(xyzOf(kSrgb[6], kSrgb[7]), d50), rgbToXyz(kSrgb)));
    Vector xyz = times(fromSource, Vector{decode(qRed(pixel)), decode(qGreen(pixel)), decode(qBlue(pixel))});
    if (space.perceptualV4) {
        const Vector black{0.00336, 0.0034731, 0.00287}; // the perceptual reference medium's black
        const Vector white{0.9642, 1.0, 0.8249};
        for (int i = 0; i < 3; ++i)
            xyz[i] = (xyz[i] - black[i]) * white[i] / (white[i] - black[i]);
    }
    const Vector l = times(toSrgb, xyz);
    return qRgb(encode(l[0]), encode(l[1]), encode(l[2]));
}

int largestDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

// The picture's numbers as stored; Qt reads the PNG files, which the codec library draws for Quirn.
std::optional<QImage> storedPicture(const QString& path)
{
    if (std::optional<QImage> picture = LoadPicture(path))
        return picture;
    const QImage image(path);
    return image.isNull() ? std::nullopt : std::optional<QImage>(image);
}

QString colourFixture(const QString& name) { return fixturesFolder() + QStringLiteral("/colour/") + name; }

// Every source to PNG beside the test's folder; `mode` decides the colours.
BatchSettings pngSettings(const QString& folder, ColourMode mode)
{
    BatchSettings s;
    s.JpegTo = s.OtherTo = Target::Png;
    s.PngTo = Target::Recompress;
    s.SameFolder = false;
    s.DestFolder = folder;
    s.Colour = mode;
    return s;
}

ConversionResult convert(const QString& source, const BatchSettings& settings)
{
    Canvas canvas(1, 1, RGB(255, 255, 255));
    return convertFile(canvas, source, QFileInfo(source).fileName(), settings, EffectOptions{});
}

// The mean HSV saturation of a picture's pixels.
double meanSaturation(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += QColor(image.pixel(x, y)).hsvSaturationF();
    return sum / (double(image.width()) * image.height());
}

} // namespace

class TestColour : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(buildProgramFolder())); }

    void intoSrgb_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Space>("space");
        QTest::newRow("Display P3 JPEG") << "colour-display-p3.jpg" << kDisplayP3;
        QTest::newRow("Adobe RGB JPEG") << "colour-adobe-rgb.jpg" << kAdobeRgb;
        QTest::newRow("ProPhoto JPEG, white D50") << "colour-prophoto.jpg" << kProPhoto;
        QTest::newRow("Display P3 JPEG, ICC v4 perceptual table only") << "colour-display-p3-perceptual-only.jpg" << kDisplayP3PerceptualV4;
        QTest::newRow("gray gamma 1.8 JPEG") << "colour-gray-gamma18.jpg" << kGray18;
        QTest::newRow("Display P3 PNG") << "colour-display-p3.png" << kDisplayP3;
        QTest::newRow("Display P3 TIFF") << "colour-display-p3.tif" << kDisplayP3;
        QTest::newRow("Display P3 WebP") << "colour-display-p3.webp" << kDisplayP3;
        QTest::newRow("Display P3 HEIC") << "colour-display-p3.heic" << kDisplayP3;
        QTest::newRow("Display P3 AVIF, profile") << "colour-display-p3.avif" << kDisplayP3;
        QTest::newRow("Display P3 AVIF, nclx 12/13") << "colour-display-p3-nclx.avif" << kDisplayP3;
        QTest::newRow("Display P3 JPEG XL, lossless") << "colour-display-p3.jxl" << kDisplayP3;
    }
    // Within 2 levels of the maths, whichever way the picture was read; the whole picture turned at
    // once (as the batch preview and the viewer turn it) agrees too.
    void intoSrgb()
    {
        QFETCH(QString, file);
        QFETCH(Space, space);
        const QString source = colourFixture(file);
        const std::optional<QImage> stored = storedPicture(source);
        QVERIFY(stored);
        QImage expected = stored->convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                expected.setPixel(x, y, expectedSrgb(expected.pixel(x, y), space));

        QTemporaryDir dir;
        const ConversionResult result = convert(source, pngSettings(dir.path(), ColourMode::Auto));
        QCOMPARE(result.outcome, Outcome::Written);
        QVERIFY(result.colourProblem.isEmpty());
        const QImage written(result.outputPath);
        QCOMPARE(written.size(), expected.size());
        QVERIFY2(largestDifference(written, expected) <= 2, qPrintable(QString::number(largestDifference(written, expected))));

        PictureSource opened(source);
        const ColourPlan plan = colourPlanFor(opened.metadata());
        QVERIFY(plan.transform);
        QImage whole = *stored;
        convertToSrgb(whole, *plan.transform);
        QVERIFY(largestDifference(whole, expected) <= 2);

        // Kept as stored on request.
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/keep")));
        const ConversionResult kept = convert(source, pngSettings(dir.path() + QStringLiteral("/keep"), ColourMode::Keep));
        QCOMPARE(kept.outcome, Outcome::Written);
        QCOMPARE(largestDifference(QImage(kept.outputPath), stored->convertToFormat(QImage::Format_RGB32)), 0);
    }

    // CMYK inks whose profile reads them as a plain conversion would, into Adobe RGB numbers. The plain
    // conversion of the usual readers, today's pixels, gives those numbers rounded down, so each is
    // taken as a level's span before the maths.
    void cmykThroughItsProfile_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("JPEG, inverted YCCK as Photoshop writes it") << colourFixture(QStringLiteral("colour-cmyk-plain-adobe-rgb.jpg"));
        QTest::newRow("TIFF, plain inks") << colourFixture(QStringLiteral("colour-cmyk-plain-adobe-rgb.tif"));
    }

    void cmykThroughItsProfile()
    {
        QFETCH(QString, source);
        const std::optional<QImage> plain = storedPicture(source);
        QVERIFY(plain);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/keep")));
        const ConversionResult result = convert(source, pngSettings(dir.path(), ColourMode::Auto));
        QCOMPARE(result.outcome, Outcome::Written);
        const QImage written = QImage(result.outputPath).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(written.size(), plain->size());
        int outside = 0;
        for (int y = 0; y < written.height(); ++y)
            for (int x = 0; x < written.width(); ++x) {
                const QRgb p = plain->pixel(x, y);
                int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
                for (int corner = 0; corner < 8; ++corner) {
                    const QRgb c = qRgb(std::min(255, qRed(p) + (corner & 1)), std::min(255, qGreen(p) + (corner >> 1 & 1)),
                                        std::min(255, qBlue(p) + (corner >> 2 & 1)));
                    const QRgb e = expectedSrgb(c, kAdobeRgb);
                    const int channels[3] = {qRed(e), qGreen(e), qBlue(e)};
                    for (int i = 0; i < 3; ++i) {
                        low[i] = std::min(low[i], channels[i]);
                        high[i] = std::max(high[i], channels[i]);
                    }
                }
                const QRgb w = written.pixel(x, y);
                const int got[3] = {qRed(w), qGreen(w), qBlue(w)};
                // Where the maths clip at sRGB's gamut, lcms2's precalculated grid rounds the corner off
                // by a few levels; everywhere else it stays within two.
                for (int i = 0; i < 3; ++i) {
                    const int beyond = std::max(low[i] - got[i], got[i] - high[i]);
                    const bool clipped = low[i] == 0 || high[i] == 255;
                    outside = std::max(outside, clipped ? beyond - 4 : beyond);
                }
            }
        QVERIFY2(outside <= 2, qPrintable(QString::number(outside)));

        // The viewer and the batch preview read it the same way.
        PictureSource opened(source);
        const std::optional<QImage> inks = cmykInSrgb(opened);
        QVERIFY(inks);
        QCOMPARE(largestDifference(*inks, written), 0);

        // Kept as stored: today's plain conversion.
        const ConversionResult kept = convert(source, pngSettings(dir.path() + QStringLiteral("/keep"), ColourMode::Keep));
        QCOMPARE(largestDifference(QImage(kept.outputPath), plain->convertToFormat(QImage::Format_RGB32)), 0);

        // With the metadata carried, the profile of inks cannot travel with the RGB pixels written: they go
        // into sRGB all the same, and no profile is written.
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/carried")));
        BatchSettings carrying = pngSettings(dir.path() + QStringLiteral("/carried"), ColourMode::Auto);
        carrying.KeepMetadata = true;
        const ConversionResult carried = convert(source, carrying);
        QCOMPARE(carried.outcome, Outcome::Written);
        QCOMPARE(largestDifference(QImage(carried.outputPath), written), 0);
        PictureSource output(carried.outputPath);
        QVERIFY(output.metadata().icc.isEmpty());
    }

    // The saturation a P3 photo loses when its numbers are read as sRGB's, measured on the fixture.
    void wideGamutKeepsSaturation()
    {
        QTemporaryDir dir;
        const QString source = colourFixture(QStringLiteral("colour-display-p3.jpg"));
        const ConversionResult turned = convert(source, pngSettings(dir.path(), ColourMode::Auto));
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/keep")));
        const ConversionResult kept = convert(source, pngSettings(dir.path() + QStringLiteral("/keep"), ColourMode::Keep));
        const double before = meanSaturation(QImage(kept.outputPath));
        const double after = meanSaturation(QImage(turned.outputPath));
        qInfo("mean saturation: %.3f as stored, %.3f in sRGB", before, after);
        QVERIFY(after > before);
    }

    void unchanged_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("sRGB-tagged JPEG") << colourFixture(QStringLiteral("colour-srgb-tagged.jpg"));
        QTest::newRow("sRGB-tagged PNG") << colourFixture(QStringLiteral("colour-srgb-tagged.png"));
        QTest::newRow("sRGB version 2 profile, tabled curves, rounded colorants")
            << colourFixture(QStringLiteral("colour-srgb-v2-tables.jpg"));
        QTest::newRow("untagged JPEG") << fixturesFolder() + QStringLiteral("/orientation/orientation-1.jpg");
        QTest::newRow("AVIF without a profile") << fixturesFolder() + QStringLiteral("/formats/avif-quadrants.avif");
        QTest::newRow("untagged HEIC") << fixturesFolder() + QStringLiteral("/formats/heif-quadrants.heic");
    }
    // Byte for byte what leaving the colours alone gives.
    void unchanged()
    {
        QFETCH(QString, source);
        PictureSource opened(source);
        QVERIFY(!colourPlanFor(opened.metadata()).transform);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/keep")));
        const ConversionResult turned = convert(source, pngSettings(dir.path(), ColourMode::Auto));
        const ConversionResult kept = convert(source, pngSettings(dir.path() + QStringLiteral("/keep"), ColourMode::Keep));
        QCOMPARE(turned.outcome, Outcome::Written);
        QCOMPARE(kept.outcome, Outcome::Written);
        QVERIFY(turned.colourProblem.isEmpty());
        QCOMPARE(fileContents(turned.outputPath), fileContents(kept.outputPath));
    }

    void brokenProfile_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* fault : {"truncated", "wrong-class", "unreadable"})
            for (const char* type : {"jpg", "png", "tif", "webp", "heic", "avif"})
                QTest::addRow("%s, %s", fault, type) << QStringLiteral("colour-profile-%1.%2").arg(fault, type);
    }
    // Ignored with a reason: the picture converts with its numbers as stored.
    void brokenProfile()
    {
        QFETCH(QString, file);
        const QString source = colourFixture(file);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/keep")));
        const ConversionResult turned = convert(source, pngSettings(dir.path(), ColourMode::Auto));
        const ConversionResult kept = convert(source, pngSettings(dir.path() + QStringLiteral("/keep"), ColourMode::Keep));
        QCOMPARE(turned.outcome, Outcome::Written);
        QVERIFY(!turned.colourProblem.isEmpty());
        QCOMPARE(fileContents(turned.outputPath), fileContents(kept.outputPath));
    }

    // One warning line on the terminal per source with a broken profile; the run succeeds.
    void brokenProfileWarnsOnce()
    {
        QTemporaryDir dir;
        const CliRun run = runCli({QStringLiteral("--dest"), dir.path(), QStringLiteral("--jpeg-to"), QStringLiteral("png"),
                                   colourFixture(QStringLiteral("colour-profile-truncated.jpg")),
                                   colourFixture(QStringLiteral("colour-display-p3.jpg"))},
                                  buildProgramFolder());
        QCOMPARE(run.status, 0);
        const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].contains(QStringLiteral("colour-profile-truncated.jpg")));
        QVERIFY(lines[0].contains(QStringLiteral("colour profile was ignored")));
    }

    void modes_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("turned");
        QTest::addColumn<bool>("profileCarried");
        QTest::newRow("default") << QStringList{} << true << false;
        QTest::newRow("--keep-metadata") << QStringList{QStringLiteral("--keep-metadata")} << false << true;
        QTest::newRow("--keep-metadata --colour srgb")
            << QStringList{QStringLiteral("--keep-metadata"), QStringLiteral("--colour"), QStringLiteral("srgb")} << true << false;
        QTest::newRow("--colour keep") << QStringList{QStringLiteral("--colour"), QStringLiteral("keep")} << false << false;
        QTest::newRow("--colour auto --keep-metadata")
            << QStringList{QStringLiteral("--colour"), QStringLiteral("auto"), QStringLiteral("--keep-metadata")} << false << true;
    }
    // The pixels and the profile travel together: never a P3 profile on sRGB numbers, nor P3
    // numbers without their profile unless asked. The EXIF block stays with --keep-metadata.
    void modes()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, turned);
        QFETCH(bool, profileCarried);
        QTemporaryDir dir;
        const QByteArray p3 = fileContents(colourFixture(QStringLiteral("display-p3.icc")));
        const QString source = dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(writeFile(source, jpegWithMetadata(patternImage(48, 32), exifBlock(1, {}), p3, 95)));
        const std::optional<QImage> stored = storedPicture(source);
        QVERIFY(stored);
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const CliRun run = runCli(QStringList{QStringLiteral("--dest"), out, QStringLiteral("--jpeg-to"), QStringLiteral("png")}
                                      + options + QStringList{source},
                                  buildProgramFolder());
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QString output = out + QStringLiteral("/photo.png");
        const int difference = largestDifference(QImage(output), stored->convertToFormat(QImage::Format_RGB32));
        QCOMPARE(difference > 0, turned);
        const PictureMetadata carried = readMetadata(output);
        QCOMPARE(carried.icc == p3, profileCarried);
        if (!profileCarried)
            QVERIFY(carried.icc.isEmpty());
        QCOMPARE(!carried.exif.isEmpty(), options.contains(QStringLiteral("--keep-metadata")));
    }

    // Parallel runs share the transform of a profile and give what one job gives, byte for byte.
    void parallelEqualsSequential()
    {
        QTemporaryDir dir;
        ConversionJob job;
        for (int i = 0; i < 12; ++i) {
            const QString copy = dir.filePath(QStringLiteral("p3-%1.jpg").arg(i));
            QVERIFY(QFile::copy(colourFixture(i % 2 ? QStringLiteral("colour-display-p3.jpg") : QStringLiteral("colour-adobe-rgb.jpg")), copy));
            job.entries.push_back({copy, QFileInfo(copy).fileName()});
        }
        QByteArrayList outputs[2];
        for (const int jobs : {1, 4}) {
            const QString folder = dir.filePath(QStringLiteral("jobs-%1").arg(jobs));
            QVERIFY(QDir().mkpath(folder));
            job.settings = pngSettings(folder, ColourMode::Auto);
            job.jobs = jobs;
            QList<QString> written;
            RunHooks hooks;
            hooks.reported = [&](int, const TimedResult& timed) { written << timed.result.outputPath; };
            runConversions(job, hooks);
            QCOMPARE(written.size(), 12);
            for (const QString& path : written)
                outputs[jobs == 4] << fileContents(path);
        }
        QCOMPARE(outputs[1], outputs[0]);
    }
};

QTEST_MAIN(TestColour)
#include "tst_colour.moc"
