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

// The most one request may take from its start to its answer's last byte, however steadily the
// bytes come: six times the silence allowed, and never under a minute (three minutes at the
// default of 30 seconds). A server that trickles its answer is then ended well before ten
// minutes, while three minutes still carry several megabytes over a slow mobile link, more than
// a listing or one batch of objects of a calendar of anniversaries takes.
int RequestDeadlineSeconds(int timeoutSeconds);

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
// connection. The server is the origin (scheme, host and port) of the first request the client
// sends; a request to any other origin is refused unsent, so the Basic credentials, which go
// with every request, reach that server alone, whatever a listing's href or a discovery names.
// Redirects are followed within that origin, plain http goes to a loopback address only, and
// certificates are verified against the system's trust store or the one pinned. An answer is
// read as it comes, at most MaxSyncBytes of them all, and a request ends after
// RequestDeadlineSeconds() whatever moves. Blocks in a local event loop, so it may live on any
// thread that has none running otherwise; one object per thread.
using DavHeaders = QList<std::pair<QByteArray, QByteArray>>;

class DavClient
{
public:
    explicit DavClient(DavAccount account, CancelFlag cancelled = {});
    ~DavClient();

    // Sends one request and returns the answer, whatever its status but 401, for which it
    // throws EAuthenticationError. Throws ESyncError naming the URL for a network or TLS
    // failure, a timeout or the deadline passed, a refused URL, one of another origin than the
    // first request's, or an oversized answer.
    DavReply send(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
        const DavHeaders &headers = {});

    // As send(), following redirects (at most 5) within the same origin.
    DavReply sendFollowing(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
        const DavHeaders &headers = {});

    // Throws ESyncError when `url` may not be used: not http(s), or http to a host that is not
    // a loopback address.
    static void checkUrl(const QUrl &url);

    // The hex SHA-256 fingerprint of a DER certificate, "AB:CD:...".
    static QString fingerprint(const QByteArray &der);

private:
    void checkOrigin(const QUrl &url);

    DavAccount m_account;
    CancelFlag m_cancelled;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::optional<QUrl> m_origin; // of the first request, the only one credentials go to
    qint64 m_received = 0;
};

// "https://host/path: HTTP 500 Internal Server Error" and the like, for ESyncError.
QString HttpFailure(const QUrl &url, const DavReply &reply);

} // namespace tavio::sync
