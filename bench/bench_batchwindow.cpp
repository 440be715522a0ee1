// bench_batchwindow.cpp — the batch window converting a photo set with its 変換 button, timed.
//
// bench_batchwindow                 the corpus's Kodak photos, PNG to JPEG (make bench)
// bench_batchwindow DEST PHOTO...   the given photos into DEST, JPEG recompressed or PNG to JPEG at quality 80
// (bench/batchwindow.sh times it against the same program built from an earlier commit)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <type_traits>

#include "app/application.h"
#include "batch/batchsettingsdialog.h"
#include "batch/batchwindow.h"
#include "benchsupport.h"
#include "imagefiles/codeclibrary.h"
#include "platform/files.h"
#include "ui/scriptedprompts.h"

using namespace quirn;

namespace {

// The format lists' settings by name: texts in earlier commits, enums now (the earlier window is
// built from this same file).
template <typename Field>
void setTarget(Field& field, const char* text)
{
    if constexpr (std::is_same_v<Field, QString>)
        field = QString::fromUtf8(text);
    else
        field = QString::fromUtf8(text) == QStringLiteral("再圧縮") ? Field::Recompress : Field::Jpeg;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList photos;
    QString dest;
    QTemporaryDir scratch;
    if (argc > 2) {
        dest = QString::fromLocal8Bit(argv[1]);
        for (int i = 2; i < argc; ++i)
            photos << QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
    } else {
        const QDir kodak(bench::corpusFolder() + QStringLiteral("/kodak"));
        for (const QString& name : kodak.entryList({QStringLiteral("kodim*.png")}, QDir::Files, QDir::Name))
            photos << kodak.filePath(name);
        if (photos.isEmpty()) {
            std::printf("batch window: no Kodak photos under %s, skipped\n", qPrintable(kodak.path()));
            return 0;
        }
        dest = scratch.filePath(QStringLiteral("out"));
    }
    QDir().mkpath(dest);

    QTemporaryDir programFolder;
    QFile::copy(inFolder(QStringLiteral(QUIRN_BENCH_PROGRAM_DIR), CodecLibrary::fileName()),
                inFolder(programFolder.path(), CodecLibrary::fileName()));
    CodecLibrary::instance().load(programFolder.path());
    ScriptedPrompts prompts;
    Services services;
    services.programFolder = programFolder.path();
    services.prompts = &prompts;
    services.availableArea = [] { return QRect(0, 0, 1920, 1080); };
    services.clockMs = Services::desktop(programFolder.path(), &prompts).clockMs;
    services.sleepMs = Services::desktop(programFolder.path(), &prompts).sleepMs;
    Application windows(services);

    BatchSettings settings = windows.batchSettingsDialog()->settings();
    setTarget(settings.JpegTo, "再圧縮");
    setTarget(settings.PngTo, "JPEG");
    settings.Quality = 80;
    settings.SameFolder = false;
    settings.DestFolder = dest;
    windows.batchSettingsDialog()->setSettings(settings);
    BatchWindow& batch = *windows.batchWindow();
    batch.show();
    batch.addDropped(photos);

    prompts.answer(Answer::Ok); // the end message
    QElapsedTimer clock;
    clock.start();
    batch.convert();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    const QStringList messages = prompts.messages();
    const bool done = messages == QStringList{QStringLiteral("変換は正常に終了しました。")};
    std::printf("batch window: %lld photos in %.3f s (%.2f photos/s)%s\n", qlonglong(photos.size()), seconds,
                double(photos.size()) / seconds, done ? "" : ", the run did not end cleanly");
    if (!done)
        for (const QString& m : messages)
            std::printf("  %s\n", qPrintable(m));
    return done ? 0 : 1;
}
