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

// A server on loopback that reads each request and answers it as told: never, or with 401.
class ScriptedServer : public QObject
{
public:
    enum class Answer { Never, Refused };

    explicit ScriptedServer(Answer answer)
        : m_answer(answer)
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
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

private:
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
                    length = line.mid(15).trimmed().toLongLong();
                }
            }
            if (buffer.size() < end + 4 + length) {
                return;
            }
            buffer.remove(0, end + 4 + length);
            ++m_requests;
            if (m_answer == Answer::Refused) {
                socket->write(
                    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"dav\"\r\n"
                    "Content-Length: 0\r\n\r\n");
            }
        }
    }

    Answer m_answer;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_requests = 0;
};

// Radicale in a folder of its own, on a port the system picks, taking any password: the tests
// here are about the window, the sync's tests about what a server checks.
class Radicale
{
public:
    Radicale()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        m_port = probe.serverPort();
        probe.close();
        const QString config = m_folder.filePath(QStringLiteral("config"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n[auth]\ntype = none\n"
                                  "[storage]\nfilesystem_folder = %2/collections\n"
                                  "[logging]\nlevel = warning\n")
                       .arg(m_port)
                       .arg(m_folder.path())
                       .toUtf8());
        file.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-m"), QStringLiteral("radicale"), QStringLiteral("--config"),
                config });
        QVERIFY(m_process.waitForStarted());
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
        m_process.terminate();
        if (!m_process.waitForFinished(10'000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port)); }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace tavio::test
