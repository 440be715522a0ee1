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

// Writes `bytes` into a temporary file beside `path` and replaces `path` only when all of it is
// written; a failure leaves an existing file intact. Returns false on failure.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace quirn
