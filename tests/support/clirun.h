// clirun.h — quirn-convert run in the test's own process, its output kept for the checks.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "conversion/commandline.h"

namespace quirn::test {

struct CliRun {
    int status = -1;
    QString out;
    QString err;
    QStringList lines; // the lines of `out`
};

// `step` is called between each entry's steps (to widen the windows between read, write and delete).
inline CliRun runCli(const QStringList& arguments, const QString& programFolder, const StepHook& step = {})
{
    CliRun r;
    QTextStream out(&r.out), err(&r.err);
    r.status = runConvertCli(arguments, programFolder, {out, err, false, {}, step});
    out.flush();
    err.flush();
    r.lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

} // namespace quirn::test
