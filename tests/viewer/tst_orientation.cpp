// tst_orientation.cpp — photos with each of the eight EXIF orientations stand upright in the main
// window and in quirn-convert's outputs; the switch that keeps them as stored; the metadata carried.
#include <QImageReader>
#include <QtTest>

#include <cstdint>

#include "clirun.h"
#include "imagefiles/metadata.h"
#include "mainwindowsession.h"

using namespace quirn;
using namespace quirn::test;

namespace {

// The fixtures: 24 × 16 pictures of six 8 × 8 blocks, stored as "abc/def", tagged by exiftool with
// each orientation. The colours of the blocks a to f:
const QRgb kBlocks[6] = {qRgb(230, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 230),
                         qRgb(240, 240, 40), qRgb(40, 230, 230), qRgb(230, 40, 230)};

QString fixture(int orientation, const char* type)
{
    return fixturesFolder() + QStringLiteral("/orientation/orientation-%1.%2").arg(orientation).arg(QLatin1String(type));
}

// The picture's blocks row by row ("da/eb/fc"), each block named by the colour nearest its centre.
QString blocksOf(const QImage& image)
{
    QString rows;
    for (int by = 0; by < image.height() / 8; ++by) {
        if (by)
            rows += QLatin1Char('/');
        for (int bx = 0; bx < image.width() / 8; ++bx) {
            const QRgb p = image.pixel(bx * 8 + 4, by * 8 + 4);
            int best = 0, bestDistance = INT32_MAX;
            for (int i = 0; i < 6; ++i) {
                const int d = std::abs(qRed(p) - qRed(kBlocks[i])) + std::abs(qGreen(p) - qGreen(kBlocks[i]))
                              + std::abs(qBlue(p) - qBlue(kBlocks[i]));
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            rows += QChar('a' + best);
        }
    }
    return rows;
}

// An unsigned number of `bytes` bytes at `at` of a TIFF structure, in its byte order.
long tiffNumber(const QByteArray& tiff, long at, int bytes)
{
    const bool little = tiff.startsWith("II");
    long v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= long(std::uint8_t(tiff[int(at + (little ? i : bytes - 1 - i))])) << (8 * i);
    return v;
}

// A one-value SHORT or LONG tag of the IFD at `ifd`, -1 when it is not there.
long tiffTag(const QByteArray& tiff, long ifd, int wanted)
{
    auto u = [&](long at, int bytes) { return tiffNumber(tiff, at, bytes); };
    if (ifd < 0 || ifd + 2 > tiff.size())
        return -1;
    for (long i = 0, n = u(ifd, 2); i < n && ifd + 14 + i * 12 <= tiff.size(); ++i) {
        const long entry = ifd + 2 + i * 12;
        if (u(entry, 2) == wanted)
            return u(entry + 8, u(entry + 2, 2) == 3 ? 2 : 4);
    }
    return -1;
}

} // namespace

class TestOrientation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(buildProgramFolder())); }

    void upright_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("upright");
        const char* layouts[8] = {"abc/def", "cba/fed", "fed/cba", "def/abc", "ad/be/cf", "da/eb/fc", "fc/eb/da", "cf/be/ad"};
        for (const char* type : {"jpg", "png", "webp", "tif"})
            for (int n = 1; n <= 8; ++n)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(type)).arg(n)))
                    << n << QString::fromLatin1(type) << QString::fromLatin1(layouts[n - 1]);
    }
    // The window shows it upright; the terminal writes it upright (PNG and BMP outputs, lossless),
    // or as stored with --no-auto-orient. WebP carries the orientation in its EXIF chunk, TIFF in
    // its page's own tag (its strips of 4 rows read a band at a time).
    void upright()
    {
        QFETCH(int, orientation);
        QFETCH(QString, type);
        QFETCH(QString, upright);
        const QString source = fixture(orientation, qPrintable(type));

        MainWindowSession window;
        QVERIFY(window.start());
        window.open(source);
        QCOMPARE(blocksOf(window.image()), upright);

        ProgramFolder program;
        QTemporaryDir out, stored;
        const QStringList formats{"--jpeg-to", "png", "--png-to", "bmp", "--other-to", "png"};
        const QString written = QFileInfo(source).completeBaseName() + (type == "png" ? ".bmp" : ".png");
        QCOMPARE(runCli(formats + QStringList{"--dest", out.path(), source}, program.dir.path()).status, 0);
        QCOMPARE(blocksOf(QImage(out.filePath(written))), upright);
        QCOMPARE(runCli(formats + QStringList{"--no-auto-orient", "--dest", stored.path(), source}, program.dir.path()).status, 0);
        QCOMPARE(blocksOf(QImage(stored.filePath(written))), QStringLiteral("abc/def"));
    }

    // Resized upright: the size rules see the upright picture; the EXIF carried says Orientation 1
    // and the output's pixel dimensions.
    void keptMetadataMatchesTheOutput_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("written"); // the Orientation tag written
        QTest::newRow("turned right, long side 12") << 6 << QStringList{"--resize", "12"} << QSize(8, 12) << 1;
        QTest::newRow("half turn, width 12") << 3 << QStringList{"--resize", "12x"} << QSize(12, 8) << 1;
        QTest::newRow("transposed, as it is") << 5 << QStringList{} << QSize(16, 24) << 1;
        QTest::newRow("kept as stored") << 8 << QStringList{"--no-auto-orient", "--resize", "50%"} << QSize(12, 8) << 8;
    }
    void keptMetadataMatchesTheOutput()
    {
        QFETCH(int, orientation);
        QFETCH(QStringList, options);
        QFETCH(QSize, size);
        QFETCH(int, written);
        ProgramFolder program;
        QTemporaryDir out;
        const QString source = fixture(orientation, "jpg");
        const CliRun run = runCli(options + QStringList{"--keep-metadata", "--jpeg-to", "recompress", "--dest", out.path(), source},
                                  program.dir.path());
        QCOMPARE(run.status, 0);
        const QString output = out.filePath(QFileInfo(source).completeBaseName() + ".jpg");
        QCOMPARE(QImageReader(output).size(), size); // as stored, whatever its tag says
        const QByteArray exif = readMetadata(output).exif;
        QVERIFY(!exif.isEmpty());
        const long ifd0 = tiffNumber(exif, 4, 4);
        QCOMPARE(tiffTag(exif, ifd0, 0x0112), long(written));
        const long exifIfd = tiffTag(exif, ifd0, 0x8769);
        QCOMPARE(tiffTag(exif, exifIfd, 0xA002), long(size.width()));
        QCOMPARE(tiffTag(exif, exifIfd, 0xA003), long(size.height()));
    }
};

QTEST_MAIN(TestOrientation)
#include "tst_orientation.moc"
