#include "core/eventstore.h"

#include "core/calendarexport.h"
#include "core/eventchanges.h"
#include "core/safefile.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

// EventStore's save and calendar export, apart from the rest of the store: a save rewrites the
// calendar file, which takes libical, so a program that only reads the list (the terminal
// listing) links neither.

namespace tavio {

SaveOutcome EventStore::saveEvents(const EventList &events)
{
    return save([&](const EventList *onDisk) {
        return onDisk ? EventChanges::between(m_events, events).appliedTo(*onDisk) : events;
    });
}

SaveOutcome EventStore::apply(const EventChanges &changes)
{
    return save(
        [&](const EventList *onDisk) { return changes.appliedTo(onDisk ? *onDisk : m_events); });
}

SaveOutcome EventStore::save(const std::function<EventList(const EventList *onDisk)> &makeResult)
{
    const QString target = resolvedDataFile();
    FileLock lock(target, FileLock::Kind::Exclusive, m_lockTimeout);
    SaveOutcome outcome;
    outcome.mergedChangesFromElsewhere = changedElsewhere();
    const EventList result = [&] {
        if (!outcome.mergedChangesFromElsewhere) {
            return makeResult(nullptr);
        }
        const EventList onDisk = readForMerge();
        return makeResult(&onDisk);
    }();
    // Before the old file moves aside, so that a list the file cannot hold leaves it in place.
    CheckSavable(result);
    if (m_loadIncomplete && stateOfDataFile().exists) {
        // Between the move and the new file there is no file to hold the lock by.
        lock.holdDirectory();
        outcome.backupPath = keepOldFile(target);
    }
    try {
        SaveList(result, target, &lock);
    } catch (...) {
        if (!outcome.backupPath.isEmpty() && QFileInfo::exists(target)) {
            QFile::remove(outcome.backupPath); // a copy; the old file is still in its place
        } else if (!outcome.backupPath.isEmpty()) {
            std::rename(QFile::encodeName(outcome.backupPath).constData(),
                QFile::encodeName(target).constData());
        }
        throw;
    }
    m_events = result;
    m_lastState = stateOfDataFile();
    m_loadIncomplete = false;
    outcome.calendarFile = calendarFile();
    if (!outcome.calendarFile.isEmpty()) {
        try {
            exportCalendar(outcome.calendarFile);
        } catch (const Exception &error) {
            outcome.calendarError = error.message();
        }
    }
    return outcome;
}

std::vector<int> EventStore::exportCalendar(const QString &fileName) const
{
    checkCalendarFile(fileName);
    FileLock lock(fileName, FileLock::Kind::Exclusive, m_lockTimeout);
    // Again under the lock: another program may have put something there meanwhile.
    checkCalendarFile(fileName);
    return ExportCalendar(m_events, fileName, &lock);
}

} // namespace tavio
