// fuzz_pngrows.cpp — the fast PNG row reader on arbitrary bytes held in memory, every row it gives.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pngrows/pngrows.h"

namespace {

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
};

extern "C" std::size_t readInput(void* context, std::uint8_t* buffer, std::size_t size)
{
    auto* input = static_cast<Input*>(context);
    const std::size_t n = std::min(size, input->size - input->at);
    std::memcpy(buffer, input->data + input->at, n);
    input->at += n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The caller checks the signature; the bytes after it are what the reader sees.
    Input input {data, size, std::min<std::size_t>(size, 8)};
    PngRows* rows = png_rows_new(readInput, &input);
    if (!rows)
        return 0;
    PngRowsInfo info {};
    if (png_rows_start(rows, &info) == PNG_ROWS_OK && png_rows_gives_bgrx(&info)
        && std::uint64_t(info.width) * info.height <= (std::uint64_t(1) << 24)) {
        std::vector<std::uint32_t> row(info.width);
        std::uint32_t sum = 0;
        std::uint32_t y = 0;
        for (; y < info.height; ++y) {
            if (png_rows_next_bgrx(rows, reinterpret_cast<std::uint8_t*>(row.data())) != PNG_ROWS_OK)
                break;
            for (const std::uint32_t v : row)
                sum += v;
        }
        if (y == info.height)
            png_rows_finish(rows);
        volatile std::uint32_t keep = sum;
        (void)keep;
    }
    png_rows_free(rows);
    return 0;
}
