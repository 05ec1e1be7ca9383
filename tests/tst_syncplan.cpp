#include "core/calendarexport.h"
#include "core/dates.h"
#include "core/events.h"
#include "support/Days.h"
#include "support/TestEnvironment.h"
#include "sync/Multistatus.h"
#include "sync/ServerEvent.h"
#include "sync/SyncErrors.h"
#include "sync/SyncPlan.h"
#include "sync/SyncState.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

using namespace tavio;
using namespace tavio::sync;
using tavio::test::dayOf;
using tavio::test::dayText;

namespace {

// Ends in a slash, so that a name can simply be appended and outcomeOf() can cut the name out
// again by length.
const QString Collection = QStringLiteral("http://127.0.0.1/c/");

// "Desc@YYYYMMDD"
PlannedEvent eventOf(const QString &text)
{
    // Expects exactly one @; with a second one in the description, the date would be read from the
    // wrong part. The description may be empty or have spaces around it.
    const QStringList parts = text.split(u'@');
    return { parts[0], dayOf(parts[1]) };
}

QString textOf(const PlannedEvent &event)
{
    return event.description + u'@' + dayText(event.date);
}

// Equal texts make separate entries, so a case can have duplicates, which the planner has to
// count.
EventList hereOf(const QStringList &events)
{
    EventList list;
    for (const QString &text : events) {
        const PlannedEvent event = eventOf(text);
        list.Insert(event.description, TavioItem(event.date));
    }
    return list;
}

// "name etag Desc@YYYYMMDD" for an event, "name etag" for one known alike, "name etag !reason";
// "sending" for the ETag of an event sent as a new object whose answer was never recorded, and
// "Desc@YYYYMMDD>Desc@YYYYMMDD" for an event whose change to the second was sent so.
SyncState stateOf(const QStringList &entries)
{
    // "a.ics e1 Ann@19800102>Anne@19800102" gives the ETag e1, the event Ann and a sentChange with
    // Anne. Three words are needed, as the third is read without a check, and descriptions cannot
    // have spaces here.
    SyncState state;
    for (const QString &text : entries) {
        const QStringList parts = text.split(u' ');
        StateEntry entry;
        entry.href = Collection + parts[0];
        entry.unconfirmed = parts[1] == u"sending";
        entry.etag = entry.unconfirmed ? QString() : parts[1];
        // serverOf() also takes the name as UID by default, so an entry and an object of the same
        // name count as the same object, unless the server's text has a fourth word.
        entry.uid = parts[0];
        if (parts[2].startsWith(u'!')) {
            entry.reason = parts[2].mid(1);
        } else {
            entry.isEvent = true;
            const QStringList change = parts[2].split(u'>');
            const PlannedEvent event = eventOf(change[0]);
            entry.description = event.description;
            entry.date = event.date;
            if (change.size() > 1) {
                const PlannedEvent sent = eventOf(change[1]);
                entry.sentChange = SentChange { sent.description, sent.date };
            }
        }
        // Keyed by href, so a second text with the same name replaces the first.
        state.entries.insert(entry.href, entry);
    }
    return state;
}

// "name etag Desc@YYYYMMDD" for an object, "name etag" for one not read again, "name etag
// !reason" for one left alone; a fourth word is its UID, "=Desc@YYYYMMDD" the UID the export
// gives that event.
std::vector<ServerObject> serverOf(const QStringList &objects)
{
    std::vector<ServerObject> server;
    for (const QString &text : objects) {
        const QStringList parts = text.split(u' ');
        ServerObject object { Collection + parts[0], parts[1], std::nullopt };
        if (parts.size() > 2) {
            ServerEvent content;
            content.uid = parts.size() > 3 ? parts[3] : parts[0];
            if (content.uid.startsWith(u'=')) {
                const PlannedEvent exported = eventOf(content.uid.mid(1));
                content.uid = CalendarUid(exported.description, exported.date, 0);
            }
            if (parts[2].startsWith(u'!')) {
                content.reason = parts[2].mid(1);
            } else {
                const PlannedEvent event = eventOf(parts[2]);
                content.isEvent = true;
                content.summary = content.description = event.description;
                content.date = event.date;
            }
            object.content = content;
        }
        server.push_back(object);
    }
    return server;
}

// Puts removals here first, then additions here, steps on the server, and the counts of conflicts
// and of objects left alone. Each group is sorted by itself, so the rows do not depend on the
// order the planner works in. A plan with nothing in it gives an empty string.
QString outcomeOf(const SyncPlan &plan)
{
    QStringList parts;
    QStringList removed;
    for (const PlannedEvent &event : plan.removeHere) {
        removed.append(u'-' + textOf(event));
    }
    removed.sort();
    QStringList added;
    for (const PlannedEvent &event : plan.addHere) {
        added.append(u'+' + textOf(event));
    }
    added.sort();
    parts += removed;
    parts += added;
    QStringList steps;
    for (const ServerStep &step : plan.steps) {
        // Left out of the text for a create, since the planner chooses the name of a new object
        // and a row cannot foretell it.
        const QString name = step.href.mid(Collection.size());
        switch (step.kind) {
        case ServerStep::Create:
            steps.append(QStringLiteral("create ") + textOf(step.event));
            break;
        case ServerStep::Change:
            // The ETag after "if" is the version the step is bound to, so the rows also check
            // whether the planner took the stored one or the server's.
            steps.append(
                QStringLiteral("change %1 if %2 to %3").arg(name, step.etag, textOf(step.event)));
            break;
        case ServerStep::Remove:
            steps.append(QStringLiteral("remove %1 if %2").arg(name, step.etag));
            break;
        }
    }
    steps.sort();
    parts += steps;
    // Only the number is compared, so the wording of a conflict can change without touching the
    // rows.
    if (!plan.conflicts.isEmpty()) {
        parts.append(QStringLiteral("conflicts %1").arg(plan.conflicts.size()));
    }
    if (!plan.leftAlone.isEmpty()) {
        parts.append(QStringLiteral("left alone %1").arg(plan.leftAlone.size()));
    }
    return parts.join(QStringLiteral("; "));
}

// "e0.ics e1 E0@19800101" and on, for `count` events from `first`, as a state or a server lists
// them.
QStringList numbered(int count, int first = 0)
{
    QStringList entries;
    for (int i = first; i < first + count; ++i) {
        entries.append(
            QStringLiteral("e%1.ics e1 E%1@198001%2").arg(i).arg(i + 1, 2, 10, QLatin1Char('0')));
    }
    return entries;
}

// The events of numbered(), as they are here.
QStringList numberedHere(int count, int first = 0)
{
    QStringList events;
    for (const QString &entry : numbered(count, first)) {
        events.append(entry.section(u' ', 2));
    }
    return events;
}

// The names of numbered(), as a server lists them with nothing new.
QStringList numberedListed(int count, int first = 0)
{
    QStringList objects;
    for (const QString &entry : numbered(count, first)) {
        objects.append(entry.section(u' ', 0, 1));
    }
    return objects;
}

QString namesOf(const QSet<QString> &hrefs)
{
    QStringList names;
    for (const QString &href : hrefs) {
        names.append(href.mid(Collection.size()));
    }
    names.sort();
    return names.join(u' ');
}

// The names between percent signs are places for objectText() to fill. Lines end in CR LF, as
// iCalendar asks. %RULE% and %EXTRA% bring their own line ends, so an empty one leaves no blank
// line behind.
const QByteArray AllDayYearly
    = QByteArrayLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:phone\r\n"
                        "BEGIN:VEVENT\r\nUID:u1\r\nDTSTAMP:20240101T000000Z\r\n"
                        "SUMMARY:%SUMMARY%\r\nDTSTART;VALUE=DATE:%START%\r\n"
                        "%RULE%%EXTRA%END:VEVENT\r\n%OTHER%END:VCALENDAR\r\n");

