// settingsfile.h — config.ini between the dialogs' controls and the program folder.
#pragma once

#include <QString>

#include "conversion/configfile.h"

namespace quirn {

class Application;

// The values the controls of the save and batch dialogs and the main window's recent list hold now.
StoredSettings collectSettings(Application& app);

// Applies a reading through the controls, in file order, so the dialogs' own handlers run. Stops
// after reading.goodLines, or earlier when a control refuses a value; returns the lines applied.
int applySettings(Application& app, const ConfigReading& reading);

// Reads config.ini and applies it; a file that is missing or cannot be read changes nothing.
int readSettingsFile(Application& app);

// Writes the 31 lines to config.ini through a temporary file, so a failure part-way leaves the
// previous file whole. False when nothing could be written.
bool writeSettingsFile(Application& app);

} // namespace quirn
