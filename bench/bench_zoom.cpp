// bench_zoom.cpp — the main window's view of a 6000 x 4000 photo at a zoom.
// Prints, medians of 11 runs measured in this run: a zoom change and a full repaint while the picture
// is fitted to the window; the pixels repainted when the picture scrolls by 10 pixels at 400 %
// against the pixels the scroll uncovers; and opening the photo as a JPEG to its first fitted paint
// against `djpeg` decoding it (tools/install-deps.sh --peers), or the in-process decode without it.
#include <QApplication>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "benchsupport.h"
#include "imagefiles/jpegfile.h"
#include "ui/canvasview.h"

using namespace quirn;
using namespace quirn::bench;

namespace {

constexpr int kRounds = 11;

QAction* action(MainWindow* window, const char* name)
{
    return window->findChild<QAction*>(QLatin1String(name));
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QImage photo(corpusFolder() + QStringLiteral("/kodak/kodim23.png"));
    if (photo.isNull()) {
        std::printf("no Kodak photo under %s (set QUIRN_CORPUS): a made-up picture instead\n", qPrintable(corpusFolder()));
        photo = photoLike(768, 512);
    }
    QTemporaryDir dir;
    const int w = 6000, h = 4000;
    const QString jpeg = inFolder(dir.path(), QStringLiteral("photo.jpg"));
    {
        QImageWriter writer(jpeg, "jpeg");
        writer.setQuality(92);
        writer.write(photo.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32));
    }

    MainWindowBench bench;
    if (!bench.start())
        return 1;
    MainWindow* window = bench.window;
    auto* view = window->findChild<CanvasView*>(QStringLiteral("Picture1"));
    action(window, "fitToWindow")->trigger();
    window->openPicture(jpeg);
    if (window->picture().ScaleWidth() != w || !window->isFitting()) {
        std::fprintf(stderr, "the main window did not open the picture fitted\n");
        return 1;
    }
    // A repaint paints only once the window system has shown the window.
    for (int i = 0; i < 100 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    const qint64 paintedBefore = view->paintedPixels();
    view->repaint();
    if (view->paintedPixels() == paintedBefore) {
        std::fprintf(stderr, "the picture was not painted: the timings would measure nothing\n");
        return 1;
    }
    std::printf("%d x %d photo fitted on a 1920 x 1080 screen at %.1f %%; medians of %d runs\n\n", w, h,
                window->zoom() * 100, kRounds);

    // A zoom change: one step down and back to fitted, each with its repaint.
    const double zoomChange = medianMs(kRounds, [&] {
        action(window, "zoomOut")->trigger();
        view->repaint();
    }, [&] {
        action(window, "fitToWindow")->trigger();
        view->repaint();
    });
    action(window, "fitToWindow")->trigger();
    const double repaint = medianMs(kRounds, [&] { view->repaint(); });
    std::printf("zoom change with its repaint:    %6.1f ms (target <= 50)\n", zoomChange);
    std::printf("full repaint, fitted:            %6.1f ms (target <= 50), %d x %d pixels\n", repaint, view->width(),
                view->height());

    // Panning at 400 %: the pixels painted per scroll step against the ones it uncovers.
    while (window->zoom() < 4)
        action(window, "zoomIn")->trigger();
    QScrollBar* bar = window->findChild<QScrollBar*>(QStringLiteral("HS1"));
    QScrollBar* vbar = window->findChild<QScrollBar*>(QStringLiteral("VS1"));
    bar->setValue(bar->maximum() / 2);
    vbar->setValue(vbar->maximum() / 2);
    QCoreApplication::processEvents();
    const int visibleHeight = window->centralWidget()->height() - (bar->isVisible() ? bar->height() : 0);
    const int steps = 20;
    const qint64 before = view->paintedPixels();
    for (int i = 0; i < steps; ++i) {
        bar->setValue(bar->value() + 10);
        QCoreApplication::processEvents();
    }
    const double painted = double(view->paintedPixels() - before) / steps;
    const double uncovered = 10.0 * visibleHeight;
    std::printf("panning at 400 %% by 10 pixels:   %.0f pixels painted a step, %.0f uncovered: %.2fx\n", painted,
                uncovered, painted / uncovered);

    // Opening the JPEG to its first fitted paint, against decoding it.
    const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
    double reference = 0;
    const char* against = "djpeg";
    if (!djpeg.isEmpty()) {
        reference = medianMs(kRounds, [&] {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(djpeg, {jpeg});
            p.waitForFinished(-1);
        });
    } else {
        JpegStripTarget strip;
        reference = medianMs(kRounds, [&] { DecodeJpeg(jpeg, strip); });
        against = "the in-process decode (djpeg is not installed)";
    }
    action(window, "fitToWindow")->trigger();
    const double open = medianMs(kRounds, [&] {
        window->openPicture(jpeg);
        view->repaint();
    });
    std::printf("\n%s:                          %6.1f ms\n", against, reference);
    std::printf("open to the first fitted paint:  %6.1f ms, %.2fx %s (target <= 1.3)\n", open, open / reference, against);
    return 0;
}
