// fuzz_loadpng.cpp — the PNG loader and the codec library's reader on arbitrary bytes.
#include "fuzzinput.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/pngfile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    quirn::fuzz::application();
    if (!quirn::CodecLibrary::instance().load(QStringLiteral(QUIRN_FUZZ_PROGRAM_DIR)))
        return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The loader sizes the canvas from the header's low 16 bits before decoding; headers claiming
    // more than 4 megapixels only make each run slow (up to a 1 GiB canvas) and are covered by the
    // hostile-input tests, so they are left out of the search.
    // Bytes past the end of a short file count as 0, as the loader reads them.
    auto at = [&](std::size_t i) -> long long { return i < size ? data[i] : 0; };
    if ((at(18) * 256 + at(19)) * (at(22) * 256 + at(23)) > (1LL << 22))
        return -1;
    const QString path = quirn::fuzz::writeInput(data, size, ".png");
    quirn::Canvas canvas(3, 3);
    quirn::LoadPng(canvas, path);
    return 0;
}
