// tst_mainwindow_edit.cpp — main window: the selection rectangle, its blinking, and the edit history.
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <new>

#include "mainwindowsession.h"

using namespace quirn;
using namespace quirn::test;

using Points = QList<QPoint>;
Q_DECLARE_METATYPE(Points)

namespace {

// The exact warning text the tests expect after a snapshot cannot be stored. Prompts are compared
// against it as whole strings, so it must match character for character.
const QString kNoMemory = QStringLiteral("メモリが不足しているため、この編集を行えませんでした。");

// The pressed button is also sent as the held set, so the view sees it as down from the press on.
// With no button given, the left button is used.
void press(MainWindow* f, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(pictureView(f), QEvent::MouseButtonPress, button, button, p);
}

// A move carries no button of its own, only the held set. Passing several buttons, as the "right
// button also held" row does, shows a move made with more than one button down.
void moveTo(MainWindow* f, QPoint p, Qt::MouseButtons held = Qt::LeftButton)
{
    sendMouse(pictureView(f), QEvent::MouseMove, Qt::NoButton, held, p);
}

// After the release no button is reported as held.
void release(MainWindow* f, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(pictureView(f), QEvent::MouseButtonRelease, button, Qt::NoButton, p);
}

// Presses, makes a single move and releases at that same point, so the selection ends exactly
// where the move did.
void drag(MainWindow* f, QPoint from, QPoint to)
{
    press(f, from);
    moveTo(f, to);
    release(f, to);
}

} // namespace

// Every slot builds its own MainWindowSession and opens its own picture, so no state carries from
// one test to the next. Selection tests drive the window with mouse events sent straight to the
// picture view. History tests use edits, pushSnapshot and the undo and revert actions.
class TestMainWindowEdit : public QObject {
    Q_OBJECT
private slots:
    // ---- Selection ------------------------------------------------------------------------------

