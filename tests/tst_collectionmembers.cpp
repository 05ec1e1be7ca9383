/*
 * Checks how hrefs from a server's answer are resolved against a collection URL and sorted into
 * members, collections and outsiders. A table of spellings drives the sorting test, which also
 * feeds each member's canonical URL back in and expects it unchanged. A multistatus body is then
 * parsed and applied to a map of etags, showing that the same sorting decides which entries may
 * change. A last table compares the origins of URL pairs. No state passes between the tests: each
 * builds its own URLs and maps.
 */
#include "sync/CollectionMembers.h"
#include "sync/Multistatus.h"

#include <QTest>

using namespace tavio::sync;

// Declared at global scope, ahead of the first addColumn or QFETCH that carries the enum as a
// test-table value.
Q_DECLARE_METATYPE(tavio::sync::PlacedHref::Kind)

// Which hrefs of a server's answers name the objects of the collection the user chose.
class TestCollectionMembers : public QObject
{
    Q_OBJECT

private slots:
    void place_data()
    {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QString>("href");
        QTest::addColumn<PlacedHref::Kind>("kind");
        QTest::addColumn<QString>("url"); // canonical for a member, else as it is named

        const QString cal = QStringLiteral("http://127.0.0.1:5232/alice/cal/");
        // An empty collection falls back to cal, so only rows that care about the collection's
        // spelling name one. Both texts go through fromUtf8 because one expected URL holds a raw
        // é.
        const auto row = [&](const char *name, const char *href, PlacedHref::Kind kind,
                             const char *url, const QString &collection = QString()) {
            QTest::newRow(name) << (collection.isEmpty() ? cal : collection)
                                << QString::fromUtf8(href) << kind << QString::fromUtf8(url);
        };
        const auto member = PlacedHref::Member;
        const auto outside = PlacedHref::Outside;
        const auto itself = PlacedHref::Collection;
        row("a path", "/alice/cal/a.ics", member, "http://127.0.0.1:5232/alice/cal/a.ics");
        row("relative", "a.ics", member, "http://127.0.0.1:5232/alice/cal/a.ics");
        row("absolute", "http://127.0.0.1:5232/alice/cal/a.ics", member,
            "http://127.0.0.1:5232/alice/cal/a.ics");
        row("network-path", "//127.0.0.1:5232/alice/cal/a.ics", member,
            "http://127.0.0.1:5232/alice/cal/a.ics");
        row("scheme and host in capitals", "HTTP://127.0.0.1:5232/alice/cal/a.ics", member,
            "http://127.0.0.1:5232/alice/cal/a.ics");
        // %61, %7E and %2D are the escaped forms of a, ~ and -, which mean the same as the plain
        // characters. Both spellings must give one canonical URL, or one object would be tracked
        // under two keys.
        row("unreserved escapes", "/%61lice/cal/%7Ea%2D.ics", member,
            "http://127.0.0.1:5232/alice/cal/~a-.ics");
        row("a dot segment", "/alice/./cal/./a.ics", member,
            "http://127.0.0.1:5232/alice/cal/a.ics");
        // The place is judged after dot segments are resolved: x/.. cancels out, leaving a direct
        // child of the collection.
        row("out and back in", "/alice/cal/x/../a.ics", member,
            "http://127.0.0.1:5232/alice/cal/a.ics");
        // An escaped space becomes a real one in the canonical form, while the percent sign in the
        // next row stays %25. A bare percent could be read as the start of an escape when the URL
        // is parsed again.
        row("a space", "/alice/cal/a%20b.ics", member, "http://127.0.0.1:5232/alice/cal/a b.ics");
        row("an escaped percent", "/alice/cal/a%25.ics", member,
            "http://127.0.0.1:5232/alice/cal/a%25.ics");
        row("UTF-8", "/alice/cal/%C3%A9.ics", member, "http://127.0.0.1:5232/alice/cal/é.ics");
        // In the collection's own spelling, as an earlier sync's state has it.
        row("default port left out", "https://h/cal/a.ics", member, "https://h:443/cal/a.ics",
            QStringLiteral("https://h:443/cal/"));
        // The port follows the collection's spelling in both directions: 443 is added to an href
        // that lacks it when the collection has it, and dropped here because the collection leaves
        // it out.
        row("default port given", "https://h:443/cal/a.ics", member, "https://h/cal/a.ics",
            QStringLiteral("https://h/cal/"));

        row("the collection", "/alice/cal/", itself, "http://127.0.0.1:5232/alice/cal/");
        row("the collection without its slash", "/alice/cal", itself,
            "http://127.0.0.1:5232/alice/cal");
        // A path ending in a slash one level down counts as a collection too, not as an object of
        // this one.
        row("a collection inside", "/alice/cal/sub/", itself,
            "http://127.0.0.1:5232/alice/cal/sub/");

        // This row and the next two each change one part of the origin (host, port, scheme) and
        // keep the path, so the path alone cannot make a member.
        row("another host", "http://127.0.0.2:5232/alice/cal/a.ics", outside,
            "http://127.0.0.2:5232/alice/cal/a.ics");
        row("another port", "http://127.0.0.1:5233/alice/cal/a.ics", outside,
            "http://127.0.0.1:5233/alice/cal/a.ics");
        row("another scheme", "https://127.0.0.1:5232/alice/cal/a.ics", outside,
            "https://127.0.0.1:5232/alice/cal/a.ics");
        // The expected URL has lost bob:pw@ and reads just like a member's. Only the kind tells
        // the two apart, so a caller has to look at it before using the URL.
        row("user information", "http://bob:pw@127.0.0.1:5232/alice/cal/a.ics", outside,
            "http://127.0.0.1:5232/alice/cal/a.ics");
        row("another collection", "/other/a.ics", outside, "http://127.0.0.1:5232/other/a.ics");
        // "/alice/calendar/" begins with the letters of "/alice/cal", so a prefix comparison has
        // to include the closing slash.
        row("a collection beside", "/alice/calendar/a.ics", outside,
            "http://127.0.0.1:5232/alice/calendar/a.ics");
        row("dot segments out", "/alice/cal/../secret/a.ics", outside,
            "http://127.0.0.1:5232/alice/secret/a.ics");
        // %2e is an escaped dot, so %2e%2e climbs like "..": /alice/cal/../x.ics ends as
        // /alice/x.ics.
        row("escaped dot segments out", "/alice/cal/%2e%2e/x.ics", outside,
            "http://127.0.0.1:5232/alice/x.ics");
        row("escaped dots in capitals", "/alice/cal/%2E%2E/x.ics", outside,
            "http://127.0.0.1:5232/alice/x.ics");
        // A ".." with nothing left to climb is dropped at the root. Here the first two vanish and
        // the last two undo alice/cal, leaving /x.ics.
        row("above the root", "/../../alice/cal/../../x.ics", outside,
            "http://127.0.0.1:5232/x.ics");
        // Members are direct children only; one more path level puts an object outside.
        row("in a collection inside", "/alice/cal/sub/a.ics", outside,
            "http://127.0.0.1:5232/alice/cal/sub/a.ics");
        row("an empty segment", "/alice/cal//a.ics", outside,
            "http://127.0.0.1:5232/alice/cal//a.ics");
        // Decoding %2F would turn one segment into two and change the level the name lies on. It
        // stays escaped in the URL, and the href is refused.
        row("an escaped slash", "/alice/cal/sub%2Fa.ics", outside,
            "http://127.0.0.1:5232/alice/cal/sub%2Fa.ics");
        row("an escaped slash and dots", "/alice/cal/..%2F..%2Fx.ics", outside,
            "http://127.0.0.1:5232/alice/cal/..%2F..%2Fx.ics");
        row("an escaped backslash", "/alice/cal/..%5Cx.ics", outside,
            "http://127.0.0.1:5232/alice/cal/..%5Cx.ics");
        row("an escaped NUL", "/alice/cal/a%00.ics", outside,
            "http://127.0.0.1:5232/alice/cal/a%00.ics");
        row("a query", "/alice/cal/a.ics?x=1", outside,
            "http://127.0.0.1:5232/alice/cal/a.ics?x=1");
        row("a fragment", "/alice/cal/a.ics#x", outside, "http://127.0.0.1:5232/alice/cal/a.ics#x");
        row("no scheme of the web", "mailto:alice@example.com", outside,
            "mailto:alice@example.com");
    }

