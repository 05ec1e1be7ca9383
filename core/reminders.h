#pragma once

#include "core/dates.h"
#include "core/events.h"

#include <QString>

#include <cstddef>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavio {

// The main window's reminders: "date, description" lines, each with an item holding the date
// the event next falls on.
class ReminderList
{
public:
    int Count() const { return static_cast<int>(m_entries.size()); }

    // All need index in [0, Count() - 1] and throw EListError otherwise.
    QString Text(int index) const;
    const TavioItem &Item(int index) const;
    // The text's part after the date: the event's description for an entry of the scan, empty
    // for one appended as a single text.
    QString Description(int index) const;
    // The date the event is stored with, from which its years count; the item's date for an
    // entry appended without one.
    DayNumber EventDate(int index) const;

    void Append(const QString &text, const TavioItem &item);
    // Appends the text `head` + `tail` without joining it yet. The scan hands in parts that many
    // entries share (a day's date text, an event's description), so it copies no characters;
    // the text is joined when it is read, which a view does only for the rows it shows.
    void Append(
        const QString &head, const QString &tail, const TavioItem &item, DayNumber eventDate);
    // Moves every entry of `later` behind these, in its order.
    void Append(ReminderList &&later);
    void Clear();

private:
    struct Entry
    {
        QString head;
        QString tail;
        TavioItem item;
        DayNumber eventDate;
    };

    void checkIndex(int index) const;

    std::vector<Entry> m_entries;

    // Appends the entries of `later`, in their order, and sorts the whole list as SortReminders
    // does, moving each entry once rather than twice.
    void appendSorted(std::vector<ReminderList> &later);

    friend void SortReminders(ReminderList &reminders);
    friend void ScanReminders(
        const EventList &events, ReminderList &reminders, int period, DayNumber today);

    // The order SortReminders leaves entries of these dates in, given in this order: the position
    // in `dates` of its first entry, of its second, and so on.
    std::vector<std::size_t> ReminderOrder(const std::vector<DayNumber> &dates);
};

// Each day's "date, " text, the head of its reminders' lines, made once per day asked for:
// formatting a date costs far more than finding its text, and the due events of a scan fall on
// few days. Throws what DateToText throws.
class DateHeads
{
public:
    const QString &operator()(DayNumber day);

private:
    std::unordered_map<quint64, QString> m_made;
};

// Appends every event whose next occurrence is fewer than `period` days after `today` (0 lists
// none, 1 only today's), sorts the whole list by date and returns ReminderCaption(period) for
// the caller to show. The list is not cleared first. An event whose next occurrence would fall
// after 31 December 9999 is not due.
// Throws what NextOccurrence or DateToText throw (an event date that is not a valid date):
// the scan stops there, leaving what it appended unsorted, and returns nothing.
QString RebuildReminders(
    const EventList &events, ReminderList &reminders, int period, DayNumber today);

// RebuildReminders without the caption, whose translation a thread working while the
// application object is made must not read. Throws as RebuildReminders does.
void ScanReminders(const EventList &events, ReminderList &reminders, int period, DayNumber today);
// Whether every date of `events` decodes to a day, so that ScanReminders throws nothing for
// them but std::bad_alloc, on any valid today. Never throws.
bool ScansWithoutFailure(const EventList &events);

// A Shell sort with halving gaps, ascending by date. Not stable: entries with equal dates end
// in whatever order its exchanges leave them.
void SortReminders(ReminderList &reminders);

// The order SortReminders leaves entries of these dates in, given in this order: the position
// in `dates` of its first entry, of its second, and so on.
std::vector<std::size_t> ReminderOrder(const std::vector<DayNumber> &dates);

// Moves each item to the place `order` gives it (order[k] is the position of the one that goes
// to k, as ReminderOrder gives them), cycle by cycle, so that no second list is made: for a
// long list the pages of one more list cost more than the moves.
template<typename Item>
void PutInOrder(std::vector<Item> &items, std::vector<std::size_t> order)
{
    constexpr std::size_t Placed = std::numeric_limits<std::size_t>::max();
    for (std::size_t start = 0; start < items.size(); ++start) {
        if (order[start] == Placed) {
            continue;
        }
        Item held = std::move(items[start]);
        std::size_t hole = start;
        while (order[hole] != start) {
            const std::size_t from = order[hole];
            // The items lie all over the list: the next one of the cycle is asked for while
            // this one moves.
            __builtin_prefetch(&items[order[from]]);
            items[hole] = std::move(items[from]);
            order[hole] = Placed;
            hole = from;
        }
        items[hole] = std::move(held);
        order[hole] = Placed;
    }
}

// "Anniversaries: <period> days ahead" for a positive period, else "Anniversary Reminder".
QString ReminderCaption(int period);

// "Today", "Tomorrow", else "<days> days to event": DaysInWords for the caption.
QString DaysToEventText(int days);

// to - from in whole days, rounded to nearest with halves to even. Saturates at the ends of the
// 32-bit range; NaN counts as infinitely far ahead.
int DayDistance(DayNumber from, DayNumber to);

} // namespace tavio
