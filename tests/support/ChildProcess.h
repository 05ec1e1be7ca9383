#pragma once

#include "core/errors.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <functional>
#include <grp.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tavio::test {

// The user id of "nobody", which root drops to so that file modes refuse it something.
constexpr uid_t UnprivilegedId = 65534;

// Runs `body` in a forked child and returns what it reported: its return value, or
// "error: <message>" for a tavio::Exception it threw. Empty when the child did not end
// normally. The child only runs `body` and leaves with _exit(), touching nothing of the
// parent's test state.
inline std::optional<QByteArray> runInChild(const std::function<QByteArray()> &body)
{
    int channel[2];
    if (::pipe(channel) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(channel[0]);
        QByteArray report;
        try {
            report = body();
        } catch (const tavio::Exception &error) {
            report = "error: " + error.message().toUtf8();
        } catch (...) {
            report = "unexpected exception";
        }
        const char *data = report.constData();
        qsizetype left = report.size();
        while (left > 0) {
            const ssize_t n = ::write(channel[1], data, static_cast<size_t>(left));
            if (n <= 0) {
                break;
            }
            data += n;
            left -= n;
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray report;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        report.append(buffer, n);
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return report;
}

// For a child about to test refused access: root becomes "nobody", for whom file modes count.
// Anyone else is refused by modes already. False when root cannot drop its rights.
inline bool dropPrivileges()
{
    if (::geteuid() != 0) {
        return true;
    }
    return ::setgroups(0, nullptr) == 0 && ::setgid(UnprivilegedId) == 0
        && ::setuid(UnprivilegedId) == 0 && ::geteuid() == UnprivilegedId;
}

// For a child that acts as one particular user, in these groups besides its own: needs root,
// and keeps none of root's rights. False when any step is refused.
inline bool becomeUser(uid_t uid, gid_t gid, const std::vector<gid_t> &groups = {})
{
    return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(gid) == 0
        && ::setuid(uid) == 0 && ::geteuid() == uid && ::getegid() == gid;
}

// Hands a path to "nobody" when running as root, so that after dropPrivileges() the child
// acts on it as its owner; otherwise the path is ours already.
inline bool handToUnprivileged(const QString &path)
{
    if (::geteuid() != 0) {
        return true;
    }
    return ::chown(QFile::encodeName(path).constData(), UnprivilegedId, UnprivilegedId) == 0;
}

} // namespace tavio::test
