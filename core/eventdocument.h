#pragma once

#include "core/eventchanges.h"
#include "core/events.h"
#include "core/eventstore.h"
#include "core/preloadedevents.h"

#include <QObject>
#include <QString>

#include <optional>
#include <utility>

class QFileSystemWatcher;
class QTimer;

namespace tavio {

// The user's document while a window runs: the saved events, the stored warning period and the
// calendar file, loaded once and announced whenever they change, by this program's saves or by
// another program's (the data file and its folder are watched; a change found is read at once,
// merged as a save merges). Every view follows the signals; none keeps a copy of its own beyond
// its pending edits.
class EventDocument final : public QObject
{
    Q_OBJECT
public:
    explicit EventDocument(EventStore store = EventStore(), QObject *parent = nullptr);
    ~EventDocument() override;

    const QString &dataFilePath() const { return m_store.dataFilePath(); }
    const EventList &events() const { return m_store.events(); }
    // As LoadPeriod gives it (-1 for none) until a save stores another.
    int period() const { return m_period; }
    // Empty for none. Never throws.
    QString calendarFile() const { return m_store.calendarFile(); }

    // The store underneath, for what reads alone (the reminder scan, paths).
    EventStore &store() { return m_store; }
    const EventStore &store() const { return m_store; }

    // At start-up, once (later calls do nothing): the stored period, then the data file's
    // events, each announced, and from then on the file is watched. Throws what loading the
    // events throws, after announcing those read before the failure.
    void load();
    // The events load() takes, read ahead, when the data file is still the one they were read
    // from; else it reads the file as ever. `preloaded` must outlive load(); null for none.
    void setPreloaded(PreloadedEvents *preloaded) { m_preloaded = preloaded; }
    bool hasPreloaded() const { return m_preloaded != nullptr; }
    // The reminders scanned ahead from the events load() took, once, when they were scanned
    // for `period` and `today` and the events have not changed since: what
    // store().rebuildReminders() would append to an empty list, without the caption. Else
    // nothing, and the caller scans.
    std::optional<ReminderList> takeScannedReminders(int period, DayNumber today);
    bool isLoaded() const { return m_loaded; }

    // Saves `events` as EventStore::saveEvents does and announces the result. Throws what it
    // throws; nothing is announced then.
    SaveOutcome saveEvents(const EventList &events);
    // Stores the period as EventStore::savePeriod does and announces the period now stored.
    int savePeriod(int days);
    // Throws EIniFileException when the settings file cannot be written.
    void setCalendarFile(const QString &fileName);

    // Reads the data file anew when another program changed it, and announces the events it
    // holds now. Returns whether they were announced. A file that does not read leaves the
    // events as they were (its next save merges with what reads); one a writer holds is tried
    // again shortly. Never throws.
    bool reload();

signals:
    // The saved events changed: loaded, saved, or changed by another program.
    void eventsChanged();
    // The stored period changed (loaded or saved); `days` as stored, not yet limited.
    void periodChanged(int days);

private:
    void watch();
    void fileSystemChanged();

    EventStore m_store;
    int m_period = -1;
    bool m_loaded = false;
    PreloadedEvents *m_preloaded = nullptr;
    std::optional<ScannedReminders> m_scanned;
    QFileSystemWatcher *m_watcher;
    // Coalesces the notifications one save gives (a temporary file, a rename, a chmod).
    QTimer *m_reloadTimer;
};

} // namespace tavio
