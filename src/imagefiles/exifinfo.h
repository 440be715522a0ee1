// exifinfo.h — what a photographer reads in a picture's EXIF block and colour profile: the date, the
// camera and lens, the exposure, the orientation and where it was taken, read tag by tag.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace quirn {

// A RATIONAL value as stored, its denominator never 0.
struct ExifRational {
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 1;
    double value() const { return double(numerator) / double(denominator); }
    bool operator==(const ExifRational&) const = default;
};

// The tags the information panel shows; each is there only when the block holds it readable.
struct ExifInfo {
    QString dateTaken;                         // DateTimeOriginal, else CreateDate: "2024:05:01 12:34:56"
    QString make;                              // Make
    QString model;                             // Model
    QString lens;                              // LensModel, else LensMake
    std::optional<ExifRational> exposureTime;  // ExposureTime, seconds
    std::optional<ExifRational> fNumber;       // FNumber
    std::optional<std::uint32_t> iso;          // ISO (PhotographicSensitivity), else ISOSpeed
    std::optional<ExifRational> focalLength;   // FocalLength, millimetres
    std::optional<std::uint32_t> focalLength35; // FocalLengthIn35mmFormat, millimetres (0 = unknown: left out)
    std::optional<std::uint32_t> flash;        // Flash, its bits as stored
    std::optional<int> orientation;            // Orientation 1..8
    std::optional<double> latitude;            // signed decimal degrees, north positive
    std::optional<double> longitude;           // east positive
    bool isEmpty() const;
};

// Reads the tags of IFD0, its Exif IFD and its GPS IFD from a TIFF structure ("II" or "MM" first).
// Every read is checked against the block: an IFD that loops, an offset outside the block, a count
// larger than the block, a value of the wrong type or out of its range leaves out that tag (or the
// entries of an IFD past the block's end) and nothing else. Texts are cut at their first NUL and at
// 256 characters, control characters taken out.
ExifInfo readExifInfo(const QByteArray& exif);

// The description of an ICC profile: its 'desc' tag, as a textDescriptionType (version 2) or the
// first record of a multiLocalizedUnicodeType (version 4); empty when it has none that can be read.
QString iccDescription(const QByteArray& icc);

// The values as a photographer reads them, the same in every language.
QString formatExposureTime(const ExifRational& seconds); // "1/250 s", "0.8 s", "2 s", "1/3 s"
QString formatFNumber(const ExifRational& f);            // "f/2.8", "f/8"
QString formatFocalLength(const ExifRational& mm);       // "4.2 mm", "50 mm"
QString formatDegrees(double degrees);                   // "35.6586" (4 decimals, no sign)
QString formatExifDate(const QString& date);             // "2024:05:01 12:34:56" → "2024-05-01 12:34:56"

} // namespace quirn
