/*
 * Keeps the state of a sync in a text file of tab-separated records that works as a log. save()
 * writes a header and a compacted snapshot of the whole state, and the record methods each append
 * one line behind it through append(), which does not create the file, so a save() has to come
 * first. load() replays the lines in order into a SyncState, a later record overriding an earlier
 * one for the same thing. Whatever it cannot read in a complete line makes it return an empty
 * state, which counts as a first sync.
 */
#include "sync/SyncState.h"

#include "core/errors.h"
#include "core/safefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tavio::sync {

namespace {

// load() compares the first line with this byte for byte, so changing the text makes every state
// file already written read as a first sync.
const QByteArray Header = QByteArrayLiteral("anniversaries sync state 1");

// Percent-encoding keeps tabs and line breaks of a field out of the record's own.
QByteArray field(const QString &text)
{
    // The percent sign is encoded as well, so unfield() gets back exactly what went in: a tab
    // becomes %09 and a literal "%09" becomes %2509.
    return text.toUtf8().toPercentEncoding(QByteArray(), QByteArrayLiteral(" "));
}

QString unfield(const QByteArray &bytes)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

QString dayText(DayNumber date)
{
    // The day as one decimal number, so 9 March 1987 is 1987 * 10000 + 3 * 100 + 9 = 19870309.
    // Month and day keep two digits each, which is what lets dayOf() split it again.
    const DecodedDate d = DecodeDayNumber(date);
    return QString::number(d.year * 10000 + d.month * 100 + d.day);
}

std::optional<DayNumber> dayOf(const QByteArray &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    // Undoes dayText(): 19870309 / 10000 is 1987, 19870309 / 100 % 100 is 3 and 19870309 % 100 is
    // 9. The parts are checked before encoding, as any number at all may stand in a damaged file.
    const int year = value / 10000;
    const int month = value / 100 % 100;
    const int day = value % 100;
    if (!IsValidDate(year, month, day)) {
        return std::nullopt;
    }
    return EncodeDayNumber(year, month, day);
}

QByteArray entryRecord(const StateEntry &e)
{
    // Six fields in the order load() expects. The fifth tells what the sixth is: a day is followed
    // by an event's description, a "-" by the reason the object is left alone. A pending
    // sentChange is not part of this record; it needs a "changing" record after it.
    return (e.unconfirmed ? QByteArrayLiteral("sending\t") : QByteArrayLiteral("object\t"))
        + field(e.href) + '\t' + field(e.etag) + '\t' + field(e.uid) + '\t'
        + (e.isEvent ? dayText(e.date).toLatin1() : QByteArrayLiteral("-")) + '\t'
        + field(e.isEvent ? e.description : e.reason) + '\n';
}

QByteArray changingRecord(const QString &href, const SentChange &change)
{
    return "changing\t" + field(href) + '\t' + dayText(change.date).toLatin1() + '\t'
        + field(change.description) + '\n';
}

// One record for the whole set, so that a later one replaces it whole. A build that knows no
// such record reads the file as damaged and syncs as the first time, matching by content: the
// events here go up again, and none is removed.
QByteArray heldRecord(const QSet<QString> &hrefs)
{
    // A QSet has no fixed order, so sorting gives the same set the same line each time. An empty
    // set gives a bare "held", which load() reads as nothing held back any more.
    QStringList sorted(hrefs.cbegin(), hrefs.cend());
    sorted.sort();
    QByteArray line = "held";
    for (const QString &href : std::as_const(sorted)) {
        line += '\t' + field(href);
    }
    return line + '\n';
}

QString stateHome()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset variable reads as an empty string, which is no absolute path either, so unset and
    // relative values take the same way to the fallback.
    if (QDir::isAbsolutePath(state)) {
        return state;
    }
    QString home = qEnvironmentVariable("HOME");
    if (!QDir::isAbsolutePath(home)) {
        home = QDir::homePath();
    }
    return home + QStringLiteral("/.local/state");
}

} // namespace

QString SyncStatePath(const QString &dataFile, const QString &calendarUrl)
{
    // The absolute path gives a data file the same state whichever directory the program is
    // started in. A data file that is moved, or a URL written differently, gets another name and
    // so starts with no state.
    const QByteArray key
        = QFileInfo(dataFile).absoluteFilePath().toUtf8() + '\n' + calendarUrl.toUtf8();
    const QByteArray hash
        = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32);
    return stateHome() + QStringLiteral("/anniversaries/sync-") + QString::fromLatin1(hash)
        + QStringLiteral(".state");
}

SyncStateFile::SyncStateFile(QString path)
    : m_path(std::move(path))
{ }

