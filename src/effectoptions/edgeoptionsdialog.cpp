// edgeoptionsdialog.cpp — The edge extraction option dialog: threshold, line colour and background colour.
#include "effectoptions/edgeoptionsdialog.h"

#include <QScrollBar>


namespace quirn {

// OK sits at 56 in picture mode and at 112 in batch mode.
EdgeOptionsDialog::EdgeOptionsDialog(Services& services) : OptionDialog(services, QStringLiteral("エッジオプション"), 297, 56, 112)
{
    // Each label ends where the control below or beside it begins, so no two rectangles share a pixel.
    thicknessCaption = addLabel(QStringLiteral("輪郭の太さ"), QRect(8, 8, 73, 16));
    thickLabel = addLabel(QStringLiteral("太い"), QRect(8, 26, 24, 17));
    // With tracking off, threshold_ follows the slider only once the thumb is let go.
    thresholdSlider = addScrollBar(QRect(32, 24, 225, 17), 10, 900, 10, 100);
    thinLabel = addLabel(QStringLiteral("細い"), QRect(264, 26, 25, 17));
    lineColorCaption = addLabel(QStringLiteral("輪郭線"), QRect(32, 48, 40, 17));
    lineColorSwatch = new ColorSwatch(this);
    lineColorSwatch->setGeometry(72, 48, 49, 25);
    backColorCaption = addLabel(QStringLiteral("背景"), QRect(152, 48, 25, 17));
    backColorSwatch = new ColorSwatch(this);
    backColorSwatch->setGeometry(184, 48, 49, 25);
    // The dialog's height becomes 80 + 25 + 8 = 113.
    addButtons(80, QSize(73, 25), 160);

    // Runs before the connects, so setting the slider here reaches no handler; the result is
    // ignored.
    setEffectOptions(EffectOptions{});
    connect(thresholdSlider, &QScrollBar::valueChanged, this, [this](int value) { threshold_ = value; });
    // Each swatch passes its own member by reference, so one chooseColor serves both colours.
    connect(lineColorSwatch, &ColorSwatch::clicked, this, [this] { chooseColor(lineColor_, lineColorSwatch); });
    connect(backColorSwatch, &ColorSwatch::clicked, this, [this] { chooseColor(backColor_, backColorSwatch); });
}

void EdgeOptionsDialog::writeTo(EffectOptions& options) const
{
    options.EdgeThreshold = threshold_;
    options.EdgeLineColor = lineColor_;
    options.EdgeBackColor = backColor_;
}

bool EdgeOptionsDialog::setEffectOptions(const EffectOptions& options)
{
    // Only the threshold is range-checked; any colour value is taken as given.
    if (!inRange(thresholdSlider, options.EdgeThreshold))
        return false;
    threshold_ = options.EdgeThreshold;
    lineColor_ = options.EdgeLineColor;
    backColor_ = options.EdgeBackColor;
    showValues();
    return true;
}

void EdgeOptionsDialog::showValues()
{
    thresholdSlider->setValue(threshold_);
    lineColorSwatch->setColor(lineColor_);
    backColorSwatch->setColor(backColor_);
}

void EdgeOptionsDialog::chooseColor(ColorValue& color, ColorSwatch* swatch)
{
    // The colour dialog opens without a preset colour; cancelling it changes nothing.
    if (const std::optional<ColorValue> chosen = services_.prompts->chooseColor(this, RGB(0, 0, 0))) {
        // The member changes at once, so the next writeTo reports the new colour without OK.
        color = *chosen;
        swatch->setColor(color);
    }
}

} // namespace quirn
