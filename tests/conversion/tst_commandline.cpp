// tst_commandline.cpp — quirn-convert: options, paths, report lines, exit statuses, parallel runs.
#include <QtTest>

#include <QImageReader>

#include "conversion/conversion.h"
#include "conversion/commandline.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/picturefiles.h"
#include "platform/files.h"
#include "clirun.h"
#include "jxlreference.h"
#include "testenv.h"

using namespace quirn;
using test::CliRun;
using test::runCli;

namespace {

// Lists the plain files of a folder sorted by name. Without QDir::Hidden, dot files are left out,
// so an empty result means no visible output was written. Tests that must see dot files list the
// folder themselves with QDir::Hidden.
QStringList names(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

// Each private slot is one test. A slot with a _data twin runs once per row, and QFETCH reads that
// row's columns. Most tests run the command in a fresh test::ProgramFolder with temporary input
// and output folders, then check the exit status, the report text and the files left behind.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    // A failed QVERIFY in initTestCase stops the whole suite, so no test runs with the codec
    // library unloaded. The direct convertFile and LoadPicture calls below depend on it.
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(test::buildProgramFolder())); }

    // Each row is an option value, option or option pair that must be refused. Pairs such as
    // quality 0 and 101, or edge threshold 9 and 901, sit just outside the accepted range on each
    // side.
    void usageErrorsConvertNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("quality 0") << QStringList{"--quality", "0"};
        QTest::newRow("quality 101") << QStringList{"--quality", "101"};
        QTest::newRow("png level 3") << QStringList{"--png-level", "3"};
        QTest::newRow("edge threshold 9") << QStringList{"--edge-threshold", "9"};
        QTest::newRow("edge threshold 901") << QStringList{"--edge-threshold", "901"};
        QTest::newRow("mosaic size 25") << QStringList{"--mosaic-size", "25"};
        QTest::newRow("mosaic style 4") << QStringList{"--mosaic-style", "4"};
        QTest::newRow("bright amount 2") << QStringList{"--bright-amount", "2"};
        QTest::newRow("bad colour") << QStringList{"--edge-line", "12345G"};
        QTest::newRow("unknown filter") << QStringList{"--filter", "blur"};
        QTest::newRow("bmp to bmp") << QStringList{"--bmp-to", "bmp"};
        QTest::newRow("other to recompress") << QStringList{"--other-to", "recompress"};
        QTest::newRow("jpeg to heic") << QStringList{"--jpeg-to", "heic"};
        QTest::newRow("avif speed 10") << QStringList{"--avif-speed", "10"};
        QTest::newRow("avif speed -1") << QStringList{"--avif-speed", "-1"};
        QTest::newRow("jxl effort 0") << QStringList{"--jxl-effort", "0"};
        QTest::newRow("jxl effort 10") << QStringList{"--jxl-effort", "10"};
        // Only the short target name is taken; the spelling "jpeg xl" is refused, while "jxl"
        // converts in the tests further down.
        QTest::newRow("jxl named as in the lists") << QStringList{"--png-to", "jpeg xl"};
        QTest::newRow("unknown policy") << QStringList{"--on-existing", "ask"};
        QTest::newRow("unknown option") << QStringList{"--colour"};
        QTest::newRow("jobs 0") << QStringList{"--jobs", "0"};
        // The --dest folder must already exist, and --dest cannot be combined with --same-folder.
        QTest::newRow("missing destination") << QStringList{"--dest", "/no/such/folder"};
        QTest::newRow("dest and same folder") << QStringList{"--dest", ".", "--same-folder"};
        QTest::newRow("missing config") << QStringList{"--config", "/no/such/config.ini"};
        // A shard is written K/N with K from 1 to N: 0/3 and 4/3 are refused, "2" without "/N" is
        // refused, and 2/3 is accepted in the shard test below.
        QTest::newRow("shard 0 of 3") << QStringList{"--shard", "0/3"};
        QTest::newRow("shard 4 of 3") << QStringList{"--shard", "4/3"};
        QTest::newRow("shard without N") << QStringList{"--shard", "2"};
        // --shard-count on its own, with no index from the environment, is refused. With
        // JOB_COMPLETION_INDEX set it is accepted in the shard test below.
        QTest::newRow("shard count alone") << QStringList{"--shard-count", "3"};
        // -0 changes only how a --files-from list is split, so it is refused without one.
        QTest::newRow("NUL separator without a path list") << QStringList{"-0"};
        QTest::newRow("missing path list") << QStringList{"--files-from", "/no/such/list"};
        QTest::newRow("resize to nothing") << QStringList{"--resize", "0"};
        QTest::newRow("resize by a word") << QStringList{"--resize", "half"};
        // --enlarge only changes how a --resize is applied, so without a resize it is a usage
        // error.
        QTest::newRow("enlarge without resize") << QStringList{"--enlarge"};
    }
    // Every refusal must give status 2, point to --help on the error stream and print no report
    // lines. The folder must still hold only a.bmp afterwards.
    void usageErrorsConvertNothing()
    {
        QFETCH(QStringList, arguments);
        test::ProgramFolder program;
        QTemporaryDir dir;
        // A readable picture is put in the folder, so a refusal cannot be mistaken for a run that
        // simply found nothing to convert.
        QVERIFY(test::writeImage(test::patternImage(8, 8), dir.filePath("a.bmp"), "BMP"));
        // The folder path goes last, so every row becomes a complete command with a real input.
        const CliRun r = runCli(arguments + QStringList{dir.path()}, program.dir.path());
        QCOMPARE(r.status, 2);
        QVERIFY(r.err.contains("--help"));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(names(dir.path()), QStringList{"a.bmp"});
    }

    // Fields the geometry does not name keep their defaults of 1600, 1200 and 50. For example,
    // "1600x" gives height 1200, "x900" gives width 1600, and "50%" leaves 1600 by 1200.
    void resizeGeometry_data()
    {
        QTest::addColumn<QString>("geometry");
        // -1 marks a refused geometry; its width, height and percent columns are then unused.
        QTest::addColumn<int>("mode"); // -1: refused
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("error"); // a part of the message for a refused one
        const int longSide = int(ResizeMode::LongSide), box = int(ResizeMode::Box), percent = int(ResizeMode::Percent);
        QTest::newRow("long side") << "1600" << longSide << 1600 << 1200 << 50.0 << "";
        QTest::newRow("width") << "1600x" << int(ResizeMode::Width) << 1600 << 1200 << 50.0 << "";
        QTest::newRow("height") << "x900" << int(ResizeMode::Height) << 1600 << 900 << 50.0 << "";
        QTest::newRow("box") << "1600x1200" << box << 1600 << 1200 << 50.0 << "";
        // Spaces around the geometry are trimmed, and a capital X separates width and height like
        // a lower-case x.
        QTest::newRow("box with a capital X") << " 800X600 " << box << 800 << 600 << 50.0 << "";
        QTest::newRow("percent") << "50%" << percent << 1600 << 1200 << 50.0 << "";
        QTest::newRow("percent with decimals") << "12.5%" << percent << 1600 << 1200 << 12.5 << "";
        // Percentages run from 1% to 1000% with up to three decimals: 1000% is taken, while
        // 1000.001%, 0.5% and 12.3456% are refused, each with its own message.
        QTest::newRow("largest percent") << "1000%" << percent << 1600 << 1200 << 1000.0 << "";
        QTest::newRow("empty") << "" << -1 << 0 << 0 << 0.0 << "is empty";
        // Pixel sizes run from 1 to 100000; 0 and 100001 give the same range message.
        QTest::newRow("zero") << "0" << -1 << 0 << 0 << 0.0 << "1 to 100000";
        QTest::newRow("too large") << "100001" << -1 << 0 << 0 << 0.0 << "1 to 100000";
        // "-5" is reported as not a whole number, not as out of range, so the minus sign is never
        // read as part of a number.
        QTest::newRow("negative") << "-5" << -1 << 0 << 0 << 0.0 << "not a whole number";
        QTest::newRow("x alone") << "x" << -1 << 0 << 0 << 0.0 << "neither a width nor a height";
        // With a second x, one side of the box is no longer a whole number.
        QTest::newRow("two x") << "10x20x30" << -1 << 0 << 0 << 0.0 << "not a whole number";
        QTest::newRow("decimal pixels") << "12.5" << -1 << 0 << 0 << 0.0 << "not a whole number";
        QTest::newRow("percent below 1") << "0.5%" << -1 << 0 << 0 << 0.0 << "outside 1% to 1000%";
        QTest::newRow("percent above 1000") << "1000.001%" << -1 << 0 << 0 << 0.0 << "outside 1% to 1000%";
        QTest::newRow("four decimals") << "12.3456%" << -1 << 0 << 0 << 0.0 << "three decimals";
        QTest::newRow("percent sign alone") << "%" << -1 << 0 << 0 << 0.0 << "not a percentage";
        // A percentage applies to a single number only; a box followed by % is refused.
        QTest::newRow("box in percent") << "10x10%" << -1 << 0 << 0 << 0.0 << "not a percentage";
    }
    // parseResizeGeometry is checked directly first. For refused rows, the same geometry is then
    // passed to the command, whose error stream must carry the same message fragment with status
    // 2.
    void resizeGeometry()
    {
        QFETCH(QString, geometry);
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, percent);
        QFETCH(QString, error);
        QString why;
        // On refusal the parser writes its message into why; on success why can stay empty, and it
        // is printed only if the check fails.
        const std::optional<ResizeSettings> r = parseResizeGeometry(geometry, &why);
        if (mode < 0) {
            QVERIFY(!r);
            QVERIFY2(why.contains(error), qPrintable(why));
            // The terminal says it and converts nothing.
            test::ProgramFolder program;
            QTemporaryDir dir;
            // The geometry is rejected before any conversion, so the input folder can stay empty
            // here.
            const CliRun run = runCli({"--resize", geometry, dir.path()}, program.dir.path());
            QCOMPARE(run.status, 2);
            QVERIFY2(run.err.contains(error), qPrintable(run.err));
            return;
        }
        QVERIFY2(r, qPrintable(why));
        QCOMPARE(int(r->mode), mode);
        QCOMPARE(r->width, width);
        QCOMPARE(r->height, height);
        QCOMPARE(r->percent, percent);
        // The parser alone never sets enlarging, so every accepted geometry shrinks only;
        // --enlarge is handled by the command line.
        QVERIFY(r->shrinkOnly);
    }

    // A JPEG shrinking to less than half its size is decoded smaller (DCT scaling) on both ways of
    // converting: streamed to PNG and whole to BMP give the same pixels, close to those of the full
    // decode resampled.
    void jpegShrinksOnLoad()
    {
        test::ProgramFolder program;
        QTemporaryDir in, streamed, whole, full, fromFull;
        // Red rises across x, green down y, and blue alternates 20 and 220 in 20-pixel squares.
        // This gives the resize detail to lose, so the decode paths can be told apart.
        QImage photo(400, 300, QImage::Format_RGB32);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                photo.setPixel(x, y, qRgb(x * 255 / 399, y * 255 / 299, ((x / 20 + y / 20) % 2) * 200 + 20));
        QVERIFY(photo.save(in.filePath("p.jpg"), "JPG", 95));
        const QString source = in.filePath("p.jpg");
        // --resize 50 fits the long side to 50 pixels. 400 by 300 becomes 50 by 37.5, which is
        // rounded to 38, and that scale is under half, so the smaller JPEG decode can apply.
        QCOMPARE(runCli({"--resize", "50", "--jpeg-to", "png", "--dest", streamed.path(), source}, program.dir.path()).status, 0);
        QCOMPARE(runCli({"--resize", "50", "--jpeg-to", "bmp", "--dest", whole.path(), source}, program.dir.path()).status, 0);
        // The reference path: a full-size decode to BMP, which the next run resizes as a BMP
        // source, so no JPEG decode shortcut can be taken.
        QCOMPARE(runCli({"--jpeg-to", "bmp", "--dest", full.path(), source}, program.dir.path()).status, 0);
        QCOMPARE(runCli({"--resize", "50", "--bmp-to", "png", "--dest", fromFull.path(), full.filePath("p.bmp")},
                        program.dir.path()).status, 0);
        const QImage a(streamed.filePath("p.png")), b(whole.filePath("p.bmp")), c(fromFull.filePath("p.png"));
        QCOMPARE(a.size(), QSize(50, 38));
        // Both ways of converting must give identical pixels once both images are in RGB32,
        // whatever formats the PNG and BMP were read in.
        QCOMPARE(a.convertToFormat(QImage::Format_RGB32), b.convertToFormat(QImage::Format_RGB32));
        double sum = 0;
        for (int y = 0; y < 38; ++y)
            for (int x = 0; x < 50; ++x)
                sum += std::abs(qRed(a.pixel(x, y)) - qRed(c.pixel(x, y))) + std::abs(qGreen(a.pixel(x, y)) - qGreen(c.pixel(x, y)))
                       + std::abs(qBlue(a.pixel(x, y)) - qBlue(c.pixel(x, y)));
        // Mean absolute difference per channel over 50 × 38 pixels × 3 channels, in 0–255 levels.
        // Below 3 means the shortcut stays close to the resampled full decode.
        QVERIFY2(sum / (50 * 38 * 3) < 3, qPrintable(QString::number(sum / (50 * 38 * 3))));
        // Pixels that differ from the reference show that the reduced decode really ran, and not
        // the full decode plus resample.
        QVERIFY(a != c.convertToFormat(a.format())); // the smaller decode was taken
    }

    // Enlarging past what any picture may hold fails that entry with its reason; nothing is written.
    void enlargingPastTheLimitFails()
    {
        test::ProgramFolder program;
        QTemporaryDir in, out;
        // Widening 10 to 100000 scales the picture by 10000, so the 3000-pixel height would become
        // 30,000,000. That is past the limit, so the entry fails with status 1 rather than a usage
        // error.
        QVERIFY(test::writeImage(test::patternImage(10, 3000), in.filePath("tall.bmp"), "BMP"));
        const CliRun r = runCli({"--resize", "100000x", "--enlarge", "--bmp-to", "png", "--dest", out.path(),
                                 in.filePath("tall.bmp")}, program.dir.path());
        QCOMPARE(r.status, 1);
        QVERIFY2(r.out.startsWith("FAIL ") && r.out.contains("more than"), qPrintable(r.out));
        QVERIFY(names(out.path()).isEmpty());
    }

    // On a terminal the error stream carries a progress line that is cleared before each report line and
    // ends with the run; --json and --quiet keep it off, and the report lines stay the same either way.
    void progressOnATerminal_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("shown");
        QTest::newRow("text report") << QStringList{} << true;
        QTest::newRow("--quiet") << QStringList{"--quiet"} << false;
        QTest::newRow("--json") << QStringList{"--json"} << false;
    }
    void progressOnATerminal()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, shown);
        test::ProgramFolder program;
        QTemporaryDir in, out;
        QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath("a.bmp"), "BMP"));
        // The text starts with "BM" but is not a picture, so this entry fails. The run then ends
        // with status 1 and a progress line counting one failure.
        QVERIFY(test::writeFile(in.filePath("broken.bmp"), "BM not a picture"));
        // One job keeps the report order fixed. Overwrite matters because both runs write into the
        // same out folder, and the second must convert again rather than meet an existing output.
        const QStringList arguments = options + QStringList{"--jobs", "1", "--on-existing", "overwrite", "--dest", out.path(), in.filePath("a.bmp"), in.filePath("broken.bmp")};

        // Runs the command in-process with CliStreams capturing both streams into the CliRun
        // strings, the flag set to true and a width fixed at 30 columns. The progress line can
        // then be checked against a known width.
        CliRun terminal;
        QTextStream outStream(&terminal.out), errStream(&terminal.err);
        CliStreams streams{outStream, errStream, true};
        streams.terminalWidth = [] { return 30; };
        terminal.status = runConvertCli(arguments, program.dir.path(), streams);
        // The QTextStreams buffer their text, so they are flushed before the strings are read.
        outStream.flush();
        errStream.flush();
        // The ordinary run, with no terminal streams, must print no progress and leave the error
        // stream empty.
        const CliRun plain = runCli(arguments, program.dir.path());
        QCOMPARE(terminal.status, 1);
        QCOMPARE(plain.status, 1);
        QVERIFY(plain.err.isEmpty());
        if (!options.contains("--json")) // JSON lines carry each entry's time
            QCOMPARE(terminal.out, plain.out);
        // Two report lines: one for a.bmp and one for broken.bmp.
        QCOMPARE(plain.out.count('\n'), 2);
        if (!shown) {
            QCOMPARE(terminal.err, QString());
            return;
        }
        // Carriage return then ESC [K moves to the start of the line and erases it. Two of these
        // clears means one before each of the two report lines, and the stream starts with one.
        const QString clear = QStringLiteral("\r\x1b[K");
        QVERIFY2(terminal.err.startsWith(clear), qPrintable(terminal.err));
        QCOMPARE(terminal.err.count(clear), 2);
        QVERIFY2(terminal.err.endsWith('\n'), qPrintable(terminal.err));
        // The text after the last carriage return, minus its closing newline, is the final
        // progress line. It must show 2 of 2 done, 100%, one failure, and fit in the 30 columns
        // given.
        const QString last = terminal.err.section('\r', -1).chopped(1);
        QVERIFY2(last.startsWith("2/2  100%  1 failed"), qPrintable(last));
        QVERIFY2(last.size() < 30, qPrintable(last));
    }

    void noPathIsAUsageError()
    {
        test::ProgramFolder program;
        // No options and no paths still count as a usage error, with the same status 2 as a bad
        // option.
        QCOMPARE(runCli({}, program.dir.path()).status, 2);
    }

    void helpAndVersion()
    {
        test::ProgramFolder program;
        const CliRun help = runCli({"--help"}, program.dir.path());
        QCOMPARE(help.status, 0);
        // lines.value(0) yields an empty string when there is no output, so the check fails with a
        // message instead of indexing past the end.
        QVERIFY2(help.lines.value(0).startsWith("Usage: quirn-convert [options]"), qPrintable(help.lines.value(0)));
        for (const char* option : {"--filter", "--bmp-to", "--on-existing", "--jobs", "--darker", "--config", "--resize",
                                   "--enlarge", "--no-auto-orient", "--preset", "--list-presets"})
            QVERIFY2(help.out.contains(option), option);
        const CliRun version = runCli({"--version"}, program.dir.path());
        QCOMPARE(version.status, 0);
        // --version exits with 0 like --help, and its text carries the version number checked
        // here.
        QVERIFY(version.out.contains("1.35"));
    }

    // Filter names match English in any case, such as "NEGATIVE", as well as the Japanese names
    // used in the lists.
    void filterNamesEnglishAndJapanese_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Filter>("filter");
        QTest::newRow("grayscale") << "grayscale" << Filter::Gray;
        QTest::newRow("Japanese grayscale") << QStringLiteral("グレースケール") << Filter::Gray;
        QTest::newRow("negative upper case") << "NEGATIVE" << Filter::Negative;
        QTest::newRow("cobalt") << "cobalt" << Filter::Cobalt;
        QTest::newRow("Japanese mosaic") << QStringLiteral("モザイク") << Filter::Mosaic;
    }
    void filterNamesEnglishAndJapanese()
    {
        QFETCH(QString, name);
        QFETCH(Filter, filter);
        test::ProgramFolder program;
        QTemporaryDir in, out, expectedDir;
        const QImage picture = test::patternImage(21, 13);
        QVERIFY(test::writeImage(picture, in.filePath("p.bmp"), "BMP"));
        const CliRun r = runCli({"--filter", name, "--bmp-to", "png", "--dest", out.path(), in.filePath("p.bmp")}, program.dir.path());
        // The command must write the same bytes as convertFile called with the filter, target and
        // destination set by hand, so the command adds nothing to the conversion.
        QCOMPARE(r.status, 0);
        // The same conversion called directly gives the same bytes.
        BatchSettings s;
        s.Filter = filter;
        s.BmpTo = Target::Png;
        // SameFolder must be off for DestFolder to be used. The direct output goes to its own
        // folder, so it cannot clash with the command's output.
        s.SameFolder = false;
        s.DestFolder = expectedDir.path();
        Canvas canvas;
        // The second argument is the entry's title, the name its output is derived from.
        // EffectOptions{} stands for the command's defaults when no effect option is given.
        const ConversionResult direct = convertFile(canvas, in.filePath("p.bmp"), "p.bmp", s, EffectOptions{});
        QCOMPARE(direct.outcome, Outcome::Written);
        QCOMPARE(test::fileContents(out.filePath("p.png")), test::fileContents(direct.outputPath));
    }

    void pathsReportLinesAndStatus()
    {
        test::ProgramFolder program;
        QTemporaryDir in, out;
        // By default a BMP becomes a JPEG and a JPEG becomes a BMP, as the expected output names
        // below show.
        QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath("b.bmp"), "BMP"));
        QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath("a.jpg"), "JPG"));
        QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath(".hidden.bmp"), "BMP"));
        QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath("c.jpeg"), "JPG"));
        // Text content under a .gif name, so the entry is picked from the folder and then fails
        // when read.
        QVERIFY(replaceFile(in.filePath("broken.gif"), "not a gif"));
        QVERIFY(QDir(in.path()).mkpath("sub"));
        QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath("sub/d.bmp"), "BMP"));
        // A list file: two lines per entry, a lone last line ignored.
        QVERIFY(replaceFile(in.filePath("list.qlf"), crlfText({in.filePath("c.jpeg"), "c.jpeg", in.filePath("gone.bmp"), "gone.bmp", "lone"})));
        const CliRun r = runCli({"--dest", out.path(), in.path(), in.filePath("list.qlf")}, program.dir.path());
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        // Four lines from the folder, in name order (a.jpg, b.bmp, broken.gif, c.jpeg), and two
        // from the list. .hidden.bmp and sub/d.bmp are not listed, since the walk is not
        // recursive.
        QCOMPARE(lines.size(), 6);
        QVERIFY2(lines[0].startsWith("OK " + in.filePath("a.jpg") + " -> " + out.filePath("a.bmp")), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith("OK " + in.filePath("b.bmp") + " -> " + out.filePath("b.jpg")), qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith("FAIL " + in.filePath("broken.gif") + " ("), qPrintable(lines[2]));
        // A .jpeg is a JPEG, from the folder and from the list alike, and its output drops ".jpeg".
        QVERIFY2(lines[3].startsWith("OK " + in.filePath("c.jpeg") + " -> " + out.filePath("c.bmp")), qPrintable(lines[3]));
        QVERIFY2(lines[4].startsWith("OK " + in.filePath("c.jpeg") + " -> " + out.filePath("c.bmp")), qPrintable(lines[4]));
        QVERIFY2(lines[5].startsWith("FAIL " + in.filePath("gone.bmp") + " ("), qPrintable(lines[5]));
        // Status 1 because of the two FAIL lines. Both c.jpeg entries name the same c.bmp, so
        // three files remain.
        QCOMPARE(r.status, 1);
        QCOMPARE(names(out.path()), (QStringList{"a.bmp", "b.jpg", "c.bmp"}));

        // With skip, the existing a.bmp makes the entry a SKIP, and a skip alone leaves the status
        // at 0.
        const CliRun again = runCli({"--dest", out.path(), "--on-existing", "skip", in.filePath("a.jpg")}, program.dir.path());
        QCOMPARE(again.status, 0);
        QVERIFY(again.out.startsWith("SKIP "));
    }

    // A hidden file named as an argument is converted like any other; a folder's listing skips it,
    // and a hidden output already there counts as existing.
    // What a picture library said follows the reason in the sentence's own case; names in capitals stay.
    void failureLineQuotesTheLibrary_data()
    {
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QString>("line");
        QTest::newRow("a sentence") << QStringList{QStringLiteral("Corrupt JPEG data: premature end of data segment")}
                                    << QStringLiteral("FAIL a.jpg (not a picture that can be read: corrupt JPEG data: "
                                                      "premature end of data segment)");
        QTest::newRow("a name first") << QStringList{QStringLiteral("JPEG datastream contains no image")}
                                      << QStringLiteral("FAIL a.jpg (not a picture that can be read: JPEG datastream "
                                                        "contains no image)");
        // Only the first library message has its first letter lowered, because it starts a
        // sentence after the colon. Messages are joined with "; ", so "Bad tag" becomes "bad tag"
        // while "Early end" stays.
        QTest::newRow("two, joined") << QStringList{QStringLiteral("Bad tag"), QStringLiteral("Early end")}
                                     << QStringLiteral("FAIL a.jpg (not a picture that can be read: bad tag; Early end)");
    }
    void failureLineQuotesTheLibrary()
    {
        QFETCH(QStringList, warnings);
        QFETCH(QString, line);
        // A hand-made result: reportLine formats it without reading any file, from the entry's
        // path and title and the result's reason and warnings.
        ConversionResult result;
        result.outcome = Outcome::Unreadable;
        result.reason = QStringLiteral("not a picture that can be read");
        result.warnings = warnings;
        QCOMPARE(reportLine(ConversionEntry{QStringLiteral("a.jpg"), QStringLiteral("a.jpg")}, result), line);
    }

    void dotFileArgument()
    {
        test::ProgramFolder program;
        QTemporaryDir in;
        QVERIFY(QDir(in.path()).mkpath("folder"));
        QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath(".named.bmp"), "BMP"));
        QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath("folder/.listed.bmp"), "BMP"));
        // A hidden file named as an argument is converted, while the folder argument's only file
        // is hidden, so it adds no line at all.
        const CliRun r = runCli({"--same-folder", in.filePath(".named.bmp"), in.filePath("folder")}, program.dir.path());
        QCOMPARE(r.out, "OK " + in.filePath(".named.bmp") + " -> " + in.filePath(".named.jpg") + "\n");
        QCOMPARE(r.status, 0);
        QCOMPARE(QImage(in.filePath(".named.jpg"), "JPG").size(), QSize(8, 8));
        // QDir::Hidden is needed here to see the dot file; the folder must hold only its untouched
        // source, with no output beside it.
        QCOMPARE(QDir(in.filePath("folder")).entryList(QDir::Files | QDir::Hidden), QStringList{".listed.bmp"});

        const QByteArray first = test::fileContents(in.filePath(".named.jpg"));
        // The hidden output from the first run counts as existing, so skip applies and the file
        // keeps the bytes it had.
        const CliRun again = runCli({"--same-folder", "--on-existing", "skip", in.filePath(".named.bmp")}, program.dir.path());
        QCOMPARE(again.status, 0);
        QVERIFY2(again.out.startsWith("SKIP " + in.filePath(".named.bmp")), qPrintable(again.out));
        QCOMPARE(test::fileContents(in.filePath(".named.jpg")), first);
    }

    void parallelRunEqualsSequentialWithCollidingNames()
    {
        test::ProgramFolder program;
        QTemporaryDir in;
        QStringList entries;
        // Six sources in three folders with two names: every output name collides.
        for (int i = 0; i < 6; ++i) {
            const QString folder = in.filePath(QString::number(i % 3));
            QDir().mkpath(folder);
            const QString path = folder + (i < 3 ? "/cat.bmp" : "/cat.jpg");
            // Each source has its own size, from 40 × 30 up to 75 × 35, so every output differs
            // and a mix-up between entries would change the compared bytes.
            QVERIFY(test::writeImage(test::patternImage(40 + i * 7, 30 + i), path, i < 3 ? "BMP" : "JPG"));
            entries << path << "cat.bmp";
        }
        QVERIFY(replaceFile(in.filePath("all.qlf"), crlfText(entries)));
        QMap<int, QMap<QString, QByteArray>> outputs;
        QMap<int, QString> reports;
        for (int jobs : {1, 2, 4}) {
            QTemporaryDir out;
            // A cat.png is already there, so even the first entry must be renamed.
            QVERIFY(replaceFile(out.filePath("cat.png"), "taken"));
            const CliRun r = runCli({"--jobs", QString::number(jobs), "--on-existing", "rename", "--bmp-to", "png", "--jpeg-to", "png",
                               "--filter", "emboss", "--dest", out.path(), in.filePath("all.qlf")},
                              program.dir.path());
            QCOMPARE(r.status, 0);
            // Each run has its own temporary folder, so its path is replaced by OUT before the
            // reports are compared.
            reports[jobs] = QString(r.out).replace(out.path(), "OUT");
            for (const QString& name : names(out.path()))
                outputs[jobs][name] = test::fileContents(out.filePath(name));
        }
        // Seven files: the untouched cat.png plus six renamed outputs, following the pattern that
        // gives cat_quirn005.png.
        QCOMPARE(outputs[1].size(), 7);
        QVERIFY(outputs[1].contains("cat_quirn005.png"));
        // With 1, 2 or 4 jobs, the same names go to the same entries with the same bytes, and the
        // report lines come out in the same order.
        QCOMPARE(outputs[2], outputs[1]);
        QCOMPARE(outputs[4], outputs[1]);
        QCOMPARE(reports[2], reports[1]);
        QCOMPARE(reports[4], reports[1]);
    }

    // A title names a file in the destination folder and nothing else.
    void titlesThatLeaveTheDestinationFail_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("converts");
        QTest::addColumn<QString>("output");
        // Each row is a list-file title for in/p.bmp. Refused titles must fail the entry with the
        // message below and leave dest, dest/sub and outside/victim.jpg as they were.
        QTest::newRow("parent folder") << "../outside/victim.bmp" << false << QString();
        QTest::newRow("subfolder") << "sub/p.bmp" << false << QString();
        QTest::newRow("absolute path") << "/tmp/p.bmp" << false << QString();
        QTest::newRow("dot dot alone") << ".." << false << QString();
        // Two dots inside a name and a leading dot are still plain file names; the .bmp suffix
        // gives way to .jpg.
        QTest::newRow("dots inside a name") << "p..q.bmp" << true << "p..q.jpg";
        QTest::newRow("dot-file name") << ".p.bmp" << true << ".p.jpg";
    }
    void titlesThatLeaveTheDestinationFail()
    {
        QFETCH(QString, title);
        QFETCH(bool, converts);
        QFETCH(QString, output);
        test::ProgramFolder program;
        QTemporaryDir root;
        QDir(root.path()).mkpath("in");
        QDir(root.path()).mkpath("dest/sub");
        QDir(root.path()).mkpath("outside");
        QVERIFY(test::writeImage(test::patternImage(8, 8), root.filePath("in/p.bmp"), "BMP"));
        QVERIFY(replaceFile(root.filePath("outside/victim.jpg"), "keep me"));
        QVERIFY(replaceFile(root.filePath("list.qlf"), crlfText({root.filePath("in/p.bmp"), title})));
        const CliRun r = runCli({"--dest", root.filePath("dest"), root.filePath("list.qlf")}, program.dir.path());
        // "../outside/victim.bmp" would map onto outside/victim.jpg, so that file must still hold
        // its first bytes in every row.
        QCOMPARE(test::fileContents(root.filePath("outside/victim.jpg")), QByteArray("keep me"));
        QCOMPARE(QDir(root.filePath("dest/sub")).entryList(QDir::Files | QDir::Hidden), QStringList());
        if (converts) {
            QCOMPARE(r.status, 0);
            QCOMPARE(QDir(root.filePath("dest")).entryList(QDir::Files | QDir::Hidden), QStringList{output});
        } else {
            QCOMPARE(r.status, 1);
            // The whole report is this one FAIL line, quoting the title as given.
            QCOMPARE(r.out, "FAIL " + root.filePath("in/p.bmp") + " (the title \"" + title + "\" is not a plain file name)\n");
            QCOMPARE(QDir(root.filePath("dest")).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
    }

    void helpDescribesLinesAndStatuses()
    {
        test::ProgramFolder program;
        const CliRun help = runCli({"--help"}, program.dir.path());
        // --help must describe the three report line forms and list each exit status, each
        // indented by two spaces.
        for (const char* text : {"OK SOURCE -> OUTPUT", "SKIP SOURCE (REASON)", "FAIL SOURCE (REASON)", "  0 ", "  1 ", "  2 ",
                                 "  3 ", "  130 ", "143"})
            QVERIFY2(help.out.contains(text), text);
    }

    // --files-from adds paths one a line (CR LF or LF) or NUL-separated, beside the PATH arguments.
    void pathListsAddPaths_data()
    {
        QTest::addColumn<QByteArray>("separator");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("LF") << QByteArray("\n") << QStringList{};
        QTest::newRow("CR LF") << QByteArray("\r\n") << QStringList{};
        QTest::newRow("NUL") << QByteArray(1, '\0') << QStringList{"-0"};
    }
    void pathListsAddPaths()
    {
        QFETCH(QByteArray, separator);
        QFETCH(QStringList, options);
        test::ProgramFolder program;
        QTemporaryDir in, out;
        for (const char* name : {"a.bmp", "b c.bmp", "d.bmp"})
            QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath(name), "BMP"));
        // The doubled separator leaves an empty entry, which adds nothing. QFile::encodeName
        // writes the paths in the file system's byte encoding, so the space in "b c.bmp" stays
        // part of one path.
        const QByteArray list = QFile::encodeName(in.filePath("b c.bmp")) + separator + separator
                                + QFile::encodeName(in.filePath("a.bmp")) + separator;
        QVERIFY(test::writeFile(in.filePath("paths"), list));
        const CliRun r = runCli(options + QStringList{"--dest", out.path(), "--files-from", in.filePath("paths"), in.filePath("d.bmp")},
                                program.dir.path());
        QCOMPARE(r.status, 0);
        // Paths from the command line come first, then the list's entries in list order. The
        // trailing separator adds no empty entry.
        QCOMPARE(r.lines, (QStringList{"OK " + in.filePath("d.bmp") + " -> " + out.filePath("d.jpg"),
                                       "OK " + in.filePath("b c.bmp") + " -> " + out.filePath("b c.jpg"),
                                       "OK " + in.filePath("a.bmp") + " -> " + out.filePath("a.jpg")}));
    }

    // One JSON object a line, in list order, read back with a JSON parser.
    void jsonReport()
    {
        test::ProgramFolder program;
        QTemporaryDir in, out;
        QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath("a.bmp"), "BMP"));
        QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath("b.bmp"), "BMP"));
        // A file already at b.jpg, so b.bmp is skipped with skip.
        QVERIFY(replaceFile(out.filePath("b.jpg"), "there"));
        const CliRun r = runCli({"--json", "--on-existing", "skip", "--dest", out.path(), in.filePath("a.bmp"),
                                 in.filePath("b.bmp"), in.filePath("gone.bmp")},
                                program.dir.path());
        // Status 1 comes from gone.bmp; the skip alone would leave it at 0.
        QCOMPARE(r.status, 1);
        QCOMPARE(r.lines.size(), 3);
        std::vector<QJsonObject> objects;
        for (const QString& line : r.lines) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
            // Each line must be one complete JSON object on its own.
            QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(), qPrintable(line));
            objects.push_back(document.object());
        }
        QCOMPARE(objects[0]["source"].toString(), in.filePath("a.bmp"));
        QCOMPARE(objects[0]["status"].toString(), QString("OK"));
        QCOMPARE(objects[0]["output"].toString(), out.filePath("a.jpg"));
        // Fields with nothing to say are present as JSON null, not left out; an OK line has a null
        // reason, and a SKIP line a null output.
        QVERIFY(objects[0]["reason"].isNull());
        // outputBytes is the written file's real size, and a skipped entry reports 0.
        QCOMPARE(objects[0]["outputBytes"].toInteger(), QFileInfo(out.filePath("a.jpg")).size());
        // Qt stores every JSON number as a double, so isDouble only checks that milliseconds is a
        // number.
        QVERIFY(objects[0]["milliseconds"].isDouble());
        QCOMPARE(objects[1]["status"].toString(), QString("SKIP"));
        QVERIFY(objects[1]["output"].isNull());
        QCOMPARE(objects[1]["reason"].toString(), QString("output exists"));
        QCOMPARE(objects[1]["outputBytes"].toInteger(), 0);
        QCOMPARE(objects[2]["status"].toString(), QString("FAIL"));
        QCOMPARE(objects[2]["reason"].toString(), QString("no such file"));
    }

    // --recursive walks subfolders (not hidden ones, not through links); with --dest the outputs
    // mirror the tree there, folders made as needed.
    void recursiveWalkMirrorsTheTree()
    {
        test::ProgramFolder program;
        QTemporaryDir in, out, elsewhere;
        for (const char* folder : {"sub/deeper", ".hidden"})
            QVERIFY(QDir(in.path()).mkpath(folder));
        QVERIFY(test::writeImage(test::patternImage(8, 8), elsewhere.filePath("far.bmp"), "BMP"));
        // A symbolic link to a folder outside the tree; far.bmp must not appear, so the walk does
        // not go through it.
        QVERIFY(QFile::link(elsewhere.path(), in.filePath("linked")));
        for (const char* name : {"a.bmp", "sub/b.bmp", "sub/deeper/c.jpg", ".hidden/d.bmp"})
            QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath(name), name[strlen(name) - 1] == 'g' ? "JPG" : "BMP"));
        const CliRun r = runCli({"--recursive", "--dest", out.path(), in.path()}, program.dir.path());
        QCOMPARE(r.status, 0);
        // Files come before the subfolders' files, and sub/deeper/c.bmp shows that the missing
        // folders were made under out. .hidden/d.bmp is left out.
        QCOMPARE(r.lines, (QStringList{"OK " + in.filePath("a.bmp") + " -> " + out.filePath("a.jpg"),
                                       "OK " + in.filePath("sub/b.bmp") + " -> " + out.filePath("sub/b.jpg"),
                                       "OK " + in.filePath("sub/deeper/c.jpg") + " -> " + out.filePath("sub/deeper/c.bmp")}));
        // Without --recursive only the top folder's files count, and --same-folder writes a.jpg
        // beside a.bmp.
        const CliRun flat = runCli({"--same-folder", in.path()}, program.dir.path());
        QCOMPARE(flat.lines, QStringList{"OK " + in.filePath("a.bmp") + " -> " + in.filePath("a.jpg")});
    }

    // A scheduler's array task finds its shard in the environment; every way of naming shard 2 of 3
    // converts the same entries.
    void shardFromTheSchedulersEnvironment_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("option") << QStringList{} << QStringList{"--shard", "2/3"};
        // All three environments name shard 2 of 3. A task ID of 1 with no minimum counts from 0,
        // an ID of 2 with minimum 1 counts from 1, and the Kubernetes index of 1 counts from 0
        // with --shard-count supplying the 3.
        QTest::newRow("Slurm array from 0") << QStringList{"SLURM_ARRAY_TASK_ID=1", "SLURM_ARRAY_TASK_COUNT=3"} << QStringList{};
        QTest::newRow("Slurm array from 1") << QStringList{"SLURM_ARRAY_TASK_ID=2", "SLURM_ARRAY_TASK_MIN=1", "SLURM_ARRAY_TASK_COUNT=3"}
                                            << QStringList{};
        QTest::newRow("Kubernetes indexed job") << QStringList{"JOB_COMPLETION_INDEX=1"} << QStringList{"--shard-count", "3"};
    }
    void shardFromTheSchedulersEnvironment()
    {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, options);
        test::ProgramFolder program;
        QTemporaryDir in, out;
        for (int i = 0; i < 12; ++i)
            QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath(QStringLiteral("p%1.bmp").arg(i)), "BMP"));
        // Skip makes a repeat harmless: the second run finds every output the first wrote and only
        // reports it.
        const QStringList dry{"--on-existing", "skip", "--dest", out.path(), in.path()};
        // The variables are set in this process before the run and removed right after, so neither
        // the byOption run nor later tests see them.
        for (const QString& variable : environment)
            qputenv(variable.section('=', 0, 0).toLatin1(), variable.section('=', 1).toLatin1());
        const CliRun r = runCli(options + dry, program.dir.path());
        for (const QString& variable : environment)
            qunsetenv(variable.section('=', 0, 0).toLatin1());
        QCOMPARE(r.status, 0);
        // Shard 2/3 by option now skips exactly the files the first run wrote. So stripping "SKIP"
        // and " (output exists)" here, and "OK" and the arrow part there, must leave the same
        // source list.
        const CliRun byOption = runCli(QStringList{"--shard", "2/3"} + dry, program.dir.path()); // all skipped now
        QCOMPARE(QString(byOption.out).replace("SKIP ", "").remove(QRegularExpression(" \\(output exists\\)")),
                 QString(r.out).replace("OK ", "").remove(QRegularExpression(" -> [^\n]*")));
        // A shard holds some of the 12 files but not all of them.
        QVERIFY(r.lines.size() > 0 && r.lines.size() < 12);
    }

    void deleteSourceOnlyAfterAVerifiedWrite()
    {
        test::ProgramFolder program;
        QTemporaryDir in;
        QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath("ok.bmp"), "BMP"));
        QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath("self.jpg"), "JPG"));
        QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath("blocked.bmp"), "BMP"));
        QVERIFY(QDir(in.path()).mkdir("blocked.jpg")); // the output path is a folder: the write fails
        // ok.bmp becomes ok.jpg, self.jpg is recompressed onto its own path, and blocked.bmp's
        // output path is a folder.
        const CliRun r = runCli({"--delete-source", "--same-folder", "--jpeg-to", "recompress", in.filePath("ok.bmp"),
                           in.filePath("self.jpg"), in.filePath("blocked.bmp")},
                          program.dir.path());
        // Status 1 from blocked.bmp. The source goes only when its own output was written: ok.bmp
        // is deleted, while self.jpg is its own output and is kept.
        QCOMPARE(r.status, 1);
        QVERIFY(!QFile::exists(in.filePath("ok.bmp")));
        QVERIFY(QFile::exists(in.filePath("ok.jpg")));
        QVERIFY(QFile::exists(in.filePath("self.jpg")));   // rewritten in place, never deleted
        QVERIFY(QFile::exists(in.filePath("blocked.bmp"))); // its output failed
    }

    void settingsComeFromConfigThenOptions()
    {
        test::ProgramFolder program;
        QTemporaryDir in, dest;
        QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath("a.bmp"), "BMP"));
        // Lines 10 (BmpTo) = PNG, 18/19 = chosen folder, 20 = destination.
        QStringList lines{"True", "False", "False", " 80 ", " 0 ", " 0 ", "True", "False", "False", "PNG", "BMP", "BMP", "BMP",
                          " 0 ", " 80 ", " 0 ", " 0 ", "False", "True", dest.path(), "通常"};
        // Ten empty lines pad the file after the last value.
        for (int i = 0; i < 10; ++i)
            lines << "";
        QVERIFY(replaceFile(program.path("config.ini"), crlfText(lines)));
        const QByteArray config = test::fileContents(program.path("config.ini"));
        QVERIFY(!config.isEmpty());
        // With no options, the destination and the BMP target both come from config.ini.
        QCOMPARE(runCli({in.filePath("a.bmp")}, program.dir.path()).status, 0);
        QVERIFY(QFile::exists(dest.filePath("a.png")));
        // An option on the command line wins over config.ini for that one setting; the destination
        // still comes from the file.
        QCOMPARE(runCli({"--bmp-to", "jpeg", in.filePath("a.bmp")}, program.dir.path()).status, 0);
        QVERIFY(QFile::exists(dest.filePath("a.jpg")));
        QCOMPARE(test::fileContents(program.path("config.ini")), config); // read, never written
        // The second file beside it holds the choices config.ini cannot: a BMP becomes WebP.
        QVERIFY(replaceFile(program.path("quirn.ini"), "[batch]\nbmpTo=WebP\nwebpLossless=true\n"));
        QCOMPARE(runCli({in.filePath("a.bmp")}, program.dir.path()).status, 0);
        QVERIFY(QFile::exists(dest.filePath("a.webp")));
        const std::optional<QImage> lossless = LoadPicture(dest.filePath("a.webp"));
        QVERIFY(lossless);
        // Exact pixel equality with the source pattern shows that the WebP was written lossless.
        QCOMPARE(*lossless, test::patternImage(8, 8).convertToFormat(QImage::Format_RGB32));
    }

    // A preset from quirn.ini goes over the batch settings, and every option over the preset, wherever it stands.
    void presetsFromTheTerminal_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("width");
        QTest::newRow("no preset: the batch settings") << QStringList{} << "a.jpg" << 8;
        QTest::newRow("preset") << QStringList{"--preset", "small png"} << "a.png" << 4;
        QTest::newRow("option after it wins") << QStringList{"--preset", "small png", "--bmp-to", "jpeg"} << "a.jpg" << 4;
        // The --resize before the preset still wins, giving width 6 rather than the preset's 4.
        QTest::newRow("option before it wins") << QStringList{"--resize", "6x", "--preset", "small png"} << "a.png" << 6;
        // The name must be given with its leading space, decoded. That preset changes only the
        // target, so the width stays 8.
        QTest::newRow("name with spaces and percent") << QStringList{"--preset", " 100%"} << "a.png" << 8;
    }
    void presetsFromTheTerminal()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, output);
        QFETCH(int, width);
        test::ProgramFolder program;
        QTemporaryDir in, dest;
        QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath("a.bmp"), "BMP"));
        // Preset sections are found by their name= value. The gap from 1 to 3 is fine. The second
        // name is percent-encoded: %20 is a space and %25 is %, so it reads " 100%".
        QVERIFY(replaceFile(program.path("quirn.ini"), "[batch]\nautoOrient=true\n\n"
                                                       "[preset 1]\nname=small png\nbmpTo=PNG\nresize=width\nresizeWidth=4\n\n"
                                                       "[preset 3]\nname=%20100%25\nbmpTo=PNG\n"));
        const CliRun r = runCli(options + QStringList{"--dest", dest.path(), in.filePath("a.bmp")}, program.dir.path());
        QCOMPARE(r.status, 0);
        QCOMPARE(names(dest.path()), QStringList{output});
        QCOMPARE(QImageReader(dest.filePath(output)).size().width(), width);

        const CliRun listed = runCli({"--list-presets"}, program.dir.path());
        QCOMPARE(listed.status, 0);
        // --list-presets prints each decoded name on its own line, in section order.
        QCOMPARE(listed.out, QString("small png\n 100%\n"));
    }

    void unknownPresetConvertsNothing_data()
    {
        QTest::addColumn<QByteArray>("ini");
        // The error must list each known name on its own line.
        QTest::addColumn<QStringList>("named"); // the names the error lists
        QTest::newRow("others known") << QByteArray("[preset 1]\nname=web\n[preset 2]\nname=mail\n")
                                      << QStringList{"web", "mail"};
        // An empty row writes no quirn.ini at all, so the error lists no names.
        QTest::newRow("none known") << QByteArray() << QStringList{};
        QTest::newRow("names compare exactly") << QByteArray("[preset 1]\nname=Web\n") << QStringList{"Web"};
    }
    void unknownPresetConvertsNothing()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, named);
        test::ProgramFolder program;
        QTemporaryDir in, dest;
        QVERIFY(test::writeImage(test::patternImage(8, 8), in.filePath("a.bmp"), "BMP"));
        if (!ini.isEmpty())
            QVERIFY(replaceFile(program.path("quirn.ini"), ini));
        // "web " with a trailing space never matches "web", and "Web" differs from "web" too:
        // names are compared as given, without trimming or case folding.
        const CliRun r = runCli({"--preset", "web ", "--dest", dest.path(), in.filePath("a.bmp")}, program.dir.path());
        QCOMPARE(r.status, 2);
        // An unknown preset is a usage error, so nothing is reported, written or deleted.
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains("no preset \"web \""), qPrintable(r.err));
        for (const QString& name : named)
            QVERIFY2(r.err.contains("\n" + name + "\n"), qPrintable(r.err));
        QCOMPARE(names(dest.path()), QStringList{});
        QCOMPARE(names(in.path()), QStringList{"a.bmp"});
    }

    // PNG to lossless JPEG XL and back through the terminal: libjxl's own decoder reads the source's
    // pixels from the JPEG XL file, and the PNG made from it holds them again.
    void jxlLosslessBothWays()
    {
        test::ProgramFolder program;
        QTemporaryDir in, out, back;
        // Noise leaves a lossless encoder nothing to smooth, so any loss would show as unequal
        // pixels.
        const QImage picture = test::noiseImage(300, 40).convertToFormat(QImage::Format_RGB32);
        QVERIFY(test::writeImage(picture, in.filePath("n.png"), "PNG"));
        QCOMPARE(runCli({"--png-to", "jxl", "--jxl-lossless", "--jxl-effort", "3", "--dest", out.path(), in.filePath("n.png")},
                        program.dir.path()).status, 0);
        // The JPEG XL file is checked with libjxl's own decoder, which does not depend on the
        // program's reading.
        const test::JxlReference jxl = test::decodeJxlReference(test::fileContents(out.filePath("n.jxl")));
        QVERIFY(jxl.ok);
        QCOMPARE(jxl.image.convertToFormat(QImage::Format_RGB32), picture);
        // A JPEG XL source falls under --other-to, and going back to PNG must give the source
        // pixels again.
        QCOMPARE(runCli({"--other-to", "png", "--dest", back.path(), out.filePath("n.jxl")}, program.dir.path()).status, 0);
        QCOMPARE(QImage(back.filePath("n.png")).convertToFormat(QImage::Format_RGB32), picture);
    }

    // Every new source type converts through the terminal; broken and hostile files fail and write nothing.
    void newFormatsConvert_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("output"); // empty: FAIL, nothing written
        QTest::addColumn<QSize>("size");
        // The output column is empty for rows that must fail, and their size column is unused.
        auto row = [](const char* name, const char* source, QStringList options, const char* output, QSize size) {
            QTest::newRow(name) << QString::fromLatin1(source) << options << QString::fromLatin1(output) << size;
        };
        row("TIFF to PNG", "tiff-rgb-strips-quadrants.tif", {"--other-to", "png"}, "tiff-rgb-strips-quadrants.png", {32, 24});
        row("tiled TIFF to JPEG", "tiff-rgb-tiled-zip-quadrants.tif", {"--other-to", "jpeg"}, "tiff-rgb-tiled-zip-quadrants.jpg", {32, 24});
        row("WebP to BMP", "webp-lossy-quadrants.webp", {"--other-to", "bmp"}, "webp-lossy-quadrants.bmp", {32, 24});
        row("HEIC to JPEG", "heif-quadrants.heic", {"--other-to", "jpeg"}, "heif-quadrants.jpg", {32, 24});
        // A rotated source is written upright, so its 24 by 32 output shows the orientation was
        // applied.
        row("turned AVIF to PNG", "avif-quadrants-rotated-90-anticlockwise.avif", {"--other-to", "png"},
            "avif-quadrants-rotated-90-anticlockwise.png", {24, 32});
        row("TIFF to WebP", "tiff-palette-quadrants.tif", {"--other-to", "webp", "--quality", "50"}, "tiff-palette-quadrants.webp", {32, 24});
        row("TIFF to AVIF", "tiff-cmyk-quadrants.tif", {"--other-to", "avif", "--avif-speed", "9"}, "tiff-cmyk-quadrants.avif", {32, 24});
        row("JPEG XL to PNG", "jxl-lossless-quadrants.jxl", {"--other-to", "png"}, "jxl-lossless-quadrants.png", {32, 24});
        row("turned JPEG XL to BMP", "jxl-quadrants-rotated-90-clockwise-with-exif-box.jxl", {"--other-to", "bmp"},
            "jxl-quadrants-rotated-90-clockwise-with-exif-box.bmp", {24, 32});
        row("TIFF to JPEG XL", "tiff-rgb-strips-quadrants.tif", {"--other-to", "jxl", "--jxl-effort", "1"},
            "tiff-rgb-strips-quadrants.jxl", {32, 24});
        // From here on, every row is a broken or oversized-claim file that must fail without
        // writing anything.
        row("truncated JPEG XL", "jxl-truncated-in-codestream.jxl", {"--other-to", "png"}, "", {});
        row("hostile JPEG XL", "jxl-header-claiming-1073741824x1073741824.jxl", {"--other-to", "png"}, "", {});
        row("truncated TIFF", "tiff-truncated-in-pixel-rows.tif", {"--other-to", "png"}, "", {});
        row("hostile TIFF", "tiff-100000x100000-claimed-in-150-bytes.tif", {"--other-to", "png"}, "", {});
        row("truncated WebP", "webp-truncated-in-bitstream.webp", {"--other-to", "png"}, "", {});
        row("hostile WebP", "webp-16383x16383-claimed-in-40-bytes.webp", {"--other-to", "png"}, "", {});
        row("truncated HEIC", "heif-truncated-in-bitstream.heic", {"--other-to", "png"}, "", {});
        row("hostile AVIF", "avif-ispe-60000x60000.avif", {"--other-to", "png"}, "", {});
    }
    void newFormatsConvert()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, options);
        QFETCH(QString, output);
        QFETCH(QSize, size);
        test::ProgramFolder program;
        QTemporaryDir out;
        const QString path = test::fixturesFolder() + "/formats/" + source;
        const CliRun r = runCli(options + QStringList{"--dest", out.path(), path}, program.dir.path());
        // A failure is status 1 with a FAIL line for the source, and the output folder stays
        // empty.
        if (output.isEmpty()) {
            QCOMPARE(r.status, 1);
            QVERIFY2(r.out.startsWith("FAIL " + path + " ("), qPrintable(r.out));
            QCOMPARE(names(out.path()), QStringList{});
            return;
        }
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, "OK " + path + " -> " + out.filePath(output) + "\n");
        QCOMPARE(names(out.path()), QStringList{output});
        // LoadPicture is tried first; if it gives nothing, QImage reads the file instead, and only
        // the size is compared.
        const std::optional<QImage> written = LoadPicture(out.filePath(output));
        const QImage png = written ? *written : QImage(out.filePath(output));
        QCOMPARE(png.size(), size);
    }
};

// QTEST_MAIN builds the application object and runs every slot. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