// The rule comes without its property name: "FREQ=YEARLY" becomes the line "RRULE:FREQ=YEARLY",
// while an empty rule leaves the line out altogether. An extra property has to bring its own line
// end.
QByteArray objectText(const QByteArray &start, const QByteArray &rule, const QByteArray &extra = {},
    const QByteArray &summary = "Ann", const QByteArray &other = {})
{
    QByteArray text = AllDayYearly;
    text.replace("%SUMMARY%", summary)
        .replace("%START%", start)
        .replace("%RULE%", rule.isEmpty() ? QByteArray() : "RRULE:" + rule + "\r\n")
        .replace("%EXTRA%", extra)
        .replace("%OTHER%", other);
    return text;
}

} // namespace

class SyncPlanTest : public QObject
{
    Q_OBJECT

private slots:
    void plan_data()
    {
        QTest::addColumn<QStringList>("here");
        QTest::addColumn<QStringList>("state");
        QTest::addColumn<QStringList>("server");
        QTest::addColumn<QString>("expected");

        QTest::newRow("first sync, both empty")
            << QStringList() << QStringList() << QStringList() << QString();
        QTest::newRow("first sync up")
            << QStringList { "Ann@19800102", "Bob@19900303" } << QStringList() << QStringList()
            << "create Ann@19800102; create Bob@19900303";
        QTest::newRow("first sync down")
            << QStringList() << QStringList() << QStringList { "a.ics e1 Ann@19800102" }
            << "+Ann@19800102";
        QTest::newRow("first sync, alike on both sides is one event")
            << QStringList { "Ann@19800102", "Bob@19900303" } << QStringList()
            << QStringList { "a.ics e1 Ann@19800102" } << "create Bob@19900303";
        QTest::newRow("first sync, duplicates here and one there")
            << QStringList { "Ann@19800102", "Ann@19800102" } << QStringList()
            << QStringList { "a.ics e1 Ann@19800102" } << "create Ann@19800102";
        QTest::newRow("nothing changed")
            << QStringList { "Ann@19800102" } << QStringList { "a.ics e1 Ann@19800102" }
            << QStringList { "a.ics e1" } << QString();
        QTest::newRow("added here") << QStringList { "Ann@19800102", "Cy@20000101" }
                                    << QStringList { "a.ics e1 Ann@19800102" }
                                    << QStringList { "a.ics e1" } << "create Cy@20000101";
        QTest::newRow("removed here") << QStringList() << QStringList { "a.ics e1 Ann@19800102" }
                                      << QStringList { "a.ics e1" } << "remove a.ics if e1";
        QTest::newRow("description changed here")
            << QStringList { "Anne@19800102" } << QStringList { "a.ics e1 Ann@19800102" }
            << QStringList { "a.ics e1" } << "change a.ics if e1 to Anne@19800102";
        QTest::newRow("date changed here")
            << QStringList { "Ann@19800103" } << QStringList { "a.ics e1 Ann@19800102" }
            << QStringList { "a.ics e1" } << "change a.ics if e1 to Ann@19800103";
        QTest::newRow("both changed here is a removal and an addition")
            << QStringList { "Zed@19800103" } << QStringList { "a.ics e1 Ann@19800102" }
            << QStringList { "a.ics e1" } << "create Zed@19800103; remove a.ics if e1";
        QTest::newRow("added there")
            << QStringList { "Ann@19800102" } << QStringList { "a.ics e1 Ann@19800102" }
            << QStringList { "a.ics e1", "b.ics e2 Bob@19900303" } << "+Bob@19900303";
        QTest::newRow("removed there")
            << QStringList { "Ann@19800102" } << QStringList { "a.ics e1 Ann@19800102" }
            << QStringList() << "-Ann@19800102";
        QTest::newRow("changed there")
            << QStringList { "Ann@19800102" } << QStringList { "a.ics e1 Ann@19800102" }
            << QStringList { "a.ics e2 Anne@19800102" } << "-Ann@19800102; +Anne@19800102";
        QTest::newRow("new ETag, same content")
            << QStringList { "Ann@19800102" } << QStringList { "a.ics e1 Ann@19800102" }
            << QStringList { "a.ics e2 Ann@19800102" } << QString();
        QTest::newRow("changed both sides alike")
            << QStringList { "Anne@19800102" } << QStringList { "a.ics e1 Ann@19800102" }
            << QStringList { "a.ics e2 Anne@19800102" } << QString();
        QTest::newRow("changed both sides differently: both kept")
            << QStringList { "Anne@19800102" } << QStringList { "a.ics e1 Ann@19800102" }
            << QStringList { "a.ics e2 Annie@19800102" }
            << "+Annie@19800102; create Anne@19800102; conflicts 1";
        QTest::newRow("removed here, changed there: the changed one kept")
            << QStringList() << QStringList { "a.ics e1 Ann@19800102" }
            << QStringList { "a.ics e2 Annie@19800102" } << "+Annie@19800102; conflicts 1";
        QTest::newRow("changed here, removed there: the changed one kept")
            << QStringList { "Anne@19800102" } << QStringList { "a.ics e1 Ann@19800102" }
            << QStringList() << "create Anne@19800102; conflicts 1";
        QTest::newRow("removed on both sides")
            << QStringList() << QStringList { "a.ics e1 Ann@19800102" } << QStringList()
            << QString();
        QTest::newRow("not an event, left alone")
            << QStringList() << QStringList() << QStringList { "t.ics e1 !a-task" }
            << "left alone 1";
        QTest::newRow("known as left alone, unchanged")
            << QStringList() << QStringList { "t.ics e1 !a-task" } << QStringList { "t.ics e1" }
            << "left alone 1";
        QTest::newRow("left alone turned into an event")
            << QStringList() << QStringList { "t.ics e1 !a-task" }
            << QStringList { "t.ics e2 Ann@19800102" } << "+Ann@19800102";
        QTest::newRow("event turned into something left alone")
            << QStringList { "Ann@19800102" } << QStringList { "a.ics e1 Ann@19800102" }
            << QStringList { "a.ics e2 !timed" } << "-Ann@19800102; left alone 1";
        // A sync killed after saving here but before its state: the next one ends alike.
        QTest::newRow("killed after applying a change from there")
            << QStringList { "Zed@19800109" } << QStringList { "a.ics e1 Ann@19800102" }
            << QStringList { "a.ics e2 Zed@19800109" } << QString();
        QTest::newRow("killed after a put of a new one")
            << QStringList { "Ann@19800102" } << QStringList()
            << QStringList { "x.ics e1 Ann@19800102" } << QString();
        // A sync killed after the server took a new object, before its answer was recorded.
        QTest::newRow("sent and arrived")
            << QStringList { "Ann@19800102" } << QStringList { "a.ics sending Ann@19800102" }
            << QStringList { "a.ics e1 Ann@19800102" } << QString();
        QTest::newRow("sent and arrived, then removed here")
            << QStringList() << QStringList { "a.ics sending Ann@19800102" }
            << QStringList { "a.ics e1 Ann@19800102" } << "remove a.ics if e1";
        QTest::newRow("sent and arrived, then changed here")
            << QStringList { "Anne@19800102" } << QStringList { "a.ics sending Ann@19800102" }
            << QStringList { "a.ics e1 Ann@19800102" } << "change a.ics if e1 to Anne@19800102";
        QTest::newRow("sent and never arrived")
            << QStringList { "Ann@19800102" } << QStringList { "a.ics sending Ann@19800102" }
            << QStringList() << "create Ann@19800102";
        QTest::newRow("sent and never arrived, then removed here")
            << QStringList() << QStringList { "a.ics sending Ann@19800102" } << QStringList()
            << QString();
        QTest::newRow("sent and never arrived, then changed here")
            << QStringList { "Anne@19800102" } << QStringList { "a.ics sending Ann@19800102" }
            << QStringList() << "create Anne@19800102";
        QTest::newRow("sent, and another object took its name")
            << QStringList { "Ann@19800102" } << QStringList { "a.ics sending Ann@19800102" }
            << QStringList { "a.ics e1 Bob@19900303 other" }
            << "+Bob@19900303; create Ann@19800102";
        QTest::newRow("sent, another object took its name, and alike made elsewhere")
            << QStringList { "Ann@19800102" } << QStringList { "a.ics sending Ann@19800102" }
            << QStringList { "a.ics e1 Ann@19800102 other" } << QString();
        // The same for a change.
        QTest::newRow("change sent and arrived")
            << QStringList { "Anne@19800102" }
            << QStringList { "a.ics e1 Ann@19800102>Anne@19800102" }
            << QStringList { "a.ics e2 Anne@19800102" } << QString();
        QTest::newRow("change sent and arrived, then removed here")
            << QStringList() << QStringList { "a.ics e1 Ann@19800102>Anne@19800102" }
            << QStringList { "a.ics e2 Anne@19800102" } << "remove a.ics if e2";
        QTest::newRow("change sent and arrived, then changed again here")
            << QStringList { "Annie@19800102" }
            << QStringList { "a.ics e1 Ann@19800102>Anne@19800102" }
            << QStringList { "a.ics e2 Anne@19800102" } << "change a.ics if e2 to Annie@19800102";
        QTest::newRow("change sent and arrived, then changed back here")
            << QStringList { "Ann@19800102" }
            << QStringList { "a.ics e1 Ann@19800102>Anne@19800102" }
            << QStringList { "a.ics e2 Anne@19800102" } << "change a.ics if e2 to Ann@19800102";
        QTest::newRow("change sent and never arrived")
            << QStringList { "Anne@19800102" }
            << QStringList { "a.ics e1 Ann@19800102>Anne@19800102" } << QStringList { "a.ics e1" }
            << "change a.ics if e1 to Anne@19800102";
        QTest::newRow("change sent and never arrived, then removed here")
            << QStringList() << QStringList { "a.ics e1 Ann@19800102>Anne@19800102" }
            << QStringList { "a.ics e1" } << "remove a.ics if e1";
        QTest::newRow("change sent, and changed there otherwise")
            << QStringList { "Anne@19800102" }
            << QStringList { "a.ics e1 Ann@19800102>Anne@19800102" }
            << QStringList { "a.ics e2 Annie@19800102" }
            << "+Annie@19800102; create Anne@19800102; conflicts 1";
        QTest::newRow("lost state matches by content")
            << QStringList { "Ann@19800102", "Bob@19900303" } << QStringList()
            << QStringList { "a.ics e1 Ann@19800102", "b.ics e1 Bob@19900303" } << QString();
        QTest::newRow("first sync, what the server could not hold still matches")
            << QStringList { " Bob @19900303" } << QStringList()
            << QStringList { "b.ics e1 Bob@19900303" } << QString();
        // A calendar that imported the export: its objects carry the export's UIDs.
        QTest::newRow("first sync, the export of a year-unknown event without its marker")
            << QStringList { "Old@16040517" } << QStringList()
            << QStringList { "o.ics e1 Old@20000517 =Old@16040517" } << QString();
        QTest::newRow("first sync, the export of a year-unknown event with its marker")
            << QStringList { "Old@16040517" } << QStringList()
            << QStringList { "o.ics e1 Old@16040517 =Old@16040517" } << QString();
        QTest::newRow("first sync, the stand-in year under another UID is another event")
            << QStringList { "Old@16040517" } << QStringList()
            << QStringList { "o.ics e1 Old@20000517" } << "+Old@20000517; create Old@16040517";
        QTest::newRow("first sync, year unknown and the stand-in year each by its UID")
            << QStringList { "Old@16040517", "Old@20000517" } << QStringList()
            << QStringList { "a.ics e1 Old@20000517 =Old@16040517",
                   "b.ics e1 Old@20000517 =Old@20000517" }
            << QString();
        QTest::newRow("year-unknown marker dropped there is no change")
            << QStringList { "Old@16040517" } << QStringList { "o.ics e1 Old@16040517" }
            << QStringList { "o.ics e2 Old@20000517" } << QString();
        QTest::newRow("year unknown and 29 February")
            << QStringList { "Leap@20000229", "Old@16040517" } << QStringList()
            << QStringList { "l.ics e1 Leap@20000229" } << "create Old@16040517";
    }

