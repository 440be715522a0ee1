// testenv.cpp — paths come from the build (compile definitions) or the environment.
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <csignal>

#if defined(Q_OS_UNIX)
#include <sys/mount.h>
#endif

#include "imagefiles/codeclibrary.h"
#include "platform/files.h"

namespace quirn::test {

QString buildProgramFolder()
{
    return QStringLiteral(QUIRN_TEST_PROGRAM_DIR);
}

QString codecLibraryPath()
{
    return inFolder(buildProgramFolder(), CodecLibrary::fileName());
}

QString fixturesFolder()
{
    return QStringLiteral(QUIRN_TEST_FIXTURES_DIR);
}

QString corpusFolder()
{
    // A non-empty QUIRN_CORPUS overrides the build's corpus folder.
    const QString fromEnv = qEnvironmentVariable("QUIRN_CORPUS");
    const QString folder = fromEnv.isEmpty() ? QStringLiteral(QUIRN_TEST_CORPUS_DIR) : fromEnv;
    // An empty string is returned when the folder is not a directory, so callers can skip corpus
    // tests.
    return QFileInfo(folder).isDir() ? QDir(folder).absolutePath() : QString();
}

ProgramFolder::ProgramFolder(bool withCodec)
{
    if (withCodec)
        QFile::copy(codecLibraryPath(), path(CodecLibrary::fileName()));
}

Services ProgramFolder::services()
{
    Services s;
    s.programFolder = dir.path();
    s.prompts = &prompts;
    // The lambdas capture this, so the Services must not outlive the ProgramFolder. Time moves
    // only through sleepMs: two sleeps of 250 make clockMs return 500.
    s.clockMs = [this] { return now; };
    s.sleepMs = [this](int ms) { now += ms; };
    s.availableArea = [this] { return screen; };
    // Opening through the shell reports success and does nothing.
    s.shellOpen = [](const QString&) { return true; };
    return s;
}

QString ProgramFolder::path(const QString& name) const
{
    return inFolder(dir.path(), name);
}

bool writeImage(const QImage& image, const QString& path, const char* format)
{
    QImageWriter writer(path, format);
    return writer.write(image);
}

QImage patternImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb((x * 37 + y * 11) & 255, (x * 5 + y * 53) & 255, (x * 101 + y * 7 + 13) & 255);
    }
    return image;
}

QImage noiseImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // A linear congruential step from the fixed seed 12345, so every call yields the same
            // pixels.
            state = state * 1664525u + 1013904223u;
            // The top 24 bits of the state become RGB, and alpha is forced opaque.
            row[x] = 0xFF000000u | (state >> 8);
        }
    }
    return image;
}

QByteArray fileContents(const QString& path)
{
    QFile file(path);
    // An unreadable file and an empty file both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Truncate drops old content, and success requires that every byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

#if defined(Q_OS_UNIX)
SmallDisk::SmallDisk(const QString& folder, int kibibytes) : folder_(QFile::encodeName(folder))
{
    // For example, 64 kibibytes gives the mount option "size=64k".
    const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k";
    mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallDisk::~SmallDisk()
{
    // A detached unmount lets the folder go even while files in it are still open.
    if (mounted_)
        ::umount2(folder_.constData(), MNT_DETACH);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &saved_);
    // SIGXFSZ is ignored so oversize writes fail with EFBIG instead of ending the process; the old
    // handler is kept for lift().
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered, so lift() can restore the saved one.
    rlimit small = saved_;
    small.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
}

void FileSizeLimit::lift()
{
    // Repeated calls do nothing, so calling lift() and then destroying the guard restores once.
    if (!active_)
        return;
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, handler_);
    active_ = false;
}
#endif

} // namespace quirn::test
