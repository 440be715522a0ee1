// tst_folderwalk.cpp — the folder keys (order, types, ends, the close question, the recent list) and
// the Delete key moving the file to the desktop's trash.
#include <QDir>
#include <QFile>
#include <QtTest>

#include "mainwindowsession.h"

using namespace quirn;
using namespace quirn::test;

namespace {

const QString kCloseQuestion = QStringLiteral("情報が変更されています。続行しますか？");

QAction* action(const MainWindow* f, const char* name)
{
    return childNamed<QAction>(f, name);
}

// Writes a small picture named `name` into `folder` (its type from the name; types Qt cannot
// write get bytes that load as nothing, which the folder keys walk past all the same).
void writePicture(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("bmp"))
        QVERIFY(writeImage(patternImage(6, 4), path, "BMP"));
    else if (suffix == QLatin1String("jpg"))
        QVERIFY(writeImage(patternImage(6, 4), path, "JPG"));
    else
        QVERIFY(writeFile(path, "not a picture"));
}

// Sets XDG_DATA_HOME and HOME for the test's lifetime, so the trash is one of its own.
struct TrashHome {
    explicit TrashHome(const QString& folder)
        : savedData(qgetenv("XDG_DATA_HOME")), savedHome(qgetenv("HOME"))
    {
        QDir().mkpath(QDir(folder).filePath(QStringLiteral("data")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(folder).filePath(QStringLiteral("data"))));
        qputenv("HOME", QFile::encodeName(folder));
    }
    ~TrashHome()
    {
        qputenv("XDG_DATA_HOME", savedData);
        qputenv("HOME", savedHome);
    }
    QByteArray savedData, savedHome;
};

} // namespace

