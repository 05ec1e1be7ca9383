/*
 * Runs DavClient and CalendarSync against small HTTP servers on loopback that live in the test's
 * own thread. The servers are driven by signals, so they accept and answer only while the call or
 * wait under test runs the event loop. One server records what reaches it, which shows whether a
 * request left for another origin. The other sends its answer too slowly to finish, which shows
 * that a sync ends at its overall deadline. The last test checks the arithmetic of that deadline
 * without any network.
 */
#include "sync/CalendarSync.h"
#include "sync/DavClient.h"
#include "sync/SyncErrors.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tavio::sync;

namespace {

// Answers every request with an empty 200 and keeps the request lines it was sent.
class CountingServer : public QTcpServer
{
public:
    // Port 0 lets the system pick a free port; a given port can be taken, so callers check
    // isListening() before they rely on the server.
    explicit CountingServer(const QHostAddress &address, quint16 port = 0)
    {
        connect(this, &QTcpServer::newConnection, this, &CountingServer::take);
        listen(address, port);
    }

    QList<QByteArray> requests;
    // Counts accepted connections apart from requests, since a connection that never sends a blank
    // line adds nothing to the request list.
    int connections = 0;

private:
    void take()
    {
        while (QTcpSocket *socket = nextPendingConnection()) {
            ++connections;
            // One buffer for each socket, kept between readyRead signals because a request can
            // arrive in pieces or several can arrive together.
            auto *pending = new QByteArray;
            connect(socket, &QObject::destroyed, [pending] { delete pending; });
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
                pending->append(socket->readAll());
                // The client's requests here have no body, so a blank line ends each.
                for (qsizetype end; (end = pending->indexOf("\r\n\r\n")) >= 0;) {
                    // Keeps only the text before the first line break, such as "PROPFIND /cal/
                    // HTTP/1.1".
                    requests.append(pending->left(pending->indexOf("\r\n")));
                    pending->remove(0, end + 4);
                    // The zero length completes the answer at once while the connection stays open
                    // for another request.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
                }
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
};

// Sends the headers of a 207 at once, then one byte of its body every half second.
class TricklingServer : public QTcpServer
{
public:
    TricklingServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    // Only the first request is answered; the pointer then marks the server as
                    // busy.
                    if (m_trickled) {
                        return;
                    }
                    m_trickled = socket;
                    // At two bytes a second, 10000 bytes take 5000 seconds, so the answer cannot
                    // complete before the 60 second deadline.
                    socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Length: 10000\r\n\r\n");
                    // Half a second is shorter than the one second of silence the account allows,
                    // so only the overall deadline can end the request.
                    m_drip.start(500);
                });
            }
        });
        connect(&m_drip, &QTimer::timeout, this, [this] {
            if (m_trickled) {
                m_trickled->write(" ");
            }
        });
        listen(QHostAddress::LocalHost);
    }

private:
    QPointer<QTcpSocket> m_trickled;
    QTimer m_drip;
};

} // namespace

// The client's own rules on where a request may go, against servers on loopback.
class TestDavClient : public QObject
{
    Q_OBJECT

private slots:
    void credentialsStayWithTheFirstOrigin_data()
    {
        // %1 is the first server's port; the second server listens on another host or port.
        QTest::addColumn<QString>("second");
        // True when the second request must reach the first server, false when the client must
        // throw.
        QTest::addColumn<bool>("sent");

        QTest::newRow("same origin, another path") << "http://127.0.0.1:%1/other/a.ics" << true;
        QTest::newRow("same origin, dot segments")
            << "http://127.0.0.1:%1/cal/../cal/a.ics" << true;
        QTest::newRow("another port") << "http://127.0.0.1:%2/cal/a.ics" << false;
        QTest::newRow("another host, same port") << "http://127.0.0.2:%1/cal/a.ics" << false;
        QTest::newRow("another scheme, same host and port")
            << "https://127.0.0.1:%1/cal/a.ics" << false;
    }

