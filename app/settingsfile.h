// settingsfile.h — config.ini between the settings value and the program folder.
#pragma once

#include <QString>

#include "app/settings.h"
#include "conversion/configfile.h"

namespace quirn {

class Application;

// The 31 lines that hold `settings`.
StoredSettings storedSettings(const Settings& settings);

// Takes a reading into `settings` in file order. Stops after reading.goodLines, or earlier at a value
// its dialog could not show (a quality or mode out of range, a format its list does not hold);
// returns the lines taken.
int applyReading(Settings& settings, const ConfigReading& reading);

// Reads config.ini into the application's settings; a file that is missing or cannot be read changes
// nothing. The newer settings are quirn.ini's (extrasettingsfile.h).
int readSettingsFile(Application& app);

// Writes the 31 lines to config.ini through a temporary file, so a failure part-way leaves the
// previous file whole. False when nothing could be written.
bool writeSettingsFile(Application& app);

} // namespace quirn
