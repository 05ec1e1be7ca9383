#include "core/reminders.h"

#include "core/errors.h"

#include <QHash>
#include <QStringBuilder>

#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace tavio {

void ReminderList::checkIndex(int index) const
{
    if (index < 0 || index >= Count()) {
        throw EListError();
    }
}

QString ReminderList::Text(int index) const
{
    checkIndex(index);
    return m_entries[static_cast<std::size_t>(index)].text;
}

const TavioItem &ReminderList::Item(int index) const
{
    checkIndex(index);
    return m_entries[static_cast<std::size_t>(index)].item;
}

void ReminderList::Append(const QString &text, const TavioItem &item)
{
    // Count() and the positions are ints.
    if (m_entries.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw EOutOfResources();
    }
    m_entries.push_back(Entry { text, item });
}

void ReminderList::Clear()
{
    m_entries.clear();
}

QString RebuildReminders(const EventList &events, ReminderList &reminders, int period)
{
    // The due events fall on few distinct days (at most `period` of them), and formatting a date
    // costs far more than looking its text up, so each day is formatted once per scan.
    QHash<quint64, QString> dateTexts;
    // Read once: the clock costs more than the rest of an event's check, and one scan should
    // measure every event from the same day.
    const DayNumber today = Today();
    for (int i = 0; i < events.Count(); ++i) {
        const DayNumber next = NextOccurrence(events.Item(i).GetDate());
        if (DayDistance(today, next) < period) {
            const auto key = std::bit_cast<quint64>(next);
            auto text = dateTexts.constFind(key);
            if (text == dateTexts.constEnd()) {
                text = dateTexts.insert(key, DateToText(next));
            }
            reminders.Append(*text % u", " % events.Description(i), TavioItem(next));
        }
    }
    SortReminders(reminders);
    return ReminderCaption(period);
}

void SortReminders(ReminderList &reminders)
{
    // The exchanges depend on the dates alone, so they run on a compact array of (date,
    // position) pairs, which stays in cache, and the entries are moved once at the end into
    // the order the pairs ended in: the same order as exchanging the entries themselves.
    struct Slot
    {
        DayNumber date;
        std::size_t entry;
    };
    auto &entries = reminders.m_entries;
    std::vector<Slot> byDate(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        byDate[i] = Slot { entries[i].item.GetDate(), i };
    }
    // One-based positions, as the exchanges are defined on them.
    const auto at = [&byDate](int position) -> Slot & {
        return byDate[static_cast<std::size_t>(position - 1)];
    };
    const int count = reminders.Count();
    for (int gap = count / 2; gap > 0; gap /= 2) {
        for (int i = gap + 1; i <= count; ++i) {
            // Shifting the passed slots along and dropping the moving one into the gap it leaves
            // makes the same comparisons, with the same outcome, as exchanging it step by step.
            const Slot moving = at(i);
            int j = i - gap;
            for (; j > 0 && at(j).date > moving.date; j -= gap) {
                at(j + gap) = at(j);
            }
            at(j + gap) = moving;
        }
    }
    // Into place cycle by cycle, so that no second list of entries is needed; a slot whose
    // entry has arrived is marked done.
    constexpr std::size_t Done = std::numeric_limits<std::size_t>::max();
    for (std::size_t start = 0; start < byDate.size(); ++start) {
        if (byDate[start].entry == Done) {
            continue;
        }
        ReminderList::Entry held = std::move(entries[start]);
        std::size_t hole = start;
        while (byDate[hole].entry != start) {
            const std::size_t from = byDate[hole].entry;
            entries[hole] = std::move(entries[from]);
            byDate[hole].entry = Done;
            hole = from;
        }
        entries[hole] = std::move(held);
        byDate[hole].entry = Done;
    }
}

QString ReminderCaption(int period)
{
    if (period > 0) {
        return QStringLiteral("Anniversaries: %1 days ahead").arg(period);
    }
    return QStringLiteral("Anniversary Reminder");
}

QString DaysToEventText(int days)
{
    switch (days) {
    case 0:
        return QStringLiteral("Today");
    case 1:
        return QStringLiteral("Tomorrow");
    default:
        return QStringLiteral("%1 days to event").arg(days);
    }
}

int DayDistance(DayNumber from, DayNumber to)
{
    const double difference = to - from;
    if (std::isnan(difference)) {
        return std::numeric_limits<int>::max();
    }
    // Explicit rather than nearbyint, which would follow whatever rounding mode is set.
    const double floor = std::floor(difference);
    const double fraction = difference - floor; // exact for doubles
    double rounded = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) {
        rounded = floor + 1.0;
    }
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(rounded);
}

} // namespace tavio
