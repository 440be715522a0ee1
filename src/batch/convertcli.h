// convertcli.h — the command-line converter: options, entries, parallel conversion, report lines.
#pragma once

#include <QString>
#include <QStringList>

#include "batchsettings.h"
#include "effects/effectoptions.h"

class QTextStream;

namespace quirn {

struct CliEntry {
    QString path;
    QString title;
};

struct CliStreams {
    QTextStream& out;
    QTextStream& err;
    bool progress = false; // a progress line on the error stream
};

// Runs `quirn-convert` with `arguments` (without the program name). `programFolder` holds config.ini
// and the codec library. Returns the exit status: 0 all converted or skipped, 1 some entry failed,
// 2 a usage error (nothing converted).
int runConvertCli(const QStringList& arguments, const QString& programFolder, CliStreams streams);

} // namespace quirn
