// tst_listfile.cpp — list files: exact bytes written, pairs read back, odd and damaged contents.
#include <QtTest>

#include "conversion/listfile.h"
#include "platform/files.h"
#include "testenv.h"

using namespace quirn;

// Registers QList<ListEntry> with Qt's meta-type system so decode_data can hold it as a column and
// QFETCH can read it back.
Q_DECLARE_METATYPE(QList<ListEntry>)

class TestListFile : public QObject {
    Q_OBJECT
private slots:
    void twoEntriesAreFourCrLfLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("two.qlf"));
        // The first entry holds a non-ASCII character, so its expected bytes must come from
        // toSystem8Bit rather than UTF-8. The second entry is plain ASCII and appears as written
        // in the expected bytes.
        const QList<ListEntry> entries = {{QStringLiteral("/pics/猫.jpg"), QStringLiteral("猫.jpg")},
                                          {QStringLiteral("/pics/b.png"), QStringLiteral("b.png")}};
        QVERIFY(writeListFile(path, entries));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Each entry becomes two lines in list order, the path first and then the title, and each
        // line ends with CR LF.
        const QByteArray expected = toSystem8Bit(QStringLiteral("/pics/猫.jpg")) + "\r\n"
                                    + toSystem8Bit(QStringLiteral("猫.jpg")) + "\r\n/pics/b.png\r\nb.png\r\n";
        QCOMPARE(bytes, expected);
        // These three counts together show there are 4 CR LF pairs and no bare CR or LF anywhere
        // else, for example inside a converted name.
        QCOMPARE(bytes.count("\r\n"), 4);
        QCOMPARE(bytes.count('\n'), 4);
        QCOMPARE(bytes.count('\r'), 4);
        const auto back = readListFile(path);
        QVERIFY(back);
        QCOMPARE(back->entries, entries);
        // The file ends right after a complete title line, so no path is left without its title.
        QVERIFY(!back->loneLastLine);
    }

    void emptyListIsEmptyFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.qlf"));
        // An empty list still creates the file, at zero bytes, and reading it back succeeds with
        // no entries instead of failing.
        QVERIFY(writeListFile(path, {}));
        QCOMPARE(QFileInfo(path).size(), 0);
        const auto back = readListFile(path);
        QVERIFY(back);
        QVERIFY(back->entries.isEmpty());
    }

    // Each row gives raw bytes, the pairs expected from them, and whether a final path line was
    // left without a title.
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<ListEntry>>("entries");
        QTest::addColumn<bool>("lone");
        QTest::newRow("two pairs") << QByteArray("a\r\nA\r\nb\r\nB\r\n")
                                   << QList<ListEntry>{{"a", "A"}, {"b", "B"}} << false;
        // A title that runs to the end of the input with no line end still completes its pair.
        QTest::newRow("no final line end") << QByteArray("a\r\nA") << QList<ListEntry>{{"a", "A"}} << false;
        // A trailing path with no title is not turned into an entry; the lone flag reports it
        // instead, as in the next row.
        QTest::newRow("lone last path line") << QByteArray("a\r\nA\r\nb\r\n") << QList<ListEntry>{{"a", "A"}} << true;
        QTest::newRow("only a path line") << QByteArray("a\r\n") << QList<ListEntry>{} << true;
        // The empty line is kept as an empty title, so the later lines still pair up as path and
        // title.
        QTest::newRow("empty title kept") << QByteArray("a\r\n\r\nb\r\nB\r\n")
                                          << QList<ListEntry>{{"a", ""}, {"b", "B"}} << false;
        QTest::newRow("LF line ends") << QByteArray("a\nA\n") << QList<ListEntry>{{"a", "A"}} << false;
        // The explicit length 7 keeps the embedded NUL. The NUL stays inside the path, while the
        // CR with no LF after it still ends the path line, giving one pair.
        QTest::newRow("NUL and stray CR") << QByteArray("a\0b\rA\r\n", 7)
                                          << QList<ListEntry>{{QString::fromLatin1("a\0b", 3), "A"}} << false;
        // Empty input gives no entries and does not set the lone flag.
        QTest::newRow("nothing") << QByteArray() << QList<ListEntry>{} << false;
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<ListEntry>, entries);
        QFETCH(bool, lone);
        // decodeListFile works on the whole array at once; the loop below checks that
        // ListFileReader gives the same result from a stream.
        const ListFileData data = decodeListFile(bytes);
        QCOMPARE(data.entries, entries);
        QCOMPARE(data.loneLastLine, lone);
        // Read as a stream in small chunks: a CR LF or a line split between two chunks is read alike.
        for (qsizetype chunk : {1, 2, 3, 5}) {
            QByteArray copy = bytes;
            QBuffer buffer(&copy);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            // chunk is the read size handed to the reader. At 1 or 3 bytes, a CR and its LF land
            // in separate reads for some rows.
            ListFileReader reader(buffer, chunk);
            QList<ListEntry> streamed;
            // next() yields entries until it returns nullopt, and loneLastLine is only checked
            // after that end.
            while (const std::optional<ListEntry> entry = reader.next())
                streamed.push_back(*entry);
            QCOMPARE(streamed, entries);
            QCOMPARE(reader.loneLastLine(), lone);
        }
    }

    // Path lists: lines ended by LF (a CR before it dropped) or by NUL, read in chunks of any size.
    void pathLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("nul");
        QTest::addColumn<QList<QByteArray>>("lines");
        // The CR before an LF is dropped, the empty line is kept, and the last line "d" has no end
        // but is still returned.
        QTest::newRow("LF and CR LF") << QByteArray("a\r\nb c\n\nd") << false << QList<QByteArray>{"a", "b c", "", "d"};
        // A CR that is the last byte of the input is dropped as if an LF followed it.
        QTest::newRow("CR before the end") << QByteArray("a\r") << false << QList<QByteArray>{"a"};
        // In Lf mode, a CR that is not followed by an LF stays inside the line.
        QTest::newRow("lone CR kept inside") << QByteArray("a\rb\n") << false << QList<QByteArray>{"a\rb"};
        // The length 6 keeps both NULs. In Nul mode the LF is an ordinary byte, so "a\nb" is one
        // line.
        QTest::newRow("NUL") << QByteArray("a\nb\0c\0", 6) << true << QList<QByteArray>{"a\nb", "c"};
        QTest::newRow("nothing") << QByteArray() << false << QList<QByteArray>{};
    }
    void pathLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, nul);
        QFETCH(QList<QByteArray>, lines);
        // 1 << 20 is larger than any input here, so that case reads everything in a single chunk.
        for (qsizetype chunk : {1, 2, 4, 1 << 20}) {
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            LineReader reader(buffer, nul ? LineReader::Ends::Nul : LineReader::Ends::Lf, chunk);
            QList<QByteArray> read;
            while (const std::optional<QByteArrayView> line = reader.next())
                read.push_back(line->toByteArray());
            QCOMPARE(read, lines);
            // A clean read of any of these inputs leaves the reader's failure flag unset.
            QVERIFY(!reader.failed());
        }
    }

    void unreadableFileIsNoList()
    {
        QTemporaryDir dir;
        // Both a missing file and a folder give an empty optional.
        QVERIFY(!readListFile(dir.filePath(QStringLiteral("missing.qlf"))));
        QVERIFY(!readListFile(dir.path())); // a folder
    }

    void writeIntoMissingFolderFails()
    {
        QTemporaryDir dir;
        // Writing into a folder that does not exist fails.
        QVERIFY(!writeListFile(dir.filePath(QStringLiteral("no/such.qlf")), {{"new", "n"}}));
        // The failed write does not create the missing folder.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("no"))));
    }
};

QTEST_MAIN(TestListFile)
#include "tst_listfile.moc"
