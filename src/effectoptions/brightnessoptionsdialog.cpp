// brightnessoptionsdialog.cpp — The brightness option dialog: rate of change and direction.
#include "effectoptions/brightnessoptionsdialog.h"

#include <QLocale>
#include <QRadioButton>
#include <QScrollBar>

#include <cmath>


namespace quirn {

namespace {
constexpr int kRateLabelWidth = 81;
}

BrightnessOptionsDialog::BrightnessOptionsDialog(Services& services) : OptionDialog(services, QStringLiteral("輝度オプション"), 312, 128, 168)
{
    // The rate label ends where the scroll bar begins, so no two rectangles share a pixel.
    rateLabel = addLabel(QString(), QRect(8, 5, kRateLabelWidth, 15));
    amountSlider = addScrollBar(QRect(8, 20, 297, 17), 3, 255, 1, 10);
    // The row starts at the left margin, so both buttons fitted to their captions end before OK.
    brighterButton = new QRadioButton(QStringLiteral("明るく"), this);
    brighterButton->setGeometry(8, 48, 49, 17);
    darkerButton = new QRadioButton(QStringLiteral("暗く"), this);
    darkerButton->setGeometry(72, 48, 41, 17);
    fitRow({brighterButton, darkerButton});
    addButtons(45, QSize(73, 25), 216);

    setEffectOptions(EffectOptions{});
    connect(amountSlider, &QScrollBar::valueChanged, this, [this](int value) {
        amount_ = value;
        showRate();
    });
    // Selecting a button, by the user or from code, chooses its direction.
    connect(brighterButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            darker_ = false;
    });
    connect(darkerButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            darker_ = true;
    });
}

void BrightnessOptionsDialog::writeTo(EffectOptions& options) const
{
    options.BrightAmount = amount_;
    options.BrightDarker = darker_;
}

bool BrightnessOptionsDialog::setEffectOptions(const EffectOptions& options)
{
    if (!inRange(amountSlider, options.BrightAmount))
        return false;
    amount_ = options.BrightAmount;
    darker_ = options.BrightDarker;
    showValues();
    return true;
}

void BrightnessOptionsDialog::showValues()
{
    amountSlider->setValue(amount_);
    (darker_ ? darkerButton : brighterButton)->setChecked(true);
    showRate();
}

QString BrightnessOptionsDialog::rateCaption(int v)
{
    const double t = std::floor(double(v) / 255.0 * 1000.0);
    const double p = t / 10.0;
    // 1.1 (only v = 3 gives it) is shown as a plain 1%.
    if (p == 1.1)
        return QStringLiteral("変化率：1%");
    QString caption = QStringLiteral("変化率：") + QString::number(p, 'g', QLocale::FloatingPointShortest);
    if (std::fmod(t, 10.0) == 0.0)
        caption += QStringLiteral(".0");
    return caption + QStringLiteral("%");
}

void BrightnessOptionsDialog::showRate()
{
    rateLabel->setText(rateCaption(amount_));
    fitCaption(rateLabel, kRateLabelWidth);
}

} // namespace quirn
