#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace tavio::sync {

// The same scheme, host and port, a missing port counted as the scheme's own.
bool SameOrigin(const QUrl &a, const QUrl &b);

// Where an href a server names lies from one collection.
struct PlacedHref
{
    enum Kind {
        Member, // an object directly in the collection
        Collection, // the collection itself, with or without its closing "/", or one inside it
        Outside, // anything else: another origin, another collection, deeper, a query
    } kind
        = Outside;
    // A member's canonical URL: the one name of the object in the state and in every request.
    // Otherwise the href resolved, without user information, to name it in a report.
    QString url;
};

// Which hrefs name the objects of one collection, so that a listing cannot point a fetch, a
// PUT or a DELETE, and with them the password, anywhere else. An href is resolved against the
// collection and normalised as RFC 3986 says (percent-encoded unreserved characters decoded,
// then dot segments removed); a member has the collection's scheme, host and port, no user
// information or query, and a path of exactly one more segment than the collection's, non-empty,
// whose decoded form holds no "/", "\" or NUL and is no dot segment.
class CollectionMembers
{
public:
    // `collection`'s path ends in "/"; one that does not is taken as if it did.
    explicit CollectionMembers(const QUrl &collection);

    PlacedHref place(const QUrl &href) const;
    // An href as text, as a state file keeps it.
    PlacedHref place(const QString &href) const { return place(QUrl(href)); }

private:
    QUrl m_collection;
    QList<QByteArray> m_segments; // of its path, normalised, without the closing empty one
};

} // namespace tavio::sync
