// benchsupport.h — what several benchmarks share: the corpus folder, a made-up photo, a started main window.
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "app/application.h"
#include "conversion/entrylist.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/jpegfile.h"
#include "platform/files.h"
#include "ui/scriptedprompts.h"
#include "viewer/mainwindow.h"

namespace quirn::bench {

// The public test suites and photos: QUIRN_CORPUS, else the shared corpus beside the project.
inline QString corpusFolder()
{
    const QString fromEnv = qEnvironmentVariable("QUIRN_CORPUS");
    return fromEnv.isEmpty() ? QStringLiteral(QUIRN_BENCH_CORPUS_DIR) : fromEnv;
}

// Smooth gradients, a few soft shapes and sensor-like noise: compresses like a photo, not a chart.
inline QImage photoLike(int width, int height, unsigned seed = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    unsigned state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            const int noise = int((state >> 16) & 15) - 8;
            const double u = double(x) / width, v = double(y) / height;
            const double shape = std::sin(u * 7 + seed) * std::cos(v * 5) * 60;
            row[x] = qRgb(std::clamp(int(90 + 120 * u + shape) + noise, 0, 255),
                          std::clamp(int(60 + 150 * v - shape / 2) + noise, 0, 255),
                          std::clamp(int(140 - 80 * u * v + shape / 3) + noise, 0, 255));
        }
    }
    return image;
}

// The 24 Kodak photos from the corpus upscaled to 3072 × 2048 (about 6 megapixels, as a camera gives; portrait
// photos stay portrait); generated pictures of that size when the corpus is absent.
inline std::vector<QImage> cameraPhotos()
{
    std::vector<QImage> images;
    const QDir kodak(corpusFolder() + QStringLiteral("/kodak"));
    for (const QString& name : kodak.entryList({QStringLiteral("kodim*.png")}, QDir::Files, QDir::Name)) {
        QImage photo(kodak.filePath(name));
        const QSize size = photo.width() >= photo.height() ? QSize(3072, 2048) : QSize(2048, 3072);
        images.push_back(photo.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32));
    }
    if (images.empty())
        for (unsigned i = 0; i < 24; ++i)
            images.push_back(photoLike(3072, 2048, i));
    return images;
}

// The pictures saved in `folder` as JPEG at quality 92 (photo01.jpg, photo02.jpg, …), as list entries.
inline EntryList savedAsJpeg(const std::vector<QImage>& images, const QString& folder)
{
    EntryList entries;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const QString name = QStringLiteral("photo%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'));
        images[i].save(folder + QLatin1Char('/') + name, "JPG", 92);
        entries.push_back({folder + QLatin1Char('/') + name, name});
    }
    return entries;
}

// The middle of the values (the upper one of an even count).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median in milliseconds of `rounds` timed runs of `step`, `before` running untimed ahead of each.
inline double medianMs(int rounds, const std::function<void()>& step, const std::function<void()>& before = {})
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        if (before)
            before();
        QElapsedTimer t;
        t.start();
        step();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Decodes a JPEG into one strip of rows, used over and over: the decode alone, no picture memory.
class JpegStripTarget : public JpegRowTarget {
public:
    bool start(int width, int) override
    {
        strip_.assign(std::size_t(width) * 4 * 16, 0);
        width_ = width;
        return true;
    }
    int destinations(int, unsigned char** rows, int max) override
    {
        for (int i = 0; i < max; ++i)
            rows[i] = strip_.data() + std::size_t(i) * std::size_t(width_) * 4;
        return max;
    }
    bool decoded(int) override { return true; }

private:
    std::vector<unsigned char> strip_;
    int width_ = 0;
};

// The main window in a program folder of its own (with the codec library), started and shown
// beside the rest of the application's windows on a 1920 x 1080 screen.
struct MainWindowBench {
    QTemporaryDir programFolder;
    ScriptedPrompts prompts;
    Services services;
    std::unique_ptr<Application> application;
    MainWindow* window = nullptr;

    // False when the window did not start.
    bool start()
    {
        QFile::copy(inFolder(QStringLiteral(QUIRN_BENCH_PROGRAM_DIR), CodecLibrary::fileName()),
                    inFolder(programFolder.path(), CodecLibrary::fileName()));
        services.programFolder = programFolder.path();
        services.prompts = &prompts;
        services.availableArea = [] { return QRect(0, 0, 1920, 1080); };
        application = std::make_unique<Application>(services);
        window = application->mainWindow();
        return application->start();
    }
};

} // namespace quirn::bench
