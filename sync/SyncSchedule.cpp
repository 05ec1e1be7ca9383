#include "sync/SyncSchedule.h"

#include <algorithm>

namespace tavio::sync {

void SyncSchedule::record(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Succeeded:
        m_failures = 0;
        m_refused = false;
        break;
    case Outcome::Failed:
        // Bounded so that the doubling below cannot overflow however long the server is away.
        m_failures = std::min(m_failures + 1, 16);
        break;
    case Outcome::Refused:
        m_refused = true;
        break;
    }
}

void SyncSchedule::userActed()
{
    m_refused = false;
}

std::optional<std::chrono::minutes> SyncSchedule::nextWait() const
{
    if (m_refused) {
        return std::nullopt;
    }
    if (m_failures == 0) {
        return Regular;
    }
    return std::min(LongestWait, Regular * (1 << (m_failures - 1)));
}

} // namespace tavio::sync
