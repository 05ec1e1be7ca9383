#include "core/contactimport.h"
#include "core/dates.h"
#include "core/eventchanges.h"
#include "core/events.h"
#include "core/eventstore.h"
#include "core/vcard.h"
#include "support/TestEnvironment.h"
#include "sync/ServerEvent.h"
#include "sync/SyncPlan.h"
#include "sync/SyncState.h"

#include <QTest>

#include <bit>

using namespace tavio;
using namespace tavio::sync;
using namespace tavio::test;

namespace {

// Half a millisecond as a fraction of a day: the margin by which a stored day number is read.
constexpr double HalfMillisecond = 1.0 / 172800000.0;

const QString Collection = QStringLiteral("http://127.0.0.1/c/");

int countOf(const EventList &list, const QString &description)
{
    int count = 0;
    for (int i = 0; i < list.Count(); ++i) {
        count += list.Description(i) == description ? 1 : 0;
    }
    return count;
}

EventList listOf(const QString &description, DayNumber date)
{
    EventList list;
    list.Insert(description, TavioItem(date));
    return list;
}

// The stored day numbers a data file may hold for one day, and that day as a card, a calendar
// or another program gives it: whole.
void storedDays()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("whole");
    const DayNumber n = EncodeDayNumber(1990, 5, 1);
    const DayNumber last = EncodeDayNumber(9999, 12, 31);
    QTest::newRow("a hair under the day") << n - 1e-9 << n;
    QTest::newRow("the day itself") << n << n;
    QTest::newRow("into the day") << n + 0.3 << n;
    QTest::newRow("late in the day") << n + 0.999 << n;
    QTest::newRow("within half a millisecond of the next day")
        << n + 1 - 0.8 * HalfMillisecond << n + 1;
    QTest::newRow("beyond half a millisecond of the next day")
        << n + 1 - 1.2 * HalfMillisecond << n;
    QTest::newRow("day 1") << 1.0 << 1.0;
    QTest::newRow("a hair under day 1") << 1.0 - 1e-9 << 1.0;
    QTest::newRow("into day 1") << 1.3 << 1.0;
    QTest::newRow("the last day") << last << last;
    QTest::newRow("a hair under the last day") << last - 1e-9 << last;
    QTest::newRow("into the last day") << last + 0.3 << last;
}

} // namespace