SyncState SyncStateFile::load() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray content = file.readAll();
    QList<QByteArray> lines = content.split('\n');
    // The last piece is what follows the last line end: empty, or a record cut short.
    lines.removeLast();
    if (lines.isEmpty() || lines.first() != Header) {
        return {};
    }
    SyncState state;
    // Records are applied in file order, and that order carries meaning: a "forget" takes away
    // only what stands before it, and an "object" after it sets the entry again.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> parts = lines[i].split('\t');
        if (parts.first() == "token" && parts.size() == 2) {
            state.syncToken = unfield(parts[1]);
        } else if (parts.first() == "held") {
            // Each "held" record carries the whole set, so what an earlier one gave is dropped
            // rather than added to.
            state.heldRemovals.clear();
            for (qsizetype part = 1; part < parts.size(); ++part) {
                state.heldRemovals.insert(unfield(parts[part]));
            }
        } else if (parts.first() == "forget" && parts.size() == 2) {
            state.entries.remove(unfield(parts[1]));
        } else if (parts.first() == "changing" && parts.size() == 4) {
            const auto day = dayOf(parts[2]);
            if (!day) {
                return {};
            }
            // Attaches only to an event entry already read, so a "changing" record must come after
            // its entry's. One for an href that is unknown or forgotten by then is passed over
            // without calling the file damaged.
            const auto entry = state.entries.find(unfield(parts[1]));
            if (entry != state.entries.end() && entry->isEvent) {
                entry->sentChange = SentChange { unfield(parts[3]), *day };
            }
        } else if ((parts.first() == "object" || parts.first() == "sending") && parts.size() == 6) {
            StateEntry e;
            e.unconfirmed = parts.first() == "sending";
            e.href = unfield(parts[1]);
            e.etag = unfield(parts[2]);
            e.uid = unfield(parts[3]);
            if (parts[4] == "-") {
                e.reason = unfield(parts[5]);
            } else if (const auto day = dayOf(parts[4])) {
                e.isEvent = true;
                e.date = *day;
                e.description = unfield(parts[5]);
            } else {
                return {};
            }
            // Replaces the earlier entry whole. As `e` starts out fresh, a sentChange attached
            // before is gone: the newer record stands for the answer having been recorded.
            state.entries.insert(e.href, e);
        } else {
            return {};
        }
    }
    return state;
}

void SyncStateFile::save(const SyncState &state)
{
    QByteArray content = Header + '\n';
    if (!state.syncToken.isEmpty()) {
        content += "token\t" + field(state.syncToken) + '\n';
    }
    for (const StateEntry &entry : state.entries) {
        content += entryRecord(entry);
        // Written straight after its entry, since load() drops a change whose entry it has not met
        // yet.
        if (entry.sentChange) {
            content += changingRecord(entry.href, *entry.sentChange);
        }
    }
    if (!state.heldRemovals.isEmpty()) {
        content += heldRecord(state.heldRemovals);
    }
    InFile(m_path, [&] {
        if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
            throw EInOutError::fromErrno(errno);
        }
        SafeFileWriter file(m_path);
        file.write(content.constData(), std::size_t(content.size()));
        file.commit();
    });
}

void SyncStateFile::recordEntry(const StateEntry &entry)
{
    // entry.sentChange is not written, so an entry that still has one pending needs
    // recordChanging() after this.
    append(entryRecord(entry));
}

void SyncStateFile::recordForget(const QString &href)
{
    append("forget\t" + field(href) + '\n');
}

void SyncStateFile::recordChanging(const QString &href, const SentChange &change)
{
    append(changingRecord(href, change));
}

void SyncStateFile::recordToken(const QString &token)
{
    // An empty token is written too and clears the earlier one at the next load, whereas save()
    // starts a new file and can leave it out.
    append("token\t" + field(token) + '\n');
}

void SyncStateFile::recordHeldRemovals(const QSet<QString> &hrefs)
{
    append(heldRecord(hrefs));
}

void SyncStateFile::append(const QByteArray &line)
{
    const QByteArray name = QFile::encodeName(m_path);
    // Without O_CREAT a missing file is an error here, not a new file that would lack the header
    // and be read as empty. O_APPEND puts the record at the end of the file.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        throw EInOutError::inFile(m_path, EInOutError::fromErrno(errno));
    }
    // One write of a whole record: a crash leaves it whole or cut short, never interleaved.
    const ssize_t written = ::write(fd, line.constData(), std::size_t(line.size()));
    // Kept before close(), which may set errno itself. A write that is merely short sets no errno,
    // so it is reported as a full disk.
    const int error = errno;
    ::close(fd);
    if (written != line.size()) {
        throw EInOutError::inFile(m_path, EInOutError::fromErrno(written < 0 ? error : ENOSPC));
    }
}

} // namespace tavio::sync
