/*
 * Works out what a sync has to do and returns it as a plan; nothing here writes to the server or
 * to the event list. For the calendar, PlanGuardedSync calls PlanSync, which first settles
 * unanswered sends in the stored state and then lets one Planner compare three sides: the events
 * here, the server's objects and the state of the last sync. The result is changes for here, steps
 * for the server and the next state. For an address book, ReadContactCard and ContactsToFetch
 * prepare what PlanContactsSync compares, and changes flow only from the cards to the list here.
 * Hrefs are the keys on both paths and are sorted where order matters.
 */
#include "sync/SyncPlan.h"

#include "core/calendarexport.h"
#include "core/contactimport.h"
#include "core/errors.h"
#include "core/eventkey.h"
#include "core/vcard.h"

#include <QSet>

#include <list>

namespace tavio::sync {

namespace {

// A year-unknown event as a calendar shows it without the program's marker: in the stand-in
// year (an export before the marker went with it, a client that dropped it).
bool isStandInFor(DayNumber there, DayNumber here)
{
    if (!IsYearUnknown(here)) {
        return false;
    }
    const DecodedDate a = DecodeDayNumber(there);
    const DecodedDate b = DecodeDayNumber(here);
    return a.year == CalendarYearForUnknown && a.month == b.month && a.day == b.day;
}

bool sameEvent(const ServerEvent &remote, const PlannedEvent &event)
{
    const QString readBack = AsReadBack(event.description);
    return EventKey(remote.description, remote.date) == EventKey(readBack, event.date)
        || (remote.description == readBack && isStandInFor(remote.date, event.date));
}

// The day a year-unknown event on `there` is stored on here.
DayNumber yearUnknownDay(DayNumber there)
{
    const DecodedDate d = DecodeDayNumber(there);
    return EncodeDayNumber(YearUnknown, d.month, d.day);
}

QString shown(const PlannedEvent &event)
{
    // Gives, for instance, "Anna" on 1990-03-07, or "Anna" on 03-07 (year unknown): the stored
    // year is left out when it stands for none.
    const DecodedDate d = DecodeDayNumber(event.date);
    const QString day = IsYearUnknown(event.date) ? QStringLiteral("%1-%2 (year unknown)")
                                                        .arg(d.month, 2, 10, QLatin1Char('0'))
                                                        .arg(d.day, 2, 10, QLatin1Char('0'))
                                                  : QStringLiteral("%1-%2-%3")
                                                        .arg(d.year, 4, 10, QLatin1Char('0'))
                                                        .arg(d.month, 2, 10, QLatin1Char('0'))
                                                        .arg(d.day, 2, 10, QLatin1Char('0'));
    // Both values go into one arg() call, so a "%2" inside a description is not taken for a
    // placeholder, as it would be with chained calls.
    return QStringLiteral("\"%1\" on %2").arg(event.description, day);
}

PlannedEvent plannedOf(const ServerEvent &remote)
{
    return { remote.description, remote.date };
}

// The events added here and not yet matched, in their order, found by content in constant time:
// a first sync of thousands against thousands would otherwise compare every pair.
class AddedHere
{
public:
    using List = std::list<PlannedEvent>;

    // The event goes into the list first, because the index stores an iterator to it. The push
    // number records the order, which the hash does not keep.
    void push_back(const PlannedEvent &event)
    {
        m_events.push_back(event);
        const EventKey key = contentKey(event);
        m_byContent.insert(key, { std::prev(m_events.end()), m_pushed++ });
        // This count never goes down, not even in erase(), so findByUid still tries every
        // occurrence number after some of the identical events were matched.
        ++m_alikeEver[key];
    }
    List::iterator begin() { return m_events.begin(); }
    List::iterator end() { return m_events.end(); }
    List::const_iterator begin() const { return m_events.cbegin(); }
    List::const_iterator end() const { return m_events.cend(); }

