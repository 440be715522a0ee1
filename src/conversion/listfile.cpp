// listfile.cpp — encoding and decoding of batch list files.
#include "conversion/listfile.h"

#include <QFile>
#include <QStringList>

#include "platform/files.h"

namespace quirn {

QByteArray encodeListFile(const QList<ListEntry>& entries)
{
    QStringList lines;
    lines.reserve(entries.size() * 2);
    for (const ListEntry& e : entries)
        lines << e.path << e.title;
    return crlfText(lines);
}

ListFileData decodeListFile(const QByteArray& bytes)
{
    const QStringList lines = splitLines(bytes);
    ListFileData data;
    data.entries.reserve(lines.size() / 2);
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
        data.entries.push_back({lines[i], lines[i + 1]});
    data.loneLastLine = lines.size() % 2 != 0;
    return data;
}

bool writeListFile(const QString& path, const QList<ListEntry>& entries)
{
    return replaceFile(path, encodeListFile(entries));
}

std::optional<ListFileData> readListFile(const QString& path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decodeListFile(bytes);
}

} // namespace quirn
