// conversion.h — converting one list entry: load, filter, route by type, name, write, delete the source.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "conversion/batchsettings.h"
#include "conversion/formats.h"
#include "effects/effectoptions.h"
#include "platform/canvas.h"

namespace quirn {

class PictureSource;

// The writer and extension for a source, judged by its extension (any letter case) and the list
// of its group; none for a name without a known extension.
Route routeFor(const QString& sourcePath, const BatchSettings& settings);

// True when a title can name a file in the destination folder: a file name only, without a path
// separator and other than "." or "..", so that no output lands outside that folder.
bool isPlainFileName(const QString& title);

// Output base name: the source path without its extension, or the destination folder and the entry's
// title without its extension ("photo.jpeg" gives "photo"). A name without a known picture extension
// loses its last four characters. Empty when nothing would be left, or when the title is not a plain
// file name.
// A planned name (a name template's, see runplan.h) replaces the file name in the same folder.
QString baseNameFor(const QString& sourcePath, const QString& title, const BatchSettings& settings,
                    const QString& plannedName = {});

// The sizes each picture is written at, in order: Resize, then each of MoreSizes under Resize's other
// rules (shrinking only, filling and its anchor). Resize's alone while its mode is None.
std::vector<ResizeSettings> outputSizes(const BatchSettings& settings);

// Whether two of those sizes share a label, so that their outputs would take one name.
bool sizesRepeat(const BatchSettings& settings);

// The name of the output at size `index` from the name the first size's output takes: the first keeps
// it, a later size adds "_" and its label ("photo_800"), unless the name template names the size itself.
QString sizedName(const QString& name, std::size_t index, const ResizeSettings& size, const BatchSettings& settings);

// The base name of each output, one per output size (all empty when the entry gives no output name):
// baseNameFor's with sizedName's ending, or the planned names (one per size) under a name template.
QStringList outputBaseNames(const QString& sourcePath, const QString& title, const BatchSettings& settings,
                            const QStringList& plannedNames = {});

// "_quirn" candidate n: at least three digits.
QString numberedName(const QString& baseName, int n, const QString& extension);

// The output path for the clash policy as the files on disk stand now: the plain name, the first
// free numbered name, or empty when the policy says skip. Every existing file counts, hidden or not.
QString chooseOutputPath(const QString& baseName, const QString& extension, ExistingPolicy onExisting);

enum class Outcome {
    Written,     // the output file is complete
    Skipped,     // the clash policy said not to write
    NoRule,      // the source's ending has no output format
    Missing,     // no source file
    Unreadable,  // neither loader reads it
    WriteFailed, // the output could not be written (an existing file there is intact)
    BadTitle,    // the title is not a plain file name, so it names no file in the destination folder
};

// How converting an entry threw, when it did: runConversions catches it and goes on with the rest.
enum class Thrown { Nothing, OutOfMemory, Error };

struct ConversionResult {
    Outcome outcome = Outcome::Missing;
    QString outputPath;   // set when Written: the first output
    QStringList outputs;  // every output written, size by size (an output the clash policy skipped is left out)
    QString reason;       // a short English reason for anything but Written
    QString note;         // for Written: how it was written where that is not what was asked ("re-encoded: …")
    bool sourceDeleted = false;
    bool streamed = false; // converted a strip of rows at a time, never holding the whole picture
    QStringList warnings;  // what the picture libraries said while converting it (runConversions)
    QString colourProblem; // why the source's colour profile was ignored, when it was; the picture converts all the same
    Thrown thrown = Thrown::Nothing;
    bool failed() const
    {
        return outcome == Outcome::Missing || outcome == Outcome::Unreadable || outcome == Outcome::WriteFailed
               || outcome == Outcome::BadTitle;
    }
};

// The points between a conversion's steps where other work on the same files could slip in:
// after the source was read, after the output was written. Tests hook them to widen those windows.
enum class ConversionStep { SourceRead, OutputWritten };
using StepHook = std::function<void(ConversionStep)>;

// Converts one entry onto `canvas` (the working canvas: white background, resized to each picture).
// Widget-free: the batch window and the command-line converter both call it. The caller makes sure
// that nothing else touches this entry's files meanwhile (see runplan.h).
// With several output sizes the source is decoded once, as far as the largest size allows, and each size
// is resampled from that picture and written in turn. The entry fails at the first output that cannot be
// written (those before it stay); its source is deleted, when asked, only once every size was written.
// `plannedNames`: the outputs' file names without extension, one per size, when a name template planned them.
ConversionResult convertFile(Canvas& canvas, const QString& sourcePath, const QString& title,
                             const BatchSettings& settings, const EffectOptions& options,
                             const StepHook& stepHook = {}, const QStringList& plannedNames = {});

// Reads a source onto the canvas: platform loader first (a JPEG decoded straight onto the canvas,
// with the platform loader's pixels), the PNG loader as the fallback. False when neither reads it;
// the canvas then holds nothing of an earlier picture.
// `jpegShrink` as for LoadJpegOnto: a JPEG may be decoded at a fraction of its size.
bool loadOntoCanvas(Canvas& canvas, PictureSource& source, const std::function<int(int, int)>& jpegShrink = {});
bool loadOntoCanvas(Canvas& canvas, const QString& sourcePath, const std::function<int(int, int)>& jpegShrink = {});

// The size a stored w × h picture is resampled to before it is turned upright by `orientation`
// (the size rules apply to the upright picture).
QSize resampledSize(QSize stored, int orientation, const ResizeSettings& resize);
// The whole plan as stored: the size the stored picture is resampled to and the part of it kept, which
// is the part of the upright picture the rules keep (a box filled from its anchor) seen as stored.
ResizePlan resamplePlan(QSize stored, int orientation, const ResizeSettings& resize);
// The DCT scaling (8, 4, 2, or 1 for none) for a JPEG stored at `stored` going to `target`: the
// largest that leaves at least twice the target on both sides, the resampler doing the rest.
int jpegShrinkFor(QSize stored, QSize target);
// Resamples the canvas's picture to `target` (as stored) and turns it upright. False when the memory
// for it could not be had.
bool uprightAndResize(Canvas& canvas, int orientation, QSize target);
// The same for a plan: the canvas's picture resampled to plan.scaled, cut to plan.kept, in one pass.
bool uprightAndResize(Canvas& canvas, int orientation, const ResizePlan& plan);

} // namespace quirn
