// folderwalk.h — the folder keys' walk through the current picture's folder, and the move to the desktop's trash.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quirn {

// A picture of the folder: its path beside the current file and its name (the caption's title).
struct FolderPicture {
    QString path;
    QString name;
};

// The picture files of the current picture's folder in the order the folder keys walk them: names
// compared as text with runs of digits as numbers ("2.jpg" before "10.jpg"), letter case aside;
// only the types Quirn reads. The folder is listed once, when the walk is made.
class FolderWalk {
public:
    // The walk from the file at `current`, which may be gone; none without a current file.
    explicit FolderWalk(const QString& current);

    int size() const { return int(pictures_.size()); }
    // The current file's place in the list, or where it would stand when it is not listed (gone,
    // or of a type the keys skip).
    int place() const { return place_; }
    bool listsCurrent() const { return listsCurrent_; }

    // Where the keys lead: the next picture (the one at the current file's place when that is not
    // listed), the previous one, the first and the last.
    int next() const { return listsCurrent_ ? place_ + 1 : place_; }
    int previous() const { return place_ - 1; }
    int first() const { return 0; }
    int last() const { return size() - 1; }

    // The picture at `index`; nothing outside the list, or when it is the current file itself.
    std::optional<FolderPicture> otherThanCurrent(int index) const;
    // The picture at `index`; nothing outside the list.
    std::optional<FolderPicture> at(int index) const;

private:
    QString current_;
    QStringList pictures_;
    int place_ = 0;
    bool listsCurrent_ = false;
};

// Moves a file to the desktop's trash; false when it stays where it was.
bool moveFileToTrash(const QString& path);

} // namespace quirn
