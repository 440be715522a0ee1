// fuzz_tiff.cpp — the TIFF reader on arbitrary bytes, whole and by strips: where both finish they must agree; CMYK inks through their profile.
#include "fuzzinput.h"
#include "imagefiles/colourtransform.h"
#include "imagefiles/picturesource.h"
#include "imagefiles/pictureformat.h"
#include "imagefiles/rowsource.h"
#include "imagefiles/tifffile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

struct Collect : quirn::RowSink {
    QImage image;
    bool begin(int width, int height) override
    {
        image = QImage(width, height, QImage::Format_RGB32);
        return !image.isNull();
    }
    bool rows(QImage& strip, int first, int count) override
    {
        for (int i = 0; i < count; ++i)
            std::memcpy(image.scanLine(first + i), strip.constScanLine(i), std::size_t(image.bytesPerLine()));
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    quirn::fuzz::application();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = quirn::fuzz::writeInput(data, size, ".tif");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const std::optional<QImage> whole = quirn::LoadTiff(file);
    {
        quirn::PictureSource source(path); // a CMYK profile: the inks through it, in libtiff's place
        (void)quirn::cmykInSrgb(source);
    }
    // The strip reader judges files by content: only a TIFF's strips are the TIFF reader's.
    const QByteArray head(reinterpret_cast<const char*>(data), qsizetype(std::min<std::size_t>(size, quirn::kFormatHeadBytes)));
    if (quirn::formatOfContent(head) != quirn::PictureFormat::Tiff)
        return 0;
    Collect rows;
    if (quirn::readRows(path, rows, 7) == quirn::RowRead::Done) {
        if (!whole || rows.image != whole->convertToFormat(QImage::Format_RGB32))
            std::abort(); // the strips gave a picture the whole load did not
    }
    return 0;
}
