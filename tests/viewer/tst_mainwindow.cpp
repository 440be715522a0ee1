// tst_mainwindow.cpp — main window: start-up refusals, menus, opening, recent list, drops, layout, closing.
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "batch/batchwindow.h"
#include "bmpbuilder.h"
#include "mainwindowsession.h"
#include "pictures.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/colourtransform.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/picturesource.h"

using namespace quirn;
using namespace quirn::test;

namespace {

// The question shown before an edited picture is replaced or the program closes. Tests compare
// prompt messages against it exactly.
const QString kConfirm = QStringLiteral("情報が変更されています。続行しますか？");
#if defined(Q_OS_WIN)
// Only the file name inside the message differs between platforms, following each platform's
// naming of shared libraries.
const QString kMissingCodec = QStringLiteral("必要なファイル「TransG32.dll」が見つかりませんでした。");
#elif defined(Q_OS_MACOS)
const QString kMissingCodec = QStringLiteral("必要なファイル「libTransG32.dylib」が見つかりませんでした。");
#else
const QString kMissingCodec = QStringLiteral("必要なファイル「libTransG32.so」が見つかりませんでした。");
#endif

// A menu's action is reported by the menu's own object name. This lets menu-bar order be compared
// with the same names the menu tests use.
QStringList objectNames(const QList<QAction*>& actions)
{
    QStringList names;
    for (QAction* a : actions)
        names << (a->menu() ? a->menu()->objectName() : a->objectName());
    return names;
}

// Unlike objectNames, submenus are not looked through. Hidden actions, such as unused recent-file
// slots, are dropped.
QStringList visibleNames(const QList<QAction*>& actions)
{
    QStringList names;
    for (QAction* a : actions)
        if (a->isVisible())
            names << a->objectName();
    return names;
}

// Sends a drag-enter and then a drop with one file URL per path, as a file manager drag would.
void sendDrop(QWidget* target, const QStringList& paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // If the enter event is refused, QVERIFY returns from this helper only. The test is still
    // marked failed, but its body goes on.
    QVERIFY(enter.isAccepted());
    // The drop event takes a QPointF while the enter event takes a QPoint. Both point at (5, 5)
    // inside the target.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

// A runtime folder of its own for as long as it lives: what another user, or a fresh session of
// this one, would have.
struct RuntimeFolder {
    // Members are built in declaration order, so the temporary folder exists before the body
    // points XDG_RUNTIME_DIR at it.
    RuntimeFolder() : had(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")), saved(qgetenv("XDG_RUNTIME_DIR"))
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    }
    // The destructor body runs before the members are destroyed, so the variable is restored while
    // the temporary folder still exists.
    ~RuntimeFolder()
    {
        if (had)
            qputenv("XDG_RUNTIME_DIR", saved);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    // Hidden files are included, so a lock whose name starts with a dot is still counted.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
    QTemporaryDir dir;
    bool had;
    // Holds the old value; it is used only when had is true.
    QByteArray saved;
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // A picture with a wide-gamut or gray profile is shown (and so edited and saved) in sRGB, read by
    // whichever loader takes its type; untagged and sRGB pictures keep their pixels.
    void taggedPicturesShownInSrgb_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("turned");
        QTest::newRow("Display P3 JPEG") << "colour/colour-display-p3.jpg" << true;
        QTest::newRow("Display P3 PNG") << "colour/colour-display-p3.png" << true;
        QTest::newRow("Display P3 HEIC") << "colour/colour-display-p3.heic" << true;
        QTest::newRow("gray gamma 1.8 JPEG") << "colour/colour-gray-gamma18.jpg" << true;
        QTest::newRow("CMYK JPEG with its profile") << "colour/colour-cmyk-plain-adobe-rgb.jpg" << true;
        QTest::newRow("CMYK TIFF with its profile") << "colour/colour-cmyk-plain-adobe-rgb.tif" << true;
        QTest::newRow("sRGB-tagged JPEG") << "colour/colour-srgb-tagged.jpg" << false;
        QTest::newRow("untagged PNG") << "orientation/orientation-1.png" << false;
    }
    void taggedPicturesShownInSrgb()
    {
        QFETCH(QString, file);
        QFETCH(bool, turned);
        const QString source = fixturesFolder() + QLatin1Char('/') + file;
        // The source is opened once to give both the CMYK path and the metadata for the colour
        // plan.
        PictureSource opened(source);
        // A CMYK JPEG or TIFF with its profile: its inks through the profile.
        std::optional<QImage> expected = cmykInSrgb(opened);
        if (!expected) {
            expected = LoadPicture(source);
            if (!expected)
                expected = QImage(source); // PNG: the codec library draws it for Quirn
            QVERIFY(!expected->isNull());
            const ColourPlan plan = colourPlanFor(opened.metadata());
            // The row's flag pins whether a colour transform exists at all. sRGB-tagged and
            // untagged files must have none.
            QCOMPARE(bool(plan.transform), turned);
            // The reference receives the same conversion the window is expected to apply, so both
            // sides are in sRGB.
            if (plan.transform)
                convertToSrgb(*expected, *plan.transform);
        }

        MainWindowSession window;
        QVERIFY(window.start());
        window.open(source);
        // Both images are converted to RGB32, so pixel formats differ without causing a failure,
        // and only colour values are compared.
        const QString difference = firstDifference(window.image().convertToFormat(QImage::Format_RGB32),
                                                   expected->convertToFormat(QImage::Format_RGB32));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // ---- Start-up -----------------------------------------------------------------------------

    void startsWithDesignedWindow()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        QVERIFY(f->isVisible());
        QCOMPARE(f->windowTitle(), QStringLiteral("Quirn"));
        // A fresh window is 400 x 300 in all, while its picture area is 320 x 240, checked below.
        QCOMPARE(f->size(), QSize(400, 300));
        // A positive clientFrame height shows the menu bar is counted outside the client area.
        QVERIFY(f->clientFrame().height() > 0); // the menu bar
        QCOMPARE(pictureView(f)->geometry(), QRect(0, 0, 320, 240));
        // The empty canvas starts filled with 0x808080, the same grey the transparent-PNG and
        // scrolling tests expect.
        QCOMPARE(pictureView(f)->canvas().Point(0, 0), 0x808080);
        QCOMPARE(f->undoSteps(), 0);
        // A normal start shows no prompt at all.
        QVERIFY(s.env.prompts.records().empty());
    }

    void menus_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("op") << "op" << "開く" << QKeySequence("Ctrl+O") << true;
        QTest::newRow("sv") << "sv" << "保存" << QKeySequence("Ctrl+S") << false;
        QTest::newRow("syoki") << "syoki" << "初期化" << QKeySequence("Shift+Del") << true;
        // The recent-file slots have empty captions and are disabled until a file fills them, yet
        // they already hold their F-key shortcuts.
        QTest::newRow("saip1 (hidden)") << "saip1" << "" << QKeySequence("F1") << false;
        QTest::newRow("saip5 (hidden)") << "saip5" << "" << QKeySequence("F5") << false;
        QTest::newRow("ed") << "ed" << "終了" << QKeySequence("Ctrl+E") << true;
        QTest::newRow("undo") << "undo" << "ひとつ前の状態に戻す" << QKeySequence("Ctrl+U") << false;
        QTest::newRow("rev") << "rev" << "最初の状態に戻す" << QKeySequence("Ctrl+R") << false;
        // The selection command takes Ctrl+C, not a copy command.
        QTest::newRow("clr") << "clr" << "選択範囲の解除" << QKeySequence("Ctrl+C") << false;
        QTest::newRow("ti2") << "ti2" << "輪郭抽出" << QKeySequence() << false;
        QTest::newRow("embos") << "embos" << "エンボス" << QKeySequence() << false;
        QTest::newRow("grs") << "grs" << "グレースケール" << QKeySequence() << false;
        QTest::newRow("kido") << "kido" << "輝度" << QKeySequence() << false;
        QTest::newRow("hant") << "hant" << "ネガ反転" << QKeySequence() << false;
        QTest::newRow("moza") << "moza" << "モザイク" << QKeySequence() << false;
        QTest::newRow("sepia") << "sepia" << "セピア風" << QKeySequence() << false;
        QTest::newRow("cova") << "cova" << "コバルトブルー" << QKeySequence() << false;
        QTest::newRow("multi") << "multi" << "一括変換(&M)" << QKeySequence() << true;
        QTest::newRow("vs") << "vs" << "バージョン(&V)" << QKeySequence() << true;
    }
    void menus()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, keys);
        QFETCH(bool, enabled);
        MainWindowSession s;
        QVERIFY(s.start());
        auto* action = s.form->findChild<QAction*>(name);
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), keys);
        QCOMPARE(action->isEnabled(), enabled);
    }

    // Every shortcut, pressed as a key on the main window, runs its command.
    void shortcutKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("開く Ctrl+O") << "op" << QKeySequence(Qt::CTRL | Qt::Key_O);
        QTest::newRow("保存 Ctrl+S") << "sv" << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::newRow("初期化 Shift+Del") << "syoki" << QKeySequence(Qt::SHIFT | Qt::Key_Delete);
        for (int n = 1; n <= 5; ++n)
            QTest::addRow("recent %d F%d", n, n) << QStringLiteral("saip%1").arg(n) << QKeySequence(Qt::Key_F1 + n - 1);
        QTest::newRow("終了 Ctrl+E") << "ed" << QKeySequence(Qt::CTRL | Qt::Key_E);
        QTest::newRow("ひとつ前の状態に戻す Ctrl+U") << "undo" << QKeySequence(Qt::CTRL | Qt::Key_U);
        QTest::newRow("最初の状態に戻す Ctrl+R") << "rev" << QKeySequence(Qt::CTRL | Qt::Key_R);
        QTest::newRow("選択範囲の解除 Ctrl+C") << "clr" << QKeySequence(Qt::CTRL | Qt::Key_C);
    }
    void shortcutKeys()
    {
        QFETCH(QString, name);
        QFETCH(QKeySequence, keys);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        // Every command available: five recent files, one edit to undo, a selection to clear.
        for (int i = 1; i <= 5; ++i)
            s.open(s.picture(QStringLiteral("f%1.bmp").arg(i), 10 * i, 10));
        QVERIFY(s.edit(RGB(0, 0, 255)));
        // A press, a move with the button held, and a release drag out a selection from (1, 1) to
        // (6, 6), which enables the selection-clearing command.
        sendMouse(pictureView(f), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(1, 1));
        sendMouse(pictureView(f), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(6, 6));
        sendMouse(pictureView(f), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(6, 6));
        auto* action = f->findChild<QAction*>(name);
        QVERIFY(action);
        QVERIFY(action->isEnabled() && action->isVisible());
        QSignalSpy triggered(action, &QAction::triggered);
        // One answer is queued for the row whose command asks. Rows whose command asks nothing
        // leave it unused.
        s.env.prompts.answer(Answer::No); // the commands that drop the history ask first: stay

        // Shortcuts reach a window only when it is active, so the test waits for activation before
        // typing.
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f));
        QTest::keySequence(f, keys);
        // Exactly one trigger shows the key reached the action once, and not through a second
        // shortcut as well.
        QCOMPARE(triggered.count(), 1);
    }

    void menuOrder()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        // The batch and version entries sit directly on the bar, after the four menus.
        QCOMPARE(objectNames(f->menuBar()->actions()), QStringList({"fl", "picb", "imageMenu", "viewMenu", "multi", "vs"}));
        QCOMPARE(fileMenu(f)->title(), QStringLiteral("ファイル(&F)"));
        QCOMPARE(effectMenu(f)->title(), QStringLiteral("効果(&E)"));
        QCOMPARE(recentMenu(f)->title(), QStringLiteral("最近開いたファイル"));
        QCOMPARE(objectNames(fileMenu(f)->actions()), QStringList({"op", "sv", "sai", "h1", "ed"}));
        QCOMPARE(objectNames(recentMenu(f)->actions()),
                 QStringList({"syoki", "h2", "saip1", "saip2", "saip3", "saip4", "saip5"}));
        // With no recent files, only the clear command and its separator show; all five slots are
        // hidden.
        QCOMPARE(visibleNames(recentMenu(f)->actions()), QStringList({"syoki", "h2"}));
        QCOMPARE(objectNames(effectMenu(f)->actions()), QStringList({"undo", "rev", "clr", "h3", "ti2", "embos", "grs",
                                                               "kido", "hant", "moza", "sepia", "cova"}));
    }

    void missingCodecLibraryEnds()
    {
        MainWindowSession s(false);
        // Without the codec library, start() fails and the window is never shown.
        QVERIFY(!s.start());
        QVERIFY(!s.form->isVisible());
        const auto& records = s.env.prompts.records();
        // Exactly one prompt is shown: an error with only an OK button.
        QCOMPARE(records.size(), std::size_t(1));
        QCOMPARE(records[0].text, kMissingCodec);
        QCOMPARE(records[0].title, QStringLiteral("エラー"));
        QCOMPARE(records[0].icon, Icon::Error);
        QCOMPARE(records[0].buttons, Buttons::Ok);
    }

    void secondInstanceEndsSilently()
    {
        ProgramFolder env;
        // Held by a unique_ptr so the first instance can be destroyed mid-test and its lock
        // released.
        auto first = std::make_unique<Application>(env.services());
        QVERIFY(first->start());
        {
            Application second(env.services());
            // A second start in the same program folder fails. The check below shows it fails
            // without showing any message.
            QVERIFY(!second.start());
            QVERIFY(!second.mainWindow()->isVisible());
        }
        QVERIFY(env.prompts.records().empty());
        // Another program folder is another program.
        ProgramFolder other;
        // A different program folder is not blocked by the first instance.
        Application elsewhere(other.services());
        QVERIFY(elsewhere.start());
        // Once the first one ended, the next start runs.
        first.reset();
        Application third(env.services());
        QVERIFY(third.start());
    }

    // The lock is the user's own: another user of the same installed copy starts beside this one.
    void anotherUsersInstanceDoesNotBlock()
    {
        ProgramFolder env;
        RuntimeFolder mine;
        Application first(env.services());
        QVERIFY(first.start());
        // The first start leaves exactly one file in this user's runtime folder.
        QCOMPARE(mine.files().size(), 1); // the lock, in this user's runtime folder
        {
            // Pointing XDG_RUNTIME_DIR at another folder acts as a second user. Leaving the scope
            // restores this user's folder before the next start.
            RuntimeFolder otherUser;
            Application theirs(env.services());
            QVERIFY(theirs.start());
        }
        Application again(env.services());
        // Back in the first user's folder, the lock still held by first refuses the start.
        QVERIFY(!again.start());
    }

    // A lock left by an instance that was killed does not stop the next start.
    void lockOfKilledInstanceIsTakenOver()
    {
        ProgramFolder env;
        RuntimeFolder runtime;
        const QString program = env.path(QStringLiteral("quirn"));
        // The built program is copied into the test's program folder, so the child process and the
        // in-process Application share the same folder.
        QVERIFY(QFile::copy(buildProgramFolder() + QStringLiteral("/quirn"), program));
        QProcess running;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child runs offscreen and with this test's runtime folder, so its lock is created
        // where the test can see it.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.dir.path());
        running.setProcessEnvironment(environment);
        running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        running.start(program, {});
        QVERIFY(running.waitForStarted());
        // Waits up to 30 seconds for the child to create its lock file.
        QTRY_COMPARE_WITH_TIMEOUT(runtime.files().size(), 1, 30000);
        {
            Application second(env.services());
            QVERIFY(!second.start()); // it runs: this start ends
        }
        // kill gives the child no chance to clean up, so its lock file stays behind, as the next
        // check confirms.
        running.kill();
        QVERIFY(running.waitForFinished());
        QCOMPARE(runtime.files().size(), 1); // nothing removed the lock

        Application next(env.services());
        // The start succeeds although the file is still present, so a lock left behind by a dead
        // process does not count as a running instance.
        QVERIFY(next.start());
        QVERIFY(env.prompts.records().empty());
    }

    // ---- Layout -------------------------------------------------------------------------------

    void layout_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("screen");
        // -1: the most the screen allows (its size less the window's decoration and menu bar)
        QTest::addColumn<int>("clientW");
        QTest::addColumn<int>("clientH");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<bool>("corner");
        const QSize screen(1920, 1080);
        // A picture narrower than 320 still gets a 320-wide client area, while the height follows
        // the picture.
        QTest::newRow("100x50") << QSize(100, 50) << screen << 320 << 50 << false << false << false;
        QTest::newRow("width 320") << QSize(320, 30) << screen << 320 << 30 << false << false << false;
        QTest::newRow("width 321") << QSize(321, 30) << screen << 321 << 30 << false << false << false;
        QTest::newRow("wide, fits") << QSize(1900, 500) << screen << 1900 << 500 << false << false << false;
        // A 3000-wide picture needs a horizontal bar, so the client height is 100 + 17 = 117,
        // leaving room below the picture for the bar.
        QTest::newRow("wide and low") << QSize(3000, 100) << screen << -1 << 117 << true << false << true;
        // Likewise, the 200-wide picture that is too tall gets a 17-wide vertical bar beside it:
        // 320 + 17 = 337.
        QTest::newRow("narrow and tall") << QSize(200, 3000) << screen << 337 << -1 << false << true << true;
        QTest::newRow("large both ways") << QSize(3000, 2000) << screen << -1 << -1 << true << true << true;
        // A 640 x 480 screen is too small for a 700 x 500 picture, so both bars and the corner box
        // show.
        QTest::newRow("small screen") << QSize(700, 500) << QSize(640, 480) << -1 << -1 << true << true << true;
    }
    void layout()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, screen);
        QFETCH(int, clientW);
        QFETCH(int, clientH);
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        QFETCH(bool, corner);
        MainWindowSession s(true, screen);
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("p.bmp"), picture.width(), picture.height()));
        // The decoration is the frame around the window, the difference between its outer and
        // inner geometry.
        const QSize decoration = f->frameGeometry().size() - f->geometry().size();
        if (clientW < 0)
            clientW = screen.width() - decoration.width() - f->clientFrame().width();
        if (clientH < 0)
            clientH = screen.height() - decoration.height() - f->clientFrame().height();

        QCOMPARE(f->windowTitle(), QStringLiteral("Quirn [p.bmp]"));
        QCOMPARE(f->clientSize().width(), clientW);
        QCOMPARE(f->clientSize().height(), clientH);
        // The window's size is always its client size plus the client frame, in both directions.
        QCOMPARE(f->width(), clientW + f->clientFrame().width());
        QCOMPARE(f->height(), clientH + f->clientFrame().height());
        // The central widget's resize can arrive after the open returns, so the comparison is
        // retried.
        QTRY_COMPARE(f->centralWidget()->size(), QSize(clientW, clientH));
        // The picture view always takes the picture's full size at the origin, even when the bars
        // cover part of it.
        QCOMPARE(pictureView(f)->geometry(), QRect(QPoint(0, 0), picture));
        QCOMPARE(horizontalScrollBar(f)->isVisible(), horizontal);
        QCOMPARE(verticalScrollBar(f)->isVisible(), vertical);
        QCOMPARE(!scrollCorner(f)->isHidden(), corner);

        // Each allowance is the 17 pixels a bar takes when the picture overflows that direction.
        // For "wide and low", hAllowance is 17 and vAllowance is 0 (100 < 117).
        const int hAllowance = picture.width() > clientW ? 17 : 0;
        const int vAllowance = picture.height() > clientH ? 17 : 0;
        if (corner)
            QCOMPARE(scrollCorner(f)->geometry(), QRect(clientW - 17, clientH - 17, 17, 17));
        if (horizontal) {
            // Directly below the visible picture, across the width left by the vertical bar.
            QCOMPARE(horizontalScrollBar(f)->geometry(), QRect(0, clientH - 17, clientW - vAllowance, 17));
            QCOMPARE(horizontalScrollBar(f)->value(), 0);
            // The range is the hidden width. For "wide and low" it is 3000 - clientW + 0, so the
            // last scroll position shows the picture's last column.
            QCOMPARE(horizontalScrollBar(f)->maximum(), picture.width() - clientW + vAllowance);
            QCOMPARE(horizontalScrollBar(f)->singleStep(), 10);
            QCOMPARE(horizontalScrollBar(f)->pageStep(), 50);
        }
        if (vertical) {
            QCOMPARE(verticalScrollBar(f)->geometry(), QRect(clientW - 17, 0, 17, clientH - hAllowance));
            // Mirrors the horizontal case: the visible height is reduced by hAllowance when the
            // horizontal bar shows.
            QCOMPARE(verticalScrollBar(f)->maximum(), picture.height() - clientH + hAllowance);
        }
        // After any successful open, Save and every effect are enabled.
        for (QAction* a : {saveAction(f), edgeAction(f), embossAction(f), grayscaleAction(f), brightnessAction(f),
                           negativeAction(f), mosaicAction(f), sepiaAction(f), cobaltBlueAction(f)})
            QVERIFY(a->isEnabled());
    }

    void scrollingToTheEnd_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::newRow("wide and low") << QSize(3000, 100);
        QTest::newRow("large both ways") << QSize(3000, 2000);
    }
    void scrollingToTheEnd()
    {
        QFETCH(QSize, picture);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("p.bmp"), picture.width(), picture.height()));
        const int sw = f->clientSize().width();
        const int sh = f->clientSize().height();
        // The visible width loses 17 pixels only when the vertical bar shows.
        const int visibleW = verticalScrollBar(f)->isVisible() ? sw - 17 : sw;

        horizontalScrollBar(f)->setValue(horizontalScrollBar(f)->maximum());
        if (verticalScrollBar(f)->isVisible())
            verticalScrollBar(f)->setValue(verticalScrollBar(f)->maximum());
        // At the maximum scroll position, the picture's right edge meets the visible width. For
        // 3000 wide, x is visibleW - 3000, a negative offset.
        QCOMPARE(pictureView(f)->x() + picture.width(), visibleW);
        // The corner box stays in the window's corner while the picture moves under it.
        QCOMPARE(scrollCorner(f)->mapTo(f->centralWidget(), QPoint(0, 0)), QPoint(sw - 17, sh - 17));

        // On screen: the picture's last column lies against the bar or the window's edge.
        const QImage shown = f->centralWidget()->grab().toImage();
        const QImage expected = patternImage(picture.width(), picture.height());
        const int row = 3;
        // Turns window row 3 into a picture row. With a picture scrolled up, y is negative, so the
        // picture row is larger than 3.
        const int pictureRow = row - pictureView(f)->y();
        // The last visible on-screen column must show the picture's own last column at that row.
        QCOMPARE(shown.pixel(visibleW - 1, row), expected.pixel(picture.width() - 1, pictureRow));
        if (verticalScrollBar(f)->isVisible()) {
            QCOMPARE(pictureView(f)->y() + picture.height(), sh - 17);
            // The point (sw - 10, sh - 10) lies inside the 17 x 17 corner box, which is filled
            // grey.
            QCOMPARE(shown.pixel(sw - 10, sh - 10), qRgb(128, 128, 128)); // the grey corner box
        }
        horizontalScrollBar(f)->setValue(0);
        // Scrolling back to 0 puts the picture's left edge back at the window's edge.
        QCOMPARE(pictureView(f)->x(), 0);
    }

    void reloadWithoutBarsResetsScrolling()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("big.bmp"), 3000, 2000));
        // Both bars are scrolled away from 0 before the reopen, so the reset checked below has
        // something to undo.
        horizontalScrollBar(f)->setValue(100);
        verticalScrollBar(f)->setValue(100);
        s.open(s.picture(QStringLiteral("small.bmp"), 50, 40));
        // The new, small picture starts at the origin, not at the old scroll offset.
        QCOMPARE(pictureView(f)->pos(), QPoint(0, 0));
        QVERIFY(horizontalScrollBar(f)->isHidden());
        QVERIFY(verticalScrollBar(f)->isHidden());
        QVERIFY(scrollCorner(f)->isHidden());
        QCOMPARE(f->clientSize().width(), 320);
        // The window shrinks to the small picture: 320, the minimum width, by 40, its own height.
        QCOMPARE(f->clientSize().height(), 40);
    }

    void narrowWindowWidens()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        // A fixed width whose client part is only 100 is widened. The check below shows the client
        // part becomes 260.
        f->setFixedSize(f->clientFrame().width() + 100, 200);
        QCOMPARE(f->width(), f->clientFrame().width() + 260);
        // A client width of 300 is above that floor and is kept as asked.
        f->setFixedSize(f->clientFrame().width() + 300, 200);
        QCOMPARE(f->width(), f->clientFrame().width() + 300);
    }

    // ---- Loading --------------------------------------------------------------------------------

    void loadsPicturesAtRealSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("bmp") << "a.bmp" << QByteArray("BMP");
        QTest::newRow("ico") << "a.ico" << QByteArray("ICO");
        // A BMP named .jpg still opens, so the format is taken from the file's contents, not from
        // its extension.
        QTest::newRow("bmp named .jpg") << "a.jpg" << QByteArray("BMP");
    }
    void loadsPicturesAtRealSize()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        MainWindowSession s;
        QVERIFY(s.start());
        const QString path = s.env.path(name);
        // Odd sizes, with one red pixel at the bottom-right, make a flipped or shifted picture
        // show up in the checks below.
        QImage pattern(41, 23, QImage::Format_RGB32);
        pattern.fill(qRgb(10, 200, 30));
        pattern.setPixel(40, 22, qRgb(250, 0, 0));
        QVERIFY(writeImage(pattern, path, format.constData()));
        s.open(path);
        QCOMPARE(s.form->currentPath(), path);
        QCOMPARE(s.form->currentTitle(), name);
        QCOMPARE(s.image().size(), QSize(41, 23));
        QCOMPARE(pictureView(s.form)->canvas().Point(0, 0), RGB(10, 200, 30));
        QCOMPARE(pictureView(s.form)->canvas().Point(40, 22), RGB(250, 0, 0));
        // The first record is the open-file request. Its filter lists every extension the open
        // dialog offers.
        const auto& request = s.env.prompts.records().at(0).request;
        QCOMPARE(request.title, QStringLiteral("画像を開く"));
        QCOMPARE(request.filter, QStringLiteral("画像ファイル|*.bmp;*.jpg;*.jpeg;*.jpe;*.jfif;*.png;*.gif;*.ico;*.tif;*.tiff;*.webp;*.heic;*.heif;*.hif;*.avif;*.jxl"));
    }

    // A JPEG shows exactly the pixels the platform loader reads from it, whether it is decoded
    // straight into the canvas or, damaged, left to the platform loader; also over an edited
    // picture of the same size, whose memory the decoder writes into first.
    void jpegShowsThePlatformLoadersPixels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("overEdited"); // opened over an edited 77 x 53 picture
        for (bool over : {false, true}) {
            const char* where = over ? ", over an edited picture" : "";
            QTest::addRow("colour%s", where) << "colour.jpg" << over;
            QTest::addRow("gray%s", where) << "gray.jpg" << over;
            QTest::addRow("progressive%s", where) << "progressive.jpg" << over;
            QTest::addRow("truncated%s", where) << "truncated.jpg" << over;
        }
    }
    void jpegShowsThePlatformLoadersPixels()
    {
        QFETCH(QString, name);
        QFETCH(bool, overEdited);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        QImage scene(77, 53, QImage::Format_RGB32);
        for (int y = 0; y < scene.height(); ++y)
            for (int x = 0; x < scene.width(); ++x)
                scene.setPixel(x, y, (x / 9 + y / 7) % 3 ? qRgb(x * 3, y * 4, (x + y) & 255) : qRgb(240, (x * 13) & 255, 20));
        const QString path = s.env.path(name);
        if (name == QLatin1String("gray.jpg")) {
            // The grey row stores a single-channel JPEG, written from a Grayscale8 copy.
            QVERIFY(writeImage(scene.convertToFormat(QImage::Format_Grayscale8), path, "JPG"));
        } else if (name == QLatin1String("progressive.jpg")) {
            QImageWriter writer(path, "JPG");
            writer.setProgressiveScanWrite(true);
            QVERIFY(writer.write(scene));
        } else {
            QVERIFY(writeImage(scene, path, "JPG"));
            // Keeping two thirds of the bytes leaves a JPEG whose scan ends early.
            if (name == QLatin1String("truncated.jpg"))
                QVERIFY(writeFile(path, fileContents(path).left(fileContents(path).size() * 2 / 3)));
        }
        // The platform loader must read even the truncated file, since its pixels are the expected
        // result.
        const std::optional<QImage> expected = LoadPicture(path);
        QVERIFY(expected);

        if (overEdited) {
            // The same 77 x 53 size means the decoder can write straight into the edited picture's
            // memory.
            s.open(s.picture(QStringLiteral("a.bmp"), 77, 53));
            QVERIFY(s.edit(RGB(1, 2, 3)));
            // The edit leaves history to drop, so the open asks first. Yes lets it go on.
            s.env.prompts.answer(Answer::Yes);
        }
        s.open(path);
        QCOMPARE(s.image(), *expected);
        QCOMPARE(pictureView(f)->size(), QSize(77, 53));
        // A new picture starts with an empty history, so Undo is disabled.
        QCOMPARE(f->undoSteps(), 0);
        QVERIFY(!undoAction(f)->isEnabled());
        QVERIFY(grayscaleAction(f)->isEnabled());
    }

    // A BMP shows exactly the pixels the picture loader reads from it, whether it is decoded
    // straight into the canvas (uncompressed, no alpha) or left to the loader; one the loader
    // refuses leaves nothing of itself shown, also when it broke off after some rows.
    void bmpShowsTheLoadersPixels_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("overEdited"); // opened over an edited picture of the same size
        const auto bytes = [](std::initializer_list<int> values) {
            QByteArray out;
            for (int v : values)
                out += char(v);
            return out;
        };
        const QList<QRgb> palette{qRgb(0, 0, 0), qRgb(250, 10, 10), qRgb(10, 250, 10), qRgb(20, 20, 240)};
        const auto rgbRow = [&](int y) {
            QByteArray row;
            // Each row holds 70 pixels of three bytes each, 210 bytes of pixel data.
            for (int x = 0; x < 70; ++x)
                row += bytes({x * 3, y * 5, (x + y) * 2});
            return row;
        };
        test::BmpLayout bottomUp;
        bottomUp.width = 70;
        bottomUp.height = 90;
        bottomUp.pixels = test::paddedRows(90, rgbRow);
        test::BmpLayout topDown = bottomUp;
        // A negative height stores the rows top-down, the same pixels as bottom-up in the opposite
        // row order.
        topDown.height = -90;
        test::BmpLayout indexed = bottomUp;
        indexed.bitCount = 8;
        indexed.palette = palette;
        indexed.pixels = test::paddedRows(90, [](int y) {
            QByteArray row;
            for (int x = 0; x < 70; ++x)
                row += char((x / 5 + y) % 4);
            return row;
        });
        test::BmpLayout rle; // RLE8, 70 x 90: every row one run
        rle.width = 70;
        rle.height = 90;
        rle.bitCount = 8;
        // Compression 1 is RLE8.
        rle.compression = 1;
        rle.palette = palette;
        for (int y = 0; y < 90; ++y)
            rle.pixels += bytes({70, y % 4, 0, 0});
        // 0, 1 marks the end of the bitmap.
        rle.pixels += bytes({0, 1});
        test::BmpLayout alpha = bottomUp;
        alpha.bitCount = 32;
        alpha.infoBytes = 56;
        // Compression 3 takes its channels from the masks below. The 56-byte header has room for
        // four masks, alpha included.
        alpha.compression = 3;
        alpha.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        alpha.pixels = test::paddedRows(90, [&](int y) {
            QByteArray row;
            for (int x = 0; x < 70; ++x)
                row += bytes({x, y, x + y, x * 3});
            return row;
        });
        QByteArray cut = test::bmpBytes(bottomUp);
        // 70 * 3 * 20 = 4200 bytes are cut from the end of the file, which is 20 rows of unpadded
        // pixel data.
        cut.chop(70 * 3 * 20);
        for (bool over : {false, true}) {
            const char* where = over ? ", over an edited picture" : "";
            QTest::addRow("24 bits bottom-up%s", where) << test::bmpBytes(bottomUp) << over;
            QTest::addRow("24 bits top-down%s", where) << test::bmpBytes(topDown) << over;
            QTest::addRow("8-bit palette%s", where) << test::bmpBytes(indexed) << over;
            QTest::addRow("RLE8%s", where) << test::bmpBytes(rle) << over;
            QTest::addRow("32 bits with alpha%s", where) << test::bmpBytes(alpha) << over;
            QTest::addRow("rows cut short%s", where) << cut << over;
        }
    }
    void bmpShowsTheLoadersPixels()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, overEdited);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        const QString path = s.env.path(QStringLiteral("picture.bmp"));
        QVERIFY(writeFile(path, file));
        // The loader's verdict is read before any open, and it decides which branch the test takes
        // below.
        const std::optional<QImage> expected = LoadPicture(path);
        if (overEdited) {
            s.open(s.picture(QStringLiteral("a.bmp"), 70, 90));
            QVERIFY(s.edit(RGB(1, 2, 3)));
            // Yes answers the question caused by the edit.
            s.env.prompts.answer(Answer::Yes);
        }
        s.open(path);
        if (!expected) {
            // A refused file leaves a 1 x 1 image and a 0 x 0 view, so no row of a partly read
            // file is shown.
            QCOMPARE(s.image().size(), QSize(1, 1));
            QCOMPARE(pictureView(f)->size(), QSize(0, 0));
            return;
        }
        // What the loader's picture gives on a canvas of the window's colour: the pixels themselves,
        // or for the file with alpha the colour showing through.
        Canvas shown(1, 1, pictureView(f)->canvas().BackColor());
        shown.setAutoSize(true);
        shown.setPicture(*expected);
        QCOMPARE(s.image(), shown.constImage());
        QCOMPARE(pictureView(f)->size(), QSize(70, 90));
        QCOMPARE(f->undoSteps(), 0);
    }

    void textFileNamedBmp()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 60, 40));
        QVERIFY(s.edit(RGB(1, 2, 3)));
        // The window size is saved so the failed load can be shown not to resize it.
        const QSize window = f->size();

        const QString fake = s.env.path(QStringLiteral("notes.bmp"));
        QFile file(fake);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("these are notes, not a picture\r\n");
        file.close();
        s.env.prompts.answer(Answer::Yes);
        s.open(fake);

        // The only message is the confirmation; the failed load itself raises none.
        QCOMPARE(s.env.prompts.messages(), QStringList({kConfirm})); // nothing about the failure
        QCOMPARE(pictureView(f)->size(), QSize(0, 0));                  // shows no pixel
        // The title still names a.bmp, while the path and the newest recent entry already name
        // notes.bmp. The test pins this mixed state as it is.
        QCOMPARE(f->windowTitle(), QStringLiteral("Quirn [a.bmp]"));
        QCOMPARE(f->recentFiles().entries[0].path, fake);
        QCOMPARE(f->recentFiles().entries[0].title, QStringLiteral("notes.bmp"));
        QCOMPARE(f->currentPath(), fake);
        // The edit made before the failed load can still be undone.
        QCOMPARE(f->undoSteps(), 1); // a failed load keeps the history
        QVERIFY(saveAction(f)->isEnabled());
        QVERIFY(grayscaleAction(f)->isEnabled());
        QCOMPARE(f->size(), window);
    }

    // TIFF, WebP, HEIF, AVIF and JPEG XL open as the other formats do; a hostile file shows no pixel.
    void newFormatsOpen_data()
    {
        QTest::addColumn<QString>("name");
        // An empty size marks a row whose load must fail.
        QTest::addColumn<QSize>("size"); // empty: the load fails
        QTest::newRow("TIFF by tiles") << "tiff-rgb-tiled-zip-quadrants.tif" << QSize(32, 24);
        QTest::newRow("WebP") << "webp-lossy-quadrants.webp" << QSize(32, 24);
        QTest::newRow("HEIC") << "heif-quadrants.heic" << QSize(32, 24);
        // The file's own orientation turns 32 x 24 into 24 x 32.
        QTest::newRow("AVIF turned by the file") << "avif-quadrants-rotated-90-anticlockwise.avif" << QSize(24, 32);
        QTest::newRow("TIFF claiming 100000 x 100000") << "tiff-100000x100000-claimed-in-150-bytes.tif" << QSize();
        QTest::newRow("HEIC claiming 60000 x 60000") << "heif-ispe-60000x60000.heic" << QSize();
        QTest::newRow("JPEG XL turned by its orientation") << "jxl-quadrants-rotated-90-clockwise-with-exif-box.jxl"
                                                           << QSize(24, 32);
        QTest::newRow("JPEG XL claiming 2^30 x 2^30") << "jxl-header-claiming-1073741824x1073741824.jxl" << QSize();
    }
    void newFormatsOpen()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        MainWindowSession s;
        QVERIFY(s.start());
        const QString path = s.env.path(name);
        QVERIFY(QFile::copy(fixturesFolder() + QStringLiteral("/formats/") + name, path));
        s.open(path);
        QCOMPARE(s.form->currentPath(), path);
        // A failed load shows a 0 x 0 view.
        QCOMPARE(pictureView(s.form)->size(), size.isEmpty() ? QSize(0, 0) : size);
        // Save is enabled only after a successful load.
        QCOMPARE(saveAction(s.form)->isEnabled(), !size.isEmpty());
        // Neither the new formats nor the oversized claims raise any prompt.
        QVERIFY(s.env.prompts.unexpected().isEmpty());
    }

    void failedLoadBeforeAnyPicture()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        const QString fake = s.env.path(QStringLiteral("empty.png"));
        QFile file(fake);
        // An empty file named .png is opened with no picture shown before it.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        s.open(fake);
        // With nothing loaded, the title stays bare and every command that needs a picture stays
        // disabled.
        QCOMPARE(s.form->windowTitle(), QStringLiteral("Quirn"));
        QVERIFY(!saveAction(s.form)->isEnabled());
        QVERIFY(!embossAction(s.form)->isEnabled());
        QVERIFY(s.env.prompts.unexpected().isEmpty());
    }

    // A PNG opens through the codec library.
    void pngThroughCodecLibrary()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        const QString path = s.picture(QStringLiteral("p.png"), 500, 30, "PNG");
        s.open(path);
        QCOMPARE(f->windowTitle(), QStringLiteral("Quirn [p.png]"));
        QCOMPARE(s.image().size(), QSize(500, 30));
        QCOMPARE(pictureView(f)->size(), QSize(500, 30));
        // A 500-wide picture is wider than the 320 minimum, so the client area takes its width.
        QCOMPARE(f->clientSize().width(), 500);
        QCOMPARE(s.image(), patternImage(500, 30));
        QVERIFY(saveAction(f)->isEnabled());
    }

    // A transparent PNG shows the background, not the picture shown before.
    void transparentPngShowsBackgroundNotPreviousPicture()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        s.open(s.picture(QStringLiteral("a.bmp"), 30, 30));
        QImage clear(30, 30, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        const QString path = s.env.path(QStringLiteral("clear.png"));
        QVERIFY(writeImage(clear, path, "PNG"));
        s.open(path);
        // Every pixel checked shows the background grey, not the pixels of the BMP shown before.
        for (const QPoint p : {QPoint(0, 0), QPoint(29, 29), QPoint(15, 3)})
            QCOMPARE(pictureView(s.form)->canvas().Point(p.x(), p.y()), 0x808080);
        // A revert redraws the PNG, not the earlier BMP.
        s.form->revertToOpened();
        QCOMPARE(pictureView(s.form)->canvas().Point(0, 0), 0x808080);
    }

    // ---- Recent files ---------------------------------------------------------------------------

    void sameFileTwiceFillsTwoEntries()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        const QString a = s.picture(QStringLiteral("a.bmp"), 10, 10);
        s.open(a);
        s.open(a);
        QCOMPARE(f->recentFiles().entries[0].path, a);
        // Opening the same file twice makes two entries; the recent list does not merge
        // duplicates.
        QCOMPARE(f->recentFiles().entries[1].path, a);
        QVERIFY(f->recentFiles().entries[2].path.isEmpty());
        QCOMPARE(recentAction(f, 0)->text(), QStringLiteral("a.bmp"));
        QCOMPARE(recentAction(f, 1)->text(), QStringLiteral("a.bmp"));
        QCOMPARE(visibleNames(recentMenu(f)->actions()), QStringList({"syoki", "h2", "saip1", "saip2"}));
    }

    void sixthFileDropsOldest()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        for (int i = 1; i <= 6; ++i)
            s.open(s.picture(QStringLiteral("f%1.bmp").arg(i), 10, 10));
        // The entries are newest first, so entry 0 is f6 and f1 has been dropped.
        // RecentFiles::kCount is the number of slots.
        for (int e = 0; e < RecentFiles::kCount; ++e) {
            const QString title = QStringLiteral("f%1.bmp").arg(6 - e);
            QCOMPARE(f->recentFiles().entries[std::size_t(e)].title, title);
            QCOMPARE(f->recentFiles().entries[std::size_t(e)].path, s.env.path(title));
            QCOMPARE(recentAction(f, e)->text(), title);
            QVERIFY(recentAction(f, e)->isVisible());
        }
    }

    void reopeningKeepsOrder_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("menu") << false;
        QTest::newRow("F3") << true;
    }
    void reopeningKeepsOrder()
    {
        QFETCH(bool, byKey);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        for (int i = 1; i <= 3; ++i)
            s.open(s.picture(QStringLiteral("f%1.bmp").arg(i), 10 * i, 10));
        if (byKey) {
            f->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(f));
            QTest::keyClick(f, Qt::Key_F3);
        } else {
            recentAction(f, 2)->trigger();
        }
        // Reopening from the list loads f1, and the width of 10 confirms it.
        QCOMPARE(f->currentPath(), s.env.path(QStringLiteral("f1.bmp")));
        QCOMPARE(f->windowTitle(), QStringLiteral("Quirn [f1.bmp]"));
        QCOMPARE(s.image().width(), 10);
        // The order stays f3, f2, f1: reopening from the list does not move the entry to the top.
        QCOMPARE(f->recentFiles().entries[0].title, QStringLiteral("f3.bmp"));
        QCOMPARE(f->recentFiles().entries[1].title, QStringLiteral("f2.bmp"));
        QCOMPARE(f->recentFiles().entries[2].title, QStringLiteral("f1.bmp"));
        QCOMPARE(recentAction(f, 2)->text(), QStringLiteral("f1.bmp"));
    }

    void deletedRecentFileDoesNothing()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        const QString gone = s.picture(QStringLiteral("gone.bmp"), 10, 10);
        s.open(gone);
        s.open(s.picture(QStringLiteral("kept.bmp"), 20, 20));
        QVERIFY(QFile::remove(gone));
        // Entry 1 names the deleted file. Triggering it must leave the current picture in place.
        recentAction(f, 1)->trigger();
        QCOMPARE(f->currentTitle(), QStringLiteral("kept.bmp"));
        QCOMPARE(s.image().size(), QSize(20, 20));
        // The entry for the missing file stays in the list, still visible, and no message is
        // shown.
        QCOMPARE(f->recentFiles().entries[1].path, gone);
        QVERIFY(recentAction(f, 1)->isVisible());
        QCOMPARE(s.env.prompts.messages(), QStringList());
    }

    void clearingTheRecentList()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        for (int i = 1; i <= 5; ++i)
            s.open(s.picture(QStringLiteral("f%1.bmp").arg(i), 10, 10));
        clearRecentAction(f)->trigger();
        QCOMPARE(visibleNames(recentMenu(f)->actions()), QStringList({"syoki", "h2"}));
        // The cleared list compares equal to a default-constructed RecentFiles.
        QCOMPARE(f->recentFiles(), RecentFiles{});
        for (int e = 0; e < RecentFiles::kCount; ++e)
            QVERIFY(recentAction(f, e)->text().isEmpty());
        // The next open fills entry 1 only.
        s.open(s.picture(QStringLiteral("g.bmp"), 10, 10));
        // After clearing, the next open fills only the first slot.
        QCOMPARE(visibleNames(recentMenu(f)->actions()), QStringList({"syoki", "h2", "saip1"}));
    }

    void ampersandInFileNameShownAsTyped()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        s.open(s.picture(QStringLiteral("R&D.bmp"), 10, 10));
        QCOMPARE(s.form->recentFiles().entries[0].title, QStringLiteral("R&D.bmp"));
        // The ampersand is doubled in the menu text so it shows literally instead of marking a
        // shortcut letter. The stored title and window title keep it single.
        QCOMPARE(recentAction(s.form, 0)->text(), QStringLiteral("R&&D.bmp"));
        QCOMPARE(s.form->windowTitle(), QStringLiteral("Quirn [R&D.bmp]"));
    }

    // ---- Confirmation ---------------------------------------------------------------------------

    void confirmation_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("edited");
        // Holds an Answer value as an int, with -1 meaning no question is expected.
        QTest::addColumn<int>("answer"); // -1 not asked, else Answer
        QTest::addColumn<bool>("cancelDialog");
        QTest::addColumn<bool>("goesOn");
        const int yes = int(Answer::Yes), no = int(Answer::No);
        for (const char* command : {"open", "recent", "drop", "close"}) {
            const QString c = QString::fromLatin1(command);
            // With nothing to undo, no question is asked and the command goes on.
            QTest::addRow("%s, nothing to undo", command) << c << false << -1 << false << true;
            QTest::addRow("%s, No", command) << c << true << no << false << false;
            QTest::addRow("%s, Yes", command) << c << true << yes << false << true;
        }
        // Yes to the question followed by a cancelled file dialog still leaves everything
        // unchanged.
        QTest::newRow("open, Yes then cancel") << "open" << true << yes << true << false;
    }
    void confirmation()
    {
        QFETCH(QString, command);
        QFETCH(bool, edited);
        QFETCH(int, answer);
        QFETCH(bool, cancelDialog);
        QFETCH(bool, goesOn);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        const QString first = s.picture(QStringLiteral("first.bmp"), 30, 20);
        const QString second = s.picture(QStringLiteral("second.bmp"), 50, 40);
        s.open(second);
        // Second is opened before first, so recent entry 1, used by the "recent" rows, is
        // second.bmp.
        s.open(first);
        if (edited)
            QVERIFY(s.edit(RGB(255, 0, 0)));
        // copy() takes a detached copy, so later changes to the canvas cannot alter the reference.
        const QImage before = s.image().copy();
        // Records from setup are cleared, so only the command's own prompts are counted.
        s.env.prompts.clearRecords();

        // The answer is queued before the file answer, because the question comes before the open
        // dialog.
        if (answer >= 0)
            s.env.prompts.answer(Answer(answer));
        if (command == "open") {
            if (cancelDialog)
                s.env.prompts.answer(ScriptedPrompts::Cancel{});
            else
                s.env.prompts.answerFile(second);
            openAction(f)->trigger();
        } else if (command == "recent") {
            recentAction(f, 1)->trigger();
        } else if (command == "drop") {
            // Calls the drop handler directly with one path, without sending drag events.
            f->openDroppedFiles({second});
        } else {
            exitAction(f)->trigger();
        }

        QCOMPARE(s.env.prompts.messages(), answer >= 0 ? QStringList({kConfirm}) : QStringList());
        if (answer >= 0) {
            const auto& asked = s.env.prompts.records().front();
            QCOMPARE(asked.icon, Icon::Question);
            QCOMPARE(asked.buttons, Buttons::YesNo);
            QCOMPARE(asked.title, QStringLiteral("Quirn"));
        }
        QVERIFY(s.env.prompts.unexpected().isEmpty());
        if (command == "close") {
            // Closing ends the program exactly once when allowed, and not at all after No.
            QCOMPARE(s.ended, goesOn ? 1 : 0);
            QCOMPARE(f->isVisible(), !goesOn);
        } else if (goesOn) {
            QCOMPARE(f->currentTitle(), QStringLiteral("second.bmp"));
            QCOMPARE(s.image().size(), QSize(50, 40));
            QCOMPARE(f->undoSteps(), 0);
            QVERIFY(!undoAction(f)->isEnabled());
        }
        // A refused command changes nothing: the picture, the history, and the recent list, whose
        // newest entry is still first.bmp.
        if (!goesOn) {
            QCOMPARE(f->currentTitle(), QStringLiteral("first.bmp"));
            QCOMPARE(s.image(), before);
            QCOMPARE(f->undoSteps(), edited ? 1 : 0);
            QCOMPARE(undoAction(f)->isEnabled(), edited);
            QCOMPARE(f->recentFiles().entries[0].title, QStringLiteral("first.bmp"));
        }
    }

    // ---- Drops ----------------------------------------------------------------------------------

    void drops_data()
    {
        QTest::addColumn<bool>("onCanvas");
        QTest::newRow("window") << false;
        QTest::newRow("canvas") << true;
    }
    void drops()
    {
        QFETCH(bool, onCanvas);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        QWidget* target = onCanvas ? static_cast<QWidget*>(pictureView(f)) : f;
        const QString a = s.picture(QStringLiteral("a.bmp"), 30, 20);
        const QString b = s.picture(QStringLiteral("b.bmp"), 40, 20);
        const QString c = s.picture(QStringLiteral("c.bmp"), 50, 20);

        // Of three dropped files, only the first opens, and only it enters the recent list.
        sendDrop(target, {b, a, c}); // three files: only the first opens
        QCOMPARE(f->currentPath(), b);
        QCOMPARE(f->currentTitle(), QStringLiteral("b.bmp"));
        QCOMPARE(s.image().width(), 40);
        QCOMPARE(f->recentFiles().entries[0].path, b);
        QVERIFY(f->recentFiles().entries[1].path.isEmpty());

        // A folder named like a picture.
        QDir(s.env.dir.path()).mkdir(QStringLiteral("folder.bmp"));
        // With the folder first, nothing opens, although a.bmp follows it: only the first dropped
        // item is considered.
        sendDrop(target, {s.env.path(QStringLiteral("folder.bmp")), a}); // a folder first: nothing
        QCOMPARE(f->currentPath(), b);
        QVERIFY(f->recentFiles().entries[1].path.isEmpty());
        // The ignored folder raises no message.
        QCOMPARE(s.env.prompts.messages(), QStringList());
    }

    // quirn PATH opens the picture as File > 開く does; what names no file opens nothing.
    void commandLinePath_data()
    {
        // Each "@" is replaced by the program folder's path before start.
        QTest::addColumn<QStringList>("arguments"); // "@" stands for the program folder
        QTest::addColumn<QString>("opened");         // file name, "" = nothing
        QTest::newRow("absolute path") << QStringList{"@/b.bmp"} << "b.bmp";
        QTest::newRow("relative to the working folder") << QStringList{"b.bmp"} << "b.bmp";
        QTest::newRow("the first of two") << QStringList{"@/b.bmp", "@/c.bmp"} << "b.bmp";
        // An argument starting with "-" is skipped as an option, so the next path opens.
        QTest::newRow("an option is not a path") << QStringList{"-x", "@/c.bmp"} << "c.bmp";
        // After "--", an argument that starts with "-" is taken as a file name.
        QTest::newRow("a name like an option after --") << QStringList{"--", "-dash.bmp"} << "-dash.bmp";
        QTest::newRow("missing file") << QStringList{"@/none.bmp"} << "";
        QTest::newRow("a folder") << QStringList{"@/folder.bmp"} << "";
        QTest::newRow("no arguments") << QStringList{} << "";
    }
    void commandLinePath()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, opened);
        MainWindowSession s;
        s.picture(QStringLiteral("b.bmp"), 40, 20);
        s.picture(QStringLiteral("c.bmp"), 50, 30);
        s.picture(QStringLiteral("-dash.bmp"), 60, 10);
        QDir(s.env.dir.path()).mkdir(QStringLiteral("folder.bmp"));
        const QString workingFolder = QDir::currentPath();
        // The working folder is switched to the program folder so the relative row resolves. It is
        // restored right after start, before any QVERIFY can leave the test early.
        QDir::setCurrent(s.env.dir.path());
        for (QString& argument : arguments)
            argument.replace(QLatin1Char('@'), s.env.dir.path());
        const bool started = s.start(arguments);
        QDir::setCurrent(workingFolder);
        QVERIFY(started);
        MainWindow* f = s.form;
        QVERIFY(f->isVisible());
        QCOMPARE(s.env.prompts.messages(), QStringList());
        if (opened.isEmpty()) {
            QVERIFY(f->currentPath().isEmpty());
            QCOMPARE(f->windowTitle(), QStringLiteral("Quirn"));
            QVERIFY(!saveAction(f)->isEnabled());
            QVERIFY(f->recentFiles().entries[0].path.isEmpty());
            return;
        }
        // As File > 開く: the caption, the recent list, the picture at real size and the commands.
        const QImage expected(s.env.path(opened));
        QCOMPARE(f->currentPath(), s.env.path(opened));
        QCOMPARE(f->windowTitle(), QStringLiteral("Quirn [%1]").arg(opened));
        QCOMPARE(f->recentFiles().entries[0].path, s.env.path(opened));
        QCOMPARE(f->recentFiles().entries[0].title, opened);
        QVERIFY(recentAction(f, 0)->isVisible());
        QCOMPARE(s.image().size(), expected.size());
        // The client area is the picture's size, widened to 320 if narrower.
        QCOMPARE(f->clientSize(), QSize(std::max(expected.width(), 320), expected.height()));
        QVERIFY(saveAction(f)->isEnabled());
        QVERIFY(edgeAction(f)->isEnabled());
        QCOMPARE(f->undoSteps(), 0);
    }

    // A second start with a path ends as any second start does, and the running one keeps its picture.
    void secondStartWithPathEndsSilently()
    {
        MainWindowSession first;
        const QString a = first.picture(QStringLiteral("a.bmp"), 30, 20);
        const QString b = first.picture(QStringLiteral("b.bmp"), 40, 20);
        QVERIFY(first.start({a}));
        Application second(first.env.services());
        // The second start, given b, fails, leaves its own window hidden and empty, and the first
        // keeps a.
        QVERIFY(!second.start({b}));
        QVERIFY(!second.mainWindow()->isVisible());
        QVERIFY(second.mainWindow()->currentPath().isEmpty());
        QCOMPARE(first.form->currentPath(), a);
        QCOMPARE(first.env.prompts.messages(), QStringList());
    }

    // A name starting with a dot is hidden here; named directly it opens like any other file.
    void dotFileNamedDirectlyOpens_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("recent entry") << "recent";
        QTest::newRow("drop on the window") << "window";
        QTest::newRow("drop on the canvas") << "canvas";
    }
    void dotFileNamedDirectlyOpens()
    {
        QFETCH(QString, way);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        // The file's name starts with a dot.
        const QString dotFile = s.picture(QStringLiteral(".dot.bmp"), 30, 20);
        if (way == QLatin1String("recent")) {
            s.open(dotFile);
            s.open(s.picture(QStringLiteral("other.bmp"), 40, 20));
            // Entry 1 is the dot file, opened before other.bmp.
            recentAction(f, 1)->trigger();
        } else {
            sendDrop(way == QLatin1String("canvas") ? static_cast<QWidget*>(pictureView(f)) : f, {dotFile});
        }
        QCOMPARE(f->currentPath(), dotFile);
        QCOMPARE(f->windowTitle(), QStringLiteral("Quirn [.dot.bmp]"));
        QCOMPARE(s.image().size(), QSize(30, 20));
        QCOMPARE(s.env.prompts.messages(), QStringList());
    }

    void dropOfTextIsIgnored()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        QMimeData mime;
        mime.setText(QStringLiteral("just text"));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // The accepted flag is cleared before sending, so only the window itself could set it.
        // Text without file URLs is left refused.
        enter.setAccepted(false);
        QCoreApplication::sendEvent(s.form, &enter);
        QVERIFY(!enter.isAccepted());
    }

    // ---- Batch window and closing ---------------------------------------------------------------

    void batchWindowReplacesMainWindow()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 60, 40));
        QVERIFY(s.edit(RGB(0, 0, 255)));
        // A drag from (2, 2) to (20, 20) makes a selection, so the hiding of the selection can be
        // checked.
        sendMouse(pictureView(f), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(2, 2));
        sendMouse(pictureView(f), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(20, 20));
        sendMouse(pictureView(f), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(20, 20));
        QVERIFY(f->selection().shown);

        batchAction(f)->trigger();
        QVERIFY(!f->isVisible());
        QVERIFY(s.forms->batchWindow()->isVisible());
        // The selection is hidden and its blink timer stopped while the main window is away.
        QVERIFY(!f->selection().shown);
        QVERIFY(!selectionBlinkTimer(f)->isActive());
        QCOMPARE(f->undoSteps(), 1); // picture, history and file stay
        QCOMPARE(f->currentTitle(), QStringLiteral("a.bmp"));
        // Switching to the batch window does not end the program.
        QCOMPARE(s.ended, 0);
    }

    // While a dialog serving the main window has it disabled, a close request from the window
    // manager leaves the program running and config.ini unwritten; once the dialog is gone, closing
    // works again.
    void closeWaitsForTheDialog_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        QTest::newRow("保存") << "sv" << "保存";
        // Each row pairs a command's object name with the caption of the dialog it opens.
        QTest::newRow("輪郭抽出") << "ti2" << "エッジオプション";
        QTest::newRow("モザイク") << "moza" << "モザイクオプション";
        QTest::newRow("輝度") << "kido" << "輝度オプション";
    }
    void closeWaitsForTheDialog()
    {
        QFETCH(QString, command);
        QFETCH(QString, caption);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 30, 20));
        f->findChild<QAction*>(command)->trigger();
        QWidget* dialog = nullptr;
        // The dialog is found among the visible top-level widgets by its caption.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == caption)
                dialog = w;
        QVERIFY(dialog);
        QVERIFY(!f->isEnabled());

        QVERIFY(f->windowHandle());
        // Closing the main window's native window does what the window manager's close request
        // does.
        f->windowHandle()->close(); // what the window manager's close request does
        QCOMPARE(s.ended, 0);
        QVERIFY(f->isVisible());
        QVERIFY(dialog->isVisible());
        // config.ini is still absent, so the refused close wrote nothing.
        QVERIFY(!QFile::exists(s.env.path(QStringLiteral("config.ini"))));

        // Closing the dialog re-enables the main window.
        dialog->close(); // its close box: the dialog goes and the main window is enabled
        QVERIFY(f->isEnabled());
        f->windowHandle()->close();
        QCOMPARE(s.ended, 1);
        // Once the close goes through, config.ini is written.
        QVERIFY(QFile::exists(s.env.path(QStringLiteral("config.ini"))));
    }

    void closingEndsTheProgramOnce()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        exitAction(s.form)->trigger();
        // The exit command ends the program exactly once, hides the window, and shows no prompt.
        QCOMPARE(s.ended, 1);
        QVERIFY(!s.form->isVisible());
        QVERIFY(s.env.prompts.records().empty());
    }
};

// QTEST_MAIN provides main(), which creates a QApplication, since the tests open widgets.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
