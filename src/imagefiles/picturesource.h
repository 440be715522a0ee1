// picturesource.h — a picture file opened once: its type told by content and its header read once, every reader fed from that one descriptor.
#pragma once

#include <QFile>
#include <QString>

#include <optional>

#include "imagefiles/metadata.h"
#include "imagefiles/pictureformat.h"

namespace quirn {

// One open of a picture file for everything a load or a conversion reads from it: the metadata, the
// strip reader, the whole-picture loaders and the reason a refusal gives. On a network file system
// each open is a round trip, and a file replaced between two opens would mix two pictures.
class PictureSource {
public:
    // Opens `path` when it is an ordinary file (a FIFO, device or folder is refused without blocking).
    explicit PictureSource(const QString& path);
    PictureSource(const PictureSource&) = delete;
    PictureSource& operator=(const PictureSource&) = delete;

    const QString& path() const { return path_; }
    bool isOpen() const { return file_.isOpen(); }
    // The format its first bytes tell; nullopt for anything else and for a file that did not open.
    std::optional<PictureFormat> format() const { return format_; }

    // The open file at its start, for a reader that goes through it from there.
    QFile& file();

    // The EXIF block, ICC profile and orientation (see readMetadata), read at the first ask and kept.
    const PictureMetadata& metadata();

private:
    QString path_;
    QFile file_;
    std::optional<PictureFormat> format_;
    std::optional<PictureMetadata> metadata_;
};

} // namespace quirn