    // Removes the event from the index, then from the list. The key is read from the event itself,
    // so the list node must go last. Identical events share a key, hence the search for the entry
    // with this very iterator.
    void erase(List::iterator it)
    {
        const EventKey key = contentKey(*it);
        for (auto found = m_byContent.find(key); found != m_byContent.end() && found.key() == key;
             ++found) {
            if (found.value().first == it) {
                m_byContent.erase(found);
                break;
            }
        }
        m_events.erase(it);
    }

    // The event the server's UID was made for (by the export, or by a sync for a new object),
    // in either form an object may hold a year-unknown event in; or end().
    List::iterator findByUid(const ServerEvent &remote)
    {
        std::vector<EventKey> keys { EventKey(remote.description, remote.date) };
        if (DecodeDayNumber(remote.date).year == CalendarYearForUnknown) {
            keys.emplace_back(remote.description, yearUnknownDay(remote.date));
        }
        for (const EventKey &key : keys) {
            // The export counts identical events from 0; no more of them were ever here.
            const int alike = m_alikeEver.value(key);
            for (auto found = m_byContent.find(key);
                 found != m_byContent.end() && found.key() == key; ++found) {
                const PlannedEvent &event = *found.value().first;
                // The UID alone does not tell which occurrence it was made for, so each is tried:
                // with three identical events ever pushed, 0, 1 and 2.
                for (int occurrence = 0; occurrence < alike; ++occurrence) {
                    if (CalendarUid(event.description, event.date, occurrence) == remote.uid) {
                        return found.value().first;
                    }
                }
            }
        }
        return m_events.end();
    }

    // The first event whose content the server's equals, or end().
    List::iterator findLike(const ServerEvent &remote)
    {
        List::iterator first = m_events.end();
        qint64 firstPushed = 0;
        const EventKey key(remote.description, remote.date);
        // Several alike: the earliest, as a scan in order would find.
        for (auto found = m_byContent.find(key); found != m_byContent.end() && found.key() == key;
             ++found) {
            if (first == m_events.end() || found.value().second < firstPushed) {
                first = found.value().first;
                firstPushed = found.value().second;
            }
        }
        return first;
    }

private:
    // Index keys use the AsReadBack form, so a server's description can be looked up directly; the
    // events in the list keep their own text.
    static EventKey contentKey(const PlannedEvent &event)
    {
        return EventKey(AsReadBack(event.description), event.date);
    }
    // A linked list, because the index holds iterators into it: these stay valid while other
    // events are added or erased.
    List m_events;
    // Each event with the count of pushes before it, its place in the order.
    QMultiHash<EventKey, std::pair<List::iterator, qint64>> m_byContent;
    QHash<EventKey, int> m_alikeEver;
    qint64 m_pushed = 0;
};

// Makes one plan from one set of inputs. It keeps a reference to the state and pointers into the
// server's objects, so both must outlive it. An event here that no server object accounts for
// waits in m_added; each decision may take one out or put one in, and what remains at the end is
// created on the server.
class Planner
{
public:
    Planner(const EventList &here, const std::vector<ServerObject> &server, const SyncState &state,
        const QString &collection)
        : m_state(state)
        , m_collection(collection)
    {
        for (int i = 0; i < here.Count(); ++i) {
            m_here.push_back({ here.Description(i), here.Item(i).GetDate() });
        }
        for (const ServerObject &object : server) {
            m_server.insert(object.href, &object);
        }
        m_plan.state.syncToken = state.syncToken;
        // A new object's UID and name must be no object's already, here or there.
        for (const ServerObject &object : server) {
            if (object.content) {
                m_takenUids.insert(object.content->uid);
            }
            // Names count as well as UIDs, since create() uses the same text for both: a free UID
            // whose file name is in use would address an existing object.
            m_takenUids.insert(objectName(object.href));
        }
        for (const StateEntry &entry : std::as_const(state.entries)) {
            m_takenUids.insert(entry.uid);
        }
    }

    // The last part of the path without ".ics": "/cal/a1.ics" gives "a1". Other endings are kept.
    static QString objectName(const QString &href)
    {
        QString name = href.section(u'/', -1);
        if (name.endsWith(QStringLiteral(".ics"))) {
            name.chop(4);
        }
        return name;
    }

