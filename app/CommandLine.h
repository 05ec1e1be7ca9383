#pragma once

#include "app/Mode.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tavio::cli {

// A command line read, ready to run.
struct CommandLine
{
    QString dataFilePath;
    ModeRun run;
};

// Reads `arguments` (the program's name first) against `modes`, the options every mode takes
// (--file, --help, --version) and `window`, the mode that runs when no mode's option is given.
// Throws EUsageError for an unknown option, a missing value, an option given twice, two modes
// at once, a mode's modifier without the mode, or an argument that is no option.
CommandLine ParseCommandLine(
    const QStringList &arguments, const std::vector<Mode> &modes, const ModeRun &window);

// The project's version, as --version prints it.
QString ProgramVersion();

} // namespace tavio::cli
