// bench_effects.cpp — every effect over a 6000 x 4000 canvas (whole and a centred selection of half
// its width and height): megapixels per second, time relative to a plain copy of the same pixels
// measured in the same run, and the peak memory each effect adds.
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <time.h>

#include "effects/effects.h"
#include "effects/kernels.h"

using namespace quirn;

namespace {

// 6000 x 4000 is 24 megapixels, so one RGB32 canvas holds 96,000,000 bytes, which the closing line
// prints as about 91.6 MB.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photo-like picture: smooth gradients with noise, so that neighbouring pixels differ a little.
QImage benchPicture()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            // The fixed seed and linear congruential step give the same picture in every run, so
            // times from different runs compare on equal pixels.
            seed = seed * 1664525u + 1013904223u;
            // The top five bits give 0..31, so the noise lies in -16..15, and one value is shared
            // by all three channels of a pixel.
            const int noise = int(seed >> 27) - 16;
            auto c = [&](int v) { return std::clamp(v + noise, 0, 255); };
            // Red rises with x, green with y, and blue steps every 37 diagonal pixels and wraps at
            // 256; at x = 3000 the red base is 3000 * 255 / 6000 = 127 before noise.
            row[x] = qRgb(c(x * 255 / kWidth), c(y * 255 / kHeight), c(((x + y) / 37) % 256));
        }
    }
    return image;
}

// CPU time of this thread: the machine may be shared, and time spent waiting for a core is not
// the effect's.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds and nanoseconds are joined into one double so that differences can be taken
    // directly.
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double seconds(const std::function<void()>& work)
{
    const double start = threadSeconds();
    work();
    return threadSeconds() - start;
}

// Kilobytes from a /proc/self/status line such as "VmHWM:".
long statusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // rfind with position 0 is a prefix test, and std::stol skips the spaces after the key and
    // stops at " kB"; -1 means the key or the file was not found.
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::strlen(key)));
    return -1;
}

// Resets the peak resident size (Linux); false where that is not available.
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    if (!clear)
        return false;
    // Writing 5 to clear_refs sets the peak resident size back to the current one, so VmHWM
    // afterwards reflects only what follows.
    clear << "5";
    return bool(clear.flush());
}

struct Effect {
    const char* name;
    double target; // times the copy; 0 = no target
    std::function<void(Canvas&, const Selection&, const QRect&)> run;
    // Most effects run seven times; the circle mosaic, which has no target, runs twice.
    int repeats = 7;
};

} // namespace

