#pragma once

#include "core/dates.h"

#include <QString>

#include <memory>
#include <optional>

namespace tavio {

// "anniversaries" in StateHomeDirectory(): where the background reminder keeps what it has
// told, a file per data file. Never throws.
QString ReminderStateDirectory();

// A name for the data file that every spelling of its path shares: its folder's device and
// inode and its own name, after following symbolic links to the file. The folder rather than
// the file, because a save replaces the file and with it its inode.
// Throws Exception "<path>: <what failed>" when the folder cannot be reached.
QString DataFileKey(const QString &dataFilePath);

// "YYYY-MM-DD", as the state file keeps a day. Needs a day that decodes.
QString IsoDateText(DayNumber day);

// The last day the background reminder checked a data file at or after the notification time,
// kept as "LastChecked=YYYY-MM-DD" in "<key>.state" of `stateDirectory`.
class LastCheckedDay
{
public:
    // Throws as DataFileKey does.
    explicit LastCheckedDay(
        const QString &dataFilePath, const QString &stateDirectory = ReminderStateDirectory());

    const QString &filePath() const { return m_filePath; }
    // Read afresh from the file: nothing when it is missing or does not read as a day. Never
    // throws.
    std::optional<DayNumber> load() const;
    // Replaces the file as a whole (a crash leaves the old one or the new one), creating the
    // directory when missing. Throws Exception "<file>: <what failed>".
    void save(DayNumber day) const;

private:
    QString m_dataFilePath;
    QString m_filePath;
};

// Where the check of a day counts the days it tells from.
struct CheckedSince
{
    // The last day checked, as PickReminders takes it: today at the latest.
    std::optional<DayNumber> lastChecked;
    // The day after today that was kept as the last one checked, when one was: the clock was
    // set ahead when that day was checked, or is set back now.
    std::optional<DayNumber> aheadOfToday;
};

// What the background reminder has told of one data file: the last day it checked at or after
// the notification time, kept in the state file (LastCheckedDay) for the next process and in
// memory for this one, so that a state file that cannot be written, or that is removed or
// changed meanwhile, has no day told twice while the process runs.
class ReminderState
{
public:
    explicit ReminderState(QString dataFilePath, QString stateDirectory = ReminderStateDirectory());

    // Where the check of `today` counts from: the day this process checked last, else the state
    // file's (nothing when it has none that reads as a day). A day after today is taken as
    // yesterday, so that at most the days between are told again and none is lost, and no
    // clock that was once wrong silences the reminder; `aheadOfToday` then names it. Throws as
    // DataFileKey does when the file is read.
    CheckedSince since(DayNumber today) const;
    // Keeps `day` as the last day checked: in memory, then in the state file. Throws as
    // DataFileKey and LastCheckedDay::save do, with the day kept in memory all the same.
    void markChecked(DayNumber day);

private:
    LastCheckedDay stateFile() const;

    QString m_dataFilePath;
    QString m_stateDirectory;
    std::optional<DayNumber> m_checked;
};

// One background reminder per data file: a lock on "<key>.lock" in the state directory, which
// the kernel releases when the process ends however it ends, and which the holder removes when
// it lets go.
class InstanceLock
{
public:
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // The lock, or nothing when another process holds it. Throws Exception "<file>: <what
    // failed>" when the lock file cannot be made.
    static std::unique_ptr<InstanceLock> tryAcquire(
        const QString &dataFilePath, const QString &stateDirectory = ReminderStateDirectory());

    const QString &filePath() const { return m_filePath; }

private:
    InstanceLock(QString filePath, int fd);

    QString m_filePath;
    int m_fd;
};

} // namespace tavio
