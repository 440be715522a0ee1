// fuzz_colourprofile.cpp — arbitrary bytes as an embedded ICC profile: the header check, lcms2's parser behind the colour plan, and the transform on every 8-bit level.
#include "imagefiles/colourtransform.h"
#include "imagefiles/metadata.h"

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quirn::PictureMetadata metadata;
    metadata.icc = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    // As readMetadataOf hands profiles on: one whose header does not hold together is dropped first.
    if (!quirn::iccProfileSound(metadata.icc)) {
        metadata.icc.clear();
        metadata.iccBroken = true;
    }
    const quirn::ColourPlan plan = quirn::colourPlanFor(metadata);
    if (plan.transform && !plan.problem.isEmpty())
        std::abort(); // a profile is either used or ignored with its reason
    if (!plan.transform)
        return 0;
    QImage picture(256, 3, QImage::Format_RGB32);
    for (int x = 0; x < 256; ++x) {
        picture.setPixel(x, 0, qRgb(x, x, x));
        picture.setPixel(x, 1, qRgb(x, 255 - x, x / 2));
        picture.setPixel(x, 2, qRgb(255 - x, x / 3, x));
    }
    QImage again = picture;
    plan.transform->apply(picture, picture.height());
    // The same pixels give the same colours a row at a time: no state carried from one to the next.
    for (int y = 0; y < again.height(); ++y) {
        QImage row = again.copy(0, y, again.width(), 1);
        plan.transform->apply(row, 1);
        if (std::memcmp(row.constScanLine(0), picture.constScanLine(y), std::size_t(row.bytesPerLine())) != 0)
            std::abort();
    }
    return 0;
}
