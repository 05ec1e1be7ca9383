/*
 * Sends WebDAV requests with Basic authentication and hands back status, body, ETag and redirect
 * target. send() checks the URL and origin, starts the request and waits in a local event loop,
 * while handlers collect the body, judge certificate errors and watch the deadline and the cancel
 * flag. Handlers do not throw: they record a reason, and send() turns it into an exception once
 * the loop has ended. sendFollowing() repeats send() along redirects on the same origin. The
 * origin and the count of bytes received last as long as the client, so they bind all its requests
 * together.
 */
#include "sync/DavClient.h"

#include "sync/CollectionMembers.h"
#include "sync/SyncErrors.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslError>
#include <QTimer>

#include <algorithm>

namespace tavio::sync {

namespace {

// What Qt may hold of an answer that has not been read yet. Without a bound its network thread
// reads on as fast as a server sends, far past the answer cap before the cap is looked at.
constexpr qint64 UnreadBytes = 256 * 1024;

// Drops separators and case so that fingerprints compare by their digits: "ab:cd 12" and "ABCD12"
// both give "ABCD12".
QString normalisedFingerprint(const QString &text)
{
    QString hex;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            hex += c.toUpper();
        }
    }
    return hex;
}

// "ABCD..." as "AB:CD:...".
QString withColons(const QString &hex)
{
    QStringList pairs;
    // Takes whole pairs, so a last odd character is dropped: "ABC" gives "AB". A SHA-256 print has
    // 64 digits and gives 32 pairs.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        pairs.append(hex.mid(i, 2));
    }
    return pairs.join(u':');
}

// User information in a URL may include a password, so messages show URLs through this.
QString shownUrl(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo);
}

QString originText(const QUrl &url)
{
    return url
        .adjusted(
            QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}

} // namespace

// Bounds a whole request, however steadily data arrives. A timeout of 5 seconds gives 60, since 6
// * 5 is below the floor; 30 gives 180.
int RequestDeadlineSeconds(int timeoutSeconds)
{
    return std::max(60, 6 * timeoutSeconds);
}

QString HttpFailure(const QUrl &url, const DavReply &reply)
{
    QString reason;
    switch (reply.status) {
    case 401:
        reason = QCoreApplication::translate(
            "tavio::Sync", " (the user name or password was refused)");
        break;
    case 403:
        reason = QCoreApplication::translate("tavio::Sync", " (forbidden)");
        break;
    case 404:
        reason = QCoreApplication::translate("tavio::Sync", " (not found)");
        break;
    default:
        // A 503 is explained as a server error; a status such as 418 is shown as its bare number.
        if (reply.status >= 500) {
            reason = QCoreApplication::translate("tavio::Sync", " (a server error)");
        }
    }
    return QStringLiteral("%1: HTTP %2%3").arg(shownUrl(url)).arg(reply.status).arg(reason);
}

DavClient::DavClient(DavAccount account, CancelFlag cancelled)
    : m_account(std::move(account))
    , m_cancelled(std::move(cancelled))
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    // Qt must not follow redirects by itself, or the request would go on without the origin
    // checks; sendFollowing decides about each hop instead.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Credentials are ours to send, to the one host; Qt's cache and cookie jar are not wanted.
    m_network->setCookieJar(nullptr);
}

DavClient::~DavClient() = default;

QString DavClient::fingerprint(const QByteArray &der)
{
    return withColons(QString::fromLatin1(
        QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex().toUpper()));
}

// Has to run before a request is built: Basic authentication merely encodes the password, so over
// plain http it could be read on the way.
void DavClient::checkUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty()) {
        throw ESyncError(
            QCoreApplication::translate("tavio::Sync", "%1: not a valid URL").arg(shownUrl(url)));
    }
    if (url.scheme() == u"https") {
        return;
    }
    if (url.scheme() != u"http") {
        throw ESyncError(
            QCoreApplication::translate("tavio::Sync", "%1: only https:// URLs can be synced")
                .arg(shownUrl(url)));
    }
    // The host is parsed as a literal address, with no name lookup. A name other than "localhost"
    // gives a null address and is refused over http, even if it would resolve to this computer.
    const QHostAddress address(url.host());
    const bool loopback = url.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0
        || (!address.isNull() && address.isLoopback());
    if (!loopback) {
        throw ESyncError(QCoreApplication::translate("tavio::Sync",
            "%1: plain http:// is refused except to this computer "
            "(a loopback address); use https://")
                             .arg(shownUrl(url)));
    }
}

