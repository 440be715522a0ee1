// fuzz_loadpng.cpp — the PNG loader and the codec library's reader on arbitrary bytes.
#include "fuzzinput.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/loadpng.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    quirn::fuzz::application();
    if (!quirn::CodecLibrary::instance().load(QStringLiteral(QUIRN_FUZZ_PROGRAM_DIR)))
        return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = quirn::fuzz::writeInput(data, size, ".png");
    quirn::Canvas canvas(3, 3);
    quirn::LoadPng(canvas, path);
    return 0;
}