class TestFolderWalk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreenWarnings(); }

    // Keys: n next (→), p previous (←), f first (Home), l last (End), N PageDown, P PageUp.
    void walk_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("shown"); // the current file after each key
        QTest::newRow("numbers as numbers") << QStringList{"10.bmp", "2.bmp", "1.bmp"} << "1.bmp" << "nn"
                                            << QStringList{"2.bmp", "10.bmp"};
        QTest::newRow("leading zeros") << QStringList{"010.bmp", "9.bmp", "08.bmp"} << "08.bmp" << "nn"
                                       << QStringList{"9.bmp", "010.bmp"};
        QTest::newRow("letter case aside") << QStringList{"b.bmp", "C.bmp", "A.bmp"} << "A.bmp" << "nnpp"
                                           << QStringList{"b.bmp", "C.bmp", "b.bmp", "A.bmp"};
        QTest::newRow("mixed types, others skipped")
            << QStringList{"1.bmp", "2.txt", "3.JPG", "4.psd", "5.tiff", "6", "7.gif"} << "1.bmp" << "nnn"
            << QStringList{"3.JPG", "5.tiff", "7.gif"};
        QTest::newRow("no wrap at the end") << QStringList{"a.bmp", "b.bmp"} << "b.bmp" << "nN"
                                            << QStringList{"b.bmp", "b.bmp"};
        QTest::newRow("no wrap at the start") << QStringList{"a.bmp", "b.bmp"} << "a.bmp" << "pP"
                                              << QStringList{"a.bmp", "a.bmp"};
        QTest::newRow("first and last") << QStringList{"1.bmp", "2.bmp", "3.bmp", "4.bmp"} << "2.bmp" << "lfP"
                                        << QStringList{"4.bmp", "1.bmp", "1.bmp"};
        QTest::newRow("page keys") << QStringList{"1.bmp", "2.bmp", "3.bmp"} << "2.bmp" << "NPP"
                                   << QStringList{"3.bmp", "2.bmp", "1.bmp"};
        QTest::newRow("a name of another type walks on from its place")
            << QStringList{"a.bmp", "b.txt", "c.bmp"} << "b.txt" << "n" << QStringList{"c.bmp"};
    }
    void walk()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QStringList, shown);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        const QString folder = s.env.path(QStringLiteral("photos"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(QDir(folder).filePath(QStringLiteral("0.bmp")))); // a folder is no picture
        for (const QString& name : files)
            writePicture(folder, name);
        f->openPicture(QDir(folder).filePath(start));
        const RecentFiles recent = f->recentFiles();

        QStringList seen;
        for (QChar key : keys) {
            const char* name = key == 'n' || key == 'N' ? "nextPicture"
                               : key == 'p' || key == 'P' ? "previousPicture"
                               : key == 'f'              ? "firstPicture"
                                                         : "lastPicture";
            QAction* a = action(f, name);
            // The page keys are the second shortcut of the same command.
            QCOMPARE(a->shortcuts().size(), key.isUpper() ? 2 : a->shortcuts().size());
            a->trigger();
            seen << QFileInfo(f->currentPath()).fileName();
            QCOMPARE(f->currentTitle(), seen.last());
        }
        QCOMPARE(seen, shown);
        QVERIFY(f->recentFiles() == recent); // walking leaves the recent list alone
        QVERIFY(s.env.prompts.records().empty());
    }

    void keys()
    {
        MainWindowSession s;
        const MainWindow* f = s.form;
        QCOMPARE(action(f, "nextPicture")->shortcuts(), (QList<QKeySequence>{Qt::Key_Right, Qt::Key_PageDown}));
        QCOMPARE(action(f, "previousPicture")->shortcuts(), (QList<QKeySequence>{Qt::Key_Left, Qt::Key_PageUp}));
        QCOMPARE(action(f, "firstPicture")->shortcut(), QKeySequence(Qt::Key_Home));
        QCOMPARE(action(f, "lastPicture")->shortcut(), QKeySequence(Qt::Key_End));
        QCOMPARE(action(f, "moveToTrash")->shortcut(), QKeySequence(Qt::Key_Delete));
    }

    // Leaving a picture with edits that can be undone asks the close question first.
    void closeQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("steps");
        QTest::newRow("No stays") << int(Answer::No) << "a.bmp" << 1;
        QTest::newRow("Yes goes on") << int(Answer::Yes) << "b.bmp" << 0;
    }
    void closeQuestion()
    {
        QFETCH(int, answer);
        QFETCH(QString, after);
        QFETCH(int, steps);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        writePicture(s.env.dir.path(), QStringLiteral("a.bmp"));
        writePicture(s.env.dir.path(), QStringLiteral("b.bmp"));
        f->openPicture(s.env.path(QStringLiteral("a.bmp")));
        QVERIFY(s.edit(0xFF));
        const QImage edited = s.image();
        s.env.prompts.answer(Answer(answer));
        action(f, "nextPicture")->trigger();
        QCOMPARE(s.env.prompts.messages(), QStringList{kCloseQuestion});
        QCOMPARE(s.env.prompts.records()[0].buttons, Buttons::YesNo);
        QCOMPARE(s.env.prompts.records()[0].icon, Icon::Question);
        QCOMPARE(f->currentTitle(), after);
        QCOMPARE(f->undoSteps(), steps);
        if (steps)
            QCOMPARE(s.image(), edited);
    }

    // Delete: the question with the file's name, the file into the trash, the next picture shown
    // (the previous one at the end, none when the folder has no more).
    void trash()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        TrashHome home(s.env.dir.path());
        const QString folder = s.env.path(QStringLiteral("photos"));
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name : {QStringLiteral("1.bmp"), QStringLiteral("2.bmp"), QStringLiteral("3.bmp")})
            writePicture(folder, name);
        const QString trashFiles = s.env.path(QStringLiteral("data/Trash/files"));
        f->openPicture(QDir(folder).filePath(QStringLiteral("2.bmp")));

        s.env.prompts.answer(Answer::No);
        action(f, "moveToTrash")->trigger();
        QCOMPARE(s.env.prompts.messages(), QStringList{"2.bmp\nゴミ箱に移動しますか？"});
        QCOMPARE(s.env.prompts.records()[0].buttons, Buttons::YesNo);
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("2.bmp"))));

        const struct {
            QString shown;      // the current file after the Delete
            QStringList trashed; // what the trash holds then
        } steps[] = {{"3.bmp", {"2.bmp"}}, {"1.bmp", {"2.bmp", "3.bmp"}}, {"", {"1.bmp", "2.bmp", "3.bmp"}}};
        for (const auto& step : steps) {
            s.env.prompts.answer(Answer::Yes);
            action(f, "moveToTrash")->trigger();
            QCOMPARE(QFileInfo(f->currentPath()).fileName(), step.shown);
            QCOMPARE(QDir(trashFiles).entryList(QDir::Files, QDir::Name), step.trashed);
            // The trash knows where each came from, so it can be put back.
            for (const QString& name : step.trashed)
                QVERIFY(QFile::exists(s.env.path(QStringLiteral("data/Trash/info/%1.trashinfo").arg(name))));
        }
        QCOMPARE(f->windowTitle(), QStringLiteral("Quirn"));
        QVERIFY(!saveAction(f)->isEnabled());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
        QVERIFY(s.env.prompts.unexpected().isEmpty());
    }

    // A trash that cannot be written: the user is told, the file and the picture stay.
    void trashFailure()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        // Files where the trash's folders would be, here and where the trash falls back to in the home folder.
        QVERIFY(writeFile(s.env.path(QStringLiteral("data")), "not a folder"));
        QVERIFY(writeFile(s.env.path(QStringLiteral(".local")), "not a folder"));
        TrashHome home(s.env.dir.path());
        writePicture(s.env.dir.path(), QStringLiteral("a.bmp"));
        f->openPicture(s.env.path(QStringLiteral("a.bmp")));
        s.env.prompts.answer(Answer::Yes);
        s.env.prompts.answer(Answer::Ok);
        action(f, "moveToTrash")->trigger();
        QCOMPARE(s.env.prompts.messages(), (QStringList{"a.bmp\nゴミ箱に移動しますか？", "a.bmp\nゴミ箱に移動できませんでした。"}));
        QCOMPARE(s.env.prompts.records()[1].icon, Icon::Warning);
        QVERIFY(QFile::exists(s.env.path(QStringLiteral("a.bmp"))));
        QCOMPARE(f->currentTitle(), QStringLiteral("a.bmp"));
        QCOMPARE(s.image().size(), QSize(6, 4));
    }
};

QTEST_MAIN(TestFolderWalk)
#include "tst_folderwalk.moc"
