#pragma once

// The command line of a developer tool or benchmark: --help prints what it takes, and an
// option it does not know, or a word more than it takes, is refused by name, never taken
// for a folder, a face or a file to write.

#include "Model/ScreenData.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace horvex::tools {

// Reads the application's arguments into `parser`, which has its help option and the tool's
// own. --help prints the help and ends the program with 0; an
// unknown option, fewer than `minPositional` or more than `maxPositional` positional
// arguments (-1: any number) print why and end it with 1.
inline void processCommandLine(QCommandLineParser& parser, int minPositional = 0, int maxPositional = 0)
{
    parser.process(*QCoreApplication::instance());
    const QStringList positional = parser.positionalArguments();
    const qsizetype count = positional.size();
    QString error;
    if (maxPositional >= 0 && count > maxPositional)
        error = maxPositional == 0 ? QStringLiteral("takes no arguments, but “%1” was given").arg(positional.first())
                                   : QStringLiteral("unexpected argument “%1”").arg(positional.at(maxPositional));
    else if (count < minPositional)
        error = QStringLiteral("missing argument");
    if (error.isEmpty())
        return;
    std::fprintf(stderr, "%s: %s\n\n%s", qPrintable(QCoreApplication::applicationName()), qPrintable(error),
                 qPrintable(parser.helpText()));
    std::exit(1);
}

// --stale-for SECONDS, for the tools that draw readings: the data as fetched that long ago.
inline QCommandLineOption staleForOption()
{
    return QCommandLineOption(QStringLiteral("stale-for"),
                              QStringLiteral("Mark the data stale, fetched this many seconds before the instant."),
                              QStringLiteral("seconds"));
}

// Marks `data` stale and fetched `seconds` before `at`; false when `seconds` is not a number.
inline bool markStale(ScreenData& data, const QString& seconds, Date at)
{
    bool ok = false;
    const double age = seconds.toDouble(&ok);
    if (!ok || !std::isfinite(age))
        return false;
    data.status = DataStatus::stale;
    data.fetchedAt = at.addingTimeInterval(-age);
    return true;
}

} // namespace horvex::tools
