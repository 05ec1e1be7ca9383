#include "core/dailyreminder.h"

#include "core/errors.h"
#include "core/reminders.h"

#include <QStringList>

#include <algorithm>

namespace tavio {

namespace {

// The value of one or two ASCII digits; -1 for anything else.
int smallNumber(QStringView text, qsizetype maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits) {
        return -1;
    }
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return -1;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

QList<int> largestFirst(QList<int> days)
{
    std::sort(days.begin(), days.end(), std::greater<int>());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

} // namespace

std::optional<int> ReadNotifyTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype colon = trimmed.indexOf(u':');
    if (colon < 0) {
        return std::nullopt;
    }
    const QStringView view(trimmed);
    const int hours = smallNumber(view.left(colon), 2);
    const QStringView minuteText = view.mid(colon + 1);
    const int minutes = minuteText.size() == 2 ? smallNumber(minuteText, 2) : -1;
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) {
        return std::nullopt;
    }
    return hours * 60 + minutes;
}

QString NotifyTimeText(int minutes)
{
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QChar(u'0'))
        .arg(minutes % 60, 2, 10, QChar(u'0'));
}

QList<int> ReadLeadDays(const QString &text)
{
    QList<int> days;
    for (const QStringView entry : QStringView(text).split(u',')) {
        // Three digits reach past MaxLeadDay already; more are junk however they read.
        const int value = smallNumber(entry.trimmed(), 3);
        if (value >= 0 && value <= MaxLeadDay) {
            days.append(value);
        }
    }
    return largestFirst(days);
}

QString LeadDaysText(const QList<int> &days)
{
    QStringList parts;
    for (const int day : largestFirst(days)) {
        parts.append(QString::number(day));
    }
    return parts.join(u',');
}

QList<int> DefaultLeadDays(int period)
{
    QList<int> days;
    for (const int day : { period - 1, 1, 0 }) {
        if (day >= 0 && day < period) {
            days.append(day);
        }
    }
    return largestFirst(days);
}

QList<int> LeadDays(const std::optional<QString> &days, int period)
{
    return days ? ReadLeadDays(*days) : DefaultLeadDays(period);
}

ListingFilter CandidateFilter(const QList<int> &leadDays, DayNumber today)
{
    const int furthest
        = leadDays.isEmpty() ? -1 : *std::max_element(leadDays.begin(), leadDays.end());
    return ListingFilter(ListingRange { furthest + 1, 0 }, today);
}

std::vector<ListingEntry> PickReminders(const EventList &events, const QList<int> &leadDays,
    std::optional<DayNumber> lastChecked, DayNumber today)
{
    std::vector<ListingEntry> entries;
    if (leadDays.isEmpty() || (lastChecked && *lastChecked >= today)) {
        return entries;
    }
    // The days passed unchecked besides today. Every lead day lies within MaxLeadDay of an
    // occurrence today or later, so a longer absence crosses no more of them.
    const int missed
        = lastChecked ? std::clamp(DayDistance(*lastChecked, today) - 1, 0, MaxLeadDay + 1) : 0;
    const int furthest = *std::max_element(leadDays.begin(), leadDays.end());
    // An occurrence `distance` days ahead was `lead` days ahead on a checked day when
    // distance <= lead <= distance + missed.
    const auto crossed = [&leadDays, missed](int distance) {
        return std::any_of(leadDays.begin(), leadDays.end(),
            [distance, missed](int lead) { return lead >= distance && lead - missed <= distance; });
    };

    EventList picked;
    for (int i = 0; i < events.Count(); ++i) {
        const DayNumber stored = events.Item(i).GetDate();
        try {
            const DayNumber next = NextOccurrence(stored, today);
            const int distance = DayDistance(today, next);
            if (distance > furthest) {
                continue;
            }
            // A lead day of a year ahead may belong to the occurrence after next.
            bool told = crossed(distance);
            if (!told && furthest >= 365) {
                told = crossed(DayDistance(today, NextOccurrence(stored, next + 1)));
            }
            if (told) {
                picked.Insert(events.Description(i), events.Item(i));
            }
        } catch (const EConvertError &) {
            // The window reports such a date; the others are still worth telling.
        }
    }
    // The listing's own scan and sort, over the events picked, so that they read and follow
    // one another as there.
    BuildListing(picked, ListingRange { furthest + 1, 0 }, today, entries);
    return entries;
}

} // namespace tavio
