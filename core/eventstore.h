#pragma once

#include "core/dates.h"
#include "core/events.h"
#include "core/settings.h"

#include <QString>

namespace tavio {

class ReminderList;

// The user's data as stored: the events of the data file and the warning period of the settings
// file, where both live, and the reminders they give. The one owner of them for the windows and
// for every terminal mode alike; it needs no window. The windows edit copies and hand them back
// here to be saved.
class EventStore
{
public:
    // Without a settings file of its own, the store uses SettingsFilePath() as the environment
    // has it at each use.
    explicit EventStore(QString dataFilePath = DataFileName, QString settingsFilePath = {});

    const QString &dataFilePath() const { return m_dataFilePath; }
    QString settingsFilePath() const;

    // The events as last loaded or saved.
    const EventList &events() const { return m_events; }

    // The stored period as LoadPeriod reads it: -1 when there is none, not limited to a period.
    // Never throws.
    int loadPeriod() const;

    // Reads the data file into events(); at start-up, once (a second load would append).
    // Throws what LoadList throws; the events read before a failure stay.
    void loadEvents();
    // The same, reading only the events whose stored date `keep` accepts: what a terminal
    // listing needs of a large file. Throws as LoadList does.
    void loadEvents(const RecordFilter &keep);

    // Writes `events` to the data file and makes them events(). Throws what SaveList throws;
    // the file and events() are then as they were.
    void saveEvents(const EventList &events);

    // Throws EIniFileException when the settings file cannot be written.
    void savePeriod(int days);

    // Appends the events due within `period` days of today to `reminders`, measured from one
    // reading of the clock, sorts them and returns the caption. Throws what RebuildReminders
    // throws.
    QString rebuildReminders(ReminderList &reminders, int period) const;

private:
    QString m_dataFilePath;
    QString m_settingsFilePath;
    EventList m_events;
};

} // namespace tavio
