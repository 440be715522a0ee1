// tst_sizes.cpp — several output sizes in one run: each as its own run writes it, one decode, names, clashes.
#include <QtTest>

#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>

#include "clirun.h"
#include "conversion/conversion.h"
#include "conversion/sizelist.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/picturefiles.h"
#include "platform/files.h"
#include "testenv.h"

using namespace quirn;
using test::CliRun;
using test::runCli;

namespace {

// The file names in a folder, sorted.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QImage readRgb(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Writes the source a row names into `folder` and returns its path.
QString writeSource(const QString& kind, const QString& folder)
{
    const QImage picture = test::patternImage(64, 48);
    if (kind == "rgb.png" || kind == "photo.jpg" || kind == "photo.bmp") {
        const char* format = kind.endsWith("png") ? "PNG" : kind.endsWith("bmp") ? "BMP" : "JPG";
        return test::writeImage(picture, folder + "/" + kind, format) ? folder + "/" + kind : QString();
    }
    if (kind == "alpha.png") {
        QImage alpha = picture.convertToFormat(QImage::Format_ARGB32);
        for (int x = 0; x < alpha.width(); ++x)
            alpha.setPixel(x, 7, qRgba(10, 200, 30, x * 4));
        return test::writeImage(alpha, folder + "/" + kind, "PNG") ? folder + "/" + kind : QString();
    }
    // A photo stored on its side, turned upright on the way.
    const QString path = folder + "/" + kind;
    return QFile::copy(test::fixturesFolder() + "/orientation/" + kind, path) ? path : QString();
}

} // namespace

