// tst_options.cpp — the option dialogs' values: defaults, scroll limits, captions, option buttons, colours.
#include <QtTest>

#include <QRadioButton>
#include <QScrollBar>

#include "testenv.h"
#include "effectoptions/effectoptionsdialogs.h"
#include "effectoptions/brightnessoptionsdialog.h"
#include "effectoptions/edgeoptionsdialog.h"
#include "effectoptions/mosaicoptionsdialog.h"
#include "app/application.h"

using namespace quirn;

namespace {

// A program with every window created and none shown.
struct Program {
    // The folder comes first so it is built before forms, whose initialiser reads
    // folder.services().
    test::ProgramFolder folder;
    Application forms{folder.services()};

    // Any name other than edge or mosaic, such as bright, gives the brightness dialog.
    OptionDialog* dialog(const QString& name)
    {
        if (name == "edge")
            return forms.edgeOptionsDialog();
        if (name == "mosaic")
            return forms.mosaicOptionsDialog();
        return forms.brightnessOptionsDialog();
    }

    // Same naming as dialog(): edge, mosaic, and anything else for brightness.
    QScrollBar* slider(const QString& name)
    {
        if (name == "edge")
            return forms.edgeOptionsDialog()->thresholdSlider;
        if (name == "mosaic")
            return forms.mosaicOptionsDialog()->sizeSlider;
        return forms.brightnessOptionsDialog()->amountSlider;
    }
};

// The rate caption worked out in integers: tenths of a percent of 255, cut.
QString expectedRate(int v)
{
    // Integer division truncates: v = 27 gives 27000 / 255 = 105, shown as 10.5%; v = 128 gives
    // 501, shown as 50.1%.
    const int t = v * 1000 / 255;
    // Only v = 3 gives t = 11, and that caption is written without a decimal as 1%; the next
    // value, 4, gives 15 and so 1.5%.
    if (t == 11)
        return QStringLiteral("変化率：1%");
    // t % 10 is a single digit, so a whole percent keeps its .0: v = 13 gives 50, shown as 5.0%; v
    // = 255 gives 1000, shown as 100.0%.
    return QStringLiteral("変化率：%1.%2%").arg(t / 10).arg(t % 10);
}

QRgb swatchColor(const ColorSwatch* swatch)
{
    // The swatch shows its colour as the Window role of its palette; rgb() carries an opaque
    // alpha, which is why callers compare it with toPixel of the held value.
    return swatch->palette().color(QPalette::Window).rgb();
}

} // namespace

// Registered so EffectOptions can be a column of setOptions_data.
Q_DECLARE_METATYPE(EffectOptions)

class TestOptions : public QObject {
    Q_OBJECT
private slots:
    void defaults()
    {
        Program p;
        // effectOptions reads the values the three dialogs hold, with none of them shown.
        const EffectOptions o = effectOptions(p.forms.optionDialogs());
        QCOMPARE(o.EdgeThreshold, 450);
        QCOMPARE(o.EdgeLineColor, RGB(0, 0, 0));
        QCOMPARE(o.EdgeBackColor, RGB(255, 255, 255));
        QCOMPARE(o.MosaicSize, 2);
        QCOMPARE(o.MosaicStyle, 1);
        QCOMPARE(o.BrightAmount, 27);
        QCOMPARE(o.BrightDarker, false);
        QCOMPARE(p.forms.mosaicOptionsDialog()->sizeLabel->text(), QStringLiteral("モザイクの大きさ：2ピクセル"));
        // The default amount 27 gives 27000 / 255 = 105 tenths, hence 10.5%.
        QCOMPARE(p.forms.brightnessOptionsDialog()->rateLabel->text(), QStringLiteral("変化率：10.5%"));
        QVERIFY(p.forms.mosaicOptionsDialog()->styleButton(1)->isChecked());
        QVERIFY(p.forms.brightnessOptionsDialog()->brighterButton->isChecked());
    }

