// tst_sizelimit.cpp — the file-size limit: its words, the quality search against every quality tried in turn, and what a conversion under a limit writes or refuses.
#include <QtTest>

#include "clirun.h"
#include "conversion/conversion.h"
#include "conversion/sizelimit.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/jpegfile.h"
#include "metadatafixtures.h"
#include "testenv.h"

using namespace quirn;
using namespace quirn::test;

// Registers Writer and Target with Qt's meta-type system so that QTest::addColumn and QFETCH can
// carry them as row values in highestQualityThatFits_data and conversions_data.
Q_DECLARE_METATYPE(Writer)
Q_DECLARE_METATYPE(Target)

namespace {

// A photo-like picture: smooth shading under fine noise, so that the file shrinks steadily with the quality.
QImage photoLike(int width, int height)
{
    // Both pictures are turned into RGB32 so that each scan line can be read as an array of QRgb,
    // one value per pixel, whatever format patternImage and noiseImage give back.
    QImage image = patternImage(width, height).convertToFormat(QImage::Format_RGB32);
    const QImage noise = noiseImage(width, height).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto* grain = reinterpret_cast<const QRgb*>(noise.constScanLine(y));
        // Each channel is three parts shading to one part noise: shading 200 and noise 40 give
        // (600 + 40) / 4 = 160, which keeps every result within 0..255.
        for (int x = 0; x < width; ++x)
            row[x] = qRgb((qRed(row[x]) * 3 + qRed(grain[x])) / 4, (qGreen(row[x]) * 3 + qGreen(grain[x])) / 4,
                          (qBlue(row[x]) * 3 + qBlue(grain[x])) / 4);
    }
    return image;
}

// Codes the whole picture in memory at one quality and returns the bytes; it returns an empty
// array when no writer exists for the format or coding fails, so a size of 0 marks failure.
QByteArray codedAt(Writer writer, const QImage& picture, int quality)
{
    WriteOptions options;
    options.quality = quality;
    // The same speed is set for codeWithinLimit in highestQualityThatFits, so that this coding and
    // the limited one use the same options and their bytes can be compared.
    options.avifSpeed = 9;
    QByteArray bytes;
    const std::unique_ptr<PictureWriter> coder = newPictureWriter(writer);
    return coder && codeWholePicture(*coder, picture, bytes, options).ok() ? bytes : QByteArray();
}

} // namespace

