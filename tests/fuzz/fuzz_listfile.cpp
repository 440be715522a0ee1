// fuzz_listfile.cpp — the batch list reader on arbitrary bytes; its pairs must survive a write and a read.
#include "fuzzinput.h"
#include "conversion/listfile.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    quirn::fuzz::application();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const quirn::ListFileData first = quirn::decodeListFile(bytes);
    // Every entry must be backed by about two input bytes: 5 bytes allow at most 3 entries, since
    // 3 * 2 is not above 6.
    if (first.entries.size() * 2 > bytes.size() + 1)
        std::abort();
    const QByteArray written = quirn::encodeListFile(first.entries);
    const quirn::ListFileData second = quirn::decodeListFile(written);
    // Reading what was written must give the same entries with no lone last line, and an empty
    // list must write nothing.
    if (second.entries != first.entries || second.loneLastLine || (first.entries.isEmpty() && !written.isEmpty())) {
        std::fprintf(stderr, "list round trip differs (%lld then %lld entries)\n", qlonglong(first.entries.size()),
                     qlonglong(second.entries.size()));
        std::abort();
    }
    return 0;
}
