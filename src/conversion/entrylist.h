// entrylist.h — a run's entries held compactly: each folder stored once, names packed into shared blocks.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace quirn {

struct ConversionEntry {
    QString path;  // the source
    QString title; // the file name an output in the destination folder takes
    // A folder under the destination folder that takes this entry's output (a walked folder tree
    // mirrored there), relative, made when needed; empty for the destination folder itself.
    QString subfolder = {};
    // The entry's place in the whole list, counting from 0, which a shard's entries keep (a name
    // template numbers by it); -1 for its place in this list.
    qint64 ordinal = -1;
};

// The entries of a run in list order. A list of millions of photos names a few thousand folders, so
// an entry keeps its folder as a number and its file name (and a title other than that name) in a
// shared block of text: about 32 bytes and the name's characters, where separate strings would take
// several hundred. Entries are read back as ConversionEntry values, exactly as they were added.
class EntryList {
public:
    EntryList() = default;
    EntryList(std::initializer_list<ConversionEntry> entries);
    EntryList(EntryList&&) noexcept = default;
    EntryList& operator=(EntryList&&) noexcept = default;

    void push_back(const ConversionEntry& entry);
    // The entry's place in the whole list: its ordinal, or its index when it was given none.
    qint64 ordinalOf(std::size_t index) const
    {
        return ordinalsKept_ ? ordinals_[index] : qint64(index);
    }
    void reserve(std::size_t count) { entries_.reserve(count); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    ConversionEntry operator[](std::size_t index) const;

private:
    struct Text {
        std::uint32_t block = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Packed {
        std::uint32_t folder; // the path up to its last separator, that separator included
        Text name;            // the rest of the path
        Text title;
        std::uint32_t subfolder;
    };

    std::uint32_t folderId(const QString& folder);
    Text store(QStringView text);
    QString text(Text t) const;

    std::vector<Packed> entries_;
    std::vector<qint64> ordinals_; // only once an entry's ordinal is not its index (a shard's entries)
    bool ordinalsKept_ = false;
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    std::uint32_t lastBlockUsed_ = 0;
    std::uint32_t lastBlockSize_ = 0;
    QStringList folders_{QString()}; // number 0 is the empty text
    QHash<QString, std::uint32_t> folderIds_{{QString(), 0u}};
};

} // namespace quirn
