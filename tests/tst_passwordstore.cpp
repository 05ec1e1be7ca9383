/*
 * Starts a private session bus and keyring daemon, then checks that a sync password is read, kept
 * and forgotten through them. The test object owns both daemons and the environment that points at
 * them, so they last for the whole run. What the sync code writes is checked with secret-tool, a
 * separate process, and what it must read is put there the same way. Qt Test runs the slots in
 * declaration order, and the sync test has to come first because it needs a process that has not
 * yet asked the keyring for anything.
 */
#include "support/DavServers.h"
#include "support/TestEnvironment.h"

#include "core/settings.h"
#include "sync/CalendarSync.h"
#include "sync/Credentials.h"
#include "sync/DavClient.h"
#include "sync/Discovery.h"
#include "sync/SyncAccount.h"
#include "sync/SyncErrors.h"
#include "windows/SyncDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace tavio;
using namespace tavio::test;

namespace {

// Used as the label and as the "server" attribute. It must equal what the sync code stores, or the
// lookups here miss the entry.
const QString Service = QStringLiteral("Anniversaries calendar sync");
const QString Password = QStringLiteral("s3cret");

// A session bus and an unlocked GNOME Keyring of the test's own, as a desktop has them: the
// Secret Service the password is kept in. Made before anything in the process speaks D-Bus,
// which keeps its first session bus for good.
class KeyringDesktop
{
public:
    KeyringDesktop()
    {
        const QString runtime = m_home.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        // The XDG rules require a runtime directory that its owner alone can use.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Set before the daemons start, since a child process takes its environment at start.
        m_runtime.emplace("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        m_data.emplace("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toLocal8Bit());
        // With --nofork the daemon stays this QProcess's own child, so the destructor can end it;
        // --print-address=1 sends the address to standard output, which is read below.
        m_bus.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1"),
                QStringLiteral("--address=unix:dir=") + runtime });
        // An early return leaves m_ready false, which initTestCase reports; a constructor cannot
        // fail a test itself.
        if (!m_bus.waitForStarted() || !m_bus.waitForReadyRead(10'000)) {
            return;
        }
        // The printed line ends in a newline, which must not become part of the address.
        m_address.emplace("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
            { QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                QStringLiteral("--components=secrets") });
        if (!m_keyring.waitForStarted()) {
            return;
        }
        // The keyring's own password, which unlocks it.
        m_keyring.write("unlock-the-test-keyring");
        // --unlock reads the password up to end of file, so the daemon waits until this channel is
        // closed.
        m_keyring.closeWriteChannel();
        // A started process does not yet own its bus name. Requests made too early would find no
        // Secret Service, so the bus is asked for its names until the service appears or 20
        // seconds pass.
        QDeadlineTimer deadline(20'000);
        while (!deadline.hasExpired()) {
            QProcess names;
            names.start(QStringLiteral("dbus-send"),
                { QStringLiteral("--session"), QStringLiteral("--print-reply"),
                    QStringLiteral("--dest=org.freedesktop.DBus"),
                    QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus.ListNames") });
            names.waitForFinished();
            if (names.readAllStandardOutput().contains("org.freedesktop.secrets")) {
                m_ready = true;
                return;
            }
            QTest::qWait(100);
        }
    }
    ~KeyringDesktop()
    {
        // The keyring goes first, as it is a client of the bus. Both have ended before the members
        // are destroyed.
        for (QProcess *process : { &m_keyring, &m_bus }) {
            process->terminate();
            if (!process->waitForFinished(10'000)) {
                process->kill();
                process->waitForFinished();
            }
        }
    }
    KeyringDesktop(const KeyringDesktop &) = delete;
    KeyringDesktop &operator=(const KeyringDesktop &) = delete;

    bool isReady() const { return m_ready; }

    // The password kept for `user` of `calendar`, asked with secret-tool, as another program
    // would; empty when none is kept.
    static QString keptPassword(const QUrl &calendar, const QString &user)
    {
        QProcess lookup;
        // The three attributes must be the same as in keep(), because secret-tool finds an entry
        // by them.
        lookup.start(QStringLiteral("secret-tool"),
            { QStringLiteral("lookup"), QStringLiteral("user"), key(calendar, user),
                QStringLiteral("server"), Service, QStringLiteral("type"),
                QStringLiteral("plaintext") });
        lookup.waitForFinished();
        return QString::fromUtf8(lookup.readAllStandardOutput());
    }

    // Keeps `password` as the program keeps it, from another process: the test's own first
    // request to the keyring is then the one it tests.
    static bool keep(const QUrl &calendar, const QString &user, const QString &password)
    {
        QProcess store;
        store.start(QStringLiteral("secret-tool"),
            { QStringLiteral("store"), QStringLiteral("--label=") + Service, QStringLiteral("user"),
                key(calendar, user), QStringLiteral("server"), Service, QStringLiteral("type"),
                QStringLiteral("plaintext") });
        store.write(password.toUtf8());
        // secret-tool takes the password from standard input when that is not a terminal, and
        // stores it at end of file.
        store.closeWriteChannel();
        return store.waitForFinished() && store.exitCode() == 0;
    }

private:
    static QString key(const QUrl &calendar, const QString &user)
    {
        return user + u'@' + calendar.toString(QUrl::RemoveUserInfo);
    }

    // Declared first and so destroyed last: the directory outlasts the variables that name it and
    // the daemons that use it.
    QTemporaryDir m_home;
    std::optional<ScopedEnv> m_runtime;
    std::optional<ScopedEnv> m_data;
    std::optional<ScopedEnv> m_address;
    QProcess m_bus;
    QProcess m_keyring;
    bool m_ready = false;
};

QUrl MakeCalendar(const Radicale &server)
{
    // The password is handed over directly, so a calendar address is known before the keyring
    // holds anything for it.
    sync::DavClient client({ QStringLiteral("alice"), Password, {}, 30 });
    return sync::FindCalendar(client, server.url(), {}).url;
}

} // namespace

class TestPasswordStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_desktop.isReady()); }

