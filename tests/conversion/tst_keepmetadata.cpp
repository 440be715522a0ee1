// tst_keepmetadata.cpp — --keep-metadata: a source's EXIF (no thumbnail, Orientation 1 once turned upright) and
// ICC profile carried into JPEG and PNG outputs by both ways of converting, read back with exiftool.
#include <QImageReader>
#include <QtTest>

#include "clirun.h"
#include "conversion/conversion.h"
#include "imagefiles/codeclibrary.h"
#include "metadatafixtures.h"
#include "testenv.h"

using namespace quirn;
using namespace quirn::test;

namespace {

const QByteArray kDescription = "Quirn source profile";

// A source of the given type ("jpg" or "png") with Orientation 6, a thumbnail and a profile;
// `exif` replaces the EXIF block when given.
QByteArray sourceBytes(const QString& type, QByteArray exif = {})
{
    if (exif.isEmpty())
        exif = exifBlock(6, thumbnailJpeg());
    const QByteArray icc = iccProfile(kDescription);
    const QImage image = patternImage(120, 80);
    return type == "jpg" ? jpegWithMetadata(image, exif, icc, 200) : pngWithMetadata(image, exif, icc);
}

BatchSettings settingsFor(const QString& type, const QString& output, const QString& filterName, bool keep)
{
    BatchSettings s;
    s.OnExisting = ExistingPolicy::Rename;
    const QString own = type == "jpg" ? batchformat::Jpeg : batchformat::Png;
    const QString target = output == own ? batchformat::Recompress : output;
    if (type == "jpg")
        s.JpegTo = target;
    else
        s.PngTo = target;
    s.Filter = filterName;
    s.KeepMetadata = keep;
    return s;
}

} // namespace