    void plan()
    {
        QFETCH(QStringList, here);
        QFETCH(QStringList, state);
        QFETCH(QStringList, server);
        QFETCH(QString, expected);
        const SyncPlan plan = PlanSync(hereOf(here), serverOf(server), stateOf(state), Collection);
        QCOMPARE(outcomeOf(plan), expected);
    }

    // The state after the plan, with each step confirmed, plans nothing more.
    void planConverges_data() { plan_data(); }
    // Carries the plan out by hand: changes here on a copy of the list, server steps on a copy of
    // the state and on a made-up listing. The second plan may still report conflicts or objects
    // left alone, but no more changes on either side.
    void planConverges()
    {
        QFETCH(QStringList, here);
        QFETCH(QStringList, state);
        QFETCH(QStringList, server);
        SyncPlan plan = PlanSync(hereOf(here), serverOf(server), stateOf(state), Collection);
        EventList after = hereOf(here);
        for (const PlannedEvent &event : plan.removeHere) {
            for (int i = 0; i < after.Count(); ++i) {
                if (after.Description(i) == event.description
                    && after.Item(i).GetDate() == event.date) {
                    // Takes out one match and stops, so that of two equal events one stays.
                    after.Delete(i);
                    break;
                }
            }
        }
        for (const PlannedEvent &event : plan.addHere) {
            after.Insert(event.description, TavioItem(event.date));
        }
        // The plan's state is the one before the server steps, so the loop below enters the result
        // of each as if the server had confirmed it.
        SyncState next = plan.state;
        std::vector<ServerObject> objects;
        // Lists each object by href and ETag without content, so the second plan has to recognise
        // it as unchanged from those alone.
        for (const StateEntry &entry : std::as_const(next.entries)) {
            objects.push_back({ entry.href, entry.etag, std::nullopt });
        }
        for (const ServerStep &step : plan.steps) {
            // The object has to leave both the state and the listing. Left in just one of them, it
            // would look like a removal or an addition made on the server.
            if (step.kind == ServerStep::Remove) {
                next.entries.remove(step.href);
                std::erase_if(objects, [&](const ServerObject &o) { return o.href == step.href; });
                continue;
            }
            // Stands for the server's answer to a create or a change: a new ETag and no change
            // left open. The listing below gets the same ETag, or the object would look changed
            // again.
            StateEntry entry { step.href, QStringLiteral("new"), step.uid, true,
                step.event.description, step.event.date, {} };
            next.entries.insert(step.href, entry);
            // For a change this drops the old version, so the listing does not name one href
            // twice; for a create it normally finds nothing.
            std::erase_if(objects, [&](const ServerObject &o) { return o.href == step.href; });
            objects.push_back({ step.href, QStringLiteral("new"), std::nullopt });
        }
        const SyncPlan again = PlanSync(after, objects, next, Collection);
        QVERIFY2(again.steps.empty() && again.addHere.empty() && again.removeHere.empty(),
            qPrintable(outcomeOf(again)));
    }

