#include "sync/ServerObjectEdit.h"

#include "core/calendarexport.h"
#include "core/icalsupport.h"
#include "sync/ServerEvent.h"

#include <QHash>
#include <QSet>

#include <cctype>
#include <vector>

namespace tavio::sync {

namespace {

using ical::checked;
using ical::Component;
using ical::Text;

// A property's lines as libical writes them, its parameters included.
QByteArray linesOf(icalproperty *property)
{
    const Text text(checked(icalproperty_as_ical_string_r(property)));
    return QByteArray(text.get());
}

// One content line of the text, with its folds: [from, to), its line end included.
struct TextLine
{
    qsizetype from = 0;
    qsizetype to = 0;
    QByteArray name; // upper case
    QByteArray value; // of BEGIN and END only, upper case
};

std::vector<TextLine> textLines(const QByteArray &text)
{
    std::vector<TextLine> lines;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        for (;;) {
            const qsizetype feed = text.indexOf('\n', end);
            end = feed < 0 ? text.size() : feed + 1;
            if (end < text.size() && (text.at(end) == ' ' || text.at(end) == '\t')) {
                continue;
            }
            break;
        }
        TextLine line { at, end, {}, {} };
        qsizetype nameEnd = at;
        while (nameEnd < end && !QByteArrayView(";:\r\n").contains(text.at(nameEnd))) {
            ++nameEnd;
        }
        line.name = text.mid(at, nameEnd - at).toUpper();
        if (line.name == "BEGIN" || line.name == "END") {
            // The component's name, as libical reads it: what follows is no part of it.
            qsizetype valueEnd = nameEnd + 1;
            while (valueEnd < end
                && (std::isalnum(static_cast<unsigned char>(text.at(valueEnd)))
                    || text.at(valueEnd) == '-')) {
                ++valueEnd;
            }
            line.value = text.mid(nameEnd + 1, valueEnd - nameEnd - 1).toUpper();
        }
        lines.push_back(line);
        at = end;
    }
    return lines;
}

bool isMarker(icalproperty *property)
{
    const char *name = icalproperty_get_x_name(property);
    return name && qstricmp(name, YearUnknownProperty) == 0;
}

icalproperty *markerOf(icalcomponent *event)
{
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        if (isMarker(p)) {
            return p;
        }
    }
    return nullptr;
}

DayNumber dayOf(const icaltimetype &time)
{
    return EncodeDayNumber(time.year, time.month, time.day);
}

// The alarm BuildCalendarObject writes: nothing but its action, its trigger and the title.
bool isOwnAlarm(icalcomponent *alarm, icalcomponent *own, const char *title)
{
    if (!title || icalcomponent_count_properties(alarm, ICAL_ANY_PROPERTY) != 3
        || icalcomponent_get_first_component(alarm, ICAL_ANY_COMPONENT)) {
        return false;
    }
    icalproperty *action = icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY);
    icalproperty *trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    icalproperty *text = icalcomponent_get_first_property(alarm, ICAL_DESCRIPTION_PROPERTY);
    if (!action || !trigger || !text
        || icalproperty_get_parameter_as_string(trigger, "RELATED") != nullptr) {
        return false;
    }
    const icaltriggertype mine
        = icalproperty_get_trigger(icalcomponent_get_first_property(own, ICAL_TRIGGER_PROPERTY));
    const icaltriggertype theirs = icalproperty_get_trigger(trigger);
    return icalproperty_get_action(action) == ICAL_ACTION_DISPLAY
        && icaltime_is_null_time(theirs.time)
        && icaldurationtype_as_int(theirs.duration) == icaldurationtype_as_int(mine.duration)
        && qstrcmp(icalproperty_get_description(text), title) == 0;
}

