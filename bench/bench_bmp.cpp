// bench_bmp.cpp — BMP loading time of LoadPicture (our reader) against the platform's BMP reader on the
// same files, and the strip-wise read that conversions use; prints each time and the ratios. Writing
// a fresh picture's memory the first time costs much of a whole load on some machines, so the time of
// filling a new picture of the same size is printed beside them as the floor.
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "benchsupport.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/rowsource.h"

using namespace quirn;
using namespace quirn::bench;

namespace {

struct CountingSink : RowSink {
    quint32 sum = 0;
    bool begin(int, int) override { return true; }
    bool rows(QImage& strip, int, int) override
    {
        sum += strip.pixel(0, 0);
        return true;
    }
};

// Best of a few runs, in milliseconds.
template <typename Work>
double bestOf(int runs, Work work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QImage photo = photoLike(4000, 3000);
    struct Kind {
        const char* name;
        QImage image;
    };
    const Kind kinds[] = {
        {"24-bit", photo},
        {"32-bit", photo.convertToFormat(QImage::Format_ARGB32)},
        {"8-bit palette", photo.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)},
        {"1-bit", photo.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)},
    };
    std::printf("BMP loading, 4000 x 3000, best of 5 (ms): ours, the platform's reader, ratio; strip-wise read;"
                " a new picture filled\n");
    for (const Kind& kind : kinds) {
        const QString path = dir.filePath(QString::fromLatin1(kind.name) + ".bmp");
        if (!QImageWriter(path, "BMP").write(kind.image)) {
            std::printf("%s: could not write\n", kind.name);
            continue;
        }
        const double ours = bestOf(5, [&] { (void)LoadPicture(path); });
        const double platform = bestOf(5, [&] {
            QImageReader reader(path, "bmp");
            const QImage image = reader.read();
            (void)image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        });
        CountingSink sink;
        const double strips = bestOf(5, [&] { readRows(path, sink); });
        const double floor = bestOf(5, [&] {
            QImage fresh(kind.image.size(), QImage::Format_RGB32);
            fresh.fill(0u);
        });
        std::printf("%-14s %8.1f %8.1f  %.2fx  %8.1f  %8.1f\n", kind.name, ours, platform, ours / platform, strips, floor);
    }
    return 0;
}
