/*
 * Walks from a start URL to the user's calendars through a DavClient, then picks one or creates
 * it. FindCalendar and ListCalendars both rely on Locate, which asks each place for the same
 * properties through Finder and hands back either the start itself as a calendar or the listing of
 * the calendar home. Principals, homes and calendars the server names pass through Followed before
 * they are requested or returned, so one on a foreign origin ends the search with an exception.
 */
#include "sync/Discovery.h"

#include "sync/CollectionMembers.h"
#include "sync/DavRequests.h"
#include "sync/Multistatus.h"
#include "sync/SyncErrors.h"

#include <QCoreApplication>
#include <QUuid>

namespace tavio::sync {

namespace {

// With the slash in place, "/cal/work" and "/cal/work/" become one path, and a name appended to
// the path lands inside the collection instead of beside it.
QUrl asCollection(QUrl url)
{
    if (!url.path().endsWith(u'/')) {
        url.setPath(url.path() + u'/');
    }
    return url;
}

bool samePath(const QUrl &a, const QUrl &b)
{
    return asCollection(a).path() == asCollection(b).path();
}

} // namespace

QUrl Followed(const QUrl &named, const QUrl &start)
{
    if (!SameOrigin(named, start)) {
        // RemoveUserInfo keeps a "user:password@" part of either URL out of this message.
        throw ESyncError(QCoreApplication::translate("tavio::Sync",
            "%1: the server names %2, on another host or scheme; "
            "not followed, so that the password stays with %3")
                             .arg(start.toString(QUrl::RemoveUserInfo),
                                 named.toString(QUrl::RemoveUserInfo), start.host()));
    }
    return named;
}

namespace {

class Finder
{
public:
    explicit Finder(DavClient &client)
        : m_client(client)
    { }

    // The responses of a PROPFIND, or nothing when the server answers it with no multistatus.
    std::optional<Multistatus> propfind(
        const QUrl &url, const QByteArray &depth, const QList<DavProperty> &props)
    {
        const DavReply reply = m_client.sendFollowing(
            "PROPFIND", url, PropfindBody(DavProtocol::CalDav, props), { { "Depth", depth } });
        // A 5xx ends the whole search. Another status than 207, such as 404 or 405, only means
        // that this place has nothing to tell, and Locate goes on to the next one.
        if (reply.status >= 500) {
            throw ESyncError(HttpFailure(url, reply));
        }
        if (reply.status != 207) {
            return std::nullopt;
        }
        m_lastUrl = reply.url;
        try {
            // Relative hrefs resolve against the URL that answered, not the one asked: after a
            // redirect from /.well-known/caldav to /dav/, "cal/" means /dav/cal/.
            return ReadMultistatus(reply.body, reply.url);
        } catch (const EDavFormatError &error) {
            throw ESyncError(QStringLiteral("%1: %2").arg(url.toString(), error.message()));
        }
    }