    // The second pass guards the key used between syncs: if placing a canonical URL changed it,
    // the same object would no longer match its stored entry.
    void place()
    {
        QFETCH(const QString, collection);
        QFETCH(const QString, href);
        QFETCH(const PlacedHref::Kind, kind);
        QFETCH(const QString, url);
        const CollectionMembers members { QUrl(collection) };
        const PlacedHref placed = members.place(QUrl(href));
        QCOMPARE(placed.kind, kind);
        QCOMPARE(placed.url, url);
        if (kind == PlacedHref::Member) {
            // The canonical form is its own, as the state keeps it.
            const PlacedHref again = members.place(placed.url);
            QCOMPARE(again.kind, PlacedHref::Member);
            QCOMPARE(again.url, placed.url);
        }
    }

    // Plain URL resolution would treat "cal" as a file name and put its siblings beside it. The
    // collection has to be taken as a folder, so /cal/a.ics is inside and /a.ics is not.
    void collectionWithoutItsSlash()
    {
        const CollectionMembers members { QUrl(QStringLiteral("https://h/cal")) };
        QCOMPARE(
            members.place(QUrl(QStringLiteral("https://h/cal/a.ics"))).kind, PlacedHref::Member);
        QCOMPARE(members.place(QUrl(QStringLiteral("https://h/a.ics"))).kind, PlacedHref::Outside);
    }

