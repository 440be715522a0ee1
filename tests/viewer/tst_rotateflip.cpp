// tst_rotateflip.cpp — the picture menu's rotations and mirrors: pixels on odd sizes, undo, revert,
// memory that cannot be had, and the window following the new size.
#include <QtTest>

#include "mainwindowsession.h"

using namespace quirn;
using namespace quirn::test;

namespace {

const QString kNoMemory = QStringLiteral("メモリが不足しているため、この編集を行えませんでした。");

// Where the pixel (x, y) of a w x h picture lands.
using Landing = QPoint (*)(int x, int y, int w, int h);

} // namespace

Q_DECLARE_METATYPE(Landing)

class TestRotateFlip : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreenWarnings(); }

    void pixels_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("turns"); // width and height change places
        QTest::addColumn<Landing>("landing");
        // A quarter turn clockwise puts the left column on top, read from the bottom up.
        QTest::newRow("right") << "rotateRight" << "右に90度回転" << true
                               << Landing([](int x, int y, int, int h) { return QPoint(h - 1 - y, x); });
        QTest::newRow("left") << "rotateLeft" << "左に90度回転" << true
                              << Landing([](int x, int y, int w, int) { return QPoint(y, w - 1 - x); });
        QTest::newRow("left and right") << "flipHorizontal" << "左右反転" << false
                                        << Landing([](int x, int y, int w, int) { return QPoint(w - 1 - x, y); });
        QTest::newRow("top and bottom") << "flipVertical" << "上下反転" << false
                                        << Landing([](int x, int y, int, int h) { return QPoint(x, h - 1 - y); });
    }
    void pixels()
    {
        QFETCH(QString, command);
        QFETCH(QString, caption);
        QFETCH(bool, turns);
        QFETCH(Landing, landing);
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        auto* a = childNamed<QAction>(f, command.toLatin1().constData());
        QCOMPARE(a->text(), caption);
        QVERIFY(!a->isEnabled()); // no picture yet
        for (const QSize size : {QSize(7, 5), QSize(330, 41)}) {
            s.open(s.picture(QStringLiteral("p.bmp"), size.width(), size.height()));
            const QImage before = s.image();
            // A selection does not limit a whole-picture command.
            sendMouse(pictureView(f), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(1, 1));
            sendMouse(pictureView(f), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(3, 3));
            sendMouse(pictureView(f), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(3, 3));
            a->trigger();
            const QSize after = turns ? size.transposed() : size;
            QCOMPARE(s.image().size(), after);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    if (s.image().pixel(landing(x, y, size.width(), size.height())) != before.pixel(x, y))
                        QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) of %3 x %4").arg(x).arg(y).arg(size.width()).arg(size.height())));
            // The window shows the picture as it now is.
            QCOMPARE(pictureView(f)->size(), after);
            QCOMPARE(f->clientSize().height(), after.height());
            QVERIFY(undoAction(f)->isEnabled());
            QVERIFY(revertAction(f)->isEnabled());

            // An effect after it, then both undone: the picture and its size as loaded.
            negativeAction(f)->trigger();
            undoAction(f)->trigger();
            undoAction(f)->trigger();
            QCOMPARE(s.image(), before);
            QCOMPARE(pictureView(f)->size(), size);
            QVERIFY(!undoAction(f)->isEnabled());

            // Twice, then revert: the file as it is on disk.
            a->trigger();
            a->trigger();
            revertAction(f)->trigger();
            QCOMPARE(s.image(), before);
            QCOMPARE(f->undoSteps(), 0);
        }
    }

    // Four quarter turns, each undone in turn, give back each picture on the way.
    void stepsUndoInOrder()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("p.bmp"), 9, 4));
        QList<QImage> seen{s.image()};
        for (const char* name : {"rotateRight", "flipVertical", "rotateLeft", "flipHorizontal"}) {
            childNamed<QAction>(f, name)->trigger();
            seen << s.image();
        }
        QCOMPARE(f->undoSteps(), 4);
        for (int n = 3; n >= 0; --n) {
            undoAction(f)->trigger();
            QCOMPARE(s.image(), seen[n]);
        }
    }

    // No memory for the turned picture: the user is told, nothing changes.
    void rotationWithoutMemory()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        MainWindow* f = s.form;
        s.open(s.picture(QStringLiteral("p.bmp"), 9, 4));
        const QImage before = s.image();
        f->setSnapshotAllocator([](QSize) { return QImage(); });
        s.env.prompts.answer(Answer::Ok);
        childNamed<QAction>(f, "rotateRight")->trigger();
        QCOMPARE(s.env.prompts.messages(), QStringList{kNoMemory});
        QCOMPARE(s.image(), before);
        QCOMPARE(f->undoSteps(), 0);
        QVERIFY(!undoAction(f)->isEnabled());
        QVERIFY(!revertAction(f)->isEnabled());
    }
};

QTEST_MAIN(TestRotateFlip)
#include "tst_rotateflip.moc"
