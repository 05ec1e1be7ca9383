#include "core/safefile.h"

#include "core/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tavio {

namespace {

// As many hops as the kernel follows before it gives up with ELOOP.
constexpr int MaxLinkHops = 40;

// The old content of a file written in place is read in pieces of this size.
constexpr qsizetype ReadChunk = 1 << 20;

[[noreturn]] void throwErrno(int error)
{
    throw EInOutError::fromErrno(error);
}

QString resolveLinks(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isSymLink()) {
        return fileName;
    }
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty()) {
        return canonical;
    }
    // A dangling link: create the file where it points rather than replace the link.
    QString path = fileName;
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        const QFileInfo step(path);
        if (!step.isSymLink()) {
            break;
        }
        path = step.symLinkTarget();
    }
    return path;
}

QByteArray directoryOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        return QByteArrayLiteral(".");
    }
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// A waiter asks again this often: a save of a usual list takes a few milliseconds.
constexpr std::chrono::milliseconds LockPoll { 5 };

enum class Locked { Yes, Unsupported, Busy };

// Takes flock `operation` on `fd`, asking until `deadline`.
Locked acquire(int fd, int operation, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0) {
            return Locked::Yes;
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error != EWOULDBLOCK) {
            // ENOLCK, EOPNOTSUPP, or EBADF where a network file system locks only files open
            // for writing: nothing here can keep another writer out.
            return Locked::Unsupported;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return Locked::Busy;
        }
        std::this_thread::sleep_for(LockPoll);
    }
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::optional<qint64> fileSizeLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return static_cast<qint64>(
        std::min<rlim_t>(limit.rlim_cur, std::numeric_limits<qint64>::max()));
}

} // namespace

void IgnoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

FileLock::FileLock(const QString &fileName, Kind kind, std::chrono::milliseconds timeout)
    : m_path(QFile::encodeName(resolveLinks(fileName)))
    , m_fileName(fileName)
    , m_kind(kind)
    , m_deadline(std::chrono::steady_clock::now() + timeout)
{
    take();
}

FileLock::FileLock(
    const QString &fileName, Kind kind, std::chrono::milliseconds timeout, std::nothrow_t)
    : m_path(QFile::encodeName(resolveLinks(fileName)))
    , m_fileName(fileName)
    , m_kind(kind)
    , m_deadline(std::chrono::steady_clock::now() + timeout)
    , m_throwWhenBusy(false)
{
    take();
}

bool FileLock::keptBusy(int fd)
{
    ::close(fd);
    if (m_throwWhenBusy) {
        throw EFileBusy(m_fileName);
    }
    m_busy = true;
    return true;
}

void FileLock::take()
{
    const int operation = m_kind == Kind::Exclusive ? LOCK_EX : LOCK_SH;
    for (;;) {
        // A writer opens for writing where allowed, as a network file system gives an
        // exclusive lock only on such files; a FIFO does not block the open.
        int fd = m_kind == Kind::Exclusive
            ? ::open(m_path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)
            : -1;
        if (fd < 0 && (m_kind == Kind::Shared || errno != ENOENT)) {
            fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        }
        if (fd < 0) {
            if (errno != ENOENT) {
                // The reader or writer that follows meets the same refusal and reports it.
                return;
            }
            const int directory = lockDirectory(operation);
            struct stat now
            { };
            if (directory < 0 || ::stat(m_path.constData(), &now) != 0) {
                if (directory >= 0) {
                    m_fds.push_back(directory);
                    m_holdsDirectory = true;
                }
                return;
            }
            // A writer created the file while we waited: its lock is the one to take.
            ::close(directory);
            continue;
        }
        struct stat locked
        { };
        if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
            ::close(fd);
            return;
        }
        const Locked got = acquire(fd, operation, m_deadline);
        if (got == Locked::Busy && keptBusy(fd)) {
            return;
        }
        if (got == Locked::Unsupported) {
            ::close(fd);
            return;
        }
        struct stat now
        { };
        if (::stat(m_path.constData(), &now) == 0 && sameFile(now, locked)) {
            m_fds.push_back(fd);
            return;
        }
        // The file was replaced while we waited.
        ::close(fd);
    }
}

FileLock::~FileLock()
{
    for (const int fd : m_fds) {
        ::close(fd);
    }
}

