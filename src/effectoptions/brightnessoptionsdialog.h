// brightnessoptionsdialog.h — The brightness option dialog: rate of change and direction.
#pragma once

#include "effectoptions/optiondialog.h"

class QRadioButton;

namespace quirn {

// The brightness option dialog "輝度オプション".
class BrightnessOptionsDialog : public OptionDialog {
    Q_OBJECT
public:
    explicit BrightnessOptionsDialog(Services& services);

    // BrightAmount and BrightDarker.
    void writeTo(EffectOptions& options) const override;
    bool setEffectOptions(const EffectOptions& options) override;

    // The caption that rateLabel shows for the amount v: the share of 255, cut to one decimal.
    static QString rateCaption(int v);

    QLabel* rateLabel = nullptr; // the rate, "変化率：10.5%"
    QScrollBar* amountSlider = nullptr;
    QRadioButton* brighterButton = nullptr; // 明るく
    QRadioButton* darkerButton = nullptr;   // 暗く

private:
    void showRate();
    void showValues();

    int amount_ = 0;
    bool darker_ = false;
};

} // namespace quirn
