// files.h — existence tests, program-folder paths, 8-bit text with CR LF, and whole-file replacement.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace quirn {

// A regular file at `path`, hidden or not (folders do not count). Every test that guards a write
// relies on it: a hidden file written over is as lost as any other. Folder listings skip hidden
// files on their own.
bool fileExists(const QString& path);
// An existing folder.
bool folderExists(const QString& path);
// The separator to put between `folder` and a name: none when the folder already ends with one
// (a root such as "C:\" or "/"), else the platform's separator.
QString pathSep(const QString& folder);
QString inFolder(const QString& folder, const QString& name);
// Characters after the last separator; the whole text when it has none.
QString fileTitle(const QString& path);

// Opens `path` for reading only when it is an ordinary file. A FIFO, device or folder is refused at
// once: opening a FIFO for reading would wait for a writer, forever if none comes.
bool openRegularFile(QFile& file, const QString& path);

// Text in the system's 8-bit encoding (the ANSI code page on Windows, UTF-8 elsewhere).
QByteArray toSystem8Bit(const QString& text);
QString fromSystem8Bit(const QByteArray& bytes);
// Lines joined with CR LF after each, encoded in the system's 8-bit encoding.
QByteArray crlfText(const QStringList& lines);
// Splits a text file's bytes into lines (CR LF, LF or CR), without a trailing empty line.
QStringList splitLines(const QByteArray& bytes);

// A file written under a hidden temporary name beside its target (".quirn-XXXXXXXX.tmp") and renamed
// over the target only once complete, so a write that fails or is abandoned leaves an existing file
// intact. Every failure keeps the system's error number (errno), so that callers can tell a full
// disk from a folder that may not be written.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile() { abandon(); }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file in the folder of `target`.
    bool create(const QString& target);
    // Appends `size` bytes.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Writes `size` bytes at `offset` from the file's start.
    bool writeAt(qint64 offset, const char* data, qint64 size);
    // Puts the bytes on the disk and renames the file to `target`, in the folder given to create();
    // a file there is replaced and keeps its permissions. The file is spent afterwards either way.
    bool commit(const QString& target);
    // Removes the temporary file, if any.
    void abandon();
    bool isOpen() const { return file_.isOpen(); }
    // The errno of the last failure; EIO where the system gave none.
    int error() const { return error_; }

private:
    bool fail(int error);

    QFile file_;
    int error_ = 0;
};

// Writes `bytes` into a temporary file beside `path` and replaces `path` only when all of it is
// written; a failure leaves an existing file intact. Returns false on failure.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace quirn
