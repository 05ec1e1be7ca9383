#include "core/preloadedevents.h"

#include "core/errors.h"
#include "core/settings.h"

#include <QFileInfo>

#include <new>
#include <system_error>
#include <utility>

namespace tavio {

PreloadedEvents::PreloadedEvents(const QString &dataFilePath, const QString &settingsFilePath)
    : m_dataFilePath(dataFilePath)
{
    // Here, not on the thread: the list collates as the system locale does, read on the thread
    // that will use the list, and reading the settings and the clock may make a message.
    EventList events;
    // Shares the list's collation, to open it here beside the read (below).
    const EventList collating = events;
    std::optional<ScannedReminders> scan(std::in_place);
    try {
        scan->period = LimitPeriod(LoadPeriod(settingsFilePath));
        scan->today = Today();
    } catch (const Exception &) {
        scan.reset();
    }
    try {
        m_thread = std::thread([this, path = m_dataFilePath, list = std::move(events),
                                   scan = std::move(scan)]() mutable {
            try {
                m_result = EventStore::preloadEvents(path, std::move(list));
                if (m_result && scan && ScansWithoutFailure(m_result->events)) {
                    ScanReminders(m_result->events, scan->reminders, scan->period, scan->today);
                    m_reminders = std::move(scan);
                }
            } catch (...) {
                // The load reads the file and reports; the thread must not end the process.
                m_reminders.reset();
            }
        });
    } catch (const std::system_error &) {
        // Read by the load instead.
        return;
    }
    // A large file's read is the start-up's longest path, so it starts first, and the collation
    // its sort may need is opened here meanwhile: on the thread it made that path measurably
    // longer (docs/performance.md), and a list of printable ASCII does not need it at all.
    // Beside a smaller file the thread has time to spare.
    if (WhenToReadAhead(dataFilePath) == Moment::BesideLoad) {
        collating.OpenCollation();
    }
}

PreloadedEvents::Moment PreloadedEvents::WhenToReadAhead(const QString &dataFilePath)
{
    const qint64 size = QFileInfo(dataFilePath).size();
    if (size >= ReadBesideLoadFrom) {
        return Moment::BesideLoad;
    }
    return size >= ReadBesideShowFrom ? Moment::BesideShow : Moment::Never;
}

PreloadedEvents::~PreloadedEvents()
{
    wait();
}

void PreloadedEvents::wait()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::optional<EventStore::Preloaded> PreloadedEvents::take()
{
    wait();
    return std::exchange(m_result, std::nullopt);
}

std::optional<ScannedReminders> PreloadedEvents::takeReminders()
{
    wait();
    return std::exchange(m_reminders, std::nullopt);
}

} // namespace tavio
