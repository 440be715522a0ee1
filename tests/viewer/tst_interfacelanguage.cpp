// tst_interfacelanguage.cpp — the English interface: which locale settings choose it, every text translated, no
// Japanese left on a window, a menu or a message, and every menu reachable on the narrowest main window.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QXmlStreamReader>
#include <QtTest>

#include <functional>
#include <optional>

#include "batch/batchsettingsdialog.h"
#include "batch/batchwindow.h"
#include "batch/conversionprogressdialog.h"
#include "batch/destinationfolderdialog.h"
#include "batch/folderimportdialog.h"
#include "effectoptions/brightnessoptionsdialog.h"
#include "effectoptions/edgeoptionsdialog.h"
#include "effectoptions/mosaicoptionsdialog.h"
#include "../batch/batchcontrols.h"
#include "mainwindowsession.h"
#include "viewer/resizedialog.h"
#include "viewer/savedialog.h"

using namespace quirn;
using namespace quirn::test;

namespace {

// Kana, kanji, CJK punctuation and the full-width forms: what no English text holds.
bool hasJapanese(const QString& text)
{
    // Each UTF-16 unit is tested on its own, so a character outside the Basic Multilingual Plane
    // arrives as two surrogate units between 0xd800 and 0xdfff. No range below covers those units,
    // so such a character never counts as Japanese.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // One matching unit is enough to return true. A caption such as "Save 保存" is caught at its
        // first kanji. Plain ASCII text, whose units are all below 0x3000, falls through every
        // range.
        if ((u >= 0x3000 && u <= 0x30ff) || (u >= 0x31f0 && u <= 0x31ff) || (u >= 0x3400 && u <= 0x4dbf)
            || (u >= 0x4e00 && u <= 0x9fff) || (u >= 0xf900 && u <= 0xfaff) || (u >= 0xff00 && u <= 0xffef))
            return true;
    }
    // An empty string also ends here. An empty caption, such as a hidden slot's text, therefore
    // passes.
    return false;
}

// Walks a menu depth first: its title, then its items in order, descending into each submenu as it
// is met. Every entry carries the window's class name in front, so a failing check says which
// window the text came from.
void addMenuTexts(const QMenu* menu, const QString& where, QStringList& texts)
{
    // The title is added even when it is empty. An empty title contains no Japanese, so it passes.
    texts << where + QStringLiteral(" menu: ") + menu->title();
    for (QAction* action : menu->actions()) {
        // A submenu is entered whatever its own action's visibility. Only plain items are
        // filtered, so hidden items and separators add nothing.
        if (action->menu())
            addMenuTexts(action->menu(), where, texts);
        else if (!action->isSeparator() && action->isVisible())
            texts << where + QStringLiteral(" item: ") + action->text();
    }
}

// Every text a user reads on a window: its title, its menus, and its visible controls' captions, items,
// prefixes and tips.
QStringList shownTexts(QWidget* window)
{
    // The window's class name comes from the meta-object, not the object name. It prefixes every
    // collected text, so the failure message lists lines like "<class> title: ...".
    const QString where = QString::fromLatin1(window->metaObject()->className());
    // The title goes first, so it is always in the list, even for a window without controls.
    QStringList texts{where + QStringLiteral(" title: ") + window->windowTitle()};
    // Only a main window has its menu bar read. Actions placed directly on the bar without a menu
    // are added whether visible or not, unlike items inside menus.
    if (auto* main = qobject_cast<QMainWindow*>(window))
        for (QAction* action : main->menuBar()->actions()) {
            if (action->menu())
                addMenuTexts(action->menu(), where, texts);
            else
                texts << where + QStringLiteral(" item: ") + action->text();
        }
    // findChildren is recursive, so controls nested in group boxes and layouts are reached too.
    // isVisibleTo(window) drops a widget hidden itself or under a hidden ancestor, judged against
    // the window rather than the screen.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        // The prefix names both the window class and the control class. A label on a dialog of
        // class X reads "X QLabel: " followed by its text.
        const QString name = where + QLatin1Char(' ') + QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(": ");
        // Tooltips are read for every kind of widget, before the type checks below. A control with
        // both a caption and a tip adds two lines.
        if (!w->toolTip().isEmpty())
            texts << name + w->toolTip();
        // The casts are tried in order and only the first match is read. A QLabel never reaches
        // the button branch. A combo box adds every item, not only the current one. A spin box
        // adds its current text, which includes any prefix and suffix.
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << name + label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << name + button->text();
        else if (auto* frame = qobject_cast<QGroupBox*>(w))
            texts << name + frame->title();
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts << name + combo->itemText(i);
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
            texts << name + spin->text();
    }
    // The list keeps discovery order: title, menus, then controls.
    return texts;
}

