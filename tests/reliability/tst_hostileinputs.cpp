// tst_hostileinputs.cpp — hostile and broken picture files through every open path: the loaders, the
// conversion of one file, quirn-convert, the main window's drop and the batch preview and run.
#include <QtTest>

#include <QElapsedTimer>
#include <QImageWriter>

#include <sys/stat.h>
#include <unistd.h>

#include "../batch/batchfixture.h"
#include "../viewer/mainwindowsession.h"
#include "conversion/conversion.h"
#include "conversion/commandline.h"
#include "conversion/listfile.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/pngfile.h"
#include "imagefiles/picturefiles.h"
#include "platform/files.h"
#include "clirun.h"
#include "pictures.h"
#include "testenv.h"

using namespace quirn;
using test::CliRun;
using test::runCli;

namespace {

// The bytes of an ordinary file (a FIFO would block the read); empty for anything else.
QByteArray bytesOf(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

// The whole file of each format, 40 x 30 (the icon 32 x 32).
QByteArray wholeFile(const QString& format)
{
    const QImage picture = test::patternImage(40, 30);
    if (format == QLatin1String("gif"))
    {
        // Four colours in diagonal stripes.
        QList<int> indices;
        for (int i = 0; i < 40 * 30; ++i)
            indices << (i % 40 + i / 40) % 4;
        return test::gifBytes(test::indexedPicture(40, 30, {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)}, indices));
    }
    if (format == QLatin1String("ico"))
        return encoded(test::patternImage(32, 32), "ico");
    return encoded(picture, format.toLatin1().constData());
}

QSize wholeSize(const QString& format)
{
    return format == QLatin1String("ico") ? QSize(32, 32) : QSize(40, 30);
}

// One hostile input: `make` builds it in a folder and returns its path.
struct HostileInput {
    QString (*make)(const QString& folder) = nullptr;
};

QString copyFixture(const QString& folder, const QString& fixture, const QString& name)
{
    const QString path = inFolder(folder, name);
    QFile::copy(test::fixturesFolder() + QLatin1Char('/') + fixture, path);
    return path;
}

QString hostileJpg(const QString& folder)
{
    return inFolder(folder, QStringLiteral("hostile.jpg"));
}

// Every hostile row, and whether it is an existing ordinary file (else it counts as missing).
// Tests run as root, where permissions do not stop a read: the unreadable cases are a dangling symbolic
// link, a path whose folder part is a file, and a FIFO (which would block a reader forever).
void hostileRows()
{
    QTest::addColumn<HostileInput>("input");
    QTest::addColumn<bool>("isFile");
    QTest::newRow("png 65535 x 65535") << HostileInput{[](const QString& folder) {
        return copyFixture(folder, QStringLiteral("png-ihdr-65535x65535.png"), QStringLiteral("huge.png"));
    }} << true;
    QTest::newRow("png sides near 2^32") << HostileInput{[](const QString& folder) {
        return copyFixture(folder, QStringLiteral("png-ihdr-sides-near-2-to-the-32.png"), QStringLiteral("huge.png"));
    }} << true;
    QTest::newRow("bmp 100000 x 100000") << HostileInput{[](const QString& folder) {
        return copyFixture(folder, QStringLiteral("bmp-huge-dimensions.bmp"), QStringLiteral("huge.bmp"));
    }} << true;
    QTest::newRow("gif 65535 x 65535") << HostileInput{[](const QString& folder) {
        return copyFixture(folder, QStringLiteral("gif-huge-screen.gif"), QStringLiteral("huge.gif"));
    }} << true;
    QTest::newRow("jxl 2^30 x 2^30") << HostileInput{[](const QString& folder) {
        return copyFixture(folder, QStringLiteral("formats/jxl-header-claiming-1073741824x1073741824.jxl"),
                           QStringLiteral("huge.jxl"));
    }} << true;
    QTest::newRow("jxl truncated in its codestream") << HostileInput{[](const QString& folder) {
        return copyFixture(folder, QStringLiteral("formats/jxl-truncated-in-codestream.jxl"), QStringLiteral("cut.jxl"));
    }} << true;
    QTest::newRow("jxl garbage after its signature") << HostileInput{[](const QString& folder) {
        return copyFixture(folder, QStringLiteral("formats/jxl-garbage-after-signature.jxl"), QStringLiteral("noise.jxl"));
    }} << true;
    QTest::newRow("zero-byte jpg") << HostileInput{[](const QString& folder) {
        test::writeFile(hostileJpg(folder), {});
        return hostileJpg(folder);
    }} << true;
    QTest::newRow("folder named jpg") << HostileInput{[](const QString& folder) {
        QDir().mkpath(hostileJpg(folder));
        return hostileJpg(folder);
    }} << false;
    QTest::newRow("dangling symlink") << HostileInput{[](const QString& folder) {
        QFile::link(inFolder(folder, QStringLiteral("nowhere.jpg")), hostileJpg(folder));
        return hostileJpg(folder);
    }} << false;
    QTest::newRow("path through a file") << HostileInput{[](const QString& folder) {
        const QString plain = inFolder(folder, QStringLiteral("plain.bmp"));
        test::writeFile(plain, wholeFile(QStringLiteral("bmp")));
        return inFolder(plain, QStringLiteral("inner.jpg"));
    }} << false;
    QTest::newRow("fifo named jpg") << HostileInput{[](const QString& folder) {
        (void)::mkfifo(qPrintable(hostileJpg(folder)), 0600);
        return hostileJpg(folder);
    }} << false;
}

QStringList entriesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

Q_DECLARE_METATYPE(HostileInput)

class TestHostileInputs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(test::buildProgramFolder())); }

    // The loaders refuse quickly, and the conversion reports the failure, writes nothing and keeps
    // the source, even with delete-source on.
    void loadAndConvert_data() { hostileRows(); }
    void loadAndConvert()
    {
        QFETCH(HostileInput, input);
        QFETCH(bool, isFile);
        QTemporaryDir in, out;
        const QString source = input.make(in.path());
        const QByteArray before = bytesOf(source);
        QElapsedTimer timer;
        timer.start();
        Canvas canvas(5, 5);
        QVERIFY(!loadOntoCanvas(canvas, source));
        BatchSettings s;
        s.DeleteSource = true;
        s.SameFolder = false;
        s.DestFolder = out.path();
        const ConversionResult r = convertFile(canvas, source, fileTitle(source), s, {});
        QVERIFY2(timer.elapsed() < 3000, "a refusal took long enough to suggest an allocation or a blocking read");
        QCOMPARE(int(r.outcome), int(isFile ? Outcome::Unreadable : Outcome::Missing));
        QVERIFY(r.failed());
        QVERIFY(!r.sourceDeleted);
        QVERIFY(r.outputPath.isEmpty());
        QCOMPARE(entriesIn(out.path()), QStringList());
        QCOMPARE(fileExists(source), isFile);
        QCOMPARE(bytesOf(source), before);
    }

    // quirn-convert reports the entry as failed between two good ones and goes on.
    void quirnConvert_data() { hostileRows(); }
    void quirnConvert()
    {
        QFETCH(HostileInput, input);
        test::ProgramFolder program;
        QTemporaryDir in, out;
        const QString hostile = input.make(in.path());
        const QString a = in.filePath("a.bmp"), b = in.filePath("b.bmp");
        QVERIFY(test::writeImage(test::patternImage(8, 8), a, "BMP"));
        QVERIFY(test::writeImage(test::patternImage(9, 9), b, "BMP"));
        QVERIFY(writeListFile(in.filePath("list.qlf"), {{a, "a.bmp"}, {hostile, fileTitle(hostile)}, {b, "b.bmp"}}));
        QStringList kept = entriesIn(in.path());
        kept.removeAll("a.bmp");
        kept.removeAll("b.bmp");
        const CliRun r = runCli({"--delete-source", "--dest", out.path(), in.filePath("list.qlf")}, program.dir.path());
        QCOMPARE(r.status, 1);
        QCOMPARE(r.lines.size(), 3);
        QVERIFY2(r.lines[0].startsWith("OK " + a), qPrintable(r.lines[0]));
        QVERIFY2(r.lines[1].startsWith("FAIL " + hostile + " ("), qPrintable(r.lines[1]));
        QVERIFY2(r.lines[2].startsWith("OK " + b), qPrintable(r.lines[2]));
        QCOMPARE(entriesIn(out.path()), (QStringList{"a.jpg", "b.jpg"}));
        QCOMPARE(entriesIn(in.path()), kept); // the good sources deleted, nothing else touched
    }

    // A drop on the main window: nothing shown for a file that cannot be read, no message, and the
    // window opens the next good file as usual. A path that is no ordinary file is not opened at all.
    void mainWindowDrop_data() { hostileRows(); }
    void mainWindowDrop()
    {
        QFETCH(HostileInput, input);
        QFETCH(bool, isFile);
        test::MainWindowSession s;
        QVERIFY(s.start());
        const QString good = s.picture(QStringLiteral("good.bmp"), 30, 20);
        s.form->openDroppedFiles({good});
        QCOMPARE(s.image().size(), QSize(30, 20));
        QTemporaryDir in;
        const QString hostile = input.make(in.path());
        QElapsedTimer timer;
        timer.start();
        s.form->openDroppedFiles({hostile});
        QVERIFY(timer.elapsed() < 3000);
        if (isFile) {
            QCOMPARE(s.form->currentPath(), hostile);
            QVERIFY2(s.image().width() <= 1 && s.image().height() <= 1, "a refused file leaves no picture shown");
        } else {
            QCOMPARE(s.form->currentPath(), good);
            QCOMPARE(s.image().size(), QSize(30, 20));
        }
        QCOMPARE(s.env.prompts.messages(), QStringList());
        s.form->openDroppedFiles({good});
        QCOMPARE(s.form->currentPath(), good);
        QCOMPARE(s.image().size(), QSize(30, 20));
    }

    // The batch window, with the entry brought in by a list file: the preview shows nothing of it (or
    // asks about a missing file), and a run reports it as the one failure while converting the rest.
    void batchPreviewAndRun_data() { hostileRows(); }
    void batchPreviewAndRun()
    {
        QFETCH(HostileInput, input);
        QFETCH(bool, isFile);
        test::BatchFixture f;
        f.showBatch();
        const QString hostile = input.make(f.files.path());
        const QString good = f.picture(QStringLiteral("good.bmp"));
        const QString list = f.path(QStringLiteral("list.qlf"));
        QVERIFY(writeListFile(list, {{good, "good.bmp"}, {hostile, fileTitle(hostile)}}));
        f.prompts().answerFile(list);
        f.batch().openList();
        QCOMPARE(f.listed(), (QStringList{good, hostile}));

        f.press(0);
        QCOMPARE(f.batch().workCanvas().ScaleWidth(), 8);
        if (!isFile)
            f.prompts().answer(Answer::No); // keep the entry
        f.press(1);
        if (isFile) {
            QCOMPARE(f.prompts().messages(), QStringList());
            QCOMPARE(f.batch().workCanvas().ScaleWidth(), 1);
            QCOMPARE(f.batch().workCanvas().ScaleHeight(), 1);
        } else {
            QCOMPARE(f.prompts().messages().size(), 1);
            QVERIFY(f.prompts().messages()[0].contains(QStringLiteral("移動または削除されました")));
        }
        QCOMPARE(f.batch().entryCount(), 2);

        f.prompts().clearRecords();
        f.prompts().answer(Answer::Ok);
        f.batch().convert();
        QCOMPARE(f.prompts().messages().size(), 1);
        const QString reason = isFile ? QStringLiteral("画像として読み込めません") : QStringLiteral("ファイルが見つかりません");
        QCOMPARE(f.prompts().messages()[0], QStringLiteral("変換は終了しましたが、1個のファイルを変換できませんでした。\n")
                                                + hostile + QStringLiteral("（") + reason + QStringLiteral("）"));
        QVERIFY(fileExists(inFolder(f.files.path(), QStringLiteral("good.jpg"))));
    }

    // Files cut short at several points: every loader returns promptly, refusing the file or giving a
    // picture of its full size; the conversion then writes it or reports it unreadable.
    void truncated_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("bytes");
        for (const char* format : {"bmp", "jpeg", "gif", "ico", "png"}) {
            const QByteArray whole = wholeFile(QString::fromLatin1(format));
            const qsizetype n = whole.size();
            QMap<qsizetype, bool> done;
            for (qsizetype cut : {qsizetype(1), qsizetype(6), qsizetype(14), qsizetype(26), qsizetype(60), n / 4, n / 2,
                                  n - 40, n - 2, n - 1}) {
                if (cut > 0 && cut < n && !std::exchange(done[cut], true))
                    QTest::addRow("%s cut at %lld of %lld", format, qlonglong(cut), qlonglong(n))
                        << QString::fromLatin1(format) << whole.left(cut);
            }
            QTest::addRow("%s whole", format) << QString::fromLatin1(format) << whole;
        }
    }
    void truncated()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, bytes);
        QTemporaryDir in, out;
        const QString source = in.filePath("cut." + (format == "jpeg" ? QStringLiteral("jpg") : format));
        QVERIFY(test::writeFile(source, bytes));
        const bool whole = bytes == wholeFile(format);
        QElapsedTimer timer;
        timer.start();
        Canvas canvas(5, 5);
        const bool loaded = loadOntoCanvas(canvas, source);
        if (loaded)
            QCOMPARE(QSize(canvas.ScaleWidth(), canvas.ScaleHeight()), wholeSize(format));
        if (whole)
            QVERIFY(loaded);

        BatchSettings s;
        s.SameFolder = false;
        s.DestFolder = out.path();
        s.JpegTo = s.PngTo = Target::Bmp;
        s.BmpTo = Target::Png;
        const ConversionResult r = convertFile(canvas, source, fileTitle(source), s, {});
        QVERIFY(timer.elapsed() < 3000);
        QCOMPARE(int(r.outcome), int(loaded ? Outcome::Written : Outcome::Unreadable));
        if (loaded) {
            QCOMPARE(QImage(r.outputPath).size(), wholeSize(format));
            QCOMPARE(entriesIn(out.path()).size(), 1);
        } else {
            QCOMPARE(entriesIn(out.path()), QStringList());
        }
        QCOMPARE(bytesOf(source), bytes);
    }

    // One half-cut file of each format, dropped on the main window in turn and previewed in the batch
    // window: no message, and a picture either of its full size or none at all.
    void truncatedThroughWindows()
    {
        test::MainWindowSession s;
        QVERIFY(s.start());
        test::BatchFixture f;
        f.showBatch();
        QStringList cut;
        QList<QSize> full;
        for (const QString format : {"bmp", "jpeg", "gif", "ico", "png"}) {
            const QByteArray whole = wholeFile(format);
            cut << f.textFile("half." + (format == "jpeg" ? QStringLiteral("jpg") : format), whole.left(whole.size() / 2));
            full << wholeSize(format);
        }
        f.batch().addDropped(cut);
        QCOMPARE(f.batch().entryCount(), 5);
        for (int i = 0; i < cut.size(); ++i) {
            s.form->openDroppedFiles({cut[i]});
            QCOMPARE(s.form->currentPath(), cut[i]);
            const QSize shown = s.image().size();
            QVERIFY2(shown == full[i] || (shown.width() <= 1 && shown.height() <= 1), qPrintable(cut[i]));
            f.press(i);
            const QSize previewed(f.batch().workCanvas().ScaleWidth(), f.batch().workCanvas().ScaleHeight());
            QVERIFY2(previewed == full[i] || previewed == QSize(1, 1), qPrintable(cut[i]));
        }
        QCOMPARE(s.env.prompts.messages(), QStringList());
        QCOMPARE(f.prompts().messages(), QStringList());
    }

    // A file listed while it existed and deleted before its turn: the run reports it and converts the
    // others; quirn-convert does the same with a list file.
    void deletedBetweenListingAndConverting()
    {
        test::BatchFixture f;
        f.showBatch();
        const QString a = f.picture(QStringLiteral("a.bmp")), b = f.picture(QStringLiteral("b.bmp")),
                      c = f.picture(QStringLiteral("c.bmp"));
        f.batch().addDropped({a, b, c});
        QCOMPARE(f.batch().entryCount(), 3);
        QVERIFY(QFile::remove(b));
        f.prompts().answer(Answer::Ok);
        f.batch().convert();
        QCOMPARE(f.prompts().messages(),
                 QStringList{QStringLiteral("変換は終了しましたが、1個のファイルを変換できませんでした。\n") + b
                             + QStringLiteral("（ファイルが見つかりません）")});
        QVERIFY(fileExists(f.path(QStringLiteral("a.jpg"))));
        QVERIFY(!QFile::exists(f.path(QStringLiteral("b.jpg"))));
        QVERIFY(fileExists(f.path(QStringLiteral("c.jpg"))));

        test::ProgramFolder program;
        QTemporaryDir out;
        const QString list = f.path(QStringLiteral("list.qlf"));
        QVERIFY(writeListFile(list, f.batch().entries()));
        QVERIFY(QFile::remove(c));
        const CliRun r = runCli({"--dest", out.path(), list}, program.dir.path());
        QCOMPARE(r.status, 1);
        QCOMPARE(r.lines.size(), 3);
        QVERIFY(r.lines[0].startsWith("OK " + a));
        QVERIFY(r.lines[1].startsWith("FAIL " + b));
        QVERIFY(r.lines[2].startsWith("FAIL " + c));
        QCOMPARE(entriesIn(out.path()), QStringList{"a.jpg"});
    }
};

QTEST_MAIN(TestHostileInputs)
#include "tst_hostileinputs.moc"
