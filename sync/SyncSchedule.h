#pragma once

#include <chrono>
#include <optional>

namespace tavio::sync {

// When a program that syncs by itself syncs next, from how its last syncs went: every quarter
// of an hour while they succeed; after failures one after another, twice as long each time, to
// at most an hour, so that a server that is away is not asked every few seconds; after the
// password was refused, not at all until the user acts, so that a changed password is not
// tried until the account locks.
class SyncSchedule
{
public:
    enum class Outcome { Succeeded, Failed, Refused };

    static constexpr std::chrono::minutes Regular { 15 };
    static constexpr std::chrono::minutes LongestWait { 60 };

    void record(Outcome outcome);
    // The user asked for a sync or set the account up again: automatic syncs may run again.
    void userActed();

    // Whether syncs may start by themselves (on a timer, after a save).
    bool automatic() const { return !m_refused; }
    // How long after the last sync the next automatic one is due; none while they are stopped.
    std::optional<std::chrono::minutes> nextWait() const;
    int failuresInARow() const { return m_failures; }

private:
    int m_failures = 0;
    bool m_refused = false;
};

} // namespace tavio::sync
