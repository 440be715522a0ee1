// tst_messageboxes.cpp — the desktop's message boxes as a screen reader meets them: named by their titles.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "mainwindowsession.h"
#include "savedialogcontrols.h"
#include "viewer/savedialog.h"

using namespace quirn;
using namespace quirn::test;

namespace {

// The file dialogs come from the script; every message box is the desktop's own.
class DesktopBoxes : public ScriptedPrompts {
public:
    // Passes every argument through unchanged, so the title and accessible name checked below are
    // whatever QtPrompts gives a real box, and the Answer returned comes from the button BoxWatch
    // clicks.
    Answer message(QWidget* parent, const QString& text, Icon icon, Buttons buttons, const QString& title = {}) override
    {
        return desktop_.message(parent, text, icon, buttons, title);
    }

private:
    QtPrompts desktop_;
};

// What a screen reader is told about the message boxes shown while `run` runs; each box is
// answered with its No or OK button once looked at.
struct BoxWatch {
    QStringList titles;
    QStringList accessibleNames;

    // Timer ticks are only delivered while an event loop spins, which here means inside the exec
    // of a box shown somewhere under run(), so boxes are seen and answered from within their own
    // modal loop.
    void during(const std::function<void()>& run)
    {
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            // Every visible box present at a tick is recorded, so a second box on screen at the
            // same time would add an extra entry and fail the comparison.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                titles << box->windowTitle();
                QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
                // A box without an accessible interface is recorded with a marker text, so it
                // fails the name comparison instead of being skipped.
                accessibleNames << (face ? face->text(QAccessible::Name) : QStringLiteral("<no interface>"));
                // No is preferred, so an overwrite question or a confirmation is declined; a box
                // offering only OK is acknowledged.
                QAbstractButton* answer = box->button(QMessageBox::No) ? box->button(QMessageBox::No) : box->button(QMessageBox::Ok);
                answer->click();
            }
        });
        poll.start();
        // The timer is started before run() so it is already armed when the first box opens; it
        // stops when it goes out of scope on return.
        run();
    }
};

struct Program {
    explicit Program(bool withCodec = true) : env(withCodec)
    {
        quietOffscreenWarnings();
        Services services = env.services();
        // The prompts are replaced before Application is built, so Application is built with
        // DesktopBoxes as its prompts.
        services.prompts = &boxes;
        forms = std::make_unique<Application>(services);
        // An empty end action, so whatever the main window would run at program end does nothing
        // during a test.
        forms->mainWindow()->setProgramEnd([] {});
    }
    // Declared before forms: members are built in this order and destroyed in reverse, so env and
    // boxes outlive the Application that uses them.
    ProgramFolder env;
    DesktopBoxes boxes;
    std::unique_ptr<Application> forms;
};

using Scene = std::function<void(Program&)>;

// The save dialog over a loaded picture, "保存" pressed with the file dialog answering `name`.
void saveAs(Program& p, const QString& name)
{
    MainWindow* main = p.forms->mainWindow();
    QVERIFY(p.forms->start());
    const QString picture = p.env.path(QStringLiteral("a.bmp"));
    // An 8 × 8 picture written to a.bmp gives the open a real file; the overwrite row then saves
    // to this same path.
    QVERIFY(writeImage(patternImage(8, 8), picture, "BMP"));
    p.boxes.answerFile(picture);
    openAction(main)->trigger();
    saveAction(main)->trigger();
    p.boxes.answerFile(name);
    saveButton(*p.forms->saveDialog())->click();
}

} // namespace

Q_DECLARE_METATYPE(Scene)

class TestMessageBoxes : public QObject {
    Q_OBJECT
private slots:
    void accessibleNameIsTheTitle_data()
    {
        QTest::addColumn<Scene>("scene");
        QTest::addColumn<bool>("withCodec");
        QTest::addColumn<QString>("title");
        QTest::newRow("overwrite question over the save dialog") << Scene([](Program& p) {
            saveAs(p, p.env.path(QStringLiteral("a.bmp")));
        }) << true << "確認";
        QTest::newRow("failed save over the save dialog") << Scene([](Program& p) {
            saveAs(p, p.env.path(QStringLiteral("missing/out.bmp")));
        }) << true << "エラー";
        QTest::newRow("missing codec library at start-up") << Scene([](Program& p) {
            // Without the codec library the start must fail, and the row expects exactly one box,
            // titled as an error.
            QVERIFY(!p.forms->start());
        }) << false << "エラー";
        QTest::newRow("version box over the main window") << Scene([](Program& p) {
            QVERIFY(p.forms->start());
            versionAction(p.forms->mainWindow())->trigger();
        }) << true << "バージョン情報";
        QTest::newRow("confirmation with the program's title") << Scene([](Program& p) {
            MainWindow* main = p.forms->mainWindow();
            QVERIFY(p.forms->start());
            const QString picture = p.env.path(QStringLiteral("a.bmp"));
            QVERIFY(writeImage(patternImage(8, 8), picture, "BMP"));
            p.boxes.answerFile(picture);
            openAction(main)->trigger();
            // After a snapshot is pushed, opening again must ask in a box titled with the
            // program's name.
            QVERIFY(main->pushSnapshot());
            openAction(main)->trigger();
        }) << true << "Quirn";
    }
    void accessibleNameIsTheTitle()
    {
        QFETCH(Scene, scene);
        QFETCH(bool, withCodec);
        QFETCH(QString, title);
        Program p(withCodec);
        BoxWatch watch;
        watch.during([&] { scene(p); });
        // Exactly one box must have been shown, and the screen reader must hear its title as its
        // name.
        QCOMPARE(watch.titles, QStringList{title});
        QCOMPARE(watch.accessibleNames, QStringList{title});
    }
};

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
