// batchsettings.h — the batch conversion's settings as one plain value, read from the settings dialog.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "conversion/formats.h"
#include "conversion/sizelimit.h"
#include "effects/effectoptions.h"
#include "effects/filtertable.h"
#include "effects/picturesize.h"

namespace quirn {

// What to do when the output file already exists.
enum class ExistingPolicy { Overwrite, Rename, Skip };

// What becomes of the colours of a source with an embedded profile (or coded colour description).
enum class ColourMode {
    Auto, // turned into sRGB unless the output carries the source's profile (KeepMetadata)
    Srgb, // always turned into sRGB; an output that keeps metadata carries no profile of the source's
    Keep, // never turned: the pixels as stored
};

constexpr int kMaxStartNumber = 999999999;

// The most sizes one run writes each picture at.
constexpr int kMaxOutputSizes = 8;

struct BatchSettings {
    // What each group of sources is written as; each takes only what targetsFor(group) offers.
    Target BmpTo = Target::Jpeg;
    Target JpegTo = Target::Bmp;
    Target PngTo = Target::Bmp;
    Target OtherTo = Target::Bmp;        // GIF, ICO, TIFF, WebP, HEIF, AVIF and JPEG XL sources
    ExistingPolicy OnExisting = ExistingPolicy::Overwrite;
    bool DeleteSource = false;
    bool Progressive = false;            // progressive JPEG
    quirn::Filter Filter = quirn::Filter::None;
    int Quality = 80;                    // JPEG, lossy WebP, AVIF and lossy JPEG XL quality 1..100
    int PngLevel = 0;                    // 0 standard, 1 speed first, 2 size first
    EncoderChoices Choices = {};         // WebP lossless, AVIF speed, JPEG XL lossless and effort (quirn.ini)
    bool SameFolder = true;              // write next to the source, else into DestFolder
    QString DestFolder;                  // may lack the final separator
    // Carry the source's EXIF (without thumbnail) and ICC profile into JPEG, PNG, WebP, AVIF and JPEG XL outputs. Set by
    // quirn-convert --keep-metadata only: the window writes none, and config.ini never holds it.
    bool KeepMetadata = false;
    // Kept in quirn.ini, not config.ini. The size each picture is resized to (None: as it is), after
    // it was turned upright by its EXIF orientation when AutoOrient is on.
    ResizeSettings Resize;
    // Kept in quirn.ini. Further sizes, each written as an output of its own beside Resize's: their mode
    // and numbers only, Resize's other rules apply to them all. Unused while Resize's mode is None.
    std::vector<ResizeSettings> MoreSizes; // at most kMaxOutputSizes - 1, no label twice
    bool AutoOrient = true;
    // Kept in quirn.ini. The window's "sRGBに変換" box is Auto when checked, Keep when not.
    ColourMode Colour = ColourMode::Auto;
    // JPEG sources written as JPEG are turned upright by moving their coded blocks, not by re-encoding
    // (no filter, no resize); TrimPartialBlocks cuts the edge blocks such a turn cannot move instead of
    // re-encoding those pictures. Set by quirn-convert --lossless-turn and --trim only.
    bool LosslessTurn = false;
    bool TrimPartialBlocks = false;
    // Kept in quirn.ini. Outputs coded at a quality get the highest quality up to Quality whose file fits.
    SizeLimit MaxSize;
    // Kept in quirn.ini. Each output gets its source's modification time.
    bool KeepDates = false;
    // Kept in quirn.ini. With KeepMetadata, what is carried leaves out where the picture was taken (the
    // EXIF GPS IFD, and XMP's location properties where a JPEG kept as JPEG XL carries its XMP).
    bool StripLocation = false;
    // Kept in quirn.ini. Output names from a template (conversion/nametemplate.h; empty: the source's or the
    // title's own name), numbered from StartNumber in the whole list's order.
    QString NameTemplate;
    int StartNumber = 1; // 0 .. kMaxStartNumber

    bool operator==(const BatchSettings&) const = default;
};

// The list entry chosen for a group of sources.
inline Target& targetOf(BatchSettings& s, SourceGroup group)
{
    switch (group) {
    case SourceGroup::Bmp: return s.BmpTo;
    case SourceGroup::Jpeg: return s.JpegTo;
    case SourceGroup::Png: return s.PngTo;
    case SourceGroup::Other: break;
    }
    return s.OtherTo;
}
inline Target targetOf(const BatchSettings& s, SourceGroup group)
{
    return targetOf(const_cast<BatchSettings&>(s), group);
}

} // namespace quirn
