/*
 * Drives the window's calendar sync through its menu item, timer, setup dialog and account dialog,
 * and checks what reaches the list, the data file and the server. SyncFixture gives each test its
 * own state folder and password; a test then sets up an account and writes a data file where it
 * needs them, and only after that calls start(), which sets off the first sync. The other side is
 * a real calendar server, a scripted one, a port nobody listens on, or HoldingBack, which needs no
 * network. Later syncs are brought on by setting the timer's interval to zero, and results are
 * mostly waited for, since syncs finish in the event loop.
 */
#include "support/DavServers.h"
#include "support/TestAccount.h"
#include "support/WindowsFixture.h"

#include "sync/DavClient.h"
#include "sync/Discovery.h"
#include "sync/SyncAccount.h"
#include "windows/CalendarSyncUi.h"
#include "windows/Translations.h"
#include "windows/WindowSync.h"

#include "core/reminders.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace tavio;
using namespace tavio::test;

namespace {

// Another device writing to the calendar.
void PhoneAdds(const QUrl &calendar, const QString &uid, const QString &summary, const char *date)
{
    // A network manager of its own keeps this write apart from the window's sync, as another
    // device's would be.
    QNetworkAccessManager network;
    // The object's name is resolved against the calendar's URL, which must end in a slash:
    // "phone-1.ics" against "/alice/cal/" gives "/alice/cal/phone-1.ics", but against "/alice/cal"
    // it would replace "cal".
    QNetworkRequest request(calendar.resolved(QUrl(uid + QStringLiteral(".ics"))));
    request.setRawHeader("Content-Type", "text/calendar; charset=utf-8");
    request.setRawHeader("Authorization", "Basic " + QByteArray("alice:phone").toBase64());
    // The date is written without separators, as in 19700303 for 3 March 1970, and goes in as a
    // whole-day value that repeats yearly. The line ends are CRLF, as the iCalendar format
    // requires.
    const QByteArray object = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\n"
                              "BEGIN:VEVENT\r\nUID:"
        + uid.toUtf8() + "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;VALUE=DATE:" + date
        + "\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:" + summary.toUtf8()
        + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    QNetworkReply *reply = network.put(request, object);
    // The local loop makes the request blocking for the caller, while the window's own timers and
    // sockets are still served. The reply can only finish once events run, so connecting after the
    // request was sent misses nothing.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    // 201 means the object was created, 204 that one of the same name was replaced.
    QVERIFY2(status == 201 || status == 204, qPrintable(QString::number(status)));
}

// The calendar deleted on the server and made again, empty, at the same URL.
void MakeAnew(const QUrl &calendar)
{
    QNetworkAccessManager network;
    // The order matters: MKCALENDAR is refused where a collection already exists, so the old
    // calendar has to be gone first.
    for (const QByteArray &verb : { QByteArray("DELETE"), QByteArray("MKCALENDAR") }) {
        QNetworkRequest request(calendar);
        request.setRawHeader("Authorization", "Basic " + QByteArray("alice:phone").toBase64());
        QNetworkReply *reply = network.sendCustomRequest(request, verb);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        QVERIFY2(
            status >= 200 && status < 300, qPrintable(verb + ' ' + QByteArray::number(status)));
    }
}

// The names of the calendar's objects, from one PROPFIND.
QStringList ObjectsOf(const QUrl &calendar)
{
    QNetworkAccessManager network;
    QNetworkRequest request(calendar);
    // Depth 1 asks for the collection and its direct members; with depth 0 the answer would
    // describe the calendar alone.
    request.setRawHeader("Depth", "1");
    request.setRawHeader("Content-Type", "application/xml");
    request.setRawHeader("Authorization", "Basic " + QByteArray("alice:phone").toBase64());
    QNetworkReply *reply = network.sendCustomRequest(
        request, "PROPFIND", "<propfind xmlns=\"DAV:\"><prop><getetag/></prop></propfind>");
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QString body = QString::fromUtf8(reply->readAll());
    reply->deleteLater();
    QStringList names;
    // Matches the element with or without a namespace prefix, such as "href" or "D:href".
    // Requiring ".ics" at the end drops the entry for the calendar itself.
    const QRegularExpression href(QStringLiteral("<[^>]*href>([^<]*\\.ics)</"));
    for (auto it = href.globalMatch(body); it.hasNext();) {
        // Keeps what follows the last slash: "/alice/cal/phone-1.ics" becomes "phone-1.ics".
        names.append(it.next().captured(1).section(u'/', -1));
    }
    // Sorted, so that the result does not depend on the order of the server's answer.
    names.sort();
    return names;
}

// Syncs without a server: the first holds back the removal of 51 events, the others succeed.
class HoldingBack final : public windows::SyncUi, private windows::SyncRunner
{
public:
    std::unique_ptr<windows::SyncRunner> makeRunner(windows::SyncRunListener &listener) override
    {
        // Kept because start() reports its outcome through this listener.
        m_listener = &listener;
        // The window owns and deletes the runner it gets, while this object belongs to the test.
        // So it hands out a small forwarder rather than itself.
        return std::unique_ptr<windows::SyncRunner>(new Forwarding(*this));
    }
    bool editAccount(QWidget *, const QString &) override { return false; }

