#pragma once

#include "core/errors.h"

namespace tavio::sync {

// A sync that could not be done: the network, TLS, authentication, a server error or an answer
// that cannot be read. The message names the URL and the HTTP status or network error.
class ESyncError : public Exception
{
public:
    using Exception::Exception;
};

// The server refused the user name or password (HTTP 401): trying again with the same ones
// cannot help, and may lock the account.
class EAuthenticationError : public ESyncError
{
public:
    using ESyncError::ESyncError;
};

// A sync removed nothing: `count` events here of the `seen` the last sync saw on `calendar` are
// gone there at once, which looks alike for a user's removals and a calendar made anew.
class EMassRemovalError : public ESyncError
{
public:
    EMassRemovalError(const QString &message, QString calendar, int count, int seen)
        : ESyncError(message)
        , m_calendar(std::move(calendar))
        , m_count(count)
        , m_seen(seen)
    { }
    const QString &calendar() const { return m_calendar; }
    int count() const { return m_count; }
    int seen() const { return m_seen; }

private:
    QString m_calendar;
    int m_count;
    int m_seen;
};

// The server's certificate does not verify and is not the one pinned; the message names its
// SHA-256 fingerprint, which fingerprint() gives for the user to accept.
class ECertificateError : public ESyncError
{
public:
    ECertificateError(const QString &message, QString fingerprint)
        : ESyncError(message)
        , m_fingerprint(std::move(fingerprint))
    { }
    const QString &fingerprint() const { return m_fingerprint; }

private:
    QString m_fingerprint;
};

// A server's answer that is not what the protocol says; the caller adds the URL.
class EDavFormatError : public Exception
{
public:
    using Exception::Exception;
};

// The account is not set up, or set up in a way that cannot be used.
class ESyncSetupError : public Exception
{
public:
    using Exception::Exception;
};

} // namespace tavio::sync
