// The sync's asynchronous interface, as a window uses it: against Radicale started here on
// loopback, the event loop keeps running while a sync runs, and the outcome comes as a signal.
#include "core/dates.h"
#include "core/events.h"
#include "sync/CalendarSync.h"
#include "sync/Discovery.h"
#include "sync/SyncState.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tavio;
using namespace tavio::sync;

namespace {

// Listening on port 0 makes the system choose an unused port. The socket closes on return, so the
// number is free for a server to bind, or, in the failure test, has nobody answering on it.
quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Owns a server process together with the temporary folder that holds its configuration and its
// collections. The destructor waits for the process to end, because the members are destroyed
// after its body and the folder must outlive a server that may still write there.
class Radicale
{
public:
    Radicale()
        : m_port(freePort())
    {
        QFile config(m_dir.filePath(QStringLiteral("config")));
        config.open(QIODevice::WriteOnly);
        config.write(
            QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n[auth]\ntype = none\n"
                           "[storage]\nfilesystem_folder = %2\n[logging]\nlevel = warning\n")
                .arg(m_port)
                .arg(m_dir.filePath(QStringLiteral("collections")))
                .toUtf8());
        config.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-m"), QStringLiteral("radicale"), QStringLiteral("--config"),
                config.fileName() });
        // The interpreter needs time before it listens, so the port is probed: 400 attempts of at
        // most 50 ms, each followed by a pause of 25 ms, bound the wait at about 30 seconds.
        for (int i = 0; i < 400; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(50)) {
                return;
            }
            QTest::qWait(25);
        }
    }
    ~Radicale()
    {
        m_process.terminate();
        m_process.waitForFinished(10'000);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port)); }

private:
    QTemporaryDir m_dir;
    quint16 m_port;
    QProcess m_process;
};

} // namespace

class CalendarSyncTest : public QObject
{
    Q_OBJECT

private slots:
    void syncRunsWithoutBlockingAndReportsBySignal()
    {
        Radicale server;
        QTemporaryDir dir;
        EventList events;
        // Month and day stay within 1 to 12 and 1 to 28, so each date exists in its month: the
        // last event, i = 299, falls on 20 December.
        for (int i = 0; i < 300; ++i) {
            events.Insert(QStringLiteral("Event %1").arg(i),
                TavioItem(EncodeDayNumber(1980, 1 + i % 12, 1 + i % 28)));
        }
        const QString data = dir.filePath(QStringLiteral("tavio.dat"));
        SaveList(events, data);

        DavAccount account { QStringLiteral("phone"), QStringLiteral("x"), {}, 30 };
        DavClient client(account);
        const ChosenCalendar calendar = FindCalendar(client, server.url(), QString());
        QVERIFY(calendar.created);

        SyncJob job { data, calendar.url, account, dir.filePath(QStringLiteral("state")) };
        CalendarSync sync;
        // The spies are connected before start(), since a signal emitted ahead of its connection
        // would not be recorded.
        QSignalSpy finished(&sync, &CalendarSync::finished);
        QSignalSpy failed(&sync, &CalendarSync::failed);
        QSignalSpy progress(&sync, &CalendarSync::progress);
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(1);
        sync.start(job);
        QVERIFY(sync.isRunning());
        // Waiting for the sum lets a failure end the wait at once instead of after the full
        // minute; the next line then tells which of the two came.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size() + failed.size(), 1, 60'000);
        QCOMPARE(failed.size(), 0);
        const SyncReport report = finished.first().first().value<SyncReport>();
        QCOMPARE(report.addedThere, 300);
        QVERIFY(!progress.isEmpty());
        // The loop of the thread that started it kept running meanwhile.
        QVERIFY(ticks > 0);
        // The outcome may arrive while isRunning() is still true, so the second start() waits for
        // it to turn false.
        QTRY_VERIFY(!sync.isRunning());

        // Again: nothing to do.
        sync.start(job);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 60'000);
        const SyncReport again = finished.last().first().value<SyncReport>();
        QCOMPARE(again.addedThere + again.addedHere + again.changedHere + again.changedThere, 0);
    }

    void failureComesAsSignalNamingTheUrl()
    {
        QTemporaryDir dir;
        // No server is started on this port, so the connection itself fails and the outcome has to
        // come through failed().
        const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1/cal/").arg(freePort()));
        SyncJob job { dir.filePath(QStringLiteral("tavio.dat")), nowhere,
            { QStringLiteral("u"), QStringLiteral("p"), {}, 5 },
            dir.filePath(QStringLiteral("state")) };
        CalendarSync sync;
        QSignalSpy failed(&sync, &CalendarSync::failed);
        sync.start(job);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 30'000);
        QVERIFY2(failed.first().first().toString().contains(nowhere.toString()),
            qPrintable(failed.first().first().toString()));
    }
};

QTEST_GUILESS_MAIN(CalendarSyncTest)
#include "tst_calendarsync.moc"
