// batchsettings.h — the batch conversion's settings as one plain value, read from the settings dialog.
#pragma once

#include <QString>
#include <QStringList>

#include "effects/effectoptions.h"
#include "effects/picturesize.h"

namespace quirn {

// Texts of the output-format lists, as the lists show them and config.ini stores them.
namespace batchformat {
inline const QString Bmp = QStringLiteral("BMP");
inline const QString Jpeg = QStringLiteral("JPEG");
inline const QString Png = QStringLiteral("PNG");
inline const QString Recompress = QStringLiteral("再圧縮"); // the source's own format, encoded anew
// The entries of each list, in list order.
inline QStringList bmpTargets() { return {Jpeg, Png}; }
inline QStringList jpegTargets() { return {Bmp, Png, Recompress}; }
inline QStringList pngTargets() { return {Bmp, Jpeg, Recompress}; }
inline QStringList otherTargets() { return {Bmp, Jpeg, Png}; }
} // namespace batchformat

// What to do when the output file already exists.
enum class ExistingPolicy { Overwrite, Rename, Skip };

struct BatchSettings {
    QString BmpTo = batchformat::Jpeg;   // "JPEG" or "PNG"
    QString JpegTo = batchformat::Bmp;   // "BMP", "PNG" or "再圧縮"
    QString PngTo = batchformat::Bmp;    // "BMP", "JPEG" or "再圧縮"
    QString OtherTo = batchformat::Bmp;  // GIF and ICO sources: "BMP", "JPEG" or "PNG"
    ExistingPolicy OnExisting = ExistingPolicy::Overwrite;
    bool DeleteSource = false;
    bool Progressive = false;            // progressive JPEG
    QString Filter = filter::None;       // one of filter::all()
    int Quality = 80;                    // JPEG quality 1..100
    int PngLevel = 0;                    // 0 standard, 1 speed first, 2 size first
    bool SameFolder = true;              // write next to the source, else into DestFolder
    QString DestFolder;                  // may lack the final separator
    // Carry the source's EXIF (without thumbnail) and ICC profile into JPEG and PNG outputs. Set by
    // quirn-convert --keep-metadata only: the window writes none, and config.ini never holds it.
    bool KeepMetadata = false;
    // Kept in quirn.ini, not config.ini. The size each picture is resized to (None: as it is), after
    // it was turned upright by its EXIF orientation when AutoOrient is on.
    ResizeSettings Resize;
    bool AutoOrient = true;

    bool operator==(const BatchSettings&) const = default;
};

} // namespace quirn
