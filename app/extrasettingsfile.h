// extrasettingsfile.h — quirn.ini beside config.ini: the settings config.ini's 31 lines have no room for.
#pragma once

#include <QString>

namespace quirn {

class Application;

// quirn.ini in the folder config.ini is read from (`forWriting`: written to). INI text; each part
// of the program has a section of its own, and keys it does not know are kept as they are.
QString extraSettingsPath(const QString& programFolder, bool forWriting);

// [viewer] zoom=fit|real: the main window's zoom mode. A missing file, section or key, or a value
// not known, leaves the setting as it is.
void readExtraSettingsFile(Application& app);
// False when the file could not be written; the previous file is then left whole.
bool writeExtraSettingsFile(Application& app);

} // namespace quirn
