// files.cpp — file-system helpers shared by the windows and the conversion.
#include "platform/files.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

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

bool ReplacingFile::fail(int error)
{
    error_ = error != 0 ? error : EIO;
    return false;
}

bool ReplacingFile::create(const QString& target)
{
    abandon();
    error_ = 0;
    // Hidden beside the target, so the rename at the end stays on one file system; a name taken by
    // a concurrent writer is passed over.
    const QString folder = QFileInfo(target).absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        file_.setFileName(QDir(folder).filePath(
            QStringLiteral(".quirn-%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
        errno = 0;
        // Unbuffered, so that a write stopped short (disk full, size limit) shows at once.
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return true;
        const int error = errno;
        if (!file_.exists()) {
            file_.setFileName(QString());
            return fail(error);
        }
    }
    file_.setFileName(QString());
    return fail(EEXIST);
}

bool ReplacingFile::write(const char* data, qint64 size)
{
    if (!file_.isOpen())
        return fail(EBADF);
#if defined(Q_OS_UNIX)
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::write(file_.handle(), data + done, std::size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC); // nothing taken: the disk is full
        done += n;
    }
    return true;
#else
    return file_.write(data, size) == size || fail(EIO);
#endif
}

bool ReplacingFile::writeAt(qint64 offset, const char* data, qint64 size)
{
    if (!file_.isOpen())
        return fail(EBADF);
#if defined(Q_OS_UNIX)
    if (::lseek(file_.handle(), off_t(offset), SEEK_SET) < 0)
        return fail(errno);
    return write(data, size);
#else
    return (file_.seek(offset) && file_.write(data, size) == size) || fail(EIO);
#endif
}

bool ReplacingFile::commit(const QString& target)
{
    if (!file_.isOpen() || target.isEmpty()) {
        abandon();
        return fail(EINVAL);
    }
    // A file that is replaced keeps its permissions.
    const QFileInfo existing(target);
    if (existing.isFile() && !file_.setPermissions(existing.permissions())) {
        const int error = errno;
        abandon();
        return fail(error);
    }
#if defined(Q_OS_UNIX)
    // A disk that fills up may say so only now, when the data goes out.
    if (::fsync(file_.handle()) != 0) {
        const int error = errno;
        abandon();
        return fail(error);
    }
#endif
    file_.close();
    if (file_.error() != QFileDevice::NoError) {
        abandon();
        return fail(EIO);
    }
    std::error_code renamed;
    std::filesystem::rename(std::filesystem::path(file_.fileName().toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), renamed);
    if (renamed) {
        abandon();
        return fail(renamed.value());
    }
    file_.setFileName(QString());
    return true;
}

void ReplacingFile::abandon()
{
    if (file_.fileName().isEmpty())
        return;
    file_.close();
    file_.remove();
    file_.setFileName(QString());
}

} // namespace quirn
