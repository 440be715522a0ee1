// tst_runplan.cpp — runs on several threads give the files, lines and status of the run in list order.
#include <QtTest>

#include <cstring>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "conversion/runplan.h"
#include "imagefiles/codeclibrary.h"
#include "platform/files.h"
#include "clirun.h"
#include "testenv.h"

using namespace quirn;
using test::CliRun;
using test::runCli;

namespace {

// Every file under `root` with its bytes, by path relative to root.
QMap<QString, QByteArray> tree(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), test::fileContents(path));
    }
    return files;
}

// The modification time of every file under `root`, in milliseconds, by path relative to root.
QMap<QString, qint64> times(const QString& root)
{
    QMap<QString, qint64> found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        found.insert(QDir(root).relativeFilePath(path), QFileInfo(path).lastModified().toMSecsSinceEpoch());
    }
    return found;
}

std::vector<int> waitsOf(const WaitPlan& plan, std::size_t entry)
{
    return {plan[entry].begin(), plan[entry].end()};
}

// A small folder whose names collide across types and letter case, a list over it with an entry
// listed twice and sources that are other entries' outputs, and random routing and policies: all
// drawn from one seed, so a failing row is repeated by its number.
struct Scenario {
    struct File {
        QString name;
        QByteArray bytes;
    };
    std::vector<File> files;         // in the folder "in"
    QList<QPair<QString, QString>> entries; // list: name in "in", title
    QStringList options;             // destination "out" or the source folder; "ROOT" stands for the run's folder

    explicit Scenario(unsigned seed)
    {
        std::mt19937 random(seed);
        auto pick = [&](const QStringList& from) { return from[int(random() % unsigned(from.size()))]; };
        const QStringList stems{"a", "A", "b", "a_quirn000", "a_3"};
        const QStringList types{"bmp", "jpg", "png", "JPG"};
        const int fileCount = 2 + int(random() % 5);
        QStringList names;
        for (int i = 0; i < fileCount; ++i) {
            const QString name = pick(stems) + "." + pick(types);
            if (names.contains(name))
                continue;
            names << name;
            const QString type = name.section('.', -1).toUpper();
            const char* format = type == "BMP" ? "BMP" : type == "PNG" ? "PNG" : "JPG";
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            test::patternImage(3 + int(random() % 9), 2 + i).save(&buffer, format);
            // Now and then a photo with an EXIF orientation, turned upright on the way.
            if (std::strcmp(format, "JPG") == 0 && random() % 3 == 0) {
                QFile tagged(test::fixturesFolder() + QStringLiteral("/orientation/orientation-%1.jpg").arg(1 + random() % 8));
                if (tagged.open(QIODevice::ReadOnly))
                    bytes = tagged.readAll();
            }
            files.push_back({name, bytes});
        }
        const int entryCount = 2 + int(random() % 5);
        for (int i = 0; i < entryCount; ++i) {
            // Mostly the folder's files, now and then a name no file has yet (another entry may write it).
            const QString name = random() % 5 == 0 ? pick(stems) + "." + pick(types) : pick(names);
            const QString title = random() % 4 == 0 ? pick(names) : name;
            entries.append({name, title});
        }
        options << "--bmp-to" << pick({"jpeg", "png"}) << "--jpeg-to" << pick({"bmp", "png", "recompress"}) << "--png-to"
                << pick({"bmp", "jpeg", "recompress"}) << "--on-existing" << pick({"overwrite", "rename", "skip"})
                << "--filter" << pick({"none", "negative", "emboss"});
        if (random() % 2)
            options << "--delete-source";
        if (random() % 3 == 0) {
            // Now and then several sizes, whose later outputs ("a_3") may be other entries' files.
            const QString geometry = pick({"4", "5x", "x3", "6x4", "50%", "12.5%", "150%", "4,3", "6x4,3", "50%,x3,5x"});
            options << "--resize" << geometry;
            if (random() % 2)
                options << "--enlarge";
            // A box now and then filled, cut at an anchor.
            if (geometry.startsWith("6x4") && random() % 2)
                options << "--fill" << "--anchor" << pick({"centre", "top-left", "bottom", "right"});
        }
        const unsigned where = random() % 3;
        if (where == 0)
            options << "--same-folder";
        else
            options << "--dest" << (where == 1 ? "ROOT/out" : "ROOT/in");
        // Now and then a size limit, with every output a JPEG: some files fit it, some fail and write nothing.
        if (random() % 4 == 0)
            options << "--max-size" << pick({"1", "700", "2K"}) << "--bmp-to" << "jpeg" << "--jpeg-to" << "recompress"
                    << "--png-to" << "jpeg";
        if (random() % 4 == 0)
            options << "--keep-dates";
        // Now and then names from a template: numbered, sized, or one name for all that clash.
        if (random() % 3 == 0) {
            options << "--name" << pick({"{name}_{n:02}", "x{n}", "{name}-{w}x{h}", "a", "{n}{name}"});
            if (random() % 2)
                options << "--start" << pick({"0", "9", "99"});
        }
    }

