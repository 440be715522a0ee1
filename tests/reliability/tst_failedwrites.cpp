// tst_failedwrites.cpp — outputs that cannot be written: the output folder removed or replaced by a
// file, a file size limit, and a disk that is really full. The run goes on, reports the failure with
// its reason, deletes no source and leaves no half-written output or temporary file behind.
#include <QtTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include <sys/resource.h>

#include "../batch/batchfixture.h"
#include "conversion/conversion.h"
#include "batch/conversionprogressdialog.h"
#include "batch/conversionrun.h"
#include "conversion/commandline.h"
#include "batch/batchsettingsdialog.h"
#include "conversion/listfile.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/webpfile.h"
#include "platform/files.h"
#include "clirun.h"
#include "testenv.h"

using namespace quirn;

namespace {

// Everything in a folder, hidden temporary files included, with each file's bytes.
QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> out;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        out[name] = test::fileContents(inFolder(folder, name));
    return out;
}

using test::CliRun;
using test::FileSizeLimit;
using test::runCli;

constexpr rlim_t kFullDiskBytes = 4096;

// What goes wrong with the output folder.
enum class Fault { FolderRemoved, FolderReplacedByFile, DiskFull };

// Makes the fault happen to `dest`; a removed folder is moved aside to `aside` so that what was
// written before can still be checked.
void sabotage(Fault fault, const QString& dest, const QString& aside)
{
    if (fault == Fault::DiskFull)
        return;
    QDir().rename(dest, aside);
    if (fault == Fault::FolderReplacedByFile) {
        QFile f(dest);
        if (f.open(QIODevice::WriteOnly))
            f.write("a file where the folder was");
    }
}

// No temporary file of the codec library or of the BMP writer is left in `folder`.
bool noTemporaryFiles(const QString& folder)
{
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.startsWith(QLatin1String(".quirn-")) || name.contains(QRegularExpression(QStringLiteral("\\.[A-Za-z0-9]{6}$"))))
            return false;
    }
    return true;
}

