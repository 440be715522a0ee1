// tst_settingslocation.cpp — config.ini beside the program while its folder takes files, else in the user's folder.
#include <QtTest>

#include "conversion/configfile.h"
#include "mainwindowsession.h"
#include "platform/files.h"

using namespace quirn;
using test::MainWindowSession;

namespace {

// Makes a folder refuse new files for the test's duration, as an installed program folder does for
// a user. Root may write anywhere, so the folder is made immutable rather than read-only.
class LockedFolder {
public:
    explicit LockedFolder(const QString& path) : path_(path) { locked_ = QProcess::execute("chattr", {"+i", path_}) == 0; }
    ~LockedFolder()
    {
        if (locked_)
            QProcess::execute("chattr", {"-i", path_});
    }
    bool locked() const { return locked_; }

private:
    QString path_;
    bool locked_ = false;
};

// The user's configuration folder, pointed at a temporary folder for the test.
struct UserConfigFolder {
    UserConfigFolder() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path())); }
    ~UserConfigFolder() { qunsetenv("XDG_CONFIG_HOME"); }
    QString config() const { return dir.filePath("quirn/config.ini"); }
    QTemporaryDir dir;
};

} // namespace

class TestSettingsLocation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::quietOffscreenWarnings(); }

    void readAndWritePaths_data()
    {
        QTest::addColumn<bool>("folderTakesFiles");
        QTest::addColumn<bool>("shippedConfig");
        QTest::addColumn<bool>("ownConfig");
        QTest::addColumn<QString>("readFrom"); // "program" or "user"
        QTest::addColumn<QString>("writeTo");
        QTest::newRow("portable, first run") << true << false << false << "program" << "program";
        QTest::newRow("portable with its file") << true << true << true << "program" << "program";
        QTest::newRow("installed, first run") << false << false << false << "user" << "user";
        QTest::newRow("installed with a shipped file") << false << true << false << "program" << "user";
        QTest::newRow("installed, the user's file written") << false << true << true << "user" << "user";
    }
    void readAndWritePaths()
    {
        QFETCH(bool, folderTakesFiles);
        QFETCH(bool, shippedConfig);
        QFETCH(bool, ownConfig);
        QFETCH(QString, readFrom);
        QFETCH(QString, writeTo);
        UserConfigFolder user;
        QTemporaryDir program;
        const QString shipped = program.filePath("config.ini");
        if (shippedConfig)
            QVERIFY(test::writeFile(shipped, "shipped"));
        if (ownConfig) {
            QVERIFY(QDir().mkpath(QFileInfo(user.config()).path()));
            QVERIFY(test::writeFile(user.config(), "own"));
        }
        std::optional<LockedFolder> lock;
        if (!folderTakesFiles) {
            lock.emplace(program.path());
            if (!lock->locked())
                QSKIP("this file system cannot make a folder refuse files (chattr)");
        }
        const SettingsLocation location = settingsLocation(program.path());
        QCOMPARE(location.readPath, readFrom == "program" ? shipped : user.config());
        QCOMPARE(location.writePath, writeTo == "program" ? shipped : user.config());
        QCOMPARE(QDir(program.path()).entryList(QDir::Files | QDir::Hidden), shippedConfig ? QStringList{"config.ini"} : QStringList{});
    }

    // An installed copy keeps its settings and recent files across runs in the user's folder, and
    // writes nothing beside itself.
    void installedCopyKeepsSettingsInTheUsersFolder()
    {
        UserConfigFolder user;
        QByteArray written;
        {
            MainWindowSession first;
            LockedFolder lock(first.env.dir.path());
            if (!lock.locked())
                QSKIP("this file system cannot make a folder refuse files (chattr)");
            QVERIFY(first.start());
            first.form->close();
            QCOMPARE(first.ended, 1);
            written = test::fileContents(user.config());
        }
        QCOMPARE(splitLines(written).size(), kConfigLines);

        // A recent entry added to the user's file shows in the next run's menu.
        QStringList lines = splitLines(written);
        lines[21] = "/pictures/cat.bmp";
        lines[22] = "cat.bmp";
        QVERIFY(replaceFile(user.config(), crlfText(lines)));
        MainWindowSession second;
        LockedFolder lock(second.env.dir.path());
        QVERIFY(second.start());
        QVERIFY(test::recentAction(second.form, 0)->isVisible());
        QCOMPARE(test::recentAction(second.form, 0)->text(), QStringLiteral("cat.bmp"));
        QCOMPARE(QDir(second.env.dir.path()).entryList({"config.ini"}, QDir::Files), QStringList());
    }
};

QTEST_MAIN(TestSettingsLocation)
#include "tst_settingslocation.moc"