    bool keepsDates() const { return options.contains("--keep-dates"); }

    struct Result {
        int status = -1;
        QString lines;
        QMap<QString, QByteArray> files;
        QMap<QString, qint64> times; // with --keep-dates: the sources' times, each set apart, where outputs took them
    };

    // Lays out the folder under `root` and returns the command line for it.
    QStringList prepare(const QString& root) const
    {
        QDir(root).mkpath("in");
        QDir(root).mkpath("out");
        for (std::size_t i = 0; i < files.size(); ++i) {
            const QString path = root + "/in/" + files[i].name;
            test::writeFile(path, files[i].bytes);
            std::filesystem::last_write_time(
                std::filesystem::path(path.toStdU16String()),
                std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1500000000 + 3600 * qint64(i)))));
        }
        QStringList list;
        for (const auto& [name, title] : entries)
            list << root + "/in/" + name << title;
        test::writeFile(root + "/list.qlf", crlfText(list));
        QStringList arguments{root + "/list.qlf"};
        for (const QString& option : options)
            arguments << QString(option).replace("ROOT", root);
        return arguments;
    }

    static Result collect(const QString& root, int status, const QString& lines)
    {
        QMap<QString, QByteArray> files = tree(root);
        files.remove("list.qlf"); // holds the run's own folder
        files.remove("paths.txt");
        QMap<QString, qint64> stamps = times(root);
        stamps.remove("list.qlf");
        stamps.remove("paths.txt");
        return {status, QString(lines).replace(root, "ROOT"), files, stamps};
    }

    Result run(const QString& programFolder, int jobs) const
    {
        QTemporaryDir root;
        const CliRun r = runCli(QStringList{"--jobs", QString::number(jobs)} + prepare(root.path()), programFolder, randomPauses);
        return collect(root.path(), r.status, r.out);
    }

    // The list split into `n` shards run at once, as n machines sharing the folder would; the lines
    // are those of all shards, in list order.
    // `viaPathList`: the list file is named in a --files-from list rather than on the command line.
    Result runShards(const QString& programFolder, int n, bool viaPathList) const
    {
        QTemporaryDir root;
        QStringList arguments = prepare(root.path());
        if (viaPathList) {
            test::writeFile(root.filePath("paths.txt"), QFile::encodeName(arguments[0]) + "\n");
            arguments[0] = root.filePath("paths.txt");
            arguments.prepend("--files-from");
        }
        std::vector<CliRun> runs(std::size_t(n), CliRun{});
        std::vector<std::thread> machines;
        for (int k = 0; k < n; ++k)
            machines.emplace_back([&, k] {
                runs[std::size_t(k)] = runCli(QStringList{"--jobs", "2", "--shard", QStringLiteral("%1/%2").arg(k + 1).arg(n)} + arguments,
                                              programFolder, randomPauses);
            });
        for (std::thread& machine : machines)
            machine.join();
        int status = 0;
        QStringList lines;
        for (const CliRun& r : runs) {
            status = std::max(status, r.status);
            lines += r.lines;
        }
        // Back into list order: each line starts with its status and source, and a source listed
        // twice gives its lines in list order within its own shard.
        QStringList ordered;
        for (const auto& [name, title] : entries) {
            const QString source = root.path() + "/in/" + name;
            const auto it = std::find_if(lines.begin(), lines.end(), [&](const QString& line) {
                return line.section(' ', 1, 1) == source;
            });
            if (it == lines.end())
                return collect(root.path(), -1, "no line for " + source);
            ordered << *it;
            lines.erase(it);
        }
        return collect(root.path(), status, ordered.join('\n') + '\n');
    }

    static void randomPauses(ConversionStep)
    {
        // Random pauses between read, write and delete give a wrong order every chance to show.
        thread_local std::mt19937 pauses(std::random_device{}());
        std::this_thread::sleep_for(std::chrono::microseconds(pauses() % 1500));
    }
};

} // namespace

