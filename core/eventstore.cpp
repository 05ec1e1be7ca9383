#include "core/eventstore.h"

#include "core/errors.h"
#include "core/eventchanges.h"
#include "core/reminders.h"
#include "core/safefile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tavio {

namespace {

bool sameEvents(const EventList &a, const EventList &b)
{
    return a.Count() == b.Count() && EventChanges::between(a, b).isEmpty();
}

bool operator==(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// An absolute, clean path with links resolved as far as the file system has them.
QString resolvedPath(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty()) {
        return canonical;
    }
    const QString directory = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir::cleanPath(
        (directory.isEmpty() ? info.absolutePath() : directory) + u'/' + info.fileName());
}

// The start of any iCalendar text, after a byte order mark and blank lines.
bool looksLikeCalendar(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return true; // what cannot be read here, the write is refused for anyway
    }
    QByteArray head = file.read(256);
    if (head.isEmpty()) {
        return true;
    }
    if (head.startsWith("\xEF\xBB\xBF")) {
        head.remove(0, 3);
    }
    return head.trimmed().toUpper().startsWith("BEGIN:VCALENDAR");
}

} // namespace

EventStore::EventStore(QString dataFilePath, QString settingsFilePath)
    : m_dataFilePath(std::move(dataFilePath))
    , m_settingsFilePath(std::move(settingsFilePath))
    , m_lockTimeout(FileLock::DefaultTimeout)
{ }

QString EventStore::settingsFilePath() const
{
    return m_settingsFilePath.isEmpty() ? SettingsFilePath() : m_settingsFilePath;
}

int EventStore::loadPeriod()
{
    m_lastPeriod = LoadPeriod(settingsFilePath());
    return m_lastPeriod;
}

void EventStore::loadEvents()
{
    // Shared, so that a file written in place is never read half written.
    const FileLock lock(m_dataFilePath, FileLock::Kind::Shared, m_lockTimeout);
    m_lastState = stateOfDataFile();
    try {
        LoadList(m_events, m_dataFilePath);
    } catch (...) {
        m_loadIncomplete = true;
        throw;
    }
}

void EventStore::loadEvents(const RecordFilter &keep)
{
    const FileLock lock(m_dataFilePath, FileLock::Kind::Shared, m_lockTimeout);
    m_lastState = stateOfDataFile();
    // What a filter left out is missing from events(); should such a store ever save, the
    // old file is kept first, as after any load that did not take the whole file.
    m_loadIncomplete = true;
    LoadList(m_events, m_dataFilePath, keep);
}

bool EventStore::reloadEvents()
{
    if (!changedElsewhere()) {
        return false;
    }
    // Never waits for a writer: the window must not hang on one. Its caller tries again.
    const FileLock lock(m_dataFilePath, FileLock::Kind::Shared, std::chrono::milliseconds(0));
    const FileState state = stateOfDataFile();
    EventList onDisk;
    LoadList(onDisk, m_dataFilePath);
    m_events = std::move(onDisk);
    m_lastState = state;
    m_loadIncomplete = false;
    return true;
}

