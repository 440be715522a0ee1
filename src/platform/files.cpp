// files.cpp — file-system helpers shared by the windows and the conversion.
#include "platform/files.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quirn {

bool fileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

bool folderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

static bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QDir::separator();
}

QString pathSep(const QString& folder)
{
    if (!folder.isEmpty() && isSeparator(folder.back()))
        return {};
    return QString(QDir::separator());
}

QString inFolder(const QString& folder, const QString& name)
{
    return folder + pathSep(folder) + name;
}

QString fileTitle(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (isSeparator(path[i]))
            return path.mid(i + 1);
    return path;
}

bool openRegularFile(QFile& file, const QString& path)
{
    if (path.isEmpty())
        return false;
#if defined(Q_OS_UNIX)
    // Opened without blocking and judged by what was opened, so a path swapped after a check is
    // still caught.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
#else
    if (!QFileInfo(path).isFile())
        return false;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
#endif
}

QByteArray toSystem8Bit(const QString& text)
{
    return text.toLocal8Bit();
}

QString fromSystem8Bit(const QByteArray& bytes)
{
    return QString::fromLocal8Bit(bytes);
}

QByteArray crlfText(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        out += toSystem8Bit(line);
        out += "\r\n";
    }
    return out;
}

QStringList splitLines(const QByteArray& bytes)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            lines << fromSystem8Bit(bytes.mid(start, i - start));
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < bytes.size())
        lines << fromSystem8Bit(bytes.mid(start));
    return lines;
}

bool replaceFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // Unbuffered: a buffered flush that stops short (file size limit, disk full) is not reported by
    // Qt and would commit a truncated file; unbuffered, the short count shows here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace quirn
