#pragma once

#include "core/eventkey.h"
#include "core/events.h"

#include <QHash>
#include <QString>

#include <vector>

namespace tavio {

// "Remove these, add those": what one writer did to the saved events, counted as multisets of
// EventKey. Applied to whatever the saved events have become meanwhile, it stays on top of the
// changes another writer made. The records added are the writer's own, unchanged.
class EventChanges
{
public:
    // What turns `before` into `after`: the events `after` holds more often than `before` (its
    // first records of each, in its order), and those it holds less often.
    static EventChanges between(const EventList &before, const EventList &after);

    void add(const QString &description, const TavioItem &item);
    // Takes back an addition of the same event if there is one, else deletes a saved one.
    void remove(const QString &description, const TavioItem &item);
    void clear();
    bool isEmpty() const { return m_added.empty() && m_deleted.isEmpty(); }

    // `saved` less what was deleted (as far as it still holds it, its first records of each),
    // plus what was added. Throws EOutOfResources when the list cannot hold the result.
    EventList appliedTo(const EventList &saved) const;

private:
    std::vector<EventEntry> m_added;
    QHash<EventKey, int> m_deleted;
};

} // namespace tavio
