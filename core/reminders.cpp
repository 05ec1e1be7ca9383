#include "core/reminders.h"

#include "core/errors.h"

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
    for (int i = 0; i < events.Count(); ++i) {
        const DayNumber next = NextOccurrence(events.Item(i).GetDate());
        if (DayDistance(Today(), next) < period) {
            reminders.Append(
                DateToText(next) + QStringLiteral(", ") + events.Description(i), TavioItem(next));
        }
    }
    SortReminders(reminders);
    return ReminderCaption(period);
}

void SortReminders(ReminderList &reminders)
{
    auto &entries = reminders.m_entries;
    // One-based positions, as the exchanges are defined on them.
    const auto date = [&entries](int position) {
        return entries[static_cast<std::size_t>(position - 1)].item.GetDate();
    };
    const int count = reminders.Count();
    for (int gap = count / 2; gap > 0; gap /= 2) {
        for (int i = gap + 1; i <= count; ++i) {
            for (int j = i - gap; j > 0 && date(j) > date(j + gap); j -= gap) {
                std::swap(entries[static_cast<std::size_t>(j - 1)],
                    entries[static_cast<std::size_t>(j + gap - 1)]);
            }
        }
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