void DavClient::checkOrigin(const QUrl &url)
{
    // The first URL that passes checkUrl fixes the origin for this client's lifetime, even if its
    // request then fails. Another server needs another client.
    if (!m_origin) {
        m_origin = url;
    } else if (!SameOrigin(url, *m_origin)) {
        throw ESyncError(QCoreApplication::translate(
            "tavio::Sync", "%1: not on %2, the server the password is for; nothing was sent there")
                             .arg(shownUrl(url), originText(*m_origin)));
    }
}

DavReply DavClient::send(
    const QByteArray &method, const QUrl &url, const QByteArray &body, const DavHeaders &headers)
{
    checkUrl(url);
    checkOrigin(url);
    QNetworkRequest request(url);
    // This timeout, in milliseconds, measures silence on the connection: each transfer starts it
    // afresh, so it does not limit the total time.
    request.setTransferTimeout(m_account.timeoutSeconds * 1000);
    request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Sent with the first request rather than after a challenge, which is why both checks come
    // before it.
    request.setRawHeader("Authorization",
        "Basic " + (m_account.user.toUtf8() + ':' + m_account.password.toUtf8()).toBase64());
    request.setRawHeader("User-Agent", "Anniversaries");
    // Set after the defaults, so a caller's header of the same name replaces ours; the
    // Content-Type default below is added only where the caller gave none.
    for (const auto &[name, value] : headers) {
        request.setRawHeader(name, value);
    }
    if (!body.isEmpty() || method == "PUT") {
        if (!request.hasRawHeader("Content-Type")) {
            request.setRawHeader("Content-Type", "application/xml; charset=utf-8");
        }
    }

    QNetworkReply *reply = m_network->sendCustomRequest(request, method, body);
    // Frees the reply on each way out, the throws below included. The queued call below has the
    // reply as its context and is dropped if the reply goes first.
    const std::unique_ptr<QNetworkReply> owner(reply);
    reply->setReadBufferSize(UnreadBytes);
    // Qt's network thread takes the bound only from a request it has started, and one with a
    // body starts from the event loop; without the bound there, it reads on regardless.
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(UnreadBytes); }, Qt::QueuedConnection);
    QString refusal;
    QString certificateFailure;
    QString certificatePrint;
    QByteArray received;
    // The cap covers all answers this client has received together. If it were 100 MB and 30 had
    // come already, this answer could have 70.
    const qint64 allowed = MaxSyncBytes - m_received;
    const QString tooLarge
        = QCoreApplication::translate("tavio::Sync", "the server sent more than %1 MB")
              .arg(MaxSyncBytes >> 20);
    // The first reason is kept, as aborting can set off further handlers. It must be recorded
    // before abort(), which emits finished() and so ends the loop; a set reason also stops `take`
    // from reading on.
    const auto refuse = [&](const QString &why) {
        if (refusal.isEmpty()) {
            refusal = why;
        }
        reply->abort();
    };
    QEventLoop loop;
    // Qt emits this when verification finds errors, so the trusted fingerprint comes into play
    // just there. Returning without ignoreSslErrors makes the handshake fail, and the text
    // recorded here explains why.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&](const QList<QSslError> &errors) {
        const QSslCertificate peer = reply->sslConfiguration().peerCertificate();
        const QString print = fingerprint(peer.toDer());
        if (!m_account.trustedCertificate.isEmpty()
            && normalisedFingerprint(m_account.trustedCertificate)
                == normalisedFingerprint(print)) {
            reply->ignoreSslErrors(errors);
            return;
        }
        // Kept apart from the message so that ECertificateError can carry the fingerprint as a
        // value.
        certificatePrint = print;
        if (!m_account.trustedCertificate.isEmpty()) {
            certificateFailure
                = QCoreApplication::translate("tavio::Sync",
                    "the server's certificate has changed: its SHA-256 fingerprint is %1, "
                    "which differs from the one trusted (TrustedCertificate=%2)")
                      .arg(print, withColons(normalisedFingerprint(m_account.trustedCertificate)));
            return;
        }
        QStringList texts;
        for (const QSslError &error : errors) {
            texts.append(error.errorString());
        }
        certificateFailure = QCoreApplication::translate("tavio::Sync",
            "the server's certificate does not verify (%1); "
            "its SHA-256 fingerprint is %2")
                                 .arg(texts.join(QStringLiteral("; ")), print);
    });
    // An answer announced over the cap is refused before any of it is read. The room for an
    // answer is taken once, as much as it announces or else the whole cap, which costs address
    // space rather than memory until it is written: grown step by step, it might be copied and
    // so held twice.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A HEAD answer announces the length of a body that is not sent, so it must be neither
        // refused nor given room. Without a length, `take` enforces the cap by itself.
        if (!length.isValid() || method == "HEAD") {
            return;
        }
        if (length.toLongLong() > allowed) {
            refuse(tooLarge);
        } else {
            received.reserve(length.toLongLong());
        }
    });
    // Read straight into the answer, checked before it grows, so that it never holds more than
    // the cap allows.
    const auto take = [&] {
        while (refusal.isEmpty() && reply->isOpen() && reply->bytesAvailable() > 0) {
            const qint64 size = reply->bytesAvailable();
            const qsizetype at = received.size();
            // With 1000 bytes allowed and 900 held, a further 150 would make 1050, so the answer
            // is refused with those 150 unread.
            if (at + size > allowed) {
                refuse(tooLarge);
                return;
            }
            // Reached when no length was announced or more arrives than was; the room then grows
            // once, to the whole allowance.
            if (received.capacity() < at + size) {
                received.reserve(allowed);
            }
            received.resize(at + size);
            // The buffer was grown for what was available and is now cut to what read() delivered;
            // its -1 for an error counts as nothing.
            received.resize(at + std::max<qint64>(reply->read(received.data() + at, size), 0));
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    const int deadlineSeconds = RequestDeadlineSeconds(m_account.timeoutSeconds);
    QTimer deadline;
    deadline.setSingleShot(true);
    // Ends an answer that trickles in just fast enough to keep the transfer timeout from firing.
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        refuse(QCoreApplication::translate("tavio::Sync", "no complete answer within %1 seconds")
                   .arg(deadlineSeconds));
    });
    QTimer cancelCheck;
    if (m_cancelled) {
        // Catches a flag set before this request or between two, without waiting for the timer's
        // first tick.
        if (*m_cancelled) {
            throw ESyncError(
                QCoreApplication::translate("tavio::Sync", "%1: the sync was cancelled")
                    .arg(shownUrl(url)));
        }
        // A thread's event loop has no other way in; a tenth of a second is soon enough for a
        // window that closes.
        QObject::connect(&cancelCheck, &QTimer::timeout, reply, [&] {
            if (*m_cancelled) {
                refuse(QCoreApplication::translate("tavio::Sync", "the sync was cancelled"));
            }
        });
        cancelCheck.start(100);
    }
    deadline.start(deadlineSeconds * 1000);
    // If finished() had already been emitted, quit() would have had no loop to end, and exec()
    // would wait for a signal that does not come again.
    if (!reply->isFinished()) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    cancelCheck.stop();
    deadline.stop();
    // Bytes may still be waiting when the loop ends, so they are read before the size is counted
    // and judged.
    take();
    // Gives back unused room, which may be as much as the whole allowance, before the body is
    // handed on.
    received.squeeze();
    m_received += received.size();
    // Judged first because our own abort also leaves an OperationCanceledError, which would be
    // reported below as a timeout.
    if (!refusal.isEmpty()) {
        throw ESyncError(QStringLiteral("%1: %2").arg(shownUrl(url), refusal));
    }
    // Comes before the status check: a failed handshake has no HTTP status and would end there
    // with Qt's general error text.
    if (!certificateFailure.isEmpty()) {
        throw ECertificateError(
            QStringLiteral("%1: %2").arg(shownUrl(url), certificateFailure), certificatePrint);
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // Our own aborts were dealt with above, so a cancelled operation here means the transfer
        // timeout ran out.
        const QString error = reply->error() == QNetworkReply::OperationCanceledError
            ? QCoreApplication::translate("tavio::Sync", "no answer within %1 seconds")
                  .arg(m_account.timeoutSeconds)
            : reply->errorString();
        throw ESyncError(QStringLiteral("%1: %2").arg(shownUrl(url), error));
    }
    // A connection cut mid-answer has a status but not the whole body.
    if (reply->error() == QNetworkReply::RemoteHostClosedError
        || reply->error() == QNetworkReply::TimeoutError
        || reply->error() == QNetworkReply::OperationCanceledError
        || reply->error() == QNetworkReply::UnknownNetworkError
        || reply->error() == QNetworkReply::ProxyConnectionClosedError
        || reply->error() == QNetworkReply::NetworkSessionFailedError
        || reply->error() == QNetworkReply::ConnectionRefusedError) {
        // Errors Qt derives from the status itself, such as ContentNotFoundError for a 404, are
        // not in this list. Those answers are returned so that callers can judge the status.
        throw ESyncError(QStringLiteral("%1: %2").arg(shownUrl(url), reply->errorString()));
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // Catches a short body that Qt reported no error for: 5000 bytes announced and 4200 received
    // is a failure, not a result.
    if (length.isValid() && length.toLongLong() > received.size() && method != "HEAD") {
        throw ESyncError(QCoreApplication::translate("tavio::Sync", "%1: the answer was cut short")
                             .arg(shownUrl(url)));
    }
    DavReply result;
    result.status = status.toInt();
    // Thrown here for every request, so callers of send() need not look for a 401 in the reply.
    if (result.status == 401) {
        throw EAuthenticationError(HttpFailure(url, result));
    }
    result.body = std::move(received);
    result.etag = QString::fromUtf8(reply->rawHeader("ETag"));
    result.url = url;
    const QVariant location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (location.isValid()) {
        // A Location may be relative, so it is resolved against the URL just asked.
        result.location = url.resolved(location.toUrl());
    }
    return result;
}

