// A change here applied to the server's own object: what calendar programs wrote beside the
// title and the date stays as they wrote it.
#include "core/calendarexport.h"
#include "core/dates.h"
#include "support/Days.h"
#include "sync/ServerEvent.h"
#include "sync/ServerObjectEdit.h"

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QTest>

using namespace tavio;
using namespace tavio::sync;
using tavio::test::dayOf;
using tavio::test::dayText;

namespace {

// One content line as the text holds it, its folds included, and where it stands.
struct Line
{
    // Text is split at line feeds only, so a carriage return stays at the end of raw and a changed
    // line ending shows up when lines are compared.
    QByteArray raw;
    QByteArray name; // upper case
    // A component's own BEGIN and END lines carry the component outside it: BEGIN:VEVENT and
    // END:VEVENT both have VCALENDAR here, and BEGIN:VCALENDAR has an empty one.
    QByteArray component; // the innermost component around it
    bool operator==(const Line &) const = default;
};

// Keeps a stack of open components while walking the physical lines. Empty lines are dropped, and
// a line starting with a space or tab is joined to the one before it with its line feed, so folds
// remain visible in raw.
QList<Line> linesOf(const QByteArray &text)
{
    QList<Line> lines;
    QList<QByteArray> open;
    for (const QByteArray &physical : text.split('\n')) {
        if (physical.isEmpty()) {
            continue;
        }
        if ((physical.startsWith(' ') || physical.startsWith('\t')) && !lines.isEmpty()) {
            lines.last().raw += '\n' + physical;
            continue;
        }
        Line line;
        line.raw = physical;
        // The name ends at the first colon or semicolon; a mark that is absent counts as the
        // line's end so that std::min can ignore it. DTSTART;VALUE=DATE:19800102 has its semicolon
        // at 7 and its colon at 18, which gives DTSTART.
        const qsizetype end
            = std::min(physical.indexOf(':') < 0 ? physical.size() : physical.indexOf(':'),
                physical.indexOf(';') < 0 ? physical.size() : physical.indexOf(';'));
        line.name = physical.left(end).toUpper();
        const QByteArray value = physical.mid(end + 1).trimmed().toUpper();
        // END leaves the stack before the component is noted and BEGIN enters it afterwards. In
        // another order the two lines would count as part of the component they delimit.
        if (line.name == "END" && !open.isEmpty()) {
            open.removeLast();
        }
        line.component = open.isEmpty() ? QByteArray() : open.last();
        if (line.name == "BEGIN") {
            open.append(value);
        }
        lines.append(line);
    }
    return lines;
}

// What a change here may touch: the event's own date, title, rule and stamps.
bool isChangeable(const Line &line)
{
    static const QList<QByteArray> names { "SUMMARY", "DTSTART", "DTEND", "RRULE", "DTSTAMP",
        "LAST-MODIFIED", "SEQUENCE", YearUnknownProperty };
    // The component matters as much as the name: a SUMMARY in a VALARM or a DTSTART in a VTIMEZONE
    // is not the event's own and has to stay as it was.
    return line.component == "VEVENT" && names.contains(line.name);
}

// The order of the lines is kept, so comparing two results also finds a line that has moved.
QList<Line> keptLines(const QByteArray &text)
{
    QList<Line> kept = linesOf(text);
    kept.removeIf(isChangeable);
    return kept;
}

// The event's changeable lines by name, unfolded.
QMap<QByteArray, QByteArray> changeableLines(const QByteArray &text)
{
    QMap<QByteArray, QByteArray> found;
    for (const Line &line : linesOf(text)) {
        if (isChangeable(line)) {
            // The raw text still holds carriage return, line feed and space at a fold; these go
            // first, then the carriage return that ends the line. Should a name occur twice, the
            // later line replaces the earlier in the map.
            QByteArray unfolded = line.raw;
            unfolded.replace("\r\n ", "").replace("\r", "");
            found.insert(line.name, unfolded);
        }
    }
    return found;
}

// The names in the order they stand, to show that changed lines keep their places and that none is
// added or lost. The year marker is left out because an edit may rightly add or remove it.
QList<QByteArray> eventNames(const QByteArray &text)
{
    QList<QByteArray> names;
    for (const Line &line : linesOf(text)) {
        if (line.component == "VEVENT" && line.name != YearUnknownProperty) {
            names.append(line.name);
        }
    }
    return names;
}

// A sample that cannot be opened gives an empty array and reports nothing here.
QByteArray sample(const QString &name)
{
    QFile file(QStringLiteral(SERVER_OBJECTS_DIRECTORY "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Appears in the objects as 20260504T030201Z; the single-digit parts make a lost leading zero
// visible.
const QDateTime Stamp(QDate(2026, 5, 4), QTime(3, 2, 1), Qt::UTC);

} // namespace

class ServerObjectTest : public QObject
{
    Q_OBJECT

private slots:
    // Three edits for each exporter's sample: a new title alone, a move to 29 February, and a year
    // that becomes unknown.
    void changeKeepsTheRest_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QByteArray>("rule"); // empty: the object's own

        for (const char *exporter :
            { "google", "apple", "thunderbird", "evolution", "davx5", "nextcloud" }) {
            const QString file = QString::fromLatin1(exporter) + QStringLiteral(".ics");
            QTest::addRow("%s, renamed", exporter)
                << file << QString::fromUtf8("Annie’s party") << "19800102" << QByteArray();
            // BYMONTHDAY=-1 is the last day of February, so the event recurs in common years too,
            // when a plain yearly rule from 29 February would find no day.
            QTest::addRow("%s, renamed and moved to 29 February", exporter)
                << file << QStringLiteral("Leap Ann") << "19960229"
                << QByteArray("RRULE:FREQ=YEARLY;BYMONTHDAY=-1;BYMONTH=2");
            QTest::addRow("%s, year unknown", exporter)
                << file << QStringLiteral("Ann's birthday") << "16040102" << QByteArray();
        }
    }

    // Compares the object before and after one edit in three ways: as ReadServerEvent understands
    // it, by the lines that must not change, and by the exact text of those that may.
    void changeKeepsTheRest()
    {
        QFETCH(QString, file);
        QFETCH(QString, description);
        QFETCH(QString, date);
        QFETCH(QByteArray, rule);
        const QByteArray original = sample(file);
        const ServerEvent before = ReadServerEvent(original);
        QVERIFY2(before.isEvent, qPrintable(before.reason));

        const QByteArray edited = EditServerObject(original, description, dayOf(date), Stamp);
        const ServerEvent after = ReadServerEvent(edited);
        QVERIFY2(after.isEvent, qPrintable(after.reason + u'\n' + QString::fromUtf8(edited)));
        QCOMPARE(after.uid, before.uid);
        QCOMPARE(after.description, AsReadBack(description));
        QCOMPARE(dayText(after.date), date);

        // Every other line as the exporter wrote it, in its place.
        QCOMPARE(keptLines(edited), keptLines(original));
        QCOMPARE(eventNames(edited), eventNames(original));

        const QMap<QByteArray, QByteArray> was = changeableLines(original);
        const QMap<QByteArray, QByteArray> now = changeableLines(edited);
        // A date without a year is written under CalendarYearForUnknown with its own month and
        // day; a known date is written as it is.
        const DayNumber start = IsYearUnknown(dayOf(date))
            ? EncodeDayNumber(CalendarYearForUnknown, DecodeDayNumber(dayOf(date)).month,
                DecodeDayNumber(dayOf(date)).day)
            : dayOf(date);
        // The unedited start is taken to be 2 January 1980. Only a different start raises
        // SEQUENCE, so moved is added to the old number as 0 or 1.
        const bool moved = dayText(start) != dayText(dayOf(QStringLiteral("19800102")));
        QCOMPARE(now.value("SUMMARY"), "SUMMARY:" + description.toUtf8());
        QCOMPARE(now.value("DTSTART"), "DTSTART;VALUE=DATE:" + dayText(start).toLatin1());
        // DTEND names the day after the last one: a start of 19960229 gives 19960301.
        QCOMPARE(now.value("DTEND"), "DTEND;VALUE=DATE:" + dayText(start + 1).toLatin1());
        QCOMPARE(now.value("RRULE"), rule.isEmpty() ? was.value("RRULE") : rule);
        QCOMPARE(now.value("DTSTAMP"), QByteArray("DTSTAMP:20260504T030201Z"));
        // value() returns an empty array for an absent name, so this also checks that no
        // LAST-MODIFIED is added to an object that had none.
        QCOMPARE(now.value("LAST-MODIFIED"),
            was.contains("LAST-MODIFIED") ? QByteArray("LAST-MODIFIED:20260504T030201Z")
                                          : QByteArray());
        if (was.contains("SEQUENCE")) {
            // Nine characters are skipped, the length of "SEQUENCE:".
            const int sequence = was.value("SEQUENCE").mid(9).toInt();
            QCOMPARE(now.value("SEQUENCE"), "SEQUENCE:" + QByteArray::number(sequence + moved));
        } else {
            QVERIFY(!now.contains("SEQUENCE"));
        }
        QCOMPARE(now.value(YearUnknownProperty),
            IsYearUnknown(dayOf(date)) ? QByteArray(YearUnknownProperty) + ":TRUE" : QByteArray());
    }

    // A change back out of the unknown year takes the marker away with it.
    void yearBecomesKnown()
    {
        const QByteArray object = BuildCalendarObject(QStringLiteral("u-1"), QStringLiteral("Old"),
            dayOf(QStringLiteral("16040517")), Stamp.addYears(-1));
        const QByteArray edited = EditServerObject(
            object, QStringLiteral("Old"), dayOf(QStringLiteral("19510517")), Stamp);
        QVERIFY(!edited.contains(YearUnknownProperty));
        QCOMPARE(dayText(ReadServerEvent(edited).date), QStringLiteral("19510517"));
    }

    // The alarm the program wrote shows the title; a renamed event's shows the new one.
    void ownAlarmFollowsTheTitle()
    {
        const QByteArray object = BuildCalendarObject(QStringLiteral("u-1"), QStringLiteral("Ann"),
            dayOf(QStringLiteral("19800102")), Stamp.addYears(-1));
        const QByteArray edited = EditServerObject(
            object, QStringLiteral("Annie"), dayOf(QStringLiteral("19800102")), Stamp);
        // The whole text is compared with a newly built object. The original was stamped a year
        // earlier, so an old stamp left behind would show as well as an old title in the alarm.
        QCOMPARE(edited,
            BuildCalendarObject(QStringLiteral("u-1"), QStringLiteral("Annie"),
                dayOf(QStringLiteral("19800102")), Stamp));
    }

    // Texts libical reads although they are not written as iCalendar says.
    void unusualText_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::newRow("line feeds alone")
            << QByteArray(sample(QStringLiteral("thunderbird.ics")).replace("\r\n", "\n"));
        QTest::newRow("more after a component's name") << QByteArray(
            "BEGIN:VCALENDAR\r\x02VERSION:2.0\r\nPRODID:p\r\nBEGIN:VEVENT\r\nUID:a\r\n"
            "DTSTART;VALUE=DATE:20000229\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1\r\n"
            "SUMMARY:Leap\r\nX-ANNIVERSARIES-YEAR-UNKNOWN:TRUE\r\nEND:VEVENT\r\n"
            "END:VCALENDAR\r\n");
        QTest::newRow("names in lower case")
            << QByteArray("begin:vcalendar\r\nversion:2.0\r\nprodid:p\r\nbegin:vevent\r\nuid:a\r\n"
                          "dtstart;value=date:19800102\r\nrrule:freq=yearly\r\nsummary:Ann\r\n"
                          "end:vevent\r\nend:vcalendar\r\n");
    }

    void unusualText()
    {
        QFETCH(QByteArray, object);
        // The new date, 1 March 1980, differs from the dates written out in these objects, so a
        // date left unedited cannot pass.
        const QByteArray edited = EditServerObject(
            object, QStringLiteral("Changed"), dayOf(QStringLiteral("19800301")), Stamp);
        const ServerEvent event = ReadServerEvent(edited);
        QVERIFY2(event.isEvent, edited.constData());
        QCOMPARE(event.uid, ReadServerEvent(object).uid);
        QCOMPARE(event.description, QStringLiteral("Changed"));
        QCOMPARE(dayText(event.date), QStringLiteral("19800301"));
        QCOMPARE(edited.contains("\r\n"), object.contains("\r\n"));
        // Names may be in either case, so both spellings are counted: the title has to be
        // replaced, not joined by a second line.
        QCOMPARE(edited.count("SUMMARY") + edited.count("summary"), 1);
    }

    void nothingToChange_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<QString>("date");
        QTest::newRow("a task") << QByteArray(
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\n"
            "UID:t\r\nSUMMARY:x\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")
                                << "19800102";
        QTest::newRow("not iCalendar") << QByteArray("<html>") << "19800102";
        QTest::newRow("a day no calendar holds")
            << sample(QStringLiteral("google.ics")) << "30001231";
    }

    // An empty result is how EditServerObject says that it made no edit, be it for the object or
    // for the date.
    void nothingToChange()
    {
        QFETCH(QByteArray, object);
        QFETCH(QString, date);
        QVERIFY(EditServerObject(object, QStringLiteral("Ann"), dayOf(date), Stamp).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ServerObjectTest)
#include "tst_serverobject.moc"
