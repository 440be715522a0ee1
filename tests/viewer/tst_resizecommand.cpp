// tst_resizecommand.cpp — 画像 > サイズ変更...: the whole picture resized as an edit, its undo, the window following.
#include <QtTest>

#include "effects/resample.h"
#include "mainwindowsession.h"

using namespace quirn;
using namespace quirn::test;

class TestResizeCommand : public QObject {
    Q_OBJECT
private slots:
    // Each row sets the dialog's mode index and its inputs for a 60 x 40 picture, and expected is
    // the size both the dialog and the edit must give. For "box", fitting 20 x 20 scales by 20/60,
    // so the height is 40 × 20 / 60 = 13.3, giving 13. For "height", 50 scales by 50/40, so the
    // width 60 becomes 75.
    void resizeAndUndo_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("long side") << 0 << 30 << 1 << 1.0 << QSize(30, 20);
        QTest::newRow("height") << 2 << 1 << 50 << 1.0 << QSize(75, 50);
        QTest::newRow("box") << 3 << 20 << 20 << 1.0 << QSize(20, 13);
        QTest::newRow("percent, enlarging") << 4 << 1 << 1 << 150.0 << QSize(90, 60);
    }
    void resizeAndUndo()
    {
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, percent);
        QFETCH(QSize, expected);
        MainWindowSession s;
        QVERIFY(s.start());
        QAction* resize = s.form->findChild<QAction*>(QStringLiteral("resize"));
        QVERIFY(resize);
        QVERIFY(!resize->isEnabled()); // no picture yet
        s.open(s.picture("p.bmp", 60, 40));
        // A deep copy of the pixels as loaded, taken before any edit, so the two undos at the end
        // can be checked against the picture as opened.
        const QImage opened = s.image().copy();
        QVERIFY(resize->isEnabled());
        resize->trigger();
        ResizeDialog* dialog = s.form->resizeDialog();
        QVERIFY(dialog && dialog->isVisible());
        dialog->modeList->setCurrentIndex(mode);
        dialog->widthBox->setValue(width);
        dialog->heightBox->setValue(height);
        dialog->percentBox->setValue(percent);
        // The preview line must already show the final size before OK is pressed, so the dialog's
        // rounding and the edit's rounding have to agree.
        QVERIFY(dialog->resultLabel->text().endsWith(QStringLiteral("%1 × %2").arg(expected.width()).arg(expected.height())));
        dialog->okButton->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(s.image().size(), expected);
        // Beyond its dimensions, the result must equal pixel for pixel what resampled() gives for
        // the same target size.
        QCOMPARE(s.image(), resampled(opened, expected.width(), expected.height()));
        QCOMPARE(s.form->clientSize().height(), expected.height());
        QCOMPARE(s.form->undoSteps(), 1);
        // An effect after it, then both undone.
        QVERIFY(s.edit(0x00FF00));
        // The first undo removes the effect and the second the resize, after which nothing is left
        // to undo.
        undoAction(s.form)->trigger();
        undoAction(s.form)->trigger();
        QCOMPARE(s.image(), opened);
        QCOMPARE(s.form->clientSize().height(), 40);
        QVERIFY(!undoAction(s.form)->isEnabled());
    }

    // A size the picture has already changes nothing and takes no step.
    void sameSizeIsNoEdit()
    {
        MainWindowSession s;
        QVERIFY(s.start());
        s.open(s.picture("p.bmp", 60, 40));
        ResizeSettings same;
        same.mode = ResizeMode::Width;
        same.width = 60;
        // resizePicture returns false when the settings give the size the picture already has, and
        // it records no undo step.
        QVERIFY(!s.form->resizePicture(same));
        QCOMPARE(s.form->undoSteps(), 0);
        same.width = 80; // shrink only: a larger width keeps the size
        QVERIFY(!s.form->resizePicture(same));
        QCOMPARE(s.image().size(), QSize(60, 40));
    }
};

// QTEST_MAIN supplies main(), and the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(TestResizeCommand)
#include "tst_resizecommand.moc"
