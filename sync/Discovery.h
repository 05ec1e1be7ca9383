#pragma once

#include "sync/DavClient.h"

#include <QString>
#include <QUrl>

#include <vector>

namespace tavio::sync {

struct ChosenCalendar
{
    QUrl url; // its path ends in "/"
    QString displayName;
    bool created = false;
};

// The name of the collection made when the user names none and none has it.
inline constexpr char DefaultCalendarName[] = "Anniversaries";

// Finds the user's calendars from `start` (RFC 6764's /.well-known/caldav, the
// current-user-principal, its calendar-home-set) and chooses the one `wanted` names, by display
// name or URL; without a name, the one named "Anniversaries", made with MKCALENDAR when there is
// none. A URL that is itself a calendar collection is taken as it is. Throws ESyncError for a
// failure of the network or the server, ESyncSetupError when no calendar has the name.
ChosenCalendar FindCalendar(DavClient &client, const QUrl &start, const QString &wanted);

// The calendars `FindCalendar` chooses among, found the same way: only `start` when it is a
// calendar itself. Throws as FindCalendar does.
std::vector<ChosenCalendar> ListCalendars(DavClient &client, const QUrl &start);

// `named`, a place the server names for the user's collections (a principal, a home, a
// collection), when it lies on `start`'s origin: the password goes nowhere the user did not
// point it. Throws ESyncError naming it otherwise.
QUrl Followed(const QUrl &named, const QUrl &start);

} // namespace tavio::sync
