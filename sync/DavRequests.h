#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavio::sync {

inline const QString DavNs = QStringLiteral("DAV:");
inline const QString CalDavNs = QStringLiteral("urn:ietf:params:xml:ns:caldav");
inline const QString CardDavNs = QStringLiteral("urn:ietf:params:xml:ns:carddav");

// A multiget asks for this many objects at once: few requests, answers far below the bounds.
inline constexpr int MultigetBatch = 250;

// Which namespace a request body declares beside DAV: ("D"): CalDAV as "C", CardDAV as "A".
enum class DavProtocol { WebDav, CalDav, CardDav };

struct DavProperty
{
    QString ns;
    QString name;
};

// <D:propfind> asking for `props`, each of DAV: or of `protocol`'s namespace.
QByteArray PropfindBody(DavProtocol protocol, const QList<DavProperty> &props);

// RFC 6578 <D:sync-collection> at level 1 for the ETags; an empty token lists everything.
QByteArray SyncCollectionBody(const QString &token);

// <C:calendar-multiget> and <A:addressbook-multiget> for the ETag and data of each href; of an
// absolute URL only its path is sent.
QByteArray CalendarMultigetBody(const QStringList &hrefs);
QByteArray AddressBookMultigetBody(const QStringList &hrefs);

// RFC 4791 <C:mkcalendar> for a calendar of events named `displayName`.
QByteArray MkcalendarBody(const QString &displayName);

} // namespace tavio::sync
