// bench_sizelimit.cpp — a run resized to 1600 and limited to 300 KB against the same run without the limit.
//
// Pictures: the 24 Kodak photos from the corpus (QUIRN_CORPUS or ../shared/corpus) upscaled to 3072 × 2048
// (about 6 megapixels, as a camera gives) and stored as JPEG at quality 92; generated pictures of that size when
// the corpus is absent. Each run converts them to JPEG at 1600 on the long side, at qualities 80 and 95: the
// limit codes a picture up to 7 times where its file at the chosen quality is too large. Runs with and without
// the limit alternate, and the median of each is compared. Target: the limit takes at most 3 times as long.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "benchsupport.h"
#include "conversion/runplan.h"
#include "imagefiles/codeclibrary.h"

using namespace quirn;
using namespace quirn::bench;

namespace {

constexpr int kRounds = 3;

struct Run {
    double ms = 0;
    int written = 0;
    int failed = 0;
    qint64 bytes = 0;
    qint64 largest = 0;
};

Run runOnce(const ConversionJob& job)
{
    Run run;
    RunHooks hooks;
    hooks.reported = [&](int, const TimedResult& r) {
        if (r.result.outcome == Outcome::Written) {
            ++run.written;
            const qint64 size = QFileInfo(r.result.outputPath).size();
            run.bytes += size;
            run.largest = std::max(run.largest, size);
        }
        run.failed += r.result.failed() ? 1 : 0;
    };
    QElapsedTimer timer;
    timer.start();
    runConversions(job, hooks);
    run.ms = double(timer.nsecsElapsed()) / 1e6;
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (!CodecLibrary::instance().load(QStringLiteral(QUIRN_BENCH_PROGRAM_DIR))) {
        std::printf("bench_sizelimit: no codec library in %s\n", QUIRN_BENCH_PROGRAM_DIR);
        return 1;
    }
    QTemporaryDir in, out;
    ConversionJob job;
    const std::vector<QImage> images = cameraPhotos();
    job.entries = savedAsJpeg(images, in.path());
    job.settings.JpegTo = Target::Recompress;
    job.settings.SameFolder = false;
    job.settings.DestFolder = out.path();
    job.settings.Resize.mode = ResizeMode::LongSide;
    job.settings.Resize.width = 1600;
    job.jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    constexpr qint64 kLimit = 300 * 1024;

    std::printf("size limit: %zu JPEG photos (%dx%d) resized to 1600 and limited to 300 KB, %d jobs, median of %d runs\n",
                job.entries.size(), images[0].width(), images[0].height(), job.jobs, kRounds);
    for (const int quality : {80, 95}) {
        job.settings.Quality = quality;
        std::vector<double> plain, limited;
        Run plainRun, limitedRun;
        for (int round = 0; round < kRounds; ++round) {
            job.settings.MaxSize = {};
            plainRun = runOnce(job);
            plain.push_back(plainRun.ms);
            job.settings.MaxSize = {true, kLimit};
            limitedRun = runOnce(job);
            limited.push_back(limitedRun.ms);
        }
        const double without = median(plain), with = median(limited);
        std::printf("  quality %d: without limit %8.1f ms (%d written, largest %lld KB, %.1f MB in all)\n", quality, without,
                    plainRun.written, plainRun.largest / 1024, double(plainRun.bytes) / (1024 * 1024));
        std::printf("  quality %d: with limit    %8.1f ms (%d written, %d failed, largest %lld KB, %.1f MB in all)\n", quality,
                    with, limitedRun.written, limitedRun.failed, limitedRun.largest / 1024,
                    double(limitedRun.bytes) / (1024 * 1024));
        std::printf("  quality %d: ratio %.2f (target at most 3)\n", quality, with / without);
    }
    return 0;
}
