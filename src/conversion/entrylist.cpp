// entrylist.cpp — packing entries: folders by number, names in blocks of text.
#include "conversion/entrylist.h"

#include <QDir>

#include <algorithm>
#include <cstring>

namespace quirn {

namespace {

// Characters per block of names: large enough that a block holds thousands of names, small enough
// that the unused end of the last one does not matter.
constexpr std::uint32_t kBlockCharacters = 1u << 18;

// The length of a path's folder part, its last separator included (0 when it has none).
qsizetype folderLength(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (path[i] == QLatin1Char('/') || path[i] == QDir::separator())
            return i + 1;
    return 0;
}

} // namespace

EntryList::EntryList(std::initializer_list<ConversionEntry> entries)
{
    for (const ConversionEntry& entry : entries)
        push_back(entry);
}

std::uint32_t EntryList::folderId(const QString& folder)
{
    const auto it = folderIds_.constFind(folder);
    if (it != folderIds_.constEnd())
        return *it;
    const auto id = std::uint32_t(folders_.size());
    folders_.push_back(folder);
    folderIds_.insert(folder, id);
    return id;
}

EntryList::Text EntryList::store(QStringView text)
{
    const auto length = std::uint32_t(text.size());
    if (length == 0)
        return {};
    if (blocks_.empty() || lastBlockSize_ - lastBlockUsed_ < length) {
        // A name longer than a block (a damaged list line) gets a block of its own size.
        lastBlockSize_ = std::max(kBlockCharacters, length);
        // Not zeroed: a block's pages become resident only as names are written into them, so a run
        // of a few files costs a few pages, not the block.
        blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(lastBlockSize_));
        lastBlockUsed_ = 0;
    }
    const Text stored{std::uint32_t(blocks_.size() - 1), lastBlockUsed_, length};
    std::memcpy(blocks_.back().get() + lastBlockUsed_, text.utf16(), length * sizeof(char16_t));
    lastBlockUsed_ += length;
    return stored;
}

QString EntryList::text(Text t) const
{
    if (t.length == 0)
        return {};
    return QString(reinterpret_cast<const QChar*>(blocks_[t.block].get() + t.offset), qsizetype(t.length));
}

void EntryList::push_back(const ConversionEntry& entry)
{
    const qsizetype cut = folderLength(entry.path);
    Packed packed{};
    packed.folder = folderId(entry.path.left(cut));
    packed.name = store(QStringView(entry.path).mid(cut));
    // Most titles are the source's own file name: they share its characters.
    packed.title = QStringView(entry.path).mid(cut) == entry.title ? packed.name : store(entry.title);
    packed.subfolder = folderId(entry.subfolder);
    const qint64 index = qint64(entries_.size());
    const qint64 ordinal = entry.ordinal < 0 ? index : entry.ordinal;
    if (!ordinalsKept_ && ordinal != index) {
        ordinals_.resize(entries_.size());
        for (std::size_t i = 0; i < ordinals_.size(); ++i)
            ordinals_[i] = qint64(i);
        ordinalsKept_ = true;
    }
    if (ordinalsKept_)
        ordinals_.push_back(ordinal);
    entries_.push_back(packed);
}

ConversionEntry EntryList::operator[](std::size_t index) const
{
    const Packed& packed = entries_[index];
    return {folders_[qsizetype(packed.folder)] + text(packed.name), text(packed.title), folders_[qsizetype(packed.subfolder)],
            ordinalOf(index)};
}

} // namespace quirn
