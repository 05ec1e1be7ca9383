#pragma once

#include "core/dates.h"
#include "core/events.h"
#include "core/listing.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace tavio {

// The background reminder's rule: on which day distances ("lead days") an event is told, and
// which events one day's notification names.

constexpr int MaxLeadDay = 365;
constexpr int DefaultNotifyMinute = 9 * 60; // 09:00

// Minutes after midnight, [0, 1439], of "H:MM" or "HH:MM" (hours 0 to 23, minutes 00 to 59),
// spaces around it allowed. Empty for any other text.
std::optional<int> ReadNotifyTime(const QString &text);
// "HH:MM". Needs minutes in [0, 1439].
QString NotifyTimeText(int minutes);

// The day distances of a "Days=" value: comma-separated decimal numbers, spaces around each
// allowed. An entry that is not ASCII digits or lies outside [0, MaxLeadDay] is ignored and
// the rest used; duplicates count once. Largest first. An empty or all-junk list gives none.
QList<int> ReadLeadDays(const QString &text);
// "13,1,0": what ReadLeadDays reads back as `days`.
QString LeadDaysText(const QList<int> &days);

// The lead days when none are set: the day an event enters the warning period (period - 1
// days before it), the day before and the day itself, each only where it lies within the
// period (fewer than `period` days ahead). Largest first, each once; none for a period of 0.
QList<int> DefaultLeadDays(int period);

// `days` when a "Days=" value is set, else the default for `period`.
QList<int> LeadDays(const std::optional<QString> &days, int period);

// The events to name on `today`: each whose next occurrence (today or later, with the 29
// February rule of NextOccurrence) lay one of `leadDays` ahead on some day from the day after
// `lastChecked` up to today, or on today alone when nothing was checked before. An event whose
// date passed meanwhile is not named; nothing is named when lastChecked is today or later. The
// entries are in the listing's order, with their days and years as the listing gives them.
// An event whose date does not decode is left out. Needs `today` a valid day.
std::vector<ListingEntry> PickReminders(const EventList &events, const QList<int> &leadDays,
    std::optional<DayNumber> lastChecked, DayNumber today);

// The stored dates PickReminders may name on `today` with `leadDays`: those due within the
// largest lead day. A filter for loading only those of a large data file. Never throws.
ListingFilter CandidateFilter(const QList<int> &leadDays, DayNumber today);

} // namespace tavio