// The lines of the server's event to replace, drop or add, each by the first property of its
// name; the rest of the text is copied as it is.
class Edit
{
public:
    Edit(icalcomponent *event, icalcomponent *own)
    {
        const icaltimetype oldStart = icalcomponent_get_dtstart(event);
        const icaltimetype newStart = icalcomponent_get_dtstart(own);
        const bool moved = dayOf(oldStart) != dayOf(newStart);
        const char *oldTitle = icalcomponent_get_summary(event);
        const QByteArray title = oldTitle ? QByteArray(oldTitle) : QByteArray();

        icalproperty *summary = icalcomponent_get_first_property(event, ICAL_SUMMARY_PROPERTY);
        if (const char *text = icalcomponent_get_summary(own); summary && text) {
            icalproperty_set_summary(summary, text);
            replace("SUMMARY", linesOf(summary));
        } else if (summary) {
            replace("SUMMARY", {});
        } else if (text) {
            m_added += linesOf(icalcomponent_get_first_property(own, ICAL_SUMMARY_PROPERTY));
        }

        icalproperty *start = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        icalproperty_set_dtstart(start, newStart);
        replace("DTSTART", linesOf(start));
        // As long as it was.
        if (icalproperty *end = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
            icaltimetype day = icalproperty_get_dtend(end);
            icaltime_adjust(&day, int(dayOf(newStart) - dayOf(oldStart)), 0, 0, 0);
            icalproperty_set_dtend(end, day);
            replace("DTEND", linesOf(end));
        }
        // A rule agrees with its start's month and day (ReadServerEvent): on the same day of the
        // year it still does, on another it becomes the program's own.
        if (oldStart.month != newStart.month || oldStart.day != newStart.day) {
            icalproperty *rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
            icalproperty_set_rrule(rule,
                icalproperty_get_rrule(icalcomponent_get_first_property(own, ICAL_RRULE_PROPERTY)));
            replace("RRULE", linesOf(rule));
        }

        const icaltimetype now = icalcomponent_get_dtstamp(own);
        if (icalproperty *made = icalcomponent_get_first_property(event, ICAL_DTSTAMP_PROPERTY)) {
            icalproperty_set_dtstamp(made, now);
            replace("DTSTAMP", linesOf(made));
        } else {
            m_added += linesOf(icalcomponent_get_first_property(own, ICAL_DTSTAMP_PROPERTY));
        }
        // Clients that keep a copy look at these to see that it changed; one without them
        // has none added.
        if (icalproperty *modified
            = icalcomponent_get_first_property(event, ICAL_LASTMODIFIED_PROPERTY)) {
            icalproperty_set_lastmodified(modified, now);
            replace("LAST-MODIFIED", linesOf(modified));
        }
        // RFC 5545 counts a moved start as a revision, a new title not.
        icalproperty *sequence = icalcomponent_get_first_property(event, ICAL_SEQUENCE_PROPERTY);
        if (sequence && moved) {
            icalproperty_set_sequence(sequence, icalproperty_get_sequence(sequence) + 1);
            replace("SEQUENCE", linesOf(sequence));
        }

        icalproperty *marker = markerOf(event);
        icalproperty *wanted = markerOf(own);
        if (marker && !wanted) {
            replace(YearUnknownProperty, {});
        } else if (wanted && !marker) {
            m_added += linesOf(wanted);
        } else if (wanted) {
            replace(YearUnknownProperty, linesOf(wanted));
        }

        icalcomponent *ownAlarm = icalcomponent_get_first_component(own, ICAL_VALARM_COMPONENT);
        int index = 0;
        for (icalcomponent *alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
             alarm;
             alarm = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT), ++index) {
            if (ownAlarm && isOwnAlarm(alarm, ownAlarm, title.constData())) {
                m_ownAlarms.insert(index,
                    linesOf(icalcomponent_get_first_property(ownAlarm, ICAL_DESCRIPTION_PROPERTY)));
            }
        }
    }

    QByteArray apply(const QByteArray &text) const
    {
        QByteArray out;
        out.reserve(text.size() + 256);
        QList<QByteArray> open;
        QSet<QByteArray> done;
        bool added = false;
        int alarm = -1;
        bool alarmDone = false;
        const auto inEvent = [&open] {
            return open.size() == 2 && open.at(0) == "VCALENDAR" && open.at(1) == "VEVENT";
        };
        for (const TextLine &line : textLines(text)) {
            const QByteArray raw = text.mid(line.from, line.to - line.from);
            if (line.name == "BEGIN" || line.name == "END") {
                if (inEvent() && !added) {
                    out += m_added;
                    added = true;
                }
                if (line.name == "END") {
                    if (!open.isEmpty()) {
                        open.removeLast();
                    }
                } else {
                    open.append(line.value);
                    if (open.size() == 3 && open.at(1) == "VEVENT" && line.value == "VALARM") {
                        ++alarm;
                        alarmDone = false;
                    }
                }
                out += raw;
                continue;
            }
            if (inEvent() && m_replaced.contains(line.name)) {
                if (!done.contains(line.name)) {
                    out += m_replaced.value(line.name);
                    done.insert(line.name);
                } else if (line.name != YearUnknownProperty) {
                    out += raw;
                }
                continue;
            }
            if (open.size() == 3 && open.at(2) == "VALARM" && line.name == "DESCRIPTION"
                && !alarmDone && m_ownAlarms.contains(alarm)) {
                out += m_ownAlarms.value(alarm);
                alarmDone = true;
                continue;
            }
            out += raw;
        }
        // The server's line ends, should it not use iCalendar's own.
        if (!text.contains("\r\n")) {
            out.replace("\r\n", "\n");
        }
        return out;
    }

private:
    void replace(const QByteArray &name, const QByteArray &lines)
    {
        m_replaced.insert(name, lines);
    }

    QHash<QByteArray, QByteArray> m_replaced; // by name; empty to drop the line
    QByteArray m_added; // before the event's first component or its end
    QHash<int, QByteArray> m_ownAlarms; // the DESCRIPTION of each, by its place
};

} // namespace

QByteArray EditServerObject(
    const QByteArray &object, const QString &description, DayNumber date, const QDateTime &stamp)
{
    const ServerEvent current = ReadServerEvent(object);
    if (!current.isEvent) {
        return {};
    }
    const QByteArray bare = BuildCalendarObject(QStringLiteral("-"), description, date, stamp);
    if (bare.isEmpty()) {
        return {};
    }
    const Component server(checked(icalparser_parse_string(object.constData())));
    const Component own(checked(icalparser_parse_string(bare.constData())));
    icalcomponent *event = icalcomponent_get_first_component(server.get(), ICAL_VEVENT_COMPONENT);
    icalcomponent *ownEvent = icalcomponent_get_first_component(own.get(), ICAL_VEVENT_COMPONENT);
    const QByteArray edited = Edit(event, ownEvent).apply(object);
    // The lines are found in the text as written, the changes made as libical read it; where
    // the two part (a text libical reads its own way), the edit is not to be trusted.
    const ServerEvent before = ReadServerEvent(bare);
    const ServerEvent after = ReadServerEvent(edited);
    if (!after.isEvent || after.uid != current.uid || after.description != before.description
        || after.date != before.date) {
        return {};
    }
    return edited;
}

} // namespace tavio::sync
