#pragma once

#include "core/dates.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace tavio::sync {

// An event's description and day as a sync sent them to the server in place of what an entry
// records, the server's answer not yet recorded.
struct SentChange
{
    QString description;
    DayNumber date = 0;

    bool operator==(const SentChange &) const = default;
};

// What the last sync knew of one object on the server.
struct StateEntry
{
    QString href; // the object's URL
    QString etag; // as the server last gave it; empty when it gave none
    QString uid;
    // The object is an event here: the event it last agreed with, by description and day. Else
    // the object is left alone, for `reason`.
    bool isEvent = false;
    QString description;
    DayNumber date = 0;
    QString reason;
    // An event sent to the server as a new object, the server's answer not yet recorded: the
    // object may or may not be there.
    bool unconfirmed = false;
    // A change sent to the object, the server's answer not yet recorded: the object holds this
    // or still what the entry records.
    std::optional<SentChange> sentChange = std::nullopt;

    bool operator==(const StateEntry &) const = default;
};

// The state of the last sync of one data file with one calendar collection.
struct SyncState
{
    QString syncToken; // empty when the collection gave none, or before a first sync
    QHash<QString, StateEntry> entries; // by href
    // The objects whose removal here a sync held back, gone there all at once: a sync that
    // finds just these still gone takes the calendar for one made anew.
    QSet<QString> heldRemovals;

    bool operator==(const SyncState &) const = default;
};

// Where the state of syncing `dataFile` with `calendarUrl` lives: a file in
// $XDG_STATE_HOME/anniversaries/ (".local/state" in the home directory when that is unset or
// relative), named for both. Never throws.
QString SyncStatePath(const QString &dataFile, const QString &calendarUrl);

// The state file as a log, so that each confirmed step costs one appended line rather than a
// rewrite of the whole state: a header line, then records of entries set (unconfirmed ones as
// "sending"), of changes sent to an entry's object ("changing"), of entries forgotten and of
// the sync token, and of removals held back ("held"), the later ones winning. A record cut
// short by a crash is ignored. save() writes it compacted, atomically.
class SyncStateFile
{
public:
    explicit SyncStateFile(QString path);

    // The state as recorded; empty (a first sync) when the file is missing or damaged.
    // Never throws.
    SyncState load() const;
    // Replaces the file with `state`, flushed to disk, atomically. Throws EInOutError.
    void save(const SyncState &state);
    // Append one record. Throw EInOutError.
    void recordEntry(const StateEntry &entry);
    void recordForget(const QString &href);
    // Before a change is sent to the object of the entry at `href`; the entry recorded next for
    // it replaces both.
    void recordChanging(const QString &href, const SentChange &change);
    void recordToken(const QString &token);
    void recordHeldRemovals(const QSet<QString> &hrefs);

    const QString &path() const { return m_path; }

private:
    void append(const QByteArray &line);

    QString m_path;
};

} // namespace tavio::sync
