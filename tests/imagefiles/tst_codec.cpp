// tst_codec.cpp — the codec library through CodecLibrary: PNG reading of every format, the JPEG
// and PNG writers whole and row by row, and writes that must fail without harming an existing file.
#include <QtTest>

#include <QDir>
#include <QImageReader>
#include <QLibrary>

#include <cstring>
#include <memory>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#include <zlib.h>
#endif
#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "imagefiles/codeclibrary.h"
#include "platform/files.h"
#include "pngreference.h"
#include "testenv.h"

using namespace quirn;
using quirn::test::PngPicture;

namespace {

struct Format {
    const char* name;
    int colourType;
    int bitDepth;
    bool transparentKey; // tRNS: a key colour (types 0, 2) or translucent entries (type 3)
};

// Each row's index in this table is used as a number further down: 0 is "gray 1", 8 is "rgb 8", 13
// is "palette 2" and 20 is "rgba 8". Inserting or reordering entries silently changes what those
// rows test.
const Format kFormats[] = {
    {"gray 1", 0, 1, false},      {"gray 2", 0, 2, false},     {"gray 4", 0, 4, false},
    {"gray 8", 0, 8, false},      {"gray 16", 0, 16, false},   {"gray 2 tRNS", 0, 2, true},
    {"gray 8 tRNS", 0, 8, true},  {"gray 16 tRNS", 0, 16, true}, {"rgb 8", 2, 8, false},
    {"rgb 16", 2, 16, false},     {"rgb 8 tRNS", 2, 8, true},  {"rgb 16 tRNS", 2, 16, true},
    {"palette 1", 3, 1, false},   {"palette 2", 3, 2, false},  {"palette 4", 3, 4, false},
    {"palette 8", 3, 8, false},   {"palette 4 tRNS", 3, 4, true}, {"palette 8 tRNS", 3, 8, true},
    {"gray+alpha 8", 4, 8, false}, {"gray+alpha 16", 4, 16, false}, {"rgba 8", 6, 8, false},
    {"rgba 16", 6, 16, false},
};

// Samples spread over the whole range, every alpha extreme present, and the tRNS key on about a
// fifth of the pixels.
PngPicture makePicture(const Format& f, int width, int height, bool interlaced)
{
    PngPicture p;
    p.width = width;
    p.height = height;
    p.bitDepth = f.bitDepth;
    p.colourType = f.colourType;
    p.interlaced = interlaced;
    // Largest sample value for the bit depth. For example, depth 4 gives 15 and depth 16 gives
    // 65535.
    const int max = (1 << f.bitDepth) - 1;
    // The seed depends on colour type and depth, so each format gets its own pixels, but the same
    // pixels on every run.
    std::uint32_t state = 12345u + f.colourType * 77u + f.bitDepth;
    // Linear congruential step; only the upper 24 bits of the state are returned, because the low
    // bits of such a generator repeat quickly.
    auto next = [&state] { state = state * 1664525u + 1013904223u; return state >> 8; };
    if (f.colourType == 3) {
        // The palette is capped at 200 entries, so an 8-bit palette leaves indices 200..255
        // unused, while depth 1 gives just 2 entries.
        const int entries = std::min(1 << f.bitDepth, 200);
        for (int i = 0; i < entries; ++i) {
            // With tRNS, entries cycle through fully transparent (i % 3 == 0), opaque (== 1) and a
            // translucent alpha in 1..254. Without tRNS every entry is opaque.
            const int alpha = !f.transparentKey ? 255 : (i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : int(next() % 254) + 1);
            p.palette.push_back(qRgba(int(next() & 255), int(next() & 255), int(next() & 255), alpha));
        }
    } else if (f.transparentKey) {
        // A key has one sample for gray (type 0) and three for RGB (type 2), each drawn in 0..max.
        for (int c = 0; c < (f.colourType == 0 ? 1 : 3); ++c)
            p.key.push_back(std::uint16_t(next() % (max + 1)));
    }
    const int channels = p.channels();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Because of the short-circuit, next() is only drawn when a key exists. This keeps
            // formats without tRNS on the same random sequence they would otherwise have.
            const bool onKey = !p.key.empty() && next() % 5 == 0;
            for (int c = 0; c < channels; ++c) {
                std::uint16_t v;
                if (f.colourType == 3)
                    v = std::uint16_t(next() % p.palette.size());
                else if (onKey)
                    v = p.key[c];
                else if ((f.colourType == 4 || f.colourType == 6) && c == channels - 1 && (x + y) % 4 < 2)
                    v = std::uint16_t((x + y) % 4 == 0 ? 0 : max); // fully transparent / opaque
                else
                    v = std::uint16_t(next() % (max + 1));
                // Samples are appended row by row, pixel by pixel and channel by channel, all in
                // one flat list.
                p.samples.push_back(v);
            }
        }
    return p;
}

// Marker codes of the frame and scan headers of a JPEG file, in order, up to the first scan.
QList<int> jpegMarkers(const QByteArray& jpeg)
{
    QList<int> markers;
    // The scan starts at offset 2, skipping the two SOI bytes, and reads one marker segment per
    // loop.
    int at = 2; // after SOI
    // The loop stops as soon as fewer than four bytes remain or the byte at `at` is not a marker
    // prefix, so a malformed file ends the list instead of reading past its end.
    while (at + 4 <= jpeg.size() && std::uint8_t(jpeg[at]) == 0xFF) {
        const int marker = std::uint8_t(jpeg[at + 1]);
        markers << marker;
        // SOS is the last header that is recorded, because entropy-coded data follows it and has
        // no length field to skip by.
        if (marker == 0xDA)
            break;
        // The big-endian segment length counts its own two bytes but not the two marker bytes. For
        // example, FF DB 00 43 advances `at` by 2 + 67.
        at += 2 + (std::uint8_t(jpeg[at + 2]) << 8 | std::uint8_t(jpeg[at + 3]));
    }
    return markers;
}

// A photo-like picture: smooth shading with fine noise, so JPEG sizes depend on quality.
QImage photoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t state = 99;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // The noise is the top four bits of the state minus 8, giving -8..7 added to every
            // channel.
            const int n = int(state >> 28) - 8;
            // Red rises with x, green with y and blue falls with both, each clamped to 0..255. For
            // example, x=10, y=5, n=3 gives (23, 18, 188).
            row[x] = qRgb(std::clamp(x * 2 + n, 0, 255), std::clamp(y * 3 + n, 0, 255), std::clamp(200 - x - y + n, 0, 255));
        }
    }
    return image;
}

// Returns a canvas of the picture's size with the picture painted at (0, 0), after conversion to
// RGB32.
Canvas canvasWith(const QImage& image)
{
    Canvas canvas(image.width(), image.height());
    canvas.PaintPicture(image.convertToFormat(QImage::Format_RGB32), 0, 0);
    return canvas;
}

