// fuzzinput.h — hands a fuzzer's bytes to readers that take a path: one scratch file per process.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace quirn::fuzz {

inline QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

inline QString scratchFile(const char* suffix)
{
    return QDir::temp().filePath(QStringLiteral("quirn-fuzz-%1%2").arg(getpid()).arg(QLatin1String(suffix)));
}

inline QString writeInput(const std::uint8_t* data, std::size_t size, const char* suffix)
{
    const QString path = scratchFile(suffix);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

} // namespace quirn::fuzz