    // The order matters. Matching fills m_goneHere and m_added, which pairing then reduces to real
    // changes. Known objects come before new ones, because a conflict can put an event back into
    // m_added that a new object may still match. Creation comes last, or such events would go up
    // twice. The plan is moved out, so call this once.
    SyncPlan plan()
    {
        matchStateToHere();
        pairChanges();
        // In the order of hrefs, so that a plan does not depend on a hash's order.
        QStringList hrefs = m_state.entries.keys();
        hrefs.sort();
        for (const QString &href : std::as_const(hrefs)) {
            decideKnown(m_state.entries.value(href));
        }
        QStringList fresh;
        for (auto it = m_server.cbegin(); it != m_server.cend(); ++it) {
            if (!m_state.entries.contains(it.key())) {
                fresh.append(it.key());
            }
        }
        fresh.sort();
        for (const QString &href : std::as_const(fresh)) {
            decideNew(*m_server.value(href));
        }
        for (const PlannedEvent &event : m_added) {
            create(event);
        }
        weighGoneThere();
        return std::move(m_plan);
    }

private:
    // Each state entry that is an event claims one event here with its description and day.
    void matchStateToHere()
    {
        // Events are counted by content, so duplicates are claimed one by one: three identical
        // events here against two such entries leave one as added.
        QHash<EventKey, QList<int>> unclaimed;
        for (int i = 0; i < int(m_here.size()); ++i) {
            unclaimed[EventKey(m_here[i].description, m_here[i].date)].append(i);
        }
        QStringList hrefs = m_state.entries.keys();
        hrefs.sort();
        for (const QString &href : std::as_const(hrefs)) {
            const StateEntry &entry = m_state.entries[href];
            if (!entry.isEvent) {
                continue;
            }
            QList<int> &candidates = unclaimed[EventKey(entry.description, entry.date)];
            if (candidates.isEmpty()) {
                // The state knew this event and no unclaimed one here matches it: it was removed
                // or edited here. pairChanges tells which.
                m_goneHere.insert(href);
            } else {
                candidates.removeFirst();
            }
        }
        // Everything starts as claimed and only the leftovers are cleared. Walking m_here by index
        // afterwards gives m_added the order of the list rather than that of the hash.
        std::vector<bool> claimed(m_here.size(), true);
        for (const QList<int> &left : std::as_const(unclaimed)) {
            for (int i : left) {
                claimed[std::size_t(i)] = false;
            }
        }
        for (std::size_t i = 0; i < m_here.size(); ++i) {
            if (!claimed[i]) {
                m_added.push_back(m_here[i]);
            }
        }
    }

    // Counts over the old state, so events that are gone on both sides or were changed here are
    // included. plan.removedAsGoneThere is narrower: it has only those this plan would remove
    // here.
    void weighGoneThere()
    {
        for (const StateEntry &entry : m_state.entries) {
            if (entry.isEvent) {
                ++m_plan.eventsSeenThere;
                m_plan.eventsGoneThere += m_server.contains(entry.href) ? 0 : 1;
            }
        }
    }

    // An event gone here and one added here that share the description or the day are one
    // event changed here.
    void pairChanges()
    {
        // A sorted copy: it makes the pairing repeatable when an added event would fit several
        // entries, and lets m_goneHere shrink during the loop.
        QStringList gone(m_goneHere.cbegin(), m_goneHere.cend());
        gone.sort();
        for (const QString &href : std::as_const(gone)) {
            const StateEntry &entry = m_state.entries[href];
            // The first fit wins. "Anna" on 7 March gone and "Anna" on 8 March added make one
            // change, as do two names on the same day; with both name and day different they stay
            // a removal and an addition. The href then moves to m_changedHere, so it is never in
            // both sets.
            for (auto it = m_added.begin(); it != m_added.end(); ++it) {
                if (it->description == entry.description
                    || EventKey::sameDay(it->date, entry.date)) {
                    m_changedHere.insert(href, *it);
                    m_goneHere.remove(href);
                    m_added.erase(it);
                    break;
                }
            }
        }
    }

