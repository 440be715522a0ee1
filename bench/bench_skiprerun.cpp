// bench_skiprerun.cpp — a second run under the skip policy over converted files, against the first run.
//
// Pictures: the Kodak photos from the corpus (QUIRN_CORPUS or ../shared/corpus) as JPEG files, each
// present kCopies times under different names; generated pictures when the corpus is absent. The
// first run converts them to PNG and BMP with the skip policy, the second finds every output there.
// Target: the second run takes at most 5% of the first.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <thread>

#include "benchsupport.h"
#include "conversion/runplan.h"
#include "imagefiles/codeclibrary.h"
#include "platform/files.h"

using namespace quirn;
using namespace quirn::bench;

namespace {

constexpr int kCopies = 4;

std::vector<QImage> photos()
{
    std::vector<QImage> images;
    const QDir kodak(corpusFolder() + QStringLiteral("/kodak"));
    for (const QString& name : kodak.entryList({QStringLiteral("kodim*.png")}, QDir::Files, QDir::Name))
        images.push_back(QImage(kodak.filePath(name)).convertToFormat(QImage::Format_RGB32));
    if (images.empty())
        for (int i = 0; i < 24; ++i) {
            QImage image(768, 512, QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    image.setPixel(x, y, qRgb((x * 7 + i) & 255, (y * 3 + x) & 255, (x ^ y) & 255));
            images.push_back(image);
        }
    return images;
}

double runMs(const ConversionJob& job, int& written, int& skipped)
{
    written = skipped = 0;
    RunHooks hooks;
    hooks.reported = [&](int, const TimedResult& r) {
        written += r.result.outcome == Outcome::Written ? 1 : 0;
        skipped += r.result.outcome == Outcome::Skipped ? 1 : 0;
    };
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
        std::printf("bench_skiprerun: no codec library in %s\n", QUIRN_BENCH_PROGRAM_DIR);
        return 1;
    }
    QTemporaryDir in, out;
    ConversionJob job;
    const std::vector<QImage> images = photos();
    for (std::size_t i = 0; i < images.size(); ++i)
        for (int copy = 0; copy < kCopies; ++copy) {
            const QString name = QStringLiteral("p%1-%2.jpg").arg(i, 2, 10, QLatin1Char('0')).arg(copy);
            images[i].save(in.filePath(name), "JPG", 90);
            job.entries.push_back({in.filePath(name), name});
        }
    job.settings.OnExisting = ExistingPolicy::Skip;
    job.settings.SameFolder = false;
    job.settings.DestFolder = out.path();
    job.jobs = int(std::max(1u, std::thread::hardware_concurrency()));

    std::printf("skip rerun: %zu JPEG files (%dx%d), %d jobs\n", job.entries.size(), images[0].width(), images[0].height(), job.jobs);
    for (const Target target : {Target::Png, Target::Bmp}) {
        job.settings.JpegTo = target;
        int written = 0, skipped = 0;
        const double first = runMs(job, written, skipped);
        const int firstWritten = written;
        const double second = runMs(job, written, skipped);
        std::printf("  JPEG -> %-4s first run %8.1f ms (%d written), second run %6.1f ms (%d skipped): %.2f%% of the first"
                    " (target at most 5%%)\n",
                    target == Target::Png ? "PNG" : "BMP", first, firstWritten, second, skipped, 100.0 * second / first);
    }
    return 0;
}