int FileLock::lockDirectory(int operation)
{
    const int fd = ::open(directoryOf(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const Locked got = acquire(fd, operation, m_deadline);
    if (got == Locked::Busy && keptBusy(fd)) {
        return -1;
    }
    if (got == Locked::Unsupported) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void FileLock::holdDirectory()
{
    if (m_holdsDirectory) {
        return;
    }
    const int fd = lockDirectory(m_kind == Kind::Exclusive ? LOCK_EX : LOCK_SH);
    if (fd >= 0) {
        m_fds.push_back(fd);
        m_holdsDirectory = true;
    }
}

void FileLock::adopt(int fd) noexcept
{
    // A duplicate shares the open file, and with it the lock, past the writer's close.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return;
    }
    if (::flock(copy, (m_kind == Kind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(copy);
        return;
    }
    m_fds.push_back(copy);
}

SafeFileWriter::SafeFileWriter(const QString &fileName, FileLock *heldLock)
    : m_target(QFile::encodeName(resolveLinks(fileName)))
    , m_heldLock(heldLock)
    , m_sizeLimit(fileSizeLimit())
{
    struct stat old
    { };
    bool hadTarget = false;
    if (::stat(m_target.constData(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) {
            throw EInOutError::notAFile(fileName, S_ISDIR(old.st_mode));
        }
        // Renaming over a file needs only the directory's permission; ask the file itself so
        // that a read-only data file stays refused, as it would be when written in place.
        // O_NONBLOCK keeps a FIFO without a reader from hanging the program.
        const int probe
            = ::open(m_target.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (probe < 0) {
            throwErrno(errno);
        }
        ::close(probe);
        hadTarget = true;
    } else if (errno != ENOENT) {
        throwErrno(errno);
    }

    try {
        // A new file in its place would leave the other names with the old content.
        if (hadTarget && old.st_nlink > 1) {
            openInPlace();
            return;
        }
        const qsizetype slash = m_target.lastIndexOf('/');
        const QByteArray base = slash < 0 ? m_target : m_target.mid(slash + 1);
        const QByteArray directory = directoryOf(m_target);
        const QByteArray namePrefix = '.' + base + ".partial-";
        m_prefix = directory + '/' + namePrefix;
        if (m_heldLock != nullptr) {
            removeLeftovers(directory, namePrefix);
        }
        if (!openUnnamed(directory)) {
            try {
                openNamed(m_prefix);
            } catch (const EInOutError &error) {
                // A directory that refuses a new name may still hold a file we may write.
                if (hadTarget && error.errorCode() == EInOutError::FileAccessDenied) {
                    openInPlace();
                    return;
                }
                throw;
            }
        }
        if (hadTarget) {
            struct stat created
            { };
            if (::fstat(m_fd, &created) != 0) {
                throwErrno(errno);
            }
            // Only root may give a file away, and others only to a group of their own; a new
            // file that cannot have the old one's owner and group would lock their other users
            // out, so the old file is written instead.
            if ((created.st_uid != old.st_uid || created.st_gid != old.st_gid)
                && ::fchown(m_fd, old.st_uid, old.st_gid) != 0) {
                discard();
                openInPlace();
                return;
            }
            // After fchown, which clears set-id bits.
            if (::fchmod(m_fd, old.st_mode & 07777) != 0) {
                throwErrno(errno);
            }
        }
    } catch (...) {
        discard();
        throw;
    }
}

bool SafeFileWriter::openUnnamed(const QByteArray &directory)
{
    // Without /proc an unnamed file could not be given a name by an unprivileged process.
    if (::access("/proc/self/fd", X_OK) != 0) {
        return false;
    }
    // The process umask shapes the mode of a file that did not exist before, as it would for
    // any newly created file.
    m_fd = ::open(directory.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        // EOPNOTSUPP, EISDIR from a kernel or file system without it, or a refusal the named
        // file meets again and reports.
        return false;
    }
    m_unnamed = true;
    // Locked before it has a name, so a later save never takes it for one left behind.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    return true;
}

void SafeFileWriter::openNamed(const QByteArray &prefix)
{
    // A fresh name with O_EXCL rather than mkstemp, for the umask as above.
    for (int attempt = 0;; ++attempt) {
        m_temporary = prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        m_fd = ::open(
            m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (m_fd >= 0) {
            // Locked while this writer lives; a later save removes it once it is not.
            ::flock(m_fd, LOCK_EX | LOCK_NB);
            return;
        }
        const int error = errno;
        m_temporary.clear();
        if (error != EEXIST || attempt == 100) {
            throwErrno(error);
        }
    }
}

void SafeFileWriter::removeLeftovers(
    const QByteArray &directory, const QByteArray &namePrefix) noexcept
{
    DIR *listing = ::opendir(directory.constData());
    if (listing == nullptr) {
        return;
    }
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(namePrefix)) {
            continue;
        }
        const QByteArray path = directory + '/' + name;
        const int fd
            = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            continue;
        }
        struct stat info
        { };
        // Its writer would still hold the lock: one that can be had is that of a writer gone.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(path.constData());
        }
        ::close(fd);
    }
    ::closedir(listing);
}

SafeFileWriter::~SafeFileWriter()
{
    if (m_inPlace && !m_committed && m_fd >= 0) {
        restore();
    }
    discard();
}

void SafeFileWriter::openInPlace()
{
    m_inPlace = true;
    // Without the old content a failed write could not be undone, so a file that may not be
    // read is refused here.
    m_fd = ::open(m_target.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0) {
        throwErrno(errno);
    }
    struct stat info
    { };
    if (::fstat(m_fd, &info) != 0) {
        throwErrno(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throwErrno(EACCES);
    }
    // Up to the end rather than the size fstat gave, which another writer may have changed.
    for (;;) {
        const qsizetype at = m_oldContent.size();
        m_oldContent.resize(at + ReadChunk);
        const ssize_t got = ::read(m_fd, m_oldContent.data() + at, ReadChunk);
        const int error = errno;
        m_oldContent.resize(at + std::max<ssize_t>(got, 0));
        if (got < 0 && error == EINTR) {
            continue;
        }
        if (got < 0) {
            throwErrno(error);
        }
        if (got == 0) {
            break;
        }
    }
}

void SafeFileWriter::writeAt(qint64 offset, const char *data, std::size_t size)
{
    while (size > 0) {
        // The kernel shortens a write that would cross the limit, and answers one that starts
        // at it by SIGXFSZ, which ends the process unless it is ignored.
        std::size_t count = size;
        if (m_sizeLimit) {
            if (offset >= *m_sizeLimit) {
                throwErrno(EFBIG);
            }
            count = static_cast<std::size_t>(
                std::min<qint64>(static_cast<qint64>(count), *m_sizeLimit - offset));
        }
        m_dirtyEnd = std::max(m_dirtyEnd, offset + static_cast<qint64>(count));
        const ssize_t written = ::pwrite(m_fd, data, count, offset);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno(errno);
        }
        if (written == 0) {
            throwErrno(ENOSPC);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += written;
    }
}

void SafeFileWriter::write(const char *data, std::size_t size)
{
    writeAt(m_offset, data, size);
    m_offset += static_cast<qint64>(size);
}

void SafeFileWriter::commit()
{
    if (m_inPlace) {
        if (::fsync(m_fd) != 0) {
            throwErrno(errno);
        }
        if (m_offset < m_oldContent.size()) {
            // From here the old tail is gone from the file, though not from memory.
            m_dirtyEnd = m_oldContent.size();
            if (::ftruncate(m_fd, m_offset) != 0 || ::fsync(m_fd) != 0) {
                throwErrno(errno);
            }
        }
        m_committed = true;
        // The content is on disk; a failing close cannot take it back.
        ::close(std::exchange(m_fd, -1));
        return;
    }
    if (::fsync(m_fd) != 0) {
        throwErrno(errno);
    }
    if (m_unnamed) {
        // linkat cannot replace a file, so the complete file takes a name of its own first.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        for (int attempt = 0;; ++attempt) {
            m_temporary
                = m_prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, m_temporary.constData(),
                    AT_SYMLINK_FOLLOW)
                == 0) {
                break;
            }
            const int error = errno;
            m_temporary.clear();
            if (error != EEXIST || attempt == 100) {
                throwErrno(error);
            }
        }
    }
    if (m_heldLock != nullptr) {
        m_heldLock->adopt(m_fd);
    }
    const int fd = std::exchange(m_fd, -1);
    // Linux releases the descriptor even when close fails, so it is never retried.
    if (::close(fd) != 0) {
        throwErrno(errno);
    }
    if (::rename(m_temporary.constData(), m_target.constData()) != 0) {
        throwErrno(errno);
    }
    m_temporary.clear();
    // The new content is in place; flushing the directory only makes the rename survive a power
    // cut sooner, so its failure (some file systems refuse it) is not reported as a failed save.
    const int dir = ::open(directoryOf(m_target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void SafeFileWriter::restore() noexcept
{
    const auto oldSize = static_cast<qint64>(m_oldContent.size());
    try {
        writeAt(
            0, m_oldContent.constData(), static_cast<std::size_t>(std::min(m_dirtyEnd, oldSize)));
    } catch (const EInOutError &) {
        // Nothing better is left to do: the failure that led here is the one reported.
    }
    struct stat now
    { };
    // Lengthening a file past the size limit would raise the signal writeAt keeps away.
    if (::fstat(m_fd, &now) == 0 && now.st_size != oldSize
        && (now.st_size > oldSize || !m_sizeLimit || oldSize <= *m_sizeLimit)) {
        [[maybe_unused]] const int ignored = ::ftruncate(m_fd, oldSize);
    }
    ::fsync(m_fd);
}

void SafeFileWriter::discard() noexcept
{
    if (m_fd >= 0) {
        ::close(std::exchange(m_fd, -1));
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
}

} // namespace tavio
