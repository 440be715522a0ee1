// extrasettings.h — the second settings file beside config.ini, for the settings its 31 lines cannot hold.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include "conversion/batchsettings.h"

namespace quirn {

// The file's name; it lives in the folder config.ini is read from and written to.
inline const QString kExtraSettingsName = QStringLiteral("quirn.ini");
QString extraSettingsPath(const QString& configPath);

// "section/key" → value. The file is "[section]" headers and "key=value" lines (UTF-8, LF or CR LF;
// blank lines and lines starting with ';' or '#' are skipped). Unknown keys are kept but not used.
using ExtraValues = QMap<QString, QString>;
ExtraValues parseExtraSettings(const QByteArray& bytes);
QByteArray formatExtraSettings(const ExtraValues& values);

// The batch settings' share, in section "batch": the targets config.ini cannot hold (bmpTo, jpegTo,
// pngTo, otherTo: "WebP" or "AVIF"), webpLossless (true/false) and avifSpeed (0..9). A key that is
// missing or holds a bad value leaves that setting as it is in `base`.
BatchSettings batchSettingsFrom(const ExtraValues& values, BatchSettings base);
// Writes the batch keys of `settings` into `values`: a target only when config.ini cannot hold it
// (removed otherwise), the WebP and AVIF options always.
void storeBatchSettings(const BatchSettings& settings, ExtraValues& values);

} // namespace quirn