class TestSizeLimit : public QObject {
    Q_OBJECT
private slots:
    // Every test below codes or reads pictures through the codec library, so a failed load stops
    // the whole test case here.
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(buildProgramFolder())); }

    void sizeWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("bytes"); // 0: refused
        QTest::addColumn<QString>("word");
        QTest::newRow("kilobytes") << "500K" << qint64(512000) << "500K";
        QTest::newRow("megabytes, lower case with B") << "2mb" << qint64(2097152) << "2M";
        QTest::newRow("bytes") << "300000" << qint64(300000) << "300000";
        // The expected words use the largest unit that divides the count exactly: 2048 is 2K and
        // 2097152 is 2M, but 300000 / 1024 is not whole, so it stays in bytes.
        QTest::newRow("bytes that are whole kilobytes") << "2048" << qint64(2048) << "2K";
        // 1024M, which is 1073741824 bytes, is the largest accepted size; the rows after it are
        // all refused.
        QTest::newRow("the largest") << "1024M" << qint64(1073741824) << "1024M";
        QTest::newRow("above the largest") << "1025M" << qint64(0) << "";
        QTest::newRow("zero") << "0K" << qint64(0) << "";
        QTest::newRow("a fraction") << "1.5M" << qint64(0) << "";
        QTest::newRow("gigabytes") << "1G" << qint64(0) << "";
        QTest::newRow("a unit alone") << "K" << qint64(0) << "";
        QTest::newRow("negative") << "-5K" << qint64(0) << "";
        QTest::newRow("empty") << "" << qint64(0) << "";
    }
    void sizeWords()
    {
        QFETCH(QString, text);
        QFETCH(qint64, bytes);
        QFETCH(QString, word);
        const std::optional<qint64> read = parseByteSize(text);
        QCOMPARE(read.value_or(0), bytes);
        // Only accepted sizes have a word to check; a refused text reads back as 0.
        if (bytes)
            QCOMPARE(byteSizeWord(bytes), word);
    }

    void reasons_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qint64>("smallest");
        QTest::addColumn<QString>("reason");
        // 626000 bytes is 611.3 KB but is named as 612, so the smallest size is rounded up; in the
        // megabytes row, 2621440 bytes (2.5 MB) likewise becomes 3 MB.
        QTest::newRow("kilobytes, rounded up") << qint64(512000) << qint64(626000) << "cannot fit in 500 KB (smallest 612 KB)";
        QTest::newRow("bytes") << qint64(300000) << qint64(300001) << "cannot fit in 300000 bytes (smallest 300001 bytes)";
        QTest::newRow("megabytes") << qint64(2097152) << qint64(2621440) << "cannot fit in 2 MB (smallest 3 MB)";
    }
    void reasons()
    {
        QFETCH(qint64, limit);
        QFETCH(qint64, smallest);
        QFETCH(QString, reason);
        QCOMPARE(cannotFitReason(limit, smallest), reason);
    }

    // The search against each quality coded in turn: the file it keeps fits, is the file of the quality
    // it names, takes at most seven tries, and misses the highest quality that fits by one at most.
    void highestQualityThatFits_data()
    {
        QTest::addColumn<Writer>("writer");
        // chosen is also the highest quality coded by hand, so the test measures every quality
        // from 1 up to it.
        QTest::addColumn<int>("chosen"); // the quality asked for
        QTest::addColumn<QString>("limitAt"); // "middle": the file of a middle quality; "chosen"; "below 1"
        QTest::newRow("JPEG, a middle quality") << Writer::Jpeg << 100 << "middle";
        QTest::newRow("JPEG, the chosen quality fits") << Writer::Jpeg << 85 << "chosen";
        QTest::newRow("JPEG, nothing fits") << Writer::Jpeg << 100 << "below 1";
        QTest::newRow("JPEG, a low chosen quality") << Writer::Jpeg << 40 << "middle";
        QTest::newRow("WebP, a middle quality") << Writer::WebP << 100 << "middle";
        QTest::newRow("AVIF, a middle quality") << Writer::Avif << 70 << "middle";
        QTest::newRow("JPEG XL, a middle quality") << Writer::Jxl << 95 << "middle";
        QTest::newRow("WebP, nothing fits") << Writer::WebP << 80 << "below 1";
    }
    void highestQualityThatFits()
    {
        QFETCH(Writer, writer);
        QFETCH(int, chosen);
        QFETCH(QString, limitAt);
        const QImage picture = photoLike(72, 56);
        // Indexed by quality from 1 to chosen; index 0 is unused.
        std::vector<qint64> sizes(std::size_t(chosen) + 1, 0);
        for (int q = 1; q <= chosen; ++q) {
            sizes[std::size_t(q)] = codedAt(writer, picture, q).size();
            // A quality that gave no file would have size 0 and would appear to fit any limit, so
            // each size must be positive.
            QVERIFY(sizes[std::size_t(q)] > 0);
        }
        // The minimum is taken over all qualities rather than read from quality 1, so the "below
        // 1" limit is under every file even if sizes do not fall steadily with quality.
        const qint64 smallest = *std::min_element(sizes.begin() + 1, sizes.end());
        // "chosen" makes the asked quality fit exactly, "below 1" puts the limit one byte under
        // every file, and otherwise the limit lies midway between the sizes at quality 1 and at
        // chosen.
        const qint64 limit = limitAt == "chosen" ? sizes[std::size_t(chosen)]
                             : limitAt == "below 1" ? smallest - 1
                                                    : (sizes[1] + sizes[std::size_t(chosen)]) / 2;
        // The highest quality whose file fits, found by trying every quality in turn; 0 when none
        // fits.
        int best = 0;
        for (int q = 1; q <= chosen; ++q)
            if (sizes[std::size_t(q)] <= limit)
                best = q;

        WriteOptions options;
        options.quality = chosen;
        options.avifSpeed = 9;
        const LimitedCode coded = codeWithinLimit(writer, picture, options, {}, limit);
        QVERIFY(coded.status.ok());
        // Seven tries are enough to halve a range of up to 100 qualities down to one, since 2^7 =
        // 128.
        QVERIFY2(coded.tries <= 7, qPrintable(QString::number(coded.tries)));
        if (best == 0) {
            QVERIFY(!coded.fits());
            // When nothing fits, the reported smallest is the size at quality 1.
            QCOMPARE(coded.smallest, sizes[1]);
            QVERIFY(coded.bytes.isEmpty());
            return;
        }
        QVERIFY(coded.fits());
        QVERIFY(coded.bytes.size() <= limit);
        QVERIFY2(coded.quality >= best - 1 && coded.quality <= best,
                 qPrintable(QStringLiteral("found %1, best %2").arg(coded.quality).arg(best)));
        // The kept bytes must match a fresh coding at the quality reported, so they belong to that
        // quality and not to a neighbouring one.
        QCOMPARE(coded.bytes, codedAt(writer, picture, coded.quality));
        // When the asked quality already fits, the search needs no second coding.
        if (limitAt == "chosen")
            QCOMPARE(coded.tries, 1);
    }

    // JPEG files coded in memory are the codec library's files, byte for byte, metadata included.
    void jpegInMemoryIsTheCodecLibrarysFile_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<bool>("metadata");
        QTest::newRow("quality 80") << 80 << false << false;
        QTest::newRow("quality 95, full colour resolution") << 95 << false << false;
        QTest::newRow("progressive") << 70 << true << false;
        QTest::newRow("EXIF and profile") << 80 << false << true;
    }
    void jpegInMemoryIsTheCodecLibrarysFile()
    {
        QFETCH(int, quality);
        QFETCH(bool, progressive);
        QFETCH(bool, metadata);
        const QImage picture = photoLike(61, 43);
        WriteOptions options;
        options.quality = quality;
        options.progressive = progressive;
        PictureMetadata carried;
        if (metadata) {
            carried.exif = exifBlock(1, {});
            carried.icc = iccProfile("Quirn test profile");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("file.jpg");
        // Separate writers are used for the file and for memory, so the in-memory result cannot
        // depend on state left by the file write.
        JpegWriter toFile, inMemory;
        QVERIFY(writeWholePicture(toFile, picture, path, options, carried).ok());
        QByteArray bytes;
        QVERIFY(codeWholePicture(inMemory, picture, bytes, options, carried).ok());
        QCOMPARE(bytes, fileContents(path));
    }

    // A conversion under a limit: the output fits, or the entry fails with the sizes and leaves
    // every file as it was; an output without a quality is refused.
    void conversions_data()
    {
        QTest::addColumn<Target>("target");
        QTest::addColumn<bool>("lossless");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("reason"); // a pattern; empty when written
        QTest::newRow("JPEG within the limit") << Target::Jpeg << false << qint64(3000) << "";
        QTest::newRow("AVIF within the limit") << Target::Avif << false << qint64(2500) << "";
        QTest::newRow("JPEG that cannot fit")
            << Target::Jpeg << false << qint64(100) << "^cannot fit in 100 bytes \\(smallest [0-9]+ bytes\\)$";
        QTest::newRow("PNG") << Target::Png << false << qint64(512000)
                             << "^a size limit needs an output coded at a quality; PNG is lossless$";
        QTest::newRow("lossless WebP") << Target::WebP << true << qint64(512000)
                                       << "^a size limit needs an output coded at a quality; WebP is lossless$";
    }
    void conversions()
    {
        QFETCH(Target, target);
        QFETCH(bool, lossless);
        QFETCH(qint64, limit);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString source = dir.filePath("photo.bmp");
        QVERIFY(writeImage(photoLike(120, 90), source, "BMP"));
        const QByteArray sourceBytes = fileContents(source);
        BatchSettings s;
        s.BmpTo = target;
        s.Quality = 95;
        // The WebP flag only affects the WebP row; the other targets ignore it.
        s.Choices.webpLossless = lossless;
        // With source deletion on, the written case shows that the source is removed and the
        // refused cases show that it is kept.
        s.DeleteSource = true;
        s.MaxSize = {true, limit};
        // The output name uses the first extension of the target's format for a BMP source, and
        // the output is first filled with a 15-byte placeholder so the test can see whether a
        // failed entry leaves an existing file alone.
        const QString output = dir.filePath("photo" + formatRow(formatOfTarget(target, SourceGroup::Bmp)).extensions[0]);
        QVERIFY(writeFile(output, "an earlier file"));
        Canvas canvas;
        const ConversionResult result = convertFile(canvas, source, "photo.bmp", s, EffectOptions{});
        if (reason.isEmpty()) {
            QCOMPARE(result.outcome, Outcome::Written);
            const qint64 size = QFileInfo(output).size();
            // Above 100 bytes rules out the 15-byte placeholder still being there.
            QVERIFY2(size > 100 && size <= limit, qPrintable(QString::number(size)));
            // QImage may not decode AVIF, so the decode check is skipped for that target.
            QVERIFY(!QImage(output).isNull() || target == Target::Avif);
            QVERIFY(!QFile::exists(source));
            return;
        }
        QCOMPARE(result.outcome, Outcome::WriteFailed);
        QVERIFY2(QRegularExpression(reason).match(result.reason).hasMatch(), qPrintable(result.reason));
        QCOMPARE(fileContents(output), QByteArray("an earlier file"));
        QCOMPARE(fileContents(source), sourceBytes);
        // Only the source and the placeholder should remain, so a third file would be a leftover
        // temporary file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary file left
    }

    // quirn-convert refuses a limit it cannot meet before converting anything.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error"); // a part of the error text
        // Status 2 means the command line was refused; the rows with status 0 converted their
        // files.
        QTest::newRow("a size that is no size") << QStringList{"--max-size", "12X"} << 2 << "--max-size takes a size";
        QTest::newRow("a PNG output") << QStringList{"--max-size", "500K", "--png-to", "recompress"} << 2
                                      << "--max-size needs outputs coded at a quality (JPEG, lossy WebP, AVIF, lossy JPEG XL): "
                                         "b.png would be written as PNG, which is lossless";
        QTest::newRow("a lossless WebP output") << QStringList{"--max-size", "500K", "--png-to", "webp", "--webp-lossless"}
                                                << 2 << "b.png would be written as WebP";
        QTest::newRow("every output lossy") << QStringList{"--max-size", "500K", "--png-to", "webp"} << 0 << "";
        // The second --max-size none cancels the first, so recompressing the PNG as PNG is
        // allowed.
        QTest::newRow("none") << QStringList{"--max-size", "500K", "--max-size", "none", "--png-to", "recompress"} << 0 << "";
    }
    void commandLine()
    {
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QString, error);
        QTemporaryDir in, out;
        // a.bmp always goes to JPEG through --bmp-to jpeg, and b.png's output format comes from
        // each row, so only b.png can trigger a refusal.
        QVERIFY(writeImage(photoLike(40, 30), in.filePath("a.bmp"), "BMP"));
        QVERIFY(writeImage(photoLike(40, 30), in.filePath("b.png"), "PNG"));
        ProgramFolder program;
        const CliRun r = runCli(options + QStringList{"--bmp-to", "jpeg", "--dest", out.path(), in.path()}, program.dir.path());
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        // The output folder is empty exactly when the run is refused, which shows that the check
        // runs before any file is converted.
        QCOMPARE(QDir(out.path()).isEmpty(), status == 2);
    }
};

// QTEST_MAIN supplies main() to run the slots; the .moc include provides the Q_OBJECT code,
// because the class is declared in this .cpp file.
QTEST_MAIN(TestSizeLimit)
#include "tst_sizelimit.moc"