    // What each start was told about mass removals, in the order of the starts. The test reads
    // from it that the second sync followed the answer.
    QList<windows::MassRemoval> started;

private:
    // The runner the window owns, over this one.
    struct Forwarding final : windows::SyncRunner
    {
        // Holds a plain reference, so the HoldingBack must outlive the window that owns this
        // runner. The test declares it before the fixture for that reason.
        explicit Forwarding(HoldingBack &to)
            : to(to)
        { }
        bool isRunning() const override { return to.isRunning(); }
        void start(const sync::SyncAccount &account, const QString &path,
            windows::MassRemoval removal) override
        {
            to.start(account, path, removal);
        }
        HoldingBack &to;
    };

    // Never running, since start() reports its outcome before it returns.
    bool isRunning() const override { return false; }
    void start(
        const sync::SyncAccount &account, const QString &, windows::MassRemoval removal) override
    {
        // Recorded before the listener hears anything, so that a start made from within the
        // listener's call already counts as the second and succeeds, instead of being held back
        // again.
        started.append(removal);
        if (started.size() == 1) {
            m_listener->syncHeldBack(account.calendar.toString(), 51, 51);
        } else {
            m_listener->syncSucceeded(false);
        }
    }

    windows::SyncRunListener *m_listener = nullptr;
};

// The window fixture with all that a sync needs around it, and short ways to the sync's menu item,
// its timer and the texts in the list and in the setup dialog.
struct SyncFixture : WindowsFixture
{
    SyncFixture()
    {
        // By now the members below are initialised, so the state folder's variable already points
        // to this path inside the temporary workspace.
        QDir(workspace.path()).mkpath(QStringLiteral("state"));
        SavePeriod(14);
        // The sync's dialogs and runner are linked into the test here. A test that wants them
        // loaded from a module, or replaced, assigns another function before start().
        syncUi = windows::CalendarSyncUi;
    }

    windows::WindowSync &windowSync() const { return main().windowSync(); }
    QAction *syncItem() const
    {
        return main().findChild<QAction *>(QStringLiteral("SyncNowAction"));
    }
    QTimer *syncTimer() const { return windowSync().timer(); }

    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < main().reminders().Count(); ++i) {
            texts.append(main().reminders().Text(i));
        }
        return texts;
    }
    // Looks for a part of the text, so the date or distance shown in the same row does not matter.
    bool rowsMention(const QString &text) const { return rows().join(u'\n').contains(text); }
    // Reads the setup dialog's own events, which can hold edits not yet saved; rows() reads the
    // main window's list. Comparing the two shows whether an edit is still pending.
    QStringList draft() const
    {
        QStringList texts;
        for (int i = 0; i < setUp().events().Count(); ++i) {
            texts.append(setUp().events().Description(i));
        }
        return texts;
    }
    // The list menu as the user opens it.
    void openMenu() const { main().ReminderListContextMenu(QPoint(1, 1)); }

    // The base class is built before this member, so the workspace path exists when the variable
    // is set.
    ScopedEnv state { "XDG_STATE_HOME", workspace.path().toLocal8Bit() + "/state" };
    // The same password as the tests give their own DavClient, in the environment for as long as
    // the fixture lives.
    ScopedEnv password { "TAVIO_TEST_PASSWORD", QByteArray("s3cret") };
};

using std::chrono::minutes;
// A QTimer gives its interval as an int in milliseconds, so 15 minutes becomes 900000 for the
// comparison.
int Ms(minutes m)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(m).count());
}

} // namespace

