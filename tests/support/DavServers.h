/*
 * Gives tests a calendar server to talk to over HTTP, either scripted or real. ScriptedServer
 * lives in the test's own process and answers from Qt signals, so its replies go out only while
 * the test's event loop runs; it counts requests and refusals for the test to check. Radicale runs
 * as a child process: its constructor prepares the certificate, port and configuration in that
 * order, starts it, and waits until the port accepts a connection. Both hand their address to the
 * code under test through url().
 */
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Servers on loopback for the window's sync tests, each on a port the system picks.
namespace tavio::test {

// The password reaches the program as it would from a password manager: a command prints it,
// reading it from the environment, so that it is in no file.
inline const QString PasswordCommand = QStringLiteral("printf '%s\\n' \"$TAVIO_TEST_PASSWORD\"");

// A server on loopback that reads each request and answers it as told: never, with 401, or
// with an empty calendar that refuses every change sent to it with 401.
class ScriptedServer : public QObject
{
public:
    // Never still reads and counts a request, so requests() rises while the client is left waiting
    // on an open connection.
    enum class Answer { Never, Refused, RefusedWrites };

    explicit ScriptedServer(Answer answer)
        : m_answer(answer)
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }

    QUrl url() const
    {
        return QUrl(
            QStringLiteral("http://127.0.0.1:%1/dav/alice/calendar/").arg(m_server.serverPort()));
    }
    int requests() const { return m_requests; }
    int refusals() const { return m_refusals; }

private:
    // TCP delivers a request in pieces of any size, or several requests at once. The bytes gather
    // in the connection's buffer, each complete request is taken off the front and answered, and
    // an unfinished one stays for the next readyRead.
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            const QByteArray head = buffer.left(end);
            qsizetype length = 0;
            for (const QByteArray &line : head.split('\n')) {
                if (line.toLower().startsWith("content-length:")) {
                    // Splitting at the line feed leaves a carriage return, which trimmed() drops
                    // with the spaces; 15 is the length of the header's name and colon.
                    length = line.mid(15).trimmed().toLongLong();
                }
            }
            // The 4 is the two CRLF pairs that end the head: a head of 120 bytes with a length of
            // 50 needs 174 bytes in the buffer before it counts as a request.
            if (buffer.size() < end + 4 + length) {
                return;
            }
            buffer.remove(0, end + 4 + length);
            ++m_requests;
            const bool write = head.startsWith("PUT ") || head.startsWith("DELETE ");
            if (m_answer == Answer::Refused || (m_answer == Answer::RefusedWrites && write)) {
                ++m_refusals;
                socket->write(
                    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"dav\"\r\n"
                    "Content-Length: 0\r\n\r\n");
            } else if (m_answer == Answer::RefusedWrites) {
                // A multistatus with a sync token and no response elements tells the client of a
                // collection without entries.
                const QByteArray empty = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">"
                                         "<d:sync-token>t1</d:sync-token></d:multistatus>";
                socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n"
                              "Content-Length: "
                    + QByteArray::number(empty.size()) + "\r\n\r\n" + empty);
            }
        }
    }

    Answer m_answer;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_requests = 0;
    int m_refusals = 0;
};

// Radicale in a folder of its own, on a port the system picks, taking any password: the tests
// here are about the window, the sync's tests about what a server checks. With TLS, over https
// with a self-signed certificate made for it, whose SHA-256 fingerprint fingerprint() gives.
class Radicale
{
public:
    enum class Transport { Plain, Tls };

    explicit Radicale(Transport transport = Transport::Plain)
    {
        QString ssl;
        if (transport == Transport::Tls) {
            const QString cert = m_folder.filePath(QStringLiteral("cert.pem"));
            const QString key = m_folder.filePath(QStringLiteral("key.pem"));
            QProcess openssl;
            // The certificate must name the IP address as a subject alternative name, since url()
            // uses that address; -nodes leaves the key without a passphrase, which nobody could
            // type here.
            openssl.start(QStringLiteral("openssl"),
                { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                    QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                    QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                    QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert });
            QVERIFY(openssl.waitForFinished(60'000) && openssl.exitCode() == 0);
            openssl.start(QStringLiteral("openssl"),
                { QStringLiteral("x509"), QStringLiteral("-in"), cert, QStringLiteral("-noout"),
                    QStringLiteral("-fingerprint"), QStringLiteral("-sha256") });
            QVERIFY(openssl.waitForFinished(60'000) && openssl.exitCode() == 0);
            const QString out = QString::fromLatin1(openssl.readAllStandardOutput()).trimmed();
            m_fingerprint = out.mid(out.indexOf(u'=') + 1);
            ssl = QStringLiteral("ssl = True\ncertificate = %1\nkey = %2\n").arg(cert, key);
            m_scheme = QStringLiteral("https");
        }
        // Radicale reads its port from the configuration, so a free number is found first by
        // listening on port 0, and released before the server needs it.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        m_port = probe.serverPort();
        probe.close();
        const QString config = m_folder.filePath(QStringLiteral("config"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The TLS lines go in at %3 to stay inside [server], and are empty for plain HTTP. The
        // last arg() fills %2 and %3 in one pass.
        file.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n%3[auth]\ntype = none\n"
                                  "[storage]\nfilesystem_folder = %2/collections\n"
                                  "[logging]\nlevel = warning\n")
                       .arg(m_port)
                       .arg(m_folder.path(), ssl)
                       .toUtf8());
        file.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-m"), QStringLiteral("radicale"), QStringLiteral("--config"),
                config });
        QVERIFY(m_process.waitForStarted());
        // A started process may not listen yet, so connections are tried until one succeeds, for
        // about 20 seconds at most.
        QTcpSocket socket;
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(200)) {
                break;
            }
            QVERIFY2(waited.elapsed() < 20'000, "Radicale did not start");
            QTest::qWait(50);
        }
    }
    ~Radicale()
    {
        // The process must be gone before m_folder, declared ahead of it and so destroyed after
        // it, removes the files it uses.
        m_process.terminate();
        if (!m_process.waitForFinished(10'000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QUrl url() const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2/").arg(m_scheme).arg(m_port));
    }
    const QString &fingerprint() const { return m_fingerprint; }

private:
    QTemporaryDir m_folder;
    QString m_scheme = QStringLiteral("http");
    QString m_fingerprint; // "AB:CD:...", as openssl prints it
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace tavio::test