    // An event added here that is the server's, or nothing.
    std::optional<PlannedEvent> takeAdded(const ServerEvent &remote)
    {
        auto it = m_added.findByUid(remote);
        if (it == m_added.end()) {
            it = m_added.findLike(remote);
        }
        if (it == m_added.end()) {
            return std::nullopt;
        }
        const PlannedEvent taken = *it;
        m_added.erase(it);
        return taken;
    }

    // Only kept entries reach the next state; a decision that returns without keeping one makes
    // the sync forget that object.
    void keep(const StateEntry &entry) { m_plan.state.entries.insert(entry.href, entry); }

    // `here`: the event here it agrees with, when that is not stored as the server has it.
    StateEntry eventEntry(const ServerObject &object, const ServerEvent &remote,
        const std::optional<PlannedEvent> &here = std::nullopt)
    {
        StateEntry entry;
        entry.href = object.href;
        entry.etag = object.etag;
        entry.uid = remote.uid;
        entry.isEvent = true;
        entry.description = here ? here->description : remote.description;
        entry.date = here ? here->date : remote.date;
        return entry;
    }

    StateEntry leftAloneEntry(const ServerObject &object, const ServerEvent &remote)
    {
        StateEntry entry;
        entry.href = object.href;
        entry.etag = object.etag;
        entry.uid = remote.uid;
        // The reason is stored so that later syncs can report the object again while its ETag
        // stays the same, without its content.
        entry.reason = remote.reason;
        m_plan.leftAlone.append(QStringLiteral("%1: %2").arg(object.href, remote.reason));
        return entry;
    }

    void addHere(const PlannedEvent &event) { m_plan.addHere.push_back(event); }
    void removeHere(const StateEntry &entry)
    {
        m_plan.removeHere.push_back({ entry.description, entry.date });
    }

    // Decides one object the state knows, from what happened on each side since. The cases are
    // tested in order, and each returns: not read, not an event, same content under a new ETag,
    // changed or gone here, and last the cases where only the server's side moved.
    void decideKnown(const StateEntry &entry)
    {
        const ServerObject *object = m_server.value(entry.href);
        const bool goneThere = object == nullptr;
        const bool changedThere = object && object->etag != entry.etag;
        if (changedThere && !object->content) {
            // The engine fetches every changed object; one it could not is kept as it was.
            keep(entry);
            return;
        }
        if (!entry.isEvent) {
            if (goneThere) {
                return;
            }
            if (changedThere) {
                // It may have become an event by now, so it is judged like an object never seen
                // before.
                decideNew(*object);
                return;
            }
            keep(entry);
            m_plan.leftAlone.append(QStringLiteral("%1: %2").arg(entry.href, entry.reason));
            return;
        }
        // Null means no new content there, either because the ETag is the same or because the
        // object is gone; goneThere tells these apart.
        const ServerEvent *remote = changedThere ? &*object->content : nullptr;
        // A new ETag for the same content (a server that rewrote it, a put whose answer was
        // lost) is no change.
        if (remote && remote->isEvent && sameEvent(*remote, { entry.description, entry.date })) {
            StateEntry updated = entry;
            updated.etag = object->etag;
            updated.uid = remote->uid;
            if (!m_goneHere.contains(entry.href) && !m_changedHere.contains(entry.href)) {
                keep(updated);
                return;
            }
            // Passed on as unchanged there, but with the new ETag, so the step sent for the change
            // made here names the version the server now has.
            return decideChangedOrGoneHere(updated, nullptr, false);
        }
        if (m_goneHere.contains(entry.href) || m_changedHere.contains(entry.href)) {
            return decideChangedOrGoneHere(entry, remote, goneThere);
        }
        // Unchanged here.
        if (goneThere) {
            // The entry is not kept, so the event leaves both the list here and the state.
            // PlanGuardedSync uses the recorded hrefs to decide whether to hold such removals.
            removeHere(entry);
            m_plan.removedAsGoneThere.insert(entry.href);
            return;
        }
        if (!changedThere) {
            keep(entry);
            return;
        }
        // A change is carried out here as removing the old event and adding the new one. If the
        // object is no event any more, only the removal remains.
        removeHere(entry);
        if (!remote->isEvent) {
            keep(leftAloneEntry(*object, *remote));
            return;
        }
        addHere(plannedOf(*remote));
        ++m_plan.changedHere;
        keep(eventEntry(*object, *remote));
    }

