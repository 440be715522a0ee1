// rowpages.h — memory a decoder renders a picture's rows into, whose pages are given back once their rows are handed on.
#pragma once

#include <QtGlobal>

#include <cstddef>

namespace quirn {

// Anonymous memory for a whole picture's rows, taken page by page only as rows are written. Rows the
// reader has handed on are given back with release(), so a decoder that writes top to bottom holds
// a few rows of it at a time rather than the picture.
class RowPages {
public:
    explicit RowPages(std::size_t bytes);
    ~RowPages();
    RowPages(const RowPages&) = delete;
    RowPages& operator=(const RowPages&) = delete;

    // nullptr when the memory could not be reserved.
    uchar* data() const { return data_; }
    // Gives back the whole pages below `end` bytes (their rows are read and never written again).
    void release(std::size_t end);

private:
    uchar* data_ = nullptr;
    std::size_t bytes_ = 0;
    std::size_t released_ = 0;
};

} // namespace quirn
