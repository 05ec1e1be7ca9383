/*
 * Plans an import of contact events as rows, then adds the chosen rows to the list. PlanImport
 * sets each row's first choice; ApplyImport goes by `chosen` alone, so a duplicate chosen in
 * between is added too.
 */
#include "core/contactimport.h"

#include "core/transliterate.h"

#include <QSet>

#include <utility>

namespace tavio {

namespace {

// A day by its calendar date, so that an entry loaded with an odd day number still meets the
// whole day an import gives.
int dayKey(DayNumber date)
{
    const DecodedDate decoded = DecodeDayNumber(date);
    // 5 March 1990 gives 19900305; a date that does not decode gives 0.
    return decoded.year * 10000 + decoded.month * 100 + decoded.day;
}

} // namespace

std::vector<ImportRow> PlanImport(const EventList &list, const std::vector<ContactEvent> &found)
{
    QSet<std::pair<QString, int>> known;
    known.reserve(list.Count() + static_cast<qsizetype>(found.size()));
    for (int i = 0; i < list.Count(); ++i) {
        known.insert({ list.Description(i), dayKey(list.Item(i).GetDate()) });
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
        // Keyed by the stored text, so names that become alike once transliterated count as
        // duplicates.
        const std::pair<QString, int> key { row.storedDescription, dayKey(event.date) };
        row.duplicate = known.contains(key);
        row.chosen = !row.duplicate;
        // Added only after the lookup, or every row would find itself; of two equal new events the
        // first stays chosen.
        known.insert(key);
        rows.push_back(std::move(row));
    }
    return rows;
}

int ApplyImport(EventList &list, const std::vector<ImportRow> &rows)
{
    std::vector<EventEntry> entries;
    for (const ImportRow &row : rows) {
        if (row.chosen) {
            entries.push_back({ row.storedDescription, TavioItem(row.date) });
        }
    }
    // Counted before the move, which gives the entries away.
    const int added = static_cast<int>(entries.size());
    list.InsertAll(std::move(entries));
    return added;
}

} // namespace tavio
