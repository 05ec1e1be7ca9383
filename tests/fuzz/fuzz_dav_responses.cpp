// The readers of a calendar server's answers on any bytes: the multistatus XML and the calendar
// objects in it. Beyond crashes it checks what they promise: a reader either gives responses or
// refuses with a message; an object read as an event has a storable description and a valid
// whole day; one left alone says why; an event read back after going up in the program's own
// form is the same event, and so is the server's object with a change made here applied to it.
#include "FuzzSupport.h"

#include "core/calendarexport.h"
#include "core/dates.h"
#include "core/events.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The same bytes as a calendar object, and as a multistatus whose objects are read too.
    checkEvent(input);
    try {
        const Multistatus answer
            = ReadMultistatus(input, QUrl(QStringLiteral("https://server.example/cal/")));
        for (const DavResponse &response : answer.responses) {
            check(response.href.isValid() || response.href.isEmpty(),
                "every href is resolved to a URL", response.href.toString());
            if (response.hasCalendarData) {
                checkEvent(response.calendarData);
            }
        }
    } catch (const EDavFormatError &error) {
        check(!error.message().isEmpty(), "a refusal says why", QString());
    }
    return 0;
}