    // `remote`: the server's new content when it changed there; `goneThere` when it is gone.
    void decideChangedOrGoneHere(const StateEntry &entry, const ServerEvent *remote, bool goneThere)
    {
        // The caller makes sure the event is gone or changed here, so false means gone.
        const bool changed = m_changedHere.contains(entry.href);
        const PlannedEvent mine = m_changedHere.value(entry.href);
        const ServerObject *object = m_server.value(entry.href);
        if (!remote && !goneThere) {
            if (changed) {
                ServerStep step { ServerStep::Change, entry.href, entry.etag, entry.uid, mine };
                if (object && object->etag == entry.etag) {
                    step.serverText = object->text;
                }
                m_plan.steps.push_back(step);
                // The entry keeps the old content, since planning a step does not carry it out. As
                // long as the state says so, the next plan finds the same difference and asks for
                // the step again; the removal below works alike.
                keep(entry);
            } else {
                m_plan.steps.push_back(
                    { ServerStep::Remove, entry.href, entry.etag, entry.uid, {} });
                keep(entry);
            }
            return;
        }
        if (goneThere) {
            if (changed) {
                m_plan.conflicts.append(
                    QStringLiteral("%1 was removed there and changed here: kept the changed one")
                        .arg(shown(mine)));
                // It goes back among the added events and so up as a new object, unless a new
                // object there already holds it.
                m_added.push_back(mine);
            }
            // Gone on both sides needs no step, and without an entry the object is forgotten.
            return;
        }
        // Changed there.
        if (!remote->isEvent) {
            keep(leftAloneEntry(*object, *remote));
            if (changed) {
                m_added.push_back(mine);
            }
            return;
        }
        if (!changed) {
            // Removed here, changed there: the changed one comes back.
            const std::optional<PlannedEvent> here = takeAdded(*remote);
            if (!here) {
                addHere(plannedOf(*remote));
                m_plan.conflicts.append(
                    QStringLiteral("%1 was removed here and changed there: kept the changed one")
                        .arg(shown(plannedOf(*remote))));
            }
            keep(eventEntry(*object, *remote, here));
            return;
        }
        // Both sides made the same change, so only the entry is brought up to date, in the form
        // stored here.
        if (sameEvent(*remote, mine)) {
            keep(eventEntry(*object, *remote, mine));
            return;
        }
        keep(eventEntry(*object, *remote));
        m_plan.conflicts.append(
            QStringLiteral("%1 was changed here into %2 and there into %3: kept both")
                .arg(shown({ entry.description, entry.date }), shown(mine),
                    shown(plannedOf(*remote))));
        // The list here already has its own version, so only the server's is added; the object
        // keeps the server's version and the one here gets a new object. Starting from 7 March, 8
        // March here and 9 March there end as two events on both sides.
        addHere(plannedOf(*remote));
        m_added.push_back(mine);
    }

    void decideNew(const ServerObject &object)
    {
        // Without content no entry is made, so the next sync meets the object as new again.
        if (!object.content) {
            return;
        }
        const ServerEvent &remote = *object.content;
        if (!remote.isEvent) {
            keep(leftAloneEntry(object, remote));
            return;
        }
        const std::optional<PlannedEvent> here = takeAdded(remote);
        if (!here) {
            addHere(plannedOf(remote));
        }
        keep(eventEntry(object, remote, here));
    }

    void create(const PlannedEvent &event)
    {
        const QString uid = NewObjectUid(event, m_takenUids);
        // Reserved at once, so that a second identical event in this plan gets the next occurrence
        // number and not the same name.
        m_takenUids.insert(uid);
        // The name is appended directly, so the collection must end in its slash. No entry goes
        // into the plan's state for an object that is yet to be created.
        m_plan.steps.push_back({ ServerStep::Create, m_collection + uid + QStringLiteral(".ics"),
            QString(), uid, event });
    }

