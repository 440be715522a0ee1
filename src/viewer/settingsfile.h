// settingsfile.h — config.ini between the dialogs' controls and the program folder; the version box.
#pragma once

#include <QString>

#include "conversion/configfile.h"

class QWidget;

namespace quirn {

class Forms;

// The values the controls of the save and batch dialogs and the main window's recent list hold now.
StoredSettings collectSettings(Forms& forms);

// Applies a reading through the controls, in file order, so the dialogs' own handlers run. Stops
// after reading.goodLines, or earlier when a control refuses a value; returns the lines applied.
int applySettings(Forms& forms, const ConfigReading& reading);

// Reads config.ini and applies it; a file that is missing or cannot be read changes nothing.
int readSettingsFile(Forms& forms);

// Writes the 31 lines to config.ini through a temporary file, so a failure part-way leaves the
// previous file whole. False when nothing could be written.
bool writeSettingsFile(Forms& forms);

// The version box's text: "Quirn Ver 1.35", " （SP2）" for a revision above 0, then the copyright line.
QString versionText(int major, int minor, int revision);

// Shows the version box of this build over `parent`.
void showVersionBox(Forms& forms, QWidget* parent);

} // namespace quirn
