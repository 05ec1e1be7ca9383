#pragma once

#include "sync/CollectionMembers.h"
#include "sync/DavClient.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace tavio::sync {

// One <response> of a WebDAV multistatus, with the properties its successful propstats hold.
struct DavResponse
{
    QUrl href; // resolved against the request's URL
    int status = 200; // the response's own status; 404 for a member a sync report says is gone
    QString etag;
    QByteArray calendarData; // UTF-8
    bool hasCalendarData = false;
    QString displayName;
    bool isCalendar = false;
    // Its supported-calendar-component-set names VEVENT, or it has none (all components).
    bool takesEvents = true;
    QUrl principal; // current-user-principal
    QUrl calendarHome; // calendar-home-set
    // CardDAV (RFC 6352): an address book collection, its home, a contact card.
    bool isAddressBook = false;
    QUrl addressBookHome; // addressbook-home-set
    QByteArray addressData; // UTF-8
    bool hasAddressData = false;
};

struct Multistatus
{
    std::vector<DavResponse> responses;
    QString syncToken;
};

// Reads a multistatus body (RFC 4918, RFC 4791, RFC 6352, RFC 6578). Throws EDavFormatError (its
// message says what is wrong, without the URL) for text that is not well-formed XML or not a
// multistatus. Bounded by the size of `body`; never recurses.
Multistatus ReadMultistatus(const QByteArray &body, const QUrl &base);

// The responses of `answer` that name objects of `members`' collection, each with its canonical
// URL. The collection's own response and collections in it are skipped; the hrefs of the others,
// which are never acted on, are added to `outside` as CollectionMembers names them, once each.
std::vector<std::pair<QString, const DavResponse *>> ObjectsOf(
    const Multistatus &answer, const CollectionMembers &members, QStringList &outside);

// Applies a sync-collection report's changes (RFC 6578) to the members' ETags, by canonical
// URL: a member reported gone (404) is dropped, any other takes its new ETag, or "?" where the
// report gave none, so that it is fetched to be known. Hrefs outside the collection are added to
// `outside`, as ObjectsOf does.
void ApplySyncChanges(const Multistatus &answer, const CollectionMembers &members,
    QHash<QString, QString> &etags, QStringList &outside);

// The answer to report when a collection cannot be listed, of a sync-collection report refused
// and the PROPFIND that stood in for it: a report's own 403 or 412 says what the server would
// not do (RFC 3253's supported-report, RFC 6578's preconditions), which the PROPFIND's status
// would hide.
const DavReply &ListingRefusal(const DavReply &report, const DavReply &propfind);

} // namespace tavio::sync
