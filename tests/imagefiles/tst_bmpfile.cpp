// tst_bmpfile.cpp — the BMP reader: bmpsuite's q/, b/ and x/ files against expectations worked out apart
// from the reader, and made files for the edges of the format (the g/ folder is in tst_conformance).
#include <QtTest>

#include <QDir>
#include <QImageReader>

#include <optional>

#include "bmpbuilder.h"
#include "imagefiles/picturefiles.h"
#include "pictures.h"
#include "testenv.h"

using namespace quirn;
using quirn::test::firstDifference;
using test::BmpLayout;

namespace {

// The platform's own BMP reader, as LoadPicture used to give its pixels.
QImage platformRead(const QString& path)
{
    QImageReader reader(path, "bmp");
    const QImage image = reader.read();
    return image.isNull() ? image : image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

QString madeIn(const QString& name)
{
    static QTemporaryDir dir;
    return dir.filePath(name);
}

// The picture of a made file: `rows` top to bottom, one hex colour (AARRGGBB) per pixel.
QImage picture(const QList<QList<QRgb>>& rows, bool alpha = false)
{
    QImage image(int(rows.first().size()), int(rows.size()), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, rows[y][x]);
    return image;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out += char(v);
    return out;
}

// Two-bit pixels decoded the plain way, one pixel at a time, with the file's own palette.
QImage twoBitReference(const QByteArray& file)
{
    const auto* u = reinterpret_cast<const uchar*>(file.constData());
    const int offset = qFromLittleEndian<qint32>(u + 10), info = qFromLittleEndian<qint32>(u + 14);
    const int width = qFromLittleEndian<qint32>(u + 18), height = qFromLittleEndian<qint32>(u + 22);
    QImage image(width, height, QImage::Format_RGB32);
    const int stride = (width * 2 + 31) / 32 * 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int index = (u[offset + (height - 1 - y) * stride + x / 4] >> (6 - 2 * (x % 4))) & 3;
            const uchar* entry = u + 14 + info + 4 * index;
            image.setPixel(x, y, qRgb(entry[2], entry[1], entry[0]));
        }
    return image;
}

// Red, green, blue and alpha masks of a bit-field file, read from where its header keeps them.
std::array<quint32, 4> masksOf(const QByteArray& file)
{
    const char* u = file.constData();
    const quint32 infoBytes = qFromLittleEndian<quint32>(u + 14);
    const char* at = u + 14 + 40;
    std::array<quint32, 4> masks{};
    for (int i = 0; i < 4; ++i)
        masks[i] = qFromLittleEndian<quint32>(at + 4 * i);
    if (infoBytes < 56)
        masks[3] = 0;
    return masks;
}

} // namespace