class TestWindowSync : public QObject
{
    Q_OBJECT

private slots:
    void noAccountNoSync()
    {
        SyncFixture f;
        WriteDataFile({ { QStringLiteral("Wedding"), day(1980, 3, 4) } });
        f.start();
        QTRY_VERIFY(f.rowsMention(QStringLiteral("Wedding")));
        // Nothing signals that a sync did not start, so the test gives one a moment to begin
        // before it looks.
        QTest::qWait(100);
        QVERIFY(!f.windowSync().isRunning());
        QVERIFY(!f.syncTimer()->isActive());
        f.openMenu();
        QCOMPARE(f.syncItem()->text(), QStringLiteral("Sync now"));
        QVERIFY(!f.syncItem()->isEnabled());
        f.main().findChild<QMenu *>(QStringLiteral("ReminderMenu"))->close();
    }

    void menuItemInEachLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        // Only the beginning of the failure text, because the time and the reason that follow vary
        // from run to run.
        QTest::addColumn<QString>("failure");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "Sync now"
                                 << "Last sync failed at ";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                                << "Jetzt synchronisieren"
                                << "Letzte Synchronisierung um ";
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::France)
                                << "Synchroniser maintenant"
                                << "Échec de la dernière synchronisation à ";
    }
    void menuItemInEachLanguage()
    {
        QFETCH(const QLocale, locale);
        QFETCH(const QString, text);
        QFETCH(const QString, failure);
        const windows::Translations translations(locale);
        // Listening on port 0 has the system pick a free port. Once closed again, nobody answers
        // there, so the sync fails quickly and without a server.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QUrl calendar(QStringLiteral("http://127.0.0.1:%1/c/").arg(closed.serverPort()));
        closed.close();
        SyncFixture f;
        setUpAccount(calendar);
        f.start();
        // Read straight after start(), while the item still has its plain caption; the failure
        // arrives later, through the event loop.
        QCOMPARE(f.syncItem()->text(), text);
        QTRY_VERIFY_WITH_TIMEOUT(f.windowSync().statusText().startsWith(failure), 10'000);
    }

    // The sync's own reasons come in the windows' language too, not only the window's words
    // around them.
    void ownReasonInEachLanguage_data()
    {
        // The expected part joins the calendar's URL to the start of the reason, so it also covers
        // the punctuation between them, which differs in French.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("reason");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                                 << "http://calendar.invalid/dav/: plain http:// is refused";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                                << "http://calendar.invalid/dav/: Einfaches http:// wird";
        QTest::newRow("French")
            << QLocale(QLocale::French, QLocale::France)
            << QString::fromUtf8("http://calendar.invalid/dav/ : le simple http:// est refusé");
    }
    void ownReasonInEachLanguage()
    {
        QFETCH(const QLocale, locale);
        QFETCH(const QString, reason);
        const windows::Translations translations(locale);
        SyncFixture f;
        // Refused before anything is sent: no traffic leaves the machine.
        setUpAccount(QUrl(QStringLiteral("http://calendar.invalid/dav/")));
        f.start();
        // Uses contains, because the status begins with the window's own words and the time, and
        // the reason comes after them.
        QTRY_VERIFY2_WITH_TIMEOUT(f.windowSync().statusText().contains(reason),
            qPrintable(f.windowSync().statusText()), 10'000);
    }

    void serverEventReachesTheListAfterTheStartUpSync()
    {
        Radicale server;
        SyncFixture f;
        // This client only finds the calendar's URL on the server. The window's sync uses a client
        // of its own, set up from the account.
        sync::DavClient client({ QStringLiteral("alice"), QStringLiteral("s3cret"), {}, 30 });
        const QUrl calendar = sync::FindCalendar(client, server.url(), {}).url;
        setUpAccount(calendar);
        // Put on the server before the window starts, so that the start-up sync is the one that
        // has to bring it.
        PhoneAdds(
            calendar, QStringLiteral("phone-1"), QStringLiteral("Bob's birthday"), "19700303");
        WriteDataFile({ { QStringLiteral("Wedding"), day(1980, 3, 4) } });

        f.start();
        // The first list is there before any answer of the server.
        QTRY_VERIFY(f.rowsMention(QStringLiteral("Wedding")));
        QTRY_VERIFY_WITH_TIMEOUT(f.rowsMention(QStringLiteral("Bob's birthday")), 20'000);
        QTRY_VERIFY(!f.windowSync().isRunning());
        // The recorder holds the message boxes shown. An automatic sync must not raise one,
        // whether it succeeds or fails, so many tests here end with this check.
        QCOMPARE(f.recorder.texts(), QStringList());
        f.openMenu();
        // The time of the sync is unknown to the test, so only the shape of the text is checked.
        QVERIFY2(QRegularExpression(QStringLiteral("^Sync now \\(last synced at \\d\\d:\\d\\d\\)$"))
                     .match(f.syncItem()->text())
                     .hasMatch(),
            qPrintable(f.syncItem()->text()));
        QVERIFY(f.syncItem()->isEnabled());
        // A quarter of an hour is the normal distance between syncs, and the timer must already be
        // counting towards the next one.
        QCOMPARE(f.syncTimer()->interval(), Ms(minutes(15)));
        QVERIFY(f.syncTimer()->isActive());
        f.main().findChild<QMenu *>(QStringLiteral("ReminderMenu"))->close();

        // With the setup dialog open and an edit pending, the next event from the phone comes
        // under the edit, which stays pending.
        f.setUp().open();
        QTRY_COMPARE(QApplication::activeWindow(), &f.setUp());
        f.setUp().findChild<QLineEdit *>(QStringLiteral("DateDueEditBox"))->setText("05/03/1990");
        f.setUp().findChild<QLineEdit *>(QStringLiteral("InputLine"))->setText("Drafted");
        // Adds the event to the dialog's draft only; nothing is saved before OK.
        f.setUp().findChild<QPushButton *>(QStringLiteral("AddBtn"))->click();
        PhoneAdds(
            calendar, QStringLiteral("phone-2"), QStringLiteral("Carol's birthday"), "19600302");
        f.syncTimer()->setInterval(0); // the quarter of an hour, passed
        QTRY_VERIFY_WITH_TIMEOUT(f.rowsMention(QStringLiteral("Carol's birthday")), 20'000);
        // The new event has to enter the open draft as well. The draft replaces the saved list on
        // OK, so a draft without Carol's event would drop it again.
        QTRY_VERIFY(f.draft().contains(QStringLiteral("Carol's birthday")));
        QVERIFY(f.draft().contains(QStringLiteral("Drafted")));
        QVERIFY(f.setUp().listChanged());
        // The main list shows saved events, so the pending one must not appear there yet.
        QVERIFY(!f.rowsMention(QStringLiteral("Drafted")));

        // Its OK saves the draft and syncs it up at once.
        QTRY_VERIFY(!f.windowSync().isRunning());
        f.setUp().findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        // Checked without waiting: the click itself must start the sync. The wait for the earlier
        // sync to end makes sure that this is a new one.
        QVERIFY(f.windowSync().isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!f.windowSync().isRunning(), 20'000);
        QCOMPARE(f.recorder.texts(), QStringList());
        QVERIFY(
            f.windowSync().statusText().startsWith(QStringLiteral("Sync now (last synced at ")));
    }

    // A calendar made anew on the server: the window asks once whether to remove its events
    // here too, syncs nothing else meanwhile, and does what the answer says.
    void calendarMadeAnewAsksOnce_data()
    {
        // The index of the button the recorder presses: 0 for the first, which removes the events
        // here, and 1 for the second, which keeps them.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("removedHere");
        QTest::newRow("remove them here") << 0 << true;
        QTest::newRow("keep them and send them back") << 1 << false;
    }
    void calendarMadeAnewAsksOnce()
    {
        QFETCH(int, answer);
        QFETCH(bool, removedHere);
        Radicale server;
        SyncFixture f;
        sync::DavClient client({ QStringLiteral("alice"), QStringLiteral("s3cret"), {}, 30 });
        const QUrl calendar = sync::FindCalendar(client, server.url(), {}).url;
        setUpAccount(calendar);
        QList<Event> events;
        for (int i = 0; i < 7; ++i) {
            events.append({ QStringLiteral("Birthday %1").arg(i), day(1980, 3, 4 + i) });
        }
        WriteDataFile(events);
        // The file as it was before any sync. Comparing with it later shows that neither the first
        // sync nor an unanswered question changes the local events.
        const QByteArray synced = FileBytes(QStringLiteral("tavio.dat"));
        f.start();
        QTRY_VERIFY_WITH_TIMEOUT(
            f.windowSync().statusText().startsWith(QStringLiteral("Sync now (last synced at ")),
            20'000);
        QCOMPARE(ObjectsOf(calendar).size(), 7);
        // The new calendar is empty, so the next sync finds all 7 events gone at once, which is
        // what makes it hold back and ask.
        MakeAnew(calendar);
        QCOMPARE(ObjectsOf(calendar), QStringList());

        bool startedWhileAsked = false;
        f.recorder.answer = answer;
        // Runs while the question is open and tries both ways to start a sync, the automatic one
        // and the user's. Neither may start, and neither the file nor the calendar may change
        // before there is an answer.
        f.recorder.whileAsking = [&] {
            f.windowSync().syncByItself();
            f.windowSync().syncNow();
            startedWhileAsked = f.windowSync().isRunning();
            QCOMPARE(FileBytes(QStringLiteral("tavio.dat")), synced);
            QCOMPARE(ObjectsOf(calendar), QStringList());
        };
        f.syncTimer()->setInterval(0); // the quarter of an hour, passed
        QTRY_COMPARE_WITH_TIMEOUT(f.recorder.messages.size(), 1, 20'000);
        QCOMPARE(f.recorder.messages.front().kind, widgets::MessageKind::Question);
        const QString question = f.recorder.messages.front().text;
        QVERIFY2(question.contains(calendar.toString()), qPrintable(question));
        // Both numbers are 7: the events now missing, out of those the last sync saw.
        QVERIFY2(question.contains(QStringLiteral("7 of the 7 events")), qPrintable(question));
        QCOMPARE(f.recorder.asked.front(),
            QStringList({ QStringLiteral("&Remove them here"),
                QStringLiteral("&Keep them and send them back") }));
        QVERIFY(!startedWhileAsked);

        // The answer's sync runs at once, and the next one by itself asks nothing.
        QTRY_VERIFY_WITH_TIMEOUT(
            f.windowSync().statusText().startsWith(QStringLiteral("Sync now (last synced at ")),
            20'000);
        QTRY_VERIFY(!f.windowSync().isRunning());
        // With the first answer both sides end up empty, and a list without events is saved as an
        // empty file. With the second the file stays byte for byte the same, and the 7 objects are
        // on the server again.
        if (removedHere) {
            QTRY_VERIFY(f.rows().isEmpty());
            QCOMPARE(FileBytes(QStringLiteral("tavio.dat")), QByteArray());
            QCOMPARE(ObjectsOf(calendar), QStringList());
        } else {
            QCOMPARE(FileBytes(QStringLiteral("tavio.dat")), synced);
            QCOMPARE(ObjectsOf(calendar).size(), 7);
        }
        f.syncTimer()->setInterval(0);
        // A short sync can begin and end between two looks. The interval then no longer is 0,
        // because a finished sync sets the next one, so either sign proves that the timer fired.
        QTRY_VERIFY(f.windowSync().isRunning() || f.syncTimer()->interval() != 0);
        QTRY_VERIFY_WITH_TIMEOUT(!f.windowSync().isRunning(), 20'000);
        // Still the one message from before: the answer has settled the matter, and this sync has
        // nothing to hold back.
        QCOMPARE(f.recorder.messages.size(), 1);
        QCOMPARE(ObjectsOf(calendar).size(), removedHere ? 0 : 7);
    }

    void heldBackQuestionInEachLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("answers");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                                 << "51 of the 51 events the last sync saw on the calendar "
                                    "http://127.0.0.1/c/ are gone"
                                 << QStringList { "&Remove them here",
                                        "&Keep them and send them back" };
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                                << "51 der 51 Ereignisse, die die letzte Synchronisierung im "
                                   "Kalender http://127.0.0.1/c/ sah"
                                << QStringList { "Hier &entfernen", "&Behalten und zurücksenden" };
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::France)
                                << QString::fromUtf8("51 des 51 événements que la dernière "
                                                     "synchronisation a vus dans l’agenda "
                                                     "http://127.0.0.1/c/")
                                << QStringList { "&Les supprimer ici",
                                       "Les &garder et les renvoyer" };
    }
    void heldBackQuestionInEachLanguage()
    {
        QFETCH(const QLocale, locale);
        QFETCH(const QString, question);
        QFETCH(const QStringList, answers);
        const windows::Translations translations(locale);
        // Declared before the fixture, so it is still there when the window and its runner are
        // destroyed.
        HoldingBack holding;
        SyncFixture f;
        f.syncUi = [&holding]() -> windows::SyncUi & { return holding; };
        setUpAccount(QUrl(QStringLiteral("http://127.0.0.1/c/")));
        f.start();
        QTRY_COMPARE(holding.started.size(), 2);
        // The first sync has to hold back a mass removal. The second is started by the answer to
        // remove the events, and so is allowed to carry it out.
        QCOMPARE(
            holding.started, QList({ windows::MassRemoval::Hold, windows::MassRemoval::Allow }));
        QCOMPARE(f.recorder.messages.size(), 1);
        QVERIFY2(f.recorder.messages.front().text.contains(question),
            qPrintable(f.recorder.messages.front().text));
        // The button order counts as well as the words, since the answer is taken by its position.
        QCOMPARE(f.recorder.asked.front(), answers);
    }

    void hangingServerLeavesTheWindowResponsive()
    {
        // This server takes the request and never answers, so the sync stays under way for the
        // rest of the test.
        ScriptedServer server(ScriptedServer::Answer::Never);
        SyncFixture f;
        setUpAccount(server.url());
        WriteDataFile({ { QStringLiteral("Wedding"), day(1980, 3, 4) } });
        f.start();
        QTRY_VERIFY(f.rowsMention(QStringLiteral("Wedding")));
        // Waits until the request has arrived, so that the steps below happen during the wait for
        // an answer and not before the sync has got that far.
        QTRY_VERIFY(server.requests() > 0);
        QVERIFY(f.windowSync().isRunning());

        // The setup dialog opens and closes, the list takes keys, while the sync waits.
        f.setUp().open();
        QTRY_COMPARE(QApplication::activeWindow(), &f.setUp());
        f.setUp().findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
        QTRY_VERIFY(!f.setUp().isVisible());
        QTest::keyClick(
            f.main().findChild<QListView *>(QStringLiteral("ReminderList")), Qt::Key_Down);
        f.openMenu();
        // While a sync runs, the item cannot start another; the tooltip gives the reason.
        QVERIFY(!f.syncItem()->isEnabled());
        QCOMPARE(f.syncItem()->toolTip(), QStringLiteral("Syncing…"));
        f.main().findChild<QMenu *>(QStringLiteral("ReminderMenu"))->close();
        // Checked again at the end: had the sync finished in between, the steps above would not
        // have shown that the window works during one.
        QVERIFY(f.windowSync().isRunning());
        QCOMPARE(f.recorder.texts(), QStringList());

        // Closing does not wait for the server's timeout (30 seconds).
        QElapsedTimer closing;
        closing.start();
        // Destroys the windows with the sync still waiting, which has to give up its request
        // instead of seeing it through.
        f.windows.reset();
        QVERIFY2(closing.elapsed() < 5'000, qPrintable(QString::number(closing.elapsed())));
    }

    void failedSyncShowsInTheMenuAndBacksOff()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QUrl calendar(
            QStringLiteral("http://127.0.0.1:%1/dav/alice/calendar/").arg(closed.serverPort()));
        closed.close();
        SyncFixture f;
        setUpAccount(calendar);
        f.start();
        // At first the item reads "Sync now", and a success would keep that beginning, so its
        // absence tells that the sync has failed.
        QTRY_VERIFY_WITH_TIMEOUT(
            !f.windowSync().statusText().startsWith(QStringLiteral("Sync now")), 10'000);
        QCOMPARE(f.recorder.texts(), QStringList());
        f.openMenu();
        const QString text = f.syncItem()->text();
        // The group takes the reason after the time, to be compared with the tooltip below.
        const QRegularExpression shape(QStringLiteral("^Last sync failed at \\d\\d:\\d\\d: (.*)$"));
        QVERIFY2(shape.match(text).hasMatch(), qPrintable(text));
        const QString message = f.syncItem()->toolTip();
        QVERIFY2(
            message.startsWith(calendar.toString() + QStringLiteral(": ")), qPrintable(message));
        // The item holds the message's start, the tooltip all of it.
        QString shown = shape.match(text).captured(1);
        // A shortened reason ends in a single ellipsis character. Without it, what remains must be
        // the beginning of the full message.
        if (shown.endsWith(u'…')) {
            shown.chop(1);
        }
        QVERIFY(message.startsWith(shown));
        // After a failure such as this the user can still try again at once.
        QVERIFY(f.syncItem()->isEnabled());
        f.main().findChild<QMenu *>(QStringLiteral("ReminderMenu"))->close();

        // Each failure in a row waits twice as long, to at most an hour.
        for (const minutes wait : { minutes(15), minutes(30), minutes(60), minutes(60) }) {
            QTRY_VERIFY(!f.windowSync().isRunning());
            QVERIFY(f.syncTimer()->isActive());
            QCOMPARE(f.syncTimer()->interval(), Ms(wait));
            // Skips the wait just checked, so that the next failure comes now. The line after it
            // waits until the timer has fired, or the loop could read the old state.
            f.syncTimer()->setInterval(0);
            QTRY_VERIFY(f.windowSync().isRunning() || f.syncTimer()->interval() != 0);
        }
        QCOMPARE(f.recorder.texts(), QStringList());
    }

    // Refused at the first request or at a change sent after the listing: once, and then not
    // again by itself.
    void refusedPasswordStopsAutomaticSyncs_data()
    {
        QTest::addColumn<ScriptedServer::Answer>("answer");
        // In this row the server refuses from the first request on. In the next one reading works,
        // and the refusal meets the first change sent.
        QTest::newRow("the listing") << ScriptedServer::Answer::Refused;
        QTest::newRow("a change sent") << ScriptedServer::Answer::RefusedWrites;
    }
    void refusedPasswordStopsAutomaticSyncs()
    {
        QFETCH(const ScriptedServer::Answer, answer);
        ScriptedServer server(answer);
        SyncFixture f;
        setUpAccount(server.url());
        // The refusal of a change needs something to send; with no local event there would be
        // nothing to write to the empty server.
        if (answer == ScriptedServer::Answer::RefusedWrites) {
            WriteDataFile({ { QStringLiteral("Wedding"), day(1980, 3, 4) } });
        }
        f.start();
        QTRY_VERIFY_WITH_TIMEOUT(
            f.windowSync().statusText().startsWith(QStringLiteral("Last sync failed at ")), 10'000);
        if (answer == ScriptedServer::Answer::Refused) {
            QVERIFY(f.windowSync().statusText().contains(QStringLiteral("HTTP 401")));
        }
        // The whole message, which a change's long URL pushes out of the item's text.
        QVERIFY2(f.windowSync().statusToolTip().contains(QStringLiteral(": HTTP 401")),
            qPrintable(f.windowSync().statusToolTip()));
        QCOMPARE(f.recorder.texts(), QStringList());
        // A single refusal: within one sync the password is not tried again after the server has
        // turned it down.
        QCOMPARE(server.refusals(), 1);
        const int asked = server.requests();
        // Unlike the other failures, which are tried again later, a refused password stops the
        // timer. Repeating it could not succeed before the user does something.
        QVERIFY(!f.syncTimer()->isActive());

        // Neither a save nor the passing time asks the server again.
        f.setUp().open();
        QTRY_COMPARE(QApplication::activeWindow(), &f.setUp());
        f.setUp().findChild<QLineEdit *>(QStringLiteral("DateDueEditBox"))->setText("05/03/1990");
        f.setUp().findChild<QLineEdit *>(QStringLiteral("InputLine"))->setText("Saved");
        f.setUp().findChild<QPushButton *>(QStringLiteral("AddBtn"))->click();
        f.setUp().findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        // Asked for directly, as the stopped timer no longer does it. The request count below
        // shows that this and the save before it sent nothing.
        f.windowSync().syncByItself();
        QTest::qWait(300);
        QVERIFY(!f.windowSync().isRunning());
        QCOMPARE(server.requests(), asked);
        f.openMenu();
        QVERIFY(f.syncItem()->toolTip().contains(QStringLiteral("does not sync by itself")));

        // The user's Sync now asks again.
        f.syncItem()->trigger();
        QTRY_VERIFY(server.requests() > asked);
        QTRY_VERIFY(!f.windowSync().isRunning());
        QCOMPARE(f.recorder.texts(), QStringList());
        f.main().findChild<QMenu *>(QStringLiteral("ReminderMenu"))->close();
    }

    void menuOpensTheAccountDialog()
    {
        ScriptedServer server(ScriptedServer::Answer::Refused);
        SyncFixture f;
        setUpAccount(server.url());
        f.start();
        QTRY_VERIFY_WITH_TIMEOUT(
            f.windowSync().statusText().startsWith(QStringLiteral("Last sync failed at ")), 10'000);
        bool opened = false;
        // Has to be arranged before the menu item is triggered, because the trigger returns only
        // after the dialog has closed. The function then works the dialog from inside.
        WhenModal([&](QWidget *modal) {
            opened = modal->objectName() == QStringLiteral("SyncDialog");
            // This button gives up the account, so afterwards the window has none, and the menu
            // item is disabled with that reason.
            modal->findChild<QPushButton *>(QStringLiteral("StopBtn"))->click();
        });
        f.main().findChild<QAction *>(QStringLiteral("SyncSetupAction"))->trigger();
        QVERIFY(opened);
        QVERIFY(!f.windowSync().hasAccount());
        f.openMenu();
        QVERIFY(!f.syncItem()->isEnabled());
        QCOMPARE(
            f.syncItem()->toolTip(), QStringLiteral("No calendar server is set up to sync with."));
        f.main().findChild<QMenu *>(QStringLiteral("ReminderMenu"))->close();
        QCOMPARE(f.recorder.texts(), QStringList());
    }

    // The module as the program has it, loaded from its file: the dialog it opens is the one
    // the menu names, in the language the windows installed, and Cancel changes nothing.
    void theLoadedModuleOpensTheAccountDialog_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("title");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                                 << "Sync with a calendar server";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                                << "Mit einem Kalenderserver synchronisieren";
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::France)
                                << QString::fromUtf8("Synchroniser avec un serveur d’agenda");
    }
    void theLoadedModuleOpensTheAccountDialog()
    {
        QFETCH(const QLocale, locale);
        QFETCH(const QString, title);
        const windows::Translations translations(locale);
        SyncFixture f;
        // Replaces the linked-in sync with one loaded from the folder that the build names. It is
        // set before start(), when the windows are made.
        f.syncUi = []() -> windows::SyncUi & {
            return windows::LoadSyncUiModule(QStringLiteral(SYNC_UI_MODULE_DIRECTORY));
        };
        f.start();
        QString shown;
        WhenModal([&](QWidget *modal) {
            // Name and title go into one string, so a single comparison checks both. If no dialog
            // opened, the string stays empty and the comparison fails.
            shown = modal->objectName() + u':' + modal->windowTitle();
            modal->findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
        });
        f.main().findChild<QAction *>(QStringLiteral("SyncSetupAction"))->trigger();
        QCOMPARE(shown, QStringLiteral("SyncDialog:") + title);
        // No account was set up before, and Cancel must not leave one behind or start a sync.
        QVERIFY(!f.windowSync().hasAccount());
        QVERIFY(!f.windowSync().isRunning());
        QCOMPARE(f.recorder.texts(), QStringList());
    }

    // Without the module the window still opens and lists; the sync's failure says why where a
    // failed sync's does, and the account dialog's menu item gives the error report.
    void withoutTheModuleTheWindowSaysWhy()
    {
        SyncFixture f;
        const QTemporaryDir empty;
        // The folder exists but holds no module, so loading fails each time it is tried. The path
        // is captured by value and does not depend on the directory object.
        f.syncUi = [folder = empty.path()]() -> windows::SyncUi & {
            return windows::LoadSyncUiModule(folder);
        };
        // Never asked: there is nothing to ask it with.
        setUpAccount(QUrl(QStringLiteral("http://127.0.0.1/dav/alice/calendar/")));
        WriteDataFile({ { QStringLiteral("Wedding"), day(1980, 3, 4) } });
        f.start();
        QTRY_VERIFY(f.rowsMention(QStringLiteral("Wedding")));
        QTRY_VERIFY(f.windowSync().statusText().startsWith(QStringLiteral("Last sync failed at ")));
        f.openMenu();
        const QString why = QStringLiteral("Unable to load the calendar sync: ");
        QVERIFY2(f.syncItem()->toolTip().startsWith(why), qPrintable(f.syncItem()->toolTip()));
        // The message also names the module's file, so the user can tell what could not be loaded.
        QVERIFY(f.syncItem()->toolTip().contains(QLatin1String(windows::SyncUiModuleFile)));
        QVERIFY(f.syncItem()->isEnabled());
        f.main().findChild<QMenu *>(QStringLiteral("ReminderMenu"))->close();
        // Tried again when the next sync is due, as after any failure.
        QVERIFY(f.syncTimer()->isActive());
        QVERIFY(!f.windowSync().isRunning());
        QCOMPARE(f.recorder.texts(), QStringList());

        // Here the user asked for the dialog, so the same reason comes as a message box, whereas
        // the automatic sync above stayed silent and only marked the menu item.
        f.main().findChild<QAction *>(QStringLiteral("SyncSetupAction"))->trigger();
        QCOMPARE(f.recorder.texts().size(), 1);
        QVERIFY2(f.recorder.texts().front().contains(why), qPrintable(f.recorder.texts().front()));
        // The failure to open the dialog leaves the account as it was.
        QVERIFY(f.windowSync().hasAccount());
    }
};

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestWindowSync)
#include "tst_windowsync.moc"