    // First, as in a window started with an account set up: the process's first request to
    // the password store is a sync's, and every later sync asks again.
    void everySyncOfAWindowReadsIt()
    {
        Radicale server;
        ScopedWorkspace workspace;
        ScopedEnv state(
            "XDG_STATE_HOME", workspace.filePath(QStringLiteral("state")).toLocal8Bit());
        sync::SyncAccount account;
        account.calendar = MakeCalendar(server);
        account.user = QStringLiteral("alice");
        QVERIFY(KeyringDesktop::keep(account.calendar, account.user, Password));
        for (int round = 1; round <= 4; ++round) {
            // Deleted once it ended: one that hangs is left running, so that the test fails
            // rather than waits for it.
            auto *sync = new sync::CalendarSync;
            // The spies are connected before start(), so a signal sent from within it is counted
            // too.
            QSignalSpy finished(sync, &sync::CalendarSync::finished);
            QSignalSpy failed(sync, &sync::CalendarSync::failed);
            QSignalSpy refused(sync, &sync::CalendarSync::refused);
            sync->start(account, workspace.filePath(QStringLiteral("tavio.dat")));
            // Exactly one of the three outcomes must arrive; a second one in the same wait would
            // make the sum 2 and fail as well.
            QTRY_VERIFY2_WITH_TIMEOUT(finished.count() + failed.count() + refused.count() == 1,
                qPrintable(QStringLiteral("sync %1 never ended").arg(round)), 30'000);
            // value() gives an empty default when nothing was recorded, so this passes without a
            // failure and prints the message when there is one.
            QCOMPARE(failed.value(0).value(0).toString(), QString());
            QCOMPARE(refused.count(), 0);
            // The end signal may come before the sync has stopped running, and it must not be
            // deleted while it runs.
            QTRY_VERIFY(!sync->isRunning());
            delete sync;
        }
    }

    void dialogKeepsAndForgetsIt()
    {
        Radicale server;
        ScopedWorkspace workspace;
        ScopedEnv state(
            "XDG_STATE_HOME", workspace.filePath(QStringLiteral("state")).toLocal8Bit());
        // The expected address. The dialog gets only the server's address and has to arrive at the
        // same calendar by itself.
        const QUrl calendar = MakeCalendar(server);
        {
            windows::SyncDialog dialog(SettingsFilePath());
            dialog.show();
            // The fields are found by object name; findChild returns null for a name the dialog
            // does not use.
            dialog.findChild<QLineEdit *>(QStringLiteral("ServerUrl"))
                ->setText(server.url().toString());
            dialog.findChild<QLineEdit *>(QStringLiteral("UserName"))
                ->setText(QStringLiteral("alice"));
            dialog.findChild<QLineEdit *>(QStringLiteral("Password"))->setText(Password);
            dialog.findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
            // The wait runs the event loop, which the dialog needs to finish its work and close.
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 30'000);
            QVERIFY(dialog.accountChanged());
        }
        QCOMPARE(sync::LoadSyncAccount(SettingsFilePath())->calendar, calendar);
        QCOMPARE(KeyringDesktop::keptPassword(calendar, QStringLiteral("alice")), Password);
        {
            // A second dialog knows the account only from what the first one saved.
            windows::SyncDialog dialog(SettingsFilePath());
            dialog.show();
            dialog.findChild<QPushButton *>(QStringLiteral("StopBtn"))->click();
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 30'000);
            QVERIFY(dialog.accountChanged());
        }
        QVERIFY(!sync::LoadSyncAccount(SettingsFilePath()));
        QCOMPARE(KeyringDesktop::keptPassword(calendar, QStringLiteral("alice")), QString());
    }

    // A thread of its own is refused at once rather than left waiting, and the store still
    // answers its own thread afterwards.
    void otherThreadRefused()
    {
        // No server has to answer here: the address serves only as part of the keyring key.
        const QUrl calendar(QStringLiteral("http://127.0.0.1:9/alice/calendar/"));
        QVERIFY(KeyringDesktop::keep(calendar, QStringLiteral("alice"), Password));
        QString message;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            try {
                // The exception is caught inside the thread, since one leaving the thread's
                // function would end the process. The message is read only after wait(), so it
                // needs no lock.
                sync::StoredPassword(calendar, QStringLiteral("alice"));
            } catch (const sync::ESyncError &error) {
                message = error.message();
            }
        }));
        thread->start();
        QVERIFY(thread->wait(QDeadlineTimer(30'000)));
        // If nothing was thrown the message is empty, and this fails as well.
        QVERIFY2(message.contains(QStringLiteral("thread")), qPrintable(message));
        QCOMPARE(sync::StoredPassword(calendar, QStringLiteral("alice")), Password);
        sync::ForgetPassword(calendar, QStringLiteral("alice"));
        QCOMPARE(KeyringDesktop::keptPassword(calendar, QStringLiteral("alice")), QString());
    }

private:
    KeyringDesktop m_desktop;
};

// The dialogs are widgets, so the tests need a full QApplication.
QTEST_MAIN(TestPasswordStore)
#include "tst_passwordstore.moc"
