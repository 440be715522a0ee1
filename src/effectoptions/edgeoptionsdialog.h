// edgeoptionsdialog.h — The edge extraction option dialog: threshold, line colour and background colour.
#pragma once

#include <array>

#include "effectoptions/optiondialog.h"

namespace quirn {

// The edge extraction option dialog "エッジオプション".
class EdgeOptionsDialog : public OptionDialog {
    Q_OBJECT
public:
    explicit EdgeOptionsDialog(Services& services);

    // Label5(0) holds the line colour, Label5(1) the background colour, as their back colours.
    ColorSwatch* Label5(int index) const { return index == 0 || index == 1 ? label5_[index] : nullptr; }

    QLabel* Label1 = nullptr; // 輪郭の太さ
    QLabel* Label2 = nullptr; // 太い
    QLabel* Label3 = nullptr; // 細い
    QLabel* Label4 = nullptr; // 輪郭線
    QLabel* Label6 = nullptr; // 背景

private:
    void Label5_Click(int index);

    std::array<ColorSwatch*, 2> label5_{};
};

} // namespace quirn
