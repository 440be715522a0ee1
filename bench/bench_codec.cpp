// bench_codec.cpp — time and size of the three PNG modes and of JPEG qualities on photos, and PNG
// reading strip by strip against the whole-picture load.
//
// Pictures: the Kodak set from the corpus (QUIRN_CORPUS or ../shared/corpus), each also as a gray
// copy (what the grayscale effect leaves); generated photo-like pictures when the corpus is absent.
// Every save runs `kRepeats` times and the fastest run counts. Ratios are against PNG mode 0
// measured in the same run.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "benchsupport.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/pngfile.h"
#include "imagefiles/rowsource.h"
#include "platform/canvas.h"

using namespace quirn;
using namespace quirn::bench;

namespace {

constexpr int kRepeats = 3;

QImage grayCopy(const QImage& image)
{
    QImage gray = image.copy();
    for (int y = 0; y < gray.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(gray.scanLine(y));
        for (int x = 0; x < gray.width(); ++x) {
            const int l = (qRed(row[x]) * 299 + qGreen(row[x]) * 587 + qBlue(row[x]) * 114 + 500) / 1000;
            row[x] = qRgb(l, l, l);
        }
    }
    return gray;
}

struct Result {
    double ms = 0;
    qint64 bytes = 0;
};

// Saves every picture with `save`, keeping the fastest of kRepeats runs per picture.
Result measure(std::vector<Canvas>& pictures, const QString& file, const std::function<int(Canvas&)>& save)
{
    Result result;
    for (Canvas& canvas : pictures) {
        double best = 1e300;
        for (int r = 0; r < kRepeats; ++r) {
            QElapsedTimer timer;
            timer.start();
            if (save(canvas) != 0) {
                std::fprintf(stderr, "save failed\n");
                std::exit(1);
            }
            best = std::min(best, timer.nsecsElapsed() / 1e6);
        }
        result.ms += best;
        result.bytes += QFileInfo(file).size();
    }
    return result;
}

void runSet(const char* title, std::vector<Canvas>& pictures, const QString& folder)
{
    const CodecLibrary& codec = CodecLibrary::instance();
    const QString png = folder + "/out.png", jpg = folder + "/out.jpg";
    struct Row {
        const char* name;
        std::function<int(Canvas&)> save;
        const QString* file;
    };
    const std::vector<Row> rows = {
        {"PNG mode 0 standard", [&](Canvas& c) { return codec.DCSavetoPNG(c, c.ScaleWidth(), c.ScaleHeight(), png, 0); }, &png},
        {"PNG mode 1 speed first", [&](Canvas& c) { return codec.DCSavetoPNG(c, c.ScaleWidth(), c.ScaleHeight(), png, 1); }, &png},
        {"PNG mode 2 ratio first", [&](Canvas& c) { return codec.DCSavetoPNG(c, c.ScaleWidth(), c.ScaleHeight(), png, 2); }, &png},
        {"JPEG q50", [&](Canvas& c) { return codec.DCSavetoJPEG(c, c.ScaleWidth(), c.ScaleHeight(), jpg, 50, false); }, &jpg},
        {"JPEG q75", [&](Canvas& c) { return codec.DCSavetoJPEG(c, c.ScaleWidth(), c.ScaleHeight(), jpg, 75, false); }, &jpg},
        {"JPEG q75 progressive", [&](Canvas& c) { return codec.DCSavetoJPEG(c, c.ScaleWidth(), c.ScaleHeight(), jpg, 75, true); }, &jpg},
        {"JPEG q90", [&](Canvas& c) { return codec.DCSavetoJPEG(c, c.ScaleWidth(), c.ScaleHeight(), jpg, 90, false); }, &jpg},
        {"JPEG q100", [&](Canvas& c) { return codec.DCSavetoJPEG(c, c.ScaleWidth(), c.ScaleHeight(), jpg, 100, false); }, &jpg},
    };
    qint64 pixels = 0;
    for (const Canvas& c : pictures)
        pixels += qint64(c.ScaleWidth()) * c.ScaleHeight();
    std::printf("\n%s: %zu pictures, %.1f Mpixel, raw RGB %.1f MB\n", title, pictures.size(), pixels / 1e6,
                pixels * 3 / 1e6);
    std::printf("%-24s %10s %12s %10s %10s %9s\n", "format", "time ms", "bytes", "time/m0", "size/m0", "MB/s");
    Result mode0;
    for (const Row& row : rows) {
        const Result r = measure(pictures, *row.file, row.save);
        if (&row == &rows.front())
            mode0 = r;
        std::printf("%-24s %10.1f %12lld %10.3f %10.3f %9.1f\n", row.name, r.ms, (long long)r.bytes, r.ms / mode0.ms,
                    double(r.bytes) / double(mode0.bytes), pixels * 3 / 1e3 / r.ms);
    }
}

// Takes the rows and does nothing with them: the reading alone is timed.
class IdleSink : public RowSink {
public:
    bool begin(int, int) override { return true; }
    bool rows(QImage&, int, int) override { return true; }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (!CodecLibrary::instance().load(QStringLiteral(QUIRN_BENCH_PROGRAM_DIR))) {
        std::fprintf(stderr, "codec library not found in %s\n", QUIRN_BENCH_PROGRAM_DIR);
        return 1;
    }
    QTemporaryDir temp;
    std::vector<Canvas> photos;
    const QDir kodak(corpusFolder() + "/kodak");
    const QStringList names = kodak.entryList({"*.png"}, QDir::Files, QDir::Name);
    QElapsedTimer decodeTimer;
    decodeTimer.start();
    for (const QString& name : names) {
        photos.emplace_back();
        if (!LoadPng(photos.back(), kodak.filePath(name))) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(kodak.filePath(name)));
            return 1;
        }
    }
    const double decodeMs = decodeTimer.nsecsElapsed() / 1e6;
    const char* source = "Kodak photos";
    if (photos.empty()) {
        source = "generated photo-like pictures (corpus absent)";
        for (unsigned i = 0; i < 8; ++i) {
            photos.emplace_back(768, 512);
            photos.back().PaintPicture(photoLike(768, 512, i), 0, 0);
        }
    } else {
        std::printf("LoadPng of %zu Kodak files: %.1f ms\n", photos.size(), decodeMs);
        // The strip reader on the same files (what PNG -> JPEG conversion reads through), best of
        // kRepeats, against the whole-picture load measured once above.
        double rowsMs = 0;
        for (const QString& name : names) {
            double best = 1e300;
            for (int r = 0; r < kRepeats; ++r) {
                IdleSink sink;
                QElapsedTimer timer;
                timer.start();
                if (readRows(kodak.filePath(name), sink, 16) != RowRead::Done) {
                    std::fprintf(stderr, "cannot read %s by rows\n", qPrintable(kodak.filePath(name)));
                    return 1;
                }
                best = std::min(best, timer.nsecsElapsed() / 1e6);
            }
            rowsMs += best;
        }
        std::printf("readRows of the same files: %.1f ms (%.2fx the LoadPng time)\n", rowsMs, rowsMs / decodeMs);
    }
    std::vector<Canvas> grays;
    for (Canvas& c : photos) {
        grays.emplace_back(c.ScaleWidth(), c.ScaleHeight());
        grays.back().PaintPicture(grayCopy(c.constImage()), 0, 0);
    }
    runSet(source, photos, temp.path());
    runSet("the same in gray", grays, temp.path());
    return 0;
}
