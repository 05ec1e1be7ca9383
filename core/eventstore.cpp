#include "core/eventstore.h"

#include "core/reminders.h"

#include <utility>

namespace tavio {

EventStore::EventStore(QString dataFilePath, QString settingsFilePath)
    : m_dataFilePath(std::move(dataFilePath))
    , m_settingsFilePath(std::move(settingsFilePath))
{ }

QString EventStore::settingsFilePath() const
{
    return m_settingsFilePath.isEmpty() ? SettingsFilePath() : m_settingsFilePath;
}

int EventStore::loadPeriod() const
{
    return LoadPeriod(settingsFilePath());
}

void EventStore::loadEvents()
{
    LoadList(m_events, m_dataFilePath);
}

void EventStore::loadEvents(const RecordFilter &keep)
{
    LoadList(m_events, m_dataFilePath, keep);
}

void EventStore::saveEvents(const EventList &events)
{
    SaveList(events, m_dataFilePath);
    m_events = events;
}

void EventStore::savePeriod(int days)
{
    SavePeriod(days, settingsFilePath());
}

QString EventStore::rebuildReminders(ReminderList &reminders, int period) const
{
    return RebuildReminders(m_events, reminders, period, Today());
}

} // namespace tavio
