// fuzz_rowsource.cpp — the strip-by-strip JPEG and PNG readers on arbitrary bytes.
#include "fuzzinput.h"
#include "imagefiles/rowsource.h"

namespace {

// Reads every row it is given, as an encoder would.
class TouchingSink : public quirn::RowSink {
public:
    bool begin(int width, int height) override
    {
        width_ = width;
        return width > 0 && height > 0;
    }
    bool rows(QImage& strip, int, int count) override
    {
        for (int y = 0; y < count; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(strip.constScanLine(y));
            for (int x = 0; x < width_; ++x)
                sum_ += row[x];
        }
        return true;
    }

private:
    int width_ = 0;
    std::uint32_t sum_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    quirn::fuzz::application();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = quirn::fuzz::writeInput(data, size, ".img");
    TouchingSink sink;
    quirn::readRows(path, sink, 16);
    return 0;
}
