// conversion.h — converting one list entry: load, filter, route by type, name, write, delete the source.
#pragma once

#include <QString>

#include <functional>
#include <condition_variable>
#include <mutex>
#include <set>

#include "batchsettings.h"
#include "effects/effectoptions.h"
#include "platform/canvas.h"

namespace quirn {

enum class Writer { None, Bmp, Jpeg, Png };

struct Route {
    Writer writer = Writer::None;
    QString extension; // ".jpg", ".png", ".bmp"
};

// The writer and extension for a source, judged by the last three characters of its upper-cased path.
Route routeFor(const QString& sourcePath, const BatchSettings& settings);

// Output base name: the source path without its last four characters, or the destination folder and
// the entry's title without its last four characters. Empty when the text is shorter than that.
QString baseNameFor(const QString& sourcePath, const QString& title, const BatchSettings& settings);

// "_quirn" candidate n: at least three digits.
QString numberedName(const QString& baseName, int n, const QString& extension);

// Output names claimed by conversions still writing, so that conversions running side by side never
// pick the same numbered name, and a later overwrite of the same path waits for the earlier one.
// The batch window converts one file at a time and needs none.
class NameClaims {
public:
    // Atomically: the output path for the clash policy, treating claimed paths as existing; claims
    // it. Empty when the policy says skip. Overwriting a claimed path waits for its release.
    QString claim(const QString& baseName, const QString& extension, ExistingPolicy onExisting);
    void release(const QString& path);

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::set<QString> claimed_;
};

enum class Outcome {
    Written,     // the output file is complete
    Skipped,     // the clash policy said not to write
    NoRule,      // the source's ending has no output format
    Missing,     // no source file
    Unreadable,  // neither loader reads it
    WriteFailed, // the output could not be written (an existing file there is intact)
};

struct ConversionResult {
    Outcome outcome = Outcome::Missing;
    QString outputPath;   // set when Written
    QString reason;       // a short English reason for anything but Written
    bool sourceDeleted = false;
    bool streamed = false; // converted a strip of rows at a time, never holding the whole picture
    bool failed() const { return outcome == Outcome::Missing || outcome == Outcome::Unreadable || outcome == Outcome::WriteFailed; }
};

// Converts one entry onto `canvas` (the working canvas: white background, resized to each picture).
// Widget-free: the batch window and the command-line converter both call it.
// Runs the given step in this entry's turn. Conversions running side by side pass one so that
// output names are chosen in list order; it is called exactly once per conversion (with a step
// that does nothing when the entry ends before choosing a name).
using InTurn = std::function<void(const std::function<void()>& step)>;

ConversionResult convertFile(Canvas& canvas, const QString& sourcePath, const QString& title,
                             const BatchSettings& settings, const EffectOptions& options, NameClaims* claims = nullptr,
                             const InTurn& inTurn = {});

// Reads a source onto the canvas: platform loader first (a JPEG decoded straight onto the canvas,
// with the platform loader's pixels), the PNG loader as the fallback. False when neither reads it;
// the canvas then holds nothing of an earlier picture.
bool loadOntoCanvas(Canvas& canvas, const QString& sourcePath);

} // namespace quirn