std::optional<EventStore::Preloaded> EventStore::preloadEvents(
    const QString &dataFilePath, EventList events)
{
    try {
        // Never waits: a writer's save is waited for by the load that follows, as ever.
        const FileLock lock(
            dataFilePath, FileLock::Kind::Shared, std::chrono::milliseconds(0), std::nothrow);
        if (lock.busy()) {
            return std::nullopt;
        }
        std::optional<Preloaded> preloaded(Preloaded { std::move(events), stateOf(dataFilePath) });
        if (!TryLoadList(preloaded->events, dataFilePath)) {
            return std::nullopt;
        }
        return preloaded;
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
}

bool EventStore::adoptEvents(std::optional<Preloaded> preloaded)
{
    if (!preloaded) {
        return false;
    }
    // Under the lock, as a load: a writer's save under way is waited for by the load instead.
    const FileLock lock(
        m_dataFilePath, FileLock::Kind::Shared, std::chrono::milliseconds(0), std::nothrow);
    if (lock.busy() || stateOfDataFile() != preloaded->state) {
        return false;
    }
    m_events = std::move(preloaded->events);
    m_lastState = preloaded->state;
    return true;
}

EventStore::FileState EventStore::stateOf(const QString &fileName)
{
    FileState state;
    struct stat info
    { };
    if (::stat(QFile::encodeName(fileName).constData(), &info) == 0 && S_ISREG(info.st_mode)) {
        state.exists = true;
        state.size = info.st_size;
        state.modified = info.st_mtim;
        state.changed = info.st_ctim;
        state.device = info.st_dev;
        state.inode = info.st_ino;
    }
    return state;
}

bool EventStore::FileState::operator==(const FileState &other) const
{
    return exists == other.exists && size == other.size && modified == other.modified
        && changed == other.changed && device == other.device && inode == other.inode;
}

bool EventStore::changedElsewhere() const
{
    const FileState now = stateOfDataFile();
    if (now.exists != m_lastState.exists) {
        return true;
    }
    if (!now.exists) {
        return false;
    }
    if (now.size != m_lastState.size || !(now.modified == m_lastState.modified)) {
        return true;
    }
    if (now.changed == m_lastState.changed && now.inode == m_lastState.inode
        && now.device == m_lastState.device) {
        return false;
    }
    // Same size and time, yet replaced or touched: only the content can tell. A file this
    // store could not read whole is never taken for unchanged.
    if (m_loadIncomplete) {
        return true;
    }
    EventList onDisk;
    try {
        LoadList(onDisk, m_dataFilePath);
    } catch (const Exception &) {
        return true;
    }
    return !sameEvents(onDisk, m_events);
}

EventList EventStore::readForMerge() const
{
    // A file that no longer reads whole merges with what does read; the old file is kept
    // beside it all the same (see keepOldFile), so nothing is lost.
    EventList onDisk;
    try {
        LoadList(onDisk, m_dataFilePath);
    } catch (const Exception &) { }
    return onDisk;
}

QString EventStore::resolvedDataFile() const
{
    // A link keeps pointing where it did; its target is what is kept and replaced.
    const QFileInfo info(m_dataFilePath);
    const QString canonical = info.isSymLink() ? info.canonicalFilePath() : QString();
    return canonical.isEmpty() ? m_dataFilePath : canonical;
}

QString EventStore::keepOldFile(const QString &target)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString backup = QStringLiteral("%1.backup-%2").arg(target, stamp);
    for (int n = 2; QFileInfo::exists(backup) || QFileInfo(backup).isSymLink(); ++n) {
        backup = QStringLiteral("%1.backup-%2-%3").arg(target, stamp).arg(n);
    }
    // Moved aside where the save replaces the file anyway; copied where the save writes in place
    // to keep the file's links and owner, which a move would take away from the name.
    const QByteArray from = QFile::encodeName(target);
    struct stat info
    { };
    const bool replacedBySave
        = ::stat(from.constData(), &info) == 0 && info.st_nlink == 1 && info.st_uid == ::geteuid();
    if (replacedBySave) {
        if (std::rename(from.constData(), QFile::encodeName(backup).constData()) != 0) {
            throw EInOutError::fromErrno(errno);
        }
    } else if (!QFile::copy(target, backup)) {
        throw EInOutError(EInOutError::FileAccessDenied);
    }
    return backup;
}

void EventStore::checkCalendarFile(const QString &fileName) const
{
    struct stat calendar
    { };
    const bool exists = ::stat(QFile::encodeName(fileName).constData(), &calendar) == 0;
    struct stat data
    { };
    if (exists && ::stat(QFile::encodeName(m_dataFilePath).constData(), &data) == 0
        && calendar.st_dev == data.st_dev && calendar.st_ino == data.st_ino) {
        throw ECalendarFileRefused(QCoreApplication::translate("tavio::EventStore",
            "%1 is the data file itself; the calendar must go to a file of its own")
                                       .arg(fileName));
    }
    const QString calendarPath = resolvedPath(fileName);
    const QString dataPath = resolvedPath(m_dataFilePath);
    if (calendarPath == dataPath) {
        throw ECalendarFileRefused(QCoreApplication::translate("tavio::EventStore",
            "%1 is the data file itself; the calendar must go to a file of its own")
                                       .arg(fileName));
    }
    // As keepOldFile names them.
    if (calendarPath.startsWith(dataPath + QStringLiteral(".backup-"))) {
        throw ECalendarFileRefused(QCoreApplication::translate("tavio::EventStore",
            "%1 is a backup of the data file; the calendar must "
            "go to a file of its own")
                                       .arg(fileName));
    }
    if (!exists) {
        return;
    }
    if (!S_ISREG(calendar.st_mode)) {
        throw EInOutError::notAFile(fileName, S_ISDIR(calendar.st_mode));
    }
    if (!looksLikeCalendar(fileName)) {
        throw ECalendarFileRefused(QCoreApplication::translate("tavio::EventStore",
            "%1 is not an iCalendar file; it was left as it is, and no calendar written")
                                       .arg(fileName));
    }
}

QString EventStore::calendarFile() const
{
    return LoadCalendarFile(settingsFilePath());
}

void EventStore::setCalendarFile(const QString &fileName)
{
    SaveCalendarFile(fileName, settingsFilePath());
}

int EventStore::savePeriod(int days)
{
    const int onDisk = LoadPeriod(settingsFilePath());
    if (onDisk != m_lastPeriod && LimitPeriod(days) == LimitPeriod(m_lastPeriod)) {
        m_lastPeriod = onDisk;
        return LimitPeriod(onDisk);
    }
    SavePeriod(days, settingsFilePath());
    m_lastPeriod = days;
    return days;
}

QString EventStore::rebuildReminders(ReminderList &reminders, int period) const
{
    return RebuildReminders(m_events, reminders, period, Today());
}

} // namespace tavio
