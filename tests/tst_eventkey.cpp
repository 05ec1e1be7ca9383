/*
 * Checks that an event stored under a day number that is not whole is still taken for the same
 * event when something else names it by its whole day. The data-driven tests share the table of
 * storedDays(), which pairs a stored number with the day it is read as. Each puts one event into a
 * list or data file under the stored number and sends the whole day through one path:
 * EventChanges, PlanImport, PlanSync, EventStore or SyncAddressBook. It then counts what is left,
 * two meaning that the numbers were taken for two events. The address book test alone keeps state
 * between rows.
 */
#include "core/contactimport.h"
#include "core/dates.h"
#include "core/eventchanges.h"
#include "core/events.h"
#include "core/eventstore.h"
#include "core/vcard.h"
#include "support/DavServers.h"
#include "support/TestEnvironment.h"
#include "sync/AddressBookSync.h"
#include "sync/DavClient.h"
#include "sync/ServerEvent.h"
#include "sync/SyncPlan.h"
#include "sync/SyncState.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <bit>
#include <memory>

using namespace tavio;
using namespace tavio::sync;
using namespace tavio::test;

namespace {

// Half a millisecond as a fraction of a day: the margin by which a stored day number is read.
constexpr double HalfMillisecond = 1.0 / 172800000.0;

// PlanSync gets this as the collection, and the object's href starts with it. PlanSync is handed
// no client, so nothing has to listen at the address.
const QString Collection = QStringLiteral("http://127.0.0.1/c/");

// Only the text is compared, not the date, so a second copy of an event on a slightly different
// day number counts as two.
int countOf(const EventList &list, const QString &description)
{
    int count = 0;
    for (int i = 0; i < list.Count(); ++i) {
        count += list.Description(i) == description ? 1 : 0;
    }
    return count;
}

// The date goes in unrounded, so a fraction such as 0.3 of a day reaches the code under test.
EventList listOf(const QString &description, DayNumber date)
{
    EventList list;
    list.Insert(description, TavioItem(date));
    return list;
}

// The HTTP status of `verb` on `url`, sent as a phone's address book app would.
int send(const QByteArray &verb, const QUrl &url, const QByteArray &body = {},
    const QByteArray &contentType = {})
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    if (!contentType.isEmpty()) {
        request.setRawHeader("Content-Type", contentType);
    }
    request.setRawHeader("Depth", "0");
    // The same account as the DavClient in addressBookSyncMeetsTheEventStored uses, so both see
    // the same books.
    request.setRawHeader("Authorization", "Basic " + QByteArray("alice:phone").toBase64());
    QNetworkReply *reply = network.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Blocks until the reply is finished. That signal is delivered from the event loop, so
    // connecting after the request was sent does not miss it.
    loop.exec();
    // Without any HTTP response the attribute is invalid and toInt() gives 0, which matches no
    // status a caller expects.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

// The stored day numbers a data file may hold for one day, and that day as a card, a calendar
// or another program gives it: whole.
void storedDays()
{
    // QFETCH looks the columns up by these names, so a renamed column has to be renamed in each
    // test too.
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("whole");
    const DayNumber n = EncodeDayNumber(1990, 5, 1);
    const DayNumber last = EncodeDayNumber(9999, 12, 31);
    // 1e-9 of a day is about 0.09 milliseconds, well inside the margin, so this reads as day n.
    QTest::newRow("a hair under the day") << n - 1e-9 << n;
    QTest::newRow("the day itself") << n << n;
    QTest::newRow("into the day") << n + 0.3 << n;
    QTest::newRow("late in the day") << n + 0.999 << n;
    // 0.8 of half a millisecond leaves the number 0.4 ms short of 2 May, which reads as 2 May. The
    // next row, 0.6 ms short, still reads as 1 May.
    QTest::newRow("within half a millisecond of the next day")
        << n + 1 - 0.8 * HalfMillisecond << n + 1;
    QTest::newRow("beyond half a millisecond of the next day")
        << n + 1 - 1.2 * HalfMillisecond << n;
    QTest::newRow("day 1") << 1.0 << 1.0;
    QTest::newRow("a hair under day 1") << 1.0 - 1e-9 << 1.0;
    QTest::newRow("into day 1") << 1.3 << 1.0;
    // The rows for this day go no higher than last + 0.3, so none rounds up into year 10000, which
    // the four-digit BDAY of the address book test could not express.
    QTest::newRow("the last day") << last << last;
    QTest::newRow("a hair under the last day") << last - 1e-9 << last;
    QTest::newRow("into the last day") << last + 0.3 << last;
}

} // namespace

class TestEventKey : public QObject
{
    Q_OBJECT

