// tst_keepmetadata.cpp — --keep-metadata: a source's EXIF (no thumbnail, Orientation 1 once turned upright) and
// ICC profile carried into JPEG, PNG, WebP and AVIF outputs by both ways of converting, read back with exiftool.
#include <QImageReader>
#include <QProcess>
#include <QtTest>

#include "clirun.h"
#include "conversion/conversion.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/picturefiles.h"
#include "metadatafixtures.h"
#include "testenv.h"

using namespace quirn;
using namespace quirn::test;

Q_DECLARE_METATYPE(Target)

namespace {

void appendLittle(QByteArray& b, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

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

BatchSettings settingsFor(const QString& type, Target output, Filter filter, bool keep)
{
    BatchSettings s;
    s.OnExisting = ExistingPolicy::Rename;
    const Target own = type == "jpg" ? Target::Jpeg : type == "png" ? Target::Png : Target::Recompress;
    const Target target = output == own ? Target::Recompress : output;
    if (type == "jpg")
        s.JpegTo = target;
    else if (type == "png")
        s.PngTo = target;
    else
        s.OtherTo = target;
    s.Filter = filter;
    s.KeepMetadata = keep;
    return s;
}

} // namespace

class TestKeepMetadata : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(buildProgramFolder())); }

    // --strip-location: exiftool finds no GPS tag and no XMP location in any output, and every other tag
    // the source had; without it the location is carried, so the source has one to lose.
    void locationLeftOut_data()
    {
        QTest::addColumn<Target>("target");
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<bool>("strip");
        QTest::newRow("JPEG") << Target::Recompress << Filter::None << true;
        QTest::newRow("PNG") << Target::Png << Filter::None << true;
        QTest::newRow("WebP") << Target::WebP << Filter::None << true;
        QTest::newRow("AVIF") << Target::Avif << Filter::None << true;
        QTest::newRow("JPEG XL keeping the coded JPEG, XMP carried") << Target::Jxl << Filter::None << true;
        QTest::newRow("JPEG XL from pixels") << Target::Jxl << Filter::Gray << true;
        QTest::newRow("JPEG, location kept") << Target::Recompress << Filter::None << false;
        QTest::newRow("JPEG XL keeping the coded JPEG, location kept") << Target::Jxl << Filter::None << false;
    }
    void locationLeftOut()
    {
        if (exifToolProgram().isEmpty())
            QSKIP("exiftool is not installed (Debian: libimage-exiftool-perl): the outputs cannot be read back");
        QFETCH(Target, target);
        QFETCH(Filter, filter);
        QFETCH(bool, strip);
        QTemporaryDir dir;
        const QString source = dir.filePath("photo.jpg");
        QVERIFY(writeFile(source, encoded(patternImage(120, 80), "JPG")));
        // A phone photo as exiftool writes one: a GPS IFD, and XMP with a position, a city and other properties.
        QProcess tagging;
        tagging.start(exifToolProgram(),
                      {"-overwrite_original", "-Make=QuirnCam", "-Model=Q1", "-Artist=Tester", "-GPSLatitude=35.6586",
                       "-GPSLatitudeRef=N", "-GPSLongitude=139.7454", "-GPSLongitudeRef=E", "-GPSAltitude=40",
                       "-XMP-exif:GPSLatitude=35.6586", "-XMP-exif:GPSLongitude=139.7454", "-XMP-photoshop:City=Tokyo",
                       "-XMP-xmp:Rating=4", "-XMP-dc:Title=Tower", source});
        QVERIFY(tagging.waitForFinished(60000) && tagging.exitCode() == 0);
        QVERIFY(exifTool(source).contains("GPSLatitude"));

        BatchSettings s = settingsFor("jpg", target, filter, true);
        s.StripLocation = strip;
        Canvas canvas;
        const ConversionResult r = convertFile(canvas, source, "photo.jpg", s, {});
        QCOMPARE(r.outcome, Outcome::Written);
        // A JPEG kept as JPEG XL holds its markers in compressed boxes this exiftool cannot open: they are
        // read from the JPEG restored from it.
        const bool carriesXmp = target == Target::Jxl && filter == Filter::None;
        QString readBack = r.outputPath;
        if (carriesXmp) {
            const QString djxl = QStandardPaths::findExecutable(QStringLiteral("djxl"));
            if (djxl.isEmpty())
                QSKIP("djxl is not installed (Debian: libjxl-tools): the JPEG cannot be restored to read its markers");
            readBack = dir.filePath("restored.jpg");
            QProcess restoring;
            restoring.start(djxl, {r.outputPath, readBack});
            QVERIFY(restoring.waitForFinished(60000) && restoring.exitCode() == 0);
        }
        const QJsonObject tags = exifTool(readBack);
        for (const char* kept : {"Make", "Model", "Artist"})
            QVERIFY2(tags.contains(kept), kept);
        if (carriesXmp) {
            QCOMPARE(tags.value("Rating").toInt(), 4);
            QCOMPARE(tags.value("Title").toString(), QStringLiteral("Tower"));
        }
        if (!strip) {
            QVERIFY(tags.contains("GPSLatitude"));
            QCOMPARE(tags.contains("City"), carriesXmp);
            return;
        }
        for (auto it = tags.begin(); it != tags.end(); ++it)
            QVERIFY2(!it.key().startsWith("GPS") && it.key() != "City", qPrintable(it.key()));
    }

    // A block whose GPS pointer leads outside it, or which has two, is not passed on; one without stays whole.
    void blocksThatCannotLoseTheirLocation()
    {
        QCOMPARE(exifWithoutLocation(exifBlock(6, {})), exifBlock(6, {}));
        // "II", 42, IFD0 at 8: one or two GPS pointers (tag 0x8825, LONG, 1), then no next IFD.
        const auto block = [](int pointers, std::uint32_t target) {
            QByteArray b("II\x2A\0\x08\0\0\0", 8);
            appendLittle(b, std::uint32_t(pointers), 2);
            for (int i = 0; i < pointers; ++i) {
                appendLittle(b, 0x8825, 2);
                appendLittle(b, 4, 2);
                appendLittle(b, 1, 4);
                appendLittle(b, target, 4);
            }
            appendLittle(b, 0, 4);
            b.append(QByteArray(18, '\0')); // room for an empty GPS IFD
            return b;
        };
        QVERIFY(exifWithoutLocation(block(1, 4000)).isEmpty());
        QVERIFY(exifWithoutLocation(block(2, 26 + 4)).isEmpty());
        // One pointer to an empty GPS IFD: the pointer goes, nothing else changes but the freed entry.
        const QByteArray one = block(1, 26);
        QByteArray expected = one;
        expected[8] = 0;
        expected.replace(10, 16, QByteArray(16, '\0'));
        QCOMPARE(exifWithoutLocation(one), expected);
    }

    void carried_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("output");
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<bool>("streamed");
        for (const char* type : {"jpg", "png"})
            for (const char* output : {"JPEG", "PNG"}) {
                QTest::addRow("%s to %s, no filter", type, output)
                    << QString::fromLatin1(type) << QString::fromLatin1(output) << Filter::None << true;
                QTest::addRow("%s to %s, emboss", type, output)
                    << QString::fromLatin1(type) << QString::fromLatin1(output) << Filter::Emboss << true;
            }
        QTest::newRow("jpg to WEBP") << "jpg" << "WEBP" << Filter::None << true;
        QTest::newRow("png to AVIF, sepia") << "png" << "AVIF" << Filter::Sepia << true;
        // Sources written by the rows above, with their metadata.
        QTest::newRow("webp to JPEG") << "webp" << "JPEG" << Filter::None << true;
        QTest::newRow("avif to PNG") << "avif" << "PNG" << Filter::None << true;
        QTest::newRow("webp to AVIF") << "webp" << "AVIF" << Filter::None << true;
    }
    void carried()
    {
        if (exifToolProgram().isEmpty())
            QSKIP("exiftool is not installed (Debian: libimage-exiftool-perl): the outputs cannot be read back");
        QFETCH(QString, type);
        QFETCH(QString, output);
        QFETCH(Filter, filter);
        QFETCH(bool, streamed);
        QTemporaryDir dir;
        QString source = dir.filePath("source." + type);
        if (type == "webp" || type == "avif") {
            // The JPEG fixture written as WebP or AVIF with its metadata.
            const QString jpeg = dir.filePath("made.jpg");
            QVERIFY(writeFile(jpeg, sourceBytes("jpg")));
            // Written as stored, not turned upright, so that it still carries Orientation 6 with sideways pixels.
            BatchSettings making = settingsFor("jpg", type == "webp" ? Target::WebP : Target::Avif, Filter::None, true);
            making.AutoOrient = false;
            Canvas canvas;
            const ConversionResult made = convertFile(canvas, jpeg, "made.jpg", making, {});
            QCOMPARE(made.outcome, Outcome::Written);
            QVERIFY(QFile::rename(made.outputPath, source));
        } else {
            QVERIFY(writeFile(source, sourceBytes(type)));
            QVERIFY(exifTool(source).contains("ThumbnailImage")); // the fixture has one to drop
        }
        const Target target = output == "JPEG" ? Target::Jpeg : output == "PNG" ? Target::Png
                              : output == "WEBP" ? Target::WebP : Target::Avif;

        for (bool keep : {true, false}) {
            Canvas canvas;
            const ConversionResult r =
                convertFile(canvas, source, "source." + type, settingsFor(type, target, filter, keep), {});
            QCOMPARE(r.outcome, Outcome::Written);
            QCOMPARE(r.streamed, streamed);
            const QJsonObject tags = exifTool(r.outputPath);
            QVERIFY(!tags.isEmpty());
            // "Extended WEBP" for a WebP with metadata chunks.
            QVERIFY2(tags.value("FileType").toString().contains(output), qPrintable(tags.value("FileType").toString()));
            if (keep) {
                // JPEG, PNG and WebP sources are turned upright by their EXIF orientation, an AVIF
                // source by its own transforms (its EXIF says 1 once decoded): the tag written is 1.
                QCOMPARE(tags.value("Orientation").toInt(), 1);
                QCOMPARE(tags.value("Make").toString(), QStringLiteral("QuirnCam"));
                QCOMPARE(tags.value("ProfileDescription").toString(), QString::fromLatin1(kDescription));
                QVERIFY(!tags.contains("ThumbnailImage") && !tags.contains("ThumbnailLength")
                        && !tags.contains("ThumbnailOffset"));
            } else {
                QVERIFY(!tags.contains("Orientation") && !tags.contains("Make"));
                QVERIFY(!tags.contains("ProfileDescription"));
            }
            // An AVIF turns by its own transforms only (this one has none), never by its EXIF.
            const bool upright = type != "avif";
            QCOMPARE(LoadPicture(r.outputPath).value_or(QImage(r.outputPath)).size(), upright ? QSize(80, 120) : QSize(120, 80));
        }
    }

    void malformedExifIsDropped_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Filter>("filter");
        for (const char* type : {"jpg", "png"}) {
            QTest::addRow("%s, no filter", type) << QString::fromLatin1(type) << Filter::None;
            QTest::addRow("%s, emboss", type) << QString::fromLatin1(type) << Filter::Emboss;
        }
    }
    void malformedExifIsDropped()
    {
        if (exifToolProgram().isEmpty())
            QSKIP("exiftool is not installed (Debian: libimage-exiftool-perl): the outputs cannot be read back");
        QFETCH(QString, type);
        QFETCH(Filter, filter);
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
                                               settingsFor(type, Target::Jpeg, filter, true), {});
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
            convertFile(canvas, source, "source.jpg", settingsFor("jpg", Target::Bmp, Filter::None, true), {});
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
