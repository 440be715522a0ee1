// rowpages.cpp — anonymous mappings, and pages given back with madvise.
#include "platform/rowpages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace quirn {

RowPages::RowPages(std::size_t bytes) : bytes_(bytes)
{
    // MAP_NORESERVE reserves no swap up front, so pages are taken only as rows are first written.
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    data_ = p == MAP_FAILED ? nullptr : static_cast<uchar*>(p);
}

RowPages::~RowPages()
{
    if (data_)
        munmap(data_, bytes_);
}

void RowPages::release(std::size_t end)
{
    static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    // Rounds down to a whole page, e.g. with 4096-byte pages end 10000 gives 8192, so a page still
    // holding later bytes stays.
    const std::size_t upTo = end / page * page;
    // released_ only grows: a smaller end than before gives nothing back twice.
    if (upTo > released_) {
        madvise(data_ + released_, upTo - released_, MADV_DONTNEED);
        released_ = upTo;
    }
}

} // namespace quirn