int main()
{
    const QImage source = benchPicture();
    Canvas canvas(kWidth, kHeight);
    const std::size_t bytes = std::size_t(source.sizeInBytes());
    // Effects change the canvas in place, so every timed run starts from this byte copy of the
    // source; it relies on both images being RGB32 of the same size.
    auto restore = [&] { std::memcpy(canvas.image().bits(), source.constBits(), bytes); };
    restore();

    // The plain copy: the region's rows into an already allocated image of the same size.
    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    target.fill(0);
    const QRect whole(0, 0, kWidth, kHeight);
    // For 6000 x 4000 this is 3000 x 2000 starting at (1500, 1000): a quarter of the pixels.
    const QRect half(kWidth / 4, kHeight / 4, kWidth / 2, kHeight / 2);
    auto copyTime = [&](const QRect& r) {
        double best = 1e9;
        for (int i = 0; i < 3; ++i)
            best = std::min(best, seconds([&] {
                // bottom() is inclusive, and only the region's columns are copied, at 4 bytes a
                // pixel, so the copy touches exactly the pixels the effect does.
                for (int y = r.top(); y <= r.bottom(); ++y)
                    std::memcpy(target.scanLine(y) + std::size_t(r.left()) * 4,
                                source.constScanLine(y) + std::size_t(r.left()) * 4, std::size_t(r.width()) * 4);
            }));
        return best;
    };

    const std::vector<Effect> effects = {
        {"grayscale", 4, [](Canvas& c, const Selection&, const QRect& r) { GrayScaleBlt(c, r.x(), r.y(), r.width(), r.height()); }},
        {"sepia", 4, [](Canvas& c, const Selection&, const QRect& r) { SepiaBlt(c, r.x(), r.y(), r.width(), r.height()); }},
        {"brightness", 4, [](Canvas& c, const Selection&, const QRect& r) { BrightBlt(c, r.x(), r.y(), r.x() + r.width(), r.y() + r.height(), true, 27); }},
        {"negative", 4, [](Canvas& c, const Selection& s, const QRect&) { invertColours(c, s); }},
        {"cobalt blue", 4, [](Canvas& c, const Selection& s, const QRect& r) { CobaltBlt(c, s, r.x(), r.y(), r.width(), r.height()); }},
        {"edge extraction", 8, [](Canvas& c, const Selection& s, const QRect&) { EdgeDraw(c, s, 0, 0xFFFFFF, 450); }},
        {"emboss", 8, [](Canvas& c, const Selection&, const QRect& r) { EmbossDraw(c, r.x(), r.y(), r.width(), r.height()); }},
        {"mosaic s=2 standard", 4, [](Canvas& c, const Selection& s, const QRect&) { MosaicBlt(c, s, 2, 1, false); }},
        {"mosaic s=12 standard", 4, [](Canvas& c, const Selection& s, const QRect&) { MosaicBlt(c, s, 12, 1, false); }},
        {"mosaic s=2 block tile", 4, [](Canvas& c, const Selection& s, const QRect&) { MosaicBlt(c, s, 2, 2, false); }},
        {"mosaic s=15 block tile", 4, [](Canvas& c, const Selection& s, const QRect&) { MosaicBlt(c, s, 15, 2, false); }},
        {"mosaic s=12 circle", 0, [](Canvas& c, const Selection& s, const QRect&) { MosaicBlt(c, s, 12, 3, false); }, 2},
    };

    // The first reset also tests for support: when it fails, no peak is measured and the column
    // shows n/a.
    const bool peakAvailable = resetPeak();
    std::printf("Effects on a %d x %d canvas, one thread, times in thread CPU time. Each effect runs\n"
                "alternately with a plain copy of the same pixels (memcpy into another image), so that both\n"
                "see the same machine load; the ratio is the best effect time over the best copy time of\n"
                "its own runs.\n",
                kWidth, kHeight);
    int misses = 0;
    // With judge false the run uses the baseline kernels, sets no targets, counts no misses and
    // skips the mosaics.
    auto table = [&](bool selected, bool judge) {
        const QRect region = selected ? half : whole;
        const Selection selection = selected ? Selection{true, half.x(), half.y(), half.width(), half.height()} : Selection::none();
        const double megapixels = double(region.width()) * region.height() / 1e6;
        std::printf("\n%s: %d x %d%s\n", selected ? "centred selection" : "whole canvas", region.width(), region.height(),
                    judge ? "" : " (baseline row kernels, for comparison; no targets)");
        std::printf("  %-24s %9s %9s %9s %8s %7s %s\n", "effect", "ms", "MP/s", "copy ms", "x copy", "target",
                    "peak extra MB");
        for (const Effect& e : effects) {
            if (!judge && std::string(e.name).rfind("mosaic", 0) == 0)
                continue; // the mosaic has no separate kernels
            double best = 1e9, copy = 1e9;
            long extraKb = -1;
            // The copy is timed afresh in each repeat, between effect runs, so both minima come
            // from the same stretch of machine load.
            for (int i = 0; i < e.repeats; ++i) {
                copy = std::min(copy, copyTime(region));
                restore();
                // The peak is reset after restore, which writes into memory already resident, so
                // the extra covers only what the effect adds above the resident size at its start.
                long before = -1;
                if (peakAvailable && resetPeak())
                    before = statusKb("VmRSS:");
                best = std::min(best, seconds([&] { e.run(canvas, selection, region); }));
                if (before >= 0)
                    extraKb = std::max(extraKb, statusKb("VmHWM:") - before);
            }
            // For example, an effect best of 0.12 s against a copy best of 0.03 s gives 4.0, which
            // still meets a target of 4, since only a larger ratio is a miss.
            const double ratio = best / copy;
            const bool miss = judge && e.target > 0 && ratio > e.target;
            misses += miss ? 1 : 0;
            char targetText[16] = "-";
            if (judge && e.target > 0)
                std::snprintf(targetText, sizeof targetText, "%.0fx", e.target);
            char extraText[16] = "n/a";
            if (extraKb >= 0)
                std::snprintf(extraText, sizeof extraText, "%.1f", extraKb / 1024.0);
            // Times print in milliseconds; 24 megapixels in 0.2 s shows as 120 MP/s.
            std::printf("  %-24s %9.2f %9.1f %9.2f %8.2f %7s %s%s\n", e.name, best * 1e3, megapixels / best, copy * 1e3,
                        ratio, targetText, extraText, miss ? "  MISSED" : "");
        }
    };
    std::printf("Row kernels: %s\n", fx::avx2Kernels() ? "AVX2" : "baseline");
    table(false, true);
    table(true, true);
    // The baseline comparison runs only when AVX2 kernels were chosen, and only on the whole
    // canvas; the forced choice is undone afterwards.
    if (fx::avx2Kernels()) {
        fx::forceBaselineKernels(true);
        table(false, false);
        fx::forceBaselineKernels(false);
    }
    std::printf("\nOne canvas is %.1f MB. %s\n", bytes / 1048576.0,
                misses ? "Some targets were missed." : "All targets met.");
    return 0;
}
