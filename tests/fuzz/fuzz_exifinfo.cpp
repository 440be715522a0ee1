// fuzz_exifinfo.cpp — the information panel's EXIF reader and profile description on arbitrary bytes,
// in memory: every value it gives must be in its range, and formatting it must hold.
#include "imagefiles/exifinfo.h"
#include "imagefiles/metadata.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const quirn::ExifInfo info = quirn::readExifInfo(bytes);
    QString shown = quirn::formatExifDate(info.dateTaken) + info.make + info.model + info.lens;
    if (info.exposureTime)
        shown += quirn::formatExposureTime(*info.exposureTime);
    if (info.fNumber)
        shown += quirn::formatFNumber(*info.fNumber);
    if (info.focalLength)
        shown += quirn::formatFocalLength(*info.focalLength);
    if (info.orientation && (*info.orientation < 1 || *info.orientation > 8))
        std::abort();
    if (info.latitude.has_value() != info.longitude.has_value())
        std::abort();
    if (info.latitude && (!(std::abs(*info.latitude) <= 90) || !(std::abs(*info.longitude) <= 180)))
        std::abort();
    if (info.latitude)
        shown += quirn::formatDegrees(*info.latitude) + quirn::formatDegrees(*info.longitude);
    if (shown.size() > 100000)
        std::abort();
    // The same bytes as a profile, and through the thumbnail remover the metadata reader applies first.
    (void)quirn::iccDescription(bytes);
    const QByteArray kept = quirn::exifWithoutThumbnail(bytes);
    if (!kept.isEmpty())
        (void)quirn::readExifInfo(kept);
    return 0;
}
