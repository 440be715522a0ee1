// bench_sizes.cpp — one run writing three sizes of each photo against three runs writing one size each.
//
// Pictures: cameraPhotos() (the 24 Kodak photos at 3072 × 2048) stored as JPEG at quality 92. The one run
// writes 1600, 800 and 320 on the long side from one decode of each photo; the three runs write the same
// files, each decoding the photos again (the 320 run at a quarter of their size, as a JPEG shrinks on load).
// Both ways alternate and the median of each is compared, on every core and on one: the ratio is the cost
// of the one run against the three, below 1 where decoding once saves more than the shrink on load.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "benchsupport.h"
#include "conversion/runplan.h"
#include "conversion/sizelist.h"
#include "imagefiles/codeclibrary.h"

using namespace quirn;
using namespace quirn::bench;

namespace {

constexpr int kRounds = 5;

// Runs the job's entries with `settings` into a fresh folder and returns its milliseconds; `written` counts the files.
double timedRun(ConversionJob& job, BatchSettings settings, int& written)
{
    QTemporaryDir out;
    settings.DestFolder = out.path();
    job.settings = settings;
    written = 0;
    RunHooks hooks;
    hooks.reported = [&](int, const TimedResult& r) { written += int(r.result.outputs.size()); };
    QElapsedTimer timer;
    timer.start();
    runConversions(job, hooks);
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (!CodecLibrary::instance().load(QStringLiteral(QUIRN_BENCH_PROGRAM_DIR))) {
        std::printf("bench_sizes: no codec library in %s\n", QUIRN_BENCH_PROGRAM_DIR);
        return 1;
    }
    QTemporaryDir in;
    ConversionJob job;
    const std::vector<QImage> images = cameraPhotos();
    job.entries = savedAsJpeg(images, in.path());
    BatchSettings base;
    base.JpegTo = Target::Recompress;
    base.SameFolder = false;
    const std::vector<ResizeSettings> sizes = *parseResizeList(QStringLiteral("1600,800,320"), kMaxOutputSizes);

    std::printf("several sizes: %zu JPEG photos (%dx%d) written at 1600, 800 and 320, median of %d runs\n",
                job.entries.size(), images[0].width(), images[0].height(), kRounds);
    for (const int jobs : {int(std::max(1u, std::thread::hardware_concurrency())), 1}) {
        job.jobs = jobs;
        std::vector<double> together, apart;
        int writtenTogether = 0, writtenApart = 0;
        for (int round = 0; round < kRounds; ++round) {
            BatchSettings all = base;
            all.Resize = sizes[0];
            all.MoreSizes.assign(sizes.begin() + 1, sizes.end());
            together.push_back(timedRun(job, all, writtenTogether));
            double ms = 0;
            writtenApart = 0;
            for (const ResizeSettings& size : sizes) {
                BatchSettings one = base;
                one.Resize = size;
                int written = 0;
                ms += timedRun(job, one, written);
                writtenApart += written;
            }
            apart.push_back(ms);
        }
        const double one = median(together), three = median(apart);
        std::printf("  %d jobs: one run %8.1f ms (%d files), three runs %8.1f ms (%d files), ratio %.2f\n", jobs, one,
                    writtenTogether, three, writtenApart, one / three);
    }
    return 0;
}
