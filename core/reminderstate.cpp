#include "core/reminderstate.h"

#include "core/errors.h"
#include "core/safefile.h"
#include "core/settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tavio {

namespace {

const QByteArray LastCheckedKey = QByteArrayLiteral("LastChecked=");
constexpr qint64 MaxStateFileSize = 4096;

[[noreturn]] void failOn(const QString &fileName, int errnoValue)
{
    throw Exception(
        QStringLiteral("%1: %2").arg(fileName, EInOutError::fromErrno(errnoValue).message()));
}

void makeDirectory(const QString &directory)
{
    if (!QDir().mkpath(directory)) {
        failOn(directory, errno ? errno : EACCES);
    }
    // What the user was told and when is nobody else's business.
    QFile::setPermissions(
        directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

std::optional<DayNumber> readIsoDate(const QByteArray &text)
{
    const QList<QByteArray> parts = text.trimmed().split('-');
    if (parts.size() != 3 || parts[0].size() != 4 || parts[1].size() != 2 || parts[2].size() != 2) {
        return std::nullopt;
    }
    int values[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok || parts[i].startsWith('+') || parts[i].startsWith('-')) {
            return std::nullopt;
        }
    }
    try {
        return EncodeDayNumber(values[0], values[1], values[2]);
    } catch (const EConvertError &) {
        return std::nullopt;
    }
}

QString statePath(const QString &dataFilePath, const QString &stateDirectory, const char *suffix)
{
    return stateDirectory + u'/' + DataFileKey(dataFilePath) + QLatin1String(suffix);
}

} // namespace

QString IsoDateText(DayNumber day)
{
    const DecodedDate date = DecodeDayNumber(day);
    return QStringLiteral("%1-%2-%3")
        .arg(date.year, 4, 10, QChar(u'0'))
        .arg(date.month, 2, 10, QChar(u'0'))
        .arg(date.day, 2, 10, QChar(u'0'));
}

QString ReminderStateDirectory()
{
    const QString home = StateHomeDirectory();
    return (home == u"/" ? QString() : home) + QStringLiteral("/anniversaries");
}

QString DataFileKey(const QString &dataFilePath)
{
    QFileInfo info(dataFilePath);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty()) {
            info = QFileInfo(target);
        }
    }
    const QString folder = info.absolutePath();
    struct stat status
    { };
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0) {
        failOn(folder, errno);
    }
    // The name hashed, so that any name makes a short file name of safe characters.
    const QByteArray name
        = QCryptographicHash::hash(QFile::encodeName(info.fileName()), QCryptographicHash::Sha256)
              .toHex()
              .left(16);
    return QStringLiteral("%1-%2-%3")
        .arg(quint64(status.st_dev), 0, 16)
        .arg(quint64(status.st_ino), 0, 16)
        .arg(QString::fromLatin1(name));
}

LastCheckedDay::LastCheckedDay(const QString &dataFilePath, const QString &stateDirectory)
    : m_dataFilePath(QFileInfo(dataFilePath).absoluteFilePath())
    , m_filePath(statePath(dataFilePath, stateDirectory, ".state"))
{ }

std::optional<DayNumber> LastCheckedDay::load() const
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray content = file.read(MaxStateFileSize);
    for (const QByteArray &line : content.split('\n')) {
        if (line.startsWith(LastCheckedKey)) {
            return readIsoDate(line.mid(LastCheckedKey.size()));
        }
    }
    return std::nullopt;
}

void LastCheckedDay::save(DayNumber day) const
{
    makeDirectory(QFileInfo(m_filePath).absolutePath());
    // The data file's path only for a person who looks into the folder.
    const QByteArray content = LastCheckedKey + IsoDateText(day).toLatin1()
        + "\nDataFile=" + m_dataFilePath.toUtf8().replace('\n', ' ') + '\n';
    try {
        SafeFileWriter writer(m_filePath);
        writer.write(content.constData(), static_cast<std::size_t>(content.size()));
        writer.commit();
    } catch (const EInOutError &error) {
        throw Exception(QStringLiteral("%1: %2").arg(m_filePath, error.message()));
    }
}

ReminderState::ReminderState(QString dataFilePath, QString stateDirectory)
    : m_dataFilePath(std::move(dataFilePath))
    , m_stateDirectory(std::move(stateDirectory))
{ }

LastCheckedDay ReminderState::stateFile() const
{
    // Named afresh each time: the data file's folder may have been made again meanwhile.
    return LastCheckedDay(m_dataFilePath, m_stateDirectory);
}

CheckedSince ReminderState::since(DayNumber today) const
{
    const std::optional<DayNumber> last = m_checked ? m_checked : stateFile().load();
    if (last && *last > today) {
        // Which of the two clocks was right is not known: the later one would keep the days
        // between untold, the earlier one tells some of them twice at most.
        return CheckedSince { today - 1, last };
    }
    return CheckedSince { last, std::nullopt };
}

void ReminderState::markChecked(DayNumber day)
{
    m_checked = day;
    stateFile().save(day);
}

InstanceLock::InstanceLock(QString filePath, int fd)
    : m_filePath(std::move(filePath))
    , m_fd(fd)
{ }

InstanceLock::~InstanceLock()
{
    // Removed while still held, so that no other process can take a lock on a file about to go;
    // one that opened it meanwhile finds it gone once it holds it, and tries again.
    ::unlink(QFile::encodeName(m_filePath).constData());
    ::close(m_fd);
}

std::unique_ptr<InstanceLock> InstanceLock::tryAcquire(
    const QString &dataFilePath, const QString &stateDirectory)
{
    makeDirectory(stateDirectory);
    const QString path = statePath(dataFilePath, stateDirectory, ".lock");
    const QByteArray encoded = QFile::encodeName(path);
    // A few rounds: each lost one means another process let go just then.
    for (int round = 0; round < 100; ++round) {
        const int fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            failOn(path, errno);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) {
                return nullptr;
            }
            failOn(path, error);
        }
        // The file locked must still be the one of that name: its last holder may have removed
        // it between our open and our lock.
        struct stat held
        { };
        struct stat named
        { };
        if (::fstat(fd, &held) == 0 && ::stat(encoded.constData(), &named) == 0
            && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            return std::unique_ptr<InstanceLock>(new InstanceLock(path, fd));
        }
        ::close(fd);
    }
    failOn(path, EAGAIN);
}

} // namespace tavio
