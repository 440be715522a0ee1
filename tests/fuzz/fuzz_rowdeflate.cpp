// fuzz_rowdeflate.cpp — the run-length deflate on arbitrary bytes: zlib inflates them back, and the
// stream is the same however the input is split between calls.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <zlib.h>

#include "pngrows/rowdeflate.h"

namespace {

extern "C" int collect(void* context, const uint8_t* data, size_t size)
{
    if (size > ROW_DEFLATE_PIECE)
        std::abort();
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), data, data + size);
    return 1;
}

std::vector<uint8_t> compress(const uint8_t* data, std::size_t size, std::size_t piece)
{
    std::vector<uint8_t> out;
    RowDeflate* stream = row_deflate_new(collect, &out);
    if (!stream)
        std::abort();
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(piece, size - at);
        if (!row_deflate_write(stream, data + at, n, at + n == size))
            std::abort();
        at += n;
    } while (at < size);
    row_deflate_free(stream);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // The first byte picks the piece size and, by its lowest bit, whether the input is repeated
    // over several 64 KiB blocks, so that runs and block headers meet block edges.
    if (size < 1)
        return 0;
    const std::size_t piece = 1 + std::size_t(data[0]) * 97;
    std::vector<uint8_t> input;
    const std::size_t copies = (data[0] & 1) && size > 1 ? 1 + 150000 / size : 1;
    for (std::size_t c = 0; c < copies; ++c)
        input.insert(input.end(), data + 1, data + size);
    const std::vector<uint8_t> whole = compress(input.data(), input.size(), input.size() + 1);
    if (compress(input.data(), input.size(), piece) != whole)
        std::abort();
    std::vector<uint8_t> inflated(input.size() + 1);
    uLongf inflatedSize = uLongf(inflated.size());
    if (uncompress(inflated.data(), &inflatedSize, whole.data(), uLong(whole.size())) != Z_OK
        || inflatedSize != input.size() || !std::equal(input.begin(), input.end(), inflated.begin()))
        std::abort();
    return 0;
}
