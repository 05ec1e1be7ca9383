#pragma once

#include "core/errors.h"
#include "support/ChildProcess.h"

#include <QByteArray>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>

namespace tavio::test {

// What SIGXFSZ does while a limit holds: a write at the limit raises it, which ends the process
// at its default; ignored, the write only fails with EFBIG. A program started from a shell has
// the default; the saves must keep clear of it either way.
enum class SizeSignal { Ignored, Default };

// Keeps this process from writing files longer than `bytes` until it goes out of scope, with
// SIGXFSZ as `signal`, and puts both back then. The way to make a disk fill up part-way through
// a real write.
class ScopedFileSizeLimit
{
public:
    ScopedFileSizeLimit(rlim_t bytes, SizeSignal signal)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, signal == SizeSignal::Ignored ? SIG_IGN : SIG_DFL);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;

    // False when the system refused the limit (one above the hard limit, say).
    bool isSet() const { return m_set; }

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_set = false;
};

// Runs `body` in a child process (runInChild) whose files may grow to `bytes` at most, with
// SIGXFSZ as `signal`. The child's report, "cannot limit file size" when the limit could not be
// set, or nothing when the child did not end normally: a signal that ended it, for one.
inline std::optional<QByteArray> runUnderFileSizeLimit(
    rlim_t bytes, SizeSignal signal, const std::function<QByteArray()> &body)
{
    return runInChild([&]() -> QByteArray {
        const ScopedFileSizeLimit limit(bytes, signal);
        if (!limit.isSet()) {
            return "cannot limit file size";
        }
        return body();
    });
}

// What a write reports, as the children above hand it back: "saved", "<code> <message>" for an
// EInOutError, the message of any other tavio::Exception.
inline QByteArray writeReport(const std::function<void()> &write)
{
    try {
        write();
    } catch (const EInOutError &error) {
        return QByteArray::number(error.errorCode()) + ' ' + error.message().toUtf8();
    } catch (const Exception &error) {
        return error.message().toUtf8();
    }
    return "saved";
}

} // namespace tavio::test
