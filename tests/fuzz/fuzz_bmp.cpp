// fuzz_bmp.cpp — the BMP reader on arbitrary bytes, whole and by strips; both ways must agree.
#include <cstring>

#include "fuzzinput.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/rowsource.h"

namespace {

// Compares every delivered row with the whole picture the loader gave for the same file. Rows may go
// out before damage further on shows, so only a reading that ends Done must match throughout.
class ComparingSink : public quirn::RowSink {
public:
    explicit ComparingSink(const std::optional<QImage>& whole) : whole_(whole) {}
    bool differs = false;

    bool begin(int width, int height) override
    {
        differs = !whole_ || whole_->width() != width || whole_->height() != height;
        return true;
    }
    bool rows(QImage& strip, int first, int count) override
    {
        for (int y = 0; y < count && !differs; ++y)
            if (std::memcmp(strip.constScanLine(y), whole_->constScanLine(first + y), std::size_t(strip.width()) * 4) != 0)
                differs = true;
        return true;
    }

private:
    const std::optional<QImage>& whole_;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    quirn::fuzz::application();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = quirn::fuzz::writeInput(data, size, ".bmp");
    const std::optional<QImage> whole = quirn::LoadPicture(path);
    if (whole && whole->format() == QImage::Format_RGB32)
        (void)whole->pixel(whole->width() - 1, whole->height() - 1);
    ComparingSink sink(whole);
    // A file read by strips must load whole with the same pixels.
    if (quirn::readRows(path, sink, 7) == quirn::RowRead::Done && sink.differs)
        __builtin_trap();
    return 0;
}
