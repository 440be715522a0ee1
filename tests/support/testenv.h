// testenv.h — shared test setup: a temporary program folder with the codec library, fixture paths.
#pragma once

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

#include "enumnames.h"
#include "ui/scriptedprompts.h"
#include "ui/services.h"
#include "ui/translation.h"

namespace quirn::test {

// Folder of the built executables and codec library.
QString buildProgramFolder();
// Path of the built codec library.
QString codecLibraryPath();
// The project's fixtures folder, and the shared public corpus (empty when absent).
QString fixturesFolder();
QString corpusFolder();

// A temporary program folder holding a copy of the codec library (unless withCodec is false),
// scripted prompts, a fake clock that advances only when slept, and a 1920 x 1080 screen.
struct ProgramFolder {
    explicit ProgramFolder(bool withCodec = true);
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    std::int64_t now = 0;
    QRect screen{0, 0, 1920, 1080};
    Services services();
    QString path(const QString& name) const;
};

// An interface language for the windows made while it lasts; Japanese, the program's own, again after.
struct InterfaceLanguageScope {
    explicit InterfaceLanguageScope(InterfaceLanguage language) : installed(installInterfaceLanguage(language)) {}
    ~InterfaceLanguageScope() { installInterfaceLanguage(InterfaceLanguage::Japanese); }
    InterfaceLanguageScope(const InterfaceLanguageScope&) = delete;
    InterfaceLanguageScope& operator=(const InterfaceLanguageScope&) = delete;
    bool installed;
};

// Writes `image` as a file of the given Qt format ("BMP", "PNG", "JPG", "GIF", "ICO") at `path`.
bool writeImage(const QImage& image, const QString& path, const char* format);
// A deterministic test picture: every pixel a different mix of its coordinates.
QImage patternImage(int width, int height);
// Deterministic noise: no format compresses it below a few bytes a pixel.
QImage noiseImage(int width, int height);

// A file's bytes (empty when it cannot be read), and a file written with exactly these bytes.
QByteArray fileContents(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

#if defined(Q_OS_UNIX)
// A disk that is really full: a file system of `kibibytes` mounted over `folder` for as long as the
// guard lives, so writes past it fail with ENOSPC. Mounting needs root (CAP_SYS_ADMIN); mounted()
// tells whether it took.
class SmallDisk {
public:
    SmallDisk(const QString& folder, int kibibytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

private:
    QByteArray folder_;
    bool mounted_ = false;
};

// A full disk for this process: writes stop at `bytes` per file (EFBIG rather than the signal)
// until the guard ends or lift() is called.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    void lift();
    bool active() const { return active_; }

private:
    rlimit saved_{};
    void (*handler_)(int) = nullptr;
    bool active_ = false;
};
#endif

} // namespace quirn::test
