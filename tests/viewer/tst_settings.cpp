// tst_settings.cpp — config.ini through the windows: first write, round trip, broken files, value forms,
// a failed write, and the version box of both windows.
#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <utility>
#include <sys/resource.h>

#include "batch/batchwindow.h"
#include "batch/batchsettingsdialog.h"
#include "../batch/batchcontrols.h"
#include "../batch/settingscontrols.h"
#include "mainwindowsession.h"
#include "savedialogcontrols.h"
#include "viewer/savedialog.h"
#include "app/settingsfile.h"
#include "ui/versionbox.h"

using namespace quirn;
using namespace quirn::test;

namespace {

// Flags are stored as the words True and False, as the file writes them for the radio groups.
QString flagText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// Numbers are written with one blank on each side, so 80 becomes " 80 ". Passing a bool works too:
// true gives " 1 " and false gives " 0 ".
QString numberText(int n)
{
    return QStringLiteral(" %1 ").arg(n);
}

// Returns the position of the first checked button of the three, or -1 when none is checked. A
// line holding " -1 " would then fail to match any expected file.
int checkedIndex(const std::array<QRadioButton*, 3>& buttons)
{
    for (int i = 0; i < 3; ++i)
        if (buttons[std::size_t(i)]->isChecked())
            return i;
    return -1;
}

// What the controls hold, one text per line of the file in its written form.
QStringList observed(Application& forms)
{
    SaveDialog* save = forms.saveDialog();
    BatchSettingsDialog* batch = forms.batchSettingsDialog();
    MainWindow* main = forms.mainWindow();
    QStringList lines{flagText(bmpButton(*save)->isChecked()), flagText(jpegButton(*save)->isChecked()),
                      flagText(pngButton(*save)->isChecked()), numberText(qualitySlider(*save)->value()),
                      numberText(progressiveBox(*save)->isChecked()), numberText(checkedIndex(pngModeButtons(*save))),
                      flagText(overwriteButton(*batch)->isChecked()), flagText(renameButton(*batch)->isChecked()),
                      flagText(skipButton(*batch)->isChecked()), bmpTargetList(*batch)->currentText(),
                      jpegTargetList(*batch)->currentText(), pngTargetList(*batch)->currentText(),
                      otherTargetList(*batch)->currentText(), numberText(deleteSourceBox(*batch)->isChecked()),
                      numberText(qualitySlider(*batch)->value()), numberText(progressiveBox(*batch)->isChecked()),
                      numberText(checkedIndex(pngModeButtons(*batch))), flagText(sameFolderButton(*batch)->isChecked()),
                      flagText(chosenFolderButton(*batch)->isChecked()), destinationFolderEdit(*batch)->text(),
                      filterList(*batch)->currentText()};
    for (const RecentFiles::Entry& entry : main->recentFiles().entries)
        lines << entry.path << entry.title;
    return lines;
}

QStringList defaultLines(const QString& programFolder)
{
    QStringList lines{"True", "False", "False", " 80 ", " 0 ", " 0 ", "True", "False", "False", "JPEG", "BMP", "BMP",
                      "BMP", " 0 ", " 80 ", " 0 ", " 0 ", "True", "False", programFolder + "/savepic", "通常"};
    // Ten empty lines stand for five recent entries with empty paths and titles, which brings the
    // file to 31 lines.
    for (int i = 0; i < 10; ++i)
        lines << "";
    return lines;
}

// A destination holding a comma, double quotes, Japanese text and a trailing blank. Comparing it
// byte for byte checks that text lines are stored unquoted and untrimmed.
const QString kDest = QStringLiteral("/srv/写真,2026/保存先, \"final\" ");

// Every option group away from its default; texts with commas, quotes, blanks and Japanese.
QStringList pngSkipLines()
{
    // The recent texts also carry a leading blank on a path and a trailing blank on a title. Both
    // must come back unchanged.
    return {"False", "False", "True", " 37 ", " 1 ", " 2 ", "False", "False", "True", "PNG", "再圧縮", "JPEG", "PNG",
            " 1 ", " 5 ", " 1 ", " 1 ", "False", "True", kDest, "モザイク",
            "/pics/a.bmp", "a.bmp", "/pics/写真 2.jpg", "写真 2.jpg", "/pics/c,d.png", "c,d.png",
            "/pics/\"q\".gif", "\"q\".gif", " /pics/e.ico", "e.ico "};
}

QStringList jpegRenameLines()
{
    // The values sit at edges: save quality 1, batch quality 100 and PNG index 2, the last of the
    // three buttons. The brokenFile rows show that 0 and 101 stop the reading.
    return {"False", "True", "False", " 1 ", " 1 ", " 1 ", "False", "True", "False", "PNG", "PNG", "再圧縮", "JPEG",
            " 1 ", " 100 ", " 1 ", " 2 ", "False", "True", kDest, "輝度",
            "/p/1.bmp", "1.bmp", "/p/2.bmp", "2.bmp", "/p/3.bmp", "3.bmp", "/p/4.bmp", "4.bmp", "/p/5.bmp", "5.bmp"};
}

// Every line, the last included, ends in CR LF. For an empty list the array stays null, with no
// bytes appended.
QByteArray fileBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened yields a marker text. An absent file therefore never compares
    // equal to expected contents.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Succeeds only when the file opened and every byte was written. A partial write counts as a
    // failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Sets the controls as a user would, from lines in the file's written form.
void setAsUser(Application& forms, const QStringList& l)
{
    auto number = [&](int line) { return l[line - 1].trimmed().toInt(); };
    SaveDialog* save = forms.saveDialog();
    // Only the button whose line says True is clicked, going through the same click handlers a
    // user would trigger.
    for (int i = 0; i < 3; ++i)
        if (l[i] == "True")
            (i == 0 ? bmpButton(*save) : i == 1 ? jpegButton(*save) : pngButton(*save))->click();
    qualitySlider(*save)->setValue(number(4));
    progressiveBox(*save)->setChecked(number(5) == 1);
    pngModeButtons(*save)[std::size_t(number(6))]->click();
    BatchSettingsDialog* batch = forms.batchSettingsDialog();
    for (int i = 0; i < 3; ++i)
        if (l[6 + i] == "True")
            (i == 0 ? overwriteButton(*batch) : i == 1 ? renameButton(*batch) : skipButton(*batch))->click();
    bmpTargetList(*batch)->setCurrentText(l[9]);
    jpegTargetList(*batch)->setCurrentText(l[10]);
    pngTargetList(*batch)->setCurrentText(l[11]);
    otherTargetList(*batch)->setCurrentText(l[12]);
    deleteSourceBox(*batch)->setChecked(number(14) == 1);
    qualitySlider(*batch)->setValue(number(15));
    progressiveBox(*batch)->setChecked(number(16) == 1);
    pngModeButtons(*batch)[std::size_t(number(17))]->click();
    (l[17] == "True" ? sameFolderButton(*batch) : chosenFolderButton(*batch))->click();
    destinationFolderEdit(*batch)->setText(l[19]);
    filterList(*batch)->setCurrentText(l[20]);
    RecentFiles recent;
    for (int e = 0; e < RecentFiles::kCount; ++e)
        recent.entries[std::size_t(e)] = {l[21 + 2 * e], l[22 + 2 * e]};
    forms.mainWindow()->setRecentFiles(recent);
}

// "n=text" puts text on line n.
void editLine(QStringList& lines, const QString& edit)
{
    const int eq = int(edit.indexOf('='));
    lines[edit.left(eq).toInt() - 1] = edit.mid(eq + 1);
}

// A main window on a temporary program folder, started with or without a config.ini.
struct Session {
    // config.ini lives in the session's temporary program folder, so runs never share a file.
    QString configPath() const { return s.env.path("config.ini"); }
    // The default destination is built from the same folder the program runs from.
    QStringList defaults() const { return defaultLines(s.env.dir.path()); }
    Application& forms() { return *s.forms; }
    bool start(const QByteArray& config = {})
    {
        // A null array, which is the default argument, writes no file and the run starts as a
        // first run. A non-null array is written before the program starts and reads it.
        if (!config.isNull() && !writeBytes(configPath(), config))
            return false;
        return s.start();
    }
    // Closes the main window through its own close, which writes the file and ends the program.
    bool close()
    {
        // Closing runs the window's own close path, which saves the settings.
        s.form->close();
        // The close counts as successful only when the program ended exactly once.
        return s.ended == 1;
    }
    MainWindowSession s;
};

} // namespace

