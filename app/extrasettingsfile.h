// extrasettingsfile.h — quirn.ini, the second settings file beside config.ini, between the settings
// value and the disk: the settings config.ini has no lines for.
#pragma once

#include "conversion/inifile.h"

namespace quirn {

class Application;

// Takes quirn.ini's values into the application's settings. A missing or unreadable file, an unknown
// key or a bad value changes nothing of the settings concerned.
void readExtraSettingsFile(Application& app);

// Writes the application's values into quirn.ini through a temporary file, keeping every section and
// key this version does not write. False when nothing could be written.
bool writeExtraSettingsFile(Application& app);

} // namespace quirn