    // An object that could not be read this time settles nothing: what was sent stays in the
    // state for a later sync.
    void sentButNotReadStaysSent()
    {
        // Both objects have an ETag the state does not know, e2 and e3, and no content. They were
        // written, but by whom cannot be told.
        const SyncState state
            = stateOf({ "a.ics e1 Ann@19800102>Anne@19800102", "b.ics sending Bob@19900303" });
        const SyncPlan plan = PlanSync(hereOf({ "Anne@19800102", "Bob@19900303" }),
            serverOf({ "a.ics e2", "b.ics e3" }), state, Collection);
        QCOMPARE(outcomeOf(plan), QString());
        // Compares whole entries, so the sent change and the unconfirmed mark have to come through
        // as they were, old ETags included.
        QCOMPARE(plan.state.entries, state.entries);
    }

    void massRemoval_data()
    {
        QTest::addColumn<int>("gone");
        QTest::addColumn<int>("seen");
        QTest::addColumn<bool>("mass");
        QTest::newRow("none seen") << 0 << 0 << false;
        QTest::newRow("none gone") << 0 << 10 << false;
        QTest::newRow("all of one") << 1 << 1 << true;
        QTest::newRow("all of five") << 5 << 5 << true;
        QTest::newRow("three of four, not more than five") << 3 << 4 << false;
        QTest::newRow("five of six, not more than five") << 5 << 6 << false;
        QTest::newRow("half of ten") << 5 << 10 << false;
        QTest::newRow("more than half of ten") << 6 << 10 << true;
        QTest::newRow("half of twelve") << 6 << 12 << false;
        QTest::newRow("more than half of eleven") << 6 << 11 << true;
    }

    void massRemoval()
    {
        QFETCH(int, gone);
        QFETCH(int, seen);
        QFETCH(bool, mass);
        QCOMPARE(IsMassRemoval(gone, seen), mass);
    }

