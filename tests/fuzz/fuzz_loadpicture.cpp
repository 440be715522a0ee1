// fuzz_loadpicture.cpp — the platform picture loader, and the size a refusal reports, on arbitrary bytes.
#include "fuzzinput.h"
#include "imagefiles/picturefiles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    quirn::fuzz::application();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = quirn::fuzz::writeInput(data, size, ".bmp");
    if (std::optional<QImage> image = quirn::LoadPicture(path))
        (void)image->pixel(image->width() - 1, image->height() - 1);
    else if (std::optional<QSize> oversized = quirn::oversizedPicture(path)) // the reason a refusal gives
        (void)oversized->width();
    return 0;
}
