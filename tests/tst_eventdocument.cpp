/*
 * Checks how EventDocument loads, watches and saves the data file, together with the parts it
 * relies on. PreloadedEvents reads the file ahead, and the document or an EventStore takes that
 * result only if the file is still the one that was read; otherwise the load reads the file
 * itself. Many tests therefore load twice, once with a read ahead and once without, and expect the
 * same events, error and number of announcements. EventChanges is tested alone, as pending edits
 * replayed over a saved list. Tests of the watcher need the event loop, so they wait with
 * QTRY_COMPARE or qWait instead of checking at once.
 */
#include "core/errors.h"
#include "core/eventdocument.h"
#include "core/preloadedevents.h"
#include "core/safefile.h"
#include "core/settings.h"
#include "support/Days.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace tavio;
using namespace tavio::test;

namespace {

using Events = QList<std::pair<QString, DayNumber>>;

// Builds the list through Insert, so expected and actual events that both pass through here get
// the same ordering.
EventList listOf(const Events &events)
{
    EventList list;
    for (const auto &[description, date] : events) {
        list.Insert(description, TavioItem(date));
    }
    return list;
}

// Flattens a list into plain pairs that QCOMPARE can compare in one step, order included.
Events eventsOf(const EventList &list)
{
    Events events;
    for (int i = 0; i < list.Count(); ++i) {
        events.append({ list.Description(i), list.Item(i).GetDate() });
    }
    return events;
}

// What a document's load gives: the events and the message of the exception it threw, if any.
struct Loaded
{
    Events events;
    QString error;
    // Number of eventsChanged signals sent during the load itself.
    int announced = 0;
};

// Catches the exception instead of passing it on, because a failed load can still leave events
// behind and the tests compare those as well as the message.
Loaded loadedBy(EventDocument &document)
{
    Loaded loaded;
    QSignalSpy announced(&document, &EventDocument::eventsChanged);
    try {
        document.load();
    } catch (const Exception &error) {
        loaded.error = error.message();
    }
    loaded.events = eventsOf(document.events());
    loaded.announced = int(announced.size());
    return loaded;
}

// What a document without anything read ahead loads from the file as it is now.
Loaded loadedNow()
{
    // A new document each time, so nothing remembered from an earlier load can influence the
    // result used as the yardstick.
    EventDocument document;
    return loadedBy(document);
}

// Creates the file if there is none. QVERIFY returns only from this helper, so a failed open marks
// the test as failed but the caller runs on.
void appendBytes(const QByteArray &bytes)
{
    QFile file(DataFileName);
    QVERIFY(file.open(QIODevice::Append));
    file.write(bytes);
}

// How long the tests wait for the document to notice a change it should not announce.
constexpr int Quiet = 400; // ms

} // namespace

