#pragma once

#include "core/errors.h"
#include "core/terminal.h"
#include "windows/WindowsModule.h"

#include <QByteArray>
#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QCommandLineParser;
class QCoreApplication;

namespace tavio::cli {

// A command line the program cannot run: an unknown option, a missing value, a value out of
// range. The message is one line, without the program's name.
class EUsageError : public Exception
{
public:
    using Exception::Exception;
};

// What a mode runs with: the options every mode takes, and the process's one application
// object, which the mode makes once it knows which it needs. A terminal mode makes a
// QCoreApplication and never touches a window system; one that may need no window at all
// (nothing due) decides that first.
class Start
{
public:
    // `dates`: the regional date settings as read and normalised at start-up.
    Start(QString dataFilePath, RegionalDateSettings dates);
    ~Start();
    Start(const Start &) = delete;
    Start &operator=(const Start &) = delete;

    // --file, else DataFileName in the working directory.
    const QString &dataFilePath() const { return m_dataFilePath; }

    // Makes a QCoreApplication; a second call changes nothing.
    void useTerminal();
    // Loads the windows module and hands it the rest of the run, which makes its own application
    // object: so no terminal application object may be made before. Returns the exit status.
    // Throws EModuleLoadError when the module cannot be loaded. `listing`: for a
    // notification, the reminders due, so that the module reads the file no second time.
    // `preloaded`: for the window, the data file as read meanwhile; null for none.
    int runWindows(windows::WindowsMode mode, std::optional<DueListing> listing = std::nullopt,
        PreloadedEvents *preloaded = nullptr);
    // Loads the windows module without running it. Throws EModuleLoadError.
    void loadWindows();
    // Loads another module of the program (the sync) and runs its entry point `entryName`, of
    // the form int(int count, const char *const *arguments), on `arguments` in UTF-8, after
    // useTerminal(). Returns the exit status. Throws EModuleLoadError when the module cannot
    // be loaded.
    int runModule(const char *file, const char *entryName, const QStringList &arguments);
    // Replaces the process with --background's own program, beside the windows' module, handing
    // it the data file, this program's path and the date settings; returns only by throwing
    // EModuleLoadError when that program cannot be started.
    int runBackground();

    // Ends the process with `status` at once, for a terminal mode whose output was flushed and
    // checked: what a large listing holds goes back to the system whole instead of being freed
    // piece by piece, which costs more than printing it.
    [[noreturn]] void endNow(int status);

private:
    // Where `fileName` may lie: beside the program in the build tree, then where it is installed.
    static QStringList besideProgram(const char *fileName);

    QString m_dataFilePath;
    RegionalDateSettings m_dates;
    // Qt keeps a reference to the count. Qt is given the program's name alone: every argument
    // was read already, and none is Qt's own.
    int m_argc = 1;
    QByteArray m_programName;
    char *m_argv[2] = {};
    std::unique_ptr<QCoreApplication> m_application;
    windows::WindowsEntry m_windowsEntry = nullptr;
};

// A module of the program, or the background reminder's program beside them, is missing or
// broken: a faulty installation.
class EModuleLoadError : public Exception
{
public:
    using Exception::Exception;
};

// Runs a mode: returns the exit status.
using ModeRun = std::function<int(Start &start)>;

// One way to run the program, chosen by its option on the command line. A new mode is one more
// entry in ProgramModes() (app/Modes.cpp).
struct Mode
{
    // The option that chooses the mode ("list", or "autostart" with a value).
    QCommandLineOption option;
    // Options that only this mode takes ("tsv", "days" and "past" of --list); any of them without
    // the mode's option is a usage error.
    QList<QCommandLineOption> modifiers = {};
    // Reads the mode's values from the parsed command line and gives what runs it. It runs
    // before any application object exists and must print nothing; it throws EUsageError for a
    // value the mode cannot take.
    std::function<ModeRun(const QCommandLineParser &parser)> prepare;
};

// The mode when no other is chosen: the window.
int RunWindowMode(Start &start);

// Reads a whole number in [minimum, maximum] from an option's value: ASCII digits only.
// Throws EUsageError "--<name> takes a number from <minimum> to <maximum>, not '<value>'".
int NumberOption(const QString &name, const QString &value, int minimum, int maximum);

// What the terminal modes share in running and reporting.

// A mode's status once its report was printed or not: says so on stderr when not.
int Printed(bool written);

// Says once on stderr, where the stored warning period (`period`, as read from `settingsFile`)
// is 0, as it is until the user sets one, that nothing is reminded and how to set it: the
// program then works as designed yet reminds of nothing, which nobody would guess. Says nothing
// for a settings file that cannot be read, which is reported as such.
void HintIfNothingReminded(int period, const QString &settingsFile);
// The same for the period stored in `settingsFile`.
void HintIfNothingReminded(const QString &settingsFile);

// "-" for a file: standard input or output, as command-line programs take it.
inline const QString StandardStream = QStringLiteral("-");

// "1 event", "2 events".
QString EventCount(qsizetype count);

// Runs `work` on the file a mode was given, so that its failure names the file: the data file's
// messages do without, as there is only one of it.
template<typename Work>
auto WithFileName(const QString &fileName, Work work)
{
    try {
        return work();
    } catch (const Exception &error) {
        throw Exception(QStringLiteral("%1: %2").arg(fileName, error.message()));
    }
}

} // namespace tavio::cli
