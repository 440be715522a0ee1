// fuzz_heif.cpp — the HEIF/AVIF reader and its metadata reader on arbitrary bytes.
#include "fuzzinput.h"
#include "imagefiles/heiffile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    quirn::fuzz::application();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // LoadHeif reads from an open file, so the bytes are written out as a .heic file first; a file
    // that cannot be opened ends the run quietly.
    QFile file(quirn::fuzz::writeInput(data, size, ".heic"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Reading the bottom-right pixel touches the far end of a loaded picture's pixels.
    if (std::optional<QImage> image = quirn::LoadHeif(file))
        (void)image->pixel(image->width() - 1, image->height() - 1);
    (void)quirn::readHeifMetadata(file);
    return 0;
}