    void credentialsStayWithTheFirstOrigin()
    {
        QFETCH(QString, second);
        QFETCH(bool, sent);
        CountingServer first(QHostAddress::LocalHost);
        QVERIFY(first.isListening());
        CountingServer otherPort(QHostAddress::LocalHost);
        QVERIFY(otherPort.isListening());
        CountingServer otherHost(QHostAddress(QStringLiteral("127.0.0.2")), first.serverPort());
        QVERIFY(otherHost.isListening());

        DavClient client({ QStringLiteral("alice"), QStringLiteral("secret"), {}, 5 });
        const QUrl start(QStringLiteral("http://127.0.0.1:%1/cal/").arg(first.serverPort()));
        // The client was built without a URL, so this first request is what sets its origin.
        QCOMPARE(client.send("PROPFIND", start).status, 200);
        // Replaced by name rather than with arg(), which fills the lowest marker present and would
        // put the first server's port into a lone %2.
        const QUrl next(
            QString(second)
                .replace(QStringLiteral("%1"), QString::number(first.serverPort()))
                .replace(QStringLiteral("%2"), QString::number(otherPort.serverPort())));
        if (sent) {
            QCOMPARE(client.send("DELETE", next).status, 200);
            QCOMPARE(first.requests.size(), 2);
        } else {
            try {
                client.send("DELETE", next);
                QFAIL("a request to another origin was not refused");
            } catch (const ESyncError &error) {
                QVERIFY2(error.message().contains(next.toString()), qPrintable(error.message()));
            }
            // Still only the PROPFIND: the refusal comes before anything is sent.
            QCOMPARE(first.requests.size(), 1);
            // Not even a TLS greeting, which a refused https:// to the same port would be.
            QCOMPARE(first.connections, 1);
        }
        QCOMPARE(otherPort.requests, QList<QByteArray>());
        QCOMPARE(otherHost.requests, QList<QByteArray>());
    }

    // A window's sync, by hand or by itself, ends at the deadline as the terminal's does.
    void tricklingAnswerEndsTheWindowsSyncAtTheDeadline()
    {
        TricklingServer server;
        QVERIFY(server.isListening());
        QTemporaryDir dir;
        const QUrl calendar(QStringLiteral("http://127.0.0.1:%1/cal/").arg(server.serverPort()));
        const DavAccount account { QStringLiteral("u"), QStringLiteral("p"), {}, 1 };
        QCOMPARE(RequestDeadlineSeconds(account.timeoutSeconds), 60);
        CalendarSync sync;
        // Set up before start() so that no early failure is missed.
        QSignalSpy failed(&sync, &CalendarSync::failed);
        sync.start({ dir.filePath(QStringLiteral("tavio.dat")), calendar, account,
            dir.filePath(QStringLiteral("state")) });
        // Twice the deadline, which leaves room for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 120'000);
        const QString message = failed.first().first().toString();
        QVERIFY2(message.contains(calendar.toString()), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("no complete answer within 60 seconds")),
            qPrintable(message));
    }

    void deadline_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("deadline");

        // The deadline is six times the timeout but at least 60 seconds: 1 gives 6 and is raised
        // to 60, 10 gives exactly 60, 11 gives 66.
        QTest::newRow("shortest Timeout=, the floor") << 1 << 60;
        QTest::newRow("floor's edge") << 10 << 60;
        QTest::newRow("past the floor") << 11 << 66;
        QTest::newRow("default") << 30 << 180;
        QTest::newRow("longest Timeout=") << 600 << 3600;
    }

    // Well short of ten minutes at the default, and always longer than the silence allowed.
    void deadline()
    {
        QFETCH(int, timeout);
        QFETCH(int, deadline);
        QCOMPARE(RequestDeadlineSeconds(timeout), deadline);
    }
};

QTEST_GUILESS_MAIN(TestDavClient)
#include "tst_davclient.moc"
