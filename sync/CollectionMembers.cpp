#include "sync/CollectionMembers.h"

#include <QList>

#include <cctype>

namespace tavio::sync {

namespace {

int portOf(const QUrl &url)
{
    return url.port(url.scheme() == u"https" ? 443 : (url.scheme() == u"http" ? 80 : -1));
}

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~';
}

// RFC 3986 6.2.2: unreserved characters decoded, the other escapes in upper case, so that two
// spellings of one segment compare equal and none that differ do.
QByteArray normalisedSegment(const QByteArray &segment)
{
    QByteArray out;
    out.reserve(segment.size());
    for (qsizetype i = 0; i < segment.size(); ++i) {
        const char c = segment[i];
        const auto isHex = [&](qsizetype at) {
            return at < segment.size() && std::isxdigit(static_cast<unsigned char>(segment[at]));
        };
        if (c == '%' && isHex(i + 1) && isHex(i + 2)) {
            const char decoded = QByteArray::fromHex(segment.mid(i + 1, 2)).front();
            if (isUnreserved(decoded)) {
                out += decoded;
            } else {
                out += '%';
                out += char(std::toupper(static_cast<unsigned char>(segment[i + 1])));
                out += char(std::toupper(static_cast<unsigned char>(segment[i + 2])));
            }
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// The segments of the URL's path as sent, normalised, dot segments removed (RFC 3986 5.2.4);
// a path ending in "/" ends in an empty segment.
QList<QByteArray> segmentsOf(const QUrl &url)
{
    const QList<QByteArray> raw = url.path(QUrl::FullyEncoded).toLatin1().split('/');
    QList<QByteArray> out;
    // The first piece is what precedes the leading "/": nothing.
    for (qsizetype i = 1; i < raw.size(); ++i) {
        const QByteArray segment = normalisedSegment(raw[i]);
        if (segment == "." || segment == "..") {
            if (segment == ".." && !out.isEmpty()) {
                out.removeLast();
            }
            if (i == raw.size() - 1) {
                out.append(QByteArray());
            }
            continue;
        }
        out.append(segment);
    }
    return out;
}

// A name that no server could take for more than one segment or for a step up.
bool isObjectName(const QByteArray &segment)
{
    const QByteArray decoded = QByteArray::fromPercentEncoding(segment);
    return !decoded.isEmpty() && decoded != "." && decoded != ".." && !decoded.contains('/')
        && !decoded.contains('\\') && !decoded.contains('\0');
}

} // namespace

bool SameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

CollectionMembers::CollectionMembers(const QUrl &collection)
    : m_collection(collection.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment))
    , m_segments(segmentsOf(collection))
{
    if (!m_segments.isEmpty() && m_segments.last().isEmpty()) {
        m_segments.removeLast();
    }
}

PlacedHref CollectionMembers::place(const QUrl &href) const
{
    const QUrl resolved = m_collection.resolved(href);
    PlacedHref placed { PlacedHref::Outside,
        resolved.adjusted(QUrl::RemoveUserInfo | QUrl::NormalizePathSegments).toString() };
    if (!resolved.isValid() || !SameOrigin(resolved, m_collection) || !resolved.userInfo().isEmpty()
        || resolved.hasQuery() || resolved.hasFragment()) {
        return placed;
    }
    const QList<QByteArray> segments = segmentsOf(resolved);
    const qsizetype depth = m_segments.size();
    if (segments.size() < depth || segments.mid(0, depth) != m_segments) {
        return placed;
    }
    if (segments.size() == depth || segments.last().isEmpty()) {
        placed.kind = PlacedHref::Collection;
        return placed;
    }
    if (segments.size() != depth + 1 || !isObjectName(segments.last())) {
        return placed;
    }
    QUrl canonical = m_collection;
    canonical.setPath(QString::fromLatin1('/' + segments.join('/')), QUrl::TolerantMode);
    return { PlacedHref::Member, canonical.toString() };
}

} // namespace tavio::sync
