// inifile.h — quirn.ini, the settings file beside config.ini for everything newer than its 31 lines:
// an INI text of [sections] and key=value lines, read and rewritten without losing what others keep.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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
    // Every line of the key gets the value (a key given twice would otherwise keep its old value,
    // as the last one counts).
    void setValue(const QString& section, const QString& key, const QString& value);
    void removeValue(const QString& section, const QString& key);
    // The sections' names in the order they first appear, and a section removed with its header.
    QStringList sections() const;
    void removeSection(const QString& section);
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

// The writers' choices in `section` of quirn.ini, one key per format option (FormatRow::options): a
// switch "true" or "false", a number within its range. A key missing or out of range keeps base's.
EncoderChoices encoderChoicesFrom(const IniDocument& ini, const QString& section, EncoderChoices base);
// Stores them there: a key goes in once its choice leaves the default, and is kept up to date from then on.
void storeEncoderChoices(IniDocument& ini, const QString& section, const EncoderChoices& choices);

// The [batch] keys: the targets config.ini cannot hold (bmpTo, jpegTo, pngTo, otherTo: "WebP",
// "AVIF" or "JPEG XL"), webpLossless, avifSpeed, jxlLossless, jxlEffort, the resize and orientation keys, colour
// ("auto", "srgb", "keep"), the size limit (limitSize true/false, maxSize as --max-size takes it: "500K"),
// keepDates, stripLocation, fill (true/false), anchor (as --anchor takes it: "top-left"), moreSizes (the
// sizes written beside the first, as --resize lists them after it: "800,320"; empty for none), nameTemplate
// (as --name takes it; empty for none) and startNumber. Each one that is missing or
// holds a value the settings dialog could not show keeps `base`'s value; the others are taken.
BatchSettings batchSettingsFrom(const IniDocument& ini, BatchSettings base);
// A target key is there only while config.ini cannot hold the target; the other keys once their
// setting leaves the default, kept up to date from then on.
void storeBatchSettings(IniDocument& ini, const BatchSettings& settings);

// Presets: named sets of the batch settings the settings dialog shows, each in a section of its own,
// [preset 1], [preset 2] …, whose name= holds the name (with %, control characters and the spaces at its
// ends written as %XX, so that any name reads back as it was given) and which holds every setting's key,
// defaults included, so that a preset keeps its meaning when a later version changes a default. The
// settings quirn-convert alone sets (--keep-metadata, --lossless-turn, --trim) are not part of one.
// Names compare exactly; the names in file order.
QStringList presetNames(const IniDocument& ini);
// The preset `name` over `base` (a key missing or holding a value the dialog could not show keeps base's);
// nullopt when there is no such preset.
std::optional<BatchSettings> presetFrom(const IniDocument& ini, const QString& name, BatchSettings base);
// Stores the preset, replacing one of the same name where it stands.
void storePreset(IniDocument& ini, const QString& name, const BatchSettings& settings);
void removePreset(IniDocument& ini, const QString& name);
// A name a preset may have: not empty, not blank, and without control characters.
bool isPresetName(const QString& name);

// The file at `path` (an empty document when it is missing, unreadable or implausibly large).
IniDocument readIniFile(const QString& path);
// Writes the document to `path` through a temporary file, making its folder if need be. False when nothing
// could be written.
bool writeIniFile(const QString& path, const IniDocument& ini);

} // namespace quirn
