#pragma once

#include "core/errors.h"

#include <QByteArray>
#include <QString>

namespace tavio {

// The autostart entry could not be written or removed; the message names the file and why.
class EAutostartError : public Exception
{
public:
    EAutostartError(const QString &action, const QString &fileName, const QString &reason);
};

// "autostart/anniversaries.desktop" in the user's configuration directory: where desktops that
// follow the XDG Autostart convention find the programs to start at login.
QString AutostartFilePath();

// Whether an entry is there at AutostartFilePath(). Never throws.
bool IsAutostartEnabled();

// The absolute path of the data file the entry at AutostartFilePath() starts with: its Exec
// key's "--file" argument, else tavio.dat in its Path. Empty when there is no entry or it names
// no data file this way. Never throws.
QString AutostartDataFile();

// Whether the entry at AutostartFilePath() starts with the data file `dataFilePath` (relative
// paths count from the working directory now): the same path, or the same file by another one.
// Never throws.
bool IsAutostartEnabledFor(const QString &dataFilePath);

// The desktop entry that runs "anniversaries --background" at login, if the program is still there
// (TryExec), in the absolute directory of
// the data file `dataFilePath` (relative paths count from the working directory now), so that
// a login finds the same events whatever directory it starts in. The data file is passed with
// "--file <absolute path>" unless `dataFilePath` is DataFileName, the working directory's own.
// Arguments are quoted and escaped as freedesktop.org's desktop entry format asks.
// Throws EAutostartError when the path cannot be written in a desktop entry at all: it holds a
// control character other than tab, line feed or carriage return, which have escapes.
QByteArray AutostartEntry(const QString &dataFilePath);

// Writes AutostartEntry(dataFilePath) to AutostartFilePath(), creating the directories, so that
// the file is never seen half written. Throws EAutostartError when that fails.
void EnableAutostart(const QString &dataFilePath);

// Removes AutostartFilePath(); nothing to do when it is not there. Throws EAutostartError when
// it cannot be removed.
void DisableAutostart();

} // namespace tavio
