// fuzz_bmp.cpp — the BMP reader on arbitrary bytes, whole and by strips; both ways must agree.
#include <cstdlib>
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
    // A compressed stream may end a picture at once, so a few bytes can claim up to the size limit
    // (1 GiB of pixels) and make each run slow; such claims are covered by the fuzz-finding tests and
    // left out of the search, as the PNG harness leaves out huge canvases.
    auto at = [&](std::size_t i) -> long long { return i < size ? data[i] : 0; };
    auto word = [&](std::size_t i) { return at(i) | at(i + 1) << 8 | at(i + 2) << 16 | at(i + 3) << 24; };
    const bool os2v1 = word(14) == 12;
    const long long width = os2v1 ? at(18) | at(19) << 8 : std::llabs(std::int32_t(word(18)));
    const long long height = os2v1 ? at(20) | at(21) << 8 : std::llabs(std::int32_t(word(22)));
    const long long compression = os2v1 ? 0 : word(30);
    if ((compression == 1 || compression == 2 || compression == 4) && width * height > (1LL << 22))
        return -1;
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
