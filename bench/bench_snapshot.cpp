// bench_snapshot.cpp — what the main window's undo steps cost on a 24-megapixel picture.
// Prints, measured in this run: the bytes an effect on a quarter-size selection keeps for its undo
// against the whole picture; a whole-picture effect with its snapshot against the effect alone,
// edited and undone in turn (the spare buffer at work) and edited again and again (each edit's
// memory prepared after the one before, with a user's pause between edits and without); a copy
// into new memory with and without huge pages; and what zlib-compressed snapshots would save and
// cost instead.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "benchsupport.h"
#include "effects/effects.h"
#include "imagefiles/codeclibrary.h"
#include "platform/files.h"
#include "ui/canvasview.h"
#include "ui/scriptedprompts.h"
#include "viewer/mainwindow.h"
#include "app/application.h"

using namespace quirn;
using namespace quirn::bench;

namespace {

constexpr int kRounds = 11;

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Median of `rounds` timed runs of `step` (each run timed alone; `between` runs untimed after it).
double median(int rounds, const std::function<void()>& step, const std::function<void()>& between = {})
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        times.push_back(ms(t));
        if (between)
            between();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void mouse(QWidget* view, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at)
{
    QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &event);
}

void dragSelection(QWidget* view, QPoint from, QPoint to)
{
    mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
    mouse(view, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
    mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const int w = 6000, h = 4000;
    const QString path = inFolder(dir.path(), QStringLiteral("photo.bmp"));
    QImageWriter(path, "BMP").write(photoLike(w, h));

    MainWindowBench bench;
    if (!bench.start())
        return 1;
    MainWindow* form = bench.window;
    form->openPicture(path);
    Canvas& canvas = form->picture();
    auto* view = form->findChild<CanvasView*>(QStringLiteral("Picture1"));
    auto* negative = form->findChild<QAction*>(QStringLiteral("hant"));
    auto* grayscale = form->findChild<QAction*>(QStringLiteral("grs"));
    auto* undo = form->findChild<QAction*>(QStringLiteral("undo"));
    if (canvas.ScaleWidth() != w || !view || !negative || !grayscale || !undo) {
        std::fprintf(stderr, "the picture did not open\n");
        return 1;
    }
    const qint64 wholeBytes = canvas.constImage().sizeInBytes();
    std::printf("%d x %d picture, %.1f MB; medians of %d runs\n", w, h, double(wholeBytes) / (1 << 20), kRounds);

    // (a) An effect on a quarter-size selection keeps the selection's pixels only (the negative,
    // undone by inverting again, none at all).
    dragSelection(view, QPoint(w / 4, h / 4), QPoint(w / 4 + w / 2 - 1, h / 4 + h / 2 - 1));
    for (const auto& entry : {std::pair{"grayscale", grayscale}, std::pair{"negative", negative}}) {
        const char* name = entry.first;
        QAction* command = entry.second; // copies: clang 14 cannot capture structured bindings
        const double onSelection = median(kRounds, [&] { command->trigger(); }, [&] { undo->trigger(); });
        command->trigger();
        const qint64 selectionBytes = form->history().storedBytes();
        undo->trigger();
        std::printf("\n%s on a quarter-size selection (%d x %d): %.1f ms with its snapshot\n", name, w / 2, h / 2,
                    onSelection);
        std::printf("  undo step %.1f MB, whole picture %.1f MB: %.3f of the picture (target <= 0.25)\n",
                    double(selectionBytes) / (1 << 20), double(wholeBytes) / (1 << 20),
                    double(selectionBytes) / double(wholeBytes));
    }

    // (b) Whole-picture effects: the command (snapshot + effect) against the effect alone.
    mouse(view, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPoint(1, 1));
    struct Effect {
        const char* name;
        QAction* command;
        std::function<void()> alone; // what the command runs after its snapshot
    };
    const Effect effects[] = {
        {"negative", negative, [&] { invertColours(canvas, Selection::none()); }},
        {"grayscale", grayscale, [&] {
             GrayScaleBlt(canvas, 0, 0, w, h);
             canvas.Refresh();
         }},
    };
    // Untimed first: memory this machine has not used since it started can cost far more to touch
    // (a virtual machine's host backs it then), which would fall on whichever runs first.
    for (int i = 0; i < kRounds; ++i)
        negative->trigger();
    while (form->undoSteps() > 0)
        undo->trigger();
    for (const Effect& e : effects) {
        // The effect alone; pending events (the repaint it asked for) run as the command runs them.
        const double alone = median(kRounds, [&] {
            e.alone();
            QCoreApplication::processEvents();
        });
        // Edit and undo in turn: from the second edit on the snapshot fills the spare buffer.
        e.command->trigger();
        undo->trigger();
        const double withUndo = median(kRounds, [&] { e.command->trigger(); }, [&] { undo->trigger(); });
        const double undoTime = median(kRounds, [&] { undo->trigger(); }, [&] { e.command->trigger(); });
        undo->trigger();
        // Edits one after another: each snapshot needs memory of its own, the spare asked for after
        // the edit before. With a user's pause between edits its pages are touched by then; back to
        // back, the edit waits for the rest of that.
        const double inARow = median(kRounds, [&] { e.command->trigger(); }, [] {
            QCoreApplication::processEvents();
            QThread::msleep(300);
        });
        while (form->undoSteps() > 0)
            undo->trigger();
        const double backToBack = median(kRounds, [&] { e.command->trigger(); });
        while (form->undoSteps() > 0)
            undo->trigger();
        std::printf("\n%s on the whole picture: effect alone %.1f ms\n", e.name, alone);
        std::printf("  edit after an undo (spare buffer): %.1f ms, %.2fx the effect alone (target <= 2)\n", withUndo,
                    withUndo / alone);
        std::printf("  edits in a row, a pause between:   %.1f ms, %.2fx the effect alone (target <= 2)\n", inARow,
                    inARow / alone);
        std::printf("  edits back to back:                %.1f ms, %.2fx the effect alone\n", backToBack,
                    backToBack / alone);
        std::printf("  undo:                              %.2f ms\n", undoTime);
    }

    // What the huge-page advice saves on a copy into memory never used before.
    const QImage& image = canvas.constImage();
    const double plainCopy = median(kRounds, [&] { QImage copy = image.copy(); });
    const double advisedCopy = median(kRounds, [&] {
        QImage copy = newPictureImage(w, h);
        std::memcpy(copy.bits(), image.constBits(), std::size_t(image.sizeInBytes()));
    });
    std::printf("\na copy of the picture into new memory: %.1f ms, %.1f ms with huge pages asked for (%.1fx faster)\n",
                plainCopy, advisedCopy, plainCopy / advisedCopy);

    // The alternative not taken: snapshots kept zlib-compressed (fastest level).
    const QByteArray raw(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    QElapsedTimer t;
    t.start();
    const QByteArray packed = qCompress(raw, 1);
    const double compress = ms(t);
    t.restart();
    const QByteArray unpacked = qUncompress(packed);
    const double uncompress = ms(t);
    std::printf("\nzlib level 1 snapshot instead: %.1f ms, undo %.1f ms, %.2f of the picture's memory (%s)\n", compress,
                uncompress, double(packed.size()) / double(raw.size()), unpacked == raw ? "exact" : "NOT exact");
    return 0;
}