class TestSizes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(test::buildProgramFolder())); }

    // Every size of a run with several is the file a run at that size alone writes, byte for byte (no size
    // here is small enough for a JPEG to shrink on load alone), under its own name.
    void eachSizeIsWhatItsOwnRunWrites_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("sizes");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("names");
        const QStringList toPng{"--png-to", "recompress", "--jpeg-to", "png", "--bmp-to", "png"};
        const QStringList toJpeg{"--png-to", "jpeg", "--jpeg-to", "recompress", "--bmp-to", "jpeg"};
        QTest::newRow("PNG, streamed") << "rgb.png" << "40,20x,x10" << toPng
                                       << QStringList{"rgb.png", "rgb_20x.png", "rgb_x10.png"};
        QTest::newRow("JPEG to JPEG") << "photo.jpg" << "50%,20x20,30" << toJpeg
                                      << QStringList{"photo.jpg", "photo_20x20.jpg", "photo_30.jpg"};
        QTest::newRow("BMP to WebP") << "photo.bmp" << "32,12" << QStringList{"--bmp-to", "webp"}
                                     << QStringList{"photo.webp", "photo_12.webp"};
        // Transparency takes the whole picture's way; the first size keeps the picture as it is, so the
        // filter's work on it must not reach the picture the later sizes are resampled from.
        QTest::newRow("alpha PNG, whole picture, a size kept, filtered")
            << "alpha.png" << "100,24" << (toPng + QStringList{"--filter", "negative"})
            << QStringList{"alpha.png", "alpha_24.png"};
        QTest::newRow("enlarged") << "rgb.png" << "80,10%" << (toPng + QStringList{"--enlarge"})
                                  << QStringList{"rgb.png", "rgb_10%.png"};
        QTest::newRow("boxes filled from an anchor, a side fitted")
            << "rgb.png" << "30x30,16x9,20" << (toPng + QStringList{"--fill", "--anchor", "top-left"})
            << QStringList{"rgb.png", "rgb_16x9.png", "rgb_20.png"};
        QTest::newRow("turned upright") << "orientation-6.jpg" << "20,x8" << toPng
                                        << QStringList{"orientation-6.png", "orientation-6_x8.png"};
        QTest::newRow("mosaic filter") << "photo.jpg" << "33,17" << (toPng + QStringList{"--filter", "mosaic"})
                                       << QStringList{"photo.png", "photo_17.png"};
        QTest::newRow("template naming the size")
            << "rgb.png" << "40,20" << (toPng + QStringList{"--name", "{size}-{name}-{w}x{h}"})
            << QStringList{"20-rgb-20x15.png", "40-rgb-40x30.png"};
        QTest::newRow("template without the size")
            << "rgb.png" << "40,20" << (toPng + QStringList{"--name", "{name}_{n:02}", "--start", "7"})
            << QStringList{"rgb_07.png", "rgb_07_20.png"};
    }
    void eachSizeIsWhatItsOwnRunWrites()
    {
        QFETCH(QString, source);
        QFETCH(QString, sizes);
        QFETCH(QStringList, options);
        QFETCH(QStringList, names);
        test::ProgramFolder program;
        QTemporaryDir dir;
        const QString path = writeSource(source, dir.path());
        QVERIFY(!path.isEmpty());
        QVERIFY(QDir(dir.path()).mkdir("all"));
        const CliRun all = runCli(QStringList{"--resize", sizes, "--dest", dir.filePath("all"), path} + options,
                                  program.dir.path());
        QVERIFY2(all.status == 0, qPrintable(all.out + all.err));
        QCOMPARE(namesIn(dir.filePath("all")), names);
        QCOMPARE(all.lines.size(), 1);

        // Each size alone, named as the run with all of them names it (a template's {size} and {w} follow).
        const std::vector<ResizeSettings> list = *parseResizeList(sizes, kMaxOutputSizes);
        QStringList reported;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const QString alone = dir.filePath(QStringLiteral("alone%1").arg(k));
            QVERIFY(QDir().mkdir(alone));
            QStringList own = options;
            const qsizetype name = own.indexOf("--name");
            if (name >= 0) {
                BatchSettings named;
                named.NameTemplate = own[name + 1];
                own[name + 1] = sizedName(own[name + 1], k, list[k], named);
            }
            // A size that is no box is fitted, as --fill leaves it; alone, it takes no --fill.
            if (list[k].mode != ResizeMode::Box && own.contains("--fill"))
                own = own.mid(0, own.indexOf("--fill"));
            const CliRun one = runCli(QStringList{"--resize", resizeLabel(list[k]), "--dest", alone, path} + own,
                                      program.dir.path());
            QVERIFY2(one.status == 0, qPrintable(one.out + one.err));
            const QStringList written = namesIn(alone);
            QCOMPARE(written.size(), 1);
            // Without a template a later size's name ends in its label.
            const QString expected = name >= 0 || k == 0
                                         ? written[0]
                                         : QFileInfo(written[0]).completeBaseName() + "_" + resizeLabel(list[k]) + "."
                                               + QFileInfo(written[0]).suffix();
            QVERIFY2(QFile::exists(dir.filePath("all/" + expected)), qPrintable(expected));
            QVERIFY2(test::fileContents(dir.filePath("all/" + expected)) == test::fileContents(alone + "/" + written[0]),
                     qPrintable(expected));
            reported << dir.filePath("all/" + expected);
        }
        // The line lists every output, size by size.
        QCOMPARE(all.lines[0], "OK " + path + " -> " + reported.join(", "));
    }

    // A JPEG is decoded once, at the fraction the largest size allows; every size is resampled from that
    // picture, never from a smaller size and never from a decode of its own.
    void largestSizeShrinksOnLoadForAll()
    {
        test::ProgramFolder program;
        QTemporaryDir dir;
        const QString path = dir.filePath("big.jpg");
        QVERIFY(test::writeImage(test::patternImage(1600, 1200), path, "JPG"));
        QVERIFY(QDir(dir.path()).mkdir("out"));
        const CliRun run = runCli({"--resize", "400,100", "--jpeg-to", "png", "--dest", dir.filePath("out"), path},
                                  program.dir.path());
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        // 1600 × 1200 decodes at a half for 400 (at an eighth for 100 alone); 100 × 75 comes from that half.
        QCOMPARE(jpegShrinkFor(QSize(1600, 1200), QSize(400, 300)), 2);
        for (const QSize size : {QSize(400, 300), QSize(100, 75)}) {
            Canvas half;
            QVERIFY(loadOntoCanvas(half, path, [](int, int) { return 2; }));
            QCOMPARE(half.constImage().size(), QSize(800, 600));
            QVERIFY(uprightAndResize(half, 1, size));
            QCOMPARE(readRgb(dir.filePath(size.width() == 400 ? "out/big.png" : "out/big_100.png")), half.constImage());
        }
    }

    // What stands in the destination before the run, against the clash policy: each size is settled on
    // its own, the entry fails at an output it cannot write (what was written before stays), and the
    // source goes only once every size was written.
    void clashesAndFailuresSizeBySize_data()
    {
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QStringList>("existing"); // "name" a file, "name/" a folder in the way
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<bool>("sourceDeleted");
        QTest::newRow("nothing there") << "overwrite" << QStringList{} << int(Outcome::Written)
                                       << QStringList{"p.png", "p_20.png", "p_10.png"} << true;
        QTest::newRow("skip a later size") << "skip" << QStringList{"p_20.png"} << int(Outcome::Written)
                                           << QStringList{"p.png", "p_10.png"} << false;
        QTest::newRow("skip every size") << "skip" << QStringList{"p.png", "p_20.png", "p_10.png"} << int(Outcome::Skipped)
                                         << QStringList{} << false;
        QTest::newRow("rename a later size") << "rename" << QStringList{"p_20.png"} << int(Outcome::Written)
                                             << QStringList{"p.png", "p_20_quirn000.png", "p_10.png"} << true;
        QTest::newRow("overwrite an older output") << "overwrite" << QStringList{"p_10.png"} << int(Outcome::Written)
                                                   << QStringList{"p.png", "p_20.png", "p_10.png"} << true;
        QTest::newRow("a folder in a later size's way") << "overwrite" << QStringList{"p_20.png/"} << int(Outcome::WriteFailed)
                                                        << QStringList{"p.png"} << false;
    }
    void clashesAndFailuresSizeBySize()
    {
        QFETCH(QString, policy);
        QFETCH(QStringList, existing);
        QFETCH(int, outcome);
        QFETCH(QStringList, outputs);
        QFETCH(bool, sourceDeleted);
        QTemporaryDir dir;
        const QString source = dir.filePath("p.png");
        QVERIFY(test::writeImage(test::patternImage(64, 48), source, "PNG"));
        QVERIFY(QDir(dir.path()).mkdir("out"));
        for (const QString& name : existing)
            QVERIFY(name.endsWith('/') ? QDir(dir.filePath("out")).mkdir(name.chopped(1))
                                       : test::writeFile(dir.filePath("out/" + name), "older"));
        BatchSettings s;
        s.PngTo = Target::Recompress;
        s.SameFolder = false;
        s.DestFolder = dir.filePath("out");
        s.DeleteSource = true;
        s.OnExisting = policy == "skip" ? ExistingPolicy::Skip : policy == "rename" ? ExistingPolicy::Rename : ExistingPolicy::Overwrite;
        s.Resize = *parseResizeGeometry("40");
        s.MoreSizes = *parseResizeList("20,10", kMaxOutputSizes);
        Canvas canvas;
        const ConversionResult r = convertFile(canvas, source, "p.png", s, EffectOptions{});
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.streamed, r.outcome != Outcome::Skipped); // every size took the rows of one read
        QStringList written;
        for (const QString& output : r.outputs)
            written << QFileInfo(output).fileName();
        QCOMPARE(written, outputs);
        QCOMPARE(r.outputPath, r.outcome == Outcome::Written ? r.outputs.value(0) : QString());
        for (const QString& name : outputs)
            QCOMPARE(readRgb(dir.filePath("out/" + name)).width(), name.contains("_20") ? 20 : name.contains("_10") ? 10 : 40);
        // What the run did not write is as it was.
        for (const QString& name : existing)
            if (!name.endsWith('/') && !outputs.contains(name))
                QCOMPARE(test::fileContents(dir.filePath("out/" + name)), QByteArray("older"));
        QCOMPARE(r.sourceDeleted, sourceDeleted);
        QCOMPARE(QFile::exists(source), !sourceDeleted);
        if (r.failed())
            QVERIFY2(r.reason.contains("p_20.png"), qPrintable(r.reason));
    }

    // Lists quirn-convert refuses before anything is written.
    void badListsAreUsageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("a size twice") << QStringList{"--resize", "800,320,800"} << "names 800 twice";
        QTest::newRow("the same size spelt twice") << QStringList{"--resize", "50%,50.0%"} << "names 50% twice";
        QTest::newRow("too many") << QStringList{"--resize", "9,8,7,6,5,4,3,2,1"} << "at most 8";
        QTest::newRow("an empty item") << QStringList{"--resize", "800,,320"} << "is empty";
        QTest::newRow("a trailing comma") << QStringList{"--resize", "800,"} << "is empty";
        QTest::newRow("a bad item") << QStringList{"--resize", "800,big"} << "\"big\"";
        QTest::newRow("fill without a first box") << QStringList{"--resize", "800,600x600", "--fill"} << "--fill needs a box";
    }
    void badListsAreUsageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        test::ProgramFolder program;
        QTemporaryDir dir;
        QVERIFY(test::writeImage(test::patternImage(20, 10), dir.filePath("a.png"), "PNG"));
        const CliRun run = runCli(arguments + QStringList{"--png-to", "jpeg", dir.filePath("a.png")}, program.dir.path());
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
        QCOMPARE(namesIn(dir.path()), QStringList{"a.png"});
    }

    // --json gives the first output as "output", all of them as "outputs", and their bytes together.
    void jsonListsEveryOutput()
    {
        test::ProgramFolder program;
        QTemporaryDir dir;
        QVERIFY(test::writeImage(test::patternImage(64, 48), dir.filePath("a.png"), "PNG"));
        const CliRun run = runCli({"--json", "--resize", "40,20", "--png-to", "jpeg", dir.filePath("a.png")}, program.dir.path());
        QCOMPARE(run.status, 0);
        const QJsonObject line = QJsonDocument::fromJson(run.lines.value(0).toUtf8()).object();
        QCOMPARE(line["output"].toString(), dir.filePath("a.jpg"));
        QCOMPARE(line["outputs"].toVariant().toStringList(), (QStringList{dir.filePath("a.jpg"), dir.filePath("a_20.jpg")}));
        QCOMPARE(line["outputBytes"].toInteger(), QFileInfo(dir.filePath("a.jpg")).size() + QFileInfo(dir.filePath("a_20.jpg")).size());
    }
};

QTEST_MAIN(TestSizes)
#include "tst_sizes.moc"
