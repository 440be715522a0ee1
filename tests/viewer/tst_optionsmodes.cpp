// tst_optionsmodes.cpp — the option dialogs opened from the main window and from the batch settings.
#include <QtTest>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "batch/batchsettingsdialog.h"
#include "testenv.h"
#include "effectoptions/effectoptionsdialogs.h"
#include "viewer/mainwindow.h"
#include "effectoptions/brightnessoptionsdialog.h"
#include "effectoptions/edgeoptionsdialog.h"
#include "effectoptions/mosaicoptionsdialog.h"
#include "app/application.h"

using namespace quirn;

namespace {

// A program with every window created and the main window on screen.
struct Program {
    // Members in this order so forms can read folder.services() when it is built.
    test::ProgramFolder folder;
    Application forms{folder.services()};

    // The main window is shown so tests can see it disabled while a dialog is open and visible
    // again afterwards.
    Program() { forms.mainWindow()->show(); }

    // Names as in addDialogs; anything but edge or mosaic gives brightness.
    OptionDialog* dialog(const QString& name)
    {
        if (name == "edge")
            return forms.edgeOptionsDialog();
        if (name == "mosaic")
            return forms.mosaicOptionsDialog();
        return forms.brightnessOptionsDialog();
    }
};

enum class Close { Ok, Cancel, CloseBox, Escape };

// Closes the dialog the way a user would: its OK or Cancel button, the window's close box, or the
// Escape key.
void closeBy(OptionDialog* d, Close how)
{
    switch (how) {
    case Close::Ok:
        QTest::mouseClick(d->okButton, Qt::LeftButton);
        break;
    case Close::Cancel:
        QTest::mouseClick(d->cancelButton, Qt::LeftButton);
        break;
    case Close::CloseBox:
        // QWidget::close returns false when the close event is ignored; viewerModeClose still
        // finds the dialog hidden afterwards, so it hides rather than closes.
        QVERIFY(!d->close()); // the close is refused: the dialog stays loaded
        break;
    case Close::Escape:
        QTest::keyClick(d, Qt::Key_Escape);
        break;
    }
}

// Rows shared by window and batchMode: title, fixed client size, and the OK button's x in the
// viewer and in the batch layout.
void addDialogs()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("okLeft");
    // In the batch layout OK sits further right, for edge from 56 to 112, while キャンセル is hidden
    // there.
    QTest::addColumn<int>("okBatchLeft");
    // Client sizes: the designed widths; each ends 8 pixels below its OK and キャンセル buttons.
    QTest::newRow("edge") << "edge" << QStringLiteral("エッジオプション") << QSize(297, 113) << 56 << 112;
    QTest::newRow("mosaic") << "mosaic" << QStringLiteral("モザイクオプション") << QSize(241, 121) << 32 << 88;
    QTest::newRow("bright") << "bright" << QStringLiteral("輝度オプション") << QSize(312, 78) << 128 << 168;
}

} // namespace

// Registered so Close can be a test data column.
Q_DECLARE_METATYPE(Close)

class TestOptionsModes : public QObject {
    Q_OBJECT
private slots:
    // A fixed tool window, centred on the screen the first time, later where the user left it; every
    // control inside the client area with its caption shown whole.
    void window_data() { addDialogs(); }
    void window()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        Program p;
        OptionDialog* d = p.dialog(dialog);
        QCOMPARE(d->windowTitle(), title);
        // Equal minimum and maximum sizes make the window fixed.
        QCOMPARE(d->minimumSize(), size);
        QCOMPARE(d->maximumSize(), size);
        QVERIFY(d->windowFlags().testFlag(Qt::Tool));
        QVERIFY(!d->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!d->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

        const QRect client(QPoint(0, 0), size);
        // Only direct, non-hidden children are checked; each must lie inside the client rectangle.
        for (QWidget* control : d->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control->isHidden())
                continue;
            QVERIFY2(client.contains(control->geometry()), qPrintable(control->objectName() + control->metaObject()->className()));
            // Labels and radio buttons must be at least as wide as their size hint, so no caption
            // is cut.
            if (qobject_cast<QLabel*>(control) || qobject_cast<QRadioButton*>(control))
                QVERIFY2(control->sizeHint().width() <= control->width(),
                         qPrintable(control->property("text").toString()));
        }

