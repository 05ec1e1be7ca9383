/*
 * Compares dates by day, or by raw bits where WholeDayOf gives 0.
 */
#include "core/eventkey.h"

#include <bit>
#include <utility>

namespace tavio {

// m_noDayBits reads m_day, which must stay declared before it.
EventKey::EventKey(QString description, DayNumber date)
    : m_description(std::move(description))
    , m_day(WholeDayOf(date))
    , m_noDayBits(m_day == 0 ? std::bit_cast<quint64>(date) : 0)
{ }

bool EventKey::sameDay(DayNumber a, DayNumber b)
{
    return EventKey(QString(), a) == EventKey(QString(), b);
}

} // namespace tavio
