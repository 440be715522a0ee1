// fuzz_configfile.cpp — the config.ini reader on arbitrary bytes; what it reads must survive a write and a read.
#include "fuzzinput.h"
#include "conversion/configfile.h"

#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace {

auto fields(const quirn::StoredSettings& s)
{
    return std::tie(s.SaveFormat, s.SaveQuality, s.SaveProgressive, s.SavePngLevel, s.OnExisting, s.BmpTo, s.JpegTo,
                    s.PngTo, s.OtherTo, s.DeleteSource, s.BatchQuality, s.BatchProgressive, s.BatchPngLevel,
                    s.SameFolder, s.DestFolder, s.Filter, s.RecentPath, s.RecentTitle);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    quirn::fuzz::application();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const quirn::StoredSettings defaults;
    const quirn::ConfigReading first =
        quirn::parseConfig(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), defaults);
    if (first.goodLines < 0 || first.goodLines > quirn::kConfigLines)
        std::abort();
    (void)quirn::batchSettingsFrom(first, quirn::BatchSettings{});
    // Whatever was read, written out and read again, is read the same and in full.
    const quirn::ConfigReading second = quirn::parseConfig(quirn::formatConfig(first.values), defaults);
    if (fields(second.values) != fields(first.values) || second.goodLines != quirn::kConfigLines) {
        std::fprintf(stderr, "config round trip differs (good lines %d then %d)\n", first.goodLines, second.goodLines);
        std::abort();
    }
    return 0;
}
