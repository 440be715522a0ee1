// tst_inifile.cpp — quirn.ini's lines: values replaced where they stand, keys added and removed, the rest kept.
#include <QtTest>

#include "conversion/inifile.h"

using namespace quirn;

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void edits_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("op"); // "set" or "remove"
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("replaced in place, comment kept")
            << QByteArray("; mine\n[batch]\na=1\nb=2\n") << "set" << "batch" << "a" << "9"
            << QByteArray("; mine\n[batch]\na=9\nb=2\n");
        QTest::newRow("new key after the section's last line")
            << QByteArray("[batch]\na=1\n\n[save]\nx=1\n") << "set" << "batch" << "c" << "3"
            << QByteArray("[batch]\na=1\nc=3\n\n[save]\nx=1\n");
        QTest::newRow("new section at the end, after a blank line")
            << QByteArray("[batch]\na=1\n") << "set" << "viewer" << "zoom" << "fit"
            << QByteArray("[batch]\na=1\n\n[viewer]\nzoom=fit\n");
        QTest::newRow("empty file") << QByteArray() << "set" << "viewer" << "zoom" << "fit"
                                    << QByteArray("[viewer]\nzoom=fit\n");
        // The last of two lines counts when reading, so both get the new value.
        QTest::newRow("key given twice") << QByteArray("[batch]\na=1\na=2\n") << "set" << "batch" << "a" << "5"
                                         << QByteArray("[batch]\na=5\na=5\n");
        QTest::newRow("names ignore letter case")
            << QByteArray("[Batch]\nAvifSpeed=4\n") << "set" << "batch" << "avifSpeed" << "2"
            << QByteArray("[Batch]\navifSpeed=2\n");
        QTest::newRow("CR LF lines read, LF written") << QByteArray("[batch]\r\na=1\r\n") << "set" << "batch" << "a"
                                                      << "2" << QByteArray("[batch]\na=2\n");
        QTest::newRow("removed, twice given") << QByteArray("[batch]\na=1\nb=2\na=3\n") << "remove" << "batch" << "a"
                                              << "" << QByteArray("[batch]\nb=2\n");
        QTest::newRow("removed only from its section")
            << QByteArray("[batch]\na=1\n[save]\na=2\n") << "remove" << "save" << "a" << ""
            << QByteArray("[batch]\na=1\n[save]\n");
    }
    void edits()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, op);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        IniDocument ini = IniDocument::parse(before);
        if (op == QLatin1String("set"))
            ini.setValue(section, key, value);
        else
            ini.removeValue(section, key);
        QCOMPARE(ini.toBytes(), after);
        QCOMPARE(ini.value(section, key), op == QLatin1String("set") ? std::optional<QString>(value) : std::nullopt);
    }

    // The batch keys round-trip; a target config.ini can hold leaves no key behind.
    void batchKeys()
    {
        BatchSettings chosen;
        chosen.BmpTo = Target::WebP;
        chosen.OtherTo = Target::Avif;
        chosen.Choices.avifSpeed = 2;
        chosen.PngTo = Target::Jxl;
        chosen.Choices.jxlLossless = true;
        chosen.Choices.jxlEffort = 3;
        chosen.Resize.mode = ResizeMode::LongSide;
        chosen.Resize.width = 1600;
        chosen.Resize.fill = true;
        chosen.Resize.anchor = Anchor::BottomLeft;
        chosen.MaxSize = {true, 300 * 1024};
        chosen.KeepDates = true;
        chosen.StripLocation = true;
        chosen.NameTemplate = QStringLiteral("{name}_{n:03}");
        chosen.StartNumber = 0;
        IniDocument ini = IniDocument::parse("; mine\n");
        storeBatchSettings(ini, chosen);
        const BatchSettings read = batchSettingsFrom(ini, BatchSettings{});
        QVERIFY(read == chosen);
        QCOMPARE(ini.value(QStringLiteral("batch"), QStringLiteral("maxSize")), std::optional<QString>(QStringLiteral("300K")));
        QCOMPARE(ini.value(QStringLiteral("batch"), QStringLiteral("anchor")), std::optional<QString>(QStringLiteral("bottom-left")));
        QVERIFY(ini.toBytes().startsWith("; mine\n"));

        chosen.BmpTo = Target::Png;
        storeBatchSettings(ini, chosen);
        QCOMPARE(ini.value(QStringLiteral("batch"), QStringLiteral("bmpTo")), std::nullopt);
        QCOMPARE(ini.value(QStringLiteral("batch"), QStringLiteral("otherTo")), std::optional<QString>(QStringLiteral("AVIF")));

        // A template that could leave the folder is not taken.
        QCOMPARE(batchSettingsFrom(IniDocument::parse("[batch]\nnameTemplate=../{name}\n"), BatchSettings{}).NameTemplate, QString());

        // A size that is no size leaves the setting as it was.
        const IniDocument odd = IniDocument::parse("[batch]\nlimitSize=true\nmaxSize=12 parsecs\n");
        QCOMPARE(batchSettingsFrom(odd, BatchSettings{}).MaxSize, (SizeLimit{true, BatchSettings{}.MaxSize.bytes}));

        IniDocument untouched;
        storeBatchSettings(untouched, BatchSettings{});
        QCOMPARE(untouched.toBytes(), QByteArray()); // the defaults make no file
    }
};

QTEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
