#pragma once

#include "core/dates.h"
#include "core/eventchanges.h"
#include "core/events.h"
#include "sync/ServerEvent.h"
#include "sync/SyncState.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tavio::sync {

// One object of the collection as the server lists it now.
struct ServerObject
{
    QString href;
    QString etag;
    // What it holds, for every object that is new or whose ETag changed since the state; the
    // others need none.
    std::optional<ServerEvent> content;
    // The object's text as read with `content`, for one the state knows: a change here is
    // applied to it. Empty when not read, or not kept.
    QByteArray text;
};

struct PlannedEvent
{
    QString description;
    DayNumber date = 0;
};

// A write to the server. `etag` is the If-Match of a change or removal; a new object is put
// with If-None-Match: *.
struct ServerStep
{
    enum Kind { Create, Change, Remove } kind = Create;
    QString href;
    QString etag;
    QString uid;
    PlannedEvent event; // Create, Change
    // Change: the object's text under `etag` when this sync read it, else empty.
    QByteArray serverText;
};

// Whether a sync takes events gone there all at once for the user's removals: a calendar
// deleted and made again, or a server that lists nothing by mistake, look the same from here.
enum class MassRemoval { Hold, Allow };

// Removals here a plan held back: `count` events here of the `seen` the last sync saw there.
struct HeldRemoval
{
    int count = 0;
    int seen = 0;
};

// What one sync does, decided from the events here, the server's objects and the state of the
// last sync, before anything is done.
struct SyncPlan
{
    // Applied to the events here in one save.
    std::vector<PlannedEvent> removeHere;
    std::vector<PlannedEvent> addHere;
    int changedHere = 0; // of them, pairs that replace an event (counted once, not as both)
    // The state once the events here are saved, before any server step; each step then
    // updates its own entry.
    SyncState state;
    std::vector<ServerStep> steps;
    // For the report, one line each.
    QStringList conflicts;
    QStringList leftAlone;
    // What the guard against a calendar that empties at once weighs: the events the last sync
    // saw there, how many of them are gone there now, and those of these removed here.
    int eventsSeenThere = 0;
    int eventsGoneThere = 0;
    QSet<QString> removedAsGoneThere;
    // Set when removals were held back: then nothing is done here or there, and `state` is the
    // last sync's with them in its heldRemovals.
    std::optional<HeldRemoval> held;
};

// The UID of a new object for a new event: CalendarUid's, made distinct from `taken`.
QString NewObjectUid(const PlannedEvent &event, const QSet<QString> &taken);

// Decides a sync. `server` lists every object in the collection now, `state` is that of the
// last sync (empty for a first one), `collection` the collection's URL ending in "/", where new
// objects go. Three-way: each side's additions, changes and removals since the state go to the
// other side. Changed on both sides differently: both kept on both sides. Removed on one side
// and changed on the other: the changed one kept. An event of one side with the same UID, or
// the same description and day, as a new one of the other (a first sync, a lost state) is one
// event. A local change is a removal and an addition that share the description or the day.
// What an earlier sync sent without recording the answer is first settled by what the server
// holds. Throws EConvertError only for an event whose date is no day.
SyncPlan PlanSync(const EventList &here, const std::vector<ServerObject> &server,
    const SyncState &state, const QString &collection);

// What the plan does to the events here, as the change set the store applies.
EventChanges ChangesHere(const SyncPlan &plan);

// Whether `gone` of the `seen` events the last sync saw there, gone at once, are more than a
// user removes there by hand: all of them (at least one), or more than half and more than 5.
bool IsMassRemoval(int gone, int seen);

// PlanSync's plan, unless it removes here events gone there in a mass removal and `removal`
// holds it: then a plan that does nothing but mark those as held back. When the last sync held
// back just these (or some of them), the user synced again without allowing it: the calendar is
// taken for one made anew, they are forgotten, and their events here go up again.
SyncPlan PlanGuardedSync(const EventList &here, const std::vector<ServerObject> &server,
    const SyncState &state, const QString &collection, MassRemoval removal);

// One event a contact gives, as the state of the address book remembers it.
struct ContactEntry
{
    QString key; // the card's href, the kind and the ordinal of the date among its kind
    QString description; // stored, as the import makes it
    DayNumber date = 0;
};

// What the last read of an address book left: where its listing stood, and which contact each
// event here came from.
struct ContactState
{
    QString syncToken;
    QHash<QString, QString> etags; // href -> ETag of the card as last read
    std::map<QString, ContactEntry> entries; // by key
};

// Something of the address book left out, as a value: the words are made where it is shown.
struct ContactSkip
{
    enum Kind {
        Unreadable, // the card as a whole; `detail` says why
        Line, // a property of the card at `line`; `detail` says why
        TooLarge, // larger than `limitBytes`
        Outside, // named by the server, but no card of the address book
    } kind
        = Unreadable;
    QString href;
    qint64 line = 0;
    QString detail;
    qint64 limitBytes = 0;

    friend bool operator==(const ContactSkip &, const ContactSkip &) = default;
};

// A card read again: its ETag now, the events it gives and what of it was left out.
struct ContactCard
{
    QString etag;
    std::vector<ContactEntry> entries;
    std::vector<ContactSkip> skipped;
};

// The card `text` at `href` as the contacts import reads it, its events keyed as the state
// keeps them.
ContactCard ReadContactCard(const QString &href, const QString &etag, const QByteArray &text);

// The cards of `listed` (href -> ETag now) to read again: new, changed since `state`, or
// listed with no ETag ("?").
QStringList ContactsToFetch(const ContactState &state, const QHash<QString, QString> &listed);

// What one read of the address book does here.
struct ContactsPlan
{
    EventChanges changes; // applied to the events here in one save
    ContactState state; // saved once they are
    int added = 0;
    int changed = 0;
    int removed = 0;
    std::vector<ContactSkip> skipped;
};

// Decides a read of the address book from the events `here`, the `state` of the last read, the
// cards `listed` now with the `token` to keep, the hrefs `fetched` and what the server gave for
// them (a fetched card it did not give is gone). Each contact's event is added once, unless the
// list holds the same event (EventKey) already; deleted here, it is not added again; changed on
// the server, it follows unless it was changed here; removed there, it goes unless it was
// changed here.
ContactsPlan PlanContactsSync(const EventList &here, const ContactState &state,
    const QHash<QString, QString> &listed, const QString &token, const QStringList &fetched,
    const QHash<QString, ContactCard> &cards);

} // namespace tavio::sync
