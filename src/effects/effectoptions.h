// effectoptions.h — parameters of the three configurable effects, and the filter display names.
#pragma once

#include <QString>
#include <QStringList>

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

// Filter display names, as the menus, the batch settings and config.ini hold them.
namespace filter {
inline const QString None = QStringLiteral("通常");
inline const QString Edge = QStringLiteral("輪郭抽出");
inline const QString Emboss = QStringLiteral("エンボス");
inline const QString Gray = QStringLiteral("グレースケール");
inline const QString Bright = QStringLiteral("輝度");
inline const QString Negative = QStringLiteral("ネガ反転");
inline const QString Mosaic = QStringLiteral("モザイク");
inline const QString Sepia = QStringLiteral("セピア風");
inline const QString Cobalt = QStringLiteral("コバルトブルー");
// In the order of the batch settings' filter list.
inline QStringList all() { return {None, Edge, Emboss, Gray, Bright, Negative, Mosaic, Sepia, Cobalt}; }
} // namespace filter

} // namespace quirn
