// tst_jpegfile.cpp — JPEG files decoded straight onto a canvas give exactly the platform loader's pixels, or step aside.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QImageWriter>

#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "conversion/conversion.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/jpegfile.h"
#include "imagefiles/picturefiles.h"
#include "testenv.h"

using namespace quirn;

namespace {

// Smooth colours with sharp blocks: every subsampling and DCT path has something to do.
QImage scene(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Cells 9 pixels wide and 7 tall fall into diagonal bands, and every third band is a
            // sharp block: at x = 9, y = 14 the sum is 1 + 2 = 3, so that pixel is in one.
            const bool block = (x / 9 + y / 7) % 3 == 0;
            // Block pixels keep red 240 and blue 20, with green stepping by 13 per column. The
            // other pixels grade from 0 towards 255 across and down, and 255 itself is never
            // reached (x = 76 of 77 gives 251).
            image.setPixel(x, y, block ? qRgb(240, (x * 13) & 255, 20) : qRgb(x * 255 / width, y * 255 / height, (x + y) & 255));
        }
    return image;
}

// A four-channel (CMYK) JPEG, which Qt's reader turns into RGB itself.
QByteArray cmykJpeg(int width, int height)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The standard error manager exits the process on a libjpeg error, so a failure here ends the
    // test run.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and sets data and size. Both are valid only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&info, &data, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // in_color_space must be set before jpeg_set_defaults, which reads it.
    jpeg_set_defaults(&info);
    // Without this, libjpeg's defaults would store CMYK input as YCCK. This keeps the file plain
    // four-channel CMYK.
    jpeg_set_colorspace(&info, JCS_CMYK);
    jpeg_start_compress(&info, TRUE);
    QByteArray row(width * 4, '\0');
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < width; ++x) {
            row[4 * x] = char(x * 7);
            // Using next_scanline makes each row differ from the one before.
            row[4 * x + 1] = char(info.next_scanline * 5);
            row[4 * x + 2] = char(100);
            row[4 * x + 3] = char(200 - x);
        }
        JSAMPROW r = reinterpret_cast<JSAMPROW>(row.data());
        // Each call writes one row and advances next_scanline, which ends the loop.
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The bytes are copied out before the buffer libjpeg allocated is released with free.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::free(data);
    return bytes;
}

// Empty when the two images hold the same 32-bit pixels (the reserved byte included).
QString difference(const QImage& got, const QImage& expected)
{
    if (got.size() != expected.size() || got.format() != expected.format())
        return QStringLiteral("size or format differs");
    // Only width × 4 bytes per row are compared, so any row padding is ignored. This relies on
    // both images being 32-bit, since formats must already match.
    for (int y = 0; y < got.height(); ++y)
        if (std::memcmp(got.constScanLine(y), expected.constScanLine(y), std::size_t(got.width()) * 4) != 0)
            return QStringLiteral("row %1 differs").arg(y);
    return {};
}

} // namespace

