// versionbox.h — the version box both windows show from their "バージョン" command.
#pragma once

#include <QString>

class QWidget;

namespace quirn {

class Prompts;

// The version box's text: "Quirn Ver 1.35", " （SP2）" for a revision above 0, then the copyright line.
QString versionText(int major, int minor, int revision);

// Shows the version box of this build over `parent`.
void showVersionBox(Prompts& prompts, QWidget* parent);

} // namespace quirn