    // Limits and the arrow (small) and page (large) steps, seen as the values the effects get.
    void scrollBars_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("afterSmallStep");
        QTest::addColumn<int>("afterLargeStep");
        // From the defaults 450, 2 and 27, the arrow and page steps are 10 and 100 for edge, 1 and
        // 10 for mosaic, 1 and 10 for brightness.
        QTest::newRow("edge") << "edge" << 10 << 900 << 460 << 550;
        QTest::newRow("mosaic") << "mosaic" << 2 << 24 << 3 << 12;
        QTest::newRow("bright") << "bright" << 3 << 255 << 28 << 37;
    }
    void scrollBars()
    {
        QFETCH(QString, dialog);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, afterSmallStep);
        QFETCH(int, afterLargeStep);
        Program p;
        QScrollBar* bar = p.slider(dialog);
        // Reads back only the option this row's scroll bar drives.
        auto current = [&] {
            const EffectOptions o = effectOptions(p.forms.optionDialogs());
            return dialog == "edge" ? o.EdgeThreshold : dialog == "mosaic" ? o.MosaicSize : o.BrightAmount;
        };
        // The default is kept so the page step is measured from it, not from the value left by the
        // arrow step.
        const int start = bar->value();
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(current(), afterSmallStep);
        bar->setValue(start);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(current(), afterLargeStep);
        // QScrollBar clamps setValue to its range, so far-out values land on the limits, which
        // must match what the effect is given.
        bar->setValue(-1000);
        QCOMPARE(current(), minimum);
        bar->setValue(100000);
        QCOMPARE(current(), maximum);
    }

    void mosaicCaption_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("caption");
        QTest::newRow("12") << 12 << QStringLiteral("モザイクの大きさ：12ピクセル");
        QTest::newRow("10") << 10 << QStringLiteral("モザイクの大きさ：10ピクセル");
        QTest::newRow("largest") << 24 << QStringLiteral("モザイクの大きさ：24ピクセル");
        QTest::newRow("back to smallest") << 2 << QStringLiteral("モザイクの大きさ：2ピクセル");
    }
    void mosaicCaption()
    {
        QFETCH(int, value);
        QFETCH(QString, caption);
        Program p;
        MosaicOptionsDialog& f = *p.forms.mosaicOptionsDialog();
        // setValue with the current value emits no change, so the slider is first moved elsewhere;
        // with the default at 2, the smallest row would otherwise test nothing.
        f.sizeSlider->setValue(value == 2 ? 7 : 2); // a real change, also for the smallest value
        f.sizeSlider->setValue(value);
        QCOMPARE(f.sizeLabel->text(), caption);
    }

    void brightCaption_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("caption");
        QTest::newRow("3") << 3 << QStringLiteral("変化率：1%");
        QTest::newRow("4") << 4 << QStringLiteral("変化率：1.5%");
        QTest::newRow("13") << 13 << QStringLiteral("変化率：5.0%");
        QTest::newRow("27") << 27 << QStringLiteral("変化率：10.5%");
        QTest::newRow("51") << 51 << QStringLiteral("変化率：20.0%");
        QTest::newRow("128") << 128 << QStringLiteral("変化率：50.1%");
        QTest::newRow("254") << 254 << QStringLiteral("変化率：99.6%");
        QTest::newRow("255") << 255 << QStringLiteral("変化率：100.0%");
    }
    void brightCaption()
    {
        QFETCH(int, value);
        QFETCH(QString, caption);
        Program p;
        BrightnessOptionsDialog& f = *p.forms.brightnessOptionsDialog();
        // As in mosaicCaption, moving off first makes the final setValue a real change, also for
        // the default 27.
        f.amountSlider->setValue(value == 27 ? 28 : 27);
        f.amountSlider->setValue(value);
        QCOMPARE(f.rateLabel->text(), caption);
    }

    // Every value of the scroll bar, against the caption worked out in integers.
    void brightCaptionEveryValue()
    {
        Program p;
        BrightnessOptionsDialog& f = *p.forms.brightnessOptionsDialog();
        // 3 to 255 is the scroll bar's whole range, as scrollBars checks.
        for (int v = 3; v <= 255; ++v) {
            f.amountSlider->setValue(v);
            QCOMPARE(f.rateLabel->text(), expectedRate(v));
        }
    }

    // The captions follow the value, which changes when the thumb is let go, not while it is dragged.
    void captionWaitsForThumbRelease()
    {
        Program p;
        MosaicOptionsDialog& f = *p.forms.mosaicOptionsDialog();
        // Held down, the thumb is moved to 12; the checks below require the value, caption and
        // MosaicSize to stay at 2 until setSliderDown(false) commits the position.
        f.sizeSlider->setSliderDown(true);
        f.sizeSlider->setSliderPosition(12);
        QCOMPARE(f.sizeLabel->text(), QStringLiteral("モザイクの大きさ：2ピクセル"));
        QCOMPARE(effectOptions(p.forms.optionDialogs()).MosaicSize, 2);
        f.sizeSlider->setSliderDown(false);
        QCOMPARE(f.sizeLabel->text(), QStringLiteral("モザイクの大きさ：12ピクセル"));
        QCOMPARE(effectOptions(p.forms.optionDialogs()).MosaicSize, 12);
    }

    void mosaicStyle_data()
    {
        // The style numbers of the buttons pressed, in order.
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<bool>("fromCode");
        QTest::addColumn<int>("style");
        QTest::newRow("block tile") << QList<int>{2} << false << 2;
        QTest::newRow("circle") << QList<int>{3} << false << 3;
        QTest::newRow("circle then standard") << QList<int>{3, 1} << false << 1;
        QTest::newRow("block tile from code") << QList<int>{2} << true << 2;
    }
    void mosaicStyle()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(bool, fromCode);
        QFETCH(int, style);
        Program p;
        MosaicOptionsDialog& f = *p.forms.mosaicOptionsDialog();
        for (int i : clicks) {
            // Checking a button from code must update MosaicStyle just as a mouse click does.
            if (fromCode)
                f.styleButton(i)->setChecked(true);
            else
                QTest::mouseClick(f.styleButton(i), Qt::LeftButton);
        }
        // Style buttons are exclusive: after 3 then 1, only 1 is checked and held.
        QVERIFY(f.styleButton(style)->isChecked());
        QCOMPARE(effectOptions(p.forms.optionDialogs()).MosaicStyle, style);
    }

    void brightDirection_data()
    {
        QTest::addColumn<QList<bool>>("clicks"); // true: 暗く, false: 明るく
        QTest::addColumn<bool>("fromCode");
        QTest::addColumn<bool>("darker");
        QTest::newRow("darker") << QList<bool>{true} << false << true;
        QTest::newRow("darker then brighter") << QList<bool>{true, false} << false << false;
        QTest::newRow("darker from code") << QList<bool>{true} << true << true;
    }
    void brightDirection()
    {
        QFETCH(QList<bool>, clicks);
        QFETCH(bool, fromCode);
        QFETCH(bool, darker);
        Program p;
        BrightnessOptionsDialog& f = *p.forms.brightnessOptionsDialog();
        for (bool toDarker : clicks) {
            QRadioButton* button = toDarker ? f.darkerButton : f.brighterButton;
            if (fromCode)
                button->setChecked(true);
            else
                QTest::mouseClick(button, Qt::LeftButton);
        }
        // Only the last direction pressed counts: darker then brighter leaves BrightDarker false.
        QVERIFY((darker ? f.darkerButton : f.brighterButton)->isChecked());
        QCOMPARE(effectOptions(p.forms.optionDialogs()).BrightDarker, darker);
    }

    void edgeColours_data()
    {
        QTest::addColumn<int>("swatch");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("pick");
        QTest::addColumn<int>("prompts");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("back");
        // The colour the scripted colour prompt returns in the rows that pick.
        const int chosen = RGB(10, 200, 30);
        // prompts counts colour prompts asked; line and back are the held colours, where 0xFFFFFF
        // has every channel at 255, as the default background RGB(255, 255, 255) has in any
        // channel order.
        QTest::newRow("line colour chosen") << 0 << Qt::LeftButton << true << 1 << chosen << 0xFFFFFF;
        QTest::newRow("background chosen") << 1 << Qt::LeftButton << true << 1 << 0 << chosen;
        QTest::newRow("line colour dialog cancelled") << 0 << Qt::LeftButton << false << 1 << 0 << 0xFFFFFF;
        QTest::newRow("background dialog cancelled") << 1 << Qt::LeftButton << false << 1 << 0 << 0xFFFFFF;
        // Only the left button opens the colour prompt; the queued answer is left unused and both
        // colours keep their defaults.
        QTest::newRow("right click opens nothing") << 0 << Qt::RightButton << true << 0 << 0 << 0xFFFFFF;
    }
    void edgeColours()
    {
        QFETCH(int, swatch);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, pick);
        QFETCH(int, prompts);
        QFETCH(int, line);
        QFETCH(int, back);
        Program p;
        EdgeOptionsDialog& f = *p.forms.edgeOptionsDialog();
        ColorSwatch* clicked = swatch == 0 ? f.lineColorSwatch : f.backColorSwatch;
        // The answer is queued before the click that asks for it.
        if (pick)
            p.folder.prompts.answer(ColorValue(RGB(10, 200, 30)));
        else
            p.folder.prompts.answer(ScriptedPrompts::Cancel{});
        QTest::mouseClick(clicked, button);
        // records() lists the prompts asked: one for a left click, none for a right click.
        QCOMPARE(int(p.folder.prompts.records().size()), prompts);
        QVERIFY(p.folder.prompts.unexpected().isEmpty());
        const EffectOptions o = effectOptions(p.forms.optionDialogs());
        QCOMPARE(o.EdgeLineColor, line);
        QCOMPARE(o.EdgeBackColor, back);
        // The swatches must show the held colours, not only store them.
        QCOMPARE(swatchColor(f.lineColorSwatch), toPixel(line));
        QCOMPARE(swatchColor(f.backColorSwatch), toPixel(back));
    }

    // Options given from code are held and shown as if a user had set them; a dialog given a value
    // its control cannot show keeps what it held.
    void setOptions_data()
    {
        QTest::addColumn<EffectOptions>("given");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<EffectOptions>("held");
        // A default-constructed EffectOptions, used both as a row of its own and as the values a
        // refusing dialog keeps.
        const EffectOptions defaults;
        EffectOptions all;
        // Each value at a limit of its range: threshold 900 and tile size 24 at the top, style 3
        // the last, amount 3 the bottom.
        all.EdgeThreshold = 900;
        all.EdgeLineColor = RGB(1, 2, 3);
        all.EdgeBackColor = RGB(200, 100, 0);
        all.MosaicSize = 24;
        all.MosaicStyle = 3;
        all.BrightAmount = 3;
        all.BrightDarker = true;
        QTest::newRow("every value at a limit") << all << true << all;
        QTest::newRow("the defaults") << defaults << true << defaults;

        // Expected holdings when one dialog refuses: its own group stays at the defaults while the
        // other dialogs take the values of all.
        auto withEdgeDefaults = [&](EffectOptions o) {
            o.EdgeThreshold = defaults.EdgeThreshold;
            o.EdgeLineColor = defaults.EdgeLineColor;
            o.EdgeBackColor = defaults.EdgeBackColor;
            return o;
        };
        auto withMosaicDefaults = [&](EffectOptions o) {
            o.MosaicSize = defaults.MosaicSize;
            o.MosaicStyle = defaults.MosaicStyle;
            return o;
        };
        auto withBrightDefaults = [&](EffectOptions o) {
            o.BrightAmount = defaults.BrightAmount;
            o.BrightDarker = defaults.BrightDarker;
            return o;
        };
        EffectOptions o = all;
        // 9 is one below the threshold minimum 10, so only the edge dialog refuses.
        o.EdgeThreshold = 9;
        QTest::newRow("threshold below range") << o << false << withEdgeDefaults(all);
        o = all;
        o.MosaicSize = 25;
        QTest::newRow("tile size above range") << o << false << withMosaicDefaults(all);
        o = all;
        // There is no style button 0.
        o.MosaicStyle = 0;
        QTest::newRow("no such style") << o << false << withMosaicDefaults(all);
        o = all;
        o.BrightAmount = 256;
        QTest::newRow("amount above range") << o << false << withBrightDefaults(all);
    }
    void setOptions()
    {
        QFETCH(EffectOptions, given);
        QFETCH(bool, accepted);
        QFETCH(EffectOptions, held);
        Program p;
        // A single refusing dialog makes the call return false, while the others still take their
        // values.
        QCOMPARE(setEffectOptions(p.forms.optionDialogs(), given), accepted);

        const EffectOptions o = effectOptions(p.forms.optionDialogs());
        QCOMPARE(o.EdgeThreshold, held.EdgeThreshold);
        QCOMPARE(o.EdgeLineColor, held.EdgeLineColor);
        QCOMPARE(o.EdgeBackColor, held.EdgeBackColor);
        QCOMPARE(o.MosaicSize, held.MosaicSize);
        QCOMPARE(o.MosaicStyle, held.MosaicStyle);
        QCOMPARE(o.BrightAmount, held.BrightAmount);
        QCOMPARE(o.BrightDarker, held.BrightDarker);

        EdgeOptionsDialog& edge = *p.forms.edgeOptionsDialog();
        // Controls are checked as well as effectOptions, so a value held but not shown would fail.
        QCOMPARE(edge.thresholdSlider->value(), held.EdgeThreshold);
        QCOMPARE(swatchColor(edge.lineColorSwatch), toPixel(held.EdgeLineColor));
        QCOMPARE(swatchColor(edge.backColorSwatch), toPixel(held.EdgeBackColor));
        MosaicOptionsDialog& mosaic = *p.forms.mosaicOptionsDialog();
        QCOMPARE(mosaic.sizeSlider->value(), held.MosaicSize);
        QCOMPARE(mosaic.sizeLabel->text(), QStringLiteral("モザイクの大きさ：%1ピクセル").arg(held.MosaicSize));
        QVERIFY(mosaic.styleButton(held.MosaicStyle)->isChecked());
        BrightnessOptionsDialog& bright = *p.forms.brightnessOptionsDialog();
        QCOMPARE(bright.amountSlider->value(), held.BrightAmount);
        // The caption is checked against the same integer working as brightCaptionEveryValue.
        QCOMPARE(bright.rateLabel->text(), expectedRate(held.BrightAmount));
        QVERIFY((held.BrightDarker ? bright.darkerButton : bright.brighterButton)->isChecked());
    }
};

QTEST_MAIN(TestOptions)
#include "tst_options.moc"
