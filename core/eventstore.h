#pragma once

#include "core/dates.h"
#include "core/events.h"
#include "core/settings.h"

#include <QString>

#include <sys/types.h>
#include <time.h>

namespace tavio {

class ReminderList;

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
// between, the save merges as multisets of (description, date): what is on disk now, plus what
// this side added since, minus what this side deleted since.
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
    // Throws what LoadList throws; the events read before a failure stay, and the next save
    // keeps the old file as a backup first.
    void loadEvents();
    // The same, reading only the events whose stored date `keep` accepts: what a terminal
    // listing needs of a large file. Throws as LoadList does.
    void loadEvents(const RecordFilter &keep);

    // Writes `events` to the data file, merged with another writer's changes if there were
    // any, and makes the result events(). Throws what SaveList throws, and EInOutError when
    // the old file must be kept but cannot be moved aside; the data file and events() are then
    // as they were.
    SaveOutcome saveEvents(const EventList &events);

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
    };
    FileState stateOfDataFile() const;
    bool changedElsewhere() const;
    EventList merged(const EventList &mine) const;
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
};

} // namespace tavio
