// listfile.h — the batch list's file form (*.qlf): a path line and a title line per entry, CR LF.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

class QIODevice;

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

// The lines of a text stream, read a chunk at a time, so that a list of millions of lines is never
// held whole.
class LineReader {
public:
    enum class Ends {
        CrOrLf, // CR LF, LF or CR (list files)
        Lf,     // LF, a CR before it dropped (path lists)
        Nul,    // NUL (path lists written by find -print0)
    };
    explicit LineReader(QIODevice& device, Ends ends, qsizetype chunkBytes = qsizetype(1) << 20);
    // The next line without its end, valid until the next call; nothing at the end of the stream
    // (a last line without an end counts) or once reading failed.
    std::optional<QByteArrayView> next();
    bool failed() const { return failed_; }

private:
    void readMore();

    QIODevice& device_;
    Ends ends_;
    qsizetype chunkBytes_;
    QByteArray buffer_;
    qsizetype start_ = 0;
    qsizetype searched_ = 0; // bytes from start_ on known to hold no line end (a long line read in chunks)
    bool atEnd_ = false;
    bool failed_ = false;
    bool skipLf_ = false; // a CR ended the last line: an LF right after it belongs to it
};

// A list file's entries one at a time, paired as decodeListFile pairs them.
class ListFileReader {
public:
    explicit ListFileReader(QIODevice& device, qsizetype chunkBytes = qsizetype(1) << 20);
    // The next complete pair; nothing at the end of the file or once reading failed.
    std::optional<ListEntry> next();
    bool failed() const { return lines_.failed(); }
    bool loneLastLine() const { return loneLastLine_; }

private:
    LineReader lines_;
    bool loneLastLine_ = false;
};

// Writes through a temporary file, so a failed save leaves an existing list intact.
bool writeListFile(const QString& path, const QList<ListEntry>& entries);
// nullopt when the file cannot be read.
std::optional<ListFileData> readListFile(const QString& path);

} // namespace quirn