    void dragGeometry_data()
    {
        // One row per drag: whether a picture is opened first, the press point, the moves in
        // order, the buttons held during them, and the frame's geometry and visibility after
        // release.
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<Points>("moves");
        QTest::addColumn<int>("held"); // buttons held during the moves
        QTest::addColumn<QRect>("rect"); // geometry after release
        QTest::addColumn<bool>("shown");
        const int left = Qt::LeftButton;
        // Both end points are inclusive: width 20-10+1 = 11 and height 15-10+1 = 6.
        QTest::newRow("(10,10) to (20,15)") << true << QPoint(10, 10) << Points{{20, 15}} << left
                                            << QRect(10, 10, 11, 6) << true;
        // A leftward drag of five pixels expects left 5 and width 4. The downward height stays
        // inclusive, 30-10+1 = 21.
        QTest::newRow("(10,10) to (5,30)") << true << QPoint(10, 10) << Points{{5, 30}} << left
                                           << QRect(5, 10, 4, 21) << true;
        // x moves from 10 to 9, and the expected frame is 1 wide at the anchor and hidden after
        // release. So a 21-tall rectangle one pixel wide is not kept as a selection.
        QTest::newRow("dx = 0") << true << QPoint(10, 10) << Points{{9, 30}} << left << QRect(10, 10, 1, 21)
                                << false;
        // Only the last move counts. After going back to x 4, the move to 15 gives width 15-10+1 =
        // 6 from the anchor, as if the first move had not happened.
        QTest::newRow("back past the anchor") << true << QPoint(10, 10) << Points{{4, 20}, {15, 20}} << left
                                              << QRect(10, 10, 6, 11) << true;
        // The final move above the anchor gives top 2 and height 7. The width of 11 follows the x
        // of 20 that both moves share.
        QTest::newRow("up past the anchor") << true << QPoint(10, 10) << Points{{20, 25}, {20, 2}} << left
                                            << QRect(10, 2, 11, 7) << true;
        // Negative coordinates are kept, not clamped: left -20 with width 29 and top -5 with
        // height 14.
        QTest::newRow("out to the upper left") << true << QPoint(10, 10) << Points{{-20, -5}} << left
                                               << QRect(-20, -5, 29, 14) << true;
        // The 40x40 picture does not clip the frame: 100-30+1 = 71 wide and 90-30+1 = 61 tall.
        QTest::newRow("out past the picture") << true << QPoint(30, 30) << Points{{100, 90}} << left
                                              << QRect(30, 30, 71, 61) << true;
        QTest::newRow("click without a drag") << true << QPoint(10, 10) << Points{} << left
                                              << QRect(10, 10, 1, 1) << false;
        // With the right button also held, the move leaves the frame at its 1x1 press size, and
        // nothing is shown after release.
        QTest::newRow("right button also held") << true << QPoint(10, 10) << Points{{20, 20}}
                                                << int(Qt::LeftButton | Qt::RightButton) << QRect(10, 10, 1, 1)
                                                << false;
        // With no picture open, the press starts no drag. The frame keeps the geometry (0,0,1,1)
        // and stays hidden.
        QTest::newRow("before any picture") << false << QPoint(10, 10) << Points{{20, 20}} << left
                                            << QRect(0, 0, 1, 1) << false;
    }
    // Presses, checks the drag state, makes each move with the row's buttons, then releases and
    // checks the frame, the clear action, the blink timer and selection() against the row.
    void dragGeometry()
    {
        QFETCH(bool, loaded);
        QFETCH(QPoint, from);
        QFETCH(Points, moves);
        QFETCH(int, held);
        QFETCH(QRect, rect);
        QFETCH(bool, shown);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        if (loaded)
            s.open(s.picture(QStringLiteral("a.bmp"), 40, 40));

        press(f, from);
        QCOMPARE(selectionFrame(f)->isVisible(), loaded);
        QCOMPARE(f->isDragging(), loaded);
        if (loaded) {
            // A press gives a 1x1 frame at the press point with border style 3 and colour 0, and
            // records the press point as the anchor.
            QCOMPARE(selectionFrame(f)->geometry(), QRect(from, QSize(1, 1)));
            QCOMPARE(selectionFrame(f)->borderStyle(), 3);
            QCOMPARE(selectionFrame(f)->borderColor(), 0);
            QCOMPARE(f->dragAnchor(), from);
        }
        for (const QPoint& p : moves)
            moveTo(f, p, Qt::MouseButtons(held));
        QVERIFY(!selectionBlinkTimer(f)->isActive()); // no blinking while dragging
        // Releasing at the last move point, or at the press point when there were no moves, means
        // the release adds no new position of its own.
        release(f, moves.isEmpty() ? from : moves.last());

        QVERIFY(!f->isDragging());
        QCOMPARE(selectionFrame(f)->geometry(), rect);
        QCOMPARE(selectionFrame(f)->isVisible(), shown);
        QCOMPARE(clearSelectionAction(f)->isEnabled(), shown);
        QCOMPARE(selectionBlinkTimer(f)->isActive(), shown);
        const Selection sel = f->selection();
        QCOMPARE(sel.shown, shown);
        // The fields of selection() are compared only when a selection is shown.
        if (shown)
            QCOMPARE(QRect(sel.left, sel.top, sel.width, sel.height), rect);
    }

    // A visible selection must never reach the picture data. Canvas and snapshot stay pure white,
    // while the grabbed view shows black on the frame's top edge.
    void selectionIsNotInThePicture()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        QImage white(60, 40, QImage::Format_RGB32);
        white.fill(Qt::white);
        const QString path = s.env.path(QStringLiteral("white.bmp"));
        QVERIFY(writeImage(white, path, "BMP"));
        s.open(path);
        drag(f, QPoint(5, 5), QPoint(30, 20));
        QVERIFY(f->selection().shown);