// Keeps each whole prefixed line rather than the bare text, so the failure message shows where
// each Japanese text sits.
QStringList japaneseAmong(const QStringList& texts)
{
    QStringList found;
    for (const QString& t : texts)
        if (hasJapanese(t))
            found << t;
    return found;
}

// The texts of the messages the scripted prompts were shown, with their titles.
QStringList messageTexts(const ScriptedPrompts& prompts)
{
    // One line per record, in the order records() gives them. The title and the text are joined by
    // " / "; the icon and buttons are left out, since they carry no words.
    QStringList texts;
    for (const ScriptedPrompts::Record& r : prompts.records())
        texts << QStringLiteral("message: ") + r.title + QStringLiteral(" / ") + r.text;
    return texts;
}

// Sets one variable for the scope, or unsets it for a null value; gives the old state back after.
struct EnvironmentVariable {
    // The old value is remembered only if the variable exists, so an unset variable is unset again
    // afterwards rather than left empty. The new value is applied only after the old state is
    // saved.
    EnvironmentVariable(const char* name, const QString& value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            old_ = qEnvironmentVariable(name);
        set(value);
    }
    // An unset variable gives an empty optional, and the destructor passes a null string for it,
    // which unsets the variable. A variable that existed is written back with its remembered
    // value.
    ~EnvironmentVariable() { set(old_ ? *old_ : QString()); }
    // A copy would restore the same variable twice, and the later restore could undo the earlier
    // one. Copying is therefore deleted.
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    // A null QString unsets the variable, while an empty but non-null QString sets it to "". That
    // difference is what lets the "all set but empty" row differ from "nothing set".
    void set(const QString& value)
    {
        if (value.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, value.toLocal8Bit());
    }

    // The pointer is not copied into owned storage. The name must outlive the object; every use
    // here passes a string literal.
    const char* name_;
    // Holds a value only when the variable existed before this object set it.
    std::optional<QString> old_;
};

using Open = std::function<QWidget*(MainWindowSession&)>;

// The main window with a picture open, which enables every command.
bool openPicture(MainWindowSession& s)
{
    // A start that fails, for example without the codec library, stops here, before any picture is
    // made.
    if (!s.start())
        return false;
    // A 40 x 30 picture is smaller than the window's minimum client area, so the window stays at
    // its narrowest width. The menu-bar test relies on this.
    s.open(s.picture(QStringLiteral("a.bmp"), 40, 30));
    // Success means the open raised no prompt the session did not expect. A silent load failure
    // would still pass here, but any error box would not.
    return s.env.prompts.unexpected().isEmpty();
}

// Returns the first push button marked default, in findChildren order.
QPushButton* defaultButton(QWidget* dialog)
{
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->isDefault())
            return b;
    // qFatal ends the whole test run, not just this test. A dialog without a default button stops
    // every remaining row.
    qFatal("%s has no default button", dialog->metaObject()->className());
    // Never reached after qFatal; it only satisfies the return type.
    return nullptr;
}

} // namespace

// QTest data columns of these types need a declared metatype, or QFETCH fails to compile.
Q_DECLARE_METATYPE(Open)
Q_DECLARE_METATYPE(quirn::InterfaceLanguage)