    QUrl lastUrl() const { return m_lastUrl; }

private:
    DavClient &m_client;
    QUrl m_lastUrl;
};

// One list serves each step, because an answer may prove to be a calendar, name the principal or
// name the home, and Locate learns which only by reading it.
const QList<DavProperty> CollectionProps {
    { DavNs, QStringLiteral("resourcetype") },
    { DavNs, QStringLiteral("displayname") },
    { CalDavNs, QStringLiteral("supported-calendar-component-set") },
    { DavNs, QStringLiteral("current-user-principal") },
    { CalDavNs, QStringLiteral("calendar-home-set") },
};

} // namespace

namespace {

// Where the user's calendars are: the start itself when it is a calendar, else the listing of
// the calendar home.
struct Located
{
    // When this is set, home and listing are empty, so callers must test it first.
    std::optional<DavResponse> startCalendar;
    QUrl home;
    Multistatus listing;
};

Located Locate(DavClient &client, const QUrl &start, const QUrl &wantedUrl, bool anyCalendar)
{
    DavClient::checkUrl(start);
    Finder finder(client);

    // The start itself: a calendar, a principal, or a place that names the principal.
    std::optional<Multistatus> here = finder.propfind(start, "0", CollectionProps);
    // A multistatus without responses counts as no answer, which also keeps the front() below
    // valid.
    if (!here || here->responses.empty()) {
        // RFC 6764: the well-known name leads to the context path.
        QUrl wellKnown = start;
        wellKnown.setPath(QStringLiteral("/.well-known/caldav"));
        here = finder.propfind(wellKnown, "0", CollectionProps);
    }
    if (!here || here->responses.empty()) {
        throw ESyncError(
            QCoreApplication::translate("tavio::Sync", "%1: no CalDAV server answers there")
                .arg(start.toString()));
    }
    // Refers into `here`, which must not be assigned again from this point on.
    const DavResponse &first = here->responses.front();
    // A wanted display name leaves wantedUrl invalid, so the search then goes on to the home even
    // when the start is a calendar.
    if (first.isCalendar
        && (anyCalendar || (wantedUrl.isValid() && samePath(wantedUrl, first.href)))) {
        Followed(first.href, start);
        return { first, {}, {} };
    }
    // The start's own answer is tried first. The well-known place is asked only when that answer
    // names neither home nor principal, and the principal only while the home is still unknown.
    QUrl home = first.calendarHome;
    if (home.isEmpty()) {
        QUrl principal = first.principal;
        if (principal.isEmpty()) {
            QUrl wellKnown = start;
            wellKnown.setPath(QStringLiteral("/.well-known/caldav"));
            if (const auto known = finder.propfind(wellKnown, "0", CollectionProps);
                known && !known->responses.empty()) {
                principal = known->responses.front().principal;
                home = known->responses.front().calendarHome;
            }
        }
        if (home.isEmpty() && !principal.isEmpty()) {
            if (const auto p = finder.propfind(Followed(principal, start), "0", CollectionProps);
                p && !p->responses.empty()) {
                home = p->responses.front().calendarHome;
            }
        }
    }
    if (home.isEmpty()) {
        throw ESyncError(QCoreApplication::translate("tavio::Sync",
            "%1: the server names no calendars of the user "
            "(no calendar-home-set)")
                             .arg(start.toString()));
    }
    // FindCalendar appends the new collection's name to this path and relies on its closing slash.
    home = asCollection(Followed(home, start));
    // Depth 1 returns the home itself beside its children; callers drop it, and other plain
    // collections, by testing isCalendar.
    auto listing = finder.propfind(home, "1", CollectionProps);
    if (!listing) {
        throw ESyncError(
            QCoreApplication::translate("tavio::Sync", "%1: the calendars could not be listed")
                .arg(home.toString()));
    }
    // Called only for its exception: a single calendar on another origin fails the whole search,
    // while entries that are no calendars are not checked.
    for (const DavResponse &response : listing->responses) {
        if (response.isCalendar) {
            Followed(response.href, start);
        }
    }
    return { std::nullopt, home, std::move(*listing) };
}

} // namespace

std::vector<ChosenCalendar> ListCalendars(DavClient &client, const QUrl &start)
{
    const Located located = Locate(client, start, {}, true);
    if (located.startCalendar) {
        return { { asCollection(located.startCalendar->href), located.startCalendar->displayName,
            false } };
    }
    std::vector<ChosenCalendar> found;
    for (const DavResponse &response : located.listing.responses) {
        if (response.isCalendar) {
            found.push_back({ asCollection(response.href), response.displayName, false });
        }
    }
    return found;
}

ChosenCalendar FindCalendar(DavClient &client, const QUrl &start, const QString &wanted)
{
    DavClient::checkUrl(start);
    QUrl wantedUrl;
    if (wanted.startsWith(QStringLiteral("http://"))
        || wanted.startsWith(QStringLiteral("https://")) || wanted.startsWith(u'/')) {
        wantedUrl = start.resolved(QUrl(wanted));
    }
    const Located located = Locate(client, start, wantedUrl, wanted.isEmpty());
    if (located.startCalendar) {
        return { asCollection(located.startCalendar->href), located.startCalendar->displayName,
            false };
    }
    const QUrl &home = located.home;
    const Multistatus *listing = &located.listing;
    QStringList names;
    for (const DavResponse &response : listing->responses) {
        if (!response.isCalendar) {
            continue;
        }
        names.append(response.displayName.isEmpty() ? response.href.path() : response.displayName);
        // The first match in the server's order wins, so of two calendars with the same name the
        // later one is never chosen.
        const bool matches = wanted.isEmpty()
            ? response.displayName == QLatin1String(DefaultCalendarName)
            : (wantedUrl.isValid() ? samePath(wantedUrl, response.href)
                                   : response.displayName == wanted);
        if (matches) {
            return { asCollection(response.href), response.displayName, false };
        }
    }
    // A calendar the user asked for by name or URL is never created; only the default one is.
    if (!wanted.isEmpty()) {
        throw ESyncSetupError(
            QCoreApplication::translate(
                "tavio::Sync", "No calendar named %1 at %2; the calendars there: %3.")
                .arg(wanted, home.toString(),
                    names.isEmpty() ? QCoreApplication::translate("tavio::Sync", "none")
                                    : names.join(QStringLiteral(", "))));
    }
    // The plain name comes first, then two tries with eight random hex digits: under /cal/u/ that
    // is /cal/u/anniversaries/, then something like /cal/u/anniversaries-1f0c9a7e/.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QUrl made = home;
        made.setPath(home.path()
            + (attempt == 0
                    ? QStringLiteral("anniversaries/")
                    : QStringLiteral("anniversaries-%1/")
                          .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).left(8))));
        const DavReply reply
            = client.send("MKCALENDAR", made, MkcalendarBody(QLatin1String(DefaultCalendarName)));
        if (reply.status == 201 || reply.status == 200) {
            return { made, QLatin1String(DefaultCalendarName), true };
        }
        // 405 and 409 are taken as trouble with this one path, worth another name; a different
        // refusal is reported at once.
        if (reply.status != 405 && reply.status != 409) {
            throw ESyncError(HttpFailure(made, reply));
        }
    }
    throw ESyncError(
        QCoreApplication::translate("tavio::Sync", "%1: no calendar could be made there")
            .arg(home.toString()));
}

} // namespace tavio::sync
