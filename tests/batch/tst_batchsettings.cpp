// tst_batchsettings.cpp — the batch settings dialog: its reactions, defaults, destination picker and
// the folder check on closing, and the settings value read from it.
#include <QtTest>

#include <QCheckBox>
#include <QSpinBox>

#include "batchfixture.h"
#include "conversion/inifile.h"
#include "conversion/sizelist.h"
#include "effectoptions/mosaicoptionsdialog.h"

using namespace quirn;
using namespace quirn::test;

// Drives the batch settings dialog that a BatchFixture supplies, through its controls and its
// setter methods. Each test then checks what settings() returns, which controls are enabled, and
// which messages the scripted prompts recorded. Most tests build a fresh fixture, so the dialog
// starts at BatchSettings{}. The close, preset and picker tests first show the batch window and
// open the dialog through its settings action, so the batch window's enabled state can be checked
// too. Refusals are checked twice, once by the setters and once by the static accepts() check on a
// whole value, so both must agree. The metatype declaration lets ExistingPolicy serve as a QTest
// data column.
Q_DECLARE_METATYPE(ExistingPolicy)

namespace {

// Builds a value that moves many members away from the start state: 33 and level 2 instead of the
// quality 80 and first PNG button that designedState checks. It also picks Mosaic so the options
// button turns on, and SameFolder false so dest is the folder used.
BatchSettings everythingChanged(const QString& dest)
{
    BatchSettings s;
    s.BmpTo = Target::Png;
    s.JpegTo = Target::Recompress;
    s.PngTo = Target::Jpeg;
    s.OtherTo = Target::Png;
    s.OnExisting = ExistingPolicy::Skip;
    s.DeleteSource = true;
    s.Progressive = true;
    s.Filter = Filter::Mosaic;
    s.Quality = 33;
    s.PngLevel = 2;
    s.SameFolder = false;
    s.DestFolder = dest;
    return s;
}

} // namespace

class TestBatchSettings : public QObject {
    Q_OBJECT
private slots:
    // A fresh dialog holds BatchSettings{}, and its controls must match: quality 80 in the label
    // and the first PNG button checked. The options button, destination edit and browse button
    // start disabled. qualityPageStep relies on the page step of 10 checked here.
    void designedState()
    {
        BatchFixture f;
        BatchSettingsDialog& d = f.settings();
        QCOMPARE(d.windowTitle(), QStringLiteral("一括変換設定"));
        QCOMPARE(d.settings(), BatchSettings{});
        QCOMPARE(test::qualityLabel(d)->text(), QStringLiteral("画質：80"));
        QVERIFY(pngModeButtons(d)[0]->isChecked());
        QVERIFY(!optionsButton(d)->isEnabled());
        QVERIFY(!destinationFolderEdit(d)->isEnabled());
        QVERIFY(!browseButton(d)->isEnabled());
        QCOMPARE(qualitySlider(d)->pageStep(), 10);
    }

    // Filling a box is offered with 枠内に収める only, its anchor once it is checked; both are kept.
    void fillFollowsTheBox()
    {
        BatchFixture f;
        BatchSettingsDialog& d = f.settings();
        QVERIFY(!fillBox(d)->isEnabled());
        QVERIFY(!anchorList(d)->isEnabled());
        // The mode list's item indexes follow the ResizeMode values, so casting the enum selects
        // the matching item.
        resizeModeList(d)->setCurrentIndex(int(ResizeMode::Box));
        QVERIFY(fillBox(d)->isEnabled());
        QVERIFY(!anchorList(d)->isEnabled());
        // Box mode alone enables the fill box but not the anchor list; only checking fill opens
        // the anchor.
        fillBox(d)->setChecked(true);
        QVERIFY(anchorList(d)->isEnabled());
        anchorList(d)->setCurrentIndex(int(Anchor::TopRight));
        QVERIFY(d.settings().Resize.fill);
        QCOMPARE(d.settings().Resize.anchor, Anchor::TopRight);
        // The anchor list holds exactly one item per entry of kAnchorWords.
        QCOMPARE(anchorList(d)->count(), int(kAnchorWords.size()));
        // Leaving box mode disables both controls again, while the fill and anchor values read
        // above stay in the settings.
        resizeModeList(d)->setCurrentIndex(int(ResizeMode::LongSide));
        QVERIFY(!fillBox(d)->isEnabled());
        QVERIFY(!anchorList(d)->isEnabled());

        // A second fixture checks the other direction: setSettings with fill and an anchor must
        // check the box, select the anchor and enable the list.
        BatchSettings s;
        s.Resize.mode = ResizeMode::Box;
        s.Resize.fill = true;
        s.Resize.anchor = Anchor::Bottom;
        BatchFixture g;
        QVERIFY(g.settings().setSettings(s));
        QCOMPARE(g.settings().settings(), s);
        QVERIFY(fillBox(g.settings())->isChecked());
        QCOMPARE(anchorList(g.settings())->currentIndex(), int(Anchor::Bottom));
        QVERIFY(anchorList(g.settings())->isEnabled());
        // An anchor cast from a number outside the enum is refused by the static check.
        s.Resize.anchor = Anchor(42);
        QVERIFY(!BatchSettingsDialog::accepts(s));
    }

