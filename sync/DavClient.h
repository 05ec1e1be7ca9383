#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>
#include <optional>

namespace tavio::sync {

// How to reach an account's server.
struct DavAccount
{
    QString user;
    QString password;
    // The SHA-256 fingerprint of a certificate to accept although it does not verify, as
    // "AB:CD:..." (any case, colons optional); empty for none.
    QString trustedCertificate;
    int timeoutSeconds = 30; // without a byte moving
};

// Set from another thread to end a client's request under way and every later one at once.
using CancelFlag = std::shared_ptr<const std::atomic_bool>;

struct DavReply
{
    int status = 0;
    QByteArray body;
    QString etag;
    QUrl location; // of a redirect
    QUrl url; // that answered, after redirects
};

// Bounds on what a server may send, so that a broken or hostile one cannot fill the memory.
inline constexpr qint64 MaxSyncBytes = 64 * 1024 * 1024; // all answers of one sync together
inline constexpr qint64 MaxObjectBytes = 1024 * 1024; // one calendar object

// The HTTP conversation with one CalDAV server, one request at a time over one kept-alive
// connection: Basic authentication sent to that server's host alone, redirects followed within
// the same scheme and host, plain http to a loopback address only, certificates verified
// against the system's trust store or the one pinned. Blocks in a local event loop, so it may
// live on any thread that has none running otherwise; one object per thread.
using DavHeaders = QList<std::pair<QByteArray, QByteArray>>;

class DavClient
{
public:
    explicit DavClient(DavAccount account, CancelFlag cancelled = {});
    ~DavClient();

    // Sends one request and returns the answer, whatever its status but 401, for which it
    // throws EAuthenticationError. Throws ESyncError naming the URL for a network or TLS
    // failure, a timeout, a refused URL or an oversized answer.
    DavReply send(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
        const DavHeaders &headers = {});

    // As send(), following redirects (at most 5) within the same scheme and host.
    DavReply sendFollowing(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
        const DavHeaders &headers = {});

    // Throws ESyncError when `url` may not be used: not http(s), or http to a host that is not
    // a loopback address.
    static void checkUrl(const QUrl &url);

    // The hex SHA-256 fingerprint of a DER certificate, "AB:CD:...".
    static QString fingerprint(const QByteArray &der);

private:
    DavAccount m_account;
    CancelFlag m_cancelled;
    std::unique_ptr<QNetworkAccessManager> m_network;
    qint64 m_received = 0;
};

// "https://host/path: HTTP 500 Internal Server Error" and the like, for ESyncError.
QString HttpFailure(const QUrl &url, const DavReply &reply);

} // namespace tavio::sync
