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
    test::ProgramFolder folder;
    Application forms{folder.services()};

    OptionDialog* dialog(const QString& name)
    {
        if (name == "edge")
            return forms.edgeOptionsDialog();
        if (name == "mosaic")
            return forms.mosaicOptionsDialog();
        return forms.brightnessOptionsDialog();
    }
};

// The rate caption worked out in integers: tenths of a percent of 255, cut.
QString expectedRate(int v)
{
    const int t = v * 1000 / 255;
    if (t == 11)
        return QStringLiteral("変化率：1%");
    return QStringLiteral("変化率：%1.%2%").arg(t / 10).arg(t % 10);
}

} // namespace

class TestOptions : public QObject {
    Q_OBJECT
private slots:
    void defaults()
    {
        Program p;
        const EffectOptions o = effectOptions(p.forms.optionDialogs());
        QCOMPARE(o.EdgeThreshold, 450);
        QCOMPARE(o.EdgeLineColor, RGB(0, 0, 0));
        QCOMPARE(o.EdgeBackColor, RGB(255, 255, 255));
        QCOMPARE(o.MosaicSize, 2);
        QCOMPARE(o.MosaicStyle, 1);
        QCOMPARE(o.BrightAmount, 27);
        QCOMPARE(o.BrightDarker, false);
        QCOMPARE(p.forms.mosaicOptionsDialog()->Label1->text(), QStringLiteral("モザイクの大きさ：2ピクセル"));
        QCOMPARE(p.forms.brightnessOptionsDialog()->Label1->text(), QStringLiteral("変化率：10.5%"));
        QVERIFY(p.forms.mosaicOptionsDialog()->Option1(1)->isChecked());
        QVERIFY(p.forms.brightnessOptionsDialog()->Option1(0)->isChecked());
    }

    // Limits and the arrow (small) and page (large) steps, seen as the values the effects get.
    void scrollBars_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("afterSmallStep");
        QTest::addColumn<int>("afterLargeStep");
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
        QScrollBar* bar = p.dialog(dialog)->HS1;
        auto current = [&] {
            const EffectOptions o = effectOptions(p.forms.optionDialogs());
            return dialog == "edge" ? o.EdgeThreshold : dialog == "mosaic" ? o.MosaicSize : o.BrightAmount;
        };
        const int start = bar->value();
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(current(), afterSmallStep);
        bar->setValue(start);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(current(), afterLargeStep);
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
        f.HS1->setValue(value == 2 ? 7 : 2); // a real change, also for the smallest value
        f.HS1->setValue(value);
        QCOMPARE(f.Label1->text(), caption);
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
        f.HS1->setValue(value == 27 ? 28 : 27);
        f.HS1->setValue(value);
        QCOMPARE(f.Label1->text(), caption);
    }

    // Every value of the scroll bar, against the caption worked out in integers.
    void brightCaptionEveryValue()
    {
        Program p;
        BrightnessOptionsDialog& f = *p.forms.brightnessOptionsDialog();
        for (int v = 3; v <= 255; ++v) {
            f.HS1->setValue(v);
            QCOMPARE(f.Label1->text(), expectedRate(v));
        }
    }

    // The captions follow the value, which changes when the thumb is let go, not while it is dragged.
    void captionWaitsForThumbRelease()
    {
        Program p;
        MosaicOptionsDialog& f = *p.forms.mosaicOptionsDialog();
        f.HS1->setSliderDown(true);
        f.HS1->setSliderPosition(12);
        QCOMPARE(f.Label1->text(), QStringLiteral("モザイクの大きさ：2ピクセル"));
        QCOMPARE(effectOptions(p.forms.optionDialogs()).MosaicSize, 2);
        f.HS1->setSliderDown(false);
        QCOMPARE(f.Label1->text(), QStringLiteral("モザイクの大きさ：12ピクセル"));
        QCOMPARE(effectOptions(p.forms.optionDialogs()).MosaicSize, 12);
    }

    void mosaicStyle_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<bool>("fromCode");
        QTest::addColumn<QString>("label");
        QTest::newRow("block tile") << QList<int>{2} << false << "2";
        QTest::newRow("circle") << QList<int>{3} << false << "3";
        QTest::newRow("circle then standard") << QList<int>{3, 1} << false << "1";
        QTest::newRow("block tile from code") << QList<int>{2} << true << "2";
    }
    void mosaicStyle()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(bool, fromCode);
        QFETCH(QString, label);
        Program p;
        MosaicOptionsDialog& f = *p.forms.mosaicOptionsDialog();
        for (int i : clicks) {
            if (fromCode)
                f.Option1(i)->setChecked(true);
            else
                QTest::mouseClick(f.Option1(i), Qt::LeftButton);
        }
        QCOMPARE(f.Label3->text(), label);
        QVERIFY(f.Label3->isHidden());
        QCOMPARE(effectOptions(p.forms.optionDialogs()).MosaicStyle, label.toInt());
    }

    void brightDirection_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<bool>("fromCode");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("darker");
        QTest::newRow("darker") << QList<int>{1} << false << "1" << true;
        QTest::newRow("darker then brighter") << QList<int>{1, 0} << false << "0" << false;
        QTest::newRow("darker from code") << QList<int>{1} << true << "1" << true;
    }
    void brightDirection()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(bool, fromCode);
        QFETCH(QString, label);
        QFETCH(bool, darker);
        Program p;
        BrightnessOptionsDialog& f = *p.forms.brightnessOptionsDialog();
        for (int i : clicks) {
            if (fromCode)
                f.Option1(i)->setChecked(true);
            else
                QTest::mouseClick(f.Option1(i), Qt::LeftButton);
        }
        QCOMPARE(f.Label2->text(), label);
        QVERIFY(f.Label2->isHidden());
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
        const int chosen = RGB(10, 200, 30);
        QTest::newRow("line colour chosen") << 0 << Qt::LeftButton << true << 1 << chosen << 0xFFFFFF;
        QTest::newRow("background chosen") << 1 << Qt::LeftButton << true << 1 << 0 << chosen;
        QTest::newRow("line colour dialog cancelled") << 0 << Qt::LeftButton << false << 1 << 0 << 0xFFFFFF;
        QTest::newRow("background dialog cancelled") << 1 << Qt::LeftButton << false << 1 << 0 << 0xFFFFFF;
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
        if (pick)
            p.folder.prompts.answer(ColorValue(RGB(10, 200, 30)));
        else
            p.folder.prompts.answer(ScriptedPrompts::Cancel{});
        QTest::mouseClick(p.forms.edgeOptionsDialog()->Label5(swatch), button);
        QCOMPARE(int(p.folder.prompts.records().size()), prompts);
        QVERIFY(p.folder.prompts.unexpected().isEmpty());
        const EffectOptions o = effectOptions(p.forms.optionDialogs());
        QCOMPARE(o.EdgeLineColor, line);
        QCOMPARE(o.EdgeBackColor, back);
        QCOMPARE(p.forms.edgeOptionsDialog()->Label5(swatch)->palette().color(QPalette::Window).rgb(),
                 toPixel(swatch == 0 ? line : back));
    }
};

QTEST_MAIN(TestOptions)
#include "tst_options.moc"
