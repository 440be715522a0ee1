// listfile.cpp — encoding and decoding of batch list files.
#include "conversion/listfile.h"

#include <QBuffer>
#include <QFile>
#include <QStringList>

#include <algorithm>

#include "platform/files.h"

namespace quirn {

// Each entry gives two lines, its path first and its title second, so the decoder can pair lines
// in order; two entries make four lines.
QByteArray encodeListFile(const QList<ListEntry>& entries)
{
    QStringList lines;
    lines.reserve(entries.size() * 2);
    for (const ListEntry& e : entries)
        lines << e.path << e.title;
    return crlfText(lines);
}

// The chunk size is held at one byte or more, so readMore always asks the device for data; a
// request for zero bytes would read nothing and look like the end of the stream.
LineReader::LineReader(QIODevice& device, Ends ends, qsizetype chunkBytes)
    : device_(device), ends_(ends), chunkBytes_(std::max<qsizetype>(1, chunkBytes))
{
}

void LineReader::readMore()
{
    // Bytes already returned are dropped before the buffer grows, so it holds only the unfinished
    // line plus the new chunk; this is why a view from next() lasts only until the next call.
    buffer_.remove(0, start_);
    start_ = 0;
    const qsizetype had = buffer_.size();
    buffer_.resize(had + chunkBytes_);
    const qint64 got = device_.read(buffer_.data() + had, chunkBytes_);
    // The buffer shrinks back to what was really read; a negative result adds no bytes.
    buffer_.resize(had + std::max<qsizetype>(0, qsizetype(got)));
    if (got <= 0) {
        atEnd_ = true;
        failed_ = got < 0;
    }
}

std::optional<QByteArrayView> LineReader::next()
{
    for (;;) {
        // A CR may end one chunk while its LF starts the next: the check waits until a byte past
        // the CR is present. For example, "a\r" then "\nb" gives "a", drops the LF, then gives
        // "b".
        if (skipLf_ && start_ < buffer_.size()) {
            if (buffer_[start_] == '\n')
                ++start_;
            skipLf_ = false;
        }
        if (!skipLf_) {
            const char* from = buffer_.constData() + start_;
            const char* to = buffer_.constData() + buffer_.size();
            // The search resumes past the bytes already scanned, so a line spread over many chunks
            // is not searched again from its start on each read.
            const char* end = ends_ == Ends::CrOrLf
                                  ? std::find_if(from + searched_, to, [](char c) { return c == '\r' || c == '\n'; })
                                  : std::find(from + searched_, to, ends_ == Ends::Nul ? '\0' : '\n');
            if (end != to) {
                QByteArrayView line(from, end - from);
                if (ends_ == Ends::Lf && line.endsWith('\r'))
                    line.chop(1);
                skipLf_ = *end == '\r';
                start_ = end + 1 - buffer_.constData();
                searched_ = 0;
                return line;
            }
            // This offset stays valid across readMore, because readMore moves start_ to 0 and
            // removes exactly the bytes before it.
            searched_ = to - from;
        }
        if (atEnd_) {
            // After a failed read, bytes left over give nothing. With nothing left, a stream that
            // ends with a line end gives no extra empty line.
            if (failed_ || start_ >= buffer_.size())
                return std::nullopt;
            QByteArrayView line(buffer_.constData() + start_, buffer_.size() - start_);
            if (ends_ == Ends::Lf && line.endsWith('\r'))
                line.chop(1);
            start_ = buffer_.size();
            searched_ = 0;
            return line;
        }
        readMore();
    }
}

ListFileReader::ListFileReader(QIODevice& device, qsizetype chunkBytes) : lines_(device, LineReader::Ends::CrOrLf, chunkBytes)
{
}

std::optional<ListEntry> ListFileReader::next()
{
    const std::optional<QByteArrayView> pathLine = lines_.next();
    if (!pathLine)
        return std::nullopt;
    ListEntry entry{fromSystem8Bit(pathLine->toByteArray()), {}};
    const std::optional<QByteArrayView> titleLine = lines_.next();
    if (!titleLine) {
        // Set only when the stream ended cleanly: a path line whose title was lost to a read error
        // does not count.
        loneLastLine_ = !lines_.failed();
        return std::nullopt;
    }
    entry.title = fromSystem8Bit(titleLine->toByteArray());
    return entry;
}

// The pairs of a list file's bytes; nothing when reading them failed.
static std::optional<ListFileData> readPairs(QIODevice& device)
{
    ListFileReader reader(device);
    ListFileData data;
    while (std::optional<ListEntry> entry = reader.next())
        data.entries.push_back(std::move(*entry));
    // A read error drops every pair read so far; the caller gets nothing rather than part of the
    // list.
    if (reader.failed())
        return std::nullopt;
    data.loneLastLine = reader.loneLastLine();
    return data;
}

ListFileData decodeListFile(const QByteArray& bytes)
{
    // QBuffer takes a pointer to a non-const QByteArray, so it is given a local copy of the bytes.
    QByteArray shared = bytes; // the buffer only reads it
    QBuffer buffer(&shared);
    buffer.open(QIODevice::ReadOnly);
    return readPairs(buffer).value_or(ListFileData{});
}

bool writeListFile(const QString& path, const QList<ListEntry>& entries)
{
    return replaceFile(path, encodeListFile(entries));
}

std::optional<ListFileData> readListFile(const QString& path)
{
    QFile file;
    // A path that openRegularFile does not open gives nullopt, as a read error does.
    if (!openRegularFile(file, path))
        return std::nullopt;
    return readPairs(file);
}

} // namespace quirn
