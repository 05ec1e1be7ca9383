#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace tavio {

// The exit statuses of every mode, the windows' included.
enum ExitStatus : int {
    ExitSuccess = 0, // also when nothing is due
    ExitFailure = 1, // a file could not be read or written; the message went to stderr
    ExitUsage = 2, // the command line cannot be run; one line went to stderr, none to stdout
};

// "anniversaries", the name the program's messages on stderr start with.
QString ProgramName();

// Writes the bytes to stdout / the message as "anniversaries: <message>" on a line of stderr.
// False when stdout could not take them all.
bool PrintOut(const QByteArray &bytes);
void PrintError(const QString &message);
// PrintOut in pieces: WriteOut hands bytes to stdout's buffer, FlushOut flushes it. False when
// stdout could not take them.
bool WriteOut(QByteArrayView bytes);
bool FlushOut();

class Exception;

// `error`, a failure on the file at `filePath`, as the terminal says it: an input or output
// error whose message names no file ("Read beyond end of file") after the file's absolute path,
// for nothing else on the terminal says which file it was; any other message as it is.
QString NamingFile(const QString &filePath, const Exception &error);

// Runs a mode and returns its exit status. Whatever escapes it is reported on stderr as
// "<message>." (any other exception as "Unknown error.") and gives ExitFailure: how the program,
// its modules and the background reminder end a run that failed.
int RunReportingFailure(const std::function<int()> &run);

} // namespace tavio