class TestEventDocument : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the events in the file now, the pending additions and deletions, and the list
    // that must result.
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
        // Deleting an event that is already gone has no effect and raises no error.
        QTest::newRow("deleted meanwhile by another") << bob << Events {} << ann << bob;
        // One deletion takes away one copy, not every event that matches.
        QTest::newRow("one of two equal events deleted")
            << ann + ann + bob << Events {} << ann << ann + bob;
        // An addition is not dropped because an equal event is already saved: both copies count,
        // so Ann ends up there twice.
        QTest::newRow("added twice, once saved meanwhile") << ann << ann << Events {} << ann + ann;
        // An event is matched by description and date together, so the Ann of 2 May survives the
        // deletion of the Ann of 1 May.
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
        // Additions go in before deletions; the last row depends on this order, since its deletion
        // has to meet the pending addition.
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
        // The removal cancels the pending addition instead of being kept as a deletion, which
        // would otherwise take away an equal event saved by someone else.
        changes.remove(QStringLiteral("Ann"), TavioItem(day(1990, 5, 1)));
        QVERIFY(changes.isEmpty());
    }

    void loadAnnouncesPeriodThenEventsOnce()
    {
        const ScopedWorkspace workspace;
        SaveList(listOf({ { "Ann", day(1990, 5, 1) } }), DataFileName);
        SavePeriod(14);
        EventDocument document;
        // Both signals write to one list, which makes their order visible; two separate spies
        // would only give counts.
        QStringList heard;
        connect(&document, &EventDocument::periodChanged, this,
            [&](int days) { heard.append(QStringLiteral("period %1").arg(days)); });
        // Reads the document from inside the signal, so the new events must already be in place
        // when it is sent.
        connect(&document, &EventDocument::eventsChanged, this,
            [&] { heard.append(QStringLiteral("%1 events").arg(document.events().Count())); });
        document.load();
        // The second load finds the same file and period and must stay silent.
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
        // A record is 264 bytes, so these 100 are the start of a second one: Ann is read whole,
        // then the load runs past the end of the file.
        file.write(QByteArray(100, 'x'));
        file.close();
        EventDocument document;
        QSignalSpy events(&document, &EventDocument::eventsChanged);
        QVERIFY_THROWS_EXCEPTION(Exception, document.load());
        // The exception does not suppress the announcement, so views still learn of the event that
        // was read.
        QCOMPARE(events.size(), 1);
        QCOMPARE(document.events().Count(), 1);
    }

    // A file of a megabyte and more is read ahead beside the module's load, one of a quarter of
    // that as the window shows, a smaller one by the load.
    void whenTheFileIsReadAhead_data()
    {
        using Moment = PreloadedEvents::Moment;
        QTest::addColumn<qint64>("records");
        QTest::addColumn<Moment>("moment");
        // A count of -1 means that no file is created at all, unlike 0, which creates an empty
        // one.
        QTest::newRow("no file") << qint64(-1) << Moment::Never;
        QTest::newRow("empty") << qint64(0) << Moment::Never;
        // The limit is 262,144 bytes: 992 records of 264 bytes make 261,888, just below it, and
        // 993 make 262,152.
        QTest::newRow("just under a quarter megabyte") << qint64(992) << Moment::Never;
        QTest::newRow("a quarter megabyte") << qint64(993) << Moment::BesideShow;
        // The next limit is 1,048,576 bytes: 3971 records make 1,048,344 and 3972 make 1,048,608.
        QTest::newRow("just under a megabyte") << qint64(3971) << Moment::BesideShow;
        QTest::newRow("a megabyte") << qint64(3972) << Moment::BesideLoad;
        QTest::newRow("100,000 events") << qint64(100000) << Moment::BesideLoad;
    }

    void whenTheFileIsReadAhead()
    {
        QFETCH(qint64, records);
        QFETCH(PreloadedEvents::Moment, moment);
        const ScopedWorkspace workspace;
        if (records >= 0) {
            QFile file(DataFileName);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Only the size is set and no events are written, so the rows differ in nothing but
            // the length of the file.
            QVERIFY(file.resize(records * 264)); // bytes a record
        }
        QCOMPARE(PreloadedEvents::WhenToReadAhead(DataFileName), moment);
    }

    // The events read ahead are the load's while the file is the one they were read from.
    void preloadedEventsAreTakenForTheSameFile()
    {
        const ScopedWorkspace workspace;
        SaveList(listOf({ { "Bob", day(1991, 6, 2) }, { "Ann", day(1990, 5, 1) } }), DataFileName);
        PreloadedEvents preloaded(DataFileName);
        // Waits until the read ahead is over, so that take() is tried on a finished result.
        preloaded.wait();
        EventStore store;
        QVERIFY(store.adoptEvents(preloaded.take()));
        QCOMPARE(eventsOf(store.events()), loadedNow().events);
        // The first take() handed the events over, so a second one finds nothing.
        QVERIFY(!preloaded.take());

        // No wait this time: the load has to cope with a read ahead that may still be running. The
        // object is declared before the document, which holds a pointer to it, and so is destroyed
        // after it.
        PreloadedEvents again(DataFileName);
        EventDocument document;
        document.setPreloaded(&again);
        const Loaded loaded = loadedBy(document);
        QCOMPARE(loaded.events, loadedNow().events);
        QCOMPARE(loaded.error, QString());
        QCOMPARE(loaded.announced, 1);
        // Taken by the load, which from then on watches the file as ever.
        QVERIFY(!again.take());
        SaveList(listOf({ { "Cy", day(1992, 7, 3) } }), DataFileName);
        // Polls while running the event loop, which the document's watcher needs to notice the
        // save.
        QTRY_COMPARE(eventsOf(document.events()), (Events { { "Cy", day(1992, 7, 3) } }));
    }

    // The reminders scanned ahead are the scan's own, in its order (equal dates included, which
    // the sort leaves in the order its exchanges give), for the period and day they were
    // scanned for, and only once; the events unchanged.
    void scannedRemindersAreTheScansOwn()
    {
        const ScopedWorkspace workspace;
        // Date format and today are fixed because the reminders compared below depend on both.
        const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
        const FixedToday today(day(1997, 3, 1));
        // A fixed seed gives the same events on each run, so a failure can be repeated.
        QRandomGenerator random(1997);
        std::vector<EventEntry> entries;
        // 3000 events over 365 days of the year put about eight on each day, so the order among
        // equal dates is really put to the test.
        for (int i = 0; i < 3000; ++i) {
            const int year = 1950 + int(random.bounded(60));
            // bounded(365) gives 0 to 364, so the date stays within its year, leap year or not.
            const DayNumber date = day(year, 1, 1) + random.bounded(365);
            entries.push_back(EventEntry {
                QStringLiteral("Event %1").arg(random.bounded(500)), TavioItem(date) });
        }
        EventList list;
        list.InsertAll(std::move(entries));
        SaveList(list, DataFileName);
        SavePeriod(200);

        PreloadedEvents preloaded(DataFileName);
        EventDocument document;
        document.setPreloaded(&preloaded);
        document.load();
        ReminderList expected;
        // The ordinary scan provides the expected reminders; it fills the list and returns the
        // caption.
        const QString caption = document.store().rebuildReminders(expected, 200);
        QCOMPARE(caption, QStringLiteral("Anniversaries: 200 days ahead"));
        // Makes sure there is plenty to compare, as two empty lists would also match.
        QVERIFY(expected.Count() > 1000);
        // A request for the wrong period gets nothing and also uses up the scan, so the correct
        // request on the next line comes away empty too.
        QVERIFY(!document.takeScannedReminders(199, day(1997, 3, 1)));
        QVERIFY(!document.takeScannedReminders(200, day(1997, 3, 1)));

        // Each attempt needs its own read ahead and document, since the scan can be asked for only
        // once.
        PreloadedEvents again(DataFileName);
        EventDocument second;
        second.setPreloaded(&again);
        second.load();
        // Right period but one day late: a scan made for 1 March must not serve 2 March.
        QVERIFY(!second.takeScannedReminders(200, day(1997, 3, 2)));

        PreloadedEvents third(DataFileName);
        EventDocument document3;
        document3.setPreloaded(&third);
        document3.load();
        const std::optional<ReminderList> scanned
            = document3.takeScannedReminders(200, day(1997, 3, 1));
        QVERIFY(scanned);
        // Checked before the loop, which uses the expected count to index both lists.
        QCOMPARE(scanned->Count(), expected.Count());
        for (int i = 0; i < expected.Count(); ++i) {
            QCOMPARE(scanned->Text(i), expected.Text(i));
            QCOMPARE(scanned->EventDate(i), expected.EventDate(i));
        }
        QVERIFY(!document3.takeScannedReminders(200, day(1997, 3, 1)));
    }

    // Nothing is scanned ahead for a date the scan would fail on: the window's own scan
    // reports it.
    void noScanAheadForADateThatDoesNotDecode()
    {
        const ScopedWorkspace workspace;
        const FixedToday today(day(1997, 3, 1));
        // A NaN is a date that cannot be decoded. It can still be saved and loaded, so both events
        // arrive and only the scan fails.
        SaveList(listOf({ { "Ann", day(1990, 5, 1) }, { "Bad", std::nan("") } }), DataFileName);
        SavePeriod(200);
        PreloadedEvents preloaded(DataFileName);
        EventDocument document;
        document.setPreloaded(&preloaded);
        document.load();
        QCOMPARE(document.events().Count(), 2);
        QVERIFY(!document.takeScannedReminders(200, day(1997, 3, 1)));
        ReminderList reminders;
        QVERIFY_THROWS_EXCEPTION(EConvertError, document.store().rebuildReminders(reminders, 200));
    }

    // A file changed after it was read ahead loads as it is when the load comes, with the same
    // events, message and announcement as a load that read nothing ahead.
    void fileChangedAfterThePreloadLoadsAsItIsNow_data()
    {
        // The text picks the branch that alters the file between the read ahead and the load.
        QTest::addColumn<QString>("change");
        QTest::newRow("replaced by a save") << "save";
        QTest::newRow("rewritten in place, same size") << "in place";
        QTest::newRow("cut short") << "cut short";
        QTest::newRow("removed") << "remove";
        QTest::newRow("created") << "create";
    }

    void fileChangedAfterThePreloadLoadsAsItIsNow()
    {
        QFETCH(QString, change);
        const ScopedWorkspace workspace;
        // In the "create" row the read ahead must find no file, so nothing is saved beforehand.
        if (change != u"create") {
            SaveList(
                listOf({ { "Ann", day(1990, 5, 1) }, { "Bob", day(1991, 6, 2) } }), DataFileName);
        }
        PreloadedEvents preloaded(DataFileName);
        // The change must come after the reading is done; without this wait the read ahead might
        // already see the new content.
        preloaded.wait();
        if (change == u"save" || change == u"create") {
            SaveList(listOf({ { "Cy", day(1992, 7, 3) } }), DataFileName);
        } else if (change == u"in place") {
            QFile file(DataFileName);
            // ReadWrite keeps the content, where WriteOnly alone would empty the file.
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The first record's description starts at offset 1. "Eve" is as long as "Ann", so the
            // file keeps its size and the record its date, and a check of size alone would miss
            // the change.
            QVERIFY(file.seek(1));
            file.write("Eve");
        } else if (change == u"cut short") {
            // Two records and 100 bytes make 628, which looks like a file of three records that
            // ends inside the third.
            appendBytes(QByteArray(100, 'x'));
        } else {
            QVERIFY(QFile::remove(DataFileName));
        }
        EventDocument document;
        document.setPreloaded(&preloaded);
        const Loaded loaded = loadedBy(document);
        // Loaded from the file in its changed state, so it tells what a plain load reports now,
        // error included.
        const Loaded expected = loadedNow();
        QCOMPARE(loaded.events, expected.events);
        QCOMPARE(loaded.error, expected.error);
        QCOMPARE(loaded.announced, expected.announced);
        if (change == u"in place") {
            QVERIFY(loaded.events.contains(std::pair(QStringLiteral("Eve"), day(1990, 5, 1))));
        }
        // The partial record is the only change that makes a load fail; a removed file is loaded
        // without an error.
        QCOMPARE(loaded.error.isEmpty(), change != u"cut short");
    }

    // A read ahead that failed or gave up leaves the load to read the file and report, as one
    // that read nothing ahead does.
    void failedPreloadLeavesTheLoadAsEver_data()
    {
        // The length of the tail also picks what is saved before it: nothing for 100 bytes, Ann
        // for one byte, Ann and Bob for none.
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<bool>("heldByAWriter");
        QTest::newRow("partial record only") << QByteArray(100, 'x') << false;
        QTest::newRow("whole record then partial") << QByteArray(1, 'x') << false;
        QTest::newRow("held by a writer while read ahead") << QByteArray() << true;
    }

    void failedPreloadLeavesTheLoadAsEver()
    {
        QFETCH(QByteArray, tail);
        QFETCH(bool, heldByAWriter);
        const ScopedWorkspace workspace;
        if (tail.size() == 1) {
            SaveList(listOf({ { "Ann", day(1990, 5, 1) } }), DataFileName);
        } else if (tail.isEmpty()) {
            SaveList(
                listOf({ { "Ann", day(1990, 5, 1) }, { "Bob", day(1991, 6, 2) } }), DataFileName);
        }
        appendBytes(tail);
        // Optional, so that the lock can be released midway: it covers the read ahead but not the
        // load.
        std::optional<FileLock> writer;
        if (heldByAWriter) {
            writer.emplace(DataFileName, FileLock::Kind::Exclusive);
        }
        PreloadedEvents preloaded(DataFileName);
        // The lock is still held here, so this returns only because the read ahead gives up
        // instead of waiting for the writer.
        preloaded.wait();
        // Must come before the load, which waits for a writer and would otherwise wait for this
        // very test.
        writer.reset();
        EventDocument document;
        document.setPreloaded(&preloaded);
        const Loaded loaded = loadedBy(document);
        const Loaded expected = loadedNow();
        QCOMPARE(loaded.events, expected.events);
        QCOMPARE(loaded.error, expected.error);
        // One announcement in each row, even where the load fails without reading a single event.
        QCOMPARE(loaded.announced, 1);
        QCOMPARE(loaded.error.isEmpty(), heldByAWriter);
        // Two events once the writer has let go, one where a whole record precedes the tail, none
        // where the file is only a partial record.
        QCOMPARE(loaded.events.size(), heldByAWriter ? 2 : tail.size() == 1 ? 1 : 0);
        if (!heldByAWriter) {
            QCOMPARE(loaded.error, EInOutError(EInOutError::ReadBeyondEnd).message());
        }
    }

    // A writer that holds the file when the load comes is waited for by the load, as ever:
    // what was read ahead is not taken meanwhile.
    void preloadIsNotTakenWhileAWriterHoldsTheFile()
    {
        const ScopedWorkspace workspace;
        SaveList(listOf({ { "Ann", day(1990, 5, 1) } }), DataFileName);
        PreloadedEvents preloaded(DataFileName);
        preloaded.wait();
        EventStore reader;
        // Taken after the read ahead has finished, so the events are there to take and the lock is
        // the only obstacle.
        const FileLock writer(DataFileName, FileLock::Kind::Exclusive);
        // Must refuse at once: the lock lasts until the end of this test, so waiting for it here
        // would never end.
        QVERIFY(!reader.adoptEvents(preloaded.take()));
        QCOMPARE(reader.events().Count(), 0);
    }

    // Another program's save (it replaces the file) and an in-place rewrite both count at once.
    void anotherProgramsSaveIsReadAndAnnounced()
    {
        const ScopedWorkspace workspace;
        SaveList(listOf({ { "Ann", day(1990, 5, 1) } }), DataFileName);
        EventDocument document;
        document.load();
        QSignalSpy events(&document, &EventDocument::eventsChanged);

        // A second store with its own view of the file plays the other program. It loads first, so
        // its save starts from the current content.
        EventStore other;
        other.loadEvents();
        other.saveEvents(listOf({ { "Ann", day(1990, 5, 1) }, { "Bob", day(1991, 6, 2) } }));
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(eventsOf(document.events()),
            (Events { { "Ann", day(1990, 5, 1) }, { "Bob", day(1991, 6, 2) } }));

        // The document's own save then merges nothing: it knows the file as it is.
        const SaveOutcome outcome = document.saveEvents(listOf(
            { { "Ann", day(1990, 5, 1) }, { "Bob", day(1991, 6, 2) }, { "Cy", day(1992, 7, 3) } }));
        // The reload made the other program's Bob part of what the document knows, so he does not
        // count as a change from elsewhere.
        QVERIFY(!outcome.mergedChangesFromElsewhere);
        // The document announces its own save before saveEvents returns, without the event loop.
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
        // A missing file loads as an empty list, not as an error, and its later creation is still
        // noticed.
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
        // Runs the event loop, so a wrong announcement would have time to arrive; an immediate
        // check would pass without proving anything.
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
        // 100 bytes of an unfinished record make the file fail to load in full.
        file.write(QByteArray(100, 'x'));
        file.close();
        QTest::qWait(Quiet);
        QCOMPARE(events.size(), 0);
        // Unlike a failed load(), which announces what it could read, a failed reload after a
        // change leaves the last good events in place and sends nothing.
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
        // Before the first load, reload() returns false even though a file is now there.
        QVERIFY(!document.reload());
    }
};

// Creates a QCoreApplication without a GUI, which is enough for the event loop the watcher and the
// waits need.
QTEST_GUILESS_MAIN(TestEventDocument)
#include "tst_eventdocument.moc"
