/*
 * Turns events found on contact cards into rows to preview, then adds the rows still chosen to the
 * list; only the second step changes the list.
 */
#include "core/contactimport.h"

#include "core/eventkey.h"
#include "core/transliterate.h"

#include <QSet>

#include <utility>

namespace tavio {

std::vector<ImportRow> PlanImport(const EventList &list, const std::vector<ContactEvent> &found)
{
    QSet<EventKey> known;
    known.reserve(list.Count() + static_cast<qsizetype>(found.size()));
    for (int i = 0; i < list.Count(); ++i) {
        known.insert(EventKey(list.Entry(i)));
    }
    std::vector<ImportRow> rows;
    rows.reserve(found.size());
    for (const ContactEvent &event : found) {
        ImportRow row;
        row.originalDescription = event.description;
        row.storedDescription
            = ContactEventDescription(TransliterateToStorable(event.name), event.kind);
        row.date = event.date;
        row.kind = event.kind;
        row.line = event.line;
        const EventKey key(row.storedDescription, event.date);
        // Looked up before the key is inserted below, or every row would be its own duplicate; of
        // two equal new events, the first stays chosen and the second is marked.
        row.duplicate = known.contains(key);
        row.chosen = !row.duplicate;
        known.insert(key);
        rows.push_back(std::move(row));
    }
    return rows;
}

int ApplyImport(EventList &list, const std::vector<ImportRow> &rows)
{
    std::vector<EventEntry> entries;
    for (const ImportRow &row : rows) {
        // `duplicate` is not consulted here, so a duplicate that was chosen after planning is
        // added again.
        if (row.chosen) {
            entries.push_back({ row.storedDescription, TavioItem(row.date) });
        }
    }
    // Counted before the move, which may leave `entries` empty.
    const int added = static_cast<int>(entries.size());
    list.InsertAll(std::move(entries));
    return added;
}

} // namespace tavio