class TestBmpFile : public QObject {
    Q_OBJECT
private slots:
    // q/ and b/: each file is refused, or loads as the platform reader gives it, as the platform
    // gives another file of the suite that holds the same picture in a form it reads, or as a
    // computed reference. "skipped" files are RLE streams that leave pixels out: those pixels (as
    // many as a separate decoding of the stream counts) take palette entry 0, the rest equal the
    // reference.
    void bmpSuite_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expect"); // refused, platform, same, fields, skipped, two-bit
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("skipped");
        const QString corpus = test::corpusFolder();
        if (corpus.isEmpty() || !QDir(corpus + "/bmpsuite").exists()) {
            QTest::newRow("corpus absent") << QString() << QString() << QString() << 0;
            return;
        }
        auto row = [&](const char* file, const char* expect, const char* reference = "", int skipped = 0) {
            QTest::newRow(file) << corpus + "/bmpsuite/" + file << expect
                                << (*reference ? corpus + "/bmpsuite/" + reference : QString()) << skipped;
        };
        // Huffman coding, embedded JPEG and PNG, 64 bits: not BMP pixels this program reads.
        for (const char* file : {"q/pal1huffmsb.bmp", "q/rgb24jpeg.bmp", "q/rgb24png.bmp", "q/rgba64.bmp"})
            row(file, "refused");
        for (const char* file : {"q/pal1p1.bmp", "q/pal8offs.bmp", "q/pal8os2-hs.bmp", "q/pal8os2-sz.bmp",
                                 "q/pal8os2v2-40sz.bmp", "q/pal8os2v2-sz.bmp", "q/pal8os2v2.bmp", "q/rgb16-231.bmp",
                                 "q/rgb16faketrns.bmp", "q/rgb24largepal.bmp", "q/rgb24lprof.bmp",
                                 "q/rgb24prof.bmp", "q/rgb24prof2.bmp", "q/rgb32-xbgr.bmp", "q/rgb32fakealpha.bmp",
                                 "q/rgba32-1.bmp", "q/rgba32-2.bmp"})
            row(file, "platform");
        // The platform read these wrongly (a short OS/2 palette taken as 256 entries) or not at all.
        row("q/pal8os2sp.bmp", "same", "g/pal8.bmp");
        row("q/pal8os2v2-16.bmp", "same", "g/pal8.bmp");
        row("q/pal8oversizepal.bmp", "same", "g/pal8.bmp");
        row("q/rgb32h52.bmp", "same", "g/rgb32.bmp");
        row("q/rgb24rle24.bmp", "same", "g/pal8.bmp"); // the 8-bit picture's colours in 24 bits
        row("q/rgba32abf.bmp", "same", "q/rgba32-2.bmp");
        row("q/rgba32h56.bmp", "same", "q/rgba32-2.bmp");
        row("q/pal2.bmp", "two-bit");
        row("q/pal2color.bmp", "two-bit");
        // Bit fields wider than eight bits or alpha narrower than eight; the reference holds the picture
        // in 8-bit channels.
        for (const char* file : {"q/rgb16-3103.bmp", "q/rgb32-111110.bmp", "q/rgb32-7187.bmp"})
            row(file, "fields", "g/rgb24.bmp");
        for (const char* file : {"q/rgba16-1924.bmp", "q/rgba16-4444.bmp", "q/rgba16-5551.bmp", "q/rgba32-1010102.bmp",
                                 "q/rgba32-61754.bmp", "q/rgba32-81284.bmp"})
            row(file, "fields", "q/rgba32-1.bmp");
        row("q/pal4rlecut.bmp", "skipped", "g/pal4.bmp", 1946);
        row("q/pal4rletrns.bmp", "skipped", "g/pal4.bmp", 416);
        row("q/pal8rlecut.bmp", "skipped", "g/pal8.bmp", 1745);
        row("q/pal8rletrns.bmp", "skipped", "g/pal8.bmp", 416);

