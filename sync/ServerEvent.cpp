/*
 * Sorts calendar objects from the server into events the program can keep and objects it leaves
 * alone with a reason. ReadServerEvent parses the text and admits an object only if it holds a
 * single VEVENT with nothing beside it but time zones; readEvent then checks that event property
 * by property, with ruleProblem judging its recurrence. The first check that fails decides the
 * reason, and later steps rely on earlier ones having passed. StorableSummary turns the server's
 * title into a description, and AsReadBack predicts that result for a description of the program's
 * own, so that the two can be compared.
 */
#include "sync/ServerEvent.h"

#include "core/calendarexport.h"
#include "core/events.h"
#include "core/icalsupport.h"
#include "core/transliterate.h"

namespace tavio::sync {

namespace {

using ical::Component;

// Counted in UTF-16 units of the transliterated text, since StorableSummary cuts only after
// transliterating.
constexpr qsizetype MaxDescription = 255;

// Builds every refusal: isEvent stays false and the date 0, so a caller must test isEvent before
// using anything but the UID and the reason.
ServerEvent leftAlone(const QString &uid, const QString &reason)
{
    ServerEvent event;
    event.uid = uid;
    event.reason = reason;
    return event;
}

// A missing UID and an empty one both come back as an empty string; readEvent refuses either.
QString uidOf(icalcomponent *event)
{
    const char *uid = icalcomponent_get_uid(event);
    return uid ? QString::fromUtf8(uid) : QString();
}

int countOf(icalcomponent *component, icalproperty_kind kind)
{
    return icalcomponent_count_properties(component, kind);
}

// libical ends a BY array with ICAL_RECURRENCE_ARRAY_MAX, but the capacity is tested first so that
// an array without that end mark is not read past its last element. BYMONTH=3 gives 1, an absent
// part gives 0.
int arrayLength(const short *array, int capacity)
{
    int length = 0;
    while (length < capacity && array[length] != ICAL_RECURRENCE_ARRAY_MAX) {
        ++length;
    }
    return length;
}

// Name and value are both compared without regard to case, and a marker with a value other than
// TRUE does not count; the search goes on past it.
bool hasMarker(icalcomponent *event)
{
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        const char *name = icalproperty_get_x_name(p);
        const char *value = icalproperty_get_x(p);
        if (name && qstricmp(name, YearUnknownProperty) == 0 && value
            && qstricmp(value, "TRUE") == 0) {
            return true;
        }
    }
    return false;
}

// Empty when the rule is the yearly one of an event starting on `start`; else why not.
QString ruleProblem(const icalrecurrencetype &rule, const icaltimetype &start)
{
    if (rule.freq != ICAL_YEARLY_RECURRENCE) {
        return QStringLiteral("it does not repeat yearly");
    }
    // A count of 0 and a null UNTIL are how libical shows that the rule has neither, so only an
    // endless rule repeating every year passes.
    if (rule.interval != 1 || rule.count != 0 || !icaltime_is_null_time(rule.until)) {
        return QStringLiteral("it repeats with an interval, a count or an end");
    }
    // Any of these parts could move the yearly date or multiply it, so their mere presence refuses
    // the rule, even where the values would agree with the start.
    const bool otherParts = arrayLength(rule.by_second, ICAL_BY_SECOND_SIZE) > 0
        || arrayLength(rule.by_minute, ICAL_BY_MINUTE_SIZE) > 0
        || arrayLength(rule.by_hour, ICAL_BY_HOUR_SIZE) > 0
        || arrayLength(rule.by_day, ICAL_BY_DAY_SIZE) > 0
        || arrayLength(rule.by_year_day, ICAL_BY_YEARDAY_SIZE) > 0
        || arrayLength(rule.by_week_no, ICAL_BY_WEEKNO_SIZE) > 0
        || arrayLength(rule.by_set_pos, ICAL_BY_SETPOS_SIZE) > 0;
    const int months = arrayLength(rule.by_month, ICAL_BY_MONTH_SIZE);
    const int days = arrayLength(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    if (otherParts || months > 1 || days > 1) {
        return QStringLiteral("it repeats by rules of its own");
    }
    // A start on 29 February may also carry BYMONTH=2;BYMONTHDAY=-1, the last day of February. The
    // month has to be given: BYMONTHDAY=-1 alone does not name February.
    const bool leapDay = start.month == 2 && start.day == 29;
    // An absent part agrees, as the rule then takes it from the start. The length is tested before
    // element 0, which would otherwise be the end mark. For a start on 14 March,
    // BYMONTH=3;BYMONTHDAY=14 agrees and BYMONTHDAY=15 does not.
    const bool monthAgrees = months == 0 || rule.by_month[0] == start.month;
    const bool dayAgrees = days == 0 || rule.by_month_day[0] == start.day
        || (leapDay && rule.by_month_day[0] == -1 && months == 1);
    if (!monthAgrees || !dayAgrees) {
        return QStringLiteral("its rule does not agree with its start");
    }
    return {};
}

// Expects the only VEVENT of its object. The single DTSTART and RRULE are established before
// either is read, so neither lookup below can come back empty.
ServerEvent readEvent(icalcomponent *event)
{
    const QString uid = uidOf(event);
    // A change here goes up under the object's UID.
    if (uid.trimmed().isEmpty()) {
        return leftAlone(uid, QStringLiteral("an event without a UID"));
    }
    if (countOf(event, ICAL_RECURRENCEID_PROPERTY) > 0) {
        return leftAlone(uid, QStringLiteral("an exception to a series (RECURRENCE-ID)"));
    }
    if (countOf(event, ICAL_DTSTART_PROPERTY) != 1) {
        return leftAlone(uid, QStringLiteral("an event without one start"));
    }
    const icaltimetype start = icalcomponent_get_dtstart(event);
    // Only a DATE value makes an all-day event; a start with a time of day is refused even at
    // midnight.
    if (icaltime_is_null_time(start) || !start.is_date) {
        return leftAlone(uid, QStringLiteral("a timed event"));
    }
    if (countOf(event, ICAL_RRULE_PROPERTY) != 1) {
        return leftAlone(uid,
            countOf(event, ICAL_RRULE_PROPERTY) == 0
                ? QStringLiteral("an event that does not repeat")
                : QStringLiteral("an event with several rules"));
    }
    if (countOf(event, ICAL_RDATE_PROPERTY) > 0 || countOf(event, ICAL_EXDATE_PROPERTY) > 0) {
        return leftAlone(uid, QStringLiteral("a series with added or excluded dates"));
    }
    const icalproperty *ruleProperty = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    const icalrecurrencetype rule = icalproperty_get_rrule(ruleProperty);
    if (const QString problem = ruleProblem(rule, start); !problem.isEmpty()) {
        return leftAlone(uid, QStringLiteral("an event that is not yearly: ") + problem);
    }
    int year = start.year;
    // Both signs are needed: a real event in the placeholder year keeps that year if it has no
    // marker, and a marker beside another year is ignored. The replacement comes before the
    // validity check, so that check and the encoding see YearUnknown.
    if (year == CalendarYearForUnknown && hasMarker(event)) {
        year = YearUnknown;
    }
    if (!IsValidDate(year, start.month, start.day)) {
        return leftAlone(uid, QStringLiteral("an event on no valid day"));
    }
    const char *summary = icalcomponent_get_summary(event);
    const QString description = StorableSummary(summary ? QString::fromUtf8(summary) : QString());
    // An event here always has a description; one made up would go back up as a change.
    if (description.isEmpty()) {
        return leftAlone(uid, QStringLiteral("has no title"));
    }
    ServerEvent result;
    result.isEvent = true;
    result.uid = uid;
    // The summary cannot be null here, since a missing one gave an empty description and returned
    // above. It is kept as the server has it, beside the storable form.
    result.summary = QString::fromUtf8(summary);
    result.description = description;
    result.date = EncodeDayNumber(year, start.month, start.day);
    return result;
}

// libical drops a property without a value and leaves an error in its place, but an empty
// SUMMARY is valid iCalendar: it is only an event without a title.
int emptySummaries(icalcomponent *event)
{
    // ReadServerEvent compares this count with all errors in the object: one empty SUMMARY gives 1
    // against 1 and reading goes on to the missing title, while one more error of another kind
    // gives 2 against 1 and refuses the object.
    int count = 0;
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY)) {
        const char *text = icalproperty_get_xlicerror(p);
        if (text && qstrncmp(text, "No value for SUMMARY property", 29) == 0) {
            ++count;
        }
    }
    return count;
}

} // namespace

