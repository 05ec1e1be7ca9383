/*
 * Tests how contact cards turn into calendar events and how a sync plan brings the events here in
 * line with the cards on a server. Scenarios are written as short texts, which the helpers turn
 * into event lists, stored states, listings and read cards; results are turned back into the same
 * texts and compared. The planning test follows a sync in order: choose the cards to fetch, plan
 * from what was fetched, apply the changes, then check events, counts and the new state. A second
 * test feeds raw vCard bytes to the reader and checks the entries and skips it gives.
 */
#include "core/dates.h"
#include "core/events.h"
#include "support/Days.h"
#include "sync/SyncPlan.h"

#include <QTest>

using namespace tavio;
using namespace tavio::sync;
using tavio::test::dayOf;
using tavio::test::dayText;

namespace {

// Differs from the "token-1" that stateOf stores, so the token check in plan() fails if the plan
// carries the old one over.
const QString Token = QStringLiteral("token-2");

// "Desc@YYYYMMDD", the day optionally off the whole day by a stored fraction: "+0.3", "-1e-9".
DayNumber dateOf(const QString &text)
{
    // indexOf gives -1 for a sign that is absent, so the larger index is the sign that is there.
    // In "19800412-1e-9" the first minus is at 8, ahead of the one in the exponent. An offset must
    // not mix both signs, as the later one would be taken.
    const qsizetype sign = std::max(text.indexOf(u'+'), text.indexOf(u'-'));
    if (sign < 0) {
        return dayOf(text);
    }
    return dayOf(text.left(sign)) + text.mid(sign).toDouble();
}

// Each text needs its "@", since the part after it is read without a check.
EventList hereOf(const QStringList &events)
{
    EventList list;
    for (const QString &text : events) {
        const QStringList parts = text.split(u'@');
        list.Insert(parts[0], TavioItem(dateOf(parts[1])));
    }
    return list;
}

// The reverse of hereOf, except that the order is lost. Rows that store a day with a fraction
// still expect the plain date in this text.
QStringList textsOf(const EventList &list)
{
    QStringList texts;
    for (int i = 0; i < list.Count(); ++i) {
        const EventEntry &entry = list.Entry(i);
        texts.append(entry.description + u'@' + dayText(entry.item.GetDate()));
    }
    // Sorting makes the comparison independent of the order the list keeps, so a row must write
    // its expected events sorted: "Ann@..." before "Bob@...".
    texts.sort();
    return texts;
}

// "b0=Desc@YYYYMMDD" for the card at `href`.
ContactEntry entryOf(const QString &href, const QString &text)
{
    const qsizetype equals = text.indexOf(u'=');
    const QStringList event = text.mid(equals + 1).split(u'@');
    // The key joins card and slot: "b0=Ann@19800412" at "/ab/1.vcf" gets "/ab/1.vcf#b0". A
    // description must hold neither "@" nor a space, because the callers split the words at spaces
    // first.
    return { href + u'#' + text.left(equals), event[0], dateOf(event[1]) };
}

// "href etag b0=Desc@YYYYMMDD a0=Desc@YYYYMMDD ...": a card the last read saw, with its events.
ContactState stateOf(const QStringList &cards)
{
    ContactState state;
    state.syncToken = QStringLiteral("token-1");
    for (const QString &text : cards) {
        const QStringList words = text.split(u' ');
        state.etags.insert(words[0], words[1]);
        // Words 0 and 1 are the href and the ETag, so events start at 2. A card with just those
        // two words is known but gives no events.
        for (qsizetype i = 2; i < words.size(); ++i) {
            const ContactEntry entry = entryOf(words[0], words[i]);
            state.entries[entry.key] = entry;
        }
    }
    return state;
}

// The server's listing as "href etag" texts: it says which cards exist and in which version, not
// what they hold.
QHash<QString, QString> listedOf(const QStringList &cards)
{
    QHash<QString, QString> listed;
    for (const QString &text : cards) {
        const QStringList words = text.split(u' ');
        listed.insert(words[0], words[1]);
    }
    return listed;
}

// "href etag b0=Desc@YYYYMMDD ..." as a card read again gives it; "href etag !" for one left out.
QHash<QString, ContactCard> cardsOf(const QStringList &cards)
{
    QHash<QString, ContactCard> read;
    for (const QString &text : cards) {
        const QStringList words = text.split(u' ');
        ContactCard card;
        card.etag = words[1];
        for (qsizetype i = 2; i < words.size(); ++i) {
            if (words[i] == u"!") {
                // A skipped card keeps its ETag but gets no entry. The rows check just how many
                // skips come out, so the kind and numbers set here are not compared.
                card.skipped.push_back({ ContactSkip::TooLarge, words[0], 0, {}, 1 << 20 });
            } else {
                card.entries.push_back(entryOf(words[0], words[i]));
            }
        }
        // A listed href that has no card in this hash stands for one that was gone by the time it
        // was fetched.
        read.insert(words[0], card);
    }
    return read;
}

// The state as stateOf writes it, cards in href order.
QStringList textsOf(const ContactState &state)
{
    QStringList hrefs = state.etags.keys();
    // The rows list cards by href, so the text must not depend on the order in which keys()
    // returns them.
    hrefs.sort();
    QStringList texts;
    for (const QString &href : std::as_const(hrefs)) {
        QString text = href + u' ' + state.etags.value(href);
        for (const auto &[key, entry] : state.entries) {
            // The "#" is part of the prefix so that one href does not also match a longer one that
            // starts the same way.
            if (key.startsWith(href + u'#')) {
                // Skips the href and the "#": for "/ab/1.vcf#b0" the href is 9 long, so the slot
                // "b0" starts at 10.
                text += u' ' + key.mid(href.size() + 1) + u'=' + entry.description + u'@'
                    + dayText(entry.date);
            }
        }
        texts.append(text);
    }
    return texts;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one named without it. A renamed test needs its data slot renamed too.
class TestContactsPlan : public QObject
{
    Q_OBJECT

private slots:
    // Each row streams its values in the order the columns are added here, and the types must
    // match. The first four columns are input, the rest what is expected.
    void plan_data()
    {
        QTest::addColumn<QStringList>("here");
        QTest::addColumn<QStringList>("state");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("cards"); // what the server gives of those fetched
        QTest::addColumn<QStringList>("fetched");
        QTest::addColumn<QStringList>("hereAfter");
        QTest::addColumn<QString>("counts"); // added/changed/removed
        QTest::addColumn<QStringList>("stateAfter");
        QTest::addColumn<int>("skipped");

        QTest::newRow("first sync adds")
            << QStringList {} << QStringList {} << QStringList { "/ab/1.vcf e1" }
            << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" } << QStringList { "/ab/1.vcf" }
            << QStringList { "Ann@19800412" } << "1/0/0"
            << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" } << 0;
        // The card's event is already here, so nothing is added, yet the state records it as the
        // card's from now on. Bob comes from no card and must stay untouched.
        QTest::newRow("first sync with the event here already")
            << QStringList { "Ann@19800412", "Bob@19700101" } << QStringList {}
            << QStringList { "/ab/1.vcf e1" } << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" }
            << QStringList { "/ab/1.vcf" } << QStringList { "Ann@19800412", "Bob@19700101" }
            << "0/0/0" << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" } << 0;
        // Equal ETags mean no fetch, so the card's entry in the new state can come only from the
        // last state.
        QTest::newRow("unchanged card not read again")
            << QStringList { "Ann@19800412" } << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" }
            << QStringList { "/ab/1.vcf e1" } << QStringList {} << QStringList {}
            << QStringList { "Ann@19800412" } << "0/0/0"
            << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" } << 0;
        // The slot b0 ties the old date to the new one, so the move from 12 to 13 April counts as
        // one change, not as a removal and an addition.
        QTest::newRow("changed there follows")
            << QStringList { "Ann@19800412", "Bob@19700101" }
            << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" } << QStringList { "/ab/1.vcf e2" }
            << QStringList { "/ab/1.vcf e2 b0=Ann@19800413" } << QStringList { "/ab/1.vcf" }
            << QStringList { "Ann@19800413", "Bob@19700101" } << "0/1/0"
            << QStringList { "/ab/1.vcf e2 b0=Ann@19800413" } << 0;
        // The event here, 1 May, no longer matches the 12 April last read, so it is left alone.
        // The state still moves on to 13 April, as it records what the card says and not what is
        // here.
        QTest::newRow("changed there, changed here: kept as here")
            << QStringList { "Ann@19800501" } << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" }
            << QStringList { "/ab/1.vcf e2" } << QStringList { "/ab/1.vcf e2 b0=Ann@19800413" }
            << QStringList { "/ab/1.vcf" } << QStringList { "Ann@19800501" } << "0/0/0"
            << QStringList { "/ab/1.vcf e2 b0=Ann@19800413" } << 0;
        QTest::newRow("removed there goes")
            << QStringList { "Ann@19800412", "Bob@19700101" }
            << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" } << QStringList {} << QStringList {}
            << QStringList {} << QStringList { "Bob@19700101" } << "0/0/1" << QStringList {} << 0;
        // An edited event outlives its card: 1 May differs from the recorded 12 April, so it is
        // not taken for the card's event, while the card leaves the state.
        QTest::newRow("removed there, changed here: stays")
            << QStringList { "Ann@19800501" } << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" }
            << QStringList {} << QStringList {} << QStringList {} << QStringList { "Ann@19800501" }
            << "0/0/0" << QStringList {} << 0;
        // The entry stays in the state although its event is gone. That record tells an event
        // deleted here from one never added.
        QTest::newRow("deleted here, card unchanged: not added again")
            << QStringList {} << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" }
            << QStringList { "/ab/1.vcf e1" } << QStringList {} << QStringList {} << QStringList {}
            << "0/0/0" << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" } << 0;
        // The new ETag forces a fetch, but b0 reads as before, so there is no change to follow and
        // the deletion here holds.
        QTest::newRow("deleted here, card read again alike: not added again")
            << QStringList {} << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" }
            << QStringList { "/ab/1.vcf e2" } << QStringList { "/ab/1.vcf e2 b0=Ann@19800412" }
            << QStringList { "/ab/1.vcf" } << QStringList {} << "0/0/0"
            << QStringList { "/ab/1.vcf e2 b0=Ann@19800412" } << 0;
        // Slot a0 is known and unchanged; a1 has no record in the last state, so just that one is
        // added.
        QTest::newRow("a card now gives a second date")
            << QStringList { "Wed@20000610" } << QStringList { "/ab/1.vcf e1 a0=Wed@20000610" }
            << QStringList { "/ab/1.vcf e2" }
            << QStringList { "/ab/1.vcf e2 a0=Wed@20000610 a1=Met@19950301" }
            << QStringList { "/ab/1.vcf" } << QStringList { "Met@19950301", "Wed@20000610" }
            << "1/0/0" << QStringList { "/ab/1.vcf e2 a0=Wed@20000610 a1=Met@19950301" } << 0;
        QTest::newRow("an anniversary and a birthday of one card")
            << QStringList {} << QStringList {} << QStringList { "/ab/1.vcf e1" }
            << QStringList { "/ab/1.vcf e1 a0=Wed@20000610 b0=Ann@19800412" }
            << QStringList { "/ab/1.vcf" } << QStringList { "Ann@19800412", "Wed@20000610" }
            << "2/0/0" << QStringList { "/ab/1.vcf e1 a0=Wed@20000610 b0=Ann@19800412" } << 0;
        // The card itself remains, but its slot a0 is missing from the new reading, so that event
        // goes while b0 stays.
        QTest::newRow("one date of a card dropped there")
            << QStringList { "Ann@19800412", "Wed@20000610" }
            << QStringList { "/ab/1.vcf e1 a0=Wed@20000610 b0=Ann@19800412" }
            << QStringList { "/ab/1.vcf e2" } << QStringList { "/ab/1.vcf e2 b0=Ann@19800412" }
            << QStringList { "/ab/1.vcf" } << QStringList { "Ann@19800412" } << "0/0/1"
            << QStringList { "/ab/1.vcf e2 b0=Ann@19800412" } << 0;
        // The href was asked for and came back without a card, which counts as removed: the event
        // goes and the ETag is not kept, even though the listing named e2.
        QTest::newRow("listed but gone when fetched")
            << QStringList { "Ann@19800412" } << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" }
            << QStringList { "/ab/1.vcf e2" } << QStringList {} << QStringList { "/ab/1.vcf" }
            << QStringList {} << "0/0/1" << QStringList {} << 0;
        // Keeping e1 with no entries makes the next listing with e1 match, so the skipped card is
        // not fetched again until it changes.
        QTest::newRow("new card skipped: kept, not read again")
            << QStringList {} << QStringList {} << QStringList { "/ab/1.vcf e1" }
            << QStringList { "/ab/1.vcf e1 !" } << QStringList { "/ab/1.vcf" } << QStringList {}
            << "0/0/0" << QStringList { "/ab/1.vcf e1" } << 1;
        // A skipped reading yields no entries, so the event from the earlier reading is removed as
        // if the card had dropped it.
        QTest::newRow("known card now skipped gives nothing")
            << QStringList { "Ann@19800412" } << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" }
            << QStringList { "/ab/1.vcf e2" } << QStringList { "/ab/1.vcf e2 !" }
            << QStringList { "/ab/1.vcf" } << QStringList {} << "0/0/1"
            << QStringList { "/ab/1.vcf e2" } << 1;
        // "?" is the same in state and listing, yet the card must be fetched: it does not count as
        // a match the way e1 against e1 does.
        QTest::newRow("a card with no ETag is read every time")
            << QStringList { "Ann@19800412" } << QStringList { "/ab/1.vcf ? b0=Ann@19800412" }
            << QStringList { "/ab/1.vcf ?" } << QStringList { "/ab/1.vcf ? b0=Ann@19800412" }
            << QStringList { "/ab/1.vcf" } << QStringList { "Ann@19800412" } << "0/0/0"
            << QStringList { "/ab/1.vcf ? b0=Ann@19800412" } << 0;
        // Both cards keep their own entry in the state, though they share the single event added
        // here.
        QTest::newRow("two contacts give one event: added once")
            << QStringList {} << QStringList {} << QStringList { "/ab/1.vcf e1", "/ab/2.vcf e1" }
            << QStringList { "/ab/1.vcf e1 b0=Ann@19800412", "/ab/2.vcf e1 b0=Ann@19800412" }
            << QStringList { "/ab/1.vcf", "/ab/2.vcf" } << QStringList { "Ann@19800412" } << "1/0/0"
            << QStringList { "/ab/1.vcf e1 b0=Ann@19800412", "/ab/2.vcf e1 b0=Ann@19800412" } << 0;
        // Card 1 moves Ann to 13 April and new card 2 gives that same event. The plan has to
        // reckon with the moved event, or it would add a second one and count 1/1/0.
        QTest::newRow("a card followed onto the event a new card gives: one event")
            << QStringList { "Ann@19800412" } << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" }
            << QStringList { "/ab/1.vcf e2", "/ab/2.vcf e1" }
            << QStringList { "/ab/1.vcf e2 b0=Ann@19800413", "/ab/2.vcf e1 b0=Ann@19800413" }
            << QStringList { "/ab/1.vcf", "/ab/2.vcf" } << QStringList { "Ann@19800413" } << "0/1/0"
            << QStringList { "/ab/1.vcf e2 b0=Ann@19800413", "/ab/2.vcf e1 b0=Ann@19800413" } << 0;
        // The day here stored off the whole day is still the one the card gave.
        for (const QString &off : { QStringLiteral("-1e-9"), QStringLiteral("+0.3") }) {
            // With -1e-9 the stored value lies just before the day, where rounding down would give
            // 11 April; with +0.3 it lies after it. An exact comparison would miss both and leave
            // the event here as if it had been edited.
            QTest::addRow("removed there, day here %s", qPrintable(off))
                << QStringList { "Ann@19800412" + off }
                << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" } << QStringList {}
                << QStringList {} << QStringList {} << QStringList {} << "0/0/1" << QStringList {}
                << 0;
            QTest::addRow("changed there, day here %s", qPrintable(off))
                << QStringList { "Ann@19800412" + off }
                << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" } << QStringList { "/ab/1.vcf e2" }
                << QStringList { "/ab/1.vcf e2 b0=Ann@19800413" } << QStringList { "/ab/1.vcf" }
                << QStringList { "Ann@19800413" } << "0/1/0"
                << QStringList { "/ab/1.vcf e2 b0=Ann@19800413" } << 0;
            // The card's event must be recognised as already here, or a second Ann would be added.
            QTest::addRow("first sync, day here %s", qPrintable(off))
                << QStringList { "Ann@19800412" + off } << QStringList {}
                << QStringList { "/ab/1.vcf e1" } << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" }
                << QStringList { "/ab/1.vcf" } << QStringList { "Ann@19800412" } << "0/0/0"
                << QStringList { "/ab/1.vcf e1 b0=Ann@19800412" } << 0;
        }
    }

    // A failed QCOMPARE leaves the function at once, so the checks run from the first step to the
    // last and the first failure points to the earliest stage that went wrong.
    void plan()
    {
        QFETCH(QStringList, here);
        QFETCH(QStringList, state);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, cards);
        QFETCH(QStringList, fetched);
        QFETCH(QStringList, hereAfter);
        QFETCH(QString, counts);
        QFETCH(QStringList, stateAfter);
        QFETCH(int, skipped);

        const EventList events = hereOf(here);
        const ContactState last = stateOf(state);
        const QHash<QString, QString> now = listedOf(listed);
        // The order counts in the comparison: rows with two cards expect hrefs ascending, although
        // the listing is a hash with no fixed order.
        const QStringList toFetch = ContactsToFetch(last, now);
        QCOMPARE(toFetch, fetched);
        // Passing toFetch beside the cards lets the plan tell a card not fetched because it is
        // unchanged from one fetched but not returned.
        const ContactsPlan plan
            = PlanContactsSync(events, last, now, Token, toFetch, cardsOf(cards));
        // The plan is checked by its effect: its changes are applied to the events it was made
        // from, and the outcome is compared as text.
        QCOMPARE(textsOf(plan.changes.appliedTo(events)), hereAfter);
        QCOMPARE(
            QStringLiteral("%1/%2/%3").arg(plan.added).arg(plan.changed).arg(plan.removed), counts);
        QCOMPARE(textsOf(plan.state), stateAfter);
        QCOMPARE(plan.state.syncToken, Token);
        QCOMPARE(int(plan.skipped.size()), skipped);
    }

    void readCard_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("days");
        QTest::addColumn<QList<int>>("skipKinds");

        QTest::newRow("a birthday")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nBDAY:1980-04-12\r\n"
                          "END:VCARD\r\n")
            << QStringList { "/ab/1.vcf#b0" } << QStringList { "19800412" } << QList<int> {};
        // Numbering starts at 0 for each kind, so the birthday is b0 although it comes second in
        // the card. This row also covers dates without dashes, where the first uses 1980-04-12.
        QTest::newRow("a birthday and an anniversary, numbered by kind")
            << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nANNIVERSARY:20000610\r\n"
                          "BDAY:19800412\r\nEND:VCARD\r\n")
            << QStringList { "/ab/1.vcf#a0", "/ab/1.vcf#b0" }
            << QStringList { "20000610", "19800412" } << QList<int> {};
        // Month 13 gives no entry, but the loss is reported as a skip of kind Line, so a bad date
        // does not vanish silently.
        QTest::newRow("a date that is none, left out with its line")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nBDAY:1980-13-45\r\n"
                          "END:VCARD\r\n")
            << QStringList {} << QStringList {} << QList<int> { ContactSkip::Line };
        QTest::newRow("no card at all") << QByteArray("hello\r\n") << QStringList {}
                                        << QStringList {} << QList<int> { ContactSkip::Unreadable };
    }

    void readCard()
    {
        QFETCH(QByteArray, card);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, days);
        QFETCH(QList<int>, skipKinds);

        // The href and ETag are fixed, so the keys in the rows have to start with "/ab/1.vcf#".
        const ContactCard read = ReadContactCard(QStringLiteral("/ab/1.vcf"), "e1", card);
        QCOMPARE(read.etag, QStringLiteral("e1"));
        QStringList readKeys;
        QStringList readDays;
        for (const ContactEntry &entry : read.entries) {
            readKeys.append(entry.key);
            readDays.append(dayText(entry.date));
            // The exact wording of the description is left open; it just has to contain the name
            // from FN.
            QVERIFY(entry.description.contains(QStringLiteral("Ann")));
        }
        QCOMPARE(readKeys, keys);
        QCOMPARE(readDays, days);
        QList<int> kinds;
        for (const ContactSkip &skip : read.skipped) {
            kinds.append(skip.kind);
            QCOMPARE(skip.href, QStringLiteral("/ab/1.vcf"));
            QVERIFY(!skip.detail.isEmpty());
            // Holds both ways: a skip of kind Line must give a line number above 0, and a skip of
            // another kind must not.
            QCOMPARE(skip.line > 0, skip.kind == ContactSkip::Line);
        }
        QCOMPARE(kinds, skipKinds);
    }
};

// Runs the tests with a core application and no GUI. The moc include below is needed because a
// class with Q_OBJECT is defined in a source file, and it must come after the class.
QTEST_GUILESS_MAIN(TestContactsPlan)
#include "tst_contactsplan.moc"