        d->openForPicture(p.forms.mainWindow());
        // Centred on a 1920 × 1080 screen with integer halves: edge gives ((1920 − 297) / 2, (1080
        // − 113) / 2) = (811, 483).
        const QPoint centred((1920 - size.width()) / 2, (1080 - size.height()) / 2);
        QCOMPARE(d->pos(), centred);
        // The dialog is moved as a user would, and must reopen at this place.
        d->move(100, 120);
        closeBy(d, Close::Cancel);
        d->openForPicture(p.forms.mainWindow());
        QCOMPARE(d->pos(), QPoint(100, 120));
        closeBy(d, Close::Cancel);
        p.forms.mainWindow()->hide();
        p.forms.batchSettingsDialog()->show();
        d->openForBatch(p.forms.batchSettingsDialog()); // turning "on top" on keeps the place
        QCOMPARE(d->pos(), QPoint(100, 120));
    }

    void viewerModeClose_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<Close>("how");
        QTest::addColumn<bool>("accepted");
        // Four closing ways for each of three dialogs, twelve rows.
        for (const char* name : {"edge", "mosaic", "bright"}) {
            QTest::addRow("%s OK", name) << name << Close::Ok << true;
            QTest::addRow("%s cancel", name) << name << Close::Cancel << false;
            QTest::addRow("%s close box", name) << name << Close::CloseBox << false;
            QTest::addRow("%s escape", name) << name << Close::Escape << false;
        }
    }
    void viewerModeClose()
    {
        QFETCH(QString, dialog);
        QFETCH(Close, how);
        QFETCH(bool, accepted);
        Program p;
        OptionDialog* d = p.dialog(dialog);
        MainWindow* main = p.forms.mainWindow();
        int calls = 0;
        // Runs inside the acceptance, so these checks see the state at the moment the effect would
        // start.
        d->onAccepted = [&] {
            ++calls;
            // The dialog is gone and the main window is back before the effect runs, under the hourglass.
            QVERIFY(d->isHidden());
            QVERIFY(main->isEnabled());
            QVERIFY(main->isVisible());
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        };

        d->openForPicture(main);
        QVERIFY(d->isVisible());
        // While the dialog is open the main window is disabled, and Cancel is shown in the viewer
        // layout.
        QVERIFY(!main->isEnabled());
        QVERIFY(!d->cancelButton->isHidden());
        closeBy(d, how);
        // Only OK accepts; Cancel, the close box and Escape must not call onAccepted.
        QCOMPARE(calls, accepted ? 1 : 0);
        QVERIFY(d->isHidden());
        QVERIFY(main->isEnabled());
        QVERIFY(main->isVisible());
        // The hourglass seen in onAccepted must be gone once the close returns.
        QVERIFY(!QApplication::overrideCursor());
        // The dialog is not deleted on close, so the same object is reopened and keeps its values.
        QVERIFY(!d->testAttribute(Qt::WA_DeleteOnClose));
    }

    // Values changed in a dialog that is then cancelled stay for the next use, in the viewer and batch.
    void cancelKeepsValues_data()
    {
        QTest::addColumn<Close>("how");
        QTest::newRow("cancel") << Close::Cancel;
        QTest::newRow("close box") << Close::CloseBox;
    }
    void cancelKeepsValues()
    {
        QFETCH(Close, how);
        Program p;
        MosaicOptionsDialog& mosaic = *p.forms.mosaicOptionsDialog();
        MainWindow* main = p.forms.mainWindow();
        mosaic.openForPicture(main);
        // Mosaic size and style, brightness direction and amount, edge threshold and background
        // colour are all changed before closing without OK.
        mosaic.sizeSlider->setValue(10);
        QTest::mouseClick(mosaic.styleButton(3), Qt::LeftButton);
        closeBy(&mosaic, how);
        BrightnessOptionsDialog& bright = *p.forms.brightnessOptionsDialog();
        bright.openForPicture(main);
        QTest::mouseClick(bright.darkerButton, Qt::LeftButton);
        bright.amountSlider->setValue(200);
        closeBy(&bright, how);
        EdgeOptionsDialog& edge = *p.forms.edgeOptionsDialog();
        edge.openForPicture(main);
        edge.thresholdSlider->setValue(120);
        // Queued before the swatch click, which asks for the colour.
        p.folder.prompts.answer(ColorValue(RGB(255, 0, 0)));
        QTest::mouseClick(edge.backColorSwatch, Qt::LeftButton);
        closeBy(&edge, how);

        const EffectOptions o = effectOptions(p.forms.optionDialogs());
        QCOMPARE(o.MosaicSize, 10);
        QCOMPARE(o.MosaicStyle, 3);
        QCOMPARE(o.BrightDarker, true);
        QCOMPARE(o.BrightAmount, 200);
        QCOMPARE(o.EdgeThreshold, 120);
        QCOMPARE(o.EdgeBackColor, RGB(255, 0, 0));

        // Reopening must show the kept values, not only hold them.
        mosaic.openForPicture(main);
        QCOMPARE(mosaic.sizeLabel->text(), QStringLiteral("モザイクの大きさ：10ピクセル"));
        QVERIFY(mosaic.styleButton(3)->isChecked());
        closeBy(&mosaic, how);
    }

    void batchMode_data() { addDialogs(); }
    void batchMode()
    {
        QFETCH(QString, dialog);
        QFETCH(int, okLeft);
        QFETCH(int, okBatchLeft);
        // A fresh program for each closing way, so the two passes share no state.
        for (Close how : {Close::Ok, Close::CloseBox}) {
            Program p;
            OptionDialog* d = p.dialog(dialog);
            BatchSettingsDialog* settings = p.forms.batchSettingsDialog();
            p.forms.mainWindow()->hide(); // the batch window replaces the main window
            settings->show();
            int calls = 0;
            d->onAccepted = [&] { ++calls; };

            d->openForBatch(settings);
            QVERIFY(d->isVisible());
            QVERIFY(!settings->isEnabled());
            // The batch layout moves OK to okBatchLeft and hides Cancel.
            QCOMPARE(d->okButton->x(), okBatchLeft);
            QVERIFY(d->cancelButton->isHidden());
            // Opened for batch, the dialog must stay on top of the settings window.
            QVERIFY(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

            closeBy(d, how);
            // Even OK runs no effect in batch mode.
            QCOMPARE(calls, 0);
            QVERIFY(d->isHidden());
            QVERIFY(settings->isEnabled());
            QVERIFY(settings->isVisible());
            QVERIFY(!p.forms.mainWindow()->isVisible());
            // Closing restores the viewer layout: OK back at okLeft and Cancel shown.
            QCOMPARE(d->okButton->x(), okLeft);
            QVERIFY(!d->cancelButton->isHidden());

            // Back in the viewer: the viewer layout, and still on top (closing leaves that alone).
            settings->hide();
            p.forms.mainWindow()->show();
            d->openForPicture(p.forms.mainWindow());
            QCOMPARE(d->okButton->x(), okLeft);
            QVERIFY(d->cancelButton->isVisible());
            QVERIFY(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            closeBy(d, Close::Ok);
            // OK in the viewer runs onAccepted exactly once.
            QCOMPARE(calls, 1);
        }
    }
};

QTEST_MAIN(TestOptionsModes)
#include "tst_optionsmodes.moc"