        for (const char* file : {"b/badbitcount.bmp", "b/badheadersize.bmp", "b/badpalettesize.bmp", "b/badplanes.bmp",
                                 "b/badrle.bmp", "b/badrle4.bmp", "b/badrle4bis.bmp", "b/badrle4ter.bmp", "b/badrlebis.bmp",
                                 "b/badrleter.bmp", "b/badwidth.bmp", "b/pal8badindex.bmp", "b/reallybig.bmp",
                                 "b/rgb16-880.bmp", "b/rletopdown.bmp", "b/shortfile.bmp", "x/ba-bm.bmp"})
            row(file, "refused");
        // Faults in fields the pixels do not depend on (file size, image size, density).
        for (const char* file : {"b/badbitssize.bmp", "b/baddens1.bmp", "b/baddens2.bmp", "b/badfilesize.bmp"})
            row(file, "platform");
    }
    void bmpSuite()
    {
        QFETCH(QString, file);
        QFETCH(QString, expect);
        QFETCH(QString, reference);
        QFETCH(int, skipped);
        if (file.isEmpty())
            QSKIP("corpus folder not found (expected ../shared/corpus beside the checkout, or set QUIRN_CORPUS)");
        QVERIFY2(QFileInfo::exists(file), "file missing from the corpus");
        const std::optional<QImage> loaded = LoadPicture(file);
        if (expect == "refused") {
            QVERIFY2(!loaded, "loaded");
            return;
        }
        QVERIFY2(loaded, "refused");
        const QImage& got = *loaded;
        if (expect == "platform" || expect == "same") {
            const QImage expected = platformRead(expect == "same" ? reference : file);
            QVERIFY(!expected.isNull());
            const QString difference = firstDifference(got, expected);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
            QCOMPARE(got.format(), expected.format());
        } else if (expect == "two-bit") {
            const QString difference = firstDifference(got, twoBitReference(test::fileContents(file)));
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        } else if (expect == "fields") {
            // Channels of up to eight bits as the platform gave them (it keeps a value in the top
            // bits; alpha then scaled so that its largest value is 255), wider ones within one of the
            // 8-bit original, which the platform does not read right. A pixel of alpha 0 shows no colour:
            // there only alpha counts.
            const QImage platform = platformRead(file), original = platformRead(reference);
            const std::array<quint32, 4> masks = masksOf(test::fileContents(file));
            QCOMPARE(got.format(), masks[3] ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            QCOMPARE(got.size(), original.size());
            for (int y = 0; y < got.height(); ++y)
                for (int x = 0; x < got.width(); ++x) {
                    const QRgb a = got.pixel(x, y), p = platform.pixel(x, y), o = original.pixel(x, y);
                    const int gotChannels[4] = {qRed(a), qGreen(a), qBlue(a), qAlpha(a)};
                    const int platformChannels[4] = {qRed(p), qGreen(p), qBlue(p), masks[3] ? qAlpha(p) : 255};
                    const int originalChannels[4] = {qRed(o), qGreen(o), qBlue(o), 255};
                    for (int c = qAlpha(a) == 0 ? 3 : 0; c < 4; ++c) {
                        const int bits = c == 3 && !masks[3] ? 8 : std::popcount(masks[c]);
                        int expected = platformChannels[c];
                        if (bits > 8) {
                            if (std::abs(gotChannels[c] - originalChannels[c]) <= 1)
                                continue;
                            expected = originalChannels[c];
                        } else if (c == 3) {
                            const int largest = (1 << bits) - 1;
                            expected = ((expected >> (8 - bits)) * 255 + largest / 2) / largest;
                        }
                        if (gotChannels[c] != expected)
                            QFAIL(qPrintable(QString("pixel (%1, %2) channel %3: %4, expected %5").arg(x).arg(y).arg("RGBA"[c]).arg(gotChannels[c]).arg(expected)));
                    }
                }
        } else if (expect == "skipped") {
            const QImage expected = platformRead(reference);
            const QByteArray bytes = test::fileContents(file);
            const auto* entry = reinterpret_cast<const uchar*>(bytes.constData()) + 14 + 40;
            const QRgb entryZero = qRgb(entry[2], entry[1], entry[0]);
            QCOMPARE(got.size(), expected.size());
            int left = 0;
            for (int y = 0; y < got.height(); ++y)
                for (int x = 0; x < got.width(); ++x) {
                    if (got.pixel(x, y) == expected.pixel(x, y))
                        continue;
                    if (got.pixel(x, y) != entryZero)
                        QFAIL(qPrintable(QString("pixel (%1, %2): %3, expected %4").arg(x).arg(y).arg(got.pixel(x, y), 8, 16).arg(expected.pixel(x, y), 8, 16)));
                    ++left;
                }
            QCOMPARE(left, skipped);
        } else {
            QFAIL("unknown expectation");
        }
    }

    // Made files for what the suite leaves out: row padding and bit packing at odd widths, short
    // files, palette indices beyond the palette, masks, and RLE streams that stay in the picture or
    // break out of it. A null picture means the file must be refused.
    void madeFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QImage>("expected");
        const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255),
                   black = qRgb(0, 0, 0), gray = qRgb(128, 128, 128);

        // 24 bits, 3 x 2 (9 bytes a row, 3 of padding), stored bottom-up and top-down.
        const QImage rgb = picture({{red, green, blue}, {white, black, gray}});
        BmpLayout s;
        s.width = 3;
        s.height = 2;
        s.pixels = bytes({255, 255, 255, 0, 0, 0, 128, 128, 128, 9, 9, 9, 0, 0, 255, 0, 255, 0, 255, 0, 0, 9, 9, 9});
        QTest::newRow("24 bits bottom-up, padded rows") << test::bmpBytes(s) << rgb;
        QTest::newRow("24 bits, last row without its padding") << test::bmpBytes(s).chopped(3) << rgb;
        QTest::newRow("24 bits cut inside the last row") << test::bmpBytes(s).chopped(4) << QImage();
        BmpLayout top = s;
        top.height = -2;
        top.pixels = s.pixels.mid(12) + s.pixels.left(12);
        QTest::newRow("24 bits top-down") << test::bmpBytes(top) << rgb;
        // 24 bits, 600 x 700: over a megabyte of rows, read in more than one batch.
        QImage large(600, 700, QImage::Format_RGB32);
        BmpLayout big;
        big.width = 600;
        big.height = 700;
        big.pixels = test::paddedRows(700, [&](int stored) {
            const int y = 699 - stored; // bottom-up
            QByteArray row;
            for (int x = 0; x < 600; ++x) {
                const int r = (x + y) & 255, g = (x * 7) & 255, b = (y * 3) & 255;
                large.setPixel(x, y, qRgb(r, g, b));
                row += bytes({b, g, r});
            }
            return row;
        });
        QTest::newRow("24 bits, rows over a megabyte") << test::bmpBytes(big) << large;
        BmpLayout os2 = s;
        os2.infoBytes = 12;
        QTest::newRow("24 bits, OS/2 12-byte header") << test::bmpBytes(os2) << rgb;

        // 1, 2 and 4 bits across byte boundaries; padding bits set to indices beyond the palette.
        BmpLayout one;
        one.width = 9;
        one.height = 1;
        one.bitCount = 1;
        one.palette = {black, white};
        one.pixels = bytes({0b10110001, 0b1'1111111, 0xFF, 0xFF});
        QTest::newRow("1 bit, 9 wide") << test::bmpBytes(one)
                                        << picture({{white, black, white, white, black, black, black, white, white}});
        BmpLayout two;
        two.width = 5;
        two.height = 1;
        two.bitCount = 2;
        two.palette = {red, green, blue};
        two.pixels = bytes({0b00011000, 0b01'111111, 0xFF, 0xFF});
        QTest::newRow("2 bits, palette of 3, index 3 in the padding only") << test::bmpBytes(two)
                                                                           << picture({{red, green, blue, red, green}});
        BmpLayout four;
        four.width = 3;
        four.height = 1;
        four.bitCount = 4;
        four.palette = {red, green, blue};
        four.pixels = bytes({0x21, 0x0F, 0xFF, 0xFF});
        QTest::newRow("4 bits, odd width") << test::bmpBytes(four) << picture({{blue, green, red}});
        BmpLayout badIndex = four;
        badIndex.pixels = bytes({0x21, 0x3F, 0xFF, 0xFF});
        QTest::newRow("4 bits, an index beyond the palette") << test::bmpBytes(badIndex) << QImage();
        BmpLayout eight;
        eight.width = 2;
        eight.height = 2;
        eight.bitCount = 8;
        eight.palette = {red, green};
        eight.pixels = bytes({1, 0, 0, 0, 0, 1, 0, 0});
        QTest::newRow("8 bits") << test::bmpBytes(eight) << picture({{red, green}, {green, red}});
        BmpLayout shortPalette = eight;
        shortPalette.coloursUsed = 200; // more entries than the file holds before its pixels
        QTest::newRow("8 bits, palette longer than its room") << test::bmpBytes(shortPalette) << QImage();

        // 16 and 32 bits: default layouts, bit fields with and without alpha, impossible masks.
        BmpLayout rgb555;
        rgb555.width = 2;
        rgb555.bitCount = 16;
        rgb555.pixels = bytes({0x1F, 0x80, 0xE0, 0x03}); // blue 31 with the unused top bit set; green 31
        QTest::newRow("16 bits 5-5-5, top bit ignored") << test::bmpBytes(rgb555) << picture({{qRgb(0, 0, 248), qRgb(0, 248, 0)}});
        BmpLayout argb1555 = rgb555;
        argb1555.infoBytes = 124;
        argb1555.compression = 3;
        argb1555.masks = {0x7C00, 0x03E0, 0x001F, 0x8000};
        QTest::newRow("16 bits, one bit of alpha") << test::bmpBytes(argb1555)
                                                   << picture({{qRgba(0, 0, 248, 255), qRgba(0, 248, 0, 0)}}, true);
        BmpLayout fakeAlpha;
        fakeAlpha.width = 1;
        fakeAlpha.bitCount = 32;
        fakeAlpha.pixels = bytes({1, 2, 3, 4});
        QTest::newRow("32 bits, the fourth byte is not alpha") << test::bmpBytes(fakeAlpha) << picture({{qRgb(3, 2, 1)}});
        BmpLayout v5 = fakeAlpha;
        v5.infoBytes = 124;
        v5.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
        QTest::newRow("32 bits, no bit fields, V5 alpha mask") << test::bmpBytes(v5) << picture({{qRgba(3, 2, 1, 4)}}, true);
        BmpLayout fields = fakeAlpha;
        fields.compression = 3;
        fields.masksAfterHeader = 3;
        fields.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0};
        QTest::newRow("32 bits, bit fields after a 40-byte header") << test::bmpBytes(fields) << picture({{qRgb(1, 2, 3)}});
        BmpLayout overlapping = fields;
        overlapping.masks = {0x000000FF, 0x000001F0, 0x00FF0000, 0};
        QTest::newRow("32 bits, overlapping masks") << test::bmpBytes(overlapping) << QImage();
        BmpLayout broken = fields;
        broken.masks = {0x000000F7, 0x0000FF00, 0x00FF0000, 0};
        QTest::newRow("32 bits, a mask in two pieces") << test::bmpBytes(broken) << QImage();
        BmpLayout wide16 = rgb555;
        wide16.compression = 3;
        wide16.masksAfterHeader = 3;
        wide16.masks = {0x7C00, 0x03E0, 0x1F0000, 0};
        QTest::newRow("16 bits, a mask beyond the pixel") << test::bmpBytes(wide16) << QImage();

        // RLE8, 4 x 3, bottom-up: a run, a literal with its pad byte, end of line, a delta, a run and
        // the end of the picture. Pixels the stream leaves out take palette entry 0.
        BmpLayout rle;
        rle.width = 4;
        rle.height = 3;
        rle.bitCount = 8;
        rle.compression = 1;
        rle.palette = {gray, red, green, blue};
        rle.pixels = bytes({1, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 3, 0, 1, 3, 0, 1});
        const QImage rleExpected = picture({{gray, gray, gray, gray}, {gray, gray, gray, blue}, {red, green, blue, green}});
        QTest::newRow("RLE8 run, literal, delta, end of line") << test::bmpBytes(rle) << rleExpected;
        BmpLayout rleNoEnd = rle;
        rleNoEnd.pixels.chop(2);
        QTest::newRow("RLE8 ending without its end code") << test::bmpBytes(rleNoEnd) << QImage();
        BmpLayout rleOver = rle;
        rleOver.pixels = bytes({5, 1, 0, 1});
        QTest::newRow("RLE8 run past the row's end") << test::bmpBytes(rleOver) << QImage();
        BmpLayout rleUp = rle;
        rleUp.pixels = bytes({0, 2, 0, 4, 0, 1});
        QTest::newRow("RLE8 delta past the top") << test::bmpBytes(rleUp) << QImage();
        BmpLayout rleLong = rle;
        rleLong.pixels = bytes({0, 0, 0, 0, 0, 0, 1, 1, 0, 1});
        QTest::newRow("RLE8 pixels after the last row") << test::bmpBytes(rleLong) << QImage();
        BmpLayout rleIndex = rle;
        rleIndex.pixels = bytes({1, 7, 0, 1});
        QTest::newRow("RLE8 index beyond the palette") << test::bmpBytes(rleIndex) << QImage();
        BmpLayout rleTop = rle;
        rleTop.height = -3;
        QTest::newRow("RLE8 top-down") << test::bmpBytes(rleTop) << QImage();

        // RLE4: a run alternating two indices, an odd literal (3 nibbles in 2 bytes, no pad needed).
        BmpLayout rle4 = rle;
        rle4.height = 1;
        rle4.bitCount = 4;
        rle4.compression = 2;
        rle4.width = 6;
        rle4.pixels = bytes({3, 0x12, 0, 3, 0x31, 0x20, 0, 1});
        QTest::newRow("RLE4 run and literal") << test::bmpBytes(rle4) << picture({{red, green, red, blue, red, green}});

        // OS/2 RLE24 behind a 64-byte header: a run and a literal of three pixels (9 bytes and a pad).
        BmpLayout rle24;
        rle24.width = 5;
        rle24.height = 1;
        rle24.infoBytes = 64;
        rle24.compression = 4;
        rle24.pixels = bytes({2, 0, 0, 255, 0, 3, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 1});
        QTest::newRow("OS/2 RLE24") << test::bmpBytes(rle24) << picture({{red, red, green, blue, white}});
        BmpLayout jpeg = rle24;
        jpeg.infoBytes = 40; // the same number in a Windows header means an embedded JPEG
        QTest::newRow("compression 4 in a Windows header") << test::bmpBytes(jpeg) << QImage();

        BmpLayout odd = s;
        odd.infoBytes = 66;
        QTest::newRow("header of 66 bytes") << test::bmpBytes(odd) << QImage();
        QTest::newRow("header only") << test::bmpBytes(s).left(54) << QImage();
        QTest::newRow("signature only") << QByteArray("BM") << QImage();
    }
    void madeFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QImage, expected);
        const QString path = madeIn("made.bmp");
        QVERIFY(test::writeFile(path, file));
        const std::optional<QImage> loaded = LoadPicture(path);
        if (expected.isNull()) {
            QVERIFY2(!loaded, "loaded");
            return;
        }
        QVERIFY2(loaded, "refused");
        QCOMPARE(loaded->format(), expected.format());
        const QString difference = firstDifference(*loaded, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A file claiming a picture at the size limit in a few bytes is refused from its header: no
    // picture-sized allocation (an RLE stream is walked through before the picture is allocated).
    void hugeClaimsRefusedQuickly_data()
    {
        QTest::addColumn<QByteArray>("file");
        BmpLayout plain;
        plain.width = 16384;
        plain.height = 16384;
        plain.pixels = QByteArray(64, '\0');
        QTest::newRow("uncompressed") << test::bmpBytes(plain);
        BmpLayout rle = plain;
        rle.bitCount = 8;
        rle.compression = 1;
        rle.palette = {qRgb(0, 0, 0)};
        rle.pixels = bytes({2, 0, 0, 2, 255, 255, 5, 0}); // ends long before the picture does
        QTest::newRow("RLE8 cut short") << test::bmpBytes(rle);
    }
    void hugeClaimsRefusedQuickly()
    {
        QFETCH(QByteArray, file);
        const QString path = madeIn("huge.bmp");
        QVERIFY(test::writeFile(path, file));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!LoadPicture(path));
        QVERIFY2(timer.elapsed() < 500, "took long enough to suggest a picture-sized allocation");
    }
};

QTEST_MAIN(TestBmpFile)
#include "tst_bmpfile.moc"
