#include "core/safefile.h"

#include "core/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tavio {

namespace {

// As many hops as the kernel follows before it gives up with ELOOP.
constexpr int MaxLinkHops = 40;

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

} // namespace

SafeFileWriter::SafeFileWriter(const QString &fileName)
    : m_target(QFile::encodeName(resolveLinks(fileName)))
{
    struct stat old
    { };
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
        m_hadTarget = true;
        m_mode = old.st_mode & 07777;
        m_uid = old.st_uid;
        m_gid = old.st_gid;
    } else if (errno != ENOENT) {
        throwErrno(errno);
    }

    const qsizetype slash = m_target.lastIndexOf('/');
    const QByteArray base = slash < 0 ? m_target : m_target.mid(slash + 1);
    const QByteArray prefix = directoryOf(m_target) + "/." + base + '.';
    // A fresh name with O_EXCL rather than mkstemp, so that the process umask shapes the mode of
    // a file that did not exist before, as it would for any newly created file.
    for (int attempt = 0;; ++attempt) {
        m_temporary = prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        m_fd = ::open(
            m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (m_fd >= 0) {
            break;
        }
        if (errno != EEXIST || attempt == 100) {
            const int error = errno;
            m_temporary.clear();
            throwErrno(error);
        }
    }
}

SafeFileWriter::~SafeFileWriter()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
    }
}

void SafeFileWriter::write(const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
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
    }
}

void SafeFileWriter::commit()
{
    if (m_hadTarget) {
        // Only root may give a file away; anyone else's copy simply becomes their own, so a
        // refusal here is no reason to fail the save.
        if (m_uid != ::geteuid() || m_gid != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(m_fd, m_uid, m_gid);
        }
        // After fchown, which clears set-id bits.
        if (::fchmod(m_fd, m_mode) != 0) {
            throwErrno(errno);
        }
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

} // namespace tavio
