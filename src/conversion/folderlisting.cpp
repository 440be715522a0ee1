// folderlisting.cpp — the picture files of one folder.
#include "conversion/folderlisting.h"

#include <QDir>

#include "conversion/formats.h"
#include "platform/files.h"

namespace quirn {

QStringList pictureFilesIn(const QString& folder)
{
    QDir dir(folder);
    // An empty folder string is turned away here, since QDir would otherwise take it as the
    // current directory.
    if (folder.isEmpty() || !dir.exists())
        return {};
    dir.setNameFilters(readableNamePatterns());
    dir.setFilter(QDir::Files | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    QStringList names;
    // A name matched by the patterns is kept only when fileExists accepts its full path.
    for (const QString& name : dir.entryList())
        if (fileExists(dir.filePath(name)))
            names << name;
    return names;
}

} // namespace quirn
