// brightnessoptionsdialog.h — The brightness option dialog: rate of change and direction.
#pragma once

#include <array>

#include "effectoptions/optiondialog.h"

class QRadioButton;

namespace quirn {

// The brightness option dialog "輝度オプション".
class BrightnessOptionsDialog : public OptionDialog {
    Q_OBJECT
public:
    explicit BrightnessOptionsDialog(Services& services);

    // Option1(0) brighter, Option1(1) darker; other numbers give nullptr.
    QRadioButton* Option1(int index) const { return index == 0 || index == 1 ? option1_[index] : nullptr; }

    // The caption that Label1 shows for the scroll bar value v: the share of 255, cut to one decimal.
    static QString rateCaption(int v);

    QLabel* Label1 = nullptr; // the rate, "変化率：10.5%"
    QLabel* Label2 = nullptr; // hidden: "0" brighter, "1" darker

private:
    void HS1_Change(int value);

    std::array<QRadioButton*, 2> option1_{};
};

} // namespace quirn
