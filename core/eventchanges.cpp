/*
 * Records edits as a list of added records and a count of deletions per key. They come from
 * comparing two lists in between, or one by one through add and remove. appliedTo replays them on
 * a saved list without using them up.
 */
#include "core/eventchanges.h"

#include <iterator>

namespace tavio {

EventChanges EventChanges::between(const EventList &before, const EventList &after)
{
    // Counts up for after and down for before: A, A turned into A, B leaves A at -1 and B at 1, so
    // one A is deleted and B is added.
    QHash<EventKey, int> change;
    change.reserve(after.Count());
    for (int i = 0; i < after.Count(); ++i) {
        ++change[EventKey(after.Entry(i))];
    }
    for (int i = 0; i < before.Count(); ++i) {
        --change[EventKey(before.Entry(i))];
    }
    EventChanges changes;
    for (int i = 0; i < after.Count(); ++i) {
        const EventEntry &entry = after.Entry(i);
        // Needs no check for end(), as the first loop entered every key of after.
        auto added = change.find(EventKey(entry));
        if (added.value() > 0) {
            --added.value();
            changes.m_added.push_back(entry);
        }
    }
    for (auto it = change.cbegin(); it != change.cend(); ++it) {
        if (it.value() < 0) {
            changes.m_deleted.insert(it.key(), -it.value());
        }
    }
    return changes;
}

void EventChanges::add(const QString &description, const TavioItem &item)
{
    m_added.push_back(EventEntry { description, item });
}

void EventChanges::remove(const QString &description, const TavioItem &item)
{
    const EventKey key(description, item.GetDate());
    for (auto it = m_added.rbegin(); it != m_added.rend(); ++it) {
        if (EventKey(*it) == key) {
            // The base() of a reverse iterator lies one past its element, so stepping on first
            // makes erase hit the match itself.
            m_added.erase(std::next(it).base());
            return;
        }
    }
    // Not checked against the saved events; appliedTo ignores a surplus.
    ++m_deleted[key];
}

void EventChanges::clear()
{
    m_added.clear();
    m_deleted.clear();
}

EventList EventChanges::appliedTo(const EventList &saved) const
{
    QHash<EventKey, int> deleted = m_deleted;
    std::vector<EventEntry> entries;
    entries.reserve(static_cast<std::size_t>(saved.Count()) + m_added.size());
    for (int i = 0; i < saved.Count(); ++i) {
        const EventEntry &entry = saved.Entry(i);
        if (!deleted.isEmpty()) {
            auto found = deleted.find(EventKey(entry));
            if (found != deleted.end() && found.value() > 0) {
                --found.value();
                continue;
            }
        }
        entries.push_back(entry);
    }
    // InsertAll sorts stably, so additions land behind saved events whose text collates equal.
    entries.insert(entries.end(), m_added.begin(), m_added.end());
    EventList list;
    list.InsertAll(std::move(entries));
    return list;
}

} // namespace tavio
