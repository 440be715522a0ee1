// commandline.h — quirn-convert: options read into a job, the job run, one report line per entry.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

#include "conversion/runplan.h"
#include "conversion/sizelist.h"

class QTextStream;

namespace quirn {

// quirn-convert's exit statuses.
namespace exitstatus {
constexpr int Done = 0;        // every entry converted or skipped
constexpr int SomeFailed = 1;  // at least one entry failed; the others were converted
constexpr int Usage = 2;       // the command line or a file it names is wrong; nothing was converted
constexpr int Setup = 3;       // the program folder lacks the codec library; nothing was converted
constexpr int Interrupted = 128; // plus the signal: 130 for SIGINT, 143 for SIGTERM
} // namespace exitstatus

struct CliStreams {
    QTextStream& out;
    QTextStream& err;
    bool progress = false; // the error stream is a terminal: a progress line unless --json or --quiet
    // The signal that asked the run to stop, 0 while none did; read between entries.
    std::function<int()> interruptedBy = {};
    // Called between each entry's steps; tests widen the windows between read, write and delete.
    StepHook step = {};
    // The terminal's width in columns, asked before each progress line (the window may be resized).
    std::function<int()> terminalWidth = {};
};

// What the command line asks for: a job to run and how to report it, or an answer without converting.
struct ConvertCommand {
    ConversionJob job; // the entries of this shard only, when the run is one of several
    bool json = false; // one JSON object per entry instead of the OK/SKIP/FAIL lines
    bool quiet = false; // no progress line, even on a terminal
};
struct CliAnswer {
    int status = exitstatus::Done;
    QString out; // text for the output stream (help, version)
    QString err; // text for the error stream (usage errors)
};
// The word --bmp-to, --jpeg-to, --png-to and --other-to take for a target: its format's word ("jpeg",
// "jxl") or "recompress".
QString targetWord(Target target);

// Reads the environment too: the shard of a Slurm array task or of a Kubernetes indexed job.
std::variant<ConvertCommand, CliAnswer> parseConvertOptions(const QStringList& arguments, const QString& programFolder);

// One entry's report line: "OK source -> output", "SKIP source (reason)" or "FAIL source (reason)".
QString reportLine(const ConversionEntry& entry, const ConversionResult& result);
// The same as one line of JSON: source, status, output, reason, output bytes, milliseconds.
QString reportJson(const ConversionEntry& entry, const TimedResult& timed);

// Runs `quirn-convert` with `arguments` (without the program name). `programFolder` holds config.ini
// and the codec library. Returns one of the exit statuses above.
int runConvertCli(const QStringList& arguments, const QString& programFolder, CliStreams streams);

} // namespace quirn
