#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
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

// Applies a sync-collection report's changes (RFC 6578) to the members' ETags, by href: a member
// reported gone (404) is dropped, any other takes its new ETag, or "?" where the report gave
// none, so that it is fetched to be known. The collection's own response, `collection`, is
// skipped.
void ApplySyncChanges(
    const Multistatus &answer, const QString &collection, QHash<QString, QString> &etags);

} // namespace tavio::sync
