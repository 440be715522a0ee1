// folderwalk.cpp — the current picture's folder in reading order, and a trash move that never misplaces the file.
#include "viewer/folderwalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>

#include "conversion/folderlisting.h"

namespace quirn {

namespace {

// File names as a person reads them: runs of digits compare as numbers, the rest as text with
// letter case aside; names equal so far fall back to the plain comparison, so the order is total.
bool naturalLess(const QString& a, const QString& b)
{
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            int ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Leading zeros aside, the longer run is the larger number; equal lengths compare digit by digit.
            int si = i, sj = j;
            while (si < ei - 1 && a[si] == QLatin1Char('0'))
                ++si;
            while (sj < ej - 1 && b[sj] == QLatin1Char('0'))
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj;
            const int c = QStringView(a).mid(si, ei - si).compare(QStringView(b).mid(sj, ej - sj));
            if (c != 0)
                return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    return a < b;
}

} // namespace

FolderWalk::FolderWalk(const QString& current) : current_(current)
{
    if (current_.isEmpty())
        return;
    pictures_ = pictureFilesIn(QFileInfo(current_).absolutePath());
    std::sort(pictures_.begin(), pictures_.end(), naturalLess);
    const QString name = QFileInfo(current_).fileName();
    const int at = int(pictures_.indexOf(name));
    listsCurrent_ = at >= 0;
    place_ = listsCurrent_ ? at
                           : int(std::lower_bound(pictures_.begin(), pictures_.end(), name, naturalLess) - pictures_.begin());
}

std::optional<FolderPicture> FolderWalk::at(int index) const
{
    if (index < 0 || index >= size())
        return std::nullopt;
    const QString& name = pictures_[index];
    return FolderPicture{QDir::toNativeSeparators(QFileInfo(current_).dir().filePath(name)), name};
}

std::optional<FolderPicture> FolderWalk::otherThanCurrent(int index) const
{
    if (index == place_ && listsCurrent_)
        return std::nullopt;
    return at(index);
}

// Where the trash in the user's data folder cannot be made, the platform's call was seen to put the
// file in "files" under the working folder and call that a success; so that trash is made first, and
// a file that ends up anywhere but an absolute place is put back and the move reported as failed.
bool moveFileToTrash(const QString& path)
{
    const QString root = QStorageInfo(path).rootPath();
    if (!root.isEmpty() && root == QStorageInfo(QDir::homePath()).rootPath()) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (data.isEmpty() || !QDir().mkpath(data + QStringLiteral("/Trash/files"))
            || !QDir().mkpath(data + QStringLiteral("/Trash/info")))
            return false;
    }
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return false;
    if (!inTrash.isEmpty() && QFileInfo(inTrash).isAbsolute())
        return true;
    QFile::rename(inTrash, path);
    return false;
}

} // namespace quirn
