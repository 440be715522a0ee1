// tst_listfile.cpp — list files: exact bytes written, pairs read back, odd and damaged contents.
#include <QtTest>

#include "conversion/listfile.h"
#include "platform/files.h"
#include "testenv.h"

using namespace quirn;

Q_DECLARE_METATYPE(QList<ListEntry>)

class TestListFile : public QObject {
    Q_OBJECT
private slots:
    void twoEntriesAreFourCrLfLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("two.qlf"));
        const QList<ListEntry> entries = {{QStringLiteral("/pics/猫.jpg"), QStringLiteral("猫.jpg")},
                                          {QStringLiteral("/pics/b.png"), QStringLiteral("b.png")}};
        QVERIFY(writeListFile(path, entries));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QByteArray expected = toSystem8Bit(QStringLiteral("/pics/猫.jpg")) + "\r\n"
                                    + toSystem8Bit(QStringLiteral("猫.jpg")) + "\r\n/pics/b.png\r\nb.png\r\n";
        QCOMPARE(bytes, expected);
        QCOMPARE(bytes.count("\r\n"), 4);
        QCOMPARE(bytes.count('\n'), 4);
        QCOMPARE(bytes.count('\r'), 4);
        const auto back = readListFile(path);
        QVERIFY(back);
        QCOMPARE(back->entries, entries);
        QVERIFY(!back->loneLastLine);
    }

    void emptyListIsEmptyFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.qlf"));
        QVERIFY(writeListFile(path, {}));
        QCOMPARE(QFileInfo(path).size(), 0);
        const auto back = readListFile(path);
        QVERIFY(back);
        QVERIFY(back->entries.isEmpty());
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<ListEntry>>("entries");
        QTest::addColumn<bool>("lone");
        QTest::newRow("two pairs") << QByteArray("a\r\nA\r\nb\r\nB\r\n")
                                   << QList<ListEntry>{{"a", "A"}, {"b", "B"}} << false;
        QTest::newRow("no final line end") << QByteArray("a\r\nA") << QList<ListEntry>{{"a", "A"}} << false;
        QTest::newRow("lone last path line") << QByteArray("a\r\nA\r\nb\r\n") << QList<ListEntry>{{"a", "A"}} << true;
        QTest::newRow("only a path line") << QByteArray("a\r\n") << QList<ListEntry>{} << true;
        QTest::newRow("empty title kept") << QByteArray("a\r\n\r\nb\r\nB\r\n")
                                          << QList<ListEntry>{{"a", ""}, {"b", "B"}} << false;
        QTest::newRow("LF line ends") << QByteArray("a\nA\n") << QList<ListEntry>{{"a", "A"}} << false;
        QTest::newRow("NUL and stray CR") << QByteArray("a\0b\rA\r\n", 7)
                                          << QList<ListEntry>{{QString::fromLatin1("a\0b", 3), "A"}} << false;
        QTest::newRow("nothing") << QByteArray() << QList<ListEntry>{} << false;
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<ListEntry>, entries);
        QFETCH(bool, lone);
        const ListFileData data = decodeListFile(bytes);
        QCOMPARE(data.entries, entries);
        QCOMPARE(data.loneLastLine, lone);
    }

    void unreadableFileIsNoList()
    {
        QTemporaryDir dir;
        QVERIFY(!readListFile(dir.filePath(QStringLiteral("missing.qlf"))));
        QVERIFY(!readListFile(dir.path())); // a folder
    }

    void writeIntoMissingFolderFails()
    {
        QTemporaryDir dir;
        QVERIFY(!writeListFile(dir.filePath(QStringLiteral("no/such.qlf")), {{"new", "n"}}));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("no"))));
    }
};

QTEST_MAIN(TestListFile)
#include "tst_listfile.moc"
