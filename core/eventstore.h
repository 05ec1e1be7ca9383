#pragma once

#include "core/dates.h"
#include "core/errors.h"
#include "core/events.h"
#include "core/settings.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <time.h>
#include <vector>

namespace tavio {

class EventChanges;
class ReminderList;

// A calendar file that would take the place of something the program must not overwrite; the
// message names the file and says what it is.
class ECalendarFileRefused : public Exception
{
public:
    using Exception::Exception;
};

// What a save did beyond writing the events it was given.
struct SaveOutcome
{
    // Where the old data file was kept before it was replaced; empty when it was not. A file
    // that did not load completely is kept so that the part never read is not lost.
    QString backupPath;
    // Another writer changed the data file since this store last read or wrote it; its changes
    // were kept, and the store's events are now the merged list.
    bool mergedChangesFromElsewhere = false;
    // The calendar file kept up to date after every save, when one is set (Export /
    // CalendarFile), and why rewriting it failed: empty when it did not. A failed rewrite
    // never touches the data file, which is saved by then.
    QString calendarFile;
    QString calendarError;
};

// The user's data as stored: the events of the data file and the warning period of the settings
// file, where both live, and the reminders they give. The one owner of them for the windows and
// for every terminal mode alike; it needs no window. The windows edit copies and hand them back
// here to be saved.
//
// Several writers may share one data file (two windows, a window and an import). Each save
// compares the file with what this store last read or wrote; when another writer changed it in
// between, the save merges: this side's change set since then (EventChanges, multisets of
// EventKey) applied to what is on disk now. Check, merge and write are one step: every save
// holds the data file's FileLock throughout (and every load a shared one), so writers in other
// processes wait for each other.
class EventStore
{
public:
    // Without a settings file of its own, the store uses SettingsFilePath() as the environment
    // has it at each use.
    explicit EventStore(QString dataFilePath = DataFileName, QString settingsFilePath = {});

    const QString &dataFilePath() const { return m_dataFilePath; }
    QString settingsFilePath() const;

    // The events as last loaded, saved or merged.
    const EventList &events() const { return m_events; }
    // Hands over events() in list order, leaving it empty: for a caller done with the store.
    std::vector<EventEntry> takeEvents() { return m_events.TakeEntries(); }

    // The stored period as LoadPeriod reads it: -1 when there is none, not limited to a period.
    // Never throws.
    int loadPeriod();

    // Reads the data file into events(); at start-up, once (a second load would append).
    // Throws what LoadList throws, and EFileBusy when a writer keeps the file locked; the
    // events read before a failure stay, and the next save keeps the old file as a backup first.
    void loadEvents();
    // The same, reading only the events whose stored date `keep` accepts: what a terminal
    // listing needs of a large file. Throws as LoadList does.
    void loadEvents(const RecordFilter &keep);

    // The data file's events read ahead, with the file's identity as they were read.
    struct Preloaded;
    // Reads `dataFilePath` into `events` as loadEvents() does, for a thread working while the
    // windows are made: nullopt, at once, where loadEvents() would throw or wait for a writer.
    // `events` is made by the caller, whose locale it collates by. Throws nothing.
    static std::optional<Preloaded> preloadEvents(const QString &dataFilePath, EventList events);
    // In place of loadEvents(): takes `preloaded` when the data file is still the very file it
    // was read from (device, inode, size and times to the nanosecond) and no writer holds it,
    // and returns whether it did; else changes nothing, and the caller loads.
    bool adoptEvents(std::optional<Preloaded> preloaded);

    // Reads the data file anew when another writer changed it since this store last read or
    // wrote it, and returns whether it did: the events are then the file's, as a save would
    // merge them with no change of this side's. Throws what LoadList throws, and EFileBusy at
    // once when a writer holds the file; events() are then as they were.
    bool reloadEvents();

    // Writes `events` to the data file, merged with another writer's changes if there were
    // any, and makes the result events(). Throws what SaveList throws, EInOutError when
    // the old file must be kept but cannot be moved aside, and EFileBusy when another writer
    // keeps the file locked past lockTimeout(); the data file and events() are then as they were.
    SaveOutcome saveEvents(const EventList &events);
    // Applies `changes` to the data file's events as they are now, this side's or another
    // writer's, and writes the result, all under the lock: for a writer that knows what it
    // changes rather than the whole list. Throws as saveEvents() does.
    SaveOutcome apply(const EventChanges &changes);

    // How long a load or save waits for another writer. FileLock::DefaultTimeout unless set.
    std::chrono::milliseconds lockTimeout() const { return m_lockTimeout; }
    void setLockTimeout(std::chrono::milliseconds timeout) { m_lockTimeout = timeout; }

    // Throws ECalendarFileRefused when `fileName` may not take a calendar: it is the data file
    // (by identity, whatever path or link reaches it, or by name while neither exists), one of
    // its backups, something other than an ordinary file, or an existing file that is neither
    // empty nor iCalendar.
    void checkCalendarFile(const QString &fileName) const;
    // Writes events() to `fileName` as ExportCalendar does, after checkCalendarFile, holding the
    // calendar file's lock. Returns the positions of the events left out. Throws what
    // checkCalendarFile and ExportCalendar throw, and EFileBusy.
    std::vector<int> exportCalendar(const QString &fileName) const;

    // The calendar file every save rewrites; empty for none. Never throws.
    QString calendarFile() const;
    // Throws EIniFileException when the settings file cannot be written.
    void setCalendarFile(const QString &fileName);

    // Stores `days` and returns the period now stored. When another writer changed the stored
    // period and `days` is the period this store last read or wrote, the other writer's value
    // stands and is returned, unwritten. Throws EIniFileException when the file cannot be written.
    int savePeriod(int days);

    // Appends the events due within `period` days of today to `reminders`, measured from one
    // reading of the clock, sorts them and returns the caption. Throws what RebuildReminders
    // throws.
    QString rebuildReminders(ReminderList &reminders, int period) const;

private:
    // Enough of a file's identity to tell that someone else replaced or rewrote it.
    struct FileState
    {
        bool exists = false;
        off_t size = 0;
        timespec modified {};
        timespec changed {};
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const FileState &other) const;
    };
    static FileState stateOf(const QString &fileName);
    FileState stateOfDataFile() const { return stateOf(m_dataFilePath); }
    bool changedElsewhere() const;
    // What reads of the data file now, for a merge.
    EventList readForMerge() const;
    // A save's steps around `makeResult`, which makes the list to write: from the data file's
    // events when another writer changed them, else from null.
    SaveOutcome save(const std::function<EventList(const EventList *onDisk)> &makeResult);
    QString resolvedDataFile() const;
    // Moves `target` aside to a name beside it that says what it is and when; returns that name.
    static QString keepOldFile(const QString &target);

    QString m_dataFilePath;
    QString m_settingsFilePath;
    EventList m_events;
    // What this store last read or wrote, to tell another writer's changes from its own.
    FileState m_lastState;
    int m_lastPeriod = -1;
    bool m_loadIncomplete = false;
    std::chrono::milliseconds m_lockTimeout;
};

struct EventStore::Preloaded
{
    EventList events;
    FileState state;
};

} // namespace tavio
