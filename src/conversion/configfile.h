// configfile.h — the 31 lines of config.ini: parsed into values and written back, without windows.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

#include "conversion/batchsettings.h"

namespace quirn {

// Every value config.ini keeps, line by line; the defaults are those in force when no file is read.
struct StoredSettings {
    std::array<bool, 3> SaveFormat{true, false, false}; // lines 1-3: BMP, JPEG, PNG selected
    int SaveQuality = 80;                               // line 4, 1..100
    bool SaveProgressive = false;                       // line 5, 0 or 1
    int SavePngLevel = 0;                               // line 6, 0..2
    std::array<bool, 3> OnExisting{true, false, false}; // lines 7-9: overwrite, rename, skip
    QString BmpTo = QStringLiteral("JPEG");             // lines 10-13
    QString JpegTo = QStringLiteral("BMP");
    QString PngTo = QStringLiteral("BMP");
    QString OtherTo = QStringLiteral("BMP");
    bool DeleteSource = false;                          // line 14
    int BatchQuality = 80;                              // line 15
    bool BatchProgressive = false;                      // line 16
    int BatchPngLevel = 0;                              // line 17
    std::array<bool, 2> SameFolder{true, false};        // lines 18-19: same folder, chosen folder
    QString DestFolder;                                 // line 20
    QString Filter = QStringLiteral("通常");             // line 21
    std::array<QString, 5> RecentPath;                  // lines 22, 24, … 30
    std::array<QString, 5> RecentTitle;                 // lines 23, 25, … 31
};

constexpr int kConfigLines = 31;

// Where config.ini is read from and written to. A program folder that can take a new file keeps it
// (a portable copy, as always). An installed copy in a folder the user cannot write keeps it in the
// user's configuration folder ($XDG_CONFIG_HOME/quirn/config.ini) instead, reading the program
// folder's file, if it has one, until the user's own exists.
struct SettingsLocation {
    QString readPath;
    QString writePath;
};
SettingsLocation settingsLocation(const QString& programFolder);

struct ConfigReading {
    StoredSettings values; // the defaults where a line was not read
    int goodLines = 0;     // lines 1..goodLines were read and valid; reading stopped after them
};

// The words config.ini and the batch settings dialog's lists use for a target: "BMP", "JPEG", "PNG",
// "WebP", "AVIF", "JPEG XL" and "再圧縮".
QString targetName(Target target);
// The words a group's list holds, in list order.
QStringList targetNames(SourceGroup group);
// The target a word of a group's list names; nullopt for a word the list does not hold.
std::optional<Target> targetNamed(const QString& name, SourceGroup group);
// The word lines 10-13 keep for a group's target. Only the targets of the first versions' lists are
// written as themselves, so that any version reads the file; a newer one is written as the group's
// default and kept in the second settings file (inifile.h).
QString configTargetName(Target target, SourceGroup group);
bool configHolds(Target target, SourceGroup group);

// Reads the lines in order and stops at the first missing or invalid one (a flag that is neither
// True/False in any letter case nor a number, a number outside its range, a format or filter that
// its list does not hold). Lines after line 31 are ignored.
ConfigReading parseConfig(const QByteArray& bytes, const StoredSettings& defaults);

// The 31 lines: flags "True"/"False", numbers with one blank before and after, texts as they are,
// each ended by CR LF, in the system's 8-bit encoding.
QByteArray formatConfig(const StoredSettings& settings);

// The batch settings that a reading applies on top of `base`, as the batch settings dialog would
// take them (values of lines past the stop keep `base`).
BatchSettings batchSettingsFrom(const ConfigReading& reading, BatchSettings base);

} // namespace quirn
