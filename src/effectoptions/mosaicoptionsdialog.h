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

    // MosaicSize and MosaicStyle.
    void writeTo(EffectOptions& options) const override;
    bool setEffectOptions(const EffectOptions& options) override;

    // The button of a style: 1 standard, 2 block tile, 3 circle; other numbers give nullptr.
    QRadioButton* styleButton(int style) const;

    QLabel* sizeLabel = nullptr; // the size, "モザイクの大きさ：2ピクセル"
    QScrollBar* sizeSlider = nullptr;
    QLabel* styleCaption = nullptr; // モザイクの種類

private:
    static constexpr int kStyles = 3;

    void showSize();
    void showValues();

    std::array<QRadioButton*, kStyles> styleButtons_{}; // [style - 1]
    int size_ = 0;
    int style_ = 1;
};

} // namespace quirn