    // One server for every row, started by the first that needs it.
    std::unique_ptr<Radicale> m_server;
    // Counted up before use, so the books are book-1, book-2 and so on. The server outlives the
    // row, and a name used twice would not be answered 201 Created.
    int m_books = 0;

private slots:
    // Runs before the tests, and if it fails none of them is run: rows that disagree with
    // DecodeDayNumber would prove nothing.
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
        // Both changes name the whole day. If the removal missed a record stored at, say, n + 0.3,
        // the addition would leave two.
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
        // Only Bob may come out as a difference. Were Ann's two numbers taken for a change, she
        // would be removed and added again, and her stored bits would be lost.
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
        // Made by the same function and put into the list as it is, so the date is all that could
        // keep the two events apart.
        found.description = ContactEventDescription(found.name, found.kind);
        found.line = 3;
        EventList list = listOf(found.description, stored);
        const std::vector<ImportRow> rows = PlanImport(list, { found });
        QCOMPARE(rows.size(), std::size_t(1));
        QVERIFY(rows[0].duplicate);
        // A row marked as a duplicate has to be passed over here, not just reported.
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
        // The empty SyncState remembers no earlier pairing, so the event and the server's object
        // can be matched by their contents alone.
        const SyncPlan plan = PlanSync(listOf(ann, stored), { object }, SyncState(), Collection);
        QVERIFY(plan.addHere.empty());
        QVERIFY(plan.removeHere.empty());
        // Steps of other kinds are allowed. A Create would put a second copy of the event on the
        // server.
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
        // The store holds the number as loaded, so this removal has to find its event across the
        // difference. If it did not, both names would be on disk.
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
        // Both load before either writes, so `mine` knows nothing of Bob when it applies its
        // changes.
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
        // Shows that the merge was really taken; without it the counts below could come from a
        // plain overwrite.
        QVERIFY(outcome.mergedChangesFromElsewhere);
        EventList onDisk;
        LoadList(onDisk, DataFileName);
        QCOMPARE(onDisk.Count(), 2);
        QCOMPARE(countOf(onDisk, ann), 1);
        QCOMPARE(countOf(onDisk, bob), 1);
        QCOMPARE(countOf(mine.events(), ann), 1);
    }

    void addressBookSyncMeetsTheEventStored_data() { storedDays(); }
    void addressBookSyncMeetsTheEventStored()
    {
        QFETCH(double, stored);
        QFETCH(double, whole);
        // Kept in a member, so later rows reuse the running server and skip the first request for
        // the user's own collection.
        if (!m_server) {
            m_server = std::make_unique<Radicale>();
            QCOMPARE(
                send("PROPFIND", m_server->url().resolved(QUrl(QStringLiteral("alice/")))), 207);
        }
        const ScopedWorkspace workspace;
        // An address book of its own for each row.
        const QUrl book
            = m_server->url().resolved(QUrl(QStringLiteral("alice/book-%1/").arg(++m_books)));
        // The resource type in the body makes this an address book and not a plain collection.
        QCOMPARE(send("MKCOL", book,
                     "<D:mkcol xmlns:D=\"DAV:\" xmlns:A=\"urn:ietf:params:xml:ns:carddav\">"
                     "<D:set><D:prop><D:resourcetype><D:collection/><A:addressbook/>"
                     "</D:resourcetype></D:prop></D:set></D:mkcol>",
                     "application/xml"),
            201);
        const DecodedDate day = DecodeDayNumber(whole);
        // Padded with zeros to the form BDAY needs: 1 May 1990 gives 1990-05-01.
        const QByteArray bday = QStringLiteral("%1-%2-%3")
                                    .arg(day.year, 4, 10, QLatin1Char('0'))
                                    .arg(day.month, 2, 10, QLatin1Char('0'))
                                    .arg(day.day, 2, 10, QLatin1Char('0'))
                                    .toLatin1();
        const QUrl card = book.resolved(QUrl(QStringLiteral("ann.vcf")));
        QCOMPARE(send("PUT", card,
                     "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
                     "BDAY:"
                         + bday + "\r\nEND:VCARD\r\n",
                     "text/vcard; charset=utf-8"),
            201);
        // Built from the card's FN, so the list's text equals the one the sync derives and only
        // the day number can differ.
        const QString birthday
            = ContactEventDescription(QStringLiteral("Ann Lee"), ContactEventKind::Birthday);
        SaveList(listOf(birthday, stored), DataFileName);
        DavClient client({ QStringLiteral("alice"), QStringLiteral("phone"), {}, 30 });
        // Both runs get the same name, so the second can tell a card that has gone from an event
        // the book never had.
        const QString state = QStringLiteral("state/book");

        // The card's birthday is the one the list holds: nothing added, the record untouched.
        const ContactsReport first = SyncAddressBook(client, book, DataFileName, state);
        QCOMPARE(first.added, 0);
        EventList onDisk;
        LoadList(onDisk, DataFileName);
        QCOMPARE(onDisk.Count(), 1);
        QCOMPARE(std::bit_cast<quint64>(onDisk.Item(0).GetDate()), std::bit_cast<quint64>(stored));

        // Gone from the address book and unchanged here, it goes.
        const int deleted = send("DELETE", card);
        QVERIFY2(deleted == 200 || deleted == 204, qPrintable(QString::number(deleted)));
        const ContactsReport second = SyncAddressBook(client, book, DataFileName, state);
        // Succeeds only if the first run tied the stored record to the card, although their
        // numbers differ.
        QCOMPARE(second.removed, 1);
        EventList after;
        LoadList(after, DataFileName);
        QCOMPARE(after.Count(), 0);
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
        // This list lacks Bob because `mine` never saw him, not because he was deleted, so the
        // merge has to keep him. Ann was moved to the same day by both sides and must not be
        // doubled.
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

// Supplies a QCoreApplication, which the event loop in send() needs, without asking for a display.
QTEST_GUILESS_MAIN(TestEventKey)
#include "tst_eventkey.moc"
