#include "core/eventdocument.h"

#include "core/errors.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <new>

namespace tavio {

namespace {

// Long enough for a save's steps to land together, short enough to feel at once.
constexpr int ReloadDelay = 100; // ms

} // namespace

EventDocument::EventDocument(EventStore store, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_watcher(new QFileSystemWatcher(this))
    , m_reloadTimer(new QTimer(this))
{
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(ReloadDelay);
    connect(m_reloadTimer, &QTimer::timeout, this, [this] {
        reload();
        watch();
    });
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &EventDocument::fileSystemChanged);
    connect(
        m_watcher, &QFileSystemWatcher::directoryChanged, this, &EventDocument::fileSystemChanged);
}

EventDocument::~EventDocument() = default;

void EventDocument::load()
{
    if (m_loaded) {
        return;
    }
    // Set before anything can throw: after a failed load, a later change of the file is still read
    // by reload().
    m_loaded = true;
    m_period = m_store.loadPeriod();
    emit periodChanged(m_period);
    try {
        const bool adopted = m_preloaded && m_preloaded->dataFilePath() == dataFilePath()
            && m_store.adoptEvents(m_preloaded->take());
        if (m_preloaded) {
            // Dropped where the events were not taken: they would hold the descriptions.
            std::optional<ScannedReminders> scanned = m_preloaded->takeReminders();
            if (adopted) {
                m_scanned = std::move(scanned);
            }
        }
        m_preloaded = nullptr;
        if (!adopted) {
            m_store.loadEvents();
        }
    } catch (...) {
        watch();
        emit eventsChanged();
        throw;
    }
    watch();
    emit eventsChanged();
}

std::optional<ReminderList> EventDocument::takeScannedReminders(int period, DayNumber today)
{
    std::optional<ScannedReminders> scanned = std::exchange(m_scanned, std::nullopt);
    if (!scanned || scanned->period != period || scanned->today != today) {
        return std::nullopt;
    }
    return std::move(scanned->reminders);
}

SaveOutcome EventDocument::saveEvents(const EventList &events)
{
    // Dropped before the save, so that even one that throws leaves no earlier scan behind.
    m_scanned.reset();
    const SaveOutcome outcome = m_store.saveEvents(events);
    // A save replaces the file: the watch on the old one is gone.
    watch();
    emit eventsChanged();
    return outcome;
}

int EventDocument::savePeriod(int days)
{
    m_period = m_store.savePeriod(days);
    emit periodChanged(m_period);
    return m_period;
}

void EventDocument::setCalendarFile(const QString &fileName)
{
    m_store.setCalendarFile(fileName);
}

bool EventDocument::reload()
{
    m_scanned.reset();
    if (!m_loaded) {
        return false;
    }
    // EFileBusy has to be caught ahead of Exception, its base, or a locked file would be given up
    // instead of tried again after the delay.
    try {
        if (!m_store.reloadEvents()) {
            return false;
        }
    } catch (const EFileBusy &) {
        // The writer's save is under way; what it leaves is read once it is done.
        m_reloadTimer->start();
        return false;
    } catch (const Exception &) {
        return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
    emit eventsChanged();
    return true;
}

// Can be called repeatedly. A file that is not there yet is covered too: its creation shows on the
// folder, and the timer's call then adds the file itself.
void EventDocument::watch()
{
    // Both: an in-place rewrite shows on the file, a replacement (how saves write) on the
    // folder. A path already watched is refused quietly; one that does not exist yet too.
    const QFileInfo file(dataFilePath());
    const QString folder = file.absolutePath();
    if (!m_watcher->directories().contains(folder)) {
        m_watcher->addPath(folder);
    }
    if (file.exists() && !m_watcher->files().contains(file.absoluteFilePath())) {
        m_watcher->addPath(file.absoluteFilePath());
    }
}

// Calling start() on a running timer begins its wait anew: notifications at 0, 40 and 90 ms give
// one reload, at about 190 ms.
void EventDocument::fileSystemChanged()
{
    m_reloadTimer->start();
}

} // namespace tavio
