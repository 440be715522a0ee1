// tst_jxlfile.cpp — JPEG XL written (held against libjxl's own decoder), read by strips across its groups, its metadata, and JPEG sources transcoded so the JPEG comes back byte for byte.
#include <QtTest>

#include "conversion/commandline.h"
#include "conversion/conversion.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/jxlfile.h"
#include "imagefiles/metadata.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/rowsource.h"
#include "jxlreference.h"
#include "metadatafixtures.h"
#include "platform/files.h"
#include "testenv.h"

using namespace quirn;

namespace {

// Wider than libjxl's groups of 256 pixels, so a row is finished only once every group beside it is.
QImage noise(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, 0xFF000000u | (seed >> 8));
        }
    return image;
}

// Smooth colours, which lossy coding keeps close.
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / (width - 1), y * 255 / (height - 1), 255 - (x + y) * 255 / (width + height)));
    return image;
}

int worstDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// Writes `picture` through a JxlWriter, `rowsAtATime` rows a call.
WriteStatus writeJxl(const QImage& picture, const QString& path, const WriteOptions& options, int rowsAtATime,
                     const PictureMetadata& metadata = {})
{
    JxlWriter writer;
    WriteStatus status = writer.open(path, picture.size(), options, metadata);
    for (int y = 0; status.ok() && y < picture.height(); y += rowsAtATime)
        status = writer.writeRows(picture, y, std::min(rowsAtATime, picture.height() - y));
    return status.ok() ? writer.commit(path) : status;
}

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

QString corpusJpeg(const QString& name)
{
    return test::corpusFolder() + QStringLiteral("/libjpeg-turbo/") + name;
}

} // namespace

class TestJxlFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(test::buildProgramFolder())); }

    // libjxl's decoder reads back what the writer was given: lossless exactly at every effort however
    // the rows came, lossy (quality 100 too, which stays lossy) within its loss.
    void writtenFilesDecodeAsGiven_data()
    {
        QTest::addColumn<bool>("lossless");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("effort");
        QTest::addColumn<int>("rowsAtATime");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("lossless, effort 7, whole") << true << 80 << 7 << 1000 << 0;
        QTest::newRow("lossless, effort 1, 3 rows at a time") << true << 80 << 1 << 3 << 0;
        QTest::newRow("lossless, effort 9, 64 rows at a time") << true << 80 << 9 << 64 << 0;
        QTest::newRow("quality 90") << false << 90 << 7 << 16 << 24;
        QTest::newRow("quality 100 is still lossy") << false << 100 << 7 << 16 << 12;
        QTest::newRow("quality 1, effort 1") << false << 1 << 1 << 16 << 160;
    }
    void writtenFilesDecodeAsGiven()
    {
        QFETCH(bool, lossless);
        QFETCH(int, quality);
        QFETCH(int, effort);
        QFETCH(int, rowsAtATime);
        QFETCH(int, tolerance);
        QTemporaryDir dir;
        const QString path = dir.filePath("out.jxl");
        const QImage picture = lossless ? noise(300, 70, 5) : gradient(300, 70);
        WriteOptions options;
        options.jxlLossless = lossless;
        options.quality = quality;
        options.jxlEffort = effort;
        const WriteStatus status = writeJxl(picture, path, options, rowsAtATime);
        QVERIFY2(status.ok(), qPrintable(writeStatusText(status)));
        const test::JxlReference back = test::decodeJxlReference(test::fileContents(path));
        QVERIFY(back.ok);
        QCOMPARE(bool(back.info.uses_original_profile), lossless);
        QCOMPARE(back.image.size(), picture.size());
        const int worst = worstDifference(back.image, picture);
        QVERIFY2(worst <= tolerance, qPrintable(QString::number(worst)));
        QVERIFY(back.exifBox.isEmpty());
    }

    // The same rows give the same bytes however they are cut and however often they are written: one
    // thread codes each file, so a run on several cores writes what a run on one does.
    void sameRowsSameBytes()
    {
        QTemporaryDir dir;
        const QImage picture = noise(290, 40, 9);
        for (bool lossless : {false, true}) {
            WriteOptions options;
            options.jxlLossless = lossless;
            QVERIFY(writeJxl(picture, dir.filePath("a.jxl"), options, 1).ok());
            QVERIFY(writeJxl(picture, dir.filePath("b.jxl"), options, 40).ok());
            QVERIFY(writeWholePicture(*newPictureWriter(Writer::Jxl), picture, dir.filePath("c.jxl"), options).ok());
            const QByteArray a = test::fileContents(dir.filePath("a.jxl"));
            QVERIFY(a.startsWith("\xFF\x0A"));
            QCOMPARE(test::fileContents(dir.filePath("b.jxl")), a);
            QCOMPARE(test::fileContents(dir.filePath("c.jxl")), a);
        }
    }

    // Rows given out of step are refused and leave nothing behind.
    void badCalls()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.jxl");
        const QImage picture = noise(20, 10, 1);
        JxlWriter writer;
        QVERIFY(writer.open(path, picture.size(), {}, {}).ok());
        QVERIFY(writer.writeRows(picture, 0, 6).ok());
        QCOMPARE(writer.commit(path).code, WriteCode::BadCall); // four rows short
        QVERIFY(writer.open(path, picture.size(), {}, {}).ok());
        QCOMPARE(writer.writeRows(noise(21, 10, 1), 0, 10).code, WriteCode::BadCall);
        QCOMPARE(writer.open(path, QSize(0, 5), {}, {}).code, WriteCode::BadCall);
        QCOMPARE(writer.open(path, QSize(1 << 15, 1 << 14), {}, {}).code, WriteCode::TooLarge);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Strip by strip, a picture several groups wide and tall comes out as the whole load gives it.
    void stripsAcrossGroupsEqualWhole_data()
    {
        QTest::addColumn<bool>("lossless");
        QTest::addColumn<int>("stripRows");
        QTest::newRow("lossless, 16 rows a strip") << true << 16;
        QTest::newRow("lossy, 7 rows a strip") << false << 7;
    }
    void stripsAcrossGroupsEqualWhole()
    {
        QFETCH(bool, lossless);
        QFETCH(int, stripRows);
        QTemporaryDir dir;
        const QString path = dir.filePath("big.jxl");
        const QImage picture = lossless ? noise(700, 530, 3) : gradient(700, 530);
        WriteOptions options;
        options.jxlLossless = lossless;
        options.jxlEffort = 3;
        QVERIFY(writeJxl(picture, path, options, 100).ok());
        Collect rows;
        QCOMPARE(readRows(path, rows, stripRows), RowRead::Done);
        const std::optional<QImage> whole = LoadPicture(path);
        QVERIFY(whole);
        QCOMPARE(rows.image, whole->convertToFormat(QImage::Format_RGB32));
        const test::JxlReference reference = test::decodeJxlReference(test::fileContents(path));
        QVERIFY(reference.ok);
        QCOMPARE(worstDifference(*whole, reference.image), 0);
        if (lossless)
            QCOMPARE(*whole, picture);
    }

    // An EXIF block goes in as an Exif box; its orientation becomes the codestream's, which libjxl turns
    // by; read back, the block says 1, as the picture comes upright.
    void exifCarried()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("turned.jxl");
        const QImage picture = noise(30, 20, 7);
        PictureMetadata metadata;
        metadata.exif = test::exifBlock(6, {});
        WriteOptions options;
        options.jxlLossless = true;
        QVERIFY(writeJxl(picture, path, options, 20, metadata).ok());
        const test::JxlReference back = test::decodeJxlReference(test::fileContents(path));
        QVERIFY(back.ok);
        QCOMPARE(int(back.info.orientation), 6);
        QCOMPARE(back.exifBox, QByteArray(4, '\0') + metadata.exif);
        QCOMPARE(back.image.convertToFormat(QImage::Format_RGB32), picture);

        const std::optional<QImage> shown = LoadPicture(path);
        QVERIFY(shown);
        QCOMPARE(*shown, picture.transformed(QTransform().rotate(90)));
        const PictureMetadata read = readMetadata(path);
        QCOMPARE(read.orientation, 1);
        QVERIFY(!read.exif.isEmpty());
        QCOMPARE(exifOrientation(read.exif), 1);
    }

    // A colour profile other than sRGB is carried and read back; a plain sRGB file gives none, and a
    // profile libjxl cannot read is left out rather than failing the write.
    void colourProfile_data()
    {
        QTest::addColumn<QByteArray>("icc");
        QTest::addColumn<bool>("carried");
        QTest::newRow("Display P3") << test::displayP3Profile() << true;
        QTest::newRow("none: sRGB") << QByteArray() << false;
        QTest::newRow("one libjxl cannot read") << test::iccProfile("Quirn test") << false;
    }
    void colourProfile()
    {
        QFETCH(QByteArray, icc);
        QFETCH(bool, carried);
        QTemporaryDir dir;
        const QString path = dir.filePath("out.jxl");
        const QImage picture = noise(16, 16, 2);
        WriteOptions options;
        options.jxlLossless = true;
        PictureMetadata metadata;
        metadata.icc = icc;
        QVERIFY(writeJxl(picture, path, options, 16, metadata).ok());
        const PictureMetadata read = readMetadata(path);
        QCOMPARE(!read.icc.isEmpty(), carried);
        if (carried)
            QVERIFY(iccProfileSound(read.icc));
        const test::JxlReference back = test::decodeJxlReference(test::fileContents(path));
        QVERIFY(back.ok);
        QCOMPARE(back.image.convertToFormat(QImage::Format_RGB32), picture);
    }

    // --keep-metadata carries a source's EXIF block and profile into a JPEG XL written from its pixels
    // (here a sideways photo turned upright, so the block says 1); without it the file holds neither.
    void keptMetadata_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept") << true;
        QTest::newRow("not kept") << false;
    }
    void keptMetadata()
    {
        QFETCH(bool, keep);
        QTemporaryDir in, out;
        const QString path = in.filePath("photo.jpg");
        QVERIFY(test::writeFile(path, test::jpegWithMetadata(gradient(120, 80), test::exifBlock(6, test::thumbnailJpeg()),
                                                             test::displayP3Profile())));
        BatchSettings s;
        s.JpegTo = Target::Jxl;
        s.SameFolder = false;
        s.DestFolder = out.path();
        s.KeepMetadata = keep;
        Canvas canvas;
        const ConversionResult r = convertFile(canvas, path, "photo.jpg", s, {});
        QCOMPARE(int(r.outcome), int(Outcome::Written));
        const test::JxlReference back = test::decodeJxlReference(test::fileContents(r.outputPath));
        QVERIFY(back.ok);
        QVERIFY(back.jpeg.isEmpty()); // turned upright: from its pixels
        QCOMPARE(back.image.size(), QSize(80, 120));
        QCOMPARE(int(back.info.orientation), 1);
        const PictureMetadata read = readMetadata(r.outputPath);
        QCOMPARE(back.exifBox.isEmpty(), !keep);
        QCOMPARE(read.icc.isEmpty(), !keep);
        if (keep) {
            QCOMPARE(exifOrientation(back.exifBox.mid(4)), 1);
            QVERIFY(back.exifBox.contains("QuirnCam"));
            QVERIFY(!back.exifBox.contains(test::thumbnailJpeg()));
        }
    }

    // A JPEG converted to JPEG XL with nothing to change is transcoded: libjxl rebuilds the source byte
    // for byte, or without --keep-metadata the source without its EXIF and profile. A filter, a resize or a turn converts it from its pixels instead, as does a JPEG libjxl
    // does not take.
    void jpegTranscoded_data()
    {
        QTest::addColumn<QString>("source"); // a corpus file, or "made" for one with EXIF and a profile
        QTest::addColumn<int>("orientation"); // of the made one
        QTest::addColumn<bool>("autoOrient");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("resize");
        QTest::addColumn<bool>("transcoded");
        QTest::addColumn<bool>("keepMetadata");
        QTest::newRow("baseline") << "testimgint.jpg" << 1 << true << 0 << "" << true << false;
        QTest::newRow("progressive") << "testimgp.jpg" << 1 << true << 0 << "" << true << false;
        QTest::newRow("gray") << "testimggray.jpg" << 1 << true << 0 << "" << true << false;
        QTest::newRow("EXIF and a profile, kept") << "made" << 1 << true << 0 << "" << true << true;
        QTest::newRow("EXIF left out, the P3 profile kept") << "made" << 1 << true << 0 << "" << true << false;
        QTest::newRow("sideways, kept as stored") << "made" << 6 << false << 0 << "" << true << true;
        QTest::newRow("a resize that keeps the size") << "made" << 1 << true << 0 << "4000" << true << true;
        QTest::newRow("sideways, turned upright: pixels") << "made" << 6 << true << 0 << "" << false << true;
        QTest::newRow("filtered: pixels") << "made" << 1 << true << int(Filter::Gray) << "" << false << true;
        QTest::newRow("resized: pixels") << "made" << 1 << true << 0 << "50%" << false << true;
        QTest::newRow("arithmetic coding: pixels") << "testimgari.jpg" << 1 << true << 0 << "" << false << false;
    }
    void jpegTranscoded()
    {
        QFETCH(QString, source);
        QFETCH(int, orientation);
        QFETCH(bool, autoOrient);
        QFETCH(int, filter);
        QFETCH(QString, resize);
        QFETCH(bool, transcoded);
        QFETCH(bool, keepMetadata);
        QTemporaryDir in, out;
        const QString path = in.filePath("photo.jpg");
        // What the restored JPEG must be: the source, or without metadata the same picture made without it.
        QByteArray restored;
        if (source == "made") {
            QVERIFY(test::writeFile(path, test::jpegWithMetadata(gradient(120, 80), test::exifBlock(orientation, {}),
                                                                 test::displayP3Profile())));
            // Without --keep-metadata the EXIF block goes, and the profile the numbers need stays.
            restored = keepMetadata ? test::fileContents(path)
                                    : test::jpegWithMetadata(gradient(120, 80), {}, test::displayP3Profile());
        } else {
            if (!QFile::exists(corpusJpeg(source)))
                QSKIP("the libjpeg-turbo corpus is not there");
            QVERIFY(QFile::copy(corpusJpeg(source), path));
            restored = test::fileContents(path); // they carry no metadata
        }
        BatchSettings s;
        s.JpegTo = Target::Jxl;
        s.SameFolder = false;
        s.DestFolder = out.path();
        s.AutoOrient = autoOrient;
        s.KeepMetadata = keepMetadata;
        s.Filter = Filter(filter);
        if (!resize.isEmpty())
            s.Resize = *parseResizeGeometry(resize);
        Canvas canvas(5, 5);
        const ConversionResult r = convertFile(canvas, path, "photo.jpg", s, {});
        QCOMPARE(int(r.outcome), int(Outcome::Written));
        QCOMPARE(r.outputPath, out.filePath("photo.jxl"));
        const test::JxlReference back = test::decodeJxlReference(test::fileContents(r.outputPath));
        QVERIFY(back.ok);
        if (transcoded) {
            QVERIFY(back.jpeg == restored);
        } else {
            QVERIFY(back.jpeg.isEmpty());
            if (orientation == 6)
                QCOMPARE(back.image.size(), QSize(80, 120));
        }
    }
};

QTEST_MAIN(TestJxlFile)
#include "tst_jxlfile.moc"
