/*
 * Feeds hand-written WebDAV answers to ReadMultistatus and checks the responses it returns, with
 * no network involved. One test covers discovery, where address books must be told from plain
 * collections; the other covers fetched cards, once for each status a property can come with. The
 * two bodies use different namespace prefixes for the same elements, so a reader that matched
 * prefixes instead of namespaces would fail one of them.
 */
#include "sync/Multistatus.h"

#include <QTest>

using namespace tavio::sync;

// What the address book's sync reads from a CardDAV server's answers.
class TestCardDavRead : public QObject
{
    Q_OBJECT

private slots:
    void homeAndAddressBooks()
    {
        const QByteArray body = R"(<?xml version="1.0"?>
<d:multistatus xmlns:d="DAV:" xmlns:card="urn:ietf:params:xml:ns:carddav">
 <d:response><d:href>/dav/alice/</d:href>
  <d:propstat><d:prop>
   <card:addressbook-home-set><d:href>/dav/alice/books/</d:href></card:addressbook-home-set>
  </d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>
 </d:response>
 <d:response><d:href>/dav/alice/books/family/</d:href>
  <d:propstat><d:prop>
   <d:resourcetype><d:collection/><card:addressbook/></d:resourcetype>
   <d:displayname>Family</d:displayname>
  </d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>
 </d:response>
 <d:response><d:href>/dav/alice/books/notes/</d:href>
  <d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype></d:prop>
  <d:status>HTTP/1.1 200 OK</d:status></d:propstat>
 </d:response>
</d:multistatus>)";
        const Multistatus read = ReadMultistatus(body, QUrl(QStringLiteral("https://h/dav/")));
        QCOMPARE(read.responses.size(), std::size_t(3));
        QCOMPARE(
            read.responses[0].addressBookHome, QUrl(QStringLiteral("https://h/dav/alice/books/")));
        QVERIFY(!read.responses[0].isAddressBook);
        QVERIFY(read.responses[1].isAddressBook);
        QVERIFY(!read.responses[1].isCalendar);
        QCOMPARE(read.responses[1].displayName, QStringLiteral("Family"));
        // The third collection lacks the addressbook element and must not be taken for an address
        // book.
        QVERIFY(!read.responses[2].isAddressBook);
    }

    void cardsOfAMultiget_data()
    {
        QTest::addColumn<QByteArray>("propstatus");
        QTest::addColumn<bool>("hasCard");
        QTest::newRow("found") << QByteArray("HTTP/1.1 200 OK") << true;
        // A property the server could not give is no card, however the element looks.
        QTest::newRow("not found") << QByteArray("HTTP/1.1 404 Not Found") << false;
    }
    void cardsOfAMultiget()
    {
        QFETCH(const QByteArray, propstatus);
        QFETCH(const bool, hasCard);
        // The card's line ends are written as &#13; plus a newline, because an XML parser turns a
        // literal CR LF into a single LF. The reference survives parsing, so the card arrives with
        // the CR LF checked below.
        const QByteArray body = R"(<?xml version="1.0"?>
<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav">
 <response><href>/books/family/anna.vcf</href>
  <propstat><prop><getetag>"e1"</getetag>
   <C:address-data>BEGIN:VCARD&#13;
VERSION:3.0&#13;
FN:Anna Smith&#13;
BDAY:--04-12&#13;
END:VCARD&#13;
</C:address-data></prop><status>)"
            + propstatus + R"(</status></propstat>
 </response>
</multistatus>)";
        const Multistatus read = ReadMultistatus(body, QUrl(QStringLiteral("https://h/")));
        QCOMPARE(read.responses.size(), std::size_t(1));
        const DavResponse &card = read.responses.front();
        QCOMPARE(card.href, QUrl(QStringLiteral("https://h/books/family/anna.vcf")));
        // The response itself is read in both rows, href included; only the card's presence
        // follows the status of its propstat.
        QCOMPARE(card.hasAddressData, hasCard);
        QVERIFY(!card.hasCalendarData);
        if (hasCard) {
            // The quotes belong to the ETag and are kept.
            QCOMPARE(card.etag, QStringLiteral("\"e1\""));
            QVERIFY(card.addressData.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"));
            QVERIFY(card.addressData.contains("BDAY:--04-12\r\n"));
        }
    }
};

QTEST_GUILESS_MAIN(TestCardDavRead)
#include "tst_carddavread.moc"