    const SyncState &m_state;
    QString m_collection;
    std::vector<PlannedEvent> m_here;
    QHash<QString, const ServerObject *> m_server;
    QSet<QString> m_goneHere;
    QHash<QString, PlannedEvent> m_changedHere;
    AddedHere m_added;
    QSet<QString> m_takenUids;
    SyncPlan m_plan;
};

} // namespace

// Tries occurrence 0, 1, 2 and so on until a UID is free; it relies on CalendarUid giving a
// different text for each number.
QString NewObjectUid(const PlannedEvent &event, const QSet<QString> &taken)
{
    for (int occurrence = 0;; ++occurrence) {
        const QString uid = CalendarUid(event.description, event.date, occurrence);
        if (!taken.contains(uid)) {
            return uid;
        }
    }
}

namespace {

// The state with what a sync sent but never recorded an answer for settled by what the server
// now holds: a new object there as sent is known, one not there was never made (the event here
// goes up again); a change there as sent is known, else the entry stays as it was.
SyncState settleSent(const SyncState &state, const std::vector<ServerObject> &server)
{
    QHash<QString, const ServerObject *> objects;
    for (const ServerObject &object : server) {
        objects.insert(object.href, &object);
    }
    // The object under the entry's name holds what was sent, as the sync that sent it made it.
    const auto holds = [](const ServerObject *object, const StateEntry &entry,
                           const PlannedEvent &sent) {
        // An unchanged ETag means that what was sent did not arrive. The UID must agree as well,
        // so that another object under the same name is not taken for it.
        return object && object->etag != entry.etag && object->content && object->content->isEvent
            && object->content->uid == entry.uid && sameEvent(*object->content, sent);
    };
    SyncState settled = state;
    for (auto it = settled.entries.begin(); it != settled.entries.end();) {
        StateEntry &entry = *it;
        const ServerObject *object = objects.value(entry.href);
        if (object && object->etag != entry.etag && !object->content) {
            ++it; // not read this time: a later sync settles it
            continue;
        }
        if (entry.unconfirmed) {
            if (!holds(object, entry, { entry.description, entry.date })) {
                // Without the entry, the event here matches nothing in the state and the Planner
                // treats it as added. erase() returns the next position, so the loop must not
                // advance again.
                it = settled.entries.erase(it);
                continue;
            }
            entry.unconfirmed = false;
            entry.etag = object->etag;
        } else if (entry.sentChange) {
            const PlannedEvent sent { entry.sentChange->description, entry.sentChange->date };
            if (holds(object, entry, sent)) {
                // The entry takes the sent content and the new ETag, so the Planner sees an object
                // unchanged there. If the server holds something else, the old entry stays and the
                // usual comparison finds the difference.
                entry.description = sent.description;
                entry.date = sent.date;
                entry.etag = object->etag;
            }
            entry.sentChange.reset();
        }
        ++it;
    }
    return settled;
}

} // namespace

SyncPlan PlanSync(const EventList &here, const std::vector<ServerObject> &server,
    const SyncState &state, const QString &collection)
{
    // The Planner refers to this copy, so it has to live until plan() has returned.
    const SyncState settled = settleSent(state, server);
    return Planner(here, server, settled, collection).plan();
}

// Losing everything counts at any size, even 1 of 1. Otherwise it takes more than half and at
// least six: 6 of 11 counts, 6 of 12 is only half, and 5 of 8 is too few.
bool IsMassRemoval(int gone, int seen)
{
    return seen > 0 && (gone == seen || (gone * 2 > seen && gone > 5));
}

EventChanges ChangesHere(const SyncPlan &plan)
{
    EventChanges changes;
    for (const PlannedEvent &event : plan.removeHere) {
        changes.remove(event.description, TavioItem(event.date));
    }
    for (const PlannedEvent &event : plan.addHere) {
        changes.add(event.description, TavioItem(event.date));
    }
    return changes;
}

// Plans as PlanSync does, but holds back a plan that would remove here what looks like a whole
// calendar lost at once. A hold lasts one sync: if the same events are still missing next time,
// they are put back on the server instead of being removed here. MassRemoval::Allow lets the
// removals through.
SyncPlan PlanGuardedSync(const EventList &here, const std::vector<ServerObject> &server,
    const SyncState &state, const QString &collection, MassRemoval removal)
{
    SyncPlan plan = PlanSync(here, server, state, collection);
    if (removal == MassRemoval::Allow || plan.removedAsGoneThere.isEmpty()
        || !IsMassRemoval(plan.eventsGoneThere, plan.eventsSeenThere)) {
        return plan;
    }
    // True when all that is missing now was already missing at the hold. If a further event has
    // gone since, the set no longer fits and the sync is held again with the larger one.
    if (!state.heldRemovals.isEmpty() && state.heldRemovals.contains(plan.removedAsGoneThere)) {
        SyncState anew = state;
        for (const QString &href : std::as_const(plan.removedAsGoneThere)) {
            // With its entry gone, an event here counts as added. So if ten known events were held
            // and are still missing, this plan creates ten objects and removes nothing here.
            anew.entries.remove(href);
        }
        anew.heldRemovals.clear();
        return PlanSync(here, server, anew, collection);
    }
    // A held plan carries no steps and no changes. Its state is the old one, token included, plus
    // the hrefs that the next sync compares.
    SyncPlan held;
    held.state = state;
    held.state.heldRemovals = plan.removedAsGoneThere;
    held.eventsSeenThere = plan.eventsSeenThere;
    held.eventsGoneThere = plan.eventsGoneThere;
    held.removedAsGoneThere = plan.removedAsGoneThere;
    held.held = HeldRemoval { int(plan.removedAsGoneThere.size()), plan.eventsSeenThere };
    return held;
}

ContactCard ReadContactCard(const QString &href, const QString &etag, const QByteArray &text)
{
    ContactCard card;
    card.etag = etag;
    VCardRead read;
    try {
        read = ReadVCard(text);
    } catch (const Exception &error) {
        card.skipped.push_back({ ContactSkip::Unreadable, href, 0, error.message(), 0 });
        return card;
    }
    for (const SkippedItem &item : read.skipped) {
        card.skipped.push_back({ ContactSkip::Line, href, item.line, item.reason, 0 });
    }
    int birthdays = 0;
    int anniversaries = 0;
    // Planned against an empty list, so events already here have no influence; PlanContactsSync
    // makes that comparison.
    for (const ImportRow &row : PlanImport(EventList(), read.events)) {
        const bool birthday = row.kind == ContactEventKind::Birthday;
        // Birthdays and other events are numbered separately, giving keys such as "/ab/c1.vcf#b0"
        // and "/ab/c1.vcf#a1". A key names a place in the card, not its content, which lets a
        // corrected date be followed as a change.
        const int ordinal = birthday ? birthdays++ : anniversaries++;
        card.entries.push_back(
            { QStringLiteral("%1#%2%3")
                    .arg(href, birthday ? QStringLiteral("b") : QStringLiteral("a"))
                    .arg(ordinal),
                row.storedDescription, row.date });
    }
    return card;
}

QStringList ContactsToFetch(const ContactState &state, const QHash<QString, QString> &listed)
{
    QStringList hrefs;
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        // A card listed with the ETag "?" is fetched every time, even if the state holds "?" too.
        if (state.etags.value(it.key()) != it.value() || it.value() == u"?") {
            hrefs.append(it.key());
        }
    }
    hrefs.sort();
    return hrefs;
}

