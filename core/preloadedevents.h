#pragma once

#include "core/dates.h"
#include "core/eventstore.h"
#include "core/reminders.h"
#include "core/settings.h"

#include <QString>

#include <optional>
#include <thread>

namespace tavio {

// The reminders scanned from events read ahead, and what they were scanned for.
struct ScannedReminders
{
    ReminderList reminders;
    int period = 0;
    DayNumber today = 0;
};

// The data file read on a thread of its own while the windows are made, for the window's first
// load to take instead of reading it (EventStore::adoptEvents), and the reminders the window
// would scan from it for the stored period and today. Made on the thread that will take the
// results, at the moment WhenToReadAhead gives.
class PreloadedEvents
{
public:
    // Starts reading; where no thread can be started, nothing is read ahead. `settingsFilePath`
    // gives the period the reminders are scanned for.
    explicit PreloadedEvents(
        const QString &dataFilePath, const QString &settingsFilePath = SettingsFilePath());
    // Waits for the read, which never waits for a writer.
    ~PreloadedEvents();
    PreloadedEvents(const PreloadedEvents &) = delete;
    PreloadedEvents &operator=(const PreloadedEvents &) = delete;

    // When reading `dataFilePath` ahead pays, by its size. From ReadBesideLoadFrom bytes (about
    // 4,000 events) the read starts with the run, beside the windows module's load and the
    // application object's making; a smaller file there cost the start-up more than its read.
    // From ReadBesideShowFrom (about 1,000 events) it starts as the main window is first shown,
    // beside its first layout and paint, where a file of a few thousand events is read sooner
    // than by the load; a smaller one is read by the load. The thresholds follow the
    // measurements in docs/performance.md ("The window's start"), which a change of them
    // measures anew.
    enum class Moment { Never, BesideLoad, BesideShow };
    static constexpr qint64 ReadBesideLoadFrom = 1 << 20;
    static constexpr qint64 ReadBesideShowFrom = 1 << 18;
    static Moment WhenToReadAhead(const QString &dataFilePath);

    const QString &dataFilePath() const { return m_dataFilePath; }

    // Waits for the read to end; take() then answers at once.
    void wait();

    // Waits for the read and hands its result over, once: nullopt where it failed (the load
    // then reads the file itself and reports what it finds, as ever) and at a second call.
    std::optional<EventStore::Preloaded> take();
    // The same for the reminders scanned from those events; nullopt where the scan was not
    // made (the read failed, a date does not decode, the clock has no date).
    std::optional<ScannedReminders> takeReminders();

private:
    QString m_dataFilePath;
    // Written by the thread alone until it is joined.
    std::optional<EventStore::Preloaded> m_result;
    std::optional<ScannedReminders> m_reminders;
    std::thread m_thread;
};

} // namespace tavio