class TestKeepMetadata : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(buildProgramFolder())); }

    void carried_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("filterName");
        QTest::addColumn<bool>("streamed");
        for (const char* type : {"jpg", "png"})
            for (const QString& output : {batchformat::Jpeg, batchformat::Png}) {
                QTest::addRow("%s to %s, no filter", type, qPrintable(output))
                    << QString::fromLatin1(type) << output << filter::None << true;
                QTest::addRow("%s to %s, emboss", type, qPrintable(output))
                    << QString::fromLatin1(type) << output << filter::Emboss << true;
            }
    }
    void carried()
    {
        if (exifToolProgram().isEmpty())
            QSKIP("exiftool is not installed (Debian: libimage-exiftool-perl): the outputs cannot be read back");
        QFETCH(QString, type);
        QFETCH(QString, output);
        QFETCH(QString, filterName);
        QFETCH(bool, streamed);
        QTemporaryDir dir;
        const QString source = dir.filePath("source." + type);
        QVERIFY(writeFile(source, sourceBytes(type)));
        QVERIFY(exifTool(source).contains("ThumbnailImage")); // the fixture has one to drop

        for (bool keep : {true, false}) {
            Canvas canvas;
            const ConversionResult r =
                convertFile(canvas, source, "source." + type, settingsFor(type, output, filterName, keep), {});
            QCOMPARE(r.outcome, Outcome::Written);
            QCOMPARE(r.streamed, streamed);
            const QJsonObject tags = exifTool(r.outputPath);
            QVERIFY(!tags.isEmpty());
            QCOMPARE(tags.value("FileType").toString(), output);
            if (keep) {
                QCOMPARE(tags.value("Orientation").toInt(), 1); // the pixels were turned upright
                QCOMPARE(tags.value("Make").toString(), QStringLiteral("QuirnCam"));
                QCOMPARE(tags.value("ProfileDescription").toString(), QString::fromLatin1(kDescription));
                QVERIFY(!tags.contains("ThumbnailImage") && !tags.contains("ThumbnailLength")
                        && !tags.contains("ThumbnailOffset"));
            } else {
                QVERIFY(!tags.contains("Orientation") && !tags.contains("Make"));
                QVERIFY(!tags.contains("ProfileDescription"));
            }
            // The pixels stand upright.
            QCOMPARE(QImageReader(r.outputPath).size(), QSize(80, 120));
        }
    }

    void malformedExifIsDropped_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("filterName");
        for (const char* type : {"jpg", "png"}) {
            QTest::addRow("%s, no filter", type) << QString::fromLatin1(type) << filter::None;
            QTest::addRow("%s, emboss", type) << QString::fromLatin1(type) << filter::Emboss;
        }
    }
    void malformedExifIsDropped()
    {
        if (exifToolProgram().isEmpty())
            QSKIP("exiftool is not installed (Debian: libimage-exiftool-perl): the outputs cannot be read back");
        QFETCH(QString, type);
        QFETCH(QString, filterName);
        ExifLayout l;
        QByteArray exif = exifBlock(6, thumbnailJpeg(), true, &l);
        // IFD1's thumbnail offset points far outside the block.
        for (int i = 0; i < 4; ++i)
            exif[l.thumbnailOffsetValue + i] = char(0xFF);
        QTemporaryDir dir;
        const QString source = dir.filePath("source." + type);
        QVERIFY(writeFile(source, sourceBytes(type, exif)));
        Canvas canvas;
        const ConversionResult r = convertFile(canvas, source, "source." + type,
                                               settingsFor(type, batchformat::Jpeg, filterName, true), {});
        QCOMPARE(r.outcome, Outcome::Written);
        const QJsonObject tags = exifTool(r.outputPath);
        QVERIFY(!tags.contains("Orientation") && !tags.contains("Make") && !tags.contains("ThumbnailImage"));
        QCOMPARE(tags.value("ProfileDescription").toString(), QString::fromLatin1(kDescription));
        QCOMPARE(QImage(r.outputPath).size(), QSize(120, 80));
    }

    void bmpOutputsCarryNone()
    {
        if (exifToolProgram().isEmpty())
            QSKIP("exiftool is not installed (Debian: libimage-exiftool-perl): the outputs cannot be read back");
        QTemporaryDir dir;
        const QString source = dir.filePath("source.jpg");
        QVERIFY(writeFile(source, sourceBytes("jpg")));
        Canvas canvas;
        const ConversionResult r =
            convertFile(canvas, source, "source.jpg", settingsFor("jpg", batchformat::Bmp, filter::None, true), {});
        QCOMPARE(r.outcome, Outcome::Written);
        const QJsonObject tags = exifTool(r.outputPath);
        QCOMPARE(tags.value("FileType").toString(), QStringLiteral("BMP"));
        QVERIFY(!tags.contains("Orientation") && !tags.contains("ProfileDescription"));
    }

    // The converter sets it only with --keep-metadata, and says so in its help.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("keep");
        QTest::newRow("default") << QStringList{} << false;
        QTest::newRow("--keep-metadata") << QStringList{"--keep-metadata"} << true;
    }
    void commandLine()
    {
        if (exifToolProgram().isEmpty())
            QSKIP("exiftool is not installed (Debian: libimage-exiftool-perl): the outputs cannot be read back");
        QFETCH(QStringList, arguments);
        QFETCH(bool, keep);
        ProgramFolder program;
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("a.jpg"), sourceBytes("jpg")));
        const CliRun r = runCli(arguments + QStringList{"--jpeg-to", "png", dir.filePath("a.jpg")}, program.dir.path());
        QCOMPARE(r.status, 0);
        const QJsonObject tags = exifTool(dir.filePath("a.png"));
        QCOMPARE(tags.value("FileType").toString(), QStringLiteral("PNG"));
        QCOMPARE(tags.contains("Orientation"), keep);
        QCOMPARE(tags.contains("ProfileDescription"), keep);
    }

    void helpNamesIt()
    {
        ProgramFolder program;
        const CliRun r = runCli({"--help"}, program.dir.path());
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.contains("--keep-metadata"));
    }
};

QTEST_MAIN(TestKeepMetadata)
#include "tst_keepmetadata.moc"
