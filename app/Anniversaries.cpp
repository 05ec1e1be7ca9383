#include "app/CommandLine.h"
#include "app/Modes.h"
#include "core/dates.h"
#include "core/safefile.h"

#include <QStringList>

namespace tavio::cli {

namespace {

// The program: reads the command line and runs the mode it names. Returns the exit status.
int RunProgram(int argc, char *argv[])
{
    // A save past the file-size limit must fail with "Disk full", not end the process.
    IgnoreFileSizeSignal();
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        arguments.append(QString::fromLocal8Bit(bytes));
        // Qt holds names as text: a name whose bytes the system's character set does not read
        // would reach another file, or none, so it is refused rather than changed.
        if (arguments.last().toLocal8Bit() != bytes) {
            QString shown;
            for (const char c : bytes) {
                const auto byte = static_cast<unsigned char>(c);
                shown += byte >= 0x20 && byte < 0x7F ? QString(QLatin1Char(c))
                                                     : QStringLiteral("\\x")
                        + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
            }
            PrintError(QStringLiteral("'%1' is not text in the system's character set, so the "
                                      "file it names cannot be reached; please rename it.")
                           .arg(shown));
            return ExitFailure;
        }
    }
    CommandLine commandLine;
    try {
        commandLine = ParseCommandLine(arguments, ProgramModes(), &RunWindowMode);
    } catch (const EUsageError &error) {
        PrintError(error.message() + QStringLiteral(" See --help."));
        return ExitUsage;
    }
    // Once for the whole run, the windows' included: every date text is made under the
    // normalised pattern, in the terminal as in the windows.
    ReadRegionalDateSettings();
    NormaliseDatePattern();
    Start start(commandLine.dataFilePath, { ShortDatePattern(), DateSeparatorChar() });
    // The windows report their errors themselves; what reaches here is a terminal mode's.
    return RunReportingFailure([&] { return commandLine.run(start); });
}

} // namespace

} // namespace tavio::cli

int main(int argc, char *argv[])
{
    return tavio::cli::RunProgram(argc, argv);
}
