#pragma once

#include "core/dates.h"
#include "core/events.h"

#include <QHashFunctions>
#include <QString>

namespace tavio {

// Which records are one event: the same description on the same day, the day read as every
// date is read (WholeDayOf), so that a day stored as N - 1e-9, N or N + 0.3 is one day. A number
// that reads as no day has no day to agree on: there only the very same stored number is the
// same. The key decides sameness and nothing else; the record kept is always one stored.
class EventKey
{
public:
    EventKey(QString description, DayNumber date);
    explicit EventKey(const EventEntry &entry)
        : EventKey(entry.description, entry.item.GetDate())
    { }

    // Whether two stored numbers are one day, as two keys with one description would be.
    static bool sameDay(DayNumber a, DayNumber b);

    friend bool operator==(const EventKey &, const EventKey &) = default;
    friend size_t qHash(const EventKey &key, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, key.m_description, key.m_day, key.m_noDayBits);
    }

private:
    QString m_description;
    int m_day; // as WholeDayOf reads it; 0 for none
    quint64 m_noDayBits; // the stored number's bits where it reads as no day, else 0
};

} // namespace tavio
