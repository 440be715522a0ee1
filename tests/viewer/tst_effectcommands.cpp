// tst_effectcommands.cpp — main window: the eight effect commands, their snapshots, regions and dialogs.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include "effects/effects.h"
#include "mainwindowsession.h"
#include "effectoptions/brightnessoptionsdialog.h"
#include "effectoptions/edgeoptionsdialog.h"
#include "effectoptions/effectoptionsdialogs.h"
#include "effectoptions/mosaicoptionsdialog.h"

using namespace quirn;
using namespace quirn::test;

namespace {

enum class Fx { Edge, Emboss, Gray, Bright, Negative, Mosaic, Sepia, Cobalt };

const QString kNoMemory = QStringLiteral("メモリが不足しているため、この編集を行えませんでした。");
const QString kConfirm = QStringLiteral("情報が変更されています。続行しますか？");

// Values other than the defaults, so a run with the defaults would show.
constexpr int kThreshold = 120;
constexpr ColorValue kLine = RGB(200, 0, 40);
constexpr ColorValue kBack = RGB(10, 220, 90);
constexpr int kMosaicSize = 5;
constexpr int kMosaicStyle = 2;
constexpr int kBrightAmount = 100;

const char* name(Fx fx)
{
    static const char* names[] = {"edge", "emboss", "gray", "bright", "negative", "mosaic", "sepia", "cobalt"};
    return names[int(fx)];
}

QAction* item(MainWindow* f, Fx fx)
{
    QAction* items[] = {edgeAction(f),     embossAction(f), grayscaleAction(f), brightnessAction(f),
                        negativeAction(f), mosaicAction(f), sepiaAction(f),     cobaltBlueAction(f)};
    return items[int(fx)];
}

OptionDialog* dialogOf(Application& forms, Fx fx)
{
    switch (fx) {
    case Fx::Edge:
        return forms.edgeOptionsDialog();
    case Fx::Mosaic:
        return forms.mosaicOptionsDialog();
    case Fx::Bright:
        return forms.brightnessOptionsDialog();
    default:
        return nullptr;
    }
}

// Sets the option dialogs to the values above.
void setOptions(Application& forms)
{
    EffectOptions options;
    options.EdgeThreshold = kThreshold;
    options.EdgeLineColor = kLine;
    options.EdgeBackColor = kBack;
    options.MosaicSize = kMosaicSize;
    options.MosaicStyle = kMosaicStyle;
    options.BrightAmount = kBrightAmount;
    options.BrightDarker = true;
    QVERIFY(setEffectOptions(forms.optionDialogs(), options));
}

void drag(MainWindow* f, QPoint from, QPoint to)
{
    sendMouse(pictureView(f), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
    sendMouse(pictureView(f), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
    sendMouse(pictureView(f), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
}

// Runs the command as the user does: the menu item, and OK when it opens a dialog.
void run(MainWindowSession& s, Fx fx)
{
    item(s.form, fx)->trigger();
    if (OptionDialog* d = dialogOf(*s.forms, fx)) {
        QVERIFY(d->isVisible());
        QVERIFY(!s.form->isEnabled());
        QTest::mouseClick(d->okButton, Qt::LeftButton);
        QVERIFY(d->isHidden());
        QVERIFY(s.form->isEnabled());
    }
}

// The effect called directly on a copy of `image`, with the region written out by hand from the
// selection `sel` (null = none, the whole picture).
QImage expected(Fx fx, QImage image, const QRect& sel)
{
    Canvas c(image.width(), image.height());
    c.image() = image;
    const Selection s = sel.isNull() ? Selection::none() : Selection{true, sel.x(), sel.y(), sel.width(), sel.height()};
    const QRect r = sel.isNull() ? image.rect() : sel;
    switch (fx) {
    case Fx::Edge:
        EdgeDraw(c, s, kLine, kBack, kThreshold);
        break;
    case Fx::Emboss:
        EmbossDraw(c, r.x(), r.y(), r.width(), r.height());
        break;
    case Fx::Gray:
        GrayScaleBlt(c, r.x(), r.y(), r.width(), r.height());
        break;
    case Fx::Bright:
        BrightBlt(c, r.x(), r.y(), r.x() + r.width(), r.y() + r.height(), false, kBrightAmount);
        break;
    case Fx::Negative:
        invertColours(c, s);
        break;
    case Fx::Mosaic:
        MosaicBlt(c, s, kMosaicSize, kMosaicStyle, false);
        break;
    case Fx::Sepia:
        SepiaBlt(c, r.x(), r.y(), r.width(), r.height());
        break;
    case Fx::Cobalt:
        CobaltBlt(c, s, r.x(), r.y(), r.width(), r.height());
        break;
    }
    return c.constImage();
}

// Where an effect may change pixels, given a selection: the edge extraction leaves its first row and
// column, the emboss its first column, and the mosaic's last tiles (and their bevel) reach past it.
QRect mayChange(Fx fx, const QRect& sel)
{
    switch (fx) {
    case Fx::Edge:
        return sel.adjusted(1, 1, 0, 0);
    case Fx::Emboss:
        return sel.adjusted(1, 0, 0, 0);
    case Fx::Mosaic:
        return sel.adjusted(0, 0, kMosaicSize + 2, kMosaicSize + 2);
    default:
        return sel;
    }
}

QList<QPoint> changedOutside(const QImage& before, const QImage& after, const QRect& allowed)
{
    QList<QPoint> out;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (!allowed.contains(x, y) && before.pixel(x, y) != after.pixel(x, y))
                out << QPoint(x, y);
    return out;
}

void addEffects()
{
    QTest::addColumn<Fx>("fx");
    for (Fx fx : {Fx::Edge, Fx::Emboss, Fx::Gray, Fx::Bright, Fx::Negative, Fx::Mosaic, Fx::Sepia, Fx::Cobalt})
        QTest::newRow(name(fx)) << fx;
}

// One step of an editing session: an effect on the selection dragged from `from` to `to` (on the
// whole picture when both are null), an undo, or a revert.
struct SessionStep {
    enum Kind { Effect, Undo, Revert } kind = Effect;
    Fx fx = Fx::Gray;
    QPoint from, to;
    int mosaicStyle = kMosaicStyle;
    int mosaicSize = kMosaicSize;
};
using Session = QList<SessionStep>;

SessionStep on(Fx fx, QPoint from, QPoint to)
{
    return {SessionStep::Effect, fx, from, to};
}
SessionStep whole(Fx fx)
{
    return {SessionStep::Effect, fx, {}, {}};
}
SessionStep mosaicOn(int style, int size, QPoint from, QPoint to)
{
    return {SessionStep::Effect, Fx::Mosaic, from, to, style, size};
}
const SessionStep kUndo{SessionStep::Undo, Fx::Gray, {}, {}};
const SessionStep kRevert{SessionStep::Revert, Fx::Gray, {}, {}};

void clearSelectionByRightClick(MainWindow* f)
{
    sendMouse(pictureView(f), QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPoint(1, 1));
    sendMouse(pictureView(f), QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPoint(1, 1));
}

// Opens a PNG whose header promises `size` and whose data is cut short, going on although an edit
// can be undone: the load fails with the canvas at that size.
bool failToLoad(MainWindowSession& s, const QSize& size)
{
    const QString png = s.env.path(QStringLiteral("cut.png"));
    if (!writeImage(patternImage(size.width(), size.height()), png, "PNG")
        || !writeFile(png, fileContents(png).left(60)))
        return false;
    s.env.prompts.answer(Answer::Yes);
    s.open(png);
    return s.image().size() == size;
}

// `under` with `picture` copied over it from the top-left corner, clipped.
QImage paintedOver(QImage under, const QImage& picture)
{
    for (int y = 0; y < std::min(under.height(), picture.height()); ++y)
        for (int x = 0; x < std::min(under.width(), picture.width()); ++x)
            under.setPixel(x, y, picture.pixel(x, y));
    return under;
}

} // namespace

Q_DECLARE_METATYPE(Fx)
Q_DECLARE_METATYPE(Session)

class TestEffectCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The offscreen platform cannot raise windows; the dialogs ask it to on every close.
        static QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                if (!text.contains(QLatin1String("does not support raise()")) && previous)
                    previous(type, context, text);
            });
    }

    // One command: one snapshot of the pixels it writes as they were, the effect over the region the
    // rules give (the same pixels as the effect called directly), and one undo back to the exact pixels.
    void oneCommand_data()
    {
        QTest::addColumn<Fx>("fx");
        QTest::addColumn<QPoint>("from"); // drag; from == to for no selection
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("selection");
        // What the mosaic (size 5, block tiles: a pitch of 6) writes: whole tiles past the right and
        // bottom edges and their bevel one pixel more, clipped to the 41 x 31 picture.
        QTest::addColumn<QRect>("mosaicWrites");
        for (Fx fx : {Fx::Edge, Fx::Emboss, Fx::Gray, Fx::Bright, Fx::Negative, Fx::Mosaic, Fx::Sepia, Fx::Cobalt}) {
            QTest::addRow("%s, whole picture", name(fx)) << fx << QPoint() << QPoint() << QRect() << QRect(0, 0, 41, 31);
            QTest::addRow("%s, selection", name(fx))
                << fx << QPoint(6, 5) << QPoint(25, 16) << QRect(6, 5, 20, 12) << QRect(QPoint(6, 5), QPoint(30, 17));
            QTest::addRow("%s, selection dragged up and left", name(fx))
                << fx << QPoint(30, 20) << QPoint(12, 9) << QRect(12, 9, 17, 10) << QRect(QPoint(12, 9), QPoint(30, 21));
            QTest::addRow("%s, selection past the picture", name(fx))
                << fx << QPoint(30, 22) << QPoint(60, 50) << QRect(30, 22, 31, 29) << QRect(QPoint(30, 22), QPoint(40, 30));
        }
    }
    void oneCommand()
    {
        QFETCH(Fx, fx);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRect, selection);
        QFETCH(QRect, mosaicWrites);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 41, 31));
        setOptions(*s.forms);
        if (from != to)
            drag(f, from, to);
        const Selection shown = f->selection();
        QCOMPARE(shown.shown, !selection.isNull());
        if (shown.shown)
            QCOMPARE(QRect(shown.left, shown.top, shown.width, shown.height), selection);
        const QImage before = s.image().copy();
        QVERIFY(!revertAction(f)->isEnabled());

        // Seen at the moment the snapshot is taken: the hourglass, events already run, and revert
        // offered first by the direct commands but last by the dialog ones.
        bool pendingRan = false;
        QTimer::singleShot(0, [&] { pendingRan = true; });
        int allocations = 0;
        bool hourglass = false, eventsRan = false, revAtSnapshot = false;
        f->setSnapshotAllocator([&](QSize size) {
            if (allocations++ == 0) {
                hourglass = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
                eventsRan = pendingRan;
                revAtSnapshot = revertAction(f)->isEnabled();
            }
            return QImage(size, QImage::Format_RGB32);
        });

        run(s, fx);
        QCoreApplication::processEvents();
        const QRect stored = selection.isNull() ? before.rect()
            : fx == Fx::Mosaic                  ? mosaicWrites
                                                : mayChange(fx, selection).intersected(before.rect());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(f->undoSteps(), 1);
        QCOMPARE(f->undoStep(0).area, stored);
        if (fx == Fx::Negative) {
            // Undone by inverting again: no memory asked for, no pixels kept.
            QCOMPARE(allocations, 0);
            QVERIFY(f->undoStep(0).inverted);
            QVERIFY(f->undoStep(0).pixels.isNull());
        } else {
            // A whole-picture step also asks for the spare that the next one will take, once it is shown.
            QCOMPARE(allocations, stored == before.rect() ? 2 : 1);
            QVERIFY(hourglass);
            QVERIFY(eventsRan);
            QCOMPARE(revAtSnapshot, dialogOf(*s.forms, fx) == nullptr);
            QVERIFY(!f->undoStep(0).inverted);
            QCOMPARE(f->undoStep(0).pixels, before.copy(stored));
        }
        QVERIFY(undoAction(f)->isEnabled());
        QVERIFY(revertAction(f)->isEnabled());
        QCOMPARE(s.env.prompts.messages(), QStringList());

        const QImage after = s.image().copy();
        QVERIFY(after != before);
        QCOMPARE(after, expected(fx, before, selection));
        if (!selection.isNull())
            QCOMPARE(changedOutside(before, after, mayChange(fx, selection)), QList<QPoint>());
        QVERIFY(f->selection().shown == !selection.isNull()); // the selection stays

        undoAction(f)->trigger();
        QCOMPARE(s.image(), before);
        QCOMPARE(f->undoSteps(), 0);
    }

    // On the whole picture the effects of one pixel at a time run strip by strip together with
    // their undo step: pictures of several strips, the last one short, and of one row per strip.
    void wholePictureInStrips_data()
    {
        QTest::addColumn<Fx>("fx");
        QTest::addColumn<QSize>("size");
        for (Fx fx : {Fx::Gray, Fx::Bright, Fx::Sepia, Fx::Cobalt}) {
            QTest::addRow("%s, 2000 x 50", name(fx)) << fx << QSize(2000, 50);
            QTest::addRow("%s, 33000 x 3", name(fx)) << fx << QSize(33000, 3);
            QTest::addRow("%s, 1 x 1", name(fx)) << fx << QSize(1, 1);
        }
    }
    void wholePictureInStrips()
    {
        QFETCH(Fx, fx);
        QFETCH(QSize, size);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("wide.bmp"), size.width(), size.height()));
        setOptions(*s.forms);
        const QImage before = s.image().copy();
        run(s, fx);
        QCOMPARE(s.image(), expected(fx, before, QRect()));
        QCOMPARE(f->undoSteps(), 1);
        QCOMPARE(f->undoStep(0).area, before.rect());
        QCOMPARE(f->undoStep(0).pixels, before);
        undoAction(f)->trigger();
        QCOMPARE(s.image(), before);
        run(s, fx); // into the spare the undo left
        QCOMPARE(s.image(), expected(fx, before, QRect()));
    }

    void threeEffectsThreeUndosThenRevert()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        const QString path = s.picture(QStringLiteral("a.bmp"), 33, 27);
        s.open(path);
        drag(f, QPoint(3, 4), QPoint(20, 22));
        QList<QImage> states{s.image().copy()};
        for (Fx fx : {Fx::Cobalt, Fx::Mosaic, Fx::Emboss}) {
            run(s, fx);
            states << s.image().copy();
            QCOMPARE(f->undoSteps(), states.size() - 1);
            const EditHistory::Step& step = f->undoStep(f->undoSteps() - 1);
            QVERIFY(!step.area.isEmpty() && step.area != states.last().rect()); // the selection's part
            QCOMPARE(step.pixels, states[states.size() - 2].copy(step.area));
        }
        for (int n = 2; n >= 0; --n) {
            undoAction(f)->trigger();
            QCOMPARE(s.image(), states[n]);
            QCOMPARE(f->undoSteps(), n);
        }
        QVERIFY(!revertAction(f)->isEnabled());

        for (Fx fx : {Fx::Negative, Fx::Bright, Fx::Sepia})
            run(s, fx);
        QCOMPARE(f->undoSteps(), 3);
        revertAction(f)->trigger();
        QCOMPARE(s.image(), patternImage(33, 27));
        QCOMPARE(f->undoSteps(), 0);
        QVERIFY(!undoAction(f)->isEnabled());
        QVERIFY(!revertAction(f)->isEnabled());
        QCOMPARE(s.env.prompts.messages(), QStringList());
    }

    // Any session of effects on selections and on the whole picture, with undos and reverts between:
    // each undo gives back exactly the picture as it was before its effect, kept here as a full copy.
    void everyUndoGivesBackTheExactPicture_data()
    {
        QTest::addColumn<Session>("session"); // on a 40 x 30 picture
        using F = Fx;
        QTest::newRow("overlapping selections")
            << Session{on(F::Gray, {2, 2}, {12, 10}), on(F::Negative, {5, 5}, {20, 20}), on(F::Emboss, {10, 3}, {30, 25}),
                       on(F::Cobalt, {8, 8}, {9, 9 + 5}), on(F::Edge, {0, 4}, {25, 12}), on(F::Sepia, {4, 4}, {5, 5})};
        QTest::newRow("selections at the picture's edges")
            << Session{on(F::Edge, {0, 0}, {6, 6}), on(F::Bright, {35, 25}, {50, 40}), on(F::Cobalt, {39, 0}, {45, 10}),
                       on(F::Negative, {0, 29}, {12, 35}), on(F::Gray, {30, 10}, {-5, 20})};
        QTest::newRow("one pixel wide or high")
            << Session{on(F::Emboss, {38, 10}, {45, 20}), on(F::Edge, {20, 28}, {30, 35}), on(F::Edge, {3, 3}, {4, 20}),
                       on(F::Emboss, {10, 2}, {11, 2 + 1}), on(F::Negative, {39, 29}, {44, 33})};
        QTest::newRow("mosaics reaching past the selection")
            << Session{mosaicOn(1, 3, {5, 5}, {12, 9}), mosaicOn(2, 5, {1, 1}, {9, 9}), mosaicOn(3, 7, {20, 10}, {27, 18}),
                       mosaicOn(3, 2, {38, 28}, {45, 35}), mosaicOn(2, 24, {30, 20}, {33, 23}), mosaicOn(3, 24, {0, 0}, {3, 3}),
                       mosaicOn(3, 5, {4, 4}, {5, 5})};
        QTest::newRow("whole picture between selections")
            << Session{whole(F::Gray), on(F::Negative, {3, 3}, {10, 10}), whole(F::Sepia), whole(F::Mosaic),
                       on(F::Bright, {0, 0}, {5, 5}), whole(F::Edge)};
        QTest::newRow("a selection over all of the picture") << Session{on(F::Negative, {0, 0}, {60, 50}), on(F::Gray, {1, 1}, {8, 8})};
        QTest::newRow("undos between edits")
            << Session{whole(F::Negative), kUndo, whole(F::Gray), on(F::Negative, {4, 4}, {15, 15}), kUndo,
                       whole(F::Edge), on(F::Cobalt, {10, 10}, {20, 20}), kUndo, kUndo, whole(F::Emboss), whole(F::Negative),
                       kUndo, on(F::Sepia, {0, 0}, {39, 29})};
        QTest::newRow("revert between edits")
            << Session{on(F::Gray, {2, 2}, {12, 10}), whole(F::Negative), kRevert, whole(F::Sepia), on(F::Emboss, {1, 1}, {20, 20}),
                       kUndo, kRevert, on(F::Cobalt, {5, 5}, {25, 25})};
    }
    void everyUndoGivesBackTheExactPicture()
    {
        QFETCH(Session, session);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 40, 30));
        setOptions(*s.forms);
        QList<QImage> before; // the picture before each effect that can still be undone
        for (const SessionStep& step : session) {
            if (step.kind == SessionStep::Undo) {
                undoAction(f)->trigger();
                QCOMPARE(s.image(), before.takeLast());
            } else if (step.kind == SessionStep::Revert) {
                revertAction(f)->trigger();
                before.clear();
                QCOMPARE(s.image(), patternImage(40, 30));
            } else {
                if (step.from.isNull() && step.to.isNull())
                    clearSelectionByRightClick(f);
                else
                    drag(f, step.from, step.to);
                if (step.fx == Fx::Mosaic) {
                    EffectOptions options = effectOptions(s.forms->optionDialogs());
                    options.MosaicStyle = step.mosaicStyle;
                    options.MosaicSize = step.mosaicSize;
                    QVERIFY(setEffectOptions(s.forms->optionDialogs(), options));
                }
                before << s.image().copy();
                run(s, step.fx);
            }
            QCOMPARE(f->undoSteps(), before.size());
        }
        while (!before.isEmpty()) {
            QVERIFY(undoAction(f)->isEnabled());
            undoAction(f)->trigger();
            QCOMPARE(s.image(), before.takeLast());
        }
        QVERIFY(!undoAction(f)->isEnabled());
        QCOMPARE(s.image(), patternImage(40, 30));
        QCOMPARE(s.env.prompts.messages(), QStringList());
    }

    // A load that fails keeps the history. Undo then paints each earlier picture whole from the
    // top-left corner of what the canvas shows, edits on selections as any other; edits made after
    // the failed load undo first, on the canvas as the load left it.
    void undoAfterAFailedLoad()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 40, 30));
        QList<QImage> before;
        drag(f, QPoint(2, 2), QPoint(20, 15));
        before << s.image().copy();
        run(s, Fx::Negative);
        drag(f, QPoint(10, 5), QPoint(35, 25));
        before << s.image().copy();
        run(s, Fx::Sepia);

        QVERIFY(failToLoad(s, QSize(50, 20)));
        QCOMPARE(f->undoSteps(), 2);
        const QImage failed = s.image().copy();

        drag(f, QPoint(30, 2), QPoint(45, 12));
        run(s, Fx::Gray);
        QCOMPARE(f->undoSteps(), 3);
        undoAction(f)->trigger();
        QCOMPARE(s.image(), failed);
        undoAction(f)->trigger();
        QCOMPARE(s.image(), paintedOver(failed, before[1]));

        // Another failed load, larger every way than the part of the first picture still shown.
        QVERIFY(failToLoad(s, QSize(45, 35)));
        QCOMPARE(f->undoSteps(), 1);
        const QImage failedAgain = s.image().copy();
        undoAction(f)->trigger();
        QCOMPARE(s.image(), paintedOver(failedAgain, before[0]));
        QCOMPARE(f->undoSteps(), 0);
    }

    // A negative, which keeps no pixels, is the newest step when a load fails: its undo still gives
    // the picture before it, painted over what the failed load left.
    void undoANegativeAfterAFailedLoad()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 40, 30));
        drag(f, QPoint(5, 3), QPoint(30, 20));
        const QImage before = s.image().copy();
        run(s, Fx::Negative);
        QVERIFY(failToLoad(s, QSize(50, 20)));
        QCOMPARE(f->undoSteps(), 1);
        const QImage failed = s.image().copy();
        undoAction(f)->trigger();
        QCOMPARE(s.image(), paintedOver(failed, before));
    }

    void undoThenEffectCountsOneZeroOne_data() { addEffects(); }
    void undoThenEffectCountsOneZeroOne()
    {
        QFETCH(Fx, fx);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 20, 16));
        const QImage original = s.image().copy();
        run(s, fx);
        QCOMPARE(f->undoSteps(), 1);
        const QImage once = s.image().copy();
        undoAction(f)->trigger();
        QCOMPARE(f->undoSteps(), 0);
        run(s, fx);
        QCOMPARE(f->undoSteps(), 1);
        QCOMPARE(f->undoStep(0).area, original.rect());
        if (!f->undoStep(0).inverted)
            QCOMPARE(f->undoStep(0).pixels, original);
        QCOMPARE(s.image(), once);
        undoAction(f)->trigger();
        QCOMPARE(s.image(), original);
    }

    // A mosaic asked for while another one is drawing (its events running between tile rows) draws
    // nothing, so it leaves no undo step and revert stays as it was.
    void mosaicThatDoesNotRunTakesNoStep()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 20, 16));
        const QImage before = s.image().copy();
        bool asked = false;
        QTimer::singleShot(0, f, [&] {
            QVERIFY(mosaicBusy());
            run(s, Fx::Mosaic);
            asked = true;
        });
        Canvas other(64, 64);
        QCOMPARE(MosaicBlt(other, Selection::none(), 2, 1, true), 0);
        QVERIFY(asked);
        QCOMPARE(f->undoSteps(), 0);
        QVERIFY(!revertAction(f)->isEnabled());
        QCOMPARE(s.image(), before);
    }

    // Cancel and the close box leave the picture, the history and revert as they were; OK alone runs.
    void dialogClosedWithoutOk_data()
    {
        QTest::addColumn<Fx>("fx");
        QTest::addColumn<bool>("closeBox");
        for (Fx fx : {Fx::Edge, Fx::Mosaic, Fx::Bright}) {
            QTest::addRow("%s cancel", name(fx)) << fx << false;
            QTest::addRow("%s close box", name(fx)) << fx << true;
        }
    }
    void dialogClosedWithoutOk()
    {
        QFETCH(Fx, fx);
        QFETCH(bool, closeBox);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 24, 18));
        const QImage before = s.image().copy();
        OptionDialog* d = dialogOf(*s.forms, fx);

        item(f, fx)->trigger();
        QVERIFY(d->isVisible());
        QVERIFY(!f->isEnabled());
        QCOMPARE(f->undoSteps(), 0); // nothing yet: the effect waits for OK
        QVERIFY(!revertAction(f)->isEnabled());
        if (closeBox)
            QVERIFY(!d->close());
        else
            QTest::mouseClick(d->cancelButton, Qt::LeftButton);
        QVERIFY(d->isHidden());
        QVERIFY(f->isEnabled());
        QCOMPARE(f->undoSteps(), 0);
        QVERIFY(!undoAction(f)->isEnabled());
        QVERIFY(!revertAction(f)->isEnabled());
        QCOMPARE(s.image(), before);

        // The next OK runs once, with the values the dialog holds then.
        setOptions(*s.forms);
        run(s, fx);
        QCOMPARE(f->undoSteps(), 1);
        QCOMPARE(s.image(), expected(fx, before, QRect()));
    }

    // Opening another file asks first exactly while an effect can be undone.
    void confirmationOnlyWhileUndoable_data()
    {
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("asks");
        QTest::newRow("nothing") << "nothing" << false;
        QTest::newRow("an effect") << "effect" << true;
        QTest::newRow("two effects, one undo") << "effect effect undo" << true;
        QTest::newRow("an effect, undone") << "effect undo" << false;
        QTest::newRow("two effects, reverted") << "effect effect revert" << false;
        QTest::newRow("a cancelled dialog") << "cancel" << false;
        QTest::newRow("a snapshot that failed") << "nomemory" << false;
    }
    void confirmationOnlyWhileUndoable()
    {
        QFETCH(QString, after);
        QFETCH(bool, asks);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 24, 18));
        for (const QString& step : after.split(QLatin1Char(' '))) {
            if (step == QLatin1String("effect")) {
                run(s, Fx::Gray);
            } else if (step == QLatin1String("undo")) {
                undoAction(f)->trigger();
            } else if (step == QLatin1String("revert")) {
                revertAction(f)->trigger();
            } else if (step == QLatin1String("cancel")) {
                mosaicAction(f)->trigger();
                QTest::mouseClick(s.forms->mosaicOptionsDialog()->cancelButton, Qt::LeftButton);
            } else if (step == QLatin1String("nomemory")) {
                f->setSnapshotAllocator([](QSize) { return QImage(); });
                run(s, Fx::Sepia);
            }
        }
        s.env.prompts.clearRecords();
        if (asks)
            s.env.prompts.answer(Answer::No);
        else
            s.env.prompts.answer(ScriptedPrompts::Cancel{}); // the open dialog
        openAction(f)->trigger();
        QCOMPARE(s.env.prompts.messages().contains(kConfirm), asks);
        QCOMPARE(s.env.prompts.unexpected(), QStringList());
        QVERIFY(s.env.prompts.exhausted());

        // Closing the window asks under the same rule.
        s.env.prompts.clearRecords();
        if (asks)
            s.env.prompts.answer(Answer::No);
        QCOMPARE(f->close(), !asks);
        QCOMPARE(s.env.prompts.messages().contains(kConfirm), asks);
        QCOMPARE(s.ended, asks ? 0 : 1);
    }

    // A snapshot that cannot be stored: the user is told, the picture and the history stay, and
    // revert is offered no more than before; on a selection and on the whole picture. The
    // negative keeps no pixels, so it runs and undoes without memory.
    void snapshotThatCannotBeStored_data()
    {
        QTest::addColumn<Fx>("fx");
        QTest::addColumn<bool>("selected");
        for (Fx fx : {Fx::Edge, Fx::Emboss, Fx::Gray, Fx::Bright, Fx::Negative, Fx::Mosaic, Fx::Sepia, Fx::Cobalt}) {
            QTest::addRow("%s, selection", name(fx)) << fx << true;
            QTest::addRow("%s, whole picture", name(fx)) << fx << false;
        }
    }
    void snapshotThatCannotBeStored()
    {
        QFETCH(Fx, fx);
        QFETCH(bool, selected);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 26, 19));
        if (selected)
            drag(f, QPoint(2, 2), QPoint(15, 12));
        const QImage before = s.image().copy();
        f->setSnapshotAllocator([](QSize) -> QImage { throw std::bad_alloc(); });

        run(s, fx);
        if (fx == Fx::Negative) {
            QCOMPARE(s.image(), expected(fx, before, selected ? QRect(2, 2, 14, 11) : QRect()));
            QCOMPARE(s.env.prompts.messages(), QStringList());
            undoAction(f)->trigger();
            QCOMPARE(s.image(), before);
            return;
        }
        QCOMPARE(s.image(), before);
        QCOMPARE(f->undoSteps(), 0);
        QVERIFY(!undoAction(f)->isEnabled());
        QVERIFY(!revertAction(f)->isEnabled());
        QVERIFY(f->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(s.env.prompts.messages(), QStringList{kNoMemory});

        // Memory back: the next command works and one undo returns to the same picture.
        f->setSnapshotAllocator(EditHistory::newMemory);
        run(s, fx);
        QCOMPARE(f->undoSteps(), 1);
        QVERIFY(s.image() != before);
        undoAction(f)->trigger();
        QCOMPARE(s.image(), before);
    }
};

QTEST_MAIN(TestEffectCommands)
#include "tst_effectcommands.moc"
