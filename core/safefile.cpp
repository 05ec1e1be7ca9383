#include "core/safefile.h"

#include "core/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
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

SafeFileWriter::SafeFileWriter(const QString &fileName)
    : m_target(QFile::encodeName(resolveLinks(fileName)))
    , m_sizeLimit(fileSizeLimit())
{
    struct stat old
    { };
    bool hadTarget = false;
    if (::stat(m_target.constData(), &old) == 0) {
        // Renaming over a file needs only the directory's permission; ask the file itself so
        // that a read-only data file stays refused, as it would be when written in place.
        // O_NONBLOCK keeps a FIFO without a reader from hanging the program.
        const int probe
            = ::open(m_target.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (probe < 0) {
            throwErrno(errno);
        }
        ::close(probe);
        if (!S_ISREG(old.st_mode)) {
            throwErrno(EACCES);
        }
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
        const QByteArray prefix = directoryOf(m_target) + "/." + base + '.';
        // A fresh name with O_EXCL rather than mkstemp, so that the process umask shapes the
        // mode of a file that did not exist before, as it would for any newly created file.
        for (int attempt = 0;; ++attempt) {
            m_temporary = prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
            m_fd = ::open(
                m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (m_fd >= 0) {
                break;
            }
            const int error = errno;
            m_temporary.clear();
            // A directory that refuses a new name may still hold a file we may write.
            if (hadTarget && (error == EACCES || error == EPERM)) {
                openInPlace();
                return;
            }
            if (error != EEXIST || attempt == 100) {
                throwErrno(error);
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
