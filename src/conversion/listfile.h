// listfile.h — the batch list's file form (*.qlf): a path line and a title line per entry, CR LF.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quirn {

struct ListEntry {
    QString path;  // the full path as the list shows it
    QString title; // the file name the conversion writes under
    bool operator==(const ListEntry&) const = default;
};

struct ListFileData {
    QList<ListEntry> entries; // the complete pairs, in file order
    bool loneLastLine = false; // the file ended with a path line that has no title line (ignored)
};

// The bytes of a list file: for each entry its path and its title, each ended by CR LF, in the
// system's 8-bit encoding. An empty list gives no bytes.
QByteArray encodeListFile(const QList<ListEntry>& entries);
// Splits the bytes into lines (CR LF, LF or CR) and pairs them; never fails.
ListFileData decodeListFile(const QByteArray& bytes);

// Writes through a temporary file, so a failed save leaves an existing list intact.
bool writeListFile(const QString& path, const QList<ListEntry>& entries);
// nullopt when the file cannot be read.
std::optional<ListFileData> readListFile(const QString& path);

} // namespace quirn