        QCOMPARE(s.image(), white); // the canvas holds no border
        // A snapshot taken while the selection is visible holds the plain white picture, so the
        // frame cannot leak into the history either.
        QVERIFY(f->pushSnapshot());
        QCOMPARE(f->undoStep(0).pixels, white);
        // …but the border is on screen along the rectangle's top edge.
        const QImage shown = pictureView(f)->grab().toImage();
        bool borderSeen = false;
        // Scans row 5 from x 5 to 30 and accepts any single black pixel, so the test does not
        // depend on how the border is patterned.
        for (int x = 5; x <= 30; ++x)
            borderSeen = borderSeen || shown.pixel(x, 5) == qRgb(0, 0, 0);
        QVERIFY(borderSeen);
        // A point well inside the rectangle must keep the picture's white.
        QCOMPARE(shown.pixel(15, 12), qRgb(255, 255, 255)); // inside untouched
    }

    void selectionScrollsWithThePicture()
    {
        // A 2000-wide picture in an 800x600 window needs horizontal scrolling, which the test then
        // drives.
        MainWindowSession s(true, QSize(800, 600));
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("big.bmp"), 2000, 300));
        drag(f, QPoint(100, 10), QPoint(150, 50));
        horizontalScrollBar(f)->setValue(60);
        // After scrolling by 60, the frame at canvas x 100 sits at 100-60 = 40 in the central
        // widget. y stays 10 because nothing scrolled vertically.
        QCOMPARE(selectionFrame(f)->mapTo(f->centralWidget(), QPoint(0, 0)), QPoint(40, 10));
        QCOMPARE(f->selection().left, 100); // still in canvas pixels
    }

    void blinkSequence()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 40, 40));
        int pick = 0;
        // The picker is replaced so each colour is known in advance. pick % 6 keeps the index
        // inside the six-entry palette.
        f->setBlinkColourPicker([&pick] { return pick % 6; });
        drag(f, QPoint(2, 2), QPoint(20, 20));
        QCOMPARE(selectionBlinkTimer(f)->interval(), 100);
        QVERIFY(selectionBlinkTimer(f)->isActive());

        // Each blinkSelection call moves the style through the cycle 4, 5, 2, 3 and takes the
        // colour the picker chooses. With pick = i, index 6 wraps back to the first colour.
        const int styles[] = {4, 5, 2, 3, 4, 5, 2, 3};
        // blue, black, red, green, yellow, white, then blue again
        const ColorValue colours[] = {0xFF0000, 0, 0xFF, 0xFF00, 0xFFFF, 0xFFFFFF, 0xFF0000, 0};
        for (int i = 0; i < 8; ++i) {
            pick = i;
            // Called directly rather than through the timer, so every step can be checked in
            // order.
            f->blinkSelection();
            QCOMPARE(selectionFrame(f)->borderStyle(), styles[i]);
            QCOMPARE(selectionFrame(f)->borderColor(), colours[i]);
        }
        // A new press restarts from black dots with the timer off.
        press(f, QPoint(3, 3));
        QCOMPARE(selectionFrame(f)->borderStyle(), 3);
        QCOMPARE(selectionFrame(f)->borderColor(), 0);
        QVERIFY(!selectionBlinkTimer(f)->isActive());
    }

    void blinkRunsOnItsOwnWithPaletteColours()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 40, 40));
        drag(f, QPoint(2, 2), QPoint(20, 20));
        // Waits up to 2000 ms for the running timer to change the style away from the press style
        // 3.
        QTRY_VERIFY_WITH_TIMEOUT(selectionFrame(f)->borderStyle() != 3, 2000); // the real timer ticks

        // With the window's own picker, 600 calls are expected to give exactly these six colours
        // and nothing else. Comparing sets ignores order and how often each appears.
        const QSet<ColorValue> palette{0xFF0000, 0, 0xFF, 0xFF00, 0xFFFF, 0xFFFFFF};
        QSet<ColorValue> seen;
        for (int i = 0; i < 600; ++i) {
            f->blinkSelection();
            // Every tick keeps the style in the range 2 to 5.
            QVERIFY(selectionFrame(f)->borderStyle() >= 2 && selectionFrame(f)->borderStyle() <= 5);
            seen.insert(selectionFrame(f)->borderColor());
        }
        QCOMPARE(seen, palette);
    }

    void clearingTheSelection_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::addColumn<bool>("whileDragging");
        // Rows: a right click after release, a right click while the left drag is still in
        // progress, and the clear-selection action.
        QTest::newRow("right click") << false << false;
        QTest::newRow("right click while dragging") << false << true;
        QTest::newRow("clr") << true << false;
    }
    void clearingTheSelection()
    {
        QFETCH(bool, byMenu);
        QFETCH(bool, whileDragging);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 40, 40));
        press(f, QPoint(2, 2));
        moveTo(f, QPoint(20, 30));
        if (!whileDragging)
            release(f, QPoint(20, 30));
        if (byMenu)
            clearSelectionAction(f)->trigger();
        else
            press(f, QPoint(7, 7), Qt::RightButton);
        QVERIFY(!selectionFrame(f)->isVisible());
        QVERIFY(!selectionBlinkTimer(f)->isActive());
        QVERIFY(!clearSelectionAction(f)->isEnabled());
        QVERIFY(!f->selection().shown);
        // Clearing only hides the frame. It keeps the geometry from press (2,2) to (20,30): 20-2+1
        // = 19 by 30-2+1 = 29.
        QCOMPARE(selectionFrame(f)->geometry(), QRect(2, 2, 19, 29)); // the geometry stays
    }

    void loadingClearsTheSelection()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        const QString a = s.picture(QStringLiteral("a.bmp"), 40, 40);
        s.open(a);
        drag(f, QPoint(2, 2), QPoint(20, 20));
        // Opening a picture again, even the same file, drops the selection and stops the blinking.
        s.open(a);
        QVERIFY(!f->selection().shown);
        QVERIFY(!selectionBlinkTimer(f)->isActive());
        QVERIFY(!clearSelectionAction(f)->isEnabled());
    }

    // ---- History --------------------------------------------------------------------------------

    void snapshotsAndUndoAreExact()
    {
        // Builds three undo steps in two ways: the hidden snapshot button followed by a direct
        // canvas fill, then two s.edit calls. Each step must store the whole picture area and
        // exactly the pixels from before it.
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 37, 21));
        drag(f, QPoint(2, 2), QPoint(20, 20));
        QList<QImage> before;
        const ColorValue colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
        for (int i = 0; i < 3; ++i) {
            // A deep copy is taken before each step, so later changes to the canvas cannot alter
            // the reference.
            before << s.image().copy();
            if (i == 0) {
                // The button alone adds the first step: undoSteps is 1 afterwards, so the canvas
                // fill records nothing.
                snapshotButton(f)->click(); // the hidden snapshot button
                pictureView(f)->canvas().fillBox(0, 0, 5, 5, colours[i]);
            } else {
                QVERIFY(s.edit(colours[i]));
            }
            QCOMPARE(f->undoSteps(), i + 1);
            QCOMPARE(f->undoStep(i).area, before[i].rect());
            QCOMPARE(f->undoStep(i).pixels, before[i]);
            QVERIFY(undoAction(f)->isEnabled());
        }
        // Makes sure the last edit changed the picture, so the undos below really restore
        // something.
        QVERIFY(s.image() != before[2]);

        // Undoes newest first. Each undo gives back before[i] and lowers the count, and undo and
        // revert stay enabled only while steps remain.
        for (int i = 2; i >= 0; --i) {
            undoAction(f)->trigger();
            QCOMPARE(s.image(), before[i]);
            QCOMPARE(f->undoSteps(), i);
            QCOMPARE(undoAction(f)->isEnabled(), i > 0);
            QCOMPARE(revertAction(f)->isEnabled(), i > 0);
            QVERIFY(f->selection().shown); // undo leaves the selection alone
        }
        // After three undos the canvas is back to the picture as it was opened.
        QCOMPARE(s.image(), patternImage(37, 21));
        // An undo with no steps left changes neither the count nor the picture.
        undoAction(f)->trigger(); // a fourth undo is not offered
        QCOMPARE(f->undoSteps(), 0);
        QCOMPARE(s.image(), patternImage(37, 21));
    }

    // A whole-picture snapshot takes the spare buffer when there is one, and asks for the next
    // spare at once; an undone whole-picture step leaves its memory as the spare. Opening or
    // reverting lets it go.
    void wholeSnapshotsReuseTheSpareBuffer()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        const QString path = s.picture(QStringLiteral("a.bmp"), 30, 20);
        s.open(path);
        // Format_RGB32 takes four bytes a pixel, so one whole-picture buffer here is 30 * 20 * 4 =
        // 2400 bytes.
        const qint64 pictureBytes = 30 * 20 * 4;
        int allocations = 0;
        bool memory = true;
        // Counts every allocation and returns a null image while memory is false.
        f->setSnapshotAllocator([&](QSize size) {
            ++allocations;
            return memory ? QImage(size, QImage::Format_RGB32) : QImage();
        });
        QVERIFY(s.edit(RGB(1, 2, 3)));
        // With no spare yet, the first edit allocates its own snapshot (1), and the spare stays
        // empty until events run.
        QCOMPARE(allocations, 1);
        QCOMPARE(f->history().spareBytes(), 0);
        QCoreApplication::processEvents(); // the next spare is asked for once the edit is shown
        // Processing events makes allocation 2, which becomes the spare of 2400 bytes.
        QCOMPARE(allocations, 2);
        QCOMPARE(f->history().spareBytes(), pictureBytes);
        undoAction(f)->trigger();
        QCOMPARE(s.image(), patternImage(30, 20));
        // The undone step's buffer becomes the spare. The size stays one picture, not two.
        QCOMPARE(f->history().spareBytes(), pictureBytes);

        // With no memory to be had the spare still takes a snapshot, but only one; the next spare
        // that cannot be had is no message.
        memory = false;
        QVERIFY(s.edit(RGB(4, 5, 6)));
        QCoreApplication::processEvents();
        // The edit took the spare without allocating, so only the failed refill is counted, making
        // 3. It fails silently: no message and spare 0.
        QCOMPARE(allocations, 3);
        QCOMPARE(f->undoStep(0).pixels, patternImage(30, 20));
        QCOMPARE(f->history().spareBytes(), 0);
        QCOMPARE(s.env.prompts.messages(), QStringList());
        const QImage once = s.image().copy();
        // No spare and a failing allocation (4): the edit returns false and shows the warning.
        QVERIFY(!s.edit(RGB(7, 8, 9)));
        QCOMPARE(allocations, 4);
        QCOMPARE(s.env.prompts.messages(), QStringList{kNoMemory});
        memory = true;
        QVERIFY(s.edit(RGB(7, 8, 9)));
        QCoreApplication::processEvents();
        // Memory is back: the snapshot is allocation 5 and the refill after events is 6.
        QCOMPARE(allocations, 6);

        // The spare asked for after an edit is what the next one takes, with no memory left.
        const QImage twice = s.image().copy();
        memory = false;
        QVERIFY(s.edit(RGB(5, 5, 5)));
        QCoreApplication::processEvents();
        QCOMPARE(allocations, 7);
        // The spare refilled after the last edit held this edit's snapshot. Steps are 0 = pattern,
        // 1 = once and 2 = twice, because the failed edit added none.
        QCOMPARE(f->undoStep(2).pixels, twice);
        undoAction(f)->trigger();
        QCOMPARE(s.image(), twice);
        memory = true;

        // Two undos keep one spare, not two; a snapshot of a selection neither takes nor fills it.
        undoAction(f)->trigger();
        QCOMPARE(s.image(), once);
        undoAction(f)->trigger();
        QCOMPARE(s.image(), patternImage(30, 20));
        // After every undo nothing is stored but one spare of a single picture size.
        QCOMPARE(f->history().storedBytes(), 0);
        QCOMPARE(f->history().spareBytes(), pictureBytes);
        // A selection snapshot stores only the 5x4 crop, and the spare stays as it was.
        QVERIFY(f->pushSnapshot(QRect(2, 3, 5, 4)));
        QCOMPARE(f->undoStep(0).area, QRect(2, 3, 5, 4));
        QCOMPARE(f->undoStep(0).pixels, patternImage(30, 20).copy(2, 3, 5, 4));
        QCOMPARE(f->history().spareBytes(), pictureBytes);

        // The prompt raised on reopening is answered Yes. After opening, the history and the spare
        // are both empty.
        s.env.prompts.answer(Answer::Yes);
        s.open(path);
        QCOMPARE(f->undoSteps(), 0);
        QCOMPARE(f->history().spareBytes(), 0);

        QVERIFY(s.edit(RGB(1, 1, 1)));
        QVERIFY(s.edit(RGB(2, 2, 2)));
        undoAction(f)->trigger();
        QCOMPARE(f->history().spareBytes(), pictureBytes);
        // Revert clears the steps and lets the spare go as well.
        revertAction(f)->trigger();
        QCOMPARE(f->undoSteps(), 0);
        QCOMPARE(f->history().spareBytes(), 0);
    }

    // Edits in a row on a picture of some megabytes, each undone in turn, while the spare's pages
    // are touched on another thread: every undo gives the picture before its edit.
    void editsInARowOnALargePicture()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        // 1500 x 1000 x 4 bytes is six million bytes for each whole-picture buffer.
        s.open(s.picture(QStringLiteral("big.bmp"), 1500, 1000));
        std::vector<QImage> before;
        for (ColorValue c : {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), RGB(10, 11, 12)}) {
            before.push_back(s.image().copy());
            QVERIFY(s.edit(c));
            // Running events after each edit lets the spare be requested between edits, as it
            // would be in use.
            QCoreApplication::processEvents();
        }
        // After four edits exactly one spare of picture size is held.
        QCOMPARE(f->history().spareBytes(), qint64(1500) * 1000 * 4);
        // Undoes newest first and pops the matching reference each time.
        while (!before.empty()) {
            undoAction(f)->trigger();
            QCOMPARE(s.image(), before.back());
            before.pop_back();
        }
        QCOMPARE(s.image(), patternImage(1500, 1000));
    }

    // An edit after undoing back to zero counts as a fresh first step and turns undo on again.
    void undoThenEditCountsOneZeroOne()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 20, 20));
        QVERIFY(s.edit(RGB(9, 9, 9)));
        QCOMPARE(f->undoSteps(), 1);
        undoAction(f)->trigger();
        QCOMPARE(f->undoSteps(), 0);
        QVERIFY(s.edit(RGB(8, 8, 8)));
        QCOMPARE(f->undoSteps(), 1);
        QVERIFY(undoAction(f)->isEnabled());
    }

    void revertReloadsFromDisk()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        const QString path = s.picture(QStringLiteral("a.bmp"), 30, 20);
        s.open(path);
        for (ColorValue c : {RGB(1, 0, 0), RGB(0, 1, 0), RGB(0, 0, 1)})
            QVERIFY(s.edit(c));
        // A selection is made just before reverting, so the revert can be shown to clear it.
        drag(f, QPoint(1, 1), QPoint(10, 10));
        // The file changes on disk meanwhile: the revert shows the new content.
        QImage changed(50, 25, QImage::Format_RGB32);
        changed.fill(qRgb(7, 77, 177));
        QVERIFY(writeImage(changed, path, "BMP"));

        revertAction(f)->trigger();
        QCOMPARE(s.image(), changed);
        QCOMPARE(f->undoSteps(), 0);
        QVERIFY(!undoAction(f)->isEnabled());
        QVERIFY(!revertAction(f)->isEnabled());
        QVERIFY(!f->selection().shown);
        // Revert asks nothing: the only prompt on record is the open dialog.
        QVERIFY(s.env.prompts.records().size() == 1); // only the open dialog; no confirmation
    }

    void revertWithTheFileGoneEmptiesTheHistory()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        const QString path = s.picture(QStringLiteral("a.bmp"), 30, 20);
        s.open(path);
        QVERIFY(s.edit(RGB(1, 0, 0)));
        QVERIFY(s.edit(RGB(0, 1, 0)));
        // With the file removed, revert still empties the history and disables both actions
        // without showing any message.
        QVERIFY(QFile::remove(path));
        revertAction(f)->trigger();
        QCOMPARE(f->undoSteps(), 0);
        QVERIFY(!undoAction(f)->isEnabled());
        QVERIFY(!revertAction(f)->isEnabled());
        QCOMPARE(s.env.prompts.messages(), QStringList());
    }

    void snapshotThatCannotBeStored_data()
    {
        QTest::addColumn<bool>("throws");
        // Two kinds of failed allocation: a null image returned, or std::bad_alloc thrown.
        QTest::newRow("null copy") << false;
        QTest::newRow("allocation throws") << true;
    }
    void snapshotThatCannotBeStored()
    {
        QFETCH(bool, throws);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 30, 20));
        // Memory for the first snapshot, none for the spare after it nor for anything later.
        int allocations = 0;
        // Only the first allocation succeeds. Every later one fails in the way the row chooses.
        f->setSnapshotAllocator([throws, &allocations](QSize size) -> QImage {
            if (++allocations == 1)
                return QImage(size, QImage::Format_RGB32);
            if (throws)
                throw std::bad_alloc();
            return QImage();
        });
        QVERIFY(s.edit(RGB(1, 2, 3)));
        QCoreApplication::processEvents();
        // The edit used allocation 1 and the spare refill was 2. The refill failed without any
        // message.
        QCOMPARE(allocations, 2);
        QCOMPARE(f->history().spareBytes(), 0);
        QCOMPARE(s.env.prompts.messages(), QStringList());
        const QImage current = s.image().copy();

        // No spare and no memory: pushSnapshot returns false, keeps the one existing step and
        // leaves the canvas alone. A thrown bad_alloc ends the same way as a null image.
        QVERIFY(!f->pushSnapshot());
        QCOMPARE(f->undoSteps(), 1);
        QVERIFY(undoAction(f)->isEnabled());
        QCOMPARE(s.image(), current);
        const auto& told = s.env.prompts.records().back();
        QCOMPARE(told.text, kNoMemory);
        QCOMPARE(told.icon, Icon::Warning);
        // The failure is reported as a warning with only an Ok button.
        QCOMPARE(told.buttons, Buttons::Ok);
        // The history still undoes the one edit that was made.
        undoAction(f)->trigger();
        QCOMPARE(s.image(), patternImage(30, 20));
        QCOMPARE(f->undoSteps(), 0);
    }
};

// QTEST_MAIN supplies main, creates the application and runs every private slot. Because the
// Q_OBJECT class is declared in this .cpp, the generated moc file has to be included here.
QTEST_MAIN(TestMainWindowEdit)
#include "tst_mainwindow_edit.moc"