class TestEventKey : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The table's whole days are the days the stored numbers are read as.
        QCOMPARE(DecodeDayNumber(1.0 - 1e-9).day, 1);
        QCOMPARE(DecodeDayNumber(EncodeDayNumber(1990, 5, 2) - 0.8 * HalfMillisecond).day, 2);
        QCOMPARE(DecodeDayNumber(EncodeDayNumber(1990, 5, 2) - 1.2 * HalfMillisecond).day, 1);
    }

    void documentReplacingAnEventKeepsOne_data() { storedDays(); }
    void documentReplacingAnEventKeepsOne()
    {
        QFETCH(double, stored);
        QFETCH(double, whole);
        const QString ann = QStringLiteral("Ann");
        EventChanges changes;
        changes.remove(ann, TavioItem(whole));
        changes.add(ann, TavioItem(whole));
        QCOMPARE(countOf(changes.appliedTo(listOf(ann, stored)), ann), 1);
    }

    void documentEditsLeaveTheStoredRecord_data() { storedDays(); }
    void documentEditsLeaveTheStoredRecord()
    {
        QFETCH(double, stored);
        QFETCH(double, whole);
        const QString ann = QStringLiteral("Ann");
        const QString bob = QStringLiteral("Bob");
        // The edited list holds the event on its whole day, and one added.
        EventList edited = listOf(ann, whole);
        edited.Insert(bob, TavioItem(whole));
        const EventChanges changes = EventChanges::between(listOf(ann, stored), edited);
        const EventList applied = changes.appliedTo(listOf(ann, stored));
        QCOMPARE(applied.Count(), 2);
        QCOMPARE(countOf(applied, ann), 1);
        // Unchanged, so the number as stored, to the bit.
        QCOMPARE(std::bit_cast<quint64>(applied.Item(0).GetDate()), std::bit_cast<quint64>(stored));
    }

    void importFindsTheEventStored_data() { storedDays(); }
    void importFindsTheEventStored()
    {
        QFETCH(double, stored);
        QFETCH(double, whole);
        ContactEvent found;
        found.name = QStringLiteral("Ann Lee");
        found.kind = ContactEventKind::Birthday;
        found.date = whole;
        found.description = ContactEventDescription(found.name, found.kind);
        found.line = 3;
        EventList list = listOf(found.description, stored);
        const std::vector<ImportRow> rows = PlanImport(list, { found });
        QCOMPARE(rows.size(), std::size_t(1));
        QVERIFY(rows[0].duplicate);
        ApplyImport(list, rows);
        QCOMPARE(countOf(list, found.description), 1);
    }

    void calendarPlanFindsTheEventStored_data() { storedDays(); }
    void calendarPlanFindsTheEventStored()
    {
        QFETCH(double, stored);
        QFETCH(double, whole);
        const QString ann = QStringLiteral("Ann");
        ServerObject object;
        object.href = Collection + QStringLiteral("ann.ics");
        object.etag = QStringLiteral("\"1\"");
        ServerEvent event;
        event.isEvent = true;
        event.uid = QStringLiteral("ann");
        event.summary = ann;
        event.description = ann;
        event.date = whole;
        object.content = event;
        const SyncPlan plan = PlanSync(listOf(ann, stored), { object }, SyncState(), Collection);
        QVERIFY(plan.addHere.empty());
        QVERIFY(plan.removeHere.empty());
        for (const ServerStep &step : plan.steps) {
            QVERIFY2(step.kind != ServerStep::Create, qPrintable(step.href));
        }
    }

    void calendarSaveMeetsTheEventStored_data() { storedDays(); }
    void calendarSaveMeetsTheEventStored()
    {
        QFETCH(double, stored);
        QFETCH(double, whole);
        const ScopedWorkspace workspace;
        const QString ann = QStringLiteral("Ann");
        const QString renamed = QStringLiteral("Ann Lee");
        SaveList(listOf(ann, stored), DataFileName);
        EventStore store;
        store.loadEvents();
        // The calendar renamed the event, which it holds on the whole day.
        SyncPlan plan;
        plan.removeHere.push_back({ ann, whole });
        plan.addHere.push_back({ renamed, whole });
        store.apply(ChangesHere(plan));
        EventList onDisk;
        LoadList(onDisk, DataFileName);
        QCOMPARE(onDisk.Count(), 1);
        QCOMPARE(countOf(onDisk, renamed), 1);
    }

    void storeAppliesOnTopOfAnotherWriter_data() { storedDays(); }
    void storeAppliesOnTopOfAnotherWriter()
    {
        QFETCH(double, stored);
        QFETCH(double, whole);
        const ScopedWorkspace workspace;
        const QString ann = QStringLiteral("Ann");
        const QString bob = QStringLiteral("Bob");
        SaveList(listOf(ann, stored), DataFileName);
        EventStore mine;
        EventStore other;
        mine.loadEvents();
        other.loadEvents();
        EventList others = listOf(ann, stored);
        others.Insert(bob, TavioItem(stored));
        other.saveEvents(others);
        // This side moves the event to its whole day: one event still, beside the other's.
        EventChanges changes;
        changes.remove(ann, TavioItem(whole));
        changes.add(ann, TavioItem(whole));
        const SaveOutcome outcome = mine.apply(changes);
        QVERIFY(outcome.mergedChangesFromElsewhere);
        EventList onDisk;
        LoadList(onDisk, DataFileName);
        QCOMPARE(onDisk.Count(), 2);
        QCOMPARE(countOf(onDisk, ann), 1);
        QCOMPARE(countOf(onDisk, bob), 1);
        QCOMPARE(countOf(mine.events(), ann), 1);
    }

    void mergeOfTwoWritersKeepsOne_data() { storedDays(); }
    void mergeOfTwoWritersKeepsOne()
    {
        QFETCH(double, stored);
        QFETCH(double, whole);
        const ScopedWorkspace workspace;
        const QString ann = QStringLiteral("Ann");
        const QString bob = QStringLiteral("Bob");
        SaveList(listOf(ann, stored), DataFileName);
        EventStore mine;
        EventStore other;
        mine.loadEvents();
        other.loadEvents();
        // The other writer stores the day whole and adds an event; this one, too, puts the
        // event on its whole day, and saves after it.
        EventList others = listOf(ann, whole);
        others.Insert(bob, TavioItem(whole));
        other.saveEvents(others);
        const SaveOutcome outcome = mine.saveEvents(listOf(ann, whole));
        QVERIFY(outcome.mergedChangesFromElsewhere);
        QCOMPARE(countOf(mine.events(), ann), 1);
        QCOMPARE(countOf(mine.events(), bob), 1);
        EventList onDisk;
        LoadList(onDisk, DataFileName);
        QCOMPARE(countOf(onDisk, ann), 1);
        QCOMPARE(countOf(onDisk, bob), 1);
    }
};

QTEST_GUILESS_MAIN(TestEventKey)
#include "tst_eventkey.moc"
