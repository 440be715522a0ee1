// effectoptions.h — parameters of the three configurable effects.
#pragma once

#include "platform/canvas.h"

namespace quirn {

struct EffectOptions {
    int EdgeThreshold = 450;          // 10..900
    ColorValue EdgeLineColor = 0;     // black
    ColorValue EdgeBackColor = 0xFFFFFF; // white
    int MosaicSize = 2;               // 2..24
    int MosaicStyle = 1;              // 1 standard, 2 block tile, 3 circle
    int BrightAmount = 27;            // 3..255
    bool BrightDarker = false;        // the dialog's "1"; brighter = !BrightDarker

    bool operator==(const EffectOptions&) const = default;
};

} // namespace quirn