class TestJpegFile : public QObject {
    Q_OBJECT
private slots:
    // Every test loads codecs from the build folder, so nothing runs meaningfully if this fails.
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(test::buildProgramFolder())); }

    // Every JPEG the direct path takes must come out as the platform loader reads it, and a
    // conversion's load gives the platform loader's pixels whichever path it took.
    void samePixelsAsThePlatformLoader_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("direct"); // the direct path must take it
        // The directory is static so the files survive until the rows run. A local one would be
        // deleted when this function returns.
        static QTemporaryDir dir;
        const QImage picture = scene(77, 53);
        auto made = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };

        QVERIFY(test::writeImage(picture, made("qt420.jpg"), "JPG"));
        QTest::newRow("4:2:0 baseline") << made("qt420.jpg") << true;
        QVERIFY(test::writeImage(picture.convertToFormat(QImage::Format_Grayscale8), made("gray.jpg"), "JPG"));
        QTest::newRow("gray") << made("gray.jpg") << true;
        Canvas canvas(77, 53);
        canvas.setPicture(picture);
        // A return of 0 is success. Quality 95 without progressive coding gives the 4:4:4 row.
        QCOMPARE(CodecLibrary::instance().DCSavetoJPEG(canvas, 77, 53, made("q95.jpg"), 95, false), 0);
        QTest::newRow("4:4:4") << made("q95.jpg") << true;
        QCOMPARE(CodecLibrary::instance().DCSavetoJPEG(canvas, 77, 53, made("progressive.jpg"), 70, true), 0);
        QTest::newRow("progressive") << made("progressive.jpg") << true;

        const QByteArray whole = test::fileContents(made("qt420.jpg"));
        // Only the first two thirds of the bytes are kept, so 3000 bytes become 2000.
        QVERIFY(test::writeFile(made("truncated.jpg"), whole.left(whole.size() * 2 / 3)));
        QTest::newRow("truncated: the platform loader's partial picture") << made("truncated.jpg") << false;
        QByteArray damaged = whole;
        // 40 bytes from the middle are XORed with 0x5A, leaving the start of the file as written.
        for (qsizetype i = damaged.size() / 2; i < damaged.size() / 2 + 40; ++i)
            damaged[i] = char(damaged[i] ^ 0x5A);
        QVERIFY(test::writeFile(made("damaged.jpg"), damaged));
        QTest::newRow("damaged entropy data") << made("damaged.jpg") << false;
        QVERIFY(test::writeFile(made("cmyk.jpg"), cmykJpeg(31, 17)));
        QTest::newRow("CMYK") << made("cmyk.jpg") << false;
        QVERIFY(test::writeImage(picture, made("bitmap.jpg"), "BMP"));
        QTest::newRow("BMP content under a JPEG name") << made("bitmap.jpg") << false;

        const QString corpus = test::corpusFolder();
        if (!corpus.isEmpty()) {
            const QDir folder(corpus + QStringLiteral("/libjpeg-turbo"));
            for (const QString& name : folder.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
                // 12-bit files are for no 8-bit reader.
                const bool direct = !name.contains(QLatin1String("12"));
                QTest::newRow(qPrintable(QStringLiteral("corpus ") + name)) << folder.filePath(name) << direct;
            }
        }
    }
    void samePixelsAsThePlatformLoader()
    {
        QFETCH(QString, file);
        QFETCH(bool, direct);
        const std::optional<QImage> platform = LoadPicture(file);

        Canvas canvas(5, 5);
        // The canvas starts with a different size and its own picture, so a direct load must
        // resize it and clear the picture.
        canvas.setPicture(scene(5, 5)); // an earlier picture, with its own background
        const bool took = LoadJpegOnto(canvas, file);
        // The check runs both ways: the direct path must take every file marked direct and refuse
        // every other one.
        QCOMPARE(took, direct);
        if (took) {
            QVERIFY(platform.has_value());
            // There is no format conversion here, so the direct path must produce the platform
            // loader's format as well as its pixels.
            QCOMPARE(difference(canvas.constImage(), *platform), QString());
            QVERIFY(canvas.Picture().isNull());
        }

        Canvas converted(3, 3);
        const bool loaded = loadOntoCanvas(converted, file);
        // Whenever the platform loader reads the file, loadOntoCanvas must succeed too. Its result
        // is compared against the platform image converted to RGB32.
        if (platform) {
            QVERIFY(loaded);
            QCOMPARE(difference(converted.constImage(), platform->convertToFormat(QImage::Format_RGB32)), QString());
        }
    }

    // Pictures of one size in a row reuse the canvas's image; a different size resizes it.
    void sizesFollowThePictures()
    {
        QTemporaryDir dir;
        QVERIFY(test::writeImage(scene(40, 30), dir.filePath("a.jpg"), "JPG"));
        QVERIFY(test::writeImage(scene(12, 50), dir.filePath("b.jpg"), "JPG"));
        Canvas canvas;
        QVERIFY(LoadJpegOnto(canvas, dir.filePath("a.jpg")));
        const uchar* bits = canvas.constImage().constBits();
        QVERIFY(LoadJpegOnto(canvas, dir.filePath("a.jpg")));
        // An unchanged bits pointer shows the same buffer was reused for a picture of equal size.
        QCOMPARE(canvas.constImage().constBits(), bits);
        QVERIFY(LoadJpegOnto(canvas, dir.filePath("b.jpg")));
        QCOMPARE(canvas.constImage().size(), QSize(12, 50));
        // LoadPicture is dereferenced unchecked, so a failed load here would crash rather than
        // fail.
        QCOMPARE(difference(canvas.constImage(), *LoadPicture(dir.filePath("b.jpg"))), QString());
    }
};

QTEST_MAIN(TestJpegFile)
#include "tst_jpegfile.moc"
