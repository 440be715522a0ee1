// fuzz_webp.cpp — the WebP reader (incremental decoding, first frames) and its metadata reader on arbitrary bytes.
#include "fuzzinput.h"
#include "imagefiles/webpfile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    quirn::fuzz::application();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = quirn::fuzz::writeInput(data, size, ".webp");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    if (std::optional<QImage> image = quirn::LoadWebp(file))
        (void)image->pixel(image->width() - 1, image->height() - 1);
    (void)quirn::readWebpMetadata(file);
    return 0;
}
