// bench_open.cpp — opening a 24-megapixel JPEG in the main window against decoding it with djpeg.
// The photo is a Kodak photo from the corpus upscaled to 6000 x 4000, written to a temporary folder.
// Prints, measured in this run: `djpeg` writing the picture to /dev/null (when installed:
// tools/install-deps.sh --peers), the same library decoding it in this process into one strip of
// rows (no picture memory at all: the floor), the main window opening it (File > 開く's code path)
// as a new picture size and again at the same size, and the loader alone, with the ratios to djpeg;
// then the same picture as a 24-bit BMP, decoded straight into the canvas and the way before.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "benchsupport.h"
#include "imagefiles/bmpfile.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/jpegfile.h"
#include "imagefiles/picturefiles.h"
#include "platform/files.h"
#include "ui/scriptedprompts.h"
#include "viewer/mainwindow.h"
#include "app/application.h"

using namespace quirn;
using namespace quirn::bench;

namespace {

constexpr int kRounds = 7;

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QImage photo(corpusFolder() + QStringLiteral("/kodak/kodim23.png"));
    const char* source = "kodim23";
    if (photo.isNull()) {
        // Without the corpus: smooth colours with a little noise, as a photo has.
        std::printf("no Kodak photo under %s (set QUIRN_CORPUS): a made-up picture instead\n", qPrintable(corpusFolder()));
        source = "a made-up picture";
        photo = photoLike(768, 512);
    }
    QTemporaryDir dir;
    const int w = 6000, h = 4000;
    const QString jpeg = inFolder(dir.path(), QStringLiteral("photo.jpg"));
    const QString small = inFolder(dir.path(), QStringLiteral("small.jpg"));
    {
        QImageWriter writer(jpeg, "jpeg");
        writer.setQuality(92);
        writer.write(photo.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32));
        QImageWriter(small, "jpeg").write(photo);
    }
    std::printf("%s upscaled to %d x %d, JPEG quality 92, %.1f MB; medians of %d runs\n", source, w, h,
                double(QFile(jpeg).size()) / (1 << 20), kRounds);

    // djpeg, as a separate program writing the pixels to /dev/null.
    const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
    double djpegMs = 0;
    if (!djpeg.isEmpty()) {
        djpegMs = medianMs(kRounds, [&] {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(djpeg, {jpeg});
            p.waitForFinished(-1);
        });
        std::printf("\ndjpeg to /dev/null:                         %6.1f ms\n", djpegMs);
    } else {
        std::printf("\ndjpeg is not installed (tools/install-deps.sh --peers installs it); the in-process "
                    "decode below stands in for it\n");
    }
    JpegStripTarget strip;
    const double floorMs = medianMs(kRounds, [&] { DecodeJpeg(jpeg, strip); });
    std::printf("libjpeg-turbo in this process, into a strip: %6.1f ms\n", floorMs);
    const double reference = djpeg.isEmpty() ? floorMs : djpegMs;
    const char* against = djpeg.isEmpty() ? "the in-process decode" : "djpeg";

    MainWindowBench bench;
    if (!bench.start())
        return 1;
    MainWindow* form = bench.window;
    form->openPicture(jpeg);
    if (form->picture().ScaleWidth() != w || form->picture().ScaleHeight() != h) {
        std::fprintf(stderr, "the main window did not open the picture\n");
        return 1;
    }

    // A new size: the small photo first, so the canvas needs memory for the large one.
    const double newSize = medianMs(kRounds, [&] { form->openPicture(jpeg); }, [&] { form->openPicture(small); });
    const double sameSize = medianMs(kRounds, [&] { form->openPicture(jpeg); });
    std::printf("\nthe main window opening it, a new size:     %6.1f ms, %.2fx %s (target <= 1.2)\n", newSize,
                newSize / reference, against);
    std::printf("the main window opening it, the same size:  %6.1f ms, %.2fx %s\n", sameSize, sameSize / reference,
                against);
    std::printf("pictures the canvas holds after opening:    %d\n", form->picture().Picture().isNull() ? 1 : 2);

    // The loader alone, and the way the window loaded a JPEG before: the platform reader's picture,
    // then the canvas's copy of it.
    const double loader = medianMs(kRounds, [&] {
        Canvas canvas(1, 1);
        DecodeJpegOnto(canvas, jpeg);
    });
    const double platform = medianMs(kRounds, [&] {
        Canvas canvas(1, 1);
        canvas.setAutoSize(true);
        canvas.setPicture(*LoadPicture(jpeg));
    });
    std::printf("\nDecodeJpegOnto into a new canvas:           %6.1f ms, %.2fx %s\n", loader, loader / reference, against);
    std::printf("LoadPicture, then the canvas's copy:        %6.1f ms, %.2fx %s\n", platform, platform / reference,
                against);

    // The same picture as a 24-bit BMP: decoded straight into the canvas against the loader's
    // picture and the canvas's copy of it, as the window opened every BMP before.
    const QString bmp = inFolder(dir.path(), QStringLiteral("photo.bmp"));
    QImageWriter(bmp, "BMP").write(form->picture().constImage());
    const double bmpNewSize = medianMs(kRounds, [&] { form->openPicture(bmp); }, [&] { form->openPicture(small); });
    const double bmpOnto = medianMs(kRounds, [&] {
        Canvas canvas(1, 1);
        DecodeBmpOnto(canvas, bmp);
    });
    const double bmpLoaded = medianMs(kRounds, [&] {
        Canvas canvas(1, 1);
        canvas.setAutoSize(true);
        canvas.setPicture(*LoadPicture(bmp));
    });
    std::printf("\nthe main window opening it as a BMP:        %6.1f ms\n", bmpNewSize);
    std::printf("DecodeBmpOnto into a new canvas:            %6.1f ms, one picture in memory\n", bmpOnto);
    std::printf("LoadPicture, then the canvas's copy:        %6.1f ms, two pictures (%.2fx the time)\n", bmpLoaded,
                bmpLoaded / bmpOnto);
    return 0;
}