// InterfaceLanguage needs this declaration to serve as a QTest data column and to be read back
// through QFETCH.
Q_DECLARE_METATYPE(quirn::InterfaceLanguage)

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // With no config.ini at start, the controls must show the defaults, and the close must write
    // exactly the default 31 lines.
    void firstRunWritesDefaults()
    {
        Session run;
        QVERIFY(run.start());
        // The start itself must not create the file. Only the close writes it.
        QVERIFY(!QFile::exists(run.configPath()));
        QCOMPARE(observed(run.forms()), run.defaults());
        QVERIFY(run.close());
        QCOMPARE(readBytes(run.configPath()), fileBytes(run.defaults()));
        // Only the first formats' choices: no second file.
        QVERIFY(!QFile::exists(run.s.env.path("quirn.ini")));
        // A first run raises no message box.
        QVERIFY(run.s.env.prompts.records().empty());
    }

    // WebP and AVIF choices cannot stand in config.ini's lines, which any version must read: those
    // lines keep the defaults and the choices go to the second file, from which they come back.
    void newChoicesInTheSecondFile()
    {
        QByteArray config, extra;
        {
            Session first;
            QVERIFY(first.start());
            SaveDialog* save = first.forms().saveDialog();
            formatButton(*save, PictureFormat::WebP)->click();
            webpLosslessBox(*save)->setChecked(true);
            BatchSettingsDialog* batch = first.forms().batchSettingsDialog();
            bmpTargetList(*batch)->setCurrentText("WebP");
            jpegTargetList(*batch)->setCurrentText("PNG");
            otherTargetList(*batch)->setCurrentText("AVIF");
            avifSpeedBox(*batch)->setValue(3);
            QVERIFY(first.close());
            config = readBytes(first.configPath());
            extra = readBytes(first.s.env.path("quirn.ini"));
            QStringList lines = first.defaults();
            lines[0] = "False"; // no BMP, JPEG or PNG button: an older version keeps its own choice
            lines[10] = "PNG";
            QCOMPARE(config, fileBytes(lines));
            // Only the settings away from their defaults.
            QCOMPARE(extra, QByteArray("[batch]\nbmpTo=WebP\notherTo=AVIF\navifSpeed=3\n\n"
                                       "[save]\nformat=WebP\nwebpLossless=true\n"));
        }
        Session second;
        // quirn.ini is placed before the start so both files are read together.
        QVERIFY(writeBytes(second.s.env.path("quirn.ini"), extra));
        QVERIFY(second.start(config));
        SaveDialog* save = second.forms().saveDialog();
        QCOMPARE(save->extension(), QStringLiteral(".webp"));
        QVERIFY(webpLosslessBox(*save)->isChecked());
        // A visible lossless box shows that the format handler ran for WebP as it was read, not
        // merely that the value was stored.
        QVERIFY(webpLosslessBox(*save)->isVisibleTo(save));
        BatchSettingsDialog* batch = second.forms().batchSettingsDialog();
        QCOMPARE(bmpTargetList(*batch)->currentText(), QStringLiteral("WebP"));
        QCOMPARE(jpegTargetList(*batch)->currentText(), QStringLiteral("PNG"));
        QCOMPARE(otherTargetList(*batch)->currentText(), QStringLiteral("AVIF"));
        QCOMPARE(batch->settings().Choices.avifSpeed, 3);
        QVERIFY(second.close());
        // Rewriting what was read must reproduce both files byte for byte.
        QCOMPARE(readBytes(second.configPath()), config);
        QCOMPARE(readBytes(second.s.env.path("quirn.ini")), extra);
    }

    // JPEG XL and its options go the same way: config.ini's lines stay as an older version reads them.
    void jpegXlChoicesInTheSecondFile()
    {
        QByteArray config, extra;
        {
            Session first;
            QVERIFY(first.start());
            SaveDialog* save = first.forms().saveDialog();
            formatButton(*save, PictureFormat::Jxl)->click();
            jxlLosslessBox(*save)->setChecked(true);
            jxlEffortBox(*save)->setValue(4);
            BatchSettingsDialog* batch = first.forms().batchSettingsDialog();
            pngTargetList(*batch)->setCurrentText("JPEG XL");
            jxlLosslessBox(*batch)->setChecked(true);
            jxlEffortBox(*batch)->setValue(2);
            QVERIFY(first.close());
            config = readBytes(first.configPath());
            extra = readBytes(first.s.env.path("quirn.ini"));
            QStringList lines = first.defaults();
            lines[0] = "False";
            QCOMPARE(config, fileBytes(lines));
            // The batch and the save dialog each keep their own lossless and effort keys in their
            // own sections.
            QCOMPARE(extra, QByteArray("[batch]\npngTo=JPEG XL\njxlLossless=true\njxlEffort=2\n\n"
                                       "[save]\nformat=JPEG XL\njxlLossless=true\njxlEffort=4\n"));
        }
        Session second;
        QVERIFY(writeBytes(second.s.env.path("quirn.ini"), extra));
        QVERIFY(second.start(config));
        SaveDialog* save = second.forms().saveDialog();
        QCOMPARE(save->extension(), QStringLiteral(".jxl"));
        QVERIFY(jxlLosslessBox(*save)->isVisibleTo(save));
        // The save dialog's options report the effort from the [save] section, 4, while the batch
        // reports 2 from [batch].
        QCOMPARE(save->saveOptions().Choices.jxlEffort, 4);
        QVERIFY(save->saveOptions().Choices.jxlLossless);
        BatchSettingsDialog* batch = second.forms().batchSettingsDialog();
        QCOMPARE(pngTargetList(*batch)->currentText(), QStringLiteral("JPEG XL"));
        QVERIFY(batch->settings().Choices.jxlLossless);
        QCOMPARE(batch->settings().Choices.jxlEffort, 2);
        QVERIFY(second.close());
        QCOMPARE(readBytes(second.configPath()), config);
        QCOMPARE(readBytes(second.s.env.path("quirn.ini")), extra);
    }

    // Bad values and unknown keys in the second file leave the settings they touch at their defaults.
    void secondFileBadValues()
    {
        Session run;
        // Each key is judged alone. bmpTo=GIF, avifSpeed=12, webpLossless=yes and format=TIFF are
        // refused, while otherTo=WebP is accepted.
        QVERIFY(writeBytes(run.s.env.path("quirn.ini"),
                           "[batch]\nbmpTo=GIF\notherTo=WebP\navifSpeed=12\nwebpLossless=yes\nlater=1\n[save]\nformat=TIFF\n"));
        QVERIFY(run.start(fileBytes(run.defaults())));
        BatchSettingsDialog* batch = run.forms().batchSettingsDialog();
        QCOMPARE(bmpTargetList(*batch)->currentText(), QStringLiteral("JPEG"));
        QCOMPARE(otherTargetList(*batch)->currentText(), QStringLiteral("WebP"));
        QCOMPARE(batch->settings().Choices.avifSpeed, kDefaultAvifSpeed);
        QVERIFY(!batch->settings().Choices.webpLossless);
        QCOMPARE(run.forms().saveDialog()->extension(), QStringLiteral(".bmp"));
        QVERIFY(run.close());
        // A key this version does not know is kept for the version that wrote it.
        QVERIFY(readBytes(run.s.env.path("quirn.ini")).contains("later=1\n"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("saveExt");
        QTest::addColumn<QString>("saveFilter");
        QTest::addColumn<QString>("label2");
        QTest::newRow("PNG, skip, mosaic") << pngSkipLines() << ".png" << "PNG|*.png" << "圧縮方法";
        QTest::newRow("JPEG, rename, brightness") << jpegRenameLines() << ".jpg" << "JPEG|*.jpg" << "画質：1";
    }
    void roundTrip()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, saveExt);
        QFETCH(QString, saveFilter);
        QFETCH(QString, label2);
        QByteArray written;
        {
            Session first;
            QVERIFY(first.start());
            // Values reach the controls by user actions, so the written file shows what the close
            // collects from the controls.
            setAsUser(first.forms(), lines);
            QVERIFY(first.close());
            written = readBytes(first.configPath());
            // The written file must match the lines byte for byte, blanks, commas and quotes
            // included.
            QCOMPARE(written, fileBytes(lines));
        }
        Session second;
        QVERIFY(second.start(written));
        // The second run reads the file that the first one wrote.
        QCOMPARE(observed(second.forms()), lines);
        // The dialogs' handlers ran for the values read.
        SaveDialog* save = second.forms().saveDialog();
        QCOMPARE(save->extension(), saveExt);
        QCOMPARE(save->fileFilter(), saveFilter);
        QCOMPARE(save->pngLevel(), lines[5].trimmed().toInt());
        QCOMPARE(optionsCaption(*save)->text(), label2);
        QVERIFY(optionsCaption(*save)->isVisibleTo(save));
        // Only the chosen format's controls are visible: the quality slider for JPEG, the PNG mode
        // buttons for PNG.
        QCOMPARE(qualitySlider(*save)->isVisibleTo(save), saveExt == ".jpg");
        QCOMPARE(pngModeButtons(*save)[0]->isVisibleTo(save), saveExt == ".png");
        BatchSettingsDialog* batch = second.forms().batchSettingsDialog();
        QCOMPARE(qualityLabel(*batch)->text(), "画質：" + lines[14].trimmed());
        QCOMPARE(batch->settings().PngLevel, lines[16].trimmed().toInt());
        QVERIFY(destinationFolderEdit(*batch)->isEnabled());
        QVERIFY(browseButton(*batch)->isEnabled());
        QVERIFY(optionsButton(*batch)->isEnabled());
        QCOMPARE(batch->settings().DestFolder, kDest);
        // All five entries have titles, so each recent action is shown with its title line as its
        // text.
        for (int e = 0; e < RecentFiles::kCount; ++e) {
            QVERIFY(recentAction(second.s.form, e)->isVisible());
            QCOMPARE(recentAction(second.s.form, e)->text(), lines[22 + 2 * e]);
        }
        QVERIFY(second.close());
        // A read followed by a write changes nothing.
        QCOMPARE(readBytes(second.configPath()), written);
    }

    // config.ini is data: the English interface reads and writes the same bytes as the Japanese one, the
    // Japanese filter and format names in it included.
    void sameFileInEitherLanguage_data()
    {
        QTest::addColumn<InterfaceLanguage>("language");
        QTest::addColumn<QStringList>("lines"); // empty: no file, the first run's defaults
        // Each language gets the same three rows, so both languages are held to identical bytes.
        for (const auto& [language, tag] : {std::pair{InterfaceLanguage::Japanese, "ja"}, std::pair{InterfaceLanguage::English, "en"}}) {
            QTest::addRow("first run, %s", tag) << language << QStringList();
            QTest::addRow("PNG, skip, mosaic, %s", tag) << language << pngSkipLines();
            QTest::addRow("JPEG, rename, brightness, %s", tag) << language << jpegRenameLines();
        }
    }
    void sameFileInEitherLanguage()
    {
        QFETCH(InterfaceLanguage, language);
        QFETCH(QStringList, lines);
        // The language stays installed while the scope object lives, which covers the whole run.
        InterfaceLanguageScope shown(language);
        QVERIFY(shown.installed);
        Session run;
        // An empty row means no file at start, and the defaults are then what the close must
        // write.
        const bool firstRun = lines.isEmpty();
        if (firstRun)
            lines = run.defaults();
        QVERIFY(run.start(firstRun ? QByteArray() : fileBytes(lines)));
        QVERIFY(run.close());
        QCOMPARE(readBytes(run.configPath()), fileBytes(lines));
    }

    // A filter chosen from the English list is stored by its Japanese name.
    void filterChosenInEnglishStoredByItsName()
    {
        InterfaceLanguageScope english(InterfaceLanguage::English);
        QVERIFY(english.installed);
        Session run;
        QVERIFY(run.start());
        BatchSettingsDialog* batch = run.forms().batchSettingsDialog();
        // The item is chosen by index because the English list shows a different text from the
        // stored one.
        filterList(*batch)->setCurrentIndex(int(Filter::Mosaic));
        QCOMPARE(filterList(*batch)->currentText(), filterCaption(Filter::Mosaic));
        QVERIFY(run.close());
        QStringList lines = run.defaults();
        lines[20] = "モザイク";
        QCOMPARE(readBytes(run.configPath()), fileBytes(lines));
    }

    // The resize and orientation settings live in quirn.ini: config.ini keeps its 31 lines byte for
    // byte, and what other versions keep in quirn.ini survives a rewrite.
    void extraSettingsRoundTrip()
    {
        // The file opens with a comment line, has a section of another program part, and ends with
        // a [batch] key that is unknown here.
        const QByteArray others = "; kept by others\n[viewer]\nzoom=fit\n\n[batch]\nfutureKey=1\n";
        QByteArray written;
        {
            Session first;
            QVERIFY(writeBytes(first.s.env.path("quirn.ini"), others));
            QVERIFY(first.start());
            BatchSettingsDialog* batch = first.forms().batchSettingsDialog();
            // The defaults have auto orient and shrink only checked, and the percent box is
            // disabled until the percent mode is chosen.
            QVERIFY(autoOrientBox(*batch)->isChecked());
            QVERIFY(shrinkOnlyBox(*batch)->isChecked());
            QVERIFY(!resizePercentBox(*batch)->isEnabled());
            // Choosing this item enables the percent box and disables the width box, and the close
            // writes it as resize=percent.
            resizeModeList(*batch)->setCurrentText("倍率");
            QVERIFY(resizePercentBox(*batch)->isEnabled());
            QVERIFY(!resizeWidthBox(*batch)->isEnabled());
            resizePercentBox(*batch)->setValue(12.5);
            shrinkOnlyBox(*batch)->setChecked(false);
            autoOrientBox(*batch)->setChecked(false);
            QVERIFY(first.close());
            // None of these settings touch config.ini, which stays at the defaults.
            QCOMPARE(readBytes(first.configPath()), fileBytes(first.defaults()));
            written = readBytes(first.s.env.path("quirn.ini"));
            // The comment, the other sections and keys are kept where they stood; the new keys join
            // the [batch] section.
            QCOMPARE(written, others + "resize=percent\nresizePercent=12.5\nshrinkOnly=false\nautoOrient=false\n");
        }
        Session second;
        QVERIFY(writeBytes(second.s.env.path("quirn.ini"), written));
        // Only quirn.ini is prepared, and config.ini is absent, so this run also starts as a first
        // run for the old lines.
        QVERIFY(second.start());
        const BatchSettings read = second.forms().batchSettingsDialog()->settings();
        QCOMPARE(int(read.Resize.mode), int(ResizeMode::Percent));
        QCOMPARE(read.Resize.percent, 12.5);
        QVERIFY(!read.Resize.shrinkOnly);
        QVERIFY(!read.AutoOrient);
        QVERIFY(second.close());
        // Reading and rewriting the extended file leaves it unchanged.
        QCOMPARE(readBytes(second.s.env.path("quirn.ini")), written);
    }

    // "sRGBに変換" lives in quirn.ini as [batch] colour: unchecked is keep; srgb, which only
    // quirn-convert's users write there, shows checked and survives the window.
    void colourSettingRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("uncheck");
        QTest::addColumn<bool>("checked");      // as the window shows the file
        QTest::addColumn<QByteArray>("written"); // quirn.ini after the window closed
        // Without a file the box shows checked. Unchecking it writes keep, which is the only key
        // in the file.
        QTest::newRow("default, unchecked") << QByteArray() << true << true << QByteArray("[batch]\ncolour=keep\n");
        QTest::newRow("keep, shown") << QByteArray("[batch]\ncolour=keep\n") << false << false
                                     << QByteArray("[batch]\ncolour=keep\n");
        QTest::newRow("srgb, kept") << QByteArray("[batch]\ncolour=srgb\n") << false << true
                                    << QByteArray("[batch]\ncolour=srgb\n");
        // An unknown word reads as the default, which shows checked, and the key already in the
        // file is rewritten as auto.
        QTest::newRow("unknown word: default") << QByteArray("[batch]\ncolour=vivid\n") << false << true
                                               << QByteArray("[batch]\ncolour=auto\n");
    }
    void colourSettingRoundTrip()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, uncheck);
        QFETCH(bool, checked);
        QFETCH(QByteArray, written);
        Session run;
        // An empty row writes no quirn.ini at all.
        if (!ini.isEmpty())
            QVERIFY(writeBytes(run.s.env.path("quirn.ini"), ini));
        QVERIFY(run.start());
        BatchSettingsDialog* batch = run.forms().batchSettingsDialog();
        QCOMPARE(srgbBox(*batch)->isChecked(), checked);
        if (uncheck)
            srgbBox(*batch)->setChecked(false);
        QVERIFY(run.close());
        // The colour setting never reaches config.ini.
        QCOMPARE(readBytes(run.configPath()), fileBytes(run.defaults()));
        QCOMPARE(readBytes(run.s.env.path("quirn.ini")), written);
    }

    // A bad value keeps that setting's default and touches nothing else.
    void extraSettingsBadValues_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("percent");
        QTest::addColumn<bool>("autoOrient");
        // The defaults the failing rows fall back to are mode none, width 1600, percent 50 and
        // auto orient on.
        const int box = int(ResizeMode::Box), none = int(ResizeMode::None);
        QTest::newRow("all good") << QByteArray("[batch]\nresize=box\nresizeWidth=800\nresizePercent=33.3\nautoOrient=false\n")
                                  << box << 800 << 33.3 << false;
        // An unknown mode falls back to none, yet the valid width in the same section is still
        // read as 800.
        QTest::newRow("unknown mode") << QByteArray("[batch]\nresize=huge\nresizeWidth=800\n") << none << 800 << 50.0 << true;
        // Section and key names and the mode word are matched without regard to case, so [BATCH]
        // and Resize=BOX read as box. A width of 0 is refused.
        QTest::newRow("width zero") << QByteArray("[BATCH]\nResize=BOX\nresizeWidth=0\n") << box << 1600 << 50.0 << true;
        QTest::newRow("width not a number") << QByteArray("[batch]\nresize=box\nresizeWidth=12px\n") << box << 1600 << 50.0 << true;
        // A percent above the range is refused, and autoOrient=no is not taken as false.
        QTest::newRow("percent too large") << QByteArray("[batch]\nresizePercent=1001\nautoOrient=no\n") << none << 1600 << 50.0 << true;
        // The keys apply only under [batch]. The same keys in another section change nothing.
        QTest::newRow("keys of another section") << QByteArray("[viewer]\nresize=box\n") << none << 1600 << 50.0 << true;
        // Binary bytes, NULs included, are read as no settings at all and the program still
        // starts.
        QTest::newRow("not an INI text") << QByteArray("\x89PNG\r\n\x1a\n\0\0") << none << 1600 << 50.0 << true;
    }
    void extraSettingsBadValues()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(double, percent);
        QFETCH(bool, autoOrient);
        Session run;
        QVERIFY(writeBytes(run.s.env.path("quirn.ini"), ini));
        QVERIFY(run.start());
        const BatchSettings read = run.forms().batchSettingsDialog()->settings();
        QCOMPARE(int(read.Resize.mode), mode);
        QCOMPARE(read.Resize.width, width);
        QCOMPARE(read.Resize.percent, percent);
        QCOMPARE(read.AutoOrient, autoOrient);
        // A broken quirn.ini leaves every control that config.ini feeds at its default.
        QCOMPARE(observed(run.forms()), run.defaults());
        QVERIFY(run.close());
    }

    // Reading stops at the first missing or bad line: what came before applies, the rest keeps its default.
    void brokenFile_data()
    {
        QTest::addColumn<QStringList>("edits"); // "n=text" replaces line n; "cut=n" keeps lines 1..n
        QTest::addColumn<int>("good");          // lines read before the stop
        QTest::newRow("cut after line 25") << QStringList{"cut=25"} << 25;
        QTest::newRow("cut after a recent path") << QStringList{"cut=26"} << 26;
        QTest::newRow("line 11 JPEG") << QStringList{"11=JPEG"} << 10;
        QTest::newRow("quality 0") << QStringList{"4= 0 "} << 3;
        QTest::newRow("check box 2") << QStringList{"5= 2 "} << 4;
        // Index 3 is past the three PNG mode buttons.
        QTest::newRow("PNG index 3") << QStringList{"6= 3 "} << 5;
        QTest::newRow("flag neither word nor number") << QStringList{"2=Yes"} << 1;
        QTest::newRow("format with a trailing blank") << QStringList{"12=JPEG "} << 11;
        QTest::newRow("batch quality 101") << QStringList{"15= 101 "} << 14;
        QTest::newRow("empty index") << QStringList{"17="} << 16;
        QTest::newRow("unknown filter") << QStringList{"21=シャープ"} << 20;
        // Cutting to 0 lines leaves an empty list.
        QTest::newRow("empty file") << QStringList{"cut=0"} << 0;
    }
    void brokenFile()
    {
        QFETCH(QStringList, edits);
        QFETCH(int, good);
        QStringList lines = pngSkipLines();
        // "cut=n" keeps the first n lines. Any other edit replaces one line.
        for (const QString& edit : edits) {
            if (edit.startsWith("cut="))
                lines = lines.mid(0, edit.mid(4).toInt());
            else
                editLine(lines, edit);
        }
        Session run;
        QVERIFY(run.start(fileBytes(lines)));
        const QStringList defaults = run.defaults();
        const QStringList full = pngSkipLines();
        QStringList expected;
        for (int line = 1; line <= 31; ++line) {
            // The format buttons are set after lines 4 and 5; a recent path stands without its title.
            const int needed = line <= 3 ? 5 : line;
            expected << (needed <= good ? full[line - 1] : defaults[line - 1]);
        }
        QCOMPARE(observed(run.forms()), expected);
        for (int e = 0; e < RecentFiles::kCount; ++e)
            QCOMPARE(recentAction(run.s.form, e)->isVisible(), 23 + 2 * e <= good);
        // A broken file is handled quietly, with no message box.
        QVERIFY(run.s.env.prompts.records().empty());
        // The next file keeps what was read, a recent path without its title included.
        QVERIFY(run.close());
        // The rewritten file is exactly what the controls held, so the defaults replace the lines
        // that were not read.
        QCOMPARE(readBytes(run.configPath()), fileBytes(expected));
    }

    void valueForms_data()
    {
        QTest::addColumn<QStringList>("edits");    // "n=text" on the default file
        QTest::addColumn<QStringList>("expected"); // "n=text" as the controls hold it
        // Values may be read without their blanks but are always written back with one blank on
        // each side.
        QTest::newRow("quality with blanks") << QStringList{"4= 42 "} << QStringList{"4= 42 "};
        QTest::newRow("quality without blanks") << QStringList{"4=42"} << QStringList{"4= 42 "};
        QTest::newRow("80 without blanks") << QStringList{"4=80", "15=80"} << QStringList{"4= 80 ", "15= 80 "};
        QTest::newRow("flags in lower case") << QStringList{"1=false", "2=true", "3=false"}
                                             << QStringList{"1=False", "2=True", "3=False"};
        QTest::newRow("flags in mixed case") << QStringList{"1=FALSE", "2=fAlSe", "3=TRUE"}
                                             << QStringList{"1=False", "2=False", "3=True"};
        QTest::newRow("flags as numbers") << QStringList{"1=0", "2= -1 ", "3=0", "18=0", "19=2"}
                                          << QStringList{"1=False", "2=True", "3=False", "18=False", "19=True"};
        // Decimals follow the same rule: 0.0 is False and 1.5 is True.
        QTest::newRow("flags as decimals") << QStringList{"1= 0.0 ", "2=1.5", "3=0"}
                                           << QStringList{"1=False", "2=True", "3=False"};
        QTest::newRow("lines 7-9 False True False") << QStringList{"7=False", "8=True", "9=False"}
                                                    << QStringList{"7=False", "8=True", "9=False"};
        QTest::newRow("line 6 = 2, line 17 = 1") << QStringList{"6= 2 ", "17= 1 "} << QStringList{"6= 2 ", "17= 1 "};
        // When no line of a group says True, no button is clicked and the group's default button
        // stays checked.
        QTest::newRow("all False keeps the group's choice") << QStringList{"1=False", "7=False", "18=False"}
                                                            << QStringList{"1=True", "7=True", "18=True"};
        QTest::newRow("several True: the last wins") << QStringList{"7=True", "8=True", "9=True"}
                                                     << QStringList{"7=False", "8=False", "9=True"};
        // Text lines keep their leading and trailing blanks and the comma inside.
        QTest::newRow("text kept with its blanks") << QStringList{"20=  a, b  "} << QStringList{"20=  a, b  "};
    }
    void valueForms()
    {
        QFETCH(QStringList, edits);
        QFETCH(QStringList, expected);
        Session run;
        QStringList lines = run.defaults();
        // The filter and a recent entry come last: seeing them shows the reading went through.
        lines[20] = "モザイク";
        lines[21] = "/pics/a.bmp";
        lines[22] = "a.bmp";
        // The expectation starts from the lines before the edits, so an expected edit lists only
        // what the controls should hold.
        QStringList want = lines;
        for (const QString& e : edits)
            editLine(lines, e);
        QVERIFY(run.start(fileBytes(lines)));
        for (const QString& e : expected)
            editLine(want, e);
        QCOMPARE(observed(run.forms()), want);
        QVERIFY(recentAction(run.s.form, 0)->isVisible());
    }

    void emptyRecentTitleLeavesItemHidden()
    {
        Session run;
        QStringList lines = run.defaults();
        lines[21] = "/pics/a.bmp";
        // Entry 0 has a path but an empty title. Entry 1 is complete, and the entries after it
        // stay empty.
        lines[22] = "";
        lines[23] = "/pics/b.bmp";
        lines[24] = "b.bmp";
        QVERIFY(run.start(fileBytes(lines)));
        MainWindow* f = run.s.form;
        // An entry with no title gets no visible action, but its path is still held.
        QVERIFY(!recentAction(f, 0)->isVisible());
        QCOMPARE(f->recentFiles().entries[0].path, QStringLiteral("/pics/a.bmp"));
        QVERIFY(recentAction(f, 1)->isVisible());
        QCOMPARE(recentAction(f, 1)->text(), QStringLiteral("b.bmp"));
        // Entry 2 has neither path nor title and stays hidden.
        QVERIFY(!recentAction(f, 2)->isVisible());
        // The path is kept for the next run although its item stays hidden.
        QVERIFY(run.close());
        // The hidden entry's path and empty title are written back unchanged.
        QCOMPARE(readBytes(run.configPath()), fileBytes(lines));
    }

    // A write that cannot complete keeps the previous file and still ends the program.
    void failedWriteKeepsPreviousFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("config.ini is a folder") << "folder";
        QTest::newRow("file size limit") << "size";
    }
    void failedWriteKeepsPreviousFile()
    {
        QFETCH(QString, how);
        const QByteArray previous = fileBytes(pngSkipLines());
        // The session is set up directly because config.ini may have to be a folder before the
        // start.
        MainWindowSession s;
        const QString config = s.env.path("config.ini");
        if (how == "folder") {
            // A folder named config.ini holds a file whose contents must survive the failed write.
            QVERIFY(QDir().mkdir(config));
            QVERIFY(writeBytes(config + "/inside", previous));
        } else {
            QVERIFY(writeBytes(config, previous));
        }
        QVERIFY(s.start());
        qualitySlider(*s.forms->saveDialog())->setValue(3); // something to write

        // The current file size limit is saved so it can be restored right after the close.
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
        // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring it
        // makes the oversized write fail with an error instead.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (how == "size") {
            rlimit small = saved;
            small.rlim_cur = 64; // the file needs several hundred bytes
            QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        }
        s.form->close();
        // The limit and the signal handler are restored before any check, so a failing check
        // cannot leave them changed for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        // Even though the write failed, the close still ends the program exactly once.
        QCOMPARE(s.ended, 1);
        if (how == "folder") {
            QVERIFY(QFileInfo(config).isDir());
            QCOMPARE(readBytes(config + "/inside"), previous);
        } else {
            QCOMPARE(readBytes(config), previous);
        }
        // No temporary file is left behind (quirn.ini, the other settings file, is written as always).
        QStringList left = QDir(s.env.dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        left.removeAll("quirn.ini");
        // Only config.ini and the codec library's file may remain in the program folder.
        QCOMPARE(left, QStringList({"config.ini", CodecLibrary::fileName()}));
    }

    void versionText_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("firstLine");
        // The minor number is always written with two digits: 5 gives 05, and 0 gives 00.
        QTest::newRow("1.35 rev 0") << 1 << 35 << 0 << "Quirn Ver 1.35";
        QTest::newRow("minor 5") << 1 << 5 << 0 << "Quirn Ver 1.05";
        QTest::newRow("minor 0") << 2 << 0 << 0 << "Quirn Ver 2.00";
        QTest::newRow("minor 10") << 1 << 10 << 0 << "Quirn Ver 1.10";
        // A positive revision adds an SP suffix after a full-width blank. A zero or negative
        // revision adds nothing.
        QTest::newRow("revision 2") << 1 << 35 << 2 << "Quirn Ver 1.35 （SP2）";
        QTest::newRow("negative revision") << 1 << 35 << -1 << "Quirn Ver 1.35";
    }
    void versionText()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, revision);
        QFETCH(QString, firstLine);
        const QStringList lines = quirn::versionText(major, minor, revision).split("\r\n");
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], firstLine);
        QVERIFY(lines[1].startsWith("Copyright (C) 2026 "));
    }

    void versionBox_data()
    {
        QTest::addColumn<bool>("fromBatch");
        QTest::newRow("main window") << false;
        QTest::newRow("batch window") << true;
    }
    void versionBox()
    {
        QFETCH(bool, fromBatch);
        Session run;
        QVERIFY(run.start());
        (fromBatch ? versionAction(*run.forms().batchWindow()) : versionAction(run.s.form))->trigger();
        const auto& records = run.s.env.prompts.records();
        // Exactly one message box is recorded, of the message kind, with the information icon and
        // a single OK button.
        QCOMPARE(records.size(), std::size_t(1));
        QCOMPARE(records[0].kind, ScriptedPrompts::Kind::Message);
        QCOMPARE(records[0].text, QStringLiteral("Quirn Ver 1.35\r\nCopyright (C) 2026 Quirn developers"));
        QCOMPARE(records[0].icon, Icon::Information);
        QCOMPARE(records[0].buttons, Buttons::Ok);
        QCOMPARE(records[0].title, QStringLiteral("バージョン情報"));
    }
};

// Builds the application object the windows need and runs every private slot above as a test, with
// each data function feeding its test's rows.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