QString AsReadBack(const QString &description)
{
    // What BuildCalendarObject sends in place of a control character iCalendar cannot hold
    // (U+FFFD) comes back transliterated, as '?'; a description is all the code page holds,
    // which transliterating keeps as it is.
    QString text = description;
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        // Tab and line feed are spared, as AsOneLine deals with them. The others become '?' first,
        // so "a", U+0001, "b" gives "a?b".
        if ((u < 0x20 && u != u'\t' && u != u'\n') || u == 0x7F) {
            c = u'?';
        }
    }
    return TrimDescription(AsOneLine(text));
}

QString StorableSummary(const QString &summary)
{
    // As the contacts import takes a name: one line, transliterated, trimmed.
    QString text = TransliterateToStorable(AsOneLine(summary));
    // The cut comes after transliteration, which can change the length, and before the final trim,
    // which removes a space the cut may leave at the end.
    if (text.size() > MaxDescription) {
        text.truncate(MaxDescription);
    }
    return TrimDescription(text);
}

ServerEvent ReadServerEvent(const QByteArray &object)
{
    // libical reads a C string; a NUL would end the text early and hide the rest.
    if (object.contains('\0')) {
        return leftAlone({}, QStringLiteral("not readable as iCalendar"));
    }
    // The component pointers below point into this tree, so root has to outlive them; what
    // ServerEvent keeps is copied into QStrings.
    Component root(icalparser_parse_string(object.constData()));
    // Several top-level components come back from libical under a root of another kind, so this
    // also refuses a text with more than one VCALENDAR.
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) {
        return leftAlone({}, QStringLiteral("not readable as iCalendar"));
    }
    icalcomponent *event = nullptr;
    int events = 0;
    bool other = false;
    bool todo = false;
    for (icalcomponent *c = icalcomponent_get_first_component(root.get(), ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(root.get(), ICAL_ANY_COMPONENT)) {
        switch (icalcomponent_isa(c)) {
        case ICAL_VEVENT_COMPONENT:
            // Keeps the first VEVENT while counting them all, so a series with exceptions is
            // reported under the UID of its first event.
            event = events++ == 0 ? c : event;
            break;
        case ICAL_VTIMEZONE_COMPONENT:
            break;
        case ICAL_VTODO_COMPONENT:
            todo = true;
            break;
        default:
            other = true;
        }
    }
    if (events == 0) {
        return leftAlone({}, todo ? QStringLiteral("a task") : QStringLiteral("no event"));
    }
    if (events > 1) {
        return leftAlone(
            uidOf(event), QStringLiteral("a series with exceptions or several events"));
    }
    if (todo || other) {
        return leftAlone(uidOf(event), QStringLiteral("an event beside other components"));
    }
    // libical keeps what it could not read as X-LIC-ERROR properties rather than failing.
    if (icalcomponent_count_errors(root.get()) > emptySummaries(event)) {
        return leftAlone(uidOf(event), QStringLiteral("not readable as iCalendar"));
    }
    return readEvent(event);
}

} // namespace tavio::sync
