// settingsfile.h — config.ini between the settings value and the program folder.
#pragma once

#include <QString>

#include "app/settings.h"
#include "conversion/configfile.h"
#include "conversion/extrasettings.h"

namespace quirn {

class Application;

// The 31 lines that hold `settings`.
StoredSettings storedSettings(const Settings& settings);

// Takes a reading into `settings` in file order. Stops after reading.goodLines, or earlier at a value
// its dialog could not show (a quality or mode out of range, a format its list does not hold);
// returns the lines taken.
int applyReading(Settings& settings, const ConfigReading& reading);

// The settings newer than config.ini's lines, from and into the second file's values: the batch
// settings' share (extrasettings.h) and, in section "save", the save dialog's WebP and AVIF choices.
void applyExtraValues(Settings& settings, const ExtraValues& values);
void storeExtraValues(const Settings& settings, ExtraValues& values);

// Reads config.ini (and the second file beside it) into the application's settings; a file that is missing or cannot be read changes
// nothing.
int readSettingsFile(Application& app);

// Writes the 31 lines to config.ini through a temporary file, so a failure part-way leaves the
// previous file whole, then the second file when it exists or a newer setting differs from its
// default. False when nothing could be written.
bool writeSettingsFile(Application& app);

} // namespace quirn
