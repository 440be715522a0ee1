// edgeoptionsdialog.h — The edge extraction option dialog: threshold, line colour and background colour.
#pragma once

#include "effectoptions/optiondialog.h"

namespace quirn {

// The edge extraction option dialog "エッジオプション".
class EdgeOptionsDialog : public OptionDialog {
    Q_OBJECT
public:
    explicit EdgeOptionsDialog(Services& services);

    // EdgeThreshold, EdgeLineColor and EdgeBackColor.
    void writeTo(EffectOptions& options) const override;
    bool setEffectOptions(const EffectOptions& options) override;

    QLabel* thicknessCaption = nullptr; // 輪郭の太さ
    QLabel* thickLabel = nullptr;       // 太い, at the slider's low end
    QScrollBar* thresholdSlider = nullptr;
    QLabel* thinLabel = nullptr;        // 細い, at the slider's high end
    QLabel* lineColorCaption = nullptr; // 輪郭線
    ColorSwatch* lineColorSwatch = nullptr;
    QLabel* backColorCaption = nullptr; // 背景
    ColorSwatch* backColorSwatch = nullptr;

private:
    void chooseColor(ColorValue& color, ColorSwatch* swatch);
    void showValues();

    int threshold_ = 0;
    ColorValue lineColor_ = 0;
    ColorValue backColor_ = 0;
};

} // namespace quirn
