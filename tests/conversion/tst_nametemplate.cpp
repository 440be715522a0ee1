// tst_nametemplate.cpp — output names from a template: refused templates, the tokens, the date taken, numbers across shards.
#include <QtTest>

#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <filesystem>

#include "clirun.h"
#include "conversion/nametemplate.h"
#include "imagefiles/codeclibrary.h"
#include "testenv.h"

using namespace quirn;
using namespace quirn::test;

namespace {

// An EXIF block whose Exif IFD holds DateTimeOriginal `taken` ("YYYY:MM:DD HH:MM:SS"), in either byte order.
QByteArray exifWithDateTaken(const QByteArray& taken, bool little)
{
    // put appends the low `bytes` bytes of v, low byte first when little is true and high byte
    // first otherwise. For example, put(42, 2) gives 2A 00 little-endian and 00 2A big-endian.
    QByteArray b;
    auto put = [&](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.append(char(little ? (v >> (8 * i)) & 0xFF : (v >> (8 * (bytes - 1 - i))) & 0xFF));
    };
    // This is the TIFF header: the byte-order mark, the value 42, and the offset of IFD0, which is
    // 8, right after these 8 bytes.
    b.append(little ? "II" : "MM");
    put(42, 2);
    put(8, 4);
    // IFD0 at 8: one entry, the Exif IFD pointer, then no next IFD.
    put(1, 2);
    // This is the Exif IFD pointer entry: type 4 (LONG), count 1, value 26. That offset is 8 for
    // the header plus 2 for the count, 12 for the entry and 4 for the next-IFD field.
    put(0x8769, 2), put(4, 2), put(1, 4), put(26, 4);
    put(0, 4);
    // The Exif IFD at 26: DateTimeOriginal, 20 ASCII bytes at 44.
    put(1, 2);
    // This is DateTimeOriginal: type 2 (ASCII), count 20, at offset 44, which is 26 plus 2, 12 and
    // 4. The 19-character date and its NUL fill those 20 bytes.
    put(0x9003, 2), put(2, 2), put(20, 4), put(44, 4);
    put(0, 4);
    b.append(taken).append('\0');
    return b;
}

QStringList filesIn(const QString& folder)
{
    // Only file names are returned, sorted by name, so the comparisons do not depend on the order
    // in which the folder lists its files.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestNameTemplate : public QObject {
    Q_OBJECT
private slots:
    // Every case runs after the codec library loads from the build folder; if the load fails, the
    // whole run fails here.
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(buildProgramFolder())); }

    void refusedTemplates_data()
    {
        // Every row must be refused: folder separators, "..", control characters, unknown tokens
        // or date codes, bad widths, unbalanced or nested braces, and the empty template.
        QTest::addColumn<QString>("text");
        QTest::newRow("a folder") << "out/{name}";
        QTest::newRow("a Windows folder") << "out\\{name}";
        QTest::newRow("up a folder") << "..{name}";
        QTest::newRow("dots inside") << "a..b";
        QTest::newRow("a control character") << "a\tb";
        QTest::newRow("a line end") << "{name}\n";
        QTest::newRow("an unknown token") << "{nam}";
        // A width must be written with a leading zero, as in {n:03}, and "00" gives no width at
        // all.
        QTest::newRow("a width without its zero") << "{n:3}";
        QTest::newRow("a width of nothing") << "{n:00}";
        QTest::newRow("an unknown date code") << "{date:%q}";
        QTest::newRow("a date code cut off") << "{date:%Y%}";
        QTest::newRow("an unclosed brace") << "{name";
        QTest::newRow("a lone closing brace") << "name}";
        QTest::newRow("nested braces") << "{{name}}";
        QTest::newRow("empty") << "";
    }
    void refusedTemplates()
    {
        QFETCH(QString, text);
        // Only ok() is checked here; the wording of the error is checked through the command line
        // in usageErrors.
        QVERIFY(!checkNameTemplate(text).ok());
    }

    void expansions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("needsDate");
        QTest::addColumn<bool>("needsSize");
        // The fields: name "IMG_0042", number 7, taken 2021-07-04 09:08:07, 800 x 533, resized to "800".
        QTest::newRow("name and number") << "{name}_{n:03}" << "IMG_0042_007" << false << false;
        QTest::newRow("number alone") << "{n}" << "7" << false << false;
        QTest::newRow("wide number") << "p{n:05}" << "p00007" << false << false;
        // {date} with no format gives YYYY-MM-DD, and the check reports needsDate so the caller
        // knows it must find a date.
        QTest::newRow("date") << "{date}" << "2021-07-04" << true << false;
        QTest::newRow("date and time") << "{date:%Y%m%d_%H%M%S}" << "20210704_090807" << true << false;
        // "%%" gives a single percent sign, and other text, including non-ASCII text, is copied
        // through unchanged.
        QTest::newRow("date with text and %") << "{date:%d日 100%%}" << "04日 100%" << true << false;
        // Only {w} and {h} set needsSize; {size} takes the resize label from sizeLabel and leaves
        // needsSize false.
        QTest::newRow("size") << "{name}-{w}x{h}" << "IMG_0042-800x533" << false << true;
        QTest::newRow("resize label") << "{name}_{size}" << "IMG_0042_800" << false << false;
        QTest::newRow("plain text") << "photo" << "photo" << false << false;
        QTest::newRow("Japanese text") << "写真_{n:02}" << "写真_07" << false << false;
    }
    void expansions()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(bool, needsDate);
        QFETCH(bool, needsSize);
        const NameTemplateCheck check = checkNameTemplate(text);
        QVERIFY2(check.ok(), qPrintable(check.error));
        QCOMPARE(check.needsDate, needsDate);
        QCOMPARE(check.needsSize, needsSize);
        NameFields fields;
        fields.name = "IMG_0042";
        fields.number = 7;
        fields.date = QDateTime(QDate(2021, 7, 4), QTime(9, 8, 7));
        fields.size = QSize(800, 533);
        fields.sizeLabel = "800";
        QCOMPARE(expandNameTemplate(text, fields), expected);
    }

    void resizeLabels()
    {
        // The label repeats the geometry as it was written, including a trailing or leading "x"
        // and a percentage. Default settings with no resize give an empty label.
        QCOMPARE(resizeLabel(*parseResizeGeometry("1600")), QStringLiteral("1600"));
        QCOMPARE(resizeLabel(*parseResizeGeometry("1600x")), QStringLiteral("1600x"));
        QCOMPARE(resizeLabel(*parseResizeGeometry("x1200")), QStringLiteral("x1200"));
        QCOMPARE(resizeLabel(*parseResizeGeometry("800x600")), QStringLiteral("800x600"));
        QCOMPARE(resizeLabel(*parseResizeGeometry("12.5%")), QStringLiteral("12.5%"));
        QCOMPARE(resizeLabel(ResizeSettings{}), QString());
    }

    void dateTakenFromExif()
    {
        const QDateTime taken(QDate(2021, 7, 4), QTime(9, 8, 7));
        // Both byte orders give the same time, compared against a QDateTime built from a date and
        // time in local time.
        QCOMPARE(exifDateTaken(exifWithDateTaken("2021:07:04 09:08:07", true)), std::optional<QDateTime>(taken));
        QCOMPARE(exifDateTaken(exifWithDateTaken("2021:07:04 09:08:07", false)), std::optional<QDateTime>(taken));
        // Blank (as cameras without a clock write it), cut short, or no EXIF at all: none.
        QCOMPARE(exifDateTaken(exifWithDateTaken("    :  :     :  :  ", true)), std::nullopt);
        // left(50) keeps only 6 of the date's bytes from offset 44, so the declared 20 bytes run
        // past the end of the block.
        QCOMPARE(exifDateTaken(exifWithDateTaken("2021:07:04 09:08:07", true).left(50)), std::nullopt);
        QCOMPARE(exifDateTaken(QByteArray()), std::nullopt);
    }

    // quirn-convert names the outputs from the template, numbered in list order from --start.
    void namesFromTheCommandLine()
    {
        QTemporaryDir in, out;
        // The inputs are given as b, a, c, and numbering follows this command-line order rather
        // than name order: b is 7, a is 8, c is 9.
        for (const char* name : {"b.png", "a.png", "c.bmp"})
            QVERIFY(writeImage(patternImage(8, 6), in.filePath(name), QString::fromLatin1(name).endsWith("png") ? "PNG" : "BMP"));
        const CliRun r = runCli({"--png-to", "jpeg", "--bmp-to", "png", "--name", "{name}_{n:03}", "--start", "7", "--dest", out.path(),
                                 in.filePath("b.png"), in.filePath("a.png"), in.filePath("c.bmp")},
                                buildProgramFolder());
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        // The template replaces only the base name; each extension comes from the target format,
        // so PNG to JPEG gives .jpg and BMP to PNG gives .png.
        QCOMPARE(filesIn(out.path()), (QStringList{"a_008.jpg", "b_007.jpg", "c_009.png"}));
        // The first output line reports the first input together with its templated output path.
        QCOMPARE(r.lines.value(0), "OK " + in.filePath("b.png") + " -> " + out.filePath("b_007.jpg"));
    }

    // Names that come out the same go through the clash policy, as plain names do.
    void clashingNamesFollowThePolicy()
    {
        QTemporaryDir in, out;
        for (const char* name : {"a.png", "b.png", "c.png"})
            QVERIFY(writeImage(patternImage(8, 6), in.filePath(name), "PNG"));
        // All three inputs expand to "photo", so after the first one the rename policy adds
        // numbered suffixes, as it does for equal plain names.
        const CliRun r = runCli({"--png-to", "bmp", "--name", "photo", "--on-existing", "rename", "--dest", out.path(), in.path()},
                                buildProgramFolder());
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        QCOMPARE(filesIn(out.path()), (QStringList{"photo.bmp", "photo_quirn000.bmp", "photo_quirn001.bmp"}));
    }

    // {date} is the EXIF date taken (exiftool writes it), else the file's modification time, in local time.
    void dateTakenOrModified()
    {
        // The case is skipped when exiftool is not on the PATH, since it is needed to write the
        // EXIF date.
        const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
        if (exiftool.isEmpty())
            QSKIP("exiftool is not installed");
        QTemporaryDir in, out;
        QVERIFY(writeImage(patternImage(16, 8), in.filePath("shot.jpg"), "JPG"));
        QProcess tool;
        tool.start(exiftool, {"-q", "-overwrite_original", "-DateTimeOriginal=2019:12:31 23:59:58", in.filePath("shot.jpg")});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY(writeImage(patternImage(16, 8), in.filePath("plain.png"), "PNG"));
        const QDateTime modified(QDate(2020, 2, 29), QTime(12, 34, 56));
        // `modified` is a local time. toSecsSinceEpoch turns it into seconds since the epoch, and
        // file_clock::from_sys sets the file time to that instant, so reading it back in local
        // time gives 12:34:56 again.
        std::filesystem::last_write_time(std::filesystem::path(in.filePath("plain.png").toStdU16String()),
                                         std::chrono::file_clock::from_sys(std::chrono::sys_seconds(
                                             std::chrono::seconds(modified.toSecsSinceEpoch()))));
        const CliRun r = runCli({"--jpeg-to", "png", "--png-to", "bmp", "--name", "{name} {date:%Y-%m-%d %H.%M.%S}", "--dest",
                                 out.path(), in.filePath("shot.jpg"), in.filePath("plain.png")},
                                buildProgramFolder());
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        // shot.jpg is named from its EXIF date and plain.png from its modification time; the
        // spaces and dots from the template stay in the names.
        QCOMPARE(filesIn(out.path()), (QStringList{"plain 2020-02-29 12.34.56.bmp", "shot 2019-12-31 23.59.58.png"}));
    }

    // {w} and {h} name the output's own size: a photo stored sideways, turned upright and resized.
    void sizeOfTheOutput()
    {
        QTemporaryDir in, out;
        QVERIFY(QFile::copy(fixturesFolder() + "/orientation/orientation-6.jpg", in.filePath("turned.jpg")));
        QVERIFY(writeImage(patternImage(30, 10), in.filePath("wide.png"), "PNG"));
        // "--resize 12" fits each picture within 12, and {size} turns into that label, "12".
        const CliRun r = runCli({"--jpeg-to", "png", "--png-to", "bmp", "--resize", "12", "--name", "{name}_{w}x{h}_{size}",
                                 "--dest", out.path(), in.filePath("turned.jpg"), in.filePath("wide.png")},
                                buildProgramFolder());
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        // 24 x 16 stored, 16 x 24 upright, 8 x 12 within 12; 30 x 10 within 12 is 12 x 4.
        QCOMPARE(filesIn(out.path()), (QStringList{"turned_8x12_12.png", "wide_12x4_12.bmp"}));
        // The actual pixel sizes of the outputs match the sizes written in their names.
        QCOMPARE(QImage(out.filePath("turned_8x12_12.png")).size(), QSize(8, 12));
        QCOMPARE(QImage(out.filePath("wide_12x4_12.bmp")).size(), QSize(12, 4));
    }

    // Each shard numbers its entries by their place in the whole list: the shards together name every
    // file as one run does.
    void shardsNumberAsTheWholeList()
    {
        QTemporaryDir in;
        QStringList names;
        for (int i = 0; i < 9; ++i) {
            // The names run from pica to pici, and the heights run from 4 to 12.
            const QString name = QStringLiteral("pic%1.png").arg(QChar('a' + i));
            QVERIFY(writeImage(patternImage(6, 4 + i), in.filePath(name), "PNG"));
            names << in.filePath(name);
        }
        // The list holds one path per line, each ended by LF, in the order pica to pici.
        QVERIFY(writeFile(in.filePath("paths.txt"), names.join('\n').toUtf8() + '\n'));
        // With --start 0 the first file is numbered 00, and {n:02} pads every number to two
        // digits.
        const QStringList common{"--png-to", "bmp", "--name", "{n:02}-{name}", "--start", "0", "--files-from", in.filePath("paths.txt")};
        QTemporaryDir whole;
        CliRun r = runCli(common + QStringList{"--dest", whole.path()}, buildProgramFolder());
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        QCOMPARE(filesIn(whole.path()).size(), 9);
        QCOMPARE(filesIn(whole.path()).first(), QStringLiteral("00-pica.bmp"));
        QCOMPARE(filesIn(whole.path()).last(), QStringLiteral("08-pici.bmp"));
        QTemporaryDir sharded;
        for (int k = 1; k <= 3; ++k) {
            // Shards 1/3, 2/3 and 3/3 run one after another into the same folder. Together they
            // must give exactly the names of the single run, with no gaps or clashes.
            r = runCli(common + QStringList{"--dest", sharded.path(), "--shard", QStringLiteral("%1/3").arg(k)}, buildProgramFolder());
            QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        }
        QCOMPARE(filesIn(sharded.path()), filesIn(whole.path()));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("a folder in the name") << QStringList{"--name", "../{name}"} << "--name: the name template \"../{name}\" holds a folder separator";
        QTest::newRow("an unknown token") << QStringList{"--name", "{name}_{count}"} << "--name: the name template \"{name}_{count}\" has the unknown token {count}";
        QTest::newRow("a control character") << QStringList{"--name", "a\x7f"} << "--name: the name template holds a control character";
        QTest::newRow("start without a name") << QStringList{"--start", "5"} << "--start goes with --name";
        // A negative start is refused; the message gives the accepted range, 0 to 999999999.
        QTest::newRow("a negative start") << QStringList{"--name", "{n}", "--start", "-1"} << "--start takes a whole number from 0 to 999999999";
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir in, out;
        QVERIFY(writeImage(patternImage(8, 6), in.filePath("a.png"), "PNG"));
        // Valid conversion options and an input are added, so the only fault is in the tested
        // arguments.
        const CliRun r = runCli(arguments << "--png-to" << "bmp" << "--dest" << out.path() << in.filePath("a.png"), buildProgramFolder());
        // A usage error exits with status 2, prints a message prefixed by the program name on
        // stderr, and writes no output file.
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.startsWith("quirn-convert: " + message), qPrintable(r.err));
        QCOMPARE(filesIn(out.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestNameTemplate)
#include "tst_nametemplate.moc"
