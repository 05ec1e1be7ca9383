#pragma once

#include "core/dates.h"

#include <QString>

namespace tavio::test {

// The day number of a calendar date, as the tests write their events and expectations.
inline DayNumber day(int year, int month, int d)
{
    return EncodeDayNumber(year, month, d);
}

// A date as iCalendar writes it, "YYYYMMDD", and back: the form the sync's tables use.
inline DayNumber dayOf(const QString &yyyymmdd)
{
    const int v = yyyymmdd.toInt();
    return EncodeDayNumber(v / 10000, v / 100 % 100, v % 100);
}

inline QString dayText(DayNumber date)
{
    const DecodedDate d = DecodeDayNumber(date);
    return QString::number(d.year * 10000 + d.month * 100 + d.day);
}

} // namespace tavio::test