class TestInterfaceLanguage : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test function.
    void initTestCase() { quietOffscreenWarnings(); }

    // The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides; a null value leaves
    // the variable unset.
    void languageChosen_data()
    {
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lcMessages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<InterfaceLanguage>("expected");
        // A default-constructed QString is null. EnvironmentVariable turns it into "unset", while
        // the "" literals below become set-but-empty.
        const QString unset;
        const auto en = InterfaceLanguage::English;
        const auto ja = InterfaceLanguage::Japanese;
        QTest::newRow("LANG en_US.UTF-8") << unset << unset << "en_US.UTF-8" << en;
        QTest::newRow("LANG en_GB") << unset << unset << "en_GB" << en;
        QTest::newRow("LANG en_IE.UTF-8@euro") << unset << unset << "en_IE.UTF-8@euro" << en;
        // A bare language code without a territory still counts as English.
        QTest::newRow("LANG en") << unset << unset << "en" << en;
        QTest::newRow("LANG ja_JP.UTF-8") << unset << unset << "ja_JP.UTF-8" << ja;
        // The C and POSIX locales choose Japanese, so Japanese is the fallback, not English.
        QTest::newRow("LANG C") << unset << unset << "C" << ja;
        QTest::newRow("LANG C.UTF-8") << unset << unset << "C.UTF-8" << ja;
        QTest::newRow("LANG POSIX") << unset << unset << "POSIX" << ja;
        QTest::newRow("LANG de_DE.UTF-8") << unset << unset << "de_DE.UTF-8" << ja;
        // Together with the next row, this pins that the language part must be exactly "en" rather
        // than merely start with "e" or "en".
        QTest::newRow("LANG eo (not English, though it starts with e)") << unset << unset << "eo" << ja;
        QTest::newRow("LANG enm (another language code)") << unset << unset << "enm_GB" << ja;
        QTest::newRow("nothing set") << unset << unset << unset << ja;
        // Empty values are skipped like unset ones, so with all three empty the fallback,
        // Japanese, applies.
        QTest::newRow("all set but empty") << "" << "" << "" << ja;
        QTest::newRow("LC_ALL en over LANG ja") << "en_US.UTF-8" << unset << "ja_JP.UTF-8" << en;
        QTest::newRow("LC_ALL ja over LANG en") << "ja_JP.UTF-8" << unset << "en_US.UTF-8" << ja;
        // A non-English LC_ALL wins even over an English LANG, so the first non-empty variable
        // decides on its own.
        QTest::newRow("LC_ALL C over LANG en") << "C" << unset << "en_US.UTF-8" << ja;
        QTest::newRow("LC_ALL ja over LC_MESSAGES en") << "ja_JP.UTF-8" << "en_US.UTF-8" << unset << ja;
        QTest::newRow("LC_MESSAGES en over LANG ja") << unset << "en_GB.UTF-8" << "ja_JP.UTF-8" << en;
        QTest::newRow("LC_MESSAGES POSIX over LANG en") << unset << "POSIX" << "en_US.UTF-8" << ja;
        // An empty LC_ALL does not stop the search; LANG still decides.
        QTest::newRow("empty LC_ALL passes to LANG en") << "" << unset << "en_US.UTF-8" << en;
        QTest::newRow("empty LC_MESSAGES passes to LANG ja") << unset << "" << "ja_JP.UTF-8" << ja;
    }
    // The three variables are set in order and restored in reverse when the scopes end, so every
    // row leaves the process environment as it found it.
    void languageChosen()
    {
        QFETCH(QString, lcAll);
        QFETCH(QString, lcMessages);
        QFETCH(QString, lang);
        QFETCH(InterfaceLanguage, expected);
        EnvironmentVariable all("LC_ALL", lcAll);
        EnvironmentVariable messages("LC_MESSAGES", lcMessages);
        EnvironmentVariable language("LANG", lang);
        // systemInterfaceLanguage is called after all three variables are set, so it reads the
        // row's full environment.
        QCOMPARE(systemInterfaceLanguage(), expected);
    }

    // The English texts are compiled in; going back to Japanese gives the sources again.
    void englishInstallsAndUninstalls()
    {
        {
            // The inner braces end the scope before the checks below, so those checks see what
            // remains after English is removed.
            InterfaceLanguageScope english(InterfaceLanguage::English);
            // The installed flag is checked first; without it, the comparisons below would fail
            // for a reason that is harder to read.
            QVERIFY(english.installed);
            QCOMPARE(installedInterfaceLanguage(), InterfaceLanguage::English);
            // The context string must match the class that asks for the text, or the lookup falls
            // back to the source text.
            QCOMPARE(QCoreApplication::translate("quirn::MainWindow", "保存"), QStringLiteral("Save"));
            // The caption shown to the user follows the interface language, while filterName,
            // checked next, stays Japanese under English.
            QCOMPARE(filterCaption(Filter::Mosaic), QStringLiteral("Mosaic"));
            // The stored name stays the data it was.
            QCOMPARE(filterName(Filter::Mosaic), QStringLiteral("モザイク"));
        }
        // After the scope ends, the installed language is Japanese again, and the same lookups
        // return their Japanese sources.
        QCOMPARE(installedInterfaceLanguage(), InterfaceLanguage::Japanese);
        QCOMPARE(QCoreApplication::translate("quirn::MainWindow", "保存"), QStringLiteral("保存"));
        QCOMPARE(filterCaption(Filter::Mosaic), QStringLiteral("モザイク"));
    }

    // Each row opens one window or dialog in one of its states in English; nothing shown on it is Japanese.
    void noJapaneseOnWindows_data()
    {
        // Each row stores a function that builds its window inside the test's own session, so
        // every row starts from a fresh main window. The function returns null when setup fails.
        QTest::addColumn<Open>("open");
        QTest::newRow("main window, no picture") << Open([](MainWindowSession& s) {
            // A failed start yields null, which the test turns into a failed QVERIFY rather than a
            // crash.
            return s.start() ? static_cast<QWidget*>(s.form) : nullptr;
        });
        QTest::newRow("main window, a picture") << Open([](MainWindowSession& s) {
            return openPicture(s) ? static_cast<QWidget*>(s.form) : nullptr;
        });
        // The row names use the enum's integer value. Reordering PictureFormat renames rows
        // without changing what they test.
        for (PictureFormat format : {PictureFormat::Bmp, PictureFormat::Jpeg, PictureFormat::Png, PictureFormat::WebP, PictureFormat::Avif,
                                  PictureFormat::Jxl})
            QTest::addRow("save dialog, format %d", int(format)) << Open([format](MainWindowSession& s) {
                SaveDialog* dialog = s.forms->saveDialog();
                // The format is chosen before the dialog opens, so controls shown only for that
                // format are visible when shownTexts reads them.
                dialog->setFormatButton(format, true);
                dialog->openFromMainWindow();
                return static_cast<QWidget*>(dialog);
            });
        QTest::newRow("resize dialog") << Open([](MainWindowSession& s) -> QWidget* {
            if (!openPicture(s))
                return nullptr;
            // The resize command is found by object name. A renamed action makes findChild return
            // null, and the call crashes instead of failing.
            s.form->findChild<QAction*>(QStringLiteral("resize"))->trigger();
            return s.form->resizeDialog();
        });
        for (bool batch : {false, true}) {
            // The batch and picture forms of each options dialog share this helper, so the two
            // modes differ only in which open call runs.
            auto open = [batch](MainWindowSession& s, OptionDialog* dialog) {
                // In batch mode the dialog is opened for the batch settings dialog; otherwise it
                // is opened for the main window.
                batch ? dialog->openForBatch(s.forms->batchSettingsDialog()) : dialog->openForPicture(s.form);
                return static_cast<QWidget*>(dialog);
            };
            const char* mode = batch ? "batch" : "picture";
            QTest::addRow("edge options, %s", mode) << Open([open](MainWindowSession& s) {
                return open(s, s.forms->edgeOptionsDialog());
            });
            QTest::addRow("mosaic options, %s", mode) << Open([open](MainWindowSession& s) {
                return open(s, s.forms->mosaicOptionsDialog());
            });
            QTest::addRow("brightness options, %s", mode) << Open([open](MainWindowSession& s) {
                return open(s, s.forms->brightnessOptionsDialog());
            });
        }
        QTest::newRow("batch window") << Open([](MainWindowSession& s) {
            // The batch window is shown first, so the visibility check in the test holds for it.
            s.forms->batchWindow()->show();
            return static_cast<QWidget*>(s.forms->batchWindow());
        });
        QTest::newRow("batch settings") << Open([](MainWindowSession& s) {
            // The batch settings dialog is opened with open(), while the three dialogs below use
            // show().
            s.forms->batchSettingsDialog()->open();
            return static_cast<QWidget*>(s.forms->batchSettingsDialog());
        });
        QTest::newRow("destination folder") << Open([](MainWindowSession& s) {
            s.forms->destinationFolderDialog()->show();
            return static_cast<QWidget*>(s.forms->destinationFolderDialog());
        });
        QTest::newRow("folder import") << Open([](MainWindowSession& s) {
            s.forms->folderImportDialog()->show();
            return static_cast<QWidget*>(s.forms->folderImportDialog());
        });
        QTest::newRow("conversion progress") << Open([](MainWindowSession& s) {
            s.forms->conversionProgressDialog()->show();
            return static_cast<QWidget*>(s.forms->conversionProgressDialog());
        });
    }
    void noJapaneseOnWindows()
    {
        QFETCH(Open, open);
        // The scope comes before the session, so every window is built while English is installed.
        // A session made first could have captured Japanese texts.
        InterfaceLanguageScope english(InterfaceLanguage::English);
        QVERIFY(english.installed);
        MainWindowSession s;
        QWidget* window = open(s);
        QVERIFY(window);
        // Requiring visibility proves the row actually opened its window. shownTexts alone would
        // also read a window that was never shown.
        QVERIFY(window->isVisible());
        const QStringList texts = shownTexts(window);
        const QStringList japanese = japaneseAmong(texts);
        // On failure, every Japanese line is printed, one per line, each with its window and
        // control prefix.
        QVERIFY2(japanese.isEmpty(), qPrintable(japanese.join(QLatin1Char('\n'))));
    }

    // The messages the windows show through the prompts, each brought about as a user would, in English.
    void noJapaneseInMessages_data()
    {
        // Each scene's return value is ignored; what counts is the prompts it showed.
        QTest::addColumn<Open>("scene"); // returns null; what counts is the prompts it showed
        // When false, the session starts without the codec library, so start() shows its error
        // message. The first row relies on this.
        QTest::addColumn<bool>("withCodec");
        QTest::newRow("missing codec library") << Open([](MainWindowSession& s) {
            return s.start() ? s.form : nullptr;
        }) << false;
        QTest::newRow("version box") << Open([](MainWindowSession& s) {
            if (s.start())
                versionAction(s.form)->trigger();
            return nullptr;
        }) << true;
        QTest::newRow("changed picture, open another") << Open([](MainWindowSession& s) {
            // pushSnapshot leaves something to undo, so opening another picture asks before
            // dropping it. The queued No answers that question.
            if (openPicture(s) && s.form->pushSnapshot()) {
                s.env.prompts.answer(Answer::No);
                openAction(s.form)->trigger();
            }
            return nullptr;
        }) << true;
        QTest::newRow("move to the trash, refused") << Open([](MainWindowSession& s) {
            if (openPicture(s)) {
                s.env.prompts.answer(Answer::No);
                s.form->findChild<QAction*>(QStringLiteral("moveToTrash"))->trigger();
            }
            return nullptr;
        }) << true;
        QTest::newRow("save over an existing file") << Open([](MainWindowSession& s) {
            if (openPicture(s)) {
                saveAction(s.form)->trigger();
                // The answers are queued before the click, in the order the prompts come: first
                // the file name, then No to the question about overwriting the existing a.bmp.
                s.env.prompts.answerFile(s.env.path(QStringLiteral("a.bmp")));
                s.env.prompts.answer(Answer::No);
                defaultButton(s.forms->saveDialog())->click();
            }
            return nullptr;
        }) << true;
        QTest::newRow("save into a missing folder") << Open([](MainWindowSession& s) {
            if (openPicture(s)) {
                saveAction(s.form)->trigger();
                // saveTo is given a path inside a folder that does not exist, so the scene relies
                // on the error that follows being shown as a message.
                s.forms->saveDialog()->saveTo(s.env.path(QStringLiteral("missing/out.bmp")));
            }
            return nullptr;
        }) << true;
        QTest::newRow("batch version box") << Open([](MainWindowSession& s) {
            s.forms->batchWindow()->show();
            versionAction(*s.forms->batchWindow())->trigger();
            return nullptr;
        }) << true;
        QTest::newRow("batch list, clear all refused") << Open([](MainWindowSession& s) {
            BatchWindow* batch = s.forms->batchWindow();
            batch->show();
            batch->addDropped({s.picture(QStringLiteral("a.bmp"), 8, 8)});
            // The scene goes on only if the drop was accepted, so the refusal prompt is actually
            // reached.
            if (batch->entryCount() == 1) {
                s.env.prompts.answer(Answer::No);
                clearListButton(*batch)->click();
            }
            return nullptr;
        }) << true;
        QTest::newRow("batch run, one file unreadable") << Open([](MainWindowSession& s) {
            BatchWindow* batch = s.forms->batchWindow();
            batch->show();
            const QString text = s.env.path(QStringLiteral("text.bmp"));
            // If the file cannot be written, the scene returns without any message, and the test
            // then fails with "no message was shown".
            if (!writeFile(text, "not a picture"))
                return nullptr;
            // One readable picture and one text file named .bmp, so the run meets a file it cannot
            // read.
            batch->addDropped({s.picture(QStringLiteral("a.bmp"), 8, 8), text});
            if (batch->entryCount() == 2)
                convertButton(*batch)->click();
            return nullptr;
        }) << true;
    }
    void noJapaneseInMessages()
    {
        QFETCH(Open, scene);
        QFETCH(bool, withCodec);
        // English is installed before the session is created, so every window and message is built
        // in English.
        InterfaceLanguageScope english(InterfaceLanguage::English);
        QVERIFY(english.installed);
        MainWindowSession s(withCodec);
        scene(s);
        const QStringList texts = messageTexts(s.env.prompts);
        // Every scene must show at least one message. Otherwise the Japanese check below would
        // pass on an empty list.
        QVERIFY2(!texts.isEmpty(), "no message was shown");
        // A queued answer left unused means the scene did not reach every prompt it scripted.
        QVERIFY2(s.env.prompts.exhausted(), "a scripted answer was left over");
        const QStringList japanese = japaneseAmong(texts);
        QVERIFY2(japanese.isEmpty(), qPrintable(japanese.join(QLatin1Char('\n'))));
    }

    // The toolkit's own texts follow the interface language: the buttons of the desktop's message box, and
    // the file and colour dialogs, in Japanese from Qt's catalogue, in English as Qt writes them.
    void toolkitTextsInTheLanguage_data()
    {
        QTest::addColumn<InterfaceLanguage>("language");
        // These three source texts are what Qt's own catalogue translates.
        QTest::addColumn<QStringList>("boxButtons"); // はい, いいえ, キャンセル
        QTest::addColumn<QString>("fileNameLabel");
        QTest::addColumn<QString>("colourTitle");
        QTest::newRow("Japanese") << InterfaceLanguage::Japanese
                                  << QStringList{QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)"), QStringLiteral("キャンセル")}
                                  << QStringLiteral("ファイル名(&N):") << QStringLiteral("色を選択");
        QTest::newRow("English") << InterfaceLanguage::English
                                 << QStringList{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")}
                                 << QStringLiteral("File &name:") << QStringLiteral("Select Color");
    }
    void toolkitTextsInTheLanguage()
    {
        QFETCH(InterfaceLanguage, language);
        QFETCH(QStringList, boxButtons);
        QFETCH(QString, fileNameLabel);
        QFETCH(QString, colourTitle);
        InterfaceLanguageScope scope(language);
        QVERIFY(scope.installed);
        // These are real toolkit dialogs, not scripted prompts, so their texts come from Qt
        // itself.
        QtPrompts desktop;
        QStringList buttons;
        QString fileLabel;
        QString colourDialogTitle;
        // Each dialog the desktop prompts open is read, then closed, while it runs its own loop.
        QTimer poll;
        // Each modal dialog runs its own event loop, which keeps the 10 ms timer firing while the
        // prompt call below is blocked.
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible())
                    continue;
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    // All three standard buttons are read from the box. A missing one would make
                    // button() return null.
                    for (const QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                        buttons << box->button(b)->text();
                    // Clicking No closes the box, so message() below returns No.
                    box->button(QMessageBox::No)->click();
                } else if (auto* files = qobject_cast<QFileDialog*>(w)) {
                    // The label is found by object name. If it is absent, fileLabel stays empty
                    // and the comparison with the expected label fails.
                    if (auto* label = files->findChild<QLabel*>(QStringLiteral("fileNameLabel")))
                        fileLabel = label->text();
                    // Rejecting the dialog makes openFile return no file, which the QVERIFY after
                    // it expects.
                    files->reject();
                } else if (auto* colours = qobject_cast<QColorDialog*>(w)) {
                    colourDialogTitle = colours->windowTitle();
                    colours->reject();
                }
            }
        });
        // The timer starts before any prompt call, because each call blocks until its dialog is
        // closed.
        poll.start();
        QCOMPARE(desktop.message(nullptr, QStringLiteral("?"), Icon::Question, Buttons::YesNoCancel), Answer::No);
        QCOMPARE(buttons, boxButtons);
        FileDialogRequest request;
        // The filter uses the "name|patterns" form that the open-file request in the main window
        // tests also uses.
        request.filter = QStringLiteral("BitMap|*.bmp");
        QVERIFY(!desktop.openFile(nullptr, request));
        QCOMPARE(fileLabel, fileNameLabel);
        // The colour dialog is rejected, so chooseColor returns no colour.
        QVERIFY(!desktop.chooseColor(nullptr, RGB(1, 2, 3)));
        QCOMPARE(colourDialogTitle, colourTitle);
    }

    // On the narrowest main window every menu of the English menu bar has its own place on the bar,
    // none pushed into the overflow arrow.
    void englishMenuBarFitsTheNarrowestWindow()
    {
        InterfaceLanguageScope english(InterfaceLanguage::English);
        QVERIFY(english.installed);
        MainWindowSession s;
        // openPicture must succeed first, because the width checked next is the one set by a
        // picture smaller than the minimum.
        QVERIFY(openPicture(s)); // 40 x 30: the window is as narrow as it gets
        // 320 is the narrowest client width, the one main-window tests expect for small pictures.
        QCOMPARE(s.form->clientSize().width(), 320);
        QMenuBar* bar = s.form->menuBar();
        QVERIFY(bar->isVisible());
        for (QAction* action : bar->actions()) {
            // An action the bar could not fit has an empty geometry, or one that lies outside the
            // bar's rectangle.
            const QRect place = bar->actionGeometry(action);
            QVERIFY2(!place.isEmpty() && bar->rect().contains(place), qPrintable(action->text()));
        }
        // Any visible tool button inside the bar is treated as the overflow arrow.
        for (QToolButton* arrow : bar->findChildren<QToolButton*>())
            QVERIFY2(!arrow->isVisible(), "the menu bar shows its overflow arrow");
    }

    // lupdate over the sources finds no text the English file lacks or leaves unfinished.
    void everyTextTranslated()
    {
        QTemporaryDir dir;
        // lupdate rewrites the file given with -ts, so it runs on a copy in a temporary folder and
        // the source tree is left untouched.
        const QString copy = dir.filePath(QStringLiteral("quirn_en.ts"));
        QVERIFY(QFile::copy(QStringLiteral(QUIRN_TS_FILE), copy));
        // The copy keeps the original's permissions. It is made owner-writable so lupdate can
        // write it even if the source file is read-only.
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // "-locations none" keeps line references out of the file, and the two -I folders let
        // lupdate resolve the project's includes.
        QStringList arguments{QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                              QStringLiteral("-I"), QStringLiteral(QUIRN_SOURCE_ROOT),
                              QStringLiteral("-I"), QStringLiteral(QUIRN_SOURCE_ROOT "/..")};
        // Each folder is given relative to one level above QUIRN_SOURCE_ROOT. Sources outside
        // these folders are not scanned.
        for (const char* folder : {"src/ui", "src/viewer", "src/effectoptions", "src/batch", "src/effects", "src/conversion", "app"})
            arguments << QStringLiteral(QUIRN_SOURCE_ROOT "/../") + QLatin1String(folder);
        arguments << QStringLiteral("-ts") << copy;
        QProcess lupdate;
        lupdate.start(QStringLiteral(QUIRN_LUPDATE), arguments);
        // The wait allows 300000 ms, five minutes. If lupdate cannot start, the error string
        // explains why.
        QVERIFY2(lupdate.waitForFinished(300000), qPrintable(lupdate.errorString()));
        QCOMPARE(lupdate.exitCode(), 0);

        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString source;
        // Collects the source text of every message whose translation is absent or unusable.
        QStringList missing;
        int messages = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            // In each TS message the source comes before its translation. The last source read is
            // the one a translation belongs to.
            if (xml.name() == QLatin1String("source")) {
                // IncludeChildElements folds the text of any child elements into the result
                // instead of raising an error.
                source = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (xml.name() == QLatin1String("translation")) {
                // The attribute must be read before readElementText, which moves the reader past
                // the start element.
                const QString type = xml.attributes().value(QLatin1String("type")).toString();
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // Vanished and obsolete entries are texts no longer in the sources, so they do not
                // count.
                if (type == QLatin1String("vanished") || type == QLatin1String("obsolete"))
                    continue;
                ++messages;
                // A translation counts as missing if it is marked unfinished, is empty, or still
                // holds Japanese, for example a source pasted in unchanged.
                if (type == QLatin1String("unfinished") || text.isEmpty() || hasJapanese(text))
                    missing << source;
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not translated in quirn_en.ts (make translations): ")
                                               + missing.join(QStringLiteral(" | "))));
        // A file with no messages at all would pass the checks above, so at least one counted
        // message is required.
        QVERIFY(messages > 0);
    }
};

QTEST_MAIN(TestInterfaceLanguage)
#include "tst_interfacelanguage.moc"
