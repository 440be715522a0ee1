// batchsettings.h — the batch settings dialog's state as a value: formats, clash policy, filter, encoders, destination.
#pragma once

#include <QString>

#include "effects/effectoptions.h"

namespace quirn {

struct BatchSettings {
    QString BmpTo = QStringLiteral("JPEG");  // "JPEG", "PNG"
    QString JpegTo = QStringLiteral("BMP");  // "BMP", "PNG", "再圧縮"
    QString PngTo = QStringLiteral("BMP");   // "BMP", "JPEG", "再圧縮"
    QString OtherTo = QStringLiteral("BMP"); // "BMP", "JPEG", "PNG"
    QString OnExisting = QStringLiteral("上書き保存する");
    bool DeleteSource = false;
    bool Progressive = false;
    QString Filter = filter::None;
    int Quality = 80;   // 1..100
    int PngLevel = 0;   // 0 standard, 1 speed first, 2 ratio first
    bool SameFolder = true;
    QString DestFolder;
};

namespace onexisting {
inline const QString Overwrite = QStringLiteral("上書き保存する");
inline const QString Rename = QStringLiteral("名前を変えて保存する");
inline const QString Skip = QStringLiteral("保存しない");
} // namespace onexisting

inline const QString kRecompress = QStringLiteral("再圧縮");

} // namespace quirn
