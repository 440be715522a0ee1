// tst_convertprocess.cpp — quirn-convert as a process: no window toolkit, setup errors, signals, quiet libraries.
#include <QtTest>

#include <csignal>

#include "imagefiles/codeclibrary.h"
#include "platform/files.h"
#include "testenv.h"

using namespace quirn;

namespace {

QString converter()
{
    return inFolder(test::buildProgramFolder(), QStringLiteral("quirn-convert"));
}

// The environment of a server: no display, no platform plug-in chosen.
QProcessEnvironment headless()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

struct Finished {
    int status = -1;
    QString out;
    QString err;
};

Finished run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.setProcessEnvironment(headless());
    p.start(program, arguments);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

} // namespace

class TestConvertProcess : public QObject {
    Q_OBJECT
private slots:
    void needsNoWindowToolkit()
    {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {converter()});
        QVERIFY(ldd.waitForFinished(30000));
        const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        QVERIFY2(libraries.contains(QLatin1String("libQt6Core")), qPrintable(libraries));
        QVERIFY2(!libraries.contains(QLatin1String("libQt6Widgets")), qPrintable(libraries));

        QTemporaryDir in;
        QVERIFY(test::writeImage(test::patternImage(9, 7), in.filePath("a.bmp"), "BMP"));
        const Finished r = run(converter(), {"--same-folder", in.filePath("a.bmp")});
        QCOMPARE(r.status, 0);
        QVERIFY(QFile::exists(in.filePath("a.jpg")));
    }

    // Without the codec library nothing is converted, and the status says it is the setup, not the files.
    void missingCodecLibraryIsASetupError()
    {
        QTemporaryDir program, in;
        QVERIFY(QFile::copy(converter(), program.filePath("quirn-convert")));
        QVERIFY(test::writeImage(test::patternImage(9, 7), in.filePath("a.bmp"), "BMP"));
        const Finished r = run(program.filePath("quirn-convert"), {"--same-folder", in.filePath("a.bmp")});
        QCOMPARE(r.status, 3);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, QStringLiteral("quirn-convert: the codec library libTransG32.so is missing from ") + program.path()
                            + QStringLiteral("; it must lie beside quirn-convert. Nothing was converted.\n"));
        QCOMPARE(QDir(in.path()).entryList(QDir::Files), QStringList{"a.bmp"});
    }

    // What a picture library says about a file goes into that file's line, never onto the terminal.
    void libraryWarningsBecomeTheReason()
    {
        const QString twelveBit = test::corpusFolder() + QStringLiteral("/libjpeg-turbo/testorig12.jpg");
        if (!QFile::exists(twelveBit))
            QSKIP("the libjpeg-turbo test images are not in the corpus");
        QTemporaryDir out;
        const Finished r = run(converter(), {"--dest", out.path(), "--jpeg-to", "png", twelveBit});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("FAIL ") + twelveBit
                            + QStringLiteral(" (not a picture that can be read: unsupported JPEG data precision 12)\n"));
    }

    // A pipe or a file gets the report lines and nothing on the error stream; a terminal gets the
    // progress line besides (script(1) gives the program one).
    void progressOnlyOnATerminal()
    {
        QTemporaryDir in;
        QVERIFY(test::writeImage(test::patternImage(9, 7), in.filePath("a.bmp"), "BMP"));
        QVERIFY(test::writeImage(test::patternImage(9, 7), in.filePath("b.bmp"), "BMP"));
        const QStringList arguments{"--same-folder", "--on-existing", "overwrite", in.filePath("a.bmp"), in.filePath("b.bmp")};
        const QString report = "OK " + in.filePath("a.bmp") + " -> " + in.filePath("a.jpg") + "\nOK " + in.filePath("b.bmp")
                               + " -> " + in.filePath("b.jpg") + "\n";
        const Finished piped = run(converter(), arguments);
        QCOMPARE(piped.status, 0);
        QCOMPARE(piped.out, report);
        QCOMPARE(piped.err, QString());

        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (script.isEmpty())
            QSKIP("script(1) is not installed (bsdutils)");
        QStringList quoted{converter()};
        quoted += arguments;
        for (QString& a : quoted)
            a = "'" + a + "'";
        // Standard output to the pipe, standard error to the terminal script makes.
        const Finished onTerminal = run(script, {"-qec", quoted.join(' ') + " 2>&1 >/dev/null", "/dev/null"});
        QCOMPARE(onTerminal.status, 0);
        QVERIFY2(onTerminal.out.contains("2/2  100%  0 failed"), qPrintable(onTerminal.out));
        QVERIFY2(!onTerminal.out.contains("OK "), qPrintable(onTerminal.out));
    }

    // Paths from standard input, NUL-separated: the whole list, or shards writing into one destination
    // folder. A shard reads its list twice (the first time for the names that list files' titles give
    // their outputs), so it keeps standard input; here a list file's title clashes with another entry.
    void pathsFromStandardInput_data()
    {
        QTest::addColumn<QStringList>("shards");
        QTest::newRow("whole list") << QStringList{""};
        QTest::newRow("two shards") << QStringList{"1/2", "2/2"};
        QTest::newRow("two shards, the second first") << QStringList{"2/2", "1/2"};
    }
    void pathsFromStandardInput()
    {
        QFETCH(QStringList, shards);
        QTemporaryDir in, out;
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
            QVERIFY(test::writeImage(test::patternImage(9, 7), in.filePath(name), "BMP"));
        QVERIFY(test::writeFile(in.filePath("list.qlf"), crlfText({in.filePath("c.bmp"), "a.bmp"})));
        const QByteArray paths = QFile::encodeName(in.filePath("b.bmp")) + '\0' + QFile::encodeName(in.filePath("a.bmp")) + '\0'
                                 + QFile::encodeName(in.filePath("list.qlf"));
        QStringList lines;
        for (const QString& shard : shards) {
            QStringList arguments{"--dest", out.path(), "--on-existing", "rename", "--files-from", "-", "-0"};
            if (!shard.isEmpty())
                arguments << "--shard" << shard;
            QProcess p;
            p.setProcessEnvironment(headless());
            p.start(converter(), arguments);
            QVERIFY(p.waitForStarted());
            p.write(paths);
            p.closeWriteChannel();
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitCode(), 0);
            lines += QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        }
        QStringList expected{"OK " + in.filePath("b.bmp") + " -> " + out.filePath("b.jpg"),
                             "OK " + in.filePath("a.bmp") + " -> " + out.filePath("a.jpg"),
                             "OK " + in.filePath("c.bmp") + " -> " + out.filePath("a_quirn000.jpg")};
        if (shards.size() > 1) { // the shards' lines in any order
            lines.sort();
            expected.sort();
        }
        QCOMPARE(lines, expected);
    }

    // A stopped run finishes the entries under way, prints their lines and leaves only whole outputs.
    void signalStopsBetweenEntries_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("status");
        QTest::newRow("SIGINT") << int(SIGINT) << 130;
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    }
    void signalStopsBetweenEntries()
    {
        QFETCH(int, signal);
        QFETCH(int, status);
        QTemporaryDir in, out;
        const QImage picture = test::patternImage(900, 700);
        constexpr int count = 60;
        for (int i = 0; i < count; ++i)
            QVERIFY(test::writeImage(picture, in.filePath(QStringLiteral("p%1.bmp").arg(i, 2, 10, QLatin1Char('0'))), "BMP"));

        QProcess p;
        p.setProcessEnvironment(headless());
        p.start(converter(), {"--jobs", "2", "--bmp-to", "png", "--png-level", "2", "--dest", out.path(), in.path()});
        QVERIFY(p.waitForStarted());
        QByteArray printed;
        while (!printed.contains('\n') && p.state() == QProcess::Running) {
            p.waitForReadyRead(10000);
            printed += p.readAllStandardOutput();
        }
        QVERIFY(::kill(pid_t(p.processId()), signal) == 0);
        QVERIFY(p.waitForFinished(60000));
        printed += p.readAllStandardOutput();

        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), status);
        const QStringList lines = QString::fromLocal8Bit(printed).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() > 0 && lines.size() < count, qPrintable(QString::number(lines.size())));
        QStringList written;
        for (int i = 0; i < lines.size(); ++i) {
            const QString name = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
            QCOMPARE(lines[i], QStringLiteral("OK ") + in.filePath(name + ".bmp") + " -> " + out.filePath(name + ".png"));
            written << name + ".png";
        }
        // Exactly the reported outputs, each one whole; no temporary file left behind.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), written);
        for (const QString& name : written)
            QCOMPARE(QImage(out.filePath(name)).convertToFormat(QImage::Format_RGB32), picture.convertToFormat(QImage::Format_RGB32));
        QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains(QStringLiteral("interrupted after %1 of %2").arg(lines.size()).arg(count)));
    }
};

QTEST_MAIN(TestConvertProcess)
#include "tst_convertprocess.moc"
