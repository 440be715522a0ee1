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
        NegaBlt(c, s);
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
    return c.Image();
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

} // namespace

Q_DECLARE_METATYPE(Fx)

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

    // One command: one snapshot of the picture as it was, the effect over the region the rules give
    // (the same pixels as the effect called directly), and one undo back to the exact pixels.
    void oneCommand_data()
    {
        QTest::addColumn<Fx>("fx");
        QTest::addColumn<QPoint>("from"); // drag; from == to for no selection
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("selection");
        for (Fx fx : {Fx::Edge, Fx::Emboss, Fx::Gray, Fx::Bright, Fx::Negative, Fx::Mosaic, Fx::Sepia, Fx::Cobalt}) {
            QTest::addRow("%s, whole picture", name(fx)) << fx << QPoint() << QPoint() << QRect();
            QTest::addRow("%s, selection", name(fx)) << fx << QPoint(6, 5) << QPoint(25, 16) << QRect(6, 5, 20, 12);
            QTest::addRow("%s, selection dragged up and left", name(fx))
                << fx << QPoint(30, 20) << QPoint(12, 9) << QRect(12, 9, 17, 10);
            QTest::addRow("%s, selection past the picture", name(fx))
                << fx << QPoint(30, 22) << QPoint(60, 50) << QRect(30, 22, 31, 29);
        }
    }
    void oneCommand()
    {
        QFETCH(Fx, fx);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRect, selection);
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
        int copies = 0;
        bool hourglass = false, eventsRan = false, revAtSnapshot = false;
        f->setSnapshotCopier([&](const QImage& image) {
            ++copies;
            hourglass = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            eventsRan = pendingRan;
            revAtSnapshot = revertAction(f)->isEnabled();
            return image.copy();
        });

        run(s, fx);
        QCOMPARE(copies, 1);
        QVERIFY(hourglass);
        QVERIFY(eventsRan);
        QCOMPARE(revAtSnapshot, dialogOf(*s.forms, fx) == nullptr);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(f->undoSteps(), 1);
        QCOMPARE(f->snapshot(0), before);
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
            QCOMPARE(f->snapshot(f->undoSteps() - 1), states[states.size() - 2]);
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
        QCOMPARE(f->snapshot(0), original);
        QCOMPARE(s.image(), once);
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
                f->setSnapshotCopier([](const QImage&) { return QImage(); });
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
    // revert is offered no more than before.
    void snapshotThatCannotBeStored_data() { addEffects(); }
    void snapshotThatCannotBeStored()
    {
        QFETCH(Fx, fx);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("a.bmp"), 26, 19));
        drag(f, QPoint(2, 2), QPoint(15, 12));
        const QImage before = s.image().copy();
        f->setSnapshotCopier([](const QImage&) -> QImage { throw std::bad_alloc(); });

        run(s, fx);
        QCOMPARE(s.image(), before);
        QCOMPARE(f->undoSteps(), 0);
        QVERIFY(!undoAction(f)->isEnabled());
        QVERIFY(!revertAction(f)->isEnabled());
        QVERIFY(f->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(s.env.prompts.messages(), QStringList{kNoMemory});

        // Memory back: the next command works and one undo returns to the same picture.
        f->setSnapshotCopier([](const QImage& image) { return image.copy(); });
        run(s, fx);
        QCOMPARE(f->undoSteps(), 1);
        QVERIFY(s.image() != before);
        undoAction(f)->trigger();
        QCOMPARE(s.image(), before);
    }
};

QTEST_MAIN(TestEffectCommands)
#include "tst_effectcommands.moc"
