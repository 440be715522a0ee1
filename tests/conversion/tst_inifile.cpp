// tst_inifile.cpp — quirn.ini's lines: values replaced where they stand, keys added and removed, the rest kept.
#include <QtTest>

#include "conversion/inifile.h"
#include "conversion/sizelist.h"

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
        // Only the value after '=' changes; the comment line and the order of the other keys stay
        // byte for byte.
        QTest::newRow("replaced in place, comment kept")
            << QByteArray("; mine\n[batch]\na=1\nb=2\n") << "set" << "batch" << "a" << "9"
            << QByteArray("; mine\n[batch]\na=9\nb=2\n");
        // The new key goes straight after the section's last key, before the blank line that leads
        // into [save].
        QTest::newRow("new key after the section's last line")
            << QByteArray("[batch]\na=1\n\n[save]\nx=1\n") << "set" << "batch" << "c" << "3"
            << QByteArray("[batch]\na=1\nc=3\n\n[save]\nx=1\n");
        // A missing section is appended at the end, after a blank line that separates it from the
        // section above.
        QTest::newRow("new section at the end, after a blank line")
            << QByteArray("[batch]\na=1\n") << "set" << "viewer" << "zoom" << "fit"
            << QByteArray("[batch]\na=1\n\n[viewer]\nzoom=fit\n");
        // With nothing above it, the new section starts the file with no blank line before it.
        QTest::newRow("empty file") << QByteArray() << "set" << "viewer" << "zoom" << "fit"
                                    << QByteArray("[viewer]\nzoom=fit\n");
        // The last of two lines counts when reading, so both get the new value.
        QTest::newRow("key given twice") << QByteArray("[batch]\na=1\na=2\n") << "set" << "batch" << "a" << "5"
                                         << QByteArray("[batch]\na=5\na=5\n");
        // Section and key names match regardless of letter case. The header keeps its own spelling
        // [Batch], while the rewritten key line takes the spelling given to setValue.
        QTest::newRow("names ignore letter case")
            << QByteArray("[Batch]\nAvifSpeed=4\n") << "set" << "batch" << "avifSpeed" << "2"
            << QByteArray("[Batch]\navifSpeed=2\n");
        // Lines ending in CR LF are found and edited, and toBytes writes every line with LF alone.
        QTest::newRow("CR LF lines read, LF written") << QByteArray("[batch]\r\na=1\r\n") << "set" << "batch" << "a"
                                                      << "2" << QByteArray("[batch]\na=2\n");
        // Removing a key drops every line of it, not only the last one that reading uses.
        QTest::newRow("removed, twice given") << QByteArray("[batch]\na=1\nb=2\na=3\n") << "remove" << "batch" << "a"
                                              << "" << QByteArray("[batch]\nb=2\n");
        // The section header stays even when its last key is gone, and [batch]'s a=1 is untouched.
        QTest::newRow("removed only from its section")
            << QByteArray("[batch]\na=1\n[save]\na=2\n") << "remove" << "save" << "a" << ""
            << QByteArray("[batch]\na=1\n[save]\n");
    }
    // Each row is checked twice: as bytes after the edit, and as the value read back. A removed
    // key reads as nullopt, and a key given twice reads the value set on both lines.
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
        // Each field set here differs from its default, so a key lost or misread shows up as an
        // inequality at the round trip.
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
        // The list is known to parse, so the optional is dereferenced; its limit leaves room for
        // the first size, which also counts as an output.
        chosen.MoreSizes = *parseResizeList(QStringLiteral("800,12.5%,x320,640x480"), kMaxOutputSizes - 1);
        // 300 * 1024 bytes is stored as "300K", as the check below shows.
        chosen.MaxSize = {true, 300 * 1024};
        chosen.KeepDates = true;
        chosen.StripLocation = true;
        chosen.NameTemplate = QStringLiteral("{name}_{n:03}");
        chosen.StartNumber = 0;
        // Starting from a file that holds only a comment shows that storing the settings keeps the
        // user's own lines.
        IniDocument ini = IniDocument::parse("; mine\n");
        storeBatchSettings(ini, chosen);
        // Reading over defaults must give back every stored field, which proves each one has a
        // key.
        const BatchSettings read = batchSettingsFrom(ini, BatchSettings{});
        QVERIFY(read == chosen);
        QCOMPARE(ini.value(QStringLiteral("batch"), QStringLiteral("maxSize")), std::optional<QString>(QStringLiteral("300K")));
        QCOMPARE(ini.value(QStringLiteral("batch"), QStringLiteral("anchor")), std::optional<QString>(QStringLiteral("bottom-left")));
        QCOMPARE(ini.value(QStringLiteral("batch"), QStringLiteral("moreSizes")),
                 std::optional<QString>(QStringLiteral("800,12.5%,x320,640x480")));
        QVERIFY(ini.toBytes().startsWith("; mine\n"));

        // bmpTo is set back to Png; storing again must remove its line rather than leave a stale
        // value, while otherTo keeps its line.
        chosen.BmpTo = Target::Png;
        storeBatchSettings(ini, chosen);
        QCOMPARE(ini.value(QStringLiteral("batch"), QStringLiteral("bmpTo")), std::nullopt);
        QCOMPARE(ini.value(QStringLiteral("batch"), QStringLiteral("otherTo")), std::optional<QString>(QStringLiteral("AVIF")));

        // A template that could leave the folder is not taken.
        QCOMPARE(batchSettingsFrom(IniDocument::parse("[batch]\nnameTemplate=../{name}\n"), BatchSettings{}).NameTemplate, QString());

        // A list of further sizes that cannot be read, that repeats a size or the first size (their outputs
        // would take one name), or that is longer than a run writes, is left out whole.
        for (const char* list : {"800,huge", "800,,320", "800,800", "1600", "1,2,3,4,5,6,7,8"}) {
            // The base passed in is chosen, whose MoreSizes holds four sizes. An empty result
            // therefore shows the bad list clears the setting rather than falling back to the
            // base. "1600" repeats the first size, resizeWidth=1600.
            const IniDocument bad = IniDocument::parse(QByteArray("[batch]\nresize=long-side\nresizeWidth=1600\nmoreSizes=") + list + "\n");
            QVERIFY2(batchSettingsFrom(bad, chosen).MoreSizes.empty(), list);
        }

        // A size that is no size leaves the setting as it was.
        const IniDocument odd = IniDocument::parse("[batch]\nlimitSize=true\nmaxSize=12 parsecs\n");
        // limitSize still reads as true, but the byte count stays at the default because "12
        // parsecs" is no size.
        QCOMPARE(batchSettingsFrom(odd, BatchSettings{}).MaxSize, (SizeLimit{true, BatchSettings{}.MaxSize.bytes}));

        IniDocument untouched;
        storeBatchSettings(untouched, BatchSettings{});
        // Storing defaults into an empty document writes no key and no section header, so no file
        // needs to be written.
        QCOMPARE(untouched.toBytes(), QByteArray()); // the defaults make no file
    }

    // A preset keeps every setting the dialog shows under any name: the name reads back as given, and
    // nothing of it leaks into the other sections.
    void presets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("web");
        QTest::newRow("Japanese") << QStringLiteral("ウェブ用 1600px");
        QTest::newRow("brackets") << QStringLiteral("a]b[c");
        QTest::newRow("looks like a section") << QStringLiteral("[batch]");
        QTest::newRow("equals and semicolon") << QStringLiteral("q=90; small");
        QTest::newRow("starts as a comment") << QStringLiteral("; or # mine");
        QTest::newRow("spaces at the ends") << QStringLiteral("  mail  ");
        QTest::newRow("ideographic and no-break spaces at the ends") << QStringLiteral("\u3000メール\u00a0");
        QTest::newRow("percent escapes") << QStringLiteral("50%25 %zz");
        // A name holding line breaks and a line shaped like a section and a key must not add a
        // section or a key when written into the file.
        QTest::newRow("line break and a forged key") << QStringLiteral("x\n[batch]\nresize=box\r");
    }
    void presets()
    {
        QFETCH(QString, name);
        BatchSettings chosen;
        chosen.BmpTo = Target::WebP;
        chosen.JpegTo = Target::Recompress;
        chosen.PngTo = Target::Jxl;
        chosen.OtherTo = Target::Avif;
        chosen.OnExisting = ExistingPolicy::Rename;
        chosen.DeleteSource = true;
        chosen.Progressive = true;
        chosen.Filter = Filter::Sepia;
        chosen.Quality = 63;
        chosen.PngLevel = 2;
        chosen.Choices.webpLossless = true;
        chosen.Choices.avifSpeed = 2;
        chosen.Choices.jxlLossless = true;
        chosen.Choices.jxlEffort = 3;
        chosen.SameFolder = false;
        // The destination folder holds spaces at both ends, a percent escape, a semicolon, an
        // equals sign and brackets, so values must round-trip as well as names.
        chosen.DestFolder = QStringLiteral(" /tmp/out %41;=[x] ");
        chosen.Resize = {ResizeMode::Box, 800, 600, 37.5, false, true, Anchor::TopRight};
        chosen.MoreSizes = *parseResizeList(QStringLiteral("400x300,50%"), kMaxOutputSizes - 1);
        chosen.AutoOrient = false;
        chosen.Colour = ColourMode::Srgb;
        chosen.MaxSize = {true, 300 * 1024};
        chosen.KeepDates = true;
        chosen.StripLocation = true;
        chosen.NameTemplate = QStringLiteral("{name}_{n:03}");
        chosen.StartNumber = 0;

        // The existing [batch] line and comment must survive both presets being stored.
        IniDocument ini = IniDocument::parse("; mine\n[batch]\nquality=70\n");
        storePreset(ini, QStringLiteral("other"), BatchSettings{});
        storePreset(ini, name, chosen);
        // Parsing the written bytes again checks what the file text holds, not only what the
        // document held in memory.
        const IniDocument read = IniDocument::parse(ini.toBytes());
        // A name the dialog refuses is kept safely but not listed, where it would break the list's lines.
        const QStringList listed = isPresetName(name) ? QStringList{QStringLiteral("other"), name} : QStringList{QStringLiteral("other")};
        // Presets are listed in the order they were stored: "other" first.
        QCOMPARE(presetNames(read), listed);
        QCOMPARE(presetFrom(read, name, BatchSettings{}), std::optional<BatchSettings>(chosen));
        // No key from either preset is read as a batch setting.
        QCOMPARE(batchSettingsFrom(read, BatchSettings{}), BatchSettings{});
        QCOMPARE(read.value(QStringLiteral("batch"), QStringLiteral("quality")), std::optional<QString>(QStringLiteral("70")));

        // Every key is written, so the defaults of the time the preset was saved come back whatever the
        // settings it is applied over; only the settings quirn-convert alone sets keep theirs.
        BatchSettings base = chosen;
        base.KeepMetadata = true;
        base.LosslessTurn = true;
        BatchSettings expected;
        expected.KeepMetadata = true;
        expected.LosslessTurn = true;
        // "other" was stored with the defaults. Applied over base, it resets every field it wrote,
        // leaving only KeepMetadata and LosslessTurn from base.
        QCOMPARE(presetFrom(read, QStringLiteral("other"), base), std::optional<BatchSettings>(expected));

        // Saved again under its name: replaced where it stands.
        chosen.Quality = 12;
        // Storing under the same name again replaces the preset where it stands, so the list does
        // not gain a second entry.
        storePreset(ini, name, chosen);
        QCOMPARE(presetNames(ini), listed);
        QCOMPARE(presetFrom(ini, name, BatchSettings{})->Quality, 12);

        removePreset(ini, name);
        QCOMPARE(presetNames(ini), QStringList{QStringLiteral("other")});
        QCOMPARE(presetFrom(ini, name, BatchSettings{}), std::nullopt);
        // After the removal, the file still begins with the user's comment and the batch section
        // as they were.
        QVERIFY(ini.toBytes().startsWith("; mine\n[batch]\nquality=70\n"));
    }

    void presetNamesRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blank") << QStringLiteral("   ") << false;
        QTest::newRow("line break") << QStringLiteral("a\nb") << false;
        QTest::newRow("tab") << QStringLiteral("a\tb") << false;
        // The delete character counts as a control character, just like the tab and the line
        // break.
        QTest::newRow("delete character") << QStringLiteral("a\x7f") << false;
        // Brackets and an equals sign are accepted in a name; only empty, blank and
        // control-character names are refused.
        QTest::newRow("brackets and equals") << QStringLiteral("[a]=b") << true;
    }
    void presetNamesRefused()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        QCOMPARE(isPresetName(name), taken);
    }
};

QTEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