QImage readWithQt(const QString& path)
{
    QImageReader reader(path);
    // Any orientation tag is ignored, so the decoded pixels are compared exactly as stored in the
    // file.
    reader.setAutoTransform(false);
    // Conversion to RGB32 lets the result compare equal to the RGB32 pictures built in these
    // tests.
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Everything in a folder, hidden temporary files included.
QStringList entries(const QString& folder)
{
    // Hidden and system entries are included, so a leftover temporary file of any kind shows up in
    // the listings the tests compare.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The pictures the writers are checked on: each takes another PNG layout.
QImage grayPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Gray ramp with a small varying term, kept in 0..255. For example, x=2, y=3 gives 10
            // + 9 + 6 = 25.
            const int v = (x * 5 + y * 3 + (x * y) % 11) & 255;
            // Red, green and blue are equal, so the writer can store this picture as gray.
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

QImage colourCountPicture(int width, int height, int colours)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // k lies in 0..colours-1. For example, x=1, y=1 with 3 colours gives 19 % 3 = 1.
            const int k = (x * 7 + y * 11 + x * y) % colours;
            // Blue is 255 - k, so each k below 256 gives a distinct colour, and the picture holds
            // at most `colours` colours.
            image.setPixel(x, y, qRgb((k * 53) & 255, (k * 97) & 255, 255 - k));
        }
    return image;
}

// Every pixel a colour of its own (width up to 256): more than 256 colours after the first few.
QImage distinctColours(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x, y * 5, 7));
    return image;
}

// Few colours in the top `plainRows` rows, every pixel its own colour below: speed first learns
// that the picture is RGB only there.
QImage photoBelow(int width, int height, int plainRows)
{
    // The whole picture is distinct colours first; the top rows are then overwritten with the
    // five-colour pattern.
    QImage image = distinctColours(width, height);
    const QImage plain = colourCountPicture(width, plainRows, 5);
    for (int y = 0; y < plainRows; ++y)
        std::memcpy(image.scanLine(y), plain.constScanLine(y), std::size_t(width) * 4);
    return image;
}

#if defined(Q_OS_UNIX)
using test::FileSizeLimit;
#endif

// How a writer test writes: JPEG (quality, progressive) or PNG (mode).
struct WriterKind {
    // Chooses JPEG; quality and progressive are read only for JPEG, and mode only for PNG.
    bool jpeg = false;
    int quality = 80;
    bool progressive = false;
    int mode = 0;
};

// Opens a row writer of the kind described. The optimise flag reaches only the JPEG writer, and a
// failure is reported through status.
std::unique_ptr<CodecWriter> openWriter(const WriterKind& kind, const QString& path, int width, int height,
                                        std::int32_t* status, bool optimise = true)
{
    return kind.jpeg ? CodecWriter::openJpeg(path, width, height, kind.quality, kind.progressive, optimise, status)
                     : CodecWriter::openPng(path, width, height, kind.mode, status);
}

// Gives the whole picture to the writer in strips of `strip` rows, once per pass.
std::int32_t writeInStrips(CodecWriter& writer, const QImage& image, int strip)
{
    // passes() is asked again before each pass, so a writer that lowers its pass count while rows
    // arrive (see speedFirstPasses) ends the loop early.
    for (int pass = 0; pass < writer.passes(); ++pass)
        for (int y = 0; y < image.height(); y += strip)
            if (const std::int32_t status = writer.writeRows(image, y, std::min(strip, image.height() - y)))
                return status;
    // Zero only when every call succeeded; otherwise the first non-zero status is returned at
    // once.
    return 0;
}

} // namespace

// Registering the type lets WriterKind be used as a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(WriterKind)

class TestCodec : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    // Every test using this helper shares one temporary folder, so a name reused by two tests
    // simply overwrites the earlier file.
    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    // Runs once before every test. It loads the shared CodecLibrary instance that all the other
    // tests call into.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // If the library fails to load here, every later test that goes through the library has
        // nothing to call.
        QVERIFY(CodecLibrary::instance().load(test::buildProgramFolder()));
    }

    // The library answers the interface version it was built with and names every status.
    void versionAndStatusTexts_data()
    {
        // Each row pairs a status value with the exact text expected. Values outside the enum,
        // including -1, must map to the same fallback text.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("ok") << int(QUIRN_STATUS_OK) << "done";
        QTest::newRow("too large") << int(QUIRN_STATUS_TOO_LARGE) << "too large";
        QTest::newRow("write failed") << int(QUIRN_STATUS_WRITE_FAILED) << "write error";
        QTest::newRow("disk full") << int(QUIRN_STATUS_DISK_FULL) << "disk full";
        QTest::newRow("permission denied") << int(QUIRN_STATUS_PERMISSION_DENIED) << "permission denied";
        QTest::newRow("outside the enum") << 1000 << "unknown status";
        QTest::newRow("negative") << -1 << "unknown status";
    }
    void versionAndStatusTexts()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        // This opens a second handle with QLibrary and resolves the exported C functions directly,
        // so the export names and signatures are checked by themselves.
        QLibrary library(inFolder(test::buildProgramFolder(), CodecLibrary::fileName()));
        QVERIFY(library.load());
        const auto version = reinterpret_cast<std::uint32_t (*)()>(library.resolve("QuirnCodecVersion"));
        const auto statusText = reinterpret_cast<const char* (*)(std::int32_t)>(library.resolve("QuirnStatusText"));
        QVERIFY(version && statusText);
        // The number the library reports must equal the interface version the test was compiled
        // against.
        QCOMPARE(version(), std::uint32_t(QUIRN_CODEC_VERSION));
        QCOMPARE(QString::fromLatin1(statusText(status)), text);
    }

#if defined(Q_OS_LINUX)
    // A library under the codec library's name that does not answer this interface version (here
    // zlib, answering none) is refused like a missing one, and the right copy binds again after it.
    void libraryOfAnotherVersionRefused()
    {
        // dladdr finds the file of the loaded object that holds zlibVersion, which is the zlib
        // shared library. That file is copied under the codec library's name.
        Dl_info info{};
        QVERIFY(dladdr(reinterpret_cast<void*>(&zlibVersion), &info) != 0 && info.dli_fname);
        QTemporaryDir folder;
        QVERIFY(QFile::copy(QString::fromLocal8Bit(info.dli_fname), folder.filePath(CodecLibrary::fileName())));
        CodecLibrary& library = CodecLibrary::instance();
        // The load must fail, and wrongVersion must record that the file existed but answered the
        // wrong version.
        QVERIFY(!library.load(folder.path()));
        QVERIFY(library.wrongVersion());
        QVERIFY(!library.isLoaded());
        // A folder that does not exist makes the file missing instead. The next check requires
        // wrongVersion to be cleared by that attempt.
        QVERIFY(!library.load(folder.filePath("empty")));
        QVERIFY(!library.wrongVersion()); // missing, not stale
        // The singleton is shared by every test, so the right library must be bound again before
        // this test ends, or later tests would run without it.
        QVERIFY(library.load(test::buildProgramFolder()));
        QVERIFY(!library.wrongVersion());
    }
