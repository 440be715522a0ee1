// fuzz_jxl.cpp — the JPEG XL reader (whole pictures, streamed rows) and its metadata reader on arbitrary bytes.
#include "fuzzinput.h"
#include "imagefiles/jxlfile.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    quirn::fuzz::application();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = quirn::fuzz::writeInput(data, size, ".jxl");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The whole load is the reference that the streamed rows below are checked against.
    const std::optional<QImage> image = quirn::LoadJxl(file);
    if (image)
        (void)image->pixel(image->width() - 1, image->height() - 1);
    // Streamed rows, where they finish, are the whole load's.
    QImage rows;
    const auto read = quirn::decodeJxlRows(
        file,
        [&](int width, int height) {
            // The size callback makes the picture the rows are copied into; returning false
            // reports a size Qt could not allocate.
            rows = QImage(width, height, QImage::Format_RGB32);
            return !rows.isNull();
        },
        [&](const uchar* pixels, qsizetype stride, int first, int count) {
            // Each of the count rows starts stride bytes after the previous one, and bytesPerLine
            // bytes (width times 4 for RGB32) are copied into row first + i.
            for (int i = 0; i < count; ++i)
                std::memcpy(rows.scanLine(first + i), pixels + i * stride, std::size_t(rows.bytesPerLine()));
            return true;
        });
    // Only a stream that ends Done must match; the whole load is converted to RGB32 so that pixels
    // are compared in one format.
    if (read == quirn::JxlRows::Done && (!image || rows != image->convertToFormat(QImage::Format_RGB32)))
        std::abort();
    (void)quirn::readJxlMetadata(file);
    return 0;
}
