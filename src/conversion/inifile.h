// inifile.h — quirn.ini, the settings file beside config.ini for everything newer than its 31 lines:
// an INI text of [sections] and key=value lines, read and rewritten without losing what others keep.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include "conversion/batchsettings.h"
#include "conversion/configfile.h"

namespace quirn {

// The lines of an INI text. Values are replaced where they stand and new keys go to the end of their
// section, so keys and sections this version does not know survive a rewrite; comments (; or #) and
// blank lines stay too. Section and key names compare ignoring letter case. UTF-8, LF line ends.
class IniDocument {
public:
    static IniDocument parse(const QByteArray& bytes);
    std::optional<QString> value(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    QByteArray toBytes() const;

private:
    struct Line {
        QString section; // the section this line belongs to (the header line included)
        QString key;     // empty for headers, comments, blank and unreadable lines
        QString text;    // the whole line as written
    };
    std::vector<Line> lines_;
};

// quirn.ini goes where config.ini goes: beside it in a program folder that takes files, else in the
// user's configuration folder, reading the program folder's copy until the user's own exists.
SettingsLocation extraSettingsLocation(const QString& programFolder);
// The quirn.ini beside a config.ini given by path (quirn-convert --config).
QString extraSettingsBeside(const QString& configPath);

// The [batch] keys: each one that is missing or holds a value the settings dialog could not show
// keeps `base`'s value; the others are taken.
BatchSettings batchSettingsFrom(const IniDocument& ini, BatchSettings base);
void storeBatchSettings(IniDocument& ini, const BatchSettings& settings);

} // namespace quirn
