// picturewriter.cpp — the status every picture writer answers, its text, and writing a whole picture.
#include "imagefiles/picturewriter.h"

#include <algorithm>
#include <cerrno>

#include "imagefiles/codeclibrary.h"
#include "platform/files.h"
#include "transg32.h"

namespace quirn {

// EDQUOT is not defined on every platform, hence the guard; a reached quota is reported as a full
// disk.
WriteStatus WriteStatus::fromErrno(int error)
{
    switch (error) {
    case ENOSPC:
#if defined(EDQUOT)
    case EDQUOT:
#endif
        return failed(WriteCode::DiskFull);
    case EACCES:
    case EPERM:
    case EROFS:
        return failed(WriteCode::PermissionDenied);
    case ENOMEM:
        return failed(WriteCode::NoMemory);
    default:
        return failed(WriteCode::WriteFailed); // a file size limit (EFBIG) stays a plain failure
    }
}

// Only the too-large status keeps the size, so that writeStatusText can name it; any status not
// listed becomes a plain write failure.
WriteStatus WriteStatus::fromCodec(std::int32_t status, QSize size)
{
    switch (status) {
    case QUIRN_STATUS_OK:
        return done();
    case QUIRN_STATUS_DISK_FULL:
        return failed(WriteCode::DiskFull);
    case QUIRN_STATUS_PERMISSION_DENIED:
        return failed(WriteCode::PermissionDenied);
    case QUIRN_STATUS_TOO_LARGE:
        return tooLarge(size);
    case QUIRN_STATUS_NO_MEMORY:
        return failed(WriteCode::NoMemory);
    case QUIRN_STATUS_BAD_ARGUMENT:
        return failed(WriteCode::BadCall);
    default:
        return failed(WriteCode::WriteFailed);
    }
}

// EncoderFailed passes its detail on as it is, so an encoder status made with no words yields an
// empty text.
QString writeStatusText(const WriteStatus& status)
{
    switch (status.code) {
    case WriteCode::DiskFull:
        return QStringLiteral("disk full");
    case WriteCode::PermissionDenied:
        return QStringLiteral("permission denied");
    case WriteCode::TooLarge:
        return tooLargeReason(status.size);
    case WriteCode::NoMemory:
        return QStringLiteral("out of memory");
    case WriteCode::EncoderFailed:
        return status.detail;
    case WriteCode::Ok:
    case WriteCode::WriteFailed:
    case WriteCode::BadCall:
        break;
    }
    return {};
}

namespace {

// Opens `writer` for `path` and gives it every row of the picture, every pass.
WriteStatus giveWholePicture(PictureWriter& writer, const QImage& picture, const QString& path,
                             const WriteOptions& options, const PictureMetadata& metadata)
{
    // Any other pixel format, ARGB32 included, is refused before open, so no temporary file is
    // started.
    if (picture.isNull() || picture.format() != QImage::Format_RGB32)
        return WriteStatus::failed(WriteCode::BadCall);
    WriteStatus status = writer.open(path, picture.size(), options, metadata);
    // About a MiB of rows at a time: a writer's own buffer for a strip (BMP's) stays that small.
    const int strip = std::max(1, int((1 << 20) / picture.bytesPerLine()));
    // A failed open leaves status failed, so neither loop runs and the writer goes straight to
    // abandon.
    for (int pass = 0; status.ok() && pass < writer.passes(); ++pass)
        for (int y = 0; status.ok() && y < picture.height(); y += strip)
            status = writer.writeRows(picture, y, std::min(strip, picture.height() - y));
    // Abandoning on every failure, the open's included, removes the temporary file so an existing
    // target stays intact.
    if (!status.ok())
        writer.abandon();
    return status;
}

} // namespace

WriteStatus writeWholePicture(PictureWriter& writer, const QImage& picture, const QString& path,
                              const WriteOptions& options, const PictureMetadata& metadata)
{
    const WriteStatus status = giveWholePicture(writer, picture, path, options, metadata);
    // commit is reached only after every row of every pass was given without error.
    return status.ok() ? writer.commit(path) : status;
}

WriteStatus codeWholePicture(PictureWriter& writer, const QImage& picture, QByteArray& bytes,
                             const WriteOptions& options, const PictureMetadata& metadata)
{
    // The empty path is what readies a writer to code into memory for commitToMemory.
    const WriteStatus status = giveWholePicture(writer, picture, QString(), options, metadata);
    return status.ok() ? writer.commitToMemory(bytes) : status;
}

WriteStatus writeFileBytes(const QString& path, const char* data, qint64 size)
{
    ReplacingFile file;
    // The steps stop at the first that fails, and the error the file keeps is turned into the
    // status.
    if (!file.create(path) || !file.write(data, size) || !file.commit(path))
        return WriteStatus::fromErrno(file.error());
    return WriteStatus::done();
}

} // namespace quirn
