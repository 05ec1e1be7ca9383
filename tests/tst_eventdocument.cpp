#include "core/errors.h"
#include "core/eventdocument.h"
#include "core/settings.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace tavio;
using namespace tavio::test;

namespace {

DayNumber day(int year, int month, int d)
{
    return EncodeDayNumber(year, month, d);
}

using Events = QList<std::pair<QString, DayNumber>>;

EventList listOf(const Events &events)
{
    EventList list;
    for (const auto &[description, date] : events) {
        list.Insert(description, TavioItem(date));
    }
    return list;
}

Events eventsOf(const EventList &list)
{
    Events events;
    for (int i = 0; i < list.Count(); ++i) {
        events.append({ list.Description(i), list.Item(i).GetDate() });
    }
    return events;
}

// How long the tests wait for the document to notice a change it should not announce.
constexpr int Quiet = 400; // ms

} // namespace

class TestEventDocument : public QObject
{
    Q_OBJECT

private slots:
    void changesStayOnTopOfTheSavedEvents_data()
    {
        QTest::addColumn<Events>("saved");
        QTest::addColumn<Events>("added");
        QTest::addColumn<Events>("deleted");
        QTest::addColumn<Events>("expected");
        const Events ann { { "Ann", day(1990, 5, 1) } };
        const Events bob { { "Bob", day(1991, 6, 2) } };
        QTest::newRow("nothing pending") << ann + bob << Events {} << Events {} << ann + bob;
        QTest::newRow("an addition") << ann << bob << Events {} << ann + bob;
        QTest::newRow("a deletion") << ann + bob << Events {} << ann << bob;
        QTest::newRow("deleted meanwhile by another") << bob << Events {} << ann << bob;
        QTest::newRow("one of two equal events deleted")
            << ann + ann + bob << Events {} << ann << ann + bob;
        QTest::newRow("added twice, once saved meanwhile") << ann << ann << Events {} << ann + ann;
        QTest::newRow("same description, other date")
            << Events { { "Ann", day(1990, 5, 2) } } << Events {} << ann
            << Events { { "Ann", day(1990, 5, 2) } };
        QTest::newRow("added, then deleted again") << bob << ann << ann << bob;
    }

    void changesStayOnTopOfTheSavedEvents()
    {
        QFETCH(Events, saved);
        QFETCH(Events, added);
        QFETCH(Events, deleted);
        QFETCH(Events, expected);
        EventChanges changes;
        for (const auto &[description, date] : added) {
            changes.add(description, TavioItem(date));
        }
        for (const auto &[description, date] : deleted) {
            changes.remove(description, TavioItem(date));
        }
        QCOMPARE(eventsOf(changes.appliedTo(listOf(saved))), eventsOf(listOf(expected)));
    }

    void addedThenDeletedLeavesNoChange()
    {
        EventChanges changes;
        changes.add(QStringLiteral("Ann"), TavioItem(day(1990, 5, 1)));
        QVERIFY(!changes.isEmpty());
        changes.remove(QStringLiteral("Ann"), TavioItem(day(1990, 5, 1)));
        QVERIFY(changes.isEmpty());
    }

    void loadAnnouncesPeriodThenEventsOnce()
    {
        const ScopedWorkspace workspace;
        SaveList(listOf({ { "Ann", day(1990, 5, 1) } }), DataFileName);
        SavePeriod(14);
        EventDocument document;
        QStringList heard;
        connect(&document, &EventDocument::periodChanged, this,
            [&](int days) { heard.append(QStringLiteral("period %1").arg(days)); });
        connect(&document, &EventDocument::eventsChanged, this,
            [&] { heard.append(QStringLiteral("%1 events").arg(document.events().Count())); });
        document.load();
        document.load();
        QCOMPARE(heard, (QStringList { "period 14", "1 events" }));
        QCOMPARE(document.period(), 14);
    }

