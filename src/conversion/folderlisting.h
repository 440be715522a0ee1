// folderlisting.h — the picture files of one folder, as the folder import and the converter take them.
#pragma once

#include <QString>
#include <QStringList>

namespace quirn {

// The picture files a folder holds: ordinary (not hidden) files with the extension of a readable
// format (formats.h) in any letter case, sorted by name.
QStringList pictureFilesIn(const QString& folder);

} // namespace quirn