    void syncReportAppliesMembersOnly()
    {
        const QByteArray body = R"(<?xml version="1.0"?>
<d:multistatus xmlns:d="DAV:">
 <d:response><d:href>/cal/</d:href><d:propstat><d:prop><d:getetag>"c"</d:getetag></d:prop>
  <d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
 <d:response><d:href>/cal/new.ics</d:href><d:propstat><d:prop><d:getetag>"n"</d:getetag>
  </d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
 <d:response><d:href>/cal/%6Bept.ics</d:href><d:propstat><d:prop/>
  <d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
 <d:response><d:href>/cal/gone.ics</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>
 <d:response><d:href>/cal/../gone.ics</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>
 <d:response><d:href>https://elsewhere/cal/x.ics</d:href><d:propstat><d:prop>
  <d:getetag>"x"</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
 <d:response><d:href>//elsewhere/cal/x.ics</d:href><d:status>HTTP/1.1 404 Not Found</d:status>
 </d:response>
 <d:sync-token>t2</d:sync-token>
</d:multistatus>)";
        const QUrl collection(QStringLiteral("https://h/cal/"));
        const Multistatus answer = ReadMultistatus(body, collection);
        // The stored keys meet the body as follows: %6B is k, so /cal/%6Bept.ics is kept.ics, and
        // having no etag in its answer it gets "?". gone.ics is removed by its 404.
        // /cal/../gone.ics resolves to /gone.ics, which is outside, so that entry survives its
        // 404.
        QHash<QString, QString> etags {
            { QStringLiteral("https://h/cal/kept.ics"), QStringLiteral("\"k\"") },
            { QStringLiteral("https://h/cal/gone.ics"), QStringLiteral("\"g\"") },
            { QStringLiteral("https://h/gone.ics"), QStringLiteral("\"o\"") },
        };
        QStringList outside;
        ApplySyncChanges(answer, CollectionMembers(collection), etags, outside);
        const QHash<QString, QString> expected {
            { QStringLiteral("https://h/cal/kept.ics"), QStringLiteral("?") },
            { QStringLiteral("https://h/cal/new.ics"), QStringLiteral("\"n\"") },
            // Only the collection's own members are taken off; what lies outside is not.
            { QStringLiteral("https://h/gone.ics"), QStringLiteral("\"o\"") },
        };
        QCOMPARE(etags, expected);
        // The network-path href takes https from the collection and so equals the absolute one
        // before it; the pair is listed once. The collection's own response is neither an etag nor
        // an outsider.
        QCOMPARE(outside,
            QStringList({ QStringLiteral("https://h/gone.ics"),
                QStringLiteral("https://elsewhere/cal/x.ics") }));
    }

    void sameOrigin_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("same") << "https://h/a/"
                              << "https://h/b" << true;
        QTest::newRow("default port") << "https://h:443/"
                                      << "https://h/" << true;
        QTest::newRow("host in capitals") << "https://H/"
                                          << "https://h/" << true;
        QTest::newRow("another port") << "https://h:444/"
                                      << "https://h/" << false;
        QTest::newRow("another scheme") << "http://h/"
                                        << "https://h/" << false;
        // Both sides end up on port 80 of the same host, so only the scheme separates them.
        QTest::newRow("http's port as https") << "https://h:80/"
                                              << "http://h/" << false;
        QTest::newRow("another host") << "https://h2/"
                                      << "https://h/" << false;
    }
    void sameOrigin()
    {
        QFETCH(const QString, a);
        QFETCH(const QString, b);
        QFETCH(const bool, same);
        QCOMPARE(SameOrigin(QUrl(a), QUrl(b)), same);
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc output
// is included below it because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestCollectionMembers)
#include "tst_collectionmembers.moc"