class TestRunPlan : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(CodecLibrary::instance().load(test::buildProgramFolder())); }

    // Which earlier entry the second of two entries waits for. Expectations by hand: the entries'
    // files (source, possible outputs) meet or they do not.
    void entriesWaitOnlyWhenTheirFilesMeet_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("policy");
        QTest::addColumn<bool>("sameFolder");
        QTest::addColumn<bool>("waits");
        // Default routing: BMP -> JPEG, JPEG -> BMP, PNG -> BMP.
        QTest::newRow("unrelated files") << "x/a.bmp" << "x/b.bmp" << "overwrite" << true << false;
        QTest::newRow("same file twice") << "x/a.bmp" << "x/a.bmp" << "overwrite" << true << true;
        QTest::newRow("second reads the first's output") << "x/a.bmp" << "x/a.jpg" << "overwrite" << true << true;
        QTest::newRow("names differ in case only") << "x/a.bmp" << "x/A.JPG" << "overwrite" << true << true;
        QTest::newRow("both write one output") << "x/a.png" << "x/a.jpg" << "overwrite" << true << true;
        QTest::newRow("same name in two folders") << "x/a.bmp" << "y/a.bmp" << "overwrite" << true << false;
        QTest::newRow("same title into one destination") << "x/a.bmp" << "y/a.bmp" << "overwrite" << false << true;
        QTest::newRow("numbered name of a renaming entry") << "x/a.bmp" << "x/a_quirn004.jpg" << "rename" << true << true;
        QTest::newRow("numbered-looking name, no renaming") << "x/a.bmp" << "x/a_quirn004.jpg" << "overwrite" << true << false;
        QTest::newRow("output is a numbered name of the other") << "x/a_quirn000.bmp" << "x/a.png" << "rename" << true << true;
        QTest::newRow("other extension, no meeting") << "x/a.jpg" << "x/a.gif" << "rename" << true << false;
    }
    void entriesWaitOnlyWhenTheirFilesMeet()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, policy);
        QFETCH(bool, sameFolder);
        QFETCH(bool, waits);
        QTemporaryDir root;
        BatchSettings settings;
        settings.OnExisting = policy == "rename" ? ExistingPolicy::Rename : ExistingPolicy::Overwrite;
        settings.OtherTo = Target::Png;
        settings.SameFolder = sameFolder;
        settings.DestFolder = root.filePath("dest");
        const EntryList entries{{root.filePath(first), fileTitle(first)}, {root.filePath(second), fileTitle(second)}};
        const WaitPlan plan = planWaits(entries, settings);
        QVERIFY(plan[0].empty());
        QCOMPARE(waitsOf(plan, 1), waits ? std::vector<int>{0} : std::vector<int>{});
    }

    // Entries are packed (folders by number, names in shared blocks) and read back exactly as added.
    void entriesReadBackAsAdded_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subfolder");
        QTest::newRow("in a folder") << "/pics/2019/猫.jpg" << "猫.jpg" << "";
        QTest::newRow("title of its own") << "/pics/a.jpg" << "b.jpg" << "";
        QTest::newRow("empty title") << "/pics/a.jpg" << "" << "";
        QTest::newRow("no folder") << "a.jpg" << "a.jpg" << "";
        QTest::newRow("at the root") << "/a.jpg" << "a.jpg" << "";
        QTest::newRow("folder only") << "/pics/" << "" << "";
        QTest::newRow("subfolder") << "/pics/2019/05/a.jpg" << "a.jpg" << "2019/05";
        QTest::newRow("name longer than a block") << "/pics/" + QString(300000, 'n') + ".jpg" << "t.jpg" << "";
    }
    void entriesReadBackAsAdded()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(QString, subfolder);
        EntryList entries;
        // Neighbours in the same folder and block, before and after, stay as they were.
        for (int i = 0; i < 3; ++i)
            entries.push_back({QStringLiteral("/pics/n%1.png").arg(i), QStringLiteral("n%1.png").arg(i)});
        entries.push_back({path, title, subfolder});
        entries.push_back({"/pics/after.bmp", "after.bmp", "x"});
        QCOMPARE(entries.size(), std::size_t(5));
        const ConversionEntry back = entries[3];
        QCOMPARE(back.path, path);
        QCOMPARE(back.title, title);
        QCOMPARE(back.subfolder, subfolder);
        QCOMPARE(entries[2].path, QStringLiteral("/pics/n2.png"));
        QCOMPARE(entries[4].path, QStringLiteral("/pics/after.bmp"));
        QCOMPARE(entries[4].title, QStringLiteral("after.bmp"));
        QCOMPARE(entries[4].subfolder, QStringLiteral("x"));
    }

    // A folder reached through a link is the folder itself.
    void linkedFolderIsTheSameFolder()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("real"));
        QVERIFY(QFile::link(root.filePath("real"), root.filePath("link")));
        BatchSettings settings;
        const EntryList entries{{root.filePath("real/a.bmp"), "a.bmp"}, {root.filePath("link/a.jpg"), "a.jpg"}};
        QCOMPARE(waitsOf(planWaits(entries, settings), 1), std::vector<int>{0});
    }

    // Two entries whose files meet fall into one shard for any number of shards, though each
    // machine chooses from the names alone. Titles (from list files) link their names.
    void entriesThatMeetShareAShard_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("firstTitle");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("secondTitle");
        QTest::addColumn<bool>("sameFolder");
        // Default routing: BMP -> JPEG, JPEG -> BMP, PNG -> BMP; "dest" is the destination folder.
        QTest::newRow("names differ in case only") << "x/Photo.bmp" << "Photo.bmp" << "x/PHOTO.jpg" << "PHOTO.jpg" << true;
        QTest::newRow("numbered name of a renaming entry") << "x/a.bmp" << "a.bmp" << "x/a_quirn004.jpg" << "a_quirn004.jpg" << true;
        QTest::newRow("numbered name of a numbered name") << "x/a_quirn000.bmp" << "a_quirn000.bmp" << "x/a_quirn000_quirn001.jpg"
                                                          << "a_quirn000_quirn001.jpg" << true;
        QTest::newRow("same title from two folders") << "x/a.bmp" << "a.bmp" << "y/a.bmp" << "a.bmp" << false;
        QTest::newRow("title names the other's output") << "x/a.bmp" << "b.bmp" << "y/B.bmp" << "B.bmp" << false;
        QTest::newRow("other reads the titled output") << "x/a.bmp" << "B.bmp" << "dest/b.jpg" << "b.jpg" << false;
        QTest::newRow("one source under two titles") << "x/a.bmp" << "p.bmp" << "x/a.bmp" << "q.bmp" << false;
    }
    void entriesThatMeetShareAShard()
    {
        QFETCH(QString, first);
        QFETCH(QString, firstTitle);
        QFETCH(QString, second);
        QFETCH(QString, secondTitle);
        QFETCH(bool, sameFolder);
        QTemporaryDir root;
        BatchSettings settings;
        settings.OnExisting = ExistingPolicy::Rename;
        settings.SameFolder = sameFolder;
        settings.DestFolder = root.filePath("dest");
        const ConversionEntry a{root.filePath(first), firstTitle}, b{root.filePath(second), secondTitle};
        QCOMPARE(waitsOf(planWaits(EntryList{a, b}, settings), 1), std::vector<int>{0}); // they do meet
        for (int shards : {2, 3, 5, 7, 16, 100}) {
            ShardChooser chooser(settings, shards);
            chooser.link(a.path, a.title);
            chooser.link(b.path, b.title);
            QCOMPARE(chooser.shardOf(b.path, b.title), chooser.shardOf(a.path, a.title));
        }
    }

    // A later size's output ("a_3.jpg" at sizes 4 and 3) is a file like any other: an entry that reads it or
    // writes that name waits for the entry whose later size writes it, and the two share a shard.
    void laterSizesMeetOtherEntries_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("nameTemplate");
        QTest::addColumn<bool>("waits");
        // Default routing: BMP -> JPEG, JPEG -> BMP, PNG -> BMP.
        QTest::newRow("reads a later size's output") << "x/a.bmp" << "x/a_3.jpg" << "" << true;
        QTest::newRow("source is read, then written at a later size") << "x/a_3.jpg" << "x/a.bmp" << "" << true;
        QTest::newRow("first size of one, later size of the other") << "x/a_3.png" << "x/a.jpg" << "" << true;
        QTest::newRow("later names apart") << "x/a.bmp" << "x/b_3.jpg" << "" << false;
        QTest::newRow("template, later size ends in its label") << "x/a.bmp" << "x/a_3.jpg" << "{name}" << true;
        QTest::newRow("template naming the size") << "x/a.bmp" << "x/3a.jpg" << "{size}{name}" << true;
        QTest::newRow("template, sizes apart") << "x/a.bmp" << "x/4b.jpg" << "{size}{name}" << false;
    }
    void laterSizesMeetOtherEntries()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, nameTemplate);
        QFETCH(bool, waits);
        QTemporaryDir root;
        BatchSettings settings;
        settings.Resize = *parseResizeGeometry("4");
        settings.MoreSizes = {*parseResizeGeometry("3")};
        settings.NameTemplate = nameTemplate;
        const ConversionEntry a{root.filePath(first), fileTitle(first)}, b{root.filePath(second), fileTitle(second)};
        const EntryList entries{a, b};
        QCOMPARE(waitsOf(planWaits(entries, settings, planNames(entries, settings)), 1),
                 waits ? std::vector<int>{0} : std::vector<int>{});
        if (!waits)
            return;
        for (int shards : {2, 3, 5, 7, 16, 100}) {
            ShardChooser chooser(settings, shards);
            chooser.link(a.path, a.title);
            chooser.link(b.path, b.title);
            QCOMPARE(chooser.shardOf(b.path, b.title), chooser.shardOf(a.path, a.title));
        }
    }

    void generatedListsGiveTheSameResultsOnAnyNumberOfThreads_data()
    {
        QTest::addColumn<unsigned>("seed");
        for (unsigned seed = 1; seed <= 300; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void generatedListsGiveTheSameResultsOnAnyNumberOfThreads()
    {
        QFETCH(unsigned, seed);
        static test::ProgramFolder program;
        const Scenario scenario(seed);
        const Scenario::Result inOrder = scenario.run(program.dir.path(), 1);
        QVERIFY2(inOrder.status == 0 || inOrder.status == 1, qPrintable(inOrder.lines));
        for (int jobs : {2, 4}) {
            const Scenario::Result parallel = scenario.run(program.dir.path(), jobs);
            QCOMPARE(parallel.lines, inOrder.lines);
            QCOMPARE(parallel.status, inOrder.status);
            QCOMPARE(parallel.files.keys(), inOrder.files.keys());
            QVERIFY(parallel.files == inOrder.files);
            if (scenario.keepsDates())
                QVERIFY(parallel.times == inOrder.times);
        }
    }

    // Shards on several machines over one shared folder: together exactly the whole run, no name
    // written twice (a collision would leave a different file or a different numbered name).
    void shardsTogetherGiveTheWholeRun_data() { generatedListsGiveTheSameResultsOnAnyNumberOfThreads_data(); }
    void shardsTogetherGiveTheWholeRun()
    {
        QFETCH(unsigned, seed);
        static test::ProgramFolder program;
        const Scenario scenario(seed);
        const Scenario::Result whole = scenario.run(program.dir.path(), 1);
        const Scenario::Result shards = scenario.runShards(program.dir.path(), 3, seed % 2 == 0);
        QCOMPARE(shards.lines, whole.lines);
        QCOMPARE(shards.status, whole.status);
        QCOMPARE(shards.files.keys(), whole.files.keys());
        QVERIFY(shards.files == whole.files);
        if (scenario.keepsDates())
            QVERIFY(shards.times == whole.times);
    }
};

QTEST_MAIN(TestRunPlan)
#include "tst_runplan.moc"