#endif

    // Every colour type and bit depth, plain and interlaced, decodes to the exact 8-bit pixels,
    // composed over what the canvas held.
    void readsEveryFormat_data()
    {
        // Every format gets two rows, plain and interlaced, at 13 by 11. Odd sizes leave partial
        // bytes at the end of rows packed at 1, 2 and 4 bits.
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<QSize>("size");
        for (int i = 0; i < int(std::size(kFormats)); ++i) {
            QTest::newRow(kFormats[i].name) << i << false << QSize(13, 11);
            QTest::newRow(qPrintable(QString("%1 interlaced").arg(kFormats[i].name))) << i << true << QSize(13, 11);
        }
        // Tiny interlaced pictures leave several Adam7 passes empty. A 1x1 picture has pixels only
        // in the first pass, and 3x2 has none in passes 2, 3 and 5.
        QTest::newRow("rgba 8 interlaced 1x1") << 20 << true << QSize(1, 1);
        QTest::newRow("palette 2 interlaced 3x2") << 13 << true << QSize(3, 2);
        QTest::newRow("gray 1 interlaced 9x1") << 0 << true << QSize(9, 1);
    }
    void readsEveryFormat()
    {
        QFETCH(int, format);
        QFETCH(bool, interlaced);
        QFETCH(QSize, size);
        // The file comes from the test's own PNG encoder, so the reader is checked against pixels
        // known in advance, not against another decoder.
        const PngPicture picture = makePicture(kFormats[format], size.width(), size.height(), interlaced);
        const QString file = path("every.png");
        QVERIFY(test::writeFile(file, test::encodePng(picture)));

        // A patterned background makes any transparent or translucent pixel show whether it was
        // composed over what the canvas held.
        const QImage background = test::patternImage(size.width(), size.height());
        Canvas canvas = canvasWith(background);
        QCOMPARE(CodecLibrary::instance().DCReadPNG(file, canvas), std::int16_t(0));
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                // The reference pixel composes the picture's sample over this background pixel,
                // and the canvas must match it exactly.
                const QRgb expected = test::expectedPngPixel(picture, x, y, background.pixel(x, y));
                // QFAIL with a message names the first wrong pixel and both values in hex, which a
                // plain QCOMPARE inside the loop would not.
                if (canvas.constImage().pixel(x, y) != expected)
                    QFAIL(qPrintable(QString("pixel (%1, %2): %3, expected %4").arg(x).arg(y)
                                         .arg(canvas.constImage().pixel(x, y), 8, 16).arg(expected, 8, 16)));
            }
    }

    // The picture is drawn at the top-left: a larger canvas keeps the rest, a smaller one clips.
    void drawsAtTopLeftClipped_data()
    {
        QTest::addColumn<QSize>("canvasSize");
        QTest::newRow("canvas larger") << QSize(20, 17);
        QTest::newRow("canvas smaller") << QSize(5, 4);
        QTest::newRow("canvas 1x1") << QSize(1, 1);
    }
    void drawsAtTopLeftClipped()
    {
        QFETCH(QSize, canvasSize);
        // Format 8 is "rgb 8", which is fully opaque, so the background passed to expectedPngPixel
        // below never shows.
        const PngPicture picture = makePicture(kFormats[8], 13, 11, false);
        const QString file = path("clip.png");
        QVERIFY(test::writeFile(file, test::encodePng(picture)));
        const QImage background = test::patternImage(canvasSize.width(), canvasSize.height());
        Canvas canvas = canvasWith(background);
        QCOMPARE(CodecLibrary::instance().DCReadPNG(file, canvas), std::int16_t(0));
        QCOMPARE(canvas.constImage().size(), canvasSize);
        for (int y = 0; y < canvasSize.height(); ++y)
            for (int x = 0; x < canvasSize.width(); ++x) {
                // Inside the 13 by 11 picture, pixels must be the picture's own; outside it, the
                // canvas background must remain untouched.
                const bool inside = x < picture.width && y < picture.height;
                const QRgb expected = inside ? test::expectedPngPixel(picture, x, y, 0) : background.pixel(x, y);
                QCOMPARE(canvas.constImage().pixel(x, y), expected);
            }
    }

    // Broken and hostile files get a non-zero status and leave the canvas exactly as it was.
    void refusesBadFiles_data()
    {
        // Bad contents, a missing file, a folder and an empty path must all give a non-zero
        // status.
        QTest::addColumn<QString>("file");
        const QString fixtures = test::fixturesFolder() + "/";
        for (const char* name : {"png-truncated-idat.png", "png-bad-idat-crc.png", "png-bad-adler32.png",
                                 "png-missing-iend.png", "png-unknown-critical-chunk.png", "png-idat-short-of-rows.png",
                                 "png-ihdr-65535x65535.png", "png-ihdr-width-65636.png", "text-file-named.bmp"})
            QTest::newRow(name) << fixtures + name;
        QTest::newRow("missing file") << fixtures + "no-such-file.png";
        QTest::newRow("folder") << test::fixturesFolder();
        QTest::newRow("empty path") << QString();
    }
    void refusesBadFiles()
    {
        QFETCH(QString, file);
        const QImage background = test::patternImage(16, 16);
        Canvas canvas = canvasWith(background);
        QVERIFY(CodecLibrary::instance().DCReadPNG(file, canvas) != 0);
        // The whole image is compared, so even one row drawn before the failure was found would
        // fail this test.
        QCOMPARE(canvas.constImage(), background);
    }

    // An ancillary chunk that would inflate to megabytes is skipped; the picture still reads.
    void skipsHostileAncillaryChunk()
    {
        Canvas canvas(16, 16);
        // The fixture's compressed text chunk would inflate to megabytes. The read must still
        // succeed, and one known pixel must carry the picture's colour.
        QCOMPARE(CodecLibrary::instance().DCReadPNG(test::fixturesFolder() + "/png-ztxt-8mb-bomb.png", canvas),
                 std::int16_t(0));
        QCOMPARE(canvas.constImage().pixel(3, 5), qRgb(48, 80, 128));
    }

    // File sizes must grow strictly with quality, and at quality 100 the pixels must stay within 4
    // levels of the canvas.
    void jpegQualityChangesSize()
    {
        Canvas canvas = canvasWith(photoLike(120, 80));
        // Starting from 0 lets the first quality pass with any non-empty file. Each later quality
        // must then beat the size before it.
        qint64 previous = 0;
        for (int quality : {1, 10, 50, 75, 90, 100}) {
            const QString file = path(QString("q%1.jpg").arg(quality));
            QCOMPARE(CodecLibrary::instance().DCSavetoJPEG(canvas, 120, 80, file, quality, false), 0);
            const qint64 size = QFileInfo(file).size();
            QVERIFY2(size > previous, qPrintable(QString("quality %1: %2 bytes, not more than %3").arg(quality).arg(size).arg(previous)));
            previous = size;
            const QImage back = readWithQt(file);
            QCOMPARE(back.size(), QSize(120, 80));
            if (quality == 100) {
                // Near-lossless: every channel within a few levels of the original.
                int worst = 0;
                for (int y = 0; y < 80; ++y)
                    for (int x = 0; x < 120; ++x) {
                        const QRgb a = back.pixel(x, y), b = canvas.constImage().pixel(x, y);
                        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                          std::abs(qBlue(a) - qBlue(b))});
                    }
                // The worst difference over all channels of all 9600 pixels must stay within 4
                // levels.
                QVERIFY2(worst <= 4, qPrintable(QString("largest channel error %1").arg(worst)));
            }
        }
    }

    // Qualities outside 1..100 act as the nearest end.
    void jpegQualityClamped()
    {
        // Quality 0 and 255 must act as 1 and 100. Both must yield byte-identical files, which
        // also requires the encoder to give the same bytes for the same input.
        Canvas canvas = canvasWith(photoLike(40, 30));
        const QuirnDC dc = canvas.deviceContext();
        QLibrary library(test::codecLibraryPath());
        // The export is called directly, so the raw byte values 0 and 255 reach the library
        // unchanged.
        auto save = reinterpret_cast<std::int32_t (*)(const QuirnDC*, std::int32_t, std::int32_t, const char*, std::uint8_t,
                                                      std::int32_t)>(library.resolve("DCSavetoJPEG"));
        QVERIFY(save);
        const QByteArray q0 = QFile::encodeName(path("q0.jpg")), q1 = QFile::encodeName(path("q1.jpg"));
        const QByteArray q255 = QFile::encodeName(path("q255.jpg")), q100 = QFile::encodeName(path("q100.jpg"));
        QCOMPARE(save(&dc, 40, 30, q0.constData(), 0, 0), 0);
        QCOMPARE(save(&dc, 40, 30, q1.constData(), 1, 0), 0);
        QCOMPARE(save(&dc, 40, 30, q255.constData(), 255, 0), 0);
        QCOMPARE(save(&dc, 40, 30, q100.constData(), 100, 0), 0);
        // Byte-for-byte equality shows that quality 0 was treated exactly as 1, and 255 exactly as
        // 100.
        QCOMPARE(test::fileContents(path("q0.jpg")), test::fileContents(path("q1.jpg")));
        QCOMPARE(test::fileContents(path("q255.jpg")), test::fileContents(path("q100.jpg")));
    }

    // The progressive flag gives a real progressive file (SOF2, several scans); without it a
    // baseline file (SOF0, one scan).
    void jpegProgressive_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<int>("quality");
        QTest::newRow("baseline q75") << false << 75;
        QTest::newRow("progressive q75") << true << 75;
        QTest::newRow("progressive q100") << true << 100;
        QTest::newRow("baseline q95") << false << 95;
    }
    void jpegProgressive()
    {
        QFETCH(bool, progressive);
        QFETCH(int, quality);
        Canvas canvas = canvasWith(photoLike(64, 48));
        const QString file = path("p.jpg");
        QCOMPARE(CodecLibrary::instance().DCSavetoJPEG(canvas, 64, 48, file, quality, progressive), 0);
        const QByteArray jpeg = test::fileContents(file);
        const QList<int> markers = jpegMarkers(jpeg);
        // In the JPEG standard, 0xC2 is the progressive frame header and 0xC0 the baseline one.
        // Exactly one of them must appear.
        QCOMPARE(markers.contains(0xC2), progressive);
        QCOMPARE(markers.contains(0xC0), !progressive);
        // Counting FF DA over the whole file counts scans, because byte stuffing keeps that pair
        // out of the entropy-coded data.
        const int scans = jpeg.count(QByteArray("\xFF\xDA", 2));
        QVERIFY(progressive ? scans > 1 : scans == 1);
        QCOMPARE(readWithQt(file).size(), QSize(64, 48));
    }

    // Whatever the mode, the file decodes to exactly the canvas's pixels; the area written is
    // (0, 0)-(width, height).
    void pngModesDecodeIdentical_data()
    {
        // Each picture is written in modes 0, 1, 2 and 7. Every file must decode, both by Qt and
        // by this library, to the top-left area of the picture.
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QSize>("area");
        // A third of the raw data or less (gray, an 8-bit palette): ratio first must beat standard.
        QTest::addColumn<bool>("reducible");
        // These pictures give the writer other layouts to choose: gray, two colours, a few colours
        // and many.
        QImage gray(70, 40, QImage::Format_RGB32), two(33, 9, QImage::Format_RGB32), five(31, 17, QImage::Format_RGB32),
            many(40, 30, QImage::Format_RGB32);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 70; ++x)
                gray.setPixel(x, y, qRgb((x * 3 + y) & 255, (x * 3 + y) & 255, (x * 3 + y) & 255));
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 33; ++x)
                two.setPixel(x, y, (x ^ y) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 40));
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 31; ++x)
                five.setPixel(x, y, qRgb(50 * ((x + y) % 5), 20, 255 - 40 * (x % 5 == 0)));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                many.setPixel(x, y, qRgb((x * 7) % 200, (y * 13) % 200, 0)); // under 256 colours
        const QImage photo = photoLike(90, 60);
        QTest::newRow("photo") << photo << photo.size() << false;
        QTest::newRow("pattern") << test::patternImage(37, 23) << QSize(37, 23) << false;
        QTest::newRow("gray") << gray << gray.size() << true;
        QTest::newRow("two colours") << two << two.size() << false;
        QTest::newRow("five colours") << five << five.size() << false;
        QTest::newRow("under 256 colours") << many << many.size() << true;
        QTest::newRow("1x1") << test::patternImage(1, 1) << QSize(1, 1) << false;
        QTest::newRow("one wide row") << test::patternImage(300, 1) << QSize(300, 1) << false;
        // The same photo with only a 51 by 17 corner written, to check that the area is taken from
        // (0, 0) and not from the whole canvas.
        QTest::newRow("area smaller than canvas") << photo << QSize(51, 17) << false;
    }
    void pngModesDecodeIdentical()
    {
        QFETCH(QImage, image);
        QFETCH(QSize, area);
        QFETCH(bool, reducible);
        Canvas canvas = canvasWith(image);
        // The expected image is the top-left area of the picture in RGB32.
        const QImage expected = image.copy(QRect(QPoint(0, 0), area)).convertToFormat(QImage::Format_RGB32);
        qint64 standardSize = 0;
        // Mode 0 must come first, because its file size is the standard that mode 2 is measured
        // against later in the same loop.
        for (int mode : {0, 1, 2, 7}) {
            const QString file = path(QString("mode%1.png").arg(mode));
            QCOMPARE(CodecLibrary::instance().DCSavetoPNG(canvas, area.width(), area.height(), file, mode), 0);
            QCOMPARE(readWithQt(file), expected);
            // Our own reader agrees, over a background it must not show through.
            Canvas back(area.width(), area.height(), RGB(1, 2, 3));
            QCOMPARE(CodecLibrary::instance().DCReadPNG(file, back), std::int16_t(0));
            QCOMPARE(back.constImage(), expected);
            if (mode == 0)
                standardSize = QFileInfo(file).size();
            // Where the picture reduces to a third or less of its raw data, mode 2 must be
            // strictly smaller than mode 0. Elsewhere it must only not be larger.
            if (mode == 2 && reducible)
                QVERIFY2(QFileInfo(file).size() < standardSize, "ratio first kept the standard encoding");
            else if (mode == 2)
                QVERIFY2(QFileInfo(file).size() <= standardSize, "ratio first wrote a larger file than standard");
        }
        // Mode values other than 0..2 act as standard.
        QCOMPARE(test::fileContents(path("mode7.png")), test::fileContents(path("mode0.png")));
    }

    // Speed first filters RGB rows several pixels at a time where the processor allows, the rest
    // one by one: every width up to a few groups, each pixel its own colour so the file is RGB.
    void speedFirstRgbRowsOfEveryWidth_data()
    {
        QTest::addColumn<int>("width");
        // All widths from 1 to 13, plus 17 and 31, so every remainder after grouping pixels is
        // covered for small groups.
        for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 31})
            QTest::addRow("%d wide", width) << width;
    }
    void speedFirstRgbRowsOfEveryWidth()
    {
        QFETCH(int, width);
        // About 400 pixels for any width. For example, width 3 gives 134 rows, and width 31 gives
        // 13 rows, or 403 pixels.
        const int height = 400 / width + 1;
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int i = y * width + x;
                // i numbers the pixels. Blue holds its low 8 bits and green depends on its high
                // bits, so the first 512 pixels all differ and the picture exceeds 256 colours.
                image.setPixel(x, y, qRgb((i * 37) & 255, (i >> 8) * 91 & 255, 255 - (i & 255)));
            }
        const QString file = path(QString("rgb%1.png").arg(width));
        Canvas canvas = canvasWith(image);
        // Mode 1 is the speed-first mode, and the decoded file must equal the picture pixel for
        // pixel.
        QCOMPARE(CodecLibrary::instance().DCSavetoPNG(canvas, width, height, file, 1), 0);
        QCOMPARE(readWithQt(file), image);
    }

    // An area outside the canvas or an empty one writes nothing.
    void writersRefuseBadArea_data()
    {
        QTest::addColumn<QSize>("area");
        // The canvas is 10 by 8, so 11 columns or 9 rows reach past it, and a zero or negative
        // side is empty.
        QTest::newRow("zero width") << QSize(0, 5);
        QTest::newRow("negative height") << QSize(5, -1);
        QTest::newRow("wider than canvas") << QSize(11, 5);
        QTest::newRow("higher than canvas") << QSize(10, 9);
    }
    void writersRefuseBadArea()
    {
        QFETCH(QSize, area);
        Canvas canvas = canvasWith(test::patternImage(10, 8));
        const QString png = path("area.png"), jpg = path("area.jpg");
        QVERIFY(CodecLibrary::instance().DCSavetoPNG(canvas, area.width(), area.height(), png, 0) != 0);
        QVERIFY(CodecLibrary::instance().DCSavetoJPEG(canvas, area.width(), area.height(), jpg, 80, false) != 0);
        // Neither writer may create a file when it refuses the area.
        QVERIFY(!QFileInfo::exists(png));
        QVERIFY(!QFileInfo::exists(jpg));
    }

    // A save replaces an existing file and keeps its permissions.
    void replacesExistingFile_data()
    {
        QTest::addColumn<bool>("jpeg");
        QTest::newRow("png") << false;
        QTest::newRow("jpeg") << true;
    }
    void replacesExistingFile()
    {
        QFETCH(bool, jpeg);
        QTemporaryDir folder;
        const QString file = folder.filePath(jpeg ? "old.jpg" : "old.png");
        QVERIFY(test::writeFile(file, "old contents"));
        // The existing file gets unusual permissions (owner read/write, group read), so it is
        // visible whether the save keeps them.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        const QFileDevice::Permissions before = QFile::permissions(file);
        Canvas canvas = canvasWith(test::patternImage(20, 10));
        const int status = jpeg ? CodecLibrary::instance().DCSavetoJPEG(canvas, 20, 10, file, 90, false)
                                : CodecLibrary::instance().DCSavetoPNG(canvas, 20, 10, file, 1);
        QCOMPARE(status, 0);
        // The file must now hold the new picture, not the old text.
        QCOMPARE(readWithQt(file).size(), QSize(20, 10));
        QCOMPARE(QFile::permissions(file), before);
        // The folder must hold only the replaced file, with no temporary file left beside it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{fileTitle(file)});
    }

    // A write that cannot complete returns non-zero, leaves the old file as it was and leaves no
    // temporary file behind.
    void failedWriteKeepsOldFile_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("jpeg");
        // Each of the four failures runs once for PNG and once for JPEG.
        for (const char* failure : {"unwritable folder", "file size limit", "target is a folder", "missing folder"}) {
            QTest::newRow(qPrintable(QString("%1, png").arg(failure))) << QString(failure) << false;
            QTest::newRow(qPrintable(QString("%1, jpeg").arg(failure))) << QString(failure) << true;
        }
    }
    void failedWriteKeepsOldFile()
    {
        QFETCH(QString, failure);
        QFETCH(bool, jpeg);
        QTemporaryDir folder;
        const QString target = folder.filePath(jpeg ? "keep.jpg" : "keep.png");
        const QByteArray old = "the old file's bytes";
        QVERIFY(test::writeFile(target, old));
        // For two of the failures, the save goes somewhere other than target, and target itself
        // must still be untouched afterwards.
        QString destination = target;
        if (failure == "target is a folder") {
            QVERIFY(QDir(folder.path()).mkdir("sub"));
            destination = folder.filePath("sub");
        } else if (failure == "missing folder") {
            destination = folder.filePath("no such folder/new.png");
        }
        // A large, noisy picture gives files big enough to cross the 1000-byte size limit part-way
        // through.
        Canvas canvas = canvasWith(photoLike(200, 150));
        auto save = [&] {
            return jpeg ? CodecLibrary::instance().DCSavetoJPEG(canvas, 200, 150, destination, 95, true)
                        : CodecLibrary::instance().DCSavetoPNG(canvas, 200, 150, destination, 2);
        };
        int status = 0;
        if (failure == "unwritable folder") {
#if defined(Q_OS_UNIX)
            // The effective user root bypasses folder permissions, so this case cannot fail there
            // and is skipped.
            if (geteuid() == 0)
                QSKIP("running as root: folder permissions do not stop writes");
#endif
            // Read and execute without write keep the folder listable, but no file can be created
            // in it.
            QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            status = save();
            // Write access is restored before the status is checked, because a failing QCOMPARE
            // returns at once and the temporary folder could then not be removed.
            QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QCOMPARE(status, int(QUIRN_STATUS_PERMISSION_DENIED)); // the reason the user is told
        } else if (failure == "file size limit") {
#if defined(Q_OS_UNIX)
            // The disk "fills" part-way through the new file: writes beyond 1000 bytes fail.
            FileSizeLimit limit(1000);
            // If the limit could not be set, the save would succeed and the test would mean
            // nothing.
            QVERIFY(limit.active());
            status = save();
#else
            QSKIP("needs a file size limit");
#endif
        } else {
            status = save();
        }
        // The folder standing in for the destination must still be a folder and must not have been
        // replaced by a file.
        if (failure == "target is a folder")
            QVERIFY(QFileInfo(destination).isDir());
        QVERIFY(status != 0);
        // Whatever failed, the old file keeps its exact bytes.
        QCOMPARE(test::fileContents(target), old);
        QStringList left = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // "sub" was created by the test itself, so it is removed from the listing before checking
        // that no temporary file was left.
        left.removeAll("sub");
        QCOMPARE(left, QStringList{fileTitle(target)});
    }
    // The row-by-row writer gives the very bytes of the whole-context save, whatever the strips.
    void writerMatchesWholeSave_data()
    {
        // The pass count each kind must report at open: 1 for JPEG and PNG mode 0, and 2 for PNG
        // modes 1 and 2.
        QTest::addColumn<WriterKind>("kind");
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("strip");
        QTest::addColumn<int>("passes");
        const struct {
            const char* name;
            WriterKind kind;
            int passes;
        } kinds[] = {
            {"jpeg q80", {true, 80, false, 0}, 1},       {"jpeg q95", {true, 95, false, 0}, 1},
            {"jpeg progressive", {true, 80, true, 0}, 1}, {"png mode 0", {false, 0, false, 0}, 1},
            {"png mode 1", {false, 0, false, 1}, 2},     {"png mode 2", {false, 0, false, 2}, 2},
        };
        // 37 rows: neither 7 nor 16 divides them, so the last strip is short.
        const struct {
            const char* name;
            QImage image;
        } pictures[] = {
            {"photo", photoLike(45, 37)},
            {"gray", grayPicture(45, 37)},
            {"3 colours", colourCountPicture(45, 37, 3)},
            {"200 colours", colourCountPicture(45, 37, 200)},
            {"photo below 20 plain rows", photoBelow(45, 37, 20)},
        };
        for (const auto& kind : kinds)
            for (const auto& picture : pictures) {
                // JPEG is run only on the photo and gray pictures. The other pictures exist for
                // the PNG layout choice.
                if (kind.kind.jpeg && QByteArray(picture.name) != "photo" && QByteArray(picture.name) != "gray")
                    continue; // the layouts only matter to PNG
                // Strips of 1, 7, 16 and the whole height, 37, cover single rows, short final
                // strips and one call per pass.
                for (int strip : {1, 7, 16, 37})
                    QTest::newRow(qPrintable(QString("%1, %2, strips of %3").arg(kind.name, picture.name).arg(strip)))
                        << kind.kind << picture.image << strip << kind.passes;
            }
        // A 1x1 picture in mode 2 still needs two passes, each of a single row.
        QTest::newRow("png mode 2, 1x1") << WriterKind{false, 0, false, 2} << test::patternImage(1, 1) << 1 << 2;
        QTest::newRow("jpeg q80, 1x1") << WriterKind{true, 80, false, 0} << test::patternImage(1, 1) << 1 << 1;
    }
    void writerMatchesWholeSave()
    {
        QFETCH(WriterKind, kind);
        QFETCH(QImage, image);
        QFETCH(int, strip);
        QFETCH(int, passes);
        QTemporaryDir folder;
        const QString whole = folder.filePath("whole"), strips = folder.filePath("strips");
        Canvas canvas = canvasWith(image);
        const int w = image.width(), h = image.height();
        // The whole-canvas save is the reference that the row writer's file must equal byte for
        // byte.
        QCOMPARE(kind.jpeg ? CodecLibrary::instance().DCSavetoJPEG(canvas, w, h, whole, kind.quality, kind.progressive)
                           : CodecLibrary::instance().DCSavetoPNG(canvas, w, h, whole, kind.mode),
                 0);

        // status starts at -1, so the check below proves that openWriter wrote zero into it.
        std::int32_t status = -1;
        auto writer = openWriter(kind, strips, w, h, &status);
        QCOMPARE(status, 0);
        QVERIFY(writer);
        // The count is checked right after open, before any rows, so mode 1 must report 2 here
        // even where it later drops to 1.
        QCOMPARE(writer->passes(), passes);
        QCOMPARE(writeInStrips(*writer, image, strip), 0);
        QCOMPARE(writer->commit(), 0);
        // Identical bytes mean the strip size and the pass structure leave no trace in the file.
        QCOMPARE(test::fileContents(strips), test::fileContents(whole));
        // The listing comes back sorted, and it must hold only the two outputs, with no temporary
        // files left.
        QCOMPARE(entries(folder.path()), (QStringList{"strips", "whole"}));
    }

    // Speed first encodes a picture in its first pass when the first 16 rows show it can only be
    // RGB, and then asks for no second pass; otherwise it takes two, as the layout needs the whole
    // picture. The file is the same either way (writerMatchesWholeSave).
    void speedFirstPasses_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("strip");
        QTest::addColumn<int>("passes");
        // The photo has more than 256 colours within its first 16 rows, so one pass must suffice.
        QTest::newRow("photo") << photoLike(120, 40) << 16 << 1;
        // Five rows of 60 distinct colours reach 240 after row 3 and 300 on row 4, the last row,
        // so RGB is settled without the first 16 rows.
        QTest::newRow("RGB settled on the last row") << distinctColours(60, 5) << 3 << 1;
        // Fourteen plain rows hold at most 5 colours, and row 14 adds 200 more, giving 205. Row
        // 15, the sixteenth, passes 256.
        QTest::newRow("RGB settled on row 16") << photoBelow(200, 40, 14) << 7 << 1;
        // All 16 inspected rows are plain, so RGB only appears later and the writer must keep its
        // second pass.
        QTest::newRow("RGB only below 16 plain rows") << photoBelow(200, 40, 16) << 16 << 2;
        QTest::newRow("gray") << grayPicture(120, 40) << 16 << 2;
        QTest::newRow("200 colours") << colourCountPicture(120, 40, 200) << 16 << 2;
    }
    void speedFirstPasses()
    {
        QFETCH(QImage, image);
        QFETCH(int, strip);
        QFETCH(int, passes);
        QTemporaryDir folder;
        const QString file = folder.filePath("out.png");
        std::int32_t status = -1;
        auto writer = openWriter(WriterKind{false, 0, false, 1}, file, image.width(), image.height(), &status);
        QVERIFY(writer);
        // Before any rows arrive, speed first must ask for two passes.
        QCOMPARE(writer->passes(), 2);
        for (int row = 0; row < image.height(); row += strip)
            QCOMPARE(writer->writeRows(image, row, std::min(strip, image.height() - row)), 0);
        // After the first pass, the count must have dropped to 1 where RGB was settled, or stayed
        // at 2 otherwise.
        QCOMPARE(writer->passes(), passes);
        if (passes == 1) // nothing more is taken
            QVERIFY(writer->writeRows(image, 0, 1) != 0);
        else
            for (int row = 0; row < image.height(); row += strip)
                QCOMPARE(writer->writeRows(image, row, std::min(strip, image.height() - row)), 0);
        QCOMPARE(writer->commit(), 0);
        // Whichever way it went, the file must decode to the picture.
        QCOMPARE(readWithQt(file), image.convertToFormat(QImage::Format_RGB32));
    }

    // Without optimised tables a baseline file carries the standard ones: other bytes, the very same
    // pixels. A progressive file gets optimised tables either way.
    void writerJpegTables_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<bool>("sameBytes");
        QTest::newRow("baseline") << false << false;
        QTest::newRow("progressive") << true << true;
    }
    void writerJpegTables()
    {
        QFETCH(bool, progressive);
        QFETCH(bool, sameBytes);
        const QImage image = photoLike(120, 80);
        const QString optimised = path("optimised.jpg"), standard = path("standard.jpg");
        // The same picture is written twice by the row writer, first with optimised tables and
        // then without.
        for (bool optimise : {true, false}) {
            std::int32_t status = -1;
            auto writer = CodecWriter::openJpeg(optimise ? optimised : standard, 120, 80, 80, progressive, optimise, &status);
            QVERIFY(writer);
            QCOMPARE(writeInStrips(*writer, image, 16), 0);
            QCOMPARE(writer->commit(), 0);
        }
        // Baseline files must differ in bytes, while progressive files must be identical, since
        // they get optimised tables in either case.
        QCOMPARE(test::fileContents(standard) == test::fileContents(optimised), sameBytes);
        // The standard tables must give the larger baseline file.
        if (!sameBytes)
            QVERIFY(QFileInfo(standard).size() > QFileInfo(optimised).size());
        const QImage decoded = readWithQt(standard);
        QCOMPARE(decoded.size(), QSize(120, 80));
        // The tables change only the entropy coding, so both files must decode to identical
        // pixels.
        QCOMPARE(decoded, readWithQt(optimised));
    }

    // A commit before every row of every pass was given fails and leaves nothing behind.
    void writerCommitNeedsEveryPass_data()
    {
        QTest::addColumn<WriterKind>("kind");
        QTest::addColumn<int>("rowsGiven");
        // The picture has 20 rows, so 20 rows complete only the first of two passes, and 30 rows
        // stop half-way through the second.
        QTest::newRow("png mode 1, one pass") << WriterKind{false, 0, false, 1} << 20;
        QTest::newRow("png mode 2, one pass") << WriterKind{false, 0, false, 2} << 20;
        QTest::newRow("png mode 2, one pass and a half") << WriterKind{false, 0, false, 2} << 30;
        QTest::newRow("png mode 0, half") << WriterKind{false, 0, false, 0} << 10;
        QTest::newRow("jpeg, half") << WriterKind{true, 80, false, 0} << 10;
        QTest::newRow("jpeg, no rows") << WriterKind{true, 80, false, 0} << 0;
    }
    void writerCommitNeedsEveryPass()
    {
        QFETCH(WriterKind, kind);
        QFETCH(int, rowsGiven);
        QTemporaryDir folder;
        const QString target = folder.filePath("keep");
        QVERIFY(test::writeFile(target, "old"));
        const QImage image = colourCountPicture(30, 20, 5);
        std::int32_t status = -1;
        auto writer = openWriter(kind, target, 30, 20, &status);
        QVERIFY(writer);
        for (int row = 0; row < rowsGiven; ++row)
            QCOMPARE(writer->writeRows(image, row % 20, 1), 0);
        // The commit must fail, the old file must keep its bytes, and no temporary file may
        // remain.
        QVERIFY(writer->commit() != 0);
        QCOMPARE(test::fileContents(target), QByteArray("old"));
        QCOMPARE(entries(folder.path()), QStringList{"keep"});
    }

    // Rows that do not fit are refused and nothing is taken: the writer goes on to a good file.
    void writerRefusesRowsThatDoNotFit_data()
    {
        QTest::addColumn<WriterKind>("kind");
        QTest::newRow("jpeg") << WriterKind{true, 80, false, 0};
        QTest::newRow("png mode 2") << WriterKind{false, 0, false, 2};
    }
    void writerRefusesRowsThatDoNotFit()
    {
        QFETCH(WriterKind, kind);
        // The 41-column picture is one column wider than the writer expects, which is the first
        // misfit tried below.
        const QImage image = photoLike(40, 12), wider = photoLike(41, 12);
        const QString file = path("fit"), reference = path("fit-reference");
        Canvas canvas = canvasWith(image);
        QCOMPARE(kind.jpeg ? CodecLibrary::instance().DCSavetoJPEG(canvas, 40, 12, reference, 80, false)
                           : CodecLibrary::instance().DCSavetoPNG(canvas, 40, 12, reference, 2),
                 0);
        std::int32_t status = -1;
        auto writer = openWriter(kind, file, 40, 12, &status);
        QVERIFY(writer);
        // Too wide is refused with BAD_ARGUMENT, and no rows are taken.
        QCOMPARE(writer->writeRows(wider, 0, 4), QUIRN_STATUS_BAD_ARGUMENT);
        QCOMPARE(writer->writeRows(image, 0, 5), 0);
        // Five rows are taken and 7 remain, so asking for 8 must be refused without taking any.
        QCOMPARE(writer->writeRows(image, 0, 8), QUIRN_STATUS_BAD_ARGUMENT); // one more than remain
        for (int pass = 0; pass < writer->passes(); ++pass)
            QCOMPARE(writer->writeRows(image, pass == 0 ? 5 : 0, pass == 0 ? 7 : 12), 0);
        // After the last pass, every row is refused.
        QCOMPARE(writer->writeRows(image, 0, 1), QUIRN_STATUS_BAD_ARGUMENT); // past the last pass
        QCOMPARE(writer->commit(), 0);
        // Equality with the whole-canvas save proves that none of the refused calls put anything
        // into the file.
        QCOMPARE(test::fileContents(file), test::fileContents(reference));
    }

    // The final name may be settled at commit: the file appears there, the name given at open
    // stays untouched, and a file replaced keeps its permissions.
    void writerCommitsUnderAnotherName_data()
    {
        QTest::addColumn<WriterKind>("kind");
        QTest::newRow("jpeg") << WriterKind{true, 80, false, 0};
        QTest::newRow("png mode 2") << WriterKind{false, 0, false, 2};
    }
    void writerCommitsUnderAnotherName()
    {
        QFETCH(WriterKind, kind);
        QTemporaryDir folder;
        const QString draft = folder.filePath("draft"), existing = folder.filePath("existing");
        QVERIFY(test::writeFile(existing, "old contents"));
        // Unusual permissions on the file to be replaced show whether commit keeps them.
        QVERIFY(QFile::setPermissions(existing, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        const QFileDevice::Permissions before = QFile::permissions(existing);
        const QImage image = test::patternImage(20, 10);
        std::int32_t status = -1;
        auto writer = openWriter(kind, draft, 20, 10, &status);
        QVERIFY(writer);
        QCOMPARE(writeInStrips(*writer, image, 3), 0);
        // The name given at commit replaces the draft name given at open, and an existing file
        // there is replaced.
        QCOMPARE(writer->commit(existing), 0);
        QCOMPARE(readWithQt(existing).size(), QSize(20, 10));
        // PNG is lossless, so the pixels are compared as well; for JPEG only the size is checked.
        if (!kind.jpeg)
            QCOMPARE(readWithQt(existing), image);
        QCOMPARE(QFile::permissions(existing), before);
        // Only "existing" is listed, so no file named "draft" and no temporary file was left
        // behind.
        QCOMPARE(entries(folder.path()), QStringList{"existing"});
    }

    // Bad sizes are refused at open, before a temporary file exists.
    void writerRefusesBadSizes_data()
    {
        QTest::addColumn<bool>("jpeg");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("expected");
        QTest::newRow("jpeg zero width") << true << QSize(0, 5) << int(QUIRN_STATUS_BAD_ARGUMENT);
        QTest::newRow("png negative height") << false << QSize(5, -2) << int(QUIRN_STATUS_BAD_ARGUMENT);
        // 65501 on one side is over the JPEG limit and 65536 over the PNG limit. 20000 by 20000 is
        // 400 million pixels, refused by both.
        QTest::newRow("jpeg side 65501") << true << QSize(65501, 1) << int(QUIRN_STATUS_TOO_LARGE);
        QTest::newRow("png side 65536") << false << QSize(1, 65536) << int(QUIRN_STATUS_TOO_LARGE);
        QTest::newRow("jpeg too many pixels") << true << QSize(20000, 20000) << int(QUIRN_STATUS_TOO_LARGE);
        QTest::newRow("png too many pixels") << false << QSize(20000, 20000) << int(QUIRN_STATUS_TOO_LARGE);
    }
    void writerRefusesBadSizes()
    {
        QFETCH(bool, jpeg);
        QFETCH(QSize, size);
        QFETCH(int, expected);
        QTemporaryDir folder;
        std::int32_t status = -1;
        auto writer = jpeg ? CodecWriter::openJpeg(folder.filePath("big"), size.width(), size.height(), 80, false, false, &status)
                           : CodecWriter::openPng(folder.filePath("big"), size.width(), size.height(), 2, &status);
        // Open must fail and give the expected reason through status.
        QVERIFY(!writer);
        QCOMPARE(status, expected);
        // The folder must still be empty, because the refusal comes before any temporary file is
        // created.
        QVERIFY(entries(folder.path()).isEmpty());
    }

    // A writer that is discarded or fails leaves the old file as it was and no temporary file. A
    // full disk shows while the rows are given, and the writer stays failed.
    void writerFailureLeavesNothing_data()
    {
        QTest::addColumn<WriterKind>("kind");
        QTest::addColumn<QString>("failure");
        const struct {
            const char* name;
            WriterKind kind;
        } kinds[] = {{"jpeg", {true, 95, false, 0}}, {"png mode 0", {false, 0, false, 0}}, {"png mode 2", {false, 0, false, 2}}};
        // Each of the three kinds meets each of the six failures, for 18 rows.
        for (const auto& kind : kinds)
            for (const char* failure : {"discarded", "missing folder", "file size limit", "target is a folder",
                                        "folder moved, then committed", "folder moved, then discarded"})
                QTest::newRow(qPrintable(QString("%1, %2").arg(kind.name, failure))) << kind.kind << QString(failure);
    }
    void writerFailureLeavesNothing()
    {
        QFETCH(WriterKind, kind);
        QFETCH(QString, failure);
        QTemporaryDir folder;
        const QString target = folder.filePath("keep");
        const QByteArray old = "the old file's bytes";
        QVERIFY(test::writeFile(target, old));
        // Noise compresses badly: the encoded bytes pass the 64 KiB buffer long before the end.
        QImage image(400, 300, QImage::Format_RGB32);
        std::uint32_t state = 7;
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = 0xFF000000u | ((state = state * 1664525u + 1013904223u) >> 8);
        }

        // JPEG without optimised tables, so that its bytes too go out while the rows come.
        std::int32_t status = -1;
        if (failure == "missing folder") {
            // The folder is missing, so open itself fails with WRITE_FAILED and there is no writer
            // to discard.
            QVERIFY(!openWriter(kind, folder.filePath("no such folder/new"), 400, 300, &status, false));
            QCOMPARE(status, QUIRN_STATUS_WRITE_FAILED);
        } else if (failure == "discarded") {
            auto writer = openWriter(kind, target, 400, 300, &status, false);
            QVERIFY(writer);
            // All 300 rows are given once. For mode 2 that is only its first pass, and destroying
            // the writer without a commit must leave nothing.
            QCOMPARE(writer->writeRows(image, 0, 300), 0);
            writer.reset();
        } else if (failure == "target is a folder") {
            QVERIFY(QDir(folder.path()).mkdir("sub"));
            auto writer = openWriter(kind, target, 400, 300, &status, false);
            QVERIFY(writer);
            QCOMPARE(writeInStrips(*writer, image, 50), 0);
            // A commit onto a folder must fail, must leave the folder in place, and must delete
            // the temporary file.
            QCOMPARE(writer->commit(folder.filePath("sub")), QUIRN_STATUS_WRITE_FAILED);
            QVERIFY(QFileInfo(folder.filePath("sub")).isDir());
            // The folder is removed so that the final listing holds only the old file.
            QVERIFY(QDir(folder.path()).rmdir("sub"));
        } else if (failure.startsWith("folder moved")) {
            // Somebody moves the output folder while the file is written: the temporary file goes
            // with it and must still be removed there.
            QVERIFY(QDir(folder.path()).mkdir("out"));
            auto writer = openWriter(kind, folder.filePath("out/new"), 400, 300, &status, false);
            QVERIFY(writer);
            QCOMPARE(writeInStrips(*writer, image, 50), 0);
            // The folder is renamed while the temporary file is open inside it, so the commit's
            // target folder "out" no longer exists.
            QVERIFY(QDir(folder.path()).rename("out", "moved"));
            if (failure.endsWith("committed"))
                QCOMPARE(writer->commit(), QUIRN_STATUS_WRITE_FAILED);
            writer.reset();
            // Whichever way the writer ended, its temporary file must be gone from the moved
            // folder.
            QCOMPARE(entries(folder.filePath("moved")), QStringList());
            // rmdir succeeds only on an empty folder, and removing it lets the final listing hold
            // only "keep".
            QVERIFY(QDir(folder.path()).rmdir("moved"));
        } else {
#if defined(Q_OS_UNIX)
            // The writer is opened before the limit is set, so open itself is not affected and
            // only the row writes meet the limit.
            auto writer = openWriter(kind, target, 400, 300, &status, false);
            QVERIFY(writer);
            FileSizeLimit limit(1000);
            QVERIFY(limit.active());
            std::int32_t first = 0;
            // Strips of 10 rows are written until the first failure, which must come while rows
            // are still being given and not at commit.
            for (int y = 0; y < 300 && first == 0; y += 10)
                first = writer->writeRows(image, y, 10);
            QCOMPARE(first, QUIRN_STATUS_WRITE_FAILED);
            // Once failed, the writer stays failed: later rows and the commit return the same
            // status.
            QCOMPARE(writer->writeRows(image, 0, 1), QUIRN_STATUS_WRITE_FAILED);
            QCOMPARE(writer->commit(), QUIRN_STATUS_WRITE_FAILED);
#else
            QSKIP("needs a file size limit");
#endif
        }
        // In every variant the old file keeps its bytes, and the folder holds it alone.
        QCOMPARE(test::fileContents(target), old);
        QCOMPARE(entries(folder.path()), QStringList{"keep"});
    }
};

// QTEST_MAIN creates the application object that the Qt classes used here expect, and runs every
// private slot in order of declaration. This is why the library reload earlier matters to the
// tests that follow it.
QTEST_MAIN(TestCodec)
#include "tst_codec.moc"