// The batch window's run over its list, with a fault made after the first entry's conversion.
class SabotagedHost : public BatchRunHost {
public:
    SabotagedHost(BatchWindow& batch, std::function<void()> afterFirst) : batch_(batch), afterFirst_(std::move(afterFirst)) {}
    QWidget* batchWindow() override { return &batch_; }
    int entryCount() const override { return batch_.entryCount(); }
    QString entryPath(int i) const override { return batch_.entryPath(i); }
    QString entryTitle(int i) const override { return batch_.entryTitle(i); }
    // The window's own job, one entry at a time so the fault lands before the second one starts.
    RunOutcome convertEntries(const RunHooks& hooks) override
    {
        ConversionJob job = batch_.conversionJob();
        job.jobs = 1;
        RunHooks sabotaged = hooks;
        sabotaged.reported = [&](int index, const TimedResult& timed) {
            hooks.reported(index, timed);
            if (index == 0)
                afterFirst_();
        };
        return runConversions(job, sabotaged);
    }
    void setLastOutputPath(const QString&) override {}
    void markConverted() override { batch_.setListConverted(true); }
    bool deleteSource() override { return false; }
    void clearList() override {}

private:
    BatchWindow& batch_;
    std::function<void()> afterFirst_;
};

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestFailedWrites : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(CodecLibrary::instance().load(test::buildProgramFolder()));
        FileSizeLimit probe(kFullDiskBytes);
        QVERIFY2(probe.active(), "the file size limit cannot be set here");
    }

    // One file, each writer, each fault, delete-source on. A file already at the output path (the
    // overwrite policy) survives a full disk unchanged.
    void oneFile_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("output");
        QTest::addColumn<Fault>("fault");
        const std::pair<const char*, const char*> writers[] = {{"p.jpg", "p.bmp"}, {"p.bmp", "p.jpg"}, {"p.gif", "p.png"}};
        for (const auto& [source, output] : writers) {
            QTest::addRow("%s folder removed", output) << source << output << Fault::FolderRemoved;
            QTest::addRow("%s folder replaced by a file", output) << source << output << Fault::FolderReplacedByFile;
            QTest::addRow("%s disk full", output) << source << output << Fault::DiskFull;
        }
    }
    void oneFile()
    {
        QFETCH(QString, source);
        QFETCH(QString, output);
        QFETCH(Fault, fault);
        QTemporaryDir in, out;
        const QString src = in.filePath(source);
        const QImage picture = test::patternImage(300, 200);
        if (source.endsWith("gif"))
            QVERIFY(test::writeImage(picture, in.filePath("p.bmp"), "BMP") && QFile::rename(in.filePath("p.bmp"), src));
        else
            QVERIFY(test::writeImage(picture, src, source.endsWith("jpg") ? "JPG" : "BMP"));
        const QByteArray sourceBytes = test::fileContents(src);
        const QString dest = out.filePath("dest"), aside = out.filePath("aside");
        QVERIFY(QDir().mkpath(dest));

        BatchSettings s;
        s.BmpTo = Target::Jpeg;
        s.JpegTo = Target::Bmp;
        s.OtherTo = Target::Png;
        s.DeleteSource = true;
        s.SameFolder = false;
        s.DestFolder = dest;
        Canvas canvas;
        {
            // The output written in full is larger than the disk has room for.
            QTemporaryDir scratch;
            BatchSettings probe = s;
            probe.DeleteSource = false;
            probe.DestFolder = scratch.path();
            const ConversionResult full = convertFile(canvas, src, source, probe, {});
            QCOMPARE(full.outcome, Outcome::Written);
            QVERIFY(QFileInfo(full.outputPath).size() > qint64(kFullDiskBytes));
        }
        if (fault == Fault::DiskFull)
            QVERIFY(replaceFile(inFolder(dest, output), "the old output"));
        sabotage(fault, dest, aside);
        const QMap<QString, QByteArray> outBefore = contents(out.path());
        const QMap<QString, QByteArray> destBefore = contents(dest);

        ConversionResult r;
        {
            std::optional<FileSizeLimit> limit;
            if (fault == Fault::DiskFull)
                limit.emplace(kFullDiskBytes);
            r = convertFile(canvas, src, source, s, {});
        }
        QCOMPARE(r.outcome, Outcome::WriteFailed);
        QVERIFY(r.failed());
        QVERIFY(!r.reason.isEmpty());
        QVERIFY(!r.sourceDeleted);
        QCOMPARE(test::fileContents(src), sourceBytes);
        QCOMPARE(contents(out.path()), outBefore);
        QCOMPARE(contents(dest), destBefore); // the old output intact, no temporary file
        QVERIFY(noTemporaryFiles(in.path()));
    }

    // Every writer on a disk that fills up says "disk full", from a source read by rows (PNG) and from
    // one read whole (a lossless WebP), and leaves the old output and no temporary file.
    void everyWriterSaysDiskFull_data()
    {
        QTest::addColumn<Target>("target");
        QTest::addColumn<QString>("output");
        const std::tuple<Target, const char*, const char*> writers[] = {{Target::Bmp, "BMP", "n.bmp"},
                                                                        {Target::Jpeg, "JPEG", "n.jpg"},
                                                                        {Target::Png, "PNG", "n.png"},
                                                                        {Target::WebP, "WebP", "n.webp"},
                                                                        {Target::Avif, "AVIF", "n.avif"},
                                                                        {Target::Jxl, "JPEG XL", "n.jxl"}};
        for (const auto& [target, name, output] : writers)
            QTest::addRow("%s", name) << target << output;
    }
    void everyWriterSaysDiskFull()
    {
        QFETCH(Target, target);
        QFETCH(QString, output);
        for (const bool byRows : {true, false}) {
            QTemporaryDir in, out;
            const QString source = byRows ? QStringLiteral("n.png") : QStringLiteral("n.webp");
            if (byRows)
                QVERIFY(test::writeImage(test::noiseImage(320, 240), in.filePath(source), "PNG"));
            else
                QVERIFY(SaveWebp(test::noiseImage(320, 240), in.filePath(source), {90, true}));
            const test::SmallDisk disk(out.path(), 16);
            if (!disk.mounted())
                QSKIP("a small file system cannot be mounted here (needs root)");
            const QString old = out.filePath(output);
            QVERIFY(replaceFile(old, "the old output"));

            BatchSettings s;
            s.PngTo = target == Target::Png ? Target::Recompress : target;
            s.OtherTo = target;
            s.OnExisting = ExistingPolicy::Overwrite;
            s.SameFolder = false;
            s.DestFolder = out.path();
            s.DeleteSource = true;
            Canvas canvas;
            const ConversionResult r = convertFile(canvas, in.filePath(source), source, s, {});
            QCOMPARE(r.outcome, Outcome::WriteFailed);
            QCOMPARE(r.reason, QStringLiteral("could not write ") + old + QStringLiteral(": disk full"));
            QVERIFY(!r.sourceDeleted);
            QVERIFY(fileExists(in.filePath(source)));
            QCOMPARE(test::fileContents(old), QByteArray("the old output"));
            QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{output});
        }
    }

    // A JPEG transcoded to JPEG XL is written through the same temporary file: a full disk says so too.
    void transcodedJpegSaysDiskFull()
    {
        QTemporaryDir in, out;
        QVERIFY(test::writeImage(test::noiseImage(320, 240), in.filePath("n.jpg"), "JPG"));
        const test::SmallDisk disk(out.path(), 16);
        if (!disk.mounted())
            QSKIP("a small file system cannot be mounted here (needs root)");
        const QString old = out.filePath("n.jxl");
        QVERIFY(replaceFile(old, "the old output"));
        BatchSettings s;
        s.JpegTo = Target::Jxl;
        s.SameFolder = false;
        s.DestFolder = out.path();
        Canvas canvas;
        const ConversionResult r = convertFile(canvas, in.filePath("n.jpg"), "n.jpg", s, {});
        QCOMPARE(r.outcome, Outcome::WriteFailed);
        QCOMPARE(r.reason, QStringLiteral("could not write ") + old + QStringLiteral(": disk full"));
        QCOMPARE(test::fileContents(old), QByteArray("the old output"));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"n.jxl"});
    }

    // quirn-convert on a full disk: the large picture fails, the small ones around it are written and
    // their sources deleted; the large source stays. Sequential and parallel.
    void quirnConvertFullDisk_data()
    {
        QTest::addColumn<QString>("jobs");
        QTest::newRow("one job") << "1";
        QTest::newRow("four jobs") << "4";
    }
    void quirnConvertFullDisk()
    {
        QFETCH(QString, jobs);
        test::ProgramFolder program;
        QTemporaryDir in, out;
        QStringList sources;
        for (const char* name : {"a.bmp", "big.bmp", "c.bmp", "d.bmp"}) {
            const bool big = QByteArray(name) == "big.bmp";
            sources << in.filePath(name);
            QVERIFY(test::writeImage(test::patternImage(big ? 300 : 4, big ? 200 : 4), sources.back(), "BMP"));
        }
        const QByteArray bigBytes = test::fileContents(sources[1]);
        QVERIFY(replaceFile(out.filePath("big.png"), "the old output"));
        CliRun r;
        {
            FileSizeLimit limit(kFullDiskBytes);
            QVERIFY(limit.active());
            r = runCli(QStringList{"--jobs", jobs, "--delete-source", "--bmp-to", "png", "--dest", out.path()} + sources,
                       program.dir.path());
        }
        QCOMPARE(r.status, 1);
        QCOMPARE(r.lines.size(), 4);
        QVERIFY2(r.lines[0].startsWith("OK " + sources[0]), qPrintable(r.lines[0]));
        QVERIFY2(r.lines[1].startsWith("FAIL " + sources[1] + " ("), qPrintable(r.lines[1]));
        QVERIFY2(r.lines[2].startsWith("OK " + sources[2]), qPrintable(r.lines[2]));
        QVERIFY2(r.lines[3].startsWith("OK " + sources[3]), qPrintable(r.lines[3]));
        QCOMPARE(QDir(in.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.bmp"});
        QCOMPARE(test::fileContents(sources[1]), bigBytes);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"a.png", "big.png", "c.png", "d.png"}));
        QCOMPARE(test::fileContents(out.filePath("big.png")), QByteArray("the old output"));
        QCOMPARE(QImage(out.filePath("d.png")).size(), QSize(4, 4));
    }

    // quirn-convert with its output folder taken away after the first output appeared: the rest are
    // reported as failures and keep their sources; nothing half-written is left anywhere.
    void quirnConvertFolderGoneMidRun_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("folder removed") << Fault::FolderRemoved;
        QTest::newRow("folder replaced by a file") << Fault::FolderReplacedByFile;
    }
    void quirnConvertFolderGoneMidRun()
    {
        QFETCH(Fault, fault);
        test::ProgramFolder program;
        QTemporaryDir in, out;
        QStringList sources;
        for (int i = 0; i < 5; ++i) {
            sources << in.filePath(QStringLiteral("p%1.bmp").arg(i));
            // The later pictures are large enough that the watcher, however late a busy machine wakes
            // it, takes the folder away before the last one is written.
            QVERIFY(test::writeImage(test::patternImage(i == 0 ? 4 : 2000, i == 0 ? 4 : 1500), sources.back(), "BMP"));
        }
        const QMap<QString, QByteArray> sourcesBefore = contents(in.path());
        const QString dest = out.filePath("dest"), aside = out.filePath("aside");
        QVERIFY(QDir().mkpath(dest));
        // Watches for the first entry to end (its output there, its source deleted) and takes the
        // folder away at once.
        std::atomic<bool> stop{false}, done{false};
        std::thread watcher([&] {
            while (!stop && (!QFileInfo::exists(inFolder(dest, QStringLiteral("p0.jpg"))) || QFileInfo::exists(sources[0])))
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (!stop)
                sabotage(fault, dest, aside);
            done = true;
        });
        const CliRun r = runCli(QStringList{"--jobs", "1", "--delete-source", "--dest", dest} + sources, program.dir.path());
        stop = true;
        watcher.join();
        QVERIFY(done);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.lines.size(), 5);
        QVERIFY2(r.lines[0].startsWith("OK " + sources[0]), qPrintable(r.lines[0]));
        QVERIFY2(r.lines[4].startsWith("FAIL " + sources[4] + " ("), qPrintable(r.lines[4]));
        for (int i = 0; i < 5; ++i) {
            const QString name = QStringLiteral("p%1.jpg").arg(i);
            if (r.lines[i].startsWith("OK ")) {
                QVERIFY(!QFile::exists(sources[i]));
                QVERIFY(!QImage(inFolder(aside, name)).isNull());
            } else {
                QVERIFY2(r.lines[i].startsWith("FAIL " + sources[i] + " ("), qPrintable(r.lines[i]));
                QCOMPARE(test::fileContents(sources[i]), sourcesBefore[QFileInfo(sources[i]).fileName()]);
                QVERIFY(!QFile::exists(inFolder(aside, name)));
            }
        }
        QVERIFY(noTemporaryFiles(aside));
        QVERIFY(noTemporaryFiles(out.path()));
        if (fault == Fault::FolderReplacedByFile)
            QCOMPARE(test::fileContents(dest), QByteArray("a file where the folder was"));
        else
            QVERIFY(!QFileInfo::exists(dest));
    }

    // The batch window's run: the fault comes after the first entry; the end message names the
    // entries that failed, and the sources stay.
    void batchRunFaultMidRun_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("folder removed") << Fault::FolderRemoved;
        QTest::newRow("folder replaced by a file") << Fault::FolderReplacedByFile;
        QTest::newRow("disk full") << Fault::DiskFull;
    }
    void batchRunFaultMidRun()
    {
        QFETCH(Fault, fault);
        test::BatchFixture f;
        f.showBatch();
        const QString a = f.picture(QStringLiteral("a.bmp"), "BMP", test::patternImage(4, 4));
        const QString b = f.picture(QStringLiteral("b.bmp"), "BMP", test::patternImage(300, 200));
        const QString c = f.picture(QStringLiteral("c.bmp"), "BMP", test::patternImage(300, 200));
        f.batch().addDropped({a, b, c});
        const QString dest = f.folder(QStringLiteral("dest")), aside = f.path(QStringLiteral("aside"));
        BatchSettings s = f.settings().settings();
        s.SameFolder = false;
        s.DestFolder = dest;
        s.DeleteSource = true;
        QVERIFY(f.settings().setSettings(s));
        const QByteArray bBytes = test::fileContents(b), cBytes = test::fileContents(c);

        std::unique_ptr<FileSizeLimit> limit;
        SabotagedHost host(f.batch(), [&] {
            if (fault == Fault::DiskFull)
                limit = std::make_unique<FileSizeLimit>(kFullDiskBytes);
            else
                sabotage(fault, dest, aside);
        });
        f.prompts().answer(Answer::Ok);
        const RunReport report = ConversionRun(f.forms->services(), *f.forms->conversionProgressDialog(), host).run();
        limit.reset();
        QCOMPARE(report.processed, 3);
        QCOMPARE(int(report.failures.size()), 2);
        QCOMPARE(f.prompts().messages(),
                 QStringList{QStringLiteral("変換は終了しましたが、2個のファイルを変換できませんでした。\n") + b
                             + QStringLiteral("（書き込めません）\n") + c + QStringLiteral("（書き込めません）")});
        QCOMPARE(test::fileContents(b), bBytes);
        QCOMPARE(test::fileContents(c), cBytes);
        const QString written = fault == Fault::DiskFull ? dest : aside;
        QCOMPARE(QDir(written).entryList(QDir::Files | QDir::Hidden), QStringList{"a.jpg"});
        QVERIFY(noTemporaryFiles(f.files.path()));
    }
};

QTEST_MAIN(TestFailedWrites)
#include "tst_failedwrites.moc"