    // The example under 出力ファイル名 names the list's first entry as the run will; a template that
    // cannot be used says so, and the dialog does not close on it.
    void nameExample_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("moreSizes"); // ほかのサイズ
        QTest::addColumn<QString>("example");
        // The expected texts come from the source that nameExample writes: a 45x30 JPEG named
        // IMG_0042.jpg, written as PNG and resized to height 20. That gives 30x20 output (45*20/30
        // = 30), and {size} becomes the resize label x20.
        QTest::newRow("no template") << "" << 1 << "" << "例：IMG_0042.png";
        QTest::newRow("numbered from 7") << "{name}_{n:03}" << 7 << "" << "例：IMG_0042_007.png";
        QTest::newRow("resize label") << "{size}-{name}" << 1 << "" << "例：x20-IMG_0042.png";
        QTest::newRow("output size") << "{w}x{h}" << 1 << "" << "例：30x20.png";
        // A template naming a subfolder shows the refusal text, and nameExample then expects
        // accepts() to fail because that text starts with 使えない.
        QTest::newRow("a folder") << "sub/{name}" << 1 << "" << "使えない書式です（/ .. 制御文字 不明な{ }は使えません）";
        // Each extra size adds one more example name, the base name suffixed with the size text as
        // typed, joined by 、.
        QTest::newRow("more sizes") << "" << 1 << "10,x5" << "例：IMG_0042.png、IMG_0042_10.png、IMG_0042_x5.png";
        // With a template, each extra size fills {size} and {w}x{h} itself: size 10 shows as 10x7
        // against the first output's 30x20.
        QTest::newRow("more sizes named by the template") << "{size}-{name}-{w}x{h}" << 1 << "10"
                                                          << "例：x20-IMG_0042-30x20.png、10-IMG_0042-10x7.png";
    }
    void nameExample()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(QString, moreSizes);
        QFETCH(QString, example);
        QTemporaryDir folder;
        const QString path = folder.filePath("IMG_0042.jpg");
        // The example is built from a real first entry, so an actual JPEG file is written into a
        // temporary folder.
        QVERIFY(writeImage(patternImage(45, 30), path, "JPG"));
        BatchFixture f;
        BatchSettingsDialog& d = f.settings();
        // The start number box is disabled until a template is typed.
        QVERIFY(!startBox(d)->isEnabled());
        d.setFirstEntry(ConversionEntry{path, "IMG_0042.jpg"});
        // findData matches the item's data, so the JPEG target list carries "PNG" as item data
        // rather than only as text.
        jpegTargetList(d)->setCurrentIndex(jpegTargetList(d)->findData("PNG"));
        resizeModeList(d)->setCurrentIndex(int(ResizeMode::Height));
        resizeHeightBox(d)->setValue(20);
        nameEdit(d)->setText(text);
        startBox(d)->setValue(start);
        moreSizesEdit(d)->setText(moreSizes);
        QCOMPARE(nameExampleLabel(d)->text(), example);
        // The start box is enabled exactly when the template text is non-empty.
        QCOMPARE(startBox(d)->isEnabled(), !text.isEmpty());
        QCOMPARE(d.settings().NameTemplate, text);
        // The static check agrees with the label: only a row whose example is the refusal text
        // makes accepts() false.
        QCOMPARE(BatchSettingsDialog::accepts(d.settings()), !example.startsWith("使えない"));
    }

    void startupDefaults()
    {
        BatchFixture f;
        BatchSettingsDialog& d = f.settings();
        // Starting from a changed value shows which members setStartupDefaults overwrites and
        // which it leaves alone.
        d.setSettings(everythingChanged(QStringLiteral("/elsewhere")));
        d.setStartupDefaults(f.program.dir.path());
        const BatchSettings s = d.settings();
        QCOMPARE(s.BmpTo, Target::Jpeg);
        QCOMPARE(s.JpegTo, Target::Bmp);
        QCOMPARE(s.PngTo, Target::Bmp);
        QCOMPARE(s.OtherTo, Target::Bmp);
        QCOMPARE(s.Filter, Filter::None);
        // The destination becomes the savepic folder under the directory passed in, written with
        // native separators.
        QCOMPARE(s.DestFolder, QDir::toNativeSeparators(f.program.dir.path() + QStringLiteral("/savepic")));
        // The rest keeps what the dialog held.
        QCOMPARE(s.Quality, 33);
        QCOMPARE(s.OnExisting, ExistingPolicy::Skip);
        // Resetting the filter to None turns the options button off through the list's own
        // reaction, with no direct call.
        QVERIFY(!optionsButton(d)->isEnabled()); // through the filter list's reaction
    }

    void filterEnablesOptions_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<bool>("options");
        // One row per filter table entry, named by its terminal name; only Mosaic, Edge and Bright
        // expect an enabled options button.
        for (const FilterRow& row : filterTable())
            QTest::newRow(row.terminalName)
                << row.filter << (row.filter == Filter::Mosaic || row.filter == Filter::Edge || row.filter == Filter::Bright);
    }
    void filterEnablesOptions()
    {
        QFETCH(Filter, filter);
        QFETCH(bool, options);
        BatchFixture f;
        BatchSettingsDialog& d = f.settings();
        // Selecting the 輝度 item first must enable the options button, so each row starts from a
        // known enabled state and shows whether setFilter turns it off.
        filterList(d)->setCurrentIndex(filterList(d)->findText(QStringLiteral("輝度")));
        QVERIFY(optionsButton(d)->isEnabled());
        QVERIFY(d.setFilter(filter));
        QCOMPARE(optionsButton(d)->isEnabled(), options);
        QCOMPARE(d.settings().Filter, filter);
        // The list's shown text must equal filterName of the chosen filter, which ties the list
        // order to the table's names.
        QCOMPARE(filterList(d)->currentText(), filterName(filter));
    }

    void qualityLabel_data()
    {
        QTest::addColumn<int>("value");
        // The rows cover both ends of the accepted range, 1 and 100, plus a middle value;
        // refusedValues covers 0 and 101.
        QTest::newRow("1") << 1;
        QTest::newRow("55") << 55;
        QTest::newRow("100") << 100;
    }
    void qualityLabel()
    {
        QFETCH(int, value);
        BatchFixture f;
        BatchSettingsDialog& d = f.settings();
        QVERIFY(d.setQuality(value));
        // The label reads 画質： followed by the plain number, with no padding.
        QCOMPARE(test::qualityLabel(d)->text(), QStringLiteral("画質：") + QString::number(value));
        QCOMPARE(d.settings().Quality, value);
    }

    void qualityPageStep()
    {
        BatchFixture f;
        BatchSettingsDialog& d = f.settings();
        // From the default 80, one page step of 10 gives 90.
        qualitySlider(d)->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(test::qualityLabel(d)->text(), QStringLiteral("画質：90"));
        qualitySlider(d)->triggerAction(QAbstractSlider::SliderPageStepAdd);
        // Two more steps would reach 110, but the slider stops at its maximum, so Quality reads
        // 100.
        qualitySlider(d)->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(d.settings().Quality, 100);
    }

    void pngButtons_data()
    {
        QTest::addColumn<QList<int>>("clicks"); // pngModeButtons indexes, in click order
        QTest::addColumn<int>("level");
        // PngLevel follows the last button clicked, and each button's index equals its level: 0, 1
        // or 2.
        QTest::newRow("size first, then standard") << QList<int>{2, 0} << 0;
        QTest::newRow("speed first") << QList<int>{1} << 1;
        QTest::newRow("standard, then size first") << QList<int>{0, 2} << 2;
    }
    void pngButtons()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(int, level);
        BatchFixture f;
        // The dialog is shown so that mouse clicks reach laid-out widgets.
        f.settings().show();
        BatchSettingsDialog& d = f.settings();
        // Each click lands 6 pixels in from the left edge at half the button's height, inside the
        // button.
        for (int i : clicks)
            QTest::mouseClick(pngModeButtons(d)[std::size_t(i)], Qt::LeftButton, {},
                              QPoint(6, pngModeButtons(d)[std::size_t(i)]->height() / 2));
        QCOMPARE(d.settings().PngLevel, level);
        // After the clicks, the button at the level's index is the checked one.
        QVERIFY(pngModeButtons(d)[std::size_t(level)]->isChecked());
    }

    void destinationFollowsOptions()
    {
        BatchFixture f;
        BatchSettingsDialog& d = f.settings();
        // Checking the chosen-folder button enables the edit and browse button and clears
        // SameFolder; setSameFolder(true) disables them again.
        chosenFolderButton(d)->setChecked(true);
        QVERIFY(destinationFolderEdit(d)->isEnabled());
        QVERIFY(browseButton(d)->isEnabled());
        QVERIFY(!d.settings().SameFolder);
        d.setSameFolder(true);
        QVERIFY(!destinationFolderEdit(d)->isEnabled());
        QVERIFY(!browseButton(d)->isEnabled());
    }

    void defaultsKeepDestination()
    {
        BatchFixture f;
        BatchSettingsDialog& d = f.settings();
        QVERIFY(d.setSettings(everythingChanged(QStringLiteral("/my/out"))));
        QVERIFY(optionsButton(d)->isEnabled());
        // The defaults button restores BatchSettings{} in every member except DestFolder, which
        // keeps the text set before.
        defaultsButton(d)->click();
        BatchSettings expected;
        expected.DestFolder = QStringLiteral("/my/out");
        QCOMPARE(d.settings(), expected);
        // The controls follow the reset as well: label, PNG button, destination controls and
        // options button.
        QCOMPARE(test::qualityLabel(d)->text(), QStringLiteral("画質：80"));
        QVERIFY(pngModeButtons(d)[0]->isChecked());
        QVERIFY(!destinationFolderEdit(d)->isEnabled());
        QVERIFY(!browseButton(d)->isEnabled());
        QVERIFY(!optionsButton(d)->isEnabled());
    }

    void setAndReadBack_data()
    {
        QTest::addColumn<ExistingPolicy>("policy");
        QTest::newRow("overwrite") << ExistingPolicy::Overwrite;
        QTest::newRow("rename") << ExistingPolicy::Rename;
        QTest::newRow("skip") << ExistingPolicy::Skip;
    }
    void setAndReadBack()
    {
        QFETCH(ExistingPolicy, policy);
        BatchFixture f;
        // The folder text holds a backslash, a comma and a space, and must come back unchanged
        // through the edit.
        BatchSettings s = everythingChanged(QStringLiteral("C:\\pics, old"));
        s.OnExisting = policy;
        QVERIFY(f.settings().setSettings(s));
        // Reading back gives exactly the value set, for each existing-file policy.
        QCOMPARE(f.settings().settings(), s);
    }

    void refusedValues_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("JPEG sources to JPEG") << "jpeg";
        QTest::newRow("BMP sources to BMP") << "bmp";
        QTest::newRow("unknown filter") << "filter";
        QTest::newRow("quality 0") << "q0";
        QTest::newRow("quality 101") << "q101";
        QTest::newRow("png level 3") << "png3";
        QTest::newRow("png level -1") << "png-1";
    }
    void refusedValues()
    {
        QFETCH(QString, what);
        BatchFixture f;
        BatchSettingsDialog& d = f.settings();
        // taken starts true, so a row whose text matches no branch fails the check below.
        bool taken = true;
        // refused holds the same bad value inside an otherwise default BatchSettings, so only that
        // member can cause the refusal.
        BatchSettings refused; // the same value as part of a whole
        if (what == "jpeg") {
            taken = d.setJpegTo(QStringLiteral("JPEG"));
            refused.JpegTo = Target::Jpeg;
        } else if (what == "bmp") {
            taken = d.setBmpTo(QStringLiteral("BMP"));
            refused.BmpTo = Target::Bmp;
        } else if (what == "filter") {
            taken = d.setFilter(Filter(99)); // no such filter
            refused.Filter = Filter(99);
        } else if (what == "q0") {
            taken = d.setQuality(0);
            refused.Quality = 0;
        } else if (what == "q101") {
            taken = d.setQuality(101);
            refused.Quality = 101;
        } else if (what == "png3") {
            taken = d.setPngLevel(3);
            refused.PngLevel = 3;
        } else if (what == "png-1") {
            taken = d.setPngLevel(-1);
            refused.PngLevel = -1;
        }
        // A refused setter must leave every member at its default.
        QVERIFY(!taken);
        QCOMPARE(d.settings(), BatchSettings{});
        // What the settings file is checked against agrees with the controls.
        QVERIFY(BatchSettingsDialog::accepts(BatchSettings{}));
        QVERIFY(!BatchSettingsDialog::accepts(refused));
        // setSettings refuses the whole value too, so the controls and the file check cannot
        // disagree.
        QVERIFY(!d.setSettings(refused));
    }

    // Every writer choice of the format table has its control, with its row's range, bound to its own
    // member of the settings: a control wired to another choice, or given another range, shows here.
    void writerChoices_data()
    {
        QTest::addColumn<int>("index");
        // One row per writer option of the format table, named by its flag.
        const std::vector<FormatOption> options = formatOptions();
        for (std::size_t i = 0; i < options.size(); ++i)
            QTest::newRow(qPrintable(options[i].flag)) << int(i);
    }
    void writerChoices()
    {
        QFETCH(int, index);
        // Each option carries either onOff, a pointer to a bool member of Choices, or number, a
        // pointer to an int member together with its minimum and maximum.
        const FormatOption option = formatOptions()[std::size_t(index)];
        BatchFixture f;
        BatchSettingsDialog& d = f.settings();
        const BatchSettings before = d.settings();
        BatchSettings changed = before;
        if (option.onOff) {
            // The control is found by object name: the option's key followed by Box.
            auto* box = d.findChild<QCheckBox*>(option.key + QStringLiteral("Box"));
            QVERIFY(box);
            box->click();
            // The expected value flips the same member through the member pointer, so a box bound
            // to another member fails the final comparison.
            changed.Choices.*option.onOff = !(before.Choices.*option.onOff);
        } else {
            auto* box = d.findChild<QSpinBox*>(option.key + QStringLiteral("Box"));
            QVERIFY(box);
            QCOMPARE(box->minimum(), option.minimum);
            QCOMPARE(box->maximum(), option.maximum);
            // Move to the end of the range the value is not already at, so the change always
            // shows: from the minimum to the maximum, otherwise to the minimum.
            const int other = before.Choices.*option.number == option.minimum ? option.maximum : option.minimum;
            box->setValue(other);
            changed.Choices.*option.number = other;
            // One past each end must be refused by both the static check and setSettings.
            for (const int outside : {option.minimum - 1, option.maximum + 1}) {
                BatchSettings refused = changed;
                refused.Choices.*option.number = outside;
                QVERIFY(!BatchSettingsDialog::accepts(refused));
                QVERIFY(!d.setSettings(refused));
            }
        }
        QCOMPARE(d.settings(), changed);
        // Setting before and then changed checks that setSettings writes the control in both
        // directions.
        QVERIFY(d.setSettings(before));
        QCOMPARE(d.settings(), before);
        QVERIFY(d.setSettings(changed));
        QCOMPARE(d.settings(), changed);
    }

    void setSettingsStopsAtRefusedValue()
    {
        BatchFixture f;
        BatchSettings s = everythingChanged(QStringLiteral("/out"));
        s.JpegTo = Target::Jpeg; // JPEG sources are re-compressed, never "written as JPEG"
        // setSettings applies members in order and stops at the first refused one. BmpTo already
        // shows Png, JpegTo keeps its Bmp default, and Quality and Filter stay at 80 and None,
        // though the value held 33 and Mosaic.
        QVERIFY(!f.settings().setSettings(s));
        const BatchSettings now = f.settings().settings();
        QCOMPARE(now.BmpTo, Target::Png);   // before the refused value
        QCOMPARE(now.JpegTo, Target::Bmp);  // refused
        QCOMPARE(now.Quality, 80);                    // after it: untouched
        QCOMPARE(now.Filter, Filter::None);
    }

    // 名前を付けて保存…: the name asked for, a name in use replaced only when the user says so.
    void savePresetAs_data()
    {
        QTest::addColumn<QStringList>("before"); // presets in quirn.ini, each holding the defaults
        QTest::addColumn<QVariant>("typed");     // the name typed, or nothing for Cancel
        QTest::addColumn<QVariant>("replace");   // the answer to "上書きしますか？", when it is asked
        QTest::addColumn<QString>("notice");     // the message shown, if any
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("saved");         // the preset `typed` holds the dialog's settings
        const QVariant none;
        // An empty notice means no message is expected; none, an invalid QVariant, means no answer
        // is queued, and for typed it stands for Cancel.
        QTest::newRow("new name") << QStringList{"mail"} << QVariant("web 1600") << none << "" << QStringList{"mail", "web 1600"} << true;
        QTest::newRow("name with brackets and spaces")
            << QStringList{} << QVariant(" [a]=b; ") << none << "" << QStringList{" [a]=b; "} << true;
        QTest::newRow("cancelled") << QStringList{"mail"} << none << none << "" << QStringList{"mail"} << false;
        const QString inUse = QStringLiteral("プリセット\"mail\"は既にあります。上書きしますか？");
        // Replacing keeps the same names in the same order; only the stored values change.
        QTest::newRow("name in use, replaced")
            << QStringList{"mail", "web"} << QVariant("mail") << QVariant(true) << inUse << QStringList{"mail", "web"} << true;
        QTest::newRow("name in use, kept")
            << QStringList{"mail"} << QVariant("mail") << QVariant(false) << inUse << QStringList{"mail"} << false;
        const QString refused = QStringLiteral("プリセットの名前を入力してください（改行などの制御文字は使えません）。");
        QTest::newRow("empty name") << QStringList{"mail"} << QVariant("") << none << refused << QStringList{"mail"} << false;
        QTest::newRow("blank name") << QStringList{} << QVariant("  ") << none << refused << QStringList{} << false;
        // A line break counts as a control character, so the name is refused and the file keeps no
        // presets.
        QTest::newRow("line break") << QStringList{} << QVariant("a\n[batch]") << none << refused << QStringList{} << false;
    }
    void savePresetAs()
    {
        QFETCH(QStringList, before);
        QFETCH(QVariant, typed);
        QFETCH(QVariant, replace);
        QFETCH(QString, notice);
        QFETCH(QStringList, after);
        QFETCH(bool, saved);
        BatchFixture f;
        IniDocument ini;
        // Each existing preset holds default settings, so a preset that was replaced can be told
        // from one that was kept.
        for (const QString& name : before)
            storePreset(ini, name, BatchSettings{});
        const QString iniPath = f.program.path(QStringLiteral("quirn.ini"));
        // With no presets, no file is written before the dialog opens.
        if (!before.isEmpty())
            QVERIFY(replaceFile(iniPath, ini.toBytes()));
        f.showBatch();
        settingsAction(f.batch())->trigger();
        BatchSettingsDialog& d = f.settings();
        // No preset is selected on opening, so delete starts disabled.
        QCOMPARE(deletePresetButton(d)->isEnabled(), false);
        const BatchSettings chosen = everythingChanged(f.folder(QStringLiteral("out")));
        QVERIFY(d.setSettings(chosen));
        // Answers are queued before the click, in the order they are asked: the name first, then
        // the overwrite question if a row expects it.
        if (typed.isValid())
            f.prompts().answerText(typed.toString());
        else
            f.prompts().answer(ScriptedPrompts::Cancel{});
        if (replace.isValid())
            f.prompts().answer(replace.toBool() ? Answer::Yes : Answer::No);
        savePresetButton(d)->click();
        // A prompt with no queued answer is recorded as unexpected and fails with its text;
        // exhausted() checks that every queued answer was used.
        QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(f.prompts().unexpected().join('\n')));
        QVERIFY(f.prompts().exhausted());
        QCOMPARE(f.prompts().messages(), notice.isEmpty() ? QStringList{} : QStringList{notice});

        // The file is read back from disk, so the check covers what was written, not only the list
        // in the dialog.
        const IniDocument written = readIniFile(iniPath);
        QCOMPARE(presetNames(written), after);
        QStringList listed;
        for (int i = 0; i < presetList(d)->count(); ++i)
            listed << presetList(d)->itemText(i);
        QCOMPARE(listed, after);
        // A saved preset holds the chosen settings and becomes the list's current item, which
        // enables delete.
        if (saved) {
            QCOMPARE(presetFrom(written, typed.toString(), BatchSettings{}), std::optional<BatchSettings>(chosen));
            QCOMPARE(presetList(d)->currentText(), typed.toString());
            QVERIFY(deletePresetButton(d)->isEnabled());
        } else if (typed.isValid() && before.contains(typed.toString())) {
            QCOMPARE(presetFrom(written, typed.toString(), BatchSettings{}), std::optional<BatchSettings>(BatchSettings{}));
        }
        QCOMPARE(d.settings(), chosen); // saving changes no setting
    }

    // A preset chosen in the list fills the controls; 削除 asks first, and the file loses only that preset.
    void chooseAndDeletePreset()
    {
        BatchFixture f;
        const BatchSettings chosen = everythingChanged(f.folder(QStringLiteral("out")));
        // The file begins with a comment and another section, which the delete must leave at its
        // start unchanged.
        IniDocument ini = IniDocument::parse("; mine\n[viewer]\nzoom=fit\n");
        storePreset(ini, QStringLiteral("mail"), BatchSettings{});
        storePreset(ini, QStringLiteral("archive"), chosen);
        const QString iniPath = f.program.path(QStringLiteral("quirn.ini"));
        QVERIFY(replaceFile(iniPath, ini.toBytes()));
        f.showBatch();
        settingsAction(f.batch())->trigger();
        BatchSettingsDialog& d = f.settings();
        QCOMPARE(presetList(d)->currentIndex(), -1);

        presetList(d)->setCurrentIndex(1);
        // setCurrentIndex does not emit textActivated, so the test emits it to stand for the
        // user's choice.
        emit presetList(d)->textActivated(QStringLiteral("archive"));
        QCOMPARE(d.settings(), chosen);
        QVERIFY(skipButton(d)->isChecked());
        QCOMPARE(filterList(d)->currentText(), filterCaption(Filter::Mosaic));
        QCOMPARE(destinationFolderEdit(d)->text(), chosen.DestFolder);
        QVERIFY(deletePresetButton(d)->isEnabled());

        // The first delete is answered No, and the file keeps both presets.
        f.prompts().answer(Answer::No);
        deletePresetButton(d)->click();
        QCOMPARE(presetNames(readIniFile(iniPath)), (QStringList{"mail", "archive"}));
        f.prompts().answer(Answer::Yes);
        deletePresetButton(d)->click();
        // The confirmation was asked twice, once for each click, with the same text.
        QCOMPARE(f.prompts().messages(), (QStringList(2, QStringLiteral("プリセット\"archive\"を削除しますか？"))));
        const QByteArray left = test::fileContents(iniPath);
        QCOMPARE(presetNames(IniDocument::parse(left)), QStringList{"mail"});
        QVERIFY(left.startsWith("; mine\n[viewer]\nzoom=fit\n"));
        QCOMPARE(presetList(d)->count(), 1);
        // After the delete nothing is selected and delete is disabled again.
        QCOMPARE(presetList(d)->currentIndex(), -1);
        QVERIFY(!deletePresetButton(d)->isEnabled());
        QCOMPARE(d.settings(), chosen); // deleting a preset changes no setting
    }

    // More names than the line holds are elided; the whole example is the label's tool tip.
    void longNameExampleElided()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("IMG_0042.jpg");
        QVERIFY(writeImage(patternImage(45, 30), path, "JPG"));
        BatchFixture f;
        BatchSettingsDialog& d = f.settings();
        d.setFirstEntry(ConversionEntry{path, "IMG_0042.jpg"});
        // Long-side mode with the JPEG target left at its default gives .bmp names, as the
        // tool-tip check below expects.
        resizeModeList(d)->setCurrentIndex(int(ResizeMode::LongSide));
        // Seven extra sizes give eight names, more than the label's line holds.
        moreSizesEdit(d)->setText("1000,900,800,700,600,500,400");
        const QString shown = nameExampleLabel(d)->text(), whole = nameExampleLabel(d)->toolTip();
        QVERIFY2(shown.endsWith(QStringLiteral("…")), qPrintable(shown));
        QVERIFY(whole.endsWith(QStringLiteral("IMG_0042_400.bmp")));
        // The shown text is the tool tip's start with … in place of the rest.
        QVERIFY(whole.startsWith(shown.chopped(1)));
        // The shortened text must fit within the label's width in its own font.
        QVERIFY(nameExampleLabel(d)->fontMetrics().horizontalAdvance(shown) <= nameExampleLabel(d)->width());
    }

    // ほかのサイズ: sizes as quirn-convert --resize lists them after its first, offered while resizing is on.
    // A list that cannot be read, repeats a size or the first size, or is too long keeps the dialog open.
    void moreSizesField_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("held"); // the sizes the settings hold
        QTest::addColumn<bool>("refused");
        const int longSide = int(ResizeMode::LongSide);
        // Blanks around entries are dropped, and the held list is written back without them.
        QTest::newRow("three sizes, blanks around them") << longSide << " 800, 320 ,50%" << "800,320,50%" << false;
        QTest::newRow("empty") << longSide << "" << "" << false;
        QTest::newRow("boxes and sides") << int(ResizeMode::Box) << "800x600,x320,640x" << "800x600,x320,640x" << false;
        // An unreadable list holds nothing, and closing is refused with a message.
        QTest::newRow("not a size") << longSide << "800,big" << "" << true;
        // 1600 is held as typed, yet closing is refused because it repeats the first size.
        QTest::newRow("the first size again") << longSide << "1600" << "1600" << true;
        QTest::newRow("a size twice") << longSide << "800,800" << "" << true;
        // Eight entries are more than a run writes, so nothing is held and closing is refused.
        QTest::newRow("more than a run writes") << longSide << "1,2,3,4,5,6,7,8" << "" << true;
        // With resizing off the field is disabled; its text is neither held nor checked on
        // closing.
        QTest::newRow("resizing off") << int(ResizeMode::None) << "big" << "" << false;
    }
    void moreSizesField()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(QString, held);
        QFETCH(bool, refused);
        BatchFixture f;
        f.showBatch();
        // Opening through the batch window makes closing run the check, with its prompts recorded.
        settingsAction(f.batch())->trigger();
        BatchSettingsDialog& d = f.settings();
        QVERIFY(!moreSizesEdit(d)->isEnabled());
        resizeModeList(d)->setCurrentIndex(mode);
        QCOMPARE(moreSizesEdit(d)->isEnabled(), mode != int(ResizeMode::None));
        moreSizesEdit(d)->setText(text);
        QCOMPARE(resizeListText(d.settings().MoreSizes), held);
        // close() runs the closing check; a refused list keeps the dialog visible.
        d.close();
        QCOMPARE(d.isVisible(), refused);
        if (refused) {
            QCOMPARE(f.prompts().messages().size(), 1);
            // The single message starts with ほかのサイズ and the typed text in quotes.
            QVERIFY2(f.prompts().messages()[0].startsWith(QStringLiteral("ほかのサイズ\"") + text + "\""),
                     qPrintable(f.prompts().messages()[0]));
            // Clearing the field lets the close button pass the check.
            moreSizesEdit(d)->clear();
            closeButton(d)->click();
            QVERIFY(!d.isVisible());
        }

        // Shown from a value, and read back the same.
        BatchSettings s;
        // The parsers return optionals, dereferenced here because these texts parse.
        s.Resize = *parseResizeGeometry("1600x1200");
        // The extra list is parsed with a limit of kMaxOutputSizes - 1, since the first size takes
        // one of the places.
        s.MoreSizes = *parseResizeList("800x600,12.5%", kMaxOutputSizes - 1);
        QVERIFY(d.setSettings(s));
        QCOMPARE(moreSizesEdit(d)->text(), QStringLiteral("800x600,12.5%"));
        QCOMPARE(d.settings(), s);
        // Eight sizes pass a parse limited to kMaxOutputSizes, yet accepts() refuses them once the
        // first size is counted.
        s.MoreSizes = *parseResizeList("1,2,3,4,5,6,7,8", kMaxOutputSizes);
        QVERIFY(!BatchSettingsDialog::accepts(s));
    }

    void closingChecksFolder_data()
    {
        QTest::addColumn<bool>("sameFolder");
        QTest::addColumn<QString>("text"); // "<dir>" stands for an existing folder
        QTest::addColumn<bool>("refused");
        // With the same folder chosen, the destination text is not checked, even when it names
        // nothing.
        QTest::newRow("same folder, text names nothing") << true << "/no/such/folder" << false;
        QTest::newRow("existing folder without separator") << false << "<dir>" << false;
        QTest::newRow("existing folder with separator") << false << "<dir>/" << false;
        QTest::newRow("missing folder") << false << "/no/such/folder" << true;
        QTest::newRow("empty text") << false << "" << true;
        // A path to an existing file is refused like a missing folder.
        QTest::newRow("a file, not a folder") << false << "<dir>/file.bmp" << true;
    }
    void closingChecksFolder()
    {
        QFETCH(bool, sameFolder);
        QFETCH(QString, text);
        QFETCH(bool, refused);
        BatchFixture f;
        f.showBatch();
        const QString dir = f.folder(QStringLiteral("out"));
        // A file is created inside the folder for the row that names a file.
        f.picture(QStringLiteral("out/file.bmp"));
        text.replace(QStringLiteral("<dir>"), dir);
        // Native separators, so the refusal message can be compared with the text as the edit
        // holds it.
        text = QDir::toNativeSeparators(text);
        settingsAction(f.batch())->trigger();
        BatchSettingsDialog& d = f.settings();
        d.setSameFolder(sameFolder);
        destinationFolderEdit(d)->setText(text);
        d.close(); // the close box is "閉じる"
        if (refused) {
            // The refusal message quotes the text as it was typed.
            QCOMPARE(f.prompts().messages(), QStringList{QStringLiteral("フォルダ\"") + text + QStringLiteral("\"は存在しません。")});
            const auto& r = f.prompts().records().back();
            QCOMPARE(r.title, QStringLiteral("エラー"));
            QCOMPARE(r.icon, Icon::Warning);
            QCOMPARE(r.buttons, Buttons::Ok);
            QVERIFY(d.isVisible());
            // While the dialog stays open after a refusal, the batch window stays disabled.
            QVERIFY(!f.batch().isEnabled());
            // Saving next to the sources needs no folder.
            sameFolderButton(d)->setChecked(true);
            closeButton(d)->click();
        } else {
            QVERIFY(f.prompts().messages().isEmpty());
        }
        QVERIFY(!d.isVisible());
        // After closing, the dialog is no longer on top, and the batch window is enabled and
        // visible again.
        QVERIFY(!d.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(f.batch().isEnabled());
        QVERIFY(f.batch().isVisible());
        QCOMPARE(destinationFolderEdit(d)->text(), text); // nothing is changed by closing
    }

    void pickerAddsOneSeparator_data()
    {
        QTest::addColumn<QString>("folder"); // "<dir>" stands for a temporary folder
        QTest::addColumn<QString>("expected");
        // Picking a folder adds exactly one separator; a path already ending in one is kept as is,
        // and so is the root.
        QTest::newRow("folder") << "<dir>" << "<dir>/";
        QTest::newRow("folder given with separator") << "<dir>/" << "<dir>/";
        QTest::newRow("root") << QDir::rootPath() << QDir::rootPath();
    }
    void pickerAddsOneSeparator()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        BatchFixture f;
        // The temporary path is converted to forward slashes before substitution, so the appended
        // / joins it the same way in both texts.
        const QString dir = QDir::fromNativeSeparators(f.folder(QStringLiteral("dest")));
        folder = QDir::toNativeSeparators(folder.replace(QStringLiteral("<dir>"), dir));
        expected = QDir::toNativeSeparators(expected.replace(QStringLiteral("<dir>"), dir));
        f.showBatch();
        settingsAction(f.batch())->trigger();
        BatchSettingsDialog& d = f.settings();
        chosenFolderButton(d)->setChecked(true);
        destinationFolderEdit(d)->setText(folder);
        browseButton(d)->click();
        // picker() returns the destination dialog that the browse button opened.
        DestinationFolderDialog& picker = *d.picker();
        QVERIFY(picker.isVisible());
        QVERIFY(picker.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(picker.windowTitle(), QStringLiteral("フォルダ指定"));
        // While the picker is open it stays on top and the settings dialog is disabled; OK
        // reverses both.
        QVERIFY(!d.isEnabled());
        picker.okButton->click(); // OK
        QCOMPARE(destinationFolderEdit(d)->text(), expected);
        QVERIFY(!picker.isVisible());
        QVERIFY(!picker.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(d.isEnabled());
        QVERIFY(d.isVisible());
        closeButton(d)->click();
        QVERIFY(!d.isVisible()); // the chosen folder passes the check
    }

    void pickerKeepsItsFolder()
    {
        BatchFixture f;
        const QString first = f.folder(QStringLiteral("first"));
        BatchSettingsDialog& d = f.settings();
        d.show();
        chosenFolderButton(d)->setChecked(true);
        destinationFolderEdit(d)->setText(first);
        browseButton(d)->click();
        d.picker()->cancelButton->click(); // cancel: the text stays
        QCOMPARE(destinationFolderEdit(d)->text(), first);
        QVERIFY(d.isEnabled());
        // A text naming no folder opens the picker where it was, without a message.
        destinationFolderEdit(d)->setText(QStringLiteral("/no/such/place"));
        browseButton(d)->click();
        // The picker opens at first, the folder it last used, not at the text that names nothing.
        QCOMPARE(d.picker()->folderTree->path(), first);
        // No prompt of any kind is recorded for the text that names nothing.
        QVERIFY(f.prompts().records().empty());
        d.picker()->close(); // the close box cancels
        QVERIFY(!d.picker()->isVisible());
        QVERIFY(d.isEnabled());
        // Closing the picker without OK leaves that text in the edit.
        QCOMPARE(destinationFolderEdit(d)->text(), QStringLiteral("/no/such/place"));
    }

    void optionDialogReturnsHere()
    {
        BatchFixture f;
        f.showBatch();
        settingsAction(f.batch())->trigger();
        BatchSettingsDialog& d = f.settings();
        QVERIFY(d.setFilter(Filter::Mosaic));
        optionsButton(d)->click();
        // The mosaic options dialog is taken from the fixture's forms.
        QWidget* options = f.forms->mosaicOptionsDialog();
        QVERIFY(options->isVisible());
        QVERIFY(options->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // While the options dialog is up, it stays on top and the settings dialog is disabled.
        QVERIFY(!d.isEnabled());
        options->hide();
        d.returnFromDialog(); // what the option dialog does when it closes
        QVERIFY(d.isEnabled());
        QVERIFY(d.isVisible());
        // The main window stays hidden throughout.
        QVERIFY(!f.forms->mainWindow()->isVisible());
    }
};

// QTEST_MAIN creates the application object and runs each private slot; the moc include is needed
// because this .cpp declares a Q_OBJECT class.
QTEST_MAIN(TestBatchSettings)
#include "tst_batchsettings.moc"
