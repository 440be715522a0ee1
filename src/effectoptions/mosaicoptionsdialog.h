// mosaicoptionsdialog.h — The mosaic option dialog: tile size and style.
#pragma once

#include <array>

#include "effectoptions/optiondialog.h"

class QRadioButton;

namespace quirn {

// The mosaic option dialog "モザイクオプション".
class MosaicOptionsDialog : public OptionDialog {
    Q_OBJECT
public:
    explicit MosaicOptionsDialog(Services& services);

    // The style buttons are numbered 1 standard, 2 block tile, 3 circle; other numbers give nullptr.
    QRadioButton* Option1(int index) const { return index >= 1 && index <= 3 ? option1_[index] : nullptr; }

    QLabel* Label1 = nullptr; // the size, "モザイクの大きさ：2ピクセル"
    QLabel* Label2 = nullptr; // モザイクの種類
    QLabel* Label3 = nullptr; // hidden: number of the style button selected last, "1" to "3"

private:
    void HS1_Change(int value);

    std::array<QRadioButton*, 4> option1_{}; // [0] unused
};

} // namespace quirn
