// bench_snapshot.cpp — cost of the main window's undo snapshots on a 24-megapixel picture.
// Prints the time of a snapshot and an undo as the window takes them (plain copies), and what
// zlib-compressed snapshots would save and cost on the same picture, as ratios.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

#include "imagefiles/codeclibrary.h"
#include "platform/files.h"
#include "ui/scriptedprompts.h"
#include "viewer/mainwindow.h"
#include "app/application.h"

using namespace quirn;

namespace {

// Photo-like content: smooth gradients with sensor-like noise (compresses like a photograph,
// unlike a flat or repeating pattern).
QImage photoLike(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int r = (x * 255) / w + noise(rng);
            const int g = (y * 255) / h + noise(rng);
            const int b = ((x + y) * 127) / (w + h) + 64 + noise(rng);
            row[x] = qRgb(ClampByte(r), ClampByte(g), ClampByte(b));
        }
    }
    return image;
}

double ms(QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    QFile::copy(inFolder(QStringLiteral(QUIRN_BENCH_PROGRAM_DIR), CodecLibrary::fileName()),
                inFolder(dir.path(), CodecLibrary::fileName()));
    const int w = 6000, h = 4000;
    const QString path = inFolder(dir.path(), QStringLiteral("photo.bmp"));
    QImageWriter(path, "BMP").write(photoLike(w, h));

    ScriptedPrompts prompts;
    Services services;
    services.programFolder = dir.path();
    services.prompts = &prompts;
    services.availableArea = [] { return QRect(0, 0, 1920, 1080); };
    Application forms(services);
    MainWindow* form = forms.mainWindow();
    if (!form->start())
        return 1;
    form->openPicture(path);
    const QImage& image = form->picture().Image();
    const double megabytes = double(image.sizeInBytes()) / (1024.0 * 1024.0);

    const int rounds = 3;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i)
        form->pushSnapshot();
    const double push = ms(t) / rounds;
    t.restart();
    for (int i = 0; i < rounds; ++i)
        form->undoLastEdit();
    const double undo = ms(t) / rounds;

    // The alternative: snapshots kept zlib-compressed (fastest level).
    const QByteArray raw(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    t.restart();
    const QByteArray packed = qCompress(raw, 1);
    const double compress = ms(t);
    t.restart();
    const QByteArray unpacked = qUncompress(packed);
    const double uncompress = ms(t);
    const bool exact = unpacked == raw;
    const double packedMb = double(packed.size()) / (1024.0 * 1024.0);

    std::printf("snapshot of a %d x %d picture (%.1f MB per snapshot)\n", w, h, megabytes);
    std::printf("  plain copy:        snapshot %.1f ms, undo %.1f ms\n", push, undo);
    std::printf("  zlib level 1:      snapshot %.1f ms, undo %.1f ms, %.1f MB (%s)\n", compress, uncompress, packedMb,
                exact ? "exact" : "NOT exact");
    std::printf("  compressed/plain:  memory %.2f, snapshot time %.1fx, undo time %.1fx\n", packedMb / megabytes,
                compress / push, uncompress / undo);
    return 0;
}
