#include "sync/DavClient.h"
#include "sync/SyncErrors.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace tavio::sync;

namespace {

// Answers every request with an empty 200 and keeps the request lines it was sent.
class CountingServer : public QTcpServer
{
public:
    explicit CountingServer(const QHostAddress &address, quint16 port = 0)
    {
        connect(this, &QTcpServer::newConnection, this, &CountingServer::take);
        listen(address, port);
    }

    QList<QByteArray> requests;
    int connections = 0;

private:
    void take()
    {
        while (QTcpSocket *socket = nextPendingConnection()) {
            ++connections;
            auto *pending = new QByteArray;
            connect(socket, &QObject::destroyed, [pending] { delete pending; });
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
                pending->append(socket->readAll());
                // The client's requests here have no body, so a blank line ends each.
                for (qsizetype end; (end = pending->indexOf("\r\n\r\n")) >= 0;) {
                    requests.append(pending->left(pending->indexOf("\r\n")));
                    pending->remove(0, end + 4);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
                }
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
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
        QCOMPARE(client.send("PROPFIND", start).status, 200);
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
            QCOMPARE(first.requests.size(), 1);
            // Not even a TLS greeting, which a refused https:// to the same port would be.
            QCOMPARE(first.connections, 1);
        }
        QCOMPARE(otherPort.requests, QList<QByteArray>());
        QCOMPARE(otherHost.requests, QList<QByteArray>());
    }
};

QTEST_GUILESS_MAIN(TestDavClient)
#include "tst_davclient.moc"