DavReply DavClient::sendFollowing(
    const QByteArray &method, const QUrl &url, const QByteArray &body, const DavHeaders &headers)
{
    QUrl current = url;
    // Hops 0 to 5 allow six requests, so five redirects are followed and a sixth ends in the error
    // below the loop.
    for (int hop = 0; hop <= 5; ++hop) {
        // Method, body and headers are repeated unchanged for each redirect status, 303 included,
        // so a REPORT stays a REPORT.
        DavReply reply = send(method, current, body, headers);
        const bool redirect = reply.status == 301 || reply.status == 302 || reply.status == 303
            || reply.status == 307 || reply.status == 308;
        if (!redirect) {
            return reply;
        }
        // A redirect without a usable target leaves nowhere to go and is reported as a plain HTTP
        // failure.
        if (!reply.location.isValid()) {
            throw ESyncError(HttpFailure(current, reply));
        }
        // Compared with the URL first asked for. A change from http to https on the same host is
        // refused as well, since the scheme is part of the origin.
        if (!SameOrigin(reply.location, url)) {
            throw ESyncError(QCoreApplication::translate("tavio::Sync",
                "%1: redirected to %2, another host or scheme; "
                "not followed, so that the password stays with %3")
                                 .arg(shownUrl(current), shownUrl(reply.location), url.host()));
        }
        current = reply.location;
    }
    throw ESyncError(
        QCoreApplication::translate("tavio::Sync", "%1: too many redirects").arg(shownUrl(url)));
}

} // namespace tavio::sync