namespace {

QString hrefOfKey(const QString &key)
{
    // Cuts at the last "#", the one ReadContactCard added, so an href that has a "#" itself stays
    // whole.
    return key.left(key.lastIndexOf(u'#'));
}

// The events here as a multiset, less what one plan takes away and plus what it adds.
class HeldEvents
{
public:
    explicit HeldEvents(const EventList &events)
    {
        for (int i = 0; i < events.Count(); ++i) {
            ++m_count[EventKey(events.Entry(i))];
        }
    }

    bool holds(const ContactEntry &entry) const { return m_count.value(keyOf(entry)) > 0; }
    void remove(const ContactEntry &entry, EventChanges &changes)
    {
        // The count follows each change, so later holds() calls see the list as it will be. Call
        // this only after holds() was true, or the count drops below zero.
        --m_count[keyOf(entry)];
        changes.remove(entry.description, TavioItem(entry.date));
    }
    void add(const ContactEntry &entry, EventChanges &changes)
    {
        ++m_count[keyOf(entry)];
        changes.add(entry.description, TavioItem(entry.date));
    }

private:
    static EventKey keyOf(const ContactEntry &entry)
    {
        return EventKey(entry.description, entry.date);
    }

    QHash<EventKey, int> m_count;
};

} // namespace

// Follows the cards in one direction: it changes the list here only where the list still has what
// the state recorded, so an event edited or deleted here stays as the user left it. `listed` must
// name every card on the server, since a known card missing from it counts as removed.
ContactsPlan PlanContactsSync(const EventList &here, const ContactState &state,
    const QHash<QString, QString> &listed, const QString &token, const QStringList &fetched,
    const QHash<QString, ContactCard> &cards)
{
    ContactsPlan plan;
    plan.state = state;
    QHash<QString, QString> etags = listed;
    // What each card read again gives now; cards gone give nothing.
    std::map<QString, ContactEntry> now;
    QSet<QString> decided; // hrefs whose entries are decided anew
    for (const QString &href : fetched) {
        decided.insert(href);
        const auto card = cards.constFind(href);
        if (card == cards.cend()) {
            // Asked for but without a card: its ETag is dropped and its entries are treated as
            // gone.
            etags.remove(href);
            continue;
        }
        if (!card->etag.isEmpty()) {
            etags[href] = card->etag;
        }
        plan.skipped.insert(plan.skipped.end(), card->skipped.begin(), card->skipped.end());
        for (const ContactEntry &entry : card->entries) {
            now[entry.key] = entry;
        }
    }
    for (auto it = state.etags.cbegin(); it != state.etags.cend(); ++it) {
        if (!etags.contains(it.key())) {
            decided.insert(it.key()); // removed from the server
        }
    }

    HeldEvents held(here);
    auto &entries = plan.state.entries;
    // Entries the state knew for cards decided anew: followed, removed, or left as the user has
    // them.
    for (auto it = entries.begin(); it != entries.end();) {
        const ContactEntry &was = it->second;
        if (!decided.contains(hrefOfKey(was.key))) {
            ++it;
            continue;
        }
        const auto next = now.find(was.key);
        // Asked before any change for this entry: it tells whether the event is still here as the
        // last sync recorded it.
        const bool unchangedHere = held.holds(was);
        if (next == now.end()) {
            if (unchangedHere) {
                held.remove(was, plan.changes);
                ++plan.removed;
            }
            it = entries.erase(it);
            continue;
        }
        if (next->second.description != was.description || next->second.date != was.date) {
            if (unchangedHere) {
                held.remove(was, plan.changes);
                held.add(next->second, plan.changes);
                ++plan.changed;
            }
            // `was` refers to this same entry, so it may be overwritten only after the old event
            // was removed. It is updated even if the user changed the event here, so the same card
            // change is not considered again.
            it->second = next->second;
        }
        // What is left in `now` after this loop are the keys the state did not have.
        now.erase(next);
        ++it;
    }
    // Entries new to the state: added once, unless the list holds the same event already.
    for (auto &[key, entry] : now) {
        // Two cards that give the same event add it once, because add() has already counted the
        // first. The key is recorded either way.
        if (!held.holds(entry)) {
            held.add(entry, plan.changes);
            ++plan.added;
        }
        entries[key] = entry;
    }
    plan.state.etags = std::move(etags);
    plan.state.syncToken = token;
    return plan;
}

} // namespace tavio::sync