    void failedLoadAnnouncesWhatWasRead()
    {
        const ScopedWorkspace workspace;
        SaveList(listOf({ { "Ann", day(1990, 5, 1) } }), DataFileName);
        QFile file(DataFileName);
        QVERIFY(file.open(QIODevice::Append));
        file.write(QByteArray(100, 'x'));
        file.close();
        EventDocument document;
        QSignalSpy events(&document, &EventDocument::eventsChanged);
        QVERIFY_THROWS_EXCEPTION(Exception, document.load());
        QCOMPARE(events.size(), 1);
        QCOMPARE(document.events().Count(), 1);
    }

    // Another program's save (it replaces the file) and an in-place rewrite both count at once.
    void anotherProgramsSaveIsReadAndAnnounced()
    {
        const ScopedWorkspace workspace;
        SaveList(listOf({ { "Ann", day(1990, 5, 1) } }), DataFileName);
        EventDocument document;
        document.load();
        QSignalSpy events(&document, &EventDocument::eventsChanged);

        EventStore other;
        other.loadEvents();
        other.saveEvents(listOf({ { "Ann", day(1990, 5, 1) }, { "Bob", day(1991, 6, 2) } }));
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(eventsOf(document.events()),
            (Events { { "Ann", day(1990, 5, 1) }, { "Bob", day(1991, 6, 2) } }));

        // The document's own save then merges nothing: it knows the file as it is.
        const SaveOutcome outcome = document.saveEvents(listOf(
            { { "Ann", day(1990, 5, 1) }, { "Bob", day(1991, 6, 2) }, { "Cy", day(1992, 7, 3) } }));
        QVERIFY(!outcome.mergedChangesFromElsewhere);
        QCOMPARE(events.size(), 2);
        // Nor does the watcher announce the document's own save once more.
        QTest::qWait(Quiet);
        QCOMPARE(events.size(), 2);
    }

    void fileCreatedByAnotherProgramIsRead()
    {
        const ScopedWorkspace workspace;
        EventDocument document;
        document.load();
        QCOMPARE(document.events().Count(), 0);
        QSignalSpy events(&document, &EventDocument::eventsChanged);
        SaveList(listOf({ { "Ann", day(1990, 5, 1) } }), DataFileName);
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(document.events().Count(), 1);
    }

    void otherFilesInTheFolderAnnounceNothing()
    {
        const ScopedWorkspace workspace;
        SaveList(listOf({ { "Ann", day(1990, 5, 1) } }), DataFileName);
        EventDocument document;
        document.load();
        QSignalSpy events(&document, &EventDocument::eventsChanged);
        QFile other(workspace.filePath(QStringLiteral("notes.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("hello");
        other.close();
        QTest::qWait(Quiet);
        QCOMPARE(events.size(), 0);
    }

    void unreadableChangeKeepsTheEvents()
    {
        const ScopedWorkspace workspace;
        SaveList(listOf({ { "Ann", day(1990, 5, 1) } }), DataFileName);
        EventDocument document;
        document.load();
        QSignalSpy events(&document, &EventDocument::eventsChanged);
        QFile file(DataFileName);
        QVERIFY(file.open(QIODevice::Append));
        file.write(QByteArray(100, 'x'));
        file.close();
        QTest::qWait(Quiet);
        QCOMPARE(events.size(), 0);
        QCOMPARE(document.events().Count(), 1);
    }

    void nothingIsWatchedBeforeTheLoad()
    {
        const ScopedWorkspace workspace;
        EventDocument document;
        QSignalSpy events(&document, &EventDocument::eventsChanged);
        SaveList(listOf({ { "Ann", day(1990, 5, 1) } }), DataFileName);
        QTest::qWait(Quiet);
        QCOMPARE(events.size(), 0);
        QVERIFY(!document.reload());
    }
};

QTEST_GUILESS_MAIN(TestEventDocument)
#include "tst_eventdocument.moc"