    void guardedPlan_data()
    {
        QTest::addColumn<QStringList>("here");
        QTest::addColumn<QStringList>("state");
        QTest::addColumn<QStringList>("heldBefore");
        QTest::addColumn<QStringList>("server");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("held"); // "count of seen: names held", or empty

        const QStringList none;
        QStringList all;
        for (int i = 0; i < 7; ++i) {
            all.append(QStringLiteral("e%1.ics").arg(i));
        }
        QStringList removedAll;
        QStringList createdAll;
        for (const QString &event : numberedHere(7)) {
            removedAll.append(u'-' + event);
            createdAll.append(QStringLiteral("create ") + event);
        }
        QTest::newRow("all gone there: held") << numberedHere(7) << numbered(7) << none << none
                                              << false << QString() << "7 of 7: " + all.join(u' ');
        QTest::newRow("all gone there, allowed")
            << numberedHere(7) << numbered(7) << none << none << true
            << removedAll.join(QStringLiteral("; ")) << QString();
        QTest::newRow("six of ten gone there: held")
            << numberedHere(10) << numbered(10) << none << numberedListed(4, 6) << false
            << QString() << "6 of 10: e0.ics e1.ics e2.ics e3.ics e4.ics e5.ics";
        QTest::newRow("five of ten gone there: taken")
            << numberedHere(10) << numbered(10) << none << numberedListed(5, 5) << false
            << "-E0@19800101; -E1@19800102; -E2@19800103; -E3@19800104; -E4@19800105" << QString();
        QTest::newRow("three of four gone there: taken")
            << numberedHere(4) << numbered(4) << none << numberedListed(1, 3) << false
            << "-E0@19800101; -E1@19800102; -E2@19800103" << QString();
        QTest::newRow("the only one gone there: held")
            << numberedHere(1) << numbered(1) << none << none << false << QString()
            << "1 of 1: e0.ics";
        QTest::newRow("what is left alone there is no event seen")
            << numberedHere(1) << numbered(1) + QStringList { "t.ics e1 !a-task" } << none
            << QStringList { "t.ics e1" } << false << QString() << "1 of 1: e0.ics";
        // Removed here since, and all gone there: a calendar made anew all the same.
        QTest::newRow("all gone there, some gone here too: the rest held")
            << numberedHere(5, 5) << numbered(10) << none << none << false << QString()
            << "5 of 10: e5.ics e6.ics e7.ics e8.ics e9.ics";
        QTest::newRow("all gone on both sides: nothing to hold")
            << none << numbered(7) << none << none << false << QString() << QString();
        QTest::newRow("held before, the same still gone: made anew")
            << numberedHere(7) << numbered(7) << all << none << false
            << createdAll.join(QStringLiteral("; ")) << QString();
        QTest::newRow("held before, some back there: the rest made anew")
            << numberedHere(7) << numbered(7) << all << numberedListed(1) << false
            << createdAll.mid(1).join(QStringLiteral("; ")) << QString();
        QTest::newRow("held before, more gone since: held again")
            << numberedHere(7) << numbered(7) << all.mid(0, 6) << none << false << QString()
            << "7 of 7: " + all.join(u' ');
        QTest::newRow("held before, all back there: nothing held")
            << numberedHere(7) << numbered(7) << all << numberedListed(7) << false << QString()
            << QString();
        QTest::newRow("held before, allowed")
            << numberedHere(7) << numbered(7) << all << none << true
            << removedAll.join(QStringLiteral("; ")) << QString();
    }

    void guardedPlan()
    {
        QFETCH(QStringList, here);
        QFETCH(QStringList, state);
        QFETCH(QStringList, heldBefore);
        QFETCH(QStringList, server);
        QFETCH(bool, allowed);
        QFETCH(QString, expected);
        QFETCH(QString, held);
        SyncState last = stateOf(state);
        last.syncToken = QStringLiteral("t1");
        for (const QString &name : std::as_const(heldBefore)) {
            last.heldRemovals.insert(Collection + name);
        }
        const SyncPlan plan = PlanGuardedSync(hereOf(here), serverOf(server), last, Collection,
            allowed ? MassRemoval::Allow : MassRemoval::Hold);
        QCOMPARE(outcomeOf(plan), expected);
        QCOMPARE(plan.held ? QStringLiteral("%1 of %2: %3")
                                 .arg(plan.held->count)
                                 .arg(plan.held->seen)
                                 .arg(namesOf(plan.state.heldRemovals))
                           : QString(),
            held);
        if (plan.held) {
            // Kept as it was, token and all, but for what it holds back now.
            SyncState kept = plan.state;
            kept.heldRemovals = last.heldRemovals;
            QCOMPARE(kept, last);
        } else {
            QVERIFY(plan.state.heldRemovals.isEmpty());
        }
    }

    // A change here is applied to the object as the server holds it, its text handed on where
    // this sync read it; the sync reads the others before it sends the change.
    void changeCarriesTheServersText()
    {
        const SyncState state = stateOf({ "a.ics e1 Ann@19800102", "b.ics e1 Bob@19900303" });
        std::vector<ServerObject> server = serverOf({ "a.ics e2 Ann@19800102", "b.ics e1" });
        server[0].text = "as read";
        const SyncPlan plan
            = PlanSync(hereOf({ "Anne@19800102", "Bobby@19900303" }), server, state, Collection);
        QCOMPARE(outcomeOf(plan),
            QStringLiteral(
                "change a.ics if e2 to Anne@19800102; change b.ics if e1 to Bobby@19900303"));
        for (const ServerStep &step : plan.steps) {
            QCOMPARE(step.serverText,
                step.href.endsWith(u"a.ics") ? QByteArray("as read") : QByteArray());
        }
    }

    // The number at the end of CalendarUid() starts at 0 and moves on when that UID is taken. A
    // second event with the same description and date thus gets 1, and an object of its own.
    void newObjectUidsAreDistinct()
    {
        const PlannedEvent event { QStringLiteral("Ann"), dayOf(QStringLiteral("19800102")) };
        const QString first = NewObjectUid(event, {});
        QCOMPARE(first, CalendarUid(event.description, event.date, 0));
        const QString second = NewObjectUid(event, { first });
        QVERIFY(second != first);
        QCOMPARE(second, CalendarUid(event.description, event.date, 1));
    }

    void readServerEvent_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<bool>("isEvent");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("description");

