/*
 * Builds WebDAV, CalDAV and CardDAV request bodies from fixed inputs and compares them with the
 * complete text expected of them. bodies_data() calls the builder while it fills the table, so
 * bodies() receives two finished byte arrays and needs to know nothing about which builder made
 * them. A new case is therefore one more row, and a change in element order, escaping or the final
 * newline fails the rows it touches.
 */
#include "sync/DavRequests.h"

#include <QTest>

using namespace tavio::sync;

// The WebDAV request bodies, byte for byte as the servers have been sent them.
class TestDavRequests : public QObject
{
    Q_OBJECT

private slots:
    // The closing newline is a literal of its own after the raw string, because \n inside a raw
    // string would stay a backslash and an n.
    void bodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");

        const QString token = QStringLiteral("http://radicale.org/ns/sync/a&b<c>\"d\"");
        // A plain path, one to percent-encode with an XML special, and an absolute URL.
        const QStringList hrefs { QStringLiteral("/dav/alice/cal/one.ics"),
            QStringLiteral("/dav/alice/cal/a b%20\u00e9&.ics"),
            QStringLiteral("https://h.example/dav/x.ics?q=1") };

        // A null token still gives an empty sync-token element; the element is not left out.
        QTest::newRow("sync-collection without a token")
            << SyncCollectionBody(QString())
            << QByteArray(
                   R"(<?xml version="1.0" encoding="UTF-8"?><D:sync-collection xmlns:D="DAV:"><D:sync-token></D:sync-token><D:sync-level>1</D:sync-level><D:prop><D:getetag/></D:prop></D:sync-collection>)"
                   "\n");
        QTest::newRow("sync-collection, token with XML specials")
            << SyncCollectionBody(token)
            << QByteArray(
                   R"(<?xml version="1.0" encoding="UTF-8"?><D:sync-collection xmlns:D="DAV:"><D:sync-token>http://radicale.org/ns/sync/a&amp;b&lt;c&gt;&quot;d&quot;</D:sync-token><D:sync-level>1</D:sync-level><D:prop><D:getetag/></D:prop></D:sync-collection>)"
                   "\n");
        // The protocol picks the namespaces declared on the root: WebDav declares D alone, CalDav
        // adds C and CardDav adds A.
        QTest::newRow("propfind, calendar ETags")
            << PropfindBody(DavProtocol::WebDav,
                   { { DavNs, QStringLiteral("getetag") },
                       { DavNs, QStringLiteral("resourcetype") } })
            << QByteArray(
                   R"(<?xml version="1.0" encoding="UTF-8"?><D:propfind xmlns:D="DAV:"><D:prop><D:getetag/><D:resourcetype/></D:prop></D:propfind>)"
                   "\n");
        // Properties keep the order they are passed in, and the prefix comes from the namespace of
        // the property: a CalDavNs entry between two DavNs ones is written as C: in its place.
        QTest::newRow("propfind, calendar discovery")
            << PropfindBody(DavProtocol::CalDav,
                   { { DavNs, QStringLiteral("resourcetype") },
                       { DavNs, QStringLiteral("displayname") },
                       { CalDavNs, QStringLiteral("supported-calendar-component-set") },
                       { DavNs, QStringLiteral("current-user-principal") },
                       { CalDavNs, QStringLiteral("calendar-home-set") } })
            << QByteArray(
                   R"(<?xml version="1.0" encoding="UTF-8"?><D:propfind xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><D:prop><D:resourcetype/><D:displayname/><C:supported-calendar-component-set/><D:current-user-principal/><C:calendar-home-set/></D:prop></D:propfind>)"
                   "\n");
        QTest::newRow("propfind, address book discovery")
            << PropfindBody(DavProtocol::CardDav,
                   { { DavNs, QStringLiteral("resourcetype") },
                       { DavNs, QStringLiteral("displayname") },
                       { DavNs, QStringLiteral("current-user-principal") },
                       { CardDavNs, QStringLiteral("addressbook-home-set") } })
            << QByteArray(
                   R"(<?xml version="1.0" encoding="UTF-8"?><D:propfind xmlns:D="DAV:" xmlns:A="urn:ietf:params:xml:ns:carddav"><D:prop><D:resourcetype/><D:displayname/><D:current-user-principal/><A:addressbook-home-set/></D:prop></D:propfind>)"
                   "\n");
        // The A namespace is declared although no property here uses it, so the declaration
        // follows the protocol and not the property list.
        QTest::newRow("propfind, address book ETags")
            << PropfindBody(DavProtocol::CardDav, { { DavNs, QStringLiteral("getetag") } })
            << QByteArray(
                   R"(<?xml version="1.0" encoding="UTF-8"?><D:propfind xmlns:D="DAV:" xmlns:A="urn:ietf:params:xml:ns:carddav"><D:prop><D:getetag/></D:prop></D:propfind>)"
                   "\n");
        QTest::newRow("calendar-multiget, hrefs to encode")
            << CalendarMultigetBody(hrefs)
            << QByteArray(
                   R"(<?xml version="1.0" encoding="UTF-8"?><C:calendar-multiget xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><D:prop><D:getetag/><C:calendar-data/></D:prop><D:href>/dav/alice/cal/one.ics</D:href><D:href>/dav/alice/cal/a%20b%20%C3%A9&amp;.ics</D:href><D:href>/dav/x.ics</D:href></C:calendar-multiget>)"
                   "\n");
        // An empty list still gives a complete body with its prop element, just without href
        // elements.
        QTest::newRow("calendar-multiget, no hrefs")
            << CalendarMultigetBody({})
            << QByteArray(
                   R"(<?xml version="1.0" encoding="UTF-8"?><C:calendar-multiget xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><D:prop><D:getetag/><C:calendar-data/></D:prop></C:calendar-multiget>)"
                   "\n");
        // The same hrefs must come out exactly as in the calendar body; the root element and the
        // data property change to the A prefix, while href stays in D.
        QTest::newRow("addressbook-multiget, hrefs to encode")
            << AddressBookMultigetBody(hrefs)
            << QByteArray(
                   R"(<?xml version="1.0" encoding="UTF-8"?><A:addressbook-multiget xmlns:D="DAV:" xmlns:A="urn:ietf:params:xml:ns:carddav"><D:prop><D:getetag/><A:address-data/></D:prop><D:href>/dav/alice/cal/one.ics</D:href><D:href>/dav/alice/cal/a%20b%20%C3%A9&amp;.ics</D:href><D:href>/dav/x.ics</D:href></A:addressbook-multiget>)"
                   "\n");
        QTest::newRow("mkcalendar")
            << MkcalendarBody(QStringLiteral("Anniversaries"))
            << QByteArray(
                   R"(<?xml version="1.0" encoding="UTF-8"?><C:mkcalendar xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><D:set><D:prop><D:displayname>Anniversaries</D:displayname><C:supported-calendar-component-set><C:comp name="VEVENT"/></C:supported-calendar-component-set></D:prop></D:set></C:mkcalendar>)"
                   "\n");
        QTest::newRow("mkcalendar, name with XML specials")
            << MkcalendarBody(QStringLiteral("A & <B> \"\u00e9\""))
            << QByteArray(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><C:mkcalendar xmlns:D=\"DAV:\" "
                   "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:set><D:prop><D:displayname>A "
                   "&amp; &lt;B&gt; &quot;\xc3\xa9&quot;</D:displayname><C:supported-calendar-"
                   "component-set><C:comp name=\"VEVENT\"/></C:supported-calendar-component-set>"
                   "</D:prop></D:set></C:mkcalendar>\n");
    }

    void bodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        // QCOMPARE on byte arrays also compares their length, so a missing or doubled newline at
        // the end fails too.
        QCOMPARE(body, expected);
    }
};

QTEST_GUILESS_MAIN(TestDavRequests)
#include "tst_davrequests.moc"
