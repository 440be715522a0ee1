// pictureformat.h — the picture formats Quirn knows, and telling a file's format from its first bytes (by the format table's rows).
#pragma once

#include <QByteArray>

#include <optional>

namespace quirn {

enum class PictureFormat { Bmp, Jpeg, Png, Gif, Ico, Tiff, WebP, Heif, Avif, Jxl };

// How many first bytes formatOfContent() needs to tell every format.
constexpr int kFormatHeadBytes = 16;

// The format whose signature starts `head` (a file's first kFormatHeadBytes bytes, or fewer when the
// file is shorter); nullopt for anything else. HEIF and AVIF are told apart by the file's brand; JPEG XL is a bare
// codestream or its container.
std::optional<PictureFormat> formatOfContent(const QByteArray& head);

} // namespace quirn