        QTest::newRow("yearly all-day")
            << objectText("19800102", "FREQ=YEARLY") << true << "19800102"
            << "Ann";
        QTest::newRow("agreeing BYMONTH and BYMONTHDAY")
            << objectText("19800102", "FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=2") << true << "19800102"
            << "Ann";
        QTest::newRow("BYMONTHDAY that disagrees")
            << objectText("19800102", "FREQ=YEARLY;BYMONTHDAY=3") << false << ""
            << "";
        QTest::newRow("29 February rule")
            << objectText("20000229", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1") << true << "20000229"
            << "Ann";
        QTest::newRow("interval 2")
            << objectText("19800102", "FREQ=YEARLY;INTERVAL=2") << false << ""
            << "";
        QTest::newRow("count") << objectText("19800102", "FREQ=YEARLY;COUNT=3") << false << ""
                               << "";
        QTest::newRow("until") << objectText("19800102", "FREQ=YEARLY;UNTIL=19900101") << false
                               << ""
                               << "";
        QTest::newRow("monthly") << objectText("19800102", "FREQ=MONTHLY") << false << ""
                                 << "";
        QTest::newRow("no rule") << objectText("19800102", {}) << false << ""
                                 << "";
        QTest::newRow("timed") << QByteArray(
            objectText("19800102", "FREQ=YEARLY")
                .replace("DTSTART;VALUE=DATE:19800102", "DTSTART:19800102T100000Z"))
                               << false << ""
                               << "";
        QTest::newRow("exception")
            << objectText("19800102", "FREQ=YEARLY", "RECURRENCE-ID;VALUE=DATE:19810102\r\n")
            << false << ""
            << "";
        QTest::newRow("task") << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:"
                                            "t\r\nSUMMARY:x\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")
                              << false << ""
                              << "";
        QTest::newRow("year unknown marker")
            << objectText("20000517", "FREQ=YEARLY", "X-ANNIVERSARIES-YEAR-UNKNOWN:TRUE\r\n")
            << true << "16040517"
            << "Ann";
        QTest::newRow("start year 2000 without marker")
            << objectText("20000517", "FREQ=YEARLY") << true << "20000517"
            << "Ann";
        QTest::newRow("transliterated summary")
            << objectText("19800102", "FREQ=YEARLY", {}, "\xC5\x81ukasz") << true << "19800102"
            << "Lukasz";
        QTest::newRow("tab and line feed in the summary")
            << objectText("19800102", "FREQ=YEARLY", {}, "Tab\there\\nnewline") << true
            << "19800102"
            << "Tab here newline";
        QTest::newRow("control characters and runs of spaces in the summary")
            << objectText("19800102", "FREQ=YEARLY", {}, "\\n Ann  \x1b Lee\\n") << true
            << "19800102"
            << "Ann Lee";
        QTest::newRow("summary trimmed as a description")
            << objectText("19800102", "FREQ=YEARLY", {}, " ...Ann's party! ") << true << "19800102"
            << "Ann's party";
        QTest::newRow("garbage") << QByteArray("not a calendar") << false << ""
                                 << "";
        QTest::newRow("no UID") << QByteArray(
            objectText("19800102", "FREQ=YEARLY").replace("UID:u1\r\n", ""))
                                << false << ""
                                << "";
        QTest::newRow("NUL inside")
            << QByteArray("BEGIN:VCALENDAR\0END:VCALENDAR", 29) << false << ""
            << "";
    }

    void readServerEvent()
    {
        QFETCH(QByteArray, object);
        QFETCH(bool, isEvent);
        QFETCH(QString, date);
        QFETCH(QString, description);
        const ServerEvent event = ReadServerEvent(object);
        QCOMPARE(event.isEvent, isEvent);
        if (isEvent) {
            QCOMPARE(dayText(event.date), date);
            QCOMPARE(event.description, description);
            // Whatever the server held, an accepted description must be one the file here can
            // store.
            QVERIFY(IsStorableDescription(event.description));
        } else {
            // A refusal has to say why; the reason is also what the state keeps for an object left
            // alone.
            QVERIFY(!event.reason.isEmpty());
        }
    }

    // An event here always has a description: an object without a title is none of them.
    void noTitle_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::newRow("empty SUMMARY") << objectText("19800102", "FREQ=YEARLY", {}, "");
        QTest::newRow("no SUMMARY")
            << QByteArray(objectText("19800102", "FREQ=YEARLY").replace("SUMMARY:Ann\r\n", ""));
        QTest::newRow("blank SUMMARY with a parameter") << QByteArray(
            objectText("19800102", "FREQ=YEARLY").replace("SUMMARY:Ann", "SUMMARY;LANGUAGE=en: "));
        QTest::newRow("SUMMARY of punctuation and a line feed")
            << objectText("19800102", "FREQ=YEARLY", {}, "?!\\n.");
    }

    void noTitle()
    {
        QFETCH(QByteArray, object);
        const ServerEvent event = ReadServerEvent(object);
        QVERIFY(!event.isEvent);
        QCOMPARE(event.reason, QStringLiteral("has no title"));
        QCOMPARE(event.uid, QStringLiteral("u1"));
    }

    // What goes up reads back as the same event.
    void objectRoundTrip_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("date");
        QTest::newRow("plain") << "Ann's birthday"
                               << "19800102";
        QTest::newRow("29 February") << "Leap"
                                     << "19960229";
        // Comes back as 1604 only through the marker the test asks for; without it, the start year
        // in the object would be taken as real.
        QTest::newRow("year unknown") << "Old"
                                      << "16040517";
        QTest::newRow("year unknown on 29 February") << "Old leap"
                                                     << "16040229";
        QTest::newRow("blank") << ""
                               << "19800102";
        QTest::newRow("accents") << "Zo\u00eb"
                                 << "19800102";
    }

    void objectRoundTrip()
    {
        QFETCH(QString, description);
        QFETCH(QString, date);
        const QByteArray object = BuildCalendarObject(
            QStringLiteral("uid-1"), description, dayOf(date), QDateTime::currentDateTimeUtc());
        const ServerEvent event = ReadServerEvent(object);
        if (AsReadBack(description).isEmpty()) {
            // Not sent (an object without a title is left alone).
            QCOMPARE(event.reason, QStringLiteral("has no title"));
            return;
        }
        QVERIFY2(event.isEvent, qPrintable(event.reason));
        QCOMPARE(event.uid, QStringLiteral("uid-1"));
        QCOMPARE(event.description, description);
        QCOMPARE(dayText(event.date), date);
    }

    // What goes up is the export's VEVENT of the same event, byte for byte.
    void objectIsTheExportsEvent_data() { objectRoundTrip_data(); }
    void objectIsTheExportsEvent()
    {
        QFETCH(QString, description);
        QFETCH(QString, date);
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        EventList one;
        one.Insert(description, TavioItem(dayOf(date)));
        const QByteArray exported = BuildCalendar(one, stamp).text;
        const QByteArray object = BuildCalendarObject(
            CalendarUid(description, dayOf(date), 0), description, dayOf(date), stamp);
        const auto vevent = [](const QByteArray &text) {
            const qsizetype from = text.indexOf("BEGIN:VEVENT");
            const qsizetype to = text.indexOf("END:VEVENT");
            return text.mid(from, to - from);
        };
        QVERIFY(!vevent(object).isEmpty());
        QCOMPARE(vevent(object), vevent(exported));
        // A calendar that imported the export holds what the sync would have sent.
        if (!AsReadBack(description).isEmpty()) {
            const QByteArray one = CalendarEventWriter::CalendarBegin() + vevent(exported)
                + "END:VEVENT\r\n" + CalendarEventWriter::CalendarEnd();
            const ServerEvent read = ReadServerEvent(one);
            QVERIFY2(read.isEvent, qPrintable(read.reason));
            QCOMPARE(dayText(read.date), date);
        }
    }

    // What a server cannot hold comes back changed; the comparison knows how.
    void asReadBack_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("control character") << "a\x01"
                                              "b"
                                           << "a?b";
        QTest::newRow("spaces around") << "  Bob \t"
                                       << "Bob";
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("line feed as a space") << "a\nb"
                                              << "a b";
        QTest::newRow("tab and spaces inside as one space") << "a\t  b"
                                                            << "a b";
        QTest::newRow("trimmed as a description") << "Bob!"
                                                  << "Bob";
    }

    // Checks the prediction by itself and then against a real trip through an object's text, so
    // that the two cannot drift apart.
    void asReadBack()
    {
        QFETCH(QString, description);
        QFETCH(QString, readBack);
        QCOMPARE(AsReadBack(description), readBack);
        const QByteArray object = BuildCalendarObject(QStringLiteral("u"), description,
            dayOf(QStringLiteral("19800102")), QDateTime::currentDateTimeUtc());
        QCOMPARE(ReadServerEvent(object).description, readBack);
    }

    void multistatus()
    {
        // Three responses: an object with one property found and one missing, an object that is
        // gone, and a calendar for tasks only. The CR is written as a character reference because
        // an XML parser turns a plain CR LF into a single LF.
        const QByteArray body = R"(<?xml version="1.0"?>
<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">
 <d:response><d:href>/c/a.ics</d:href>
  <d:propstat><d:prop><d:getetag>"e1"</d:getetag><c:calendar-data>BEGIN:VCALENDAR&#13;
END:VCALENDAR</c:calendar-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>
  <d:propstat><d:prop><d:displayname/></d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>
 </d:response>
 <d:response><d:href>/c/gone.ics</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>
 <d:response><d:href>/cal/</d:href><d:propstat><d:prop><d:displayname>Anniversaries</d:displayname>
  <d:resourcetype><d:collection/><c:calendar/></d:resourcetype>
  <c:supported-calendar-component-set><c:comp name="VTODO"/></c:supported-calendar-component-set>
  <d:current-user-principal><d:href>/p/</d:href></d:current-user-principal>
  </d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
 <d:sync-token>http://x/token/2</d:sync-token>
</d:multistatus>)";
        const Multistatus result = ReadMultistatus(body, QUrl(QStringLiteral("http://h:8/c/")));
        QCOMPARE(result.responses.size(), std::size_t(3));
        QCOMPARE(result.syncToken, QStringLiteral("http://x/token/2"));
        QCOMPARE(result.responses[0].href.toString(), QStringLiteral("http://h:8/c/a.ics"));
        // The quotes are part of an ETag in HTTP, and a condition sent to the server needs them.
        QCOMPARE(result.responses[0].etag, QStringLiteral("\"e1\""));
        QVERIFY(result.responses[0].hasCalendarData);
        QCOMPARE(result.responses[0].calendarData, QByteArray("BEGIN:VCALENDAR\r\nEND:VCALENDAR"));
        // This 404 stands on the response itself and concerns the object; the one in the first
        // response concerns a single property.
        QCOMPARE(result.responses[1].status, 404);
        QCOMPARE(result.responses[2].displayName, QStringLiteral("Anniversaries"));
        QVERIFY(result.responses[2].isCalendar);
        // Its component set names VTODO alone, so it is a calendar, but not one that events can go
        // to.
        QVERIFY(!result.responses[2].takesEvents);
        QCOMPARE(result.responses[2].principal.toString(), QStringLiteral("http://h:8/p/"));
    }

    void malformedMultistatus_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not XML") << QByteArray("<html><body>oops");
        // Well-formed and in the right namespace, so only the root's name is wrong.
        QTest::newRow("other root") << QByteArray("<a xmlns='DAV:'/>");
        // A truncated answer must not pass for a short list, as the objects missing from it would
        // look removed on the server.
        QTest::newRow("cut short")
            << QByteArray("<d:multistatus xmlns:d='DAV:'><d:response><d:href>x");
        // Each entity repeats the one before ten times: a is 10 letters long, b 100, and e already
        // 100,000. Expanding them would turn a small body into a huge text.
        QTest::newRow("entity bomb") << QByteArray(
            "<?xml version='1.0'?><!DOCTYPE m [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b "
            "'&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'><!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY "
            "d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'><!ENTITY e "
            "'&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'>]><multistatus "
            "xmlns='DAV:'>&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;</multistatus>");
    }

    void malformedMultistatus()
    {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(
            EDavFormatError, ReadMultistatus(body, QUrl(QStringLiteral("http://h/"))));
    }

    void stateFileRoundTrip()
    {
        QTemporaryDir dir;
        SyncStateFile file(dir.filePath(QStringLiteral("s/state")));
        SyncState state = stateOf({ "a.ics \"e1\" Ann\tx@19800102", "t.ics e2 !a-task" });
        state.syncToken = QStringLiteral("tok 1");
        file.save(state);
        StateEntry extra { Collection + "b.ics", "e3", "b", true, "Bob\nnew line",
            dayOf("16040229"), {} };
        file.recordEntry(extra);
        file.recordForget(Collection + "t.ics");
        StateEntry sending { Collection + "c.ics", {}, "c", true, "Cy", dayOf("20000101"), {},
            true };
        file.recordEntry(sending);
        const SyncState read = file.load();
        QCOMPARE(read.syncToken, state.syncToken);
        QCOMPARE(read.entries.size(), 3);
        QCOMPARE(read.entries.value(Collection + "c.ics"), sending);
        QVERIFY(!read.entries.value(Collection + "b.ics").unconfirmed);
        // Written compacted, an unconfirmed entry stays one.
        file.save(read);
        QCOMPARE(file.load(), read);
        // Confirmed by the record that follows.
        sending.unconfirmed = false;
        sending.etag = QStringLiteral("e4");
        file.recordEntry(sending);
        QCOMPARE(file.load().entries.value(Collection + "c.ics"), sending);
        // A change sent to an entry's object, kept when compacted, replaced by the next record.
        const SentChange change { QStringLiteral("Cy\tnew"), dayOf("20000229") };
        file.recordChanging(Collection + "c.ics", change);
        file.recordChanging(Collection + "gone.ics", change);
        SyncState changing = file.load();
        QCOMPARE(changing.entries.value(Collection + "c.ics").sentChange, change);
        QVERIFY(!changing.entries.contains(Collection + "gone.ics"));
        file.save(changing);
        QCOMPARE(file.load(), changing);
        file.recordEntry(sending);
        QCOMPARE(file.load().entries.value(Collection + "c.ics"), sending);
        // Removals held back, kept when compacted, replaced whole by the next record.
        const QSet<QString> held { Collection + "a.ics", Collection + "b c.ics" };
        file.recordHeldRemovals(held);
        SyncState holding = file.load();
        QCOMPARE(holding.heldRemovals, held);
        file.save(holding);
        QCOMPARE(file.load(), holding);
        file.recordHeldRemovals({ Collection + "c.ics" });
        QCOMPARE(file.load().heldRemovals, QSet<QString> { Collection + "c.ics" });
        file.recordHeldRemovals({});
        QVERIFY(file.load().heldRemovals.isEmpty());
        QCOMPARE(file.load().entries, holding.entries);
        QCOMPARE(read.entries.value(Collection + "a.ics").description, QStringLiteral("Ann\tx"));
        QCOMPARE(read.entries.value(Collection + "a.ics").etag, QStringLiteral("\"e1\""));
        QCOMPARE(
            read.entries.value(Collection + "b.ics").description, QStringLiteral("Bob\nnew line"));
        QCOMPARE(
            dayText(read.entries.value(Collection + "b.ics").date), QStringLiteral("16040229"));
    }

    // Damage is not reported as an error: load() gives an empty state, and the next sync matches
    // by content, as in "lost state matches by content".
    void stateFileDamaged_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("entries");
        QTest::newRow("missing header") << QByteArray("object\ta\te\tu\t19800102\tAnn\n") << 0;
        // The last record lacks its line end, as when a write is cut off, so only that one is
        // dropped.
        QTest::newRow("record cut short is ignored") << QByteArray(
            "anniversaries sync state 1\nobject\ta\te\tu\t19800102\tAnn\nobject\tb\te")
                                                     << 1;
        QTest::newRow("bad date") << QByteArray(
            "anniversaries sync state 1\nobject\ta\te\tu\t19801302\tAnn\n")
                                  << 0;
        QTest::newRow("unknown record") << QByteArray("anniversaries sync state 1\nwhat\n") << 0;
        // The object record is good in itself, yet nothing is loaded: a bad record with its line
        // end spoils the whole state, not just its own entry.
        QTest::newRow("change with a bad date") << QByteArray(
            "anniversaries sync state 1\nobject\ta\te\tu\t19800102\tAnn\nchanging\ta\t1980\tX\n")
                                                << 0;
    }

    void stateFileDamaged()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, entries);
        QTemporaryDir dir;
        QFile raw(dir.filePath(QStringLiteral("state")));
        QVERIFY(raw.open(QIODevice::WriteOnly));
        raw.write(content);
        // Brings the buffered bytes to disk before load() opens the same file.
        raw.close();
        QCOMPARE(SyncStateFile(raw.fileName()).load().entries.size(), entries);
    }

    void statePath_data()
    {
        QTest::addColumn<QByteArray>("stateHome");
        QTest::addColumn<QString>("directory");
        QTest::newRow("absolute") << QByteArray("/tmp/st") << "/tmp/st/anniversaries";
        // The XDG rules ask for an absolute path, so a relative one counts as unset.
        QTest::newRow("relative is ignored")
            << QByteArray("rel/st") << "/home/u/.local/state/anniversaries";
        QTest::newRow("unset") << QByteArray() << "/home/u/.local/state/anniversaries";
    }

    void statePath()
    {
        QFETCH(QByteArray, stateHome);
        QFETCH(QString, directory);
        // Fixed so that the fallback under .local/state has a known path.
        const test::ScopedEnv home("HOME", QByteArray("/home/u"));
        // An empty column means no variable at all, not one with an empty value.
        const test::ScopedEnv state(
            "XDG_STATE_HOME", stateHome.isEmpty() ? std::nullopt : std::optional(stateHome));
        const QString path = SyncStatePath(QStringLiteral("/d/tavio.dat"), Collection);
        QCOMPARE(QFileInfo(path).absolutePath(), directory);
        // The path depends on both the data file and the collection. With a shared state, the
        // events of one would look removed in the other.
        QVERIFY(path != SyncStatePath(QStringLiteral("/d/other.dat"), Collection));
        QVERIFY(path != SyncStatePath(QStringLiteral("/d/tavio.dat"), Collection + "x/"));
    }
};

// A core application without a display is enough, as nothing here uses widgets.
QTEST_GUILESS_MAIN(SyncPlanTest)
#include "tst_syncplan.moc"
