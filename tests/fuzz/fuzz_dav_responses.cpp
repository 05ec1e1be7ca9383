// The readers of a calendar server's answers on any bytes: the multistatus XML and the calendar
// objects in it. Beyond crashes it checks what they promise: a reader either gives responses or
// refuses with a message; an object read as an event has a storable description and a valid
// whole day; one left alone says why; an event read back after going up in the program's own
// form is the same event, and so is the server's object with a change made here applied to it;
// and an href taken for an object of the collection lies on the collection's origin, exactly one
// segment under its path, and names itself again.
#include "FuzzSupport.h"

#include "core/calendarexport.h"
#include "core/dates.h"
#include "core/events.h"
#include "sync/CollectionMembers.h"
#include "sync/Multistatus.h"
#include "sync/ServerEvent.h"
#include "sync/ServerObjectEdit.h"
#include "sync/SyncErrors.h"

#include <QDateTime>
#include <QUrl>

#include <cstdint>

using namespace tavio;
using namespace tavio::sync;
using tavio::fuzz::check;
using tavio::fuzz::quoted;

namespace {

void checkEvent(const QByteArray &object)
{
    const ServerEvent event = ReadServerEvent(object);
    if (!event.isEvent) {
        check(!event.reason.isEmpty(), "what is left alone says why", QString());
        return;
    }
    const QString detail = quoted(event.description);
    check(IsStorableDescription(event.description), "an event's description can be stored", detail);
    const DecodedDate day = DecodeDayNumber(event.date);
    check(day.year >= 1 && EncodeDayNumber(day.year, day.month, day.day) == event.date,
        "an event's date is a valid whole day", detail);
    const QByteArray up = BuildCalendarObject(
        event.uid, event.description, event.date, QDateTime::fromSecsSinceEpoch(0));
    if (up.isEmpty() || event.uid.contains(QChar(0))) {
        return;
    }
    const ServerEvent back = ReadServerEvent(up);
    check(back.isEvent && back.description == AsReadBack(event.description)
            && back.date == event.date,
        "an event sent up in the program's form reads back the same",
        detail + QStringLiteral(" / ") + quoted(back.description) + u' ' + back.reason);
    // A change here applied to the object itself.
    const DayNumber later = event.date + 1;
    const QByteArray edited = EditServerObject(
        object, QStringLiteral("Changed"), later, QDateTime::fromSecsSinceEpoch(0));
    if (edited.isEmpty()) {
        return;
    }
    const ServerEvent changed = ReadServerEvent(edited);
    check(changed.isEvent && changed.uid == event.uid
            && changed.description == QStringLiteral("Changed") && changed.date == later,
        "the server's object changed here reads as the changed event",
        detail + QStringLiteral(" / ") + quoted(changed.description) + u' ' + changed.reason);
}

// What CollectionMembers promises of every href, whatever its shape.
void checkHref(const CollectionMembers &members, const QUrl &collection, const QUrl &href)
{
    const PlacedHref placed = members.place(href);
    const QString detail = href.toString(QUrl::FullyEncoded) + QStringLiteral(" -> ") + placed.url;
    check(
        QUrl(placed.url).userInfo().isEmpty(), "an href is named without user information", detail);
    if (placed.kind != PlacedHref::Member) {
        return;
    }
    const QUrl url(placed.url);
    check(url.isValid() && SameOrigin(url, collection) && url.userInfo().isEmpty()
            && !url.hasQuery() && !url.hasFragment(),
        "a member lies on the collection's origin", detail);
    const QString base = collection.path(QUrl::FullyEncoded);
    const QString path = url.path(QUrl::FullyEncoded);
    check(path.startsWith(base), "a member lies under the collection's path", detail);
    const QByteArray name = QByteArray::fromPercentEncoding(path.mid(base.size()).toLatin1());
    check(!name.isEmpty() && name != "." && name != ".." && !name.contains('/')
            && !name.contains('\\') && !name.contains('\0'),
        "a member is one segment under the collection", detail);
    const PlacedHref again = members.place(placed.url);
    check(again.kind == PlacedHref::Member && again.url == placed.url,
        "a member's canonical URL is a member, and its own canonical URL", detail);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The same bytes as a calendar object, and as a multistatus whose objects are read too.
    checkEvent(input);
    try {
        const QUrl collection(QStringLiteral("https://server.example/cal/"));
        const QUrl deeper(QStringLiteral("http://127.0.0.1:5232/alice/cal/"));
        const CollectionMembers members(collection);
        const CollectionMembers deeperMembers(deeper);
        const Multistatus answer = ReadMultistatus(input, collection);
        for (const DavResponse &response : answer.responses) {
            check(response.href.isValid() || response.href.isEmpty(),
                "every href is resolved to a URL", response.href.toString());
            checkHref(members, collection, response.href);
            // The same path on a collection deeper down, where dot segments have more to climb.
            checkHref(deeperMembers, deeper,
                QUrl(response.href.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority)));
            if (response.hasCalendarData) {
                checkEvent(response.calendarData);
            }
        }
    } catch (const EDavFormatError &error) {
        check(!error.message().isEmpty(), "a refusal says why", QString());
    }
    return 0;
}
