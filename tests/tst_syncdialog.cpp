#include "support/DavServers.h"
#include "support/TestAccount.h"
#include "support/WindowsFixture.h"

#include "core/settings.h"
#include "sync/DavClient.h"
#include "sync/Discovery.h"
#include "sync/SyncAccount.h"
#include "widgets/Accessibility.h"
#include "windows/SyncDialog.h"
#include "windows/Translations.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>

using namespace tavio;
using namespace tavio::test;
using namespace tavio::windows;
using namespace tavio::widgets;

namespace {

struct DialogFixture
{
    // The member below only names the state folder in the environment; this makes it. Member
    // initialisers run before the body, so the workspace is already there.
    DialogFixture() { QDir(workspace.path()).mkpath(QStringLiteral("state")); }

    // Shows the dialog without a nested event loop, so the test itself can click and poll. The
    // dialog pointer is null until this has run, so child(), button() and status() need it first.
    // A second call destroys the earlier dialog and leaves references to it dangling.
    SyncDialog &open()
    {
        dialog = std::make_unique<SyncDialog>(SettingsFilePath());
        dialog->show();
        return *dialog;
    }

    // Goes by type and object name together and gives null if either differs, so the names used in
    // the tests must match those the dialog sets.
    template<typename Widget>
    Widget *child(const char *name) const
    {
        return dialog->findChild<Widget *>(QLatin1String(name));
    }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    QString status() const { return child<QLabel>("StatusLabel")->text(); }
    // Asks the settings file and not the dialog's fields, so a check shows what was stored. The
    // tests read an empty string as a key that is not there.
    QString setting(const char *key) const
    {
        return LoadSetting(QStringLiteral("Sync"), QLatin1String(key), SettingsFilePath());
    }

    ScopedWorkspace workspace;
    ScopedEnv state { "XDG_STATE_HOME", workspace.path().toLocal8Bit() + "/state" };
    ScopedEnv password { "TAVIO_TEST_PASSWORD", QByteArray("s3cret") };
    // Tests compare its texts with an empty list to show that an outcome was told inside the
    // dialog and not as a separate message. It stands before the sink that refers to it, and so
    // outlives it.
    MessageRecorder recorder;
    ScopedMessageSink sink { recorder };
    std::unique_ptr<SyncDialog> dialog;
};

// Lets the sync code itself find or make the calendar, so the URL has the same form as the one the
// dialog comes up with later.
QUrl MakeCalendar(const Radicale &server)
{
    sync::DavClient client({ QStringLiteral("alice"), QStringLiteral("s3cret"), {}, 30 });
    return sync::FindCalendar(client, server.url(), {}).url;
}

// An address book "Family" beside the calendar, as a phone's app makes it (extended MKCOL).
QUrl MakeAddressBook(const QUrl &calendar)
{
    // Relative resolution swaps the last folder: /alice/cal/ becomes /alice/family/. It relies on
    // the slash at the end of the calendar's URL; from /alice/cal the book would land at /family/.
    const QUrl book = calendar.resolved(QUrl(QStringLiteral("../family/")));
    QNetworkAccessManager network;
    QNetworkRequest request(book);
    request.setRawHeader("Content-Type", "application/xml");
    // Sent along unasked, so the server need not answer with a challenge first.
    request.setRawHeader("Authorization", "Basic " + QByteArray("alice:x").toBase64());
    QNetworkReply *reply = network.sendCustomRequest(request, "MKCOL",
        "<D:mkcol xmlns:D=\"DAV:\" xmlns:A=\"urn:ietf:params:xml:ns:carddav\"><D:set><D:prop>"
        "<D:resourcetype><D:collection/><A:addressbook/></D:resourcetype>"
        "<D:displayname>Family</D:displayname></D:prop></D:set></D:mkcol>");
    // Turns the asynchronous reply into a blocking call. The connection is made before exec(), and
    // the reply finishes from within the event loop, so the signal cannot be missed in between.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Read before the reply is deleted. With no HTTP answer the attribute is invalid and toInt()
    // gives 0, which ends as an invalid URL like any status other than 201.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status == 201 ? book : QUrl();
}

// A session bus of the test's own with no service folders, so that nothing on it can be
// started: no Secret Service answers there, and no test reaches the desktop's keyring.
class PrivateSessionBus
{
public:
    // Does not throw: if the file cannot be written, the daemon does not start or no line comes
    // within 10 seconds, the address stays empty, and initTestCase() fails on that.
    PrivateSessionBus()
    {
        const QString config = m_dir.filePath(QStringLiteral("session.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        // With unix:dir= the daemon picks the socket's name in that folder itself, so the address
        // cannot be built here and has to be read from its output.
        file.write(QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(m_dir.path())
                       .toUtf8());
        // Flushes the text to disk before the daemon reads it.
        file.close();
        // Without --nofork the daemon could detach from the process held here, and the destructor
        // would have nothing to end. The 1 is standard output, which readLine() reads below.
        m_daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                QStringLiteral("--config-file=") + config });
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(10'000)) {
            m_address = m_daemon.readLine().trimmed();
        }
    }
    // Asks the daemon to end and forces it after 10 seconds. Waiting matters, as the folder with
    // its socket is removed when the members are destroyed.
    ~PrivateSessionBus()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(10'000)) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    QByteArray address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QByteArray m_address;
};

} // namespace

class TestSyncDialog : public QObject
{
    Q_OBJECT

private slots:
    // A failed check here makes Qt Test skip all the tests, so none of them falls back on the
    // desktop's bus. The variable has to be set before anything connects, as a connection already
    // made stays with its old bus.
    void initTestCase()
    {
        QVERIFY(!m_bus.address().isEmpty());
        m_busAddress.emplace("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
    }

    void cleanupTestCase() { m_busAddress.reset(); }

    void findsTheCalendarsAndKeepsTheChosenOne()
    {
        Radicale server;
        DialogFixture f;
        const QUrl calendar = MakeCalendar(server);
        // Set up before at another path of the same server, with a password command.
        QUrl old = calendar;
        old.setPath(QStringLiteral("/alice/gone/"));
        setUpAccount(old);
        SyncDialog &dialog = f.open();
        QCOMPARE(f.child<QLineEdit>("ServerUrl")->text(), server.url().toString());
        QCOMPARE(f.child<QLineEdit>("UserName")->text(), QStringLiteral("alice"));
        QVERIFY(f.child<QLineEdit>("Password")->text().isEmpty());
        QCOMPARE(f.child<QLineEdit>("Password")->echoMode(), QLineEdit::Password);
        QVERIFY(f.button("StopBtn")->isEnabled());

        f.button("FindBtn")->click();
        QVERIFY(dialog.isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), 20'000);
        QCOMPARE(f.status(), QStringLiteral("1 calendar found."));
        auto *choice = f.child<QComboBox>("CalendarChoice");
        QCOMPARE(choice->count(), 1);
        QCOMPARE(choice->currentText(), QStringLiteral("Anniversaries"));
        QCOMPARE(choice->currentData().toUrl(), calendar);

        f.button("OKBtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20'000);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.accountChanged());
        QCOMPARE(f.setting("Calendar"), calendar.toString());
        QCOMPARE(f.setting("User"), QStringLiteral("alice"));
        // The password stays where it was: in the command, never in the file.
        QCOMPARE(f.setting("PasswordCommand"), PasswordCommand);
        QVERIFY(!FileBytes(SettingsFilePath()).contains("s3cret"));
        QCOMPARE(f.recorder.texts(), QStringList());
    }

    void addressBookByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("its display name") << "Family" << true;
        QTest::newRow("a name none has") << "Nope" << false;
    }
    void addressBookByName()
    {
        QFETCH(const QString, name);
        QFETCH(const bool, found);
        Radicale server;
        DialogFixture f;
        const QUrl calendar = MakeCalendar(server);
        const QUrl book = MakeAddressBook(calendar);
        QVERIFY(book.isValid());
        setUpAccount(calendar);
        SyncDialog &dialog = f.open();
        f.child<QLineEdit>("AddressBook")->setText(name);
        f.button("OKBtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), 20'000);
        if (found) {
            QTRY_VERIFY(!dialog.isVisible());
            QCOMPARE(f.setting("AddressBook"), book.toString());
        } else {
            QVERIFY(dialog.isVisible());
            QVERIFY2(f.status().contains(QStringLiteral("No address book named Nope")),
                qPrintable(f.status()));
            QVERIFY(f.setting("AddressBook").isEmpty());
        }
        QCOMPARE(f.recorder.texts(), QStringList());
    }

    // The certificate that does not verify is shown by its fingerprint; only ticking its box
    // accepts it, and the account then pins exactly that one.
    void certificateAcceptedByItsFingerprint()
    {
        Radicale server(Radicale::Transport::Tls);
        QVERIFY(!server.fingerprint().isEmpty());
        DialogFixture f;
        // The password from its command, as no Secret Service runs here.
        setUpAccount(server.url().resolved(QUrl(QStringLiteral("/alice/old/"))));
        SyncDialog &dialog = f.open();
        QCOMPARE(f.child<QLineEdit>("ServerUrl")->text(), server.url().toString());
        auto *accept = f.child<QCheckBox>("AcceptCertificate");
        QVERIFY(!accept->isVisible());

        f.button("FindBtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), 20'000);
        QVERIFY(accept->isVisible());
        QVERIFY(!accept->isChecked());
        QVERIFY2(f.child<QLabel>("CertificateLabel")->text().contains(server.fingerprint()),
            qPrintable(f.child<QLabel>("CertificateLabel")->text()));
        QVERIFY(f.status().contains(server.fingerprint()));
        QCOMPARE(f.child<QComboBox>("CalendarChoice")->count(), 1); // nothing found

        // Not ticked: refused again.
        f.button("FindBtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), 20'000);
        QVERIFY(f.status().contains(QStringLiteral("does not verify")));

        accept->setChecked(true);
        f.button("FindBtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), 20'000);
        QCOMPARE(f.status(),
            QStringLiteral("No calendars there yet; one named \"Anniversaries\" will be made."));
        QCOMPARE(f.child<QComboBox>("CalendarChoice")->currentText(),
            QStringLiteral("A new calendar named \"Anniversaries\""));
        f.button("OKBtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), 20'000);
        QVERIFY2(!dialog.isVisible(), qPrintable(f.status()));
        QCOMPARE(f.setting("TrustedCertificate"), server.fingerprint());
        QVERIFY(f.setting("Calendar").startsWith(QStringLiteral("https://127.0.0.1:")));
        QCOMPARE(f.recorder.texts(), QStringList());
    }

    void stopSyncingForgetsTheAccount()
    {
        DialogFixture f;
        setUpAccount(QUrl(QStringLiteral("http://127.0.0.1:9/alice/calendar/")));
        SaveSetting(QStringLiteral("Other"), QStringLiteral("Kept"), QStringLiteral("1"),
            SettingsFilePath());
        SyncDialog &dialog = f.open();
        f.button("StopBtn")->click();
        QTRY_VERIFY(!dialog.isVisible());
        QVERIFY(dialog.accountChanged());
        QVERIFY(!sync::LoadSyncAccount(SettingsFilePath()));
        QVERIFY(f.setting("PasswordCommand").isEmpty());
        QCOMPARE(LoadSetting(QStringLiteral("Other"), QStringLiteral("Kept"), SettingsFilePath()),
            QStringLiteral("1"));
    }

    void withoutAccountNothingToStop()
    {
        DialogFixture f;
        f.open();
        QVERIFY(!f.button("StopBtn")->isEnabled());
        QCOMPARE(f.child<QComboBox>("CalendarChoice")->currentText(),
            QStringLiteral("A new calendar named \"Anniversaries\""));
    }

    void failureShowsInTheDialog_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain http to another host") << "http://example.org/"
                                                    << "plain http:// is refused";
        // Not a URL but a marker, which the test replaces with a port it has just given up, since
        // no fixed port is sure to be unused.
        QTest::newRow("nothing listens") << "closed"
                                         << "http://127.0.0.1:";
    }
    void failureShowsInTheDialog()
    {
        QFETCH(QString, url);
        QFETCH(const QString, shown);
        if (url == u"closed") {
            // Port 0 lets the system choose. The number is read while the socket still listens; at
            // the end of the block the socket closes, and connecting there is refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            url = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
        }
        DialogFixture f;
        SyncDialog &dialog = f.open();
        f.child<QLineEdit>("ServerUrl")->setText(url);
        f.child<QLineEdit>("UserName")->setText(QStringLiteral("alice"));
        f.child<QLineEdit>("Password")->setText(QStringLiteral("s3cret"));
        f.button("FindBtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), 20'000);
        // A failure may be told in the status label or through the sink, so both are searched as
        // one text.
        const QStringList reported = f.recorder.texts() + QStringList { f.status() };
        QVERIFY2(reported.join(u'\n').contains(shown), qPrintable(reported.join(u'\n')));
        QVERIFY(dialog.isVisible());
        QVERIFY(!f.setting("Calendar").size());
    }

    // A URL is stored and shown, so one with a user name or password in it is refused before the
    // server is asked, saying so under the field as it is typed.
    void userInfoInUrlRefused_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("shown");
        QTest::newRow("user and password") << "http://alice:SECRET@127.0.0.1:%1/dav/"
                                           << ""
                                           << "http://127.0.0.1:%1/dav/";
        QTest::newRow("password alone") << "https://:SECRET@127.0.0.1:%1/"
                                        << ""
                                        << "https://127.0.0.1:%1/";
        QTest::newRow("no scheme") << "alice:SECRET@127.0.0.1:%1/dav/"
                                   << ""
                                   << "127.0.0.1:%1/dav/";
        QTest::newRow("address book") << "http://127.0.0.1:%1/dav/"
                                      << "http://alice:SECRET@127.0.0.1:%1/books/family/"
                                      << "http://127.0.0.1:%1/books/family/";
    }
    void userInfoInUrlRefused()
    {
        QFETCH(QString, url);
        QFETCH(QString, book);
        QFETCH(QString, shown);
        ScriptedServer server(ScriptedServer::Answer::Never);
        const QString port = QString::number(server.url().port());
        url = url.arg(port);
        book = book.contains(u'%') ? book.arg(port) : book;
        shown = shown.arg(port);
        DialogFixture f;
        SyncDialog &dialog = f.open();
        auto *hint = f.child<QLabel>("ServerUrlHint");
        QVERIFY(hint);
        QVERIFY(!hint->isVisible());
        f.child<QLineEdit>("ServerUrl")->setText(url);
        f.child<QLineEdit>("UserName")->setText(QStringLiteral("alice"));
        f.child<QLineEdit>("Password")->setText(QStringLiteral("s3cret"));
        f.child<QLineEdit>("AddressBook")->setText(book);
        QCOMPARE(hint->isVisible(), book.isEmpty());
        if (book.isEmpty()) {
            QVERIFY2(hint->text().contains(shown), qPrintable(hint->text()));
            QVERIFY2(hint->text().contains(QStringLiteral("user name")), qPrintable(hint->text()));
            f.button("FindBtn")->click();
        }
        f.button("OKBtn")->click();
        QVERIFY(!dialog.isBusy());
        QCOMPARE(server.requests(), 0);
        QVERIFY(dialog.isVisible());
        const QStringList reported = f.recorder.texts();
        QCOMPARE(reported.size(), book.isEmpty() ? 2 : 1);
        for (const QString &text : reported) {
            QVERIFY2(text.contains(shown), qPrintable(text));
        }
        const QString everything = reported.join(u'\n') + f.status() + hint->text();
        QVERIFY2(!everything.contains(QStringLiteral("SECRET")), qPrintable(everything));
        QFile ini(SettingsFilePath());
        QVERIFY(
            !ini.exists() || (ini.open(QIODevice::ReadOnly) && !ini.readAll().contains("SECRET")));
        QVERIFY(f.setting("Calendar").isEmpty());
    }

    // A typed password with no Secret Service to keep it: refused before the server is asked,
    // in the dialog's own words and language.
    void typedPasswordWithoutSecretServiceRefusedAtOnce_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("shown");
        // The status is compared in full, so a text left untranslated fails the German and French
        // rows.
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                                 << "No password store (Secret Service) runs on this desktop to "
                                    "keep the password in. Start one, such as GNOME Keyring or "
                                    "KeePassXC, and try again.";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                                << "Auf diesem Desktop läuft kein Passwortspeicher (Secret "
                                   "Service), der das Passwort aufbewahren kann. Starten Sie "
                                   "einen, etwa GNOME Keyring oder KeePassXC, und versuchen Sie "
                                   "es erneut.";
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::France)
                                << "Aucun trousseau de mots de passe (Secret Service) ne "
                                   "fonctionne sur ce bureau pour y garder le mot de passe. "
                                   "Démarrez-en un, comme GNOME Keyring ou KeePassXC, puis "
                                   "réessayez.";
    }
    void typedPasswordWithoutSecretServiceRefusedAtOnce()
    {
        QFETCH(const QLocale, locale);
        QFETCH(const QString, shown);
        // Stands before the fixture, so the translations are there when the widgets take their
        // texts and last until the dialog is gone.
        const Translations translations(locale);
        ScriptedServer server(ScriptedServer::Answer::Never);
        DialogFixture f;
        SyncDialog &dialog = f.open();
        f.child<QLineEdit>("ServerUrl")->setText(server.url().toString());
        f.child<QLineEdit>("UserName")->setText(QStringLiteral("alice"));
        f.child<QLineEdit>("Password")->setText(QStringLiteral("s3cret"));
        f.button("OKBtn")->click();
        // No waiting here: the refusal must be complete when click() returns, while asking this
        // silent server would leave the dialog busy.
        QVERIFY(!dialog.isBusy());
        QCOMPARE(f.status(), shown);
        QCOMPARE(server.requests(), 0);
        QVERIFY(dialog.isVisible());
        QVERIFY(f.setting("Calendar").isEmpty());
        QCOMPARE(f.recorder.texts(), QStringList());
    }

    void hangingServerCancelsAtOnce()
    {
        ScriptedServer server(ScriptedServer::Answer::Never);
        DialogFixture f;
        SyncDialog &dialog = f.open();
        f.child<QLineEdit>("ServerUrl")->setText(server.url().toString());
        f.child<QLineEdit>("UserName")->setText(QStringLiteral("alice"));
        f.child<QLineEdit>("Password")->setText(QStringLiteral("s3cret"));
        f.button("FindBtn")->click();
        // Makes sure that the cancel meets a search already waiting for its answer, and not one
        // still to be sent.
        QTRY_VERIFY(server.requests() > 0);
        QVERIFY(dialog.isBusy());
        QVERIFY(!f.button("OKBtn")->isEnabled());
        QVERIFY(f.button("CancelBtn")->isEnabled());
        QElapsedTimer closing;
        closing.start();
        f.button("CancelBtn")->click();
        // Destroyed inside the timed stretch, as a wait for the server could sit in the destructor
        // as well as in the click. The reference taken above is dangling from here on.
        f.dialog.reset();
        QVERIFY2(closing.elapsed() < 5'000, qPrintable(QString::number(closing.elapsed())));
    }

    // Every field and button has a name for screen readers: its label's, or its own.
    void screenReaderNames()
    {
        DialogFixture f;
        setUpAccount(QUrl(QStringLiteral("http://127.0.0.1:9/alice/calendar/")));
        SyncDialog &dialog = f.open();
        InstallAccessibility();
        for (QWidget *widget : dialog.findChildren<QWidget *>()) {
            if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(&dialog)
                || qobject_cast<QLabel *>(widget)) {
                continue;
            }
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(face);
            QVERIFY2(!face->text(QAccessible::Name).remove(u'&').trimmed().isEmpty(),
                qPrintable(widget->objectName()));
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(f.child<QLineEdit>("ServerUrl"))
                     ->text(QAccessible::Name),
            QStringLiteral("Server URL:"));
    }

    // languages() picks the texts by position: window title, label of the server field, stop
    // button. The & belongs to them, as text() keeps it.
    void languages_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                                << QStringList { "Mit einem Kalenderserver synchronisieren",
                                       "Server-&URL:", "&Synchronisierung beenden" };
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::France)
                                << QStringList { "Synchroniser avec un serveur d’agenda",
                                       "&URL du serveur :", "&Arrêter la synchronisation" };
    }
    void languages()
    {
        QFETCH(const QLocale, locale);
        QFETCH(const QStringList, texts);
        const Translations translations(locale);
        DialogFixture f;
        SyncDialog &dialog = f.open();
        QCOMPARE(dialog.windowTitle(), texts[0]);
        QCOMPARE(f.child<QLabel>("ServerUrlLabel")->text(), texts[1]);
        QCOMPARE(f.button("StopBtn")->text(), texts[2]);
    }

    // Nothing is drawn in a colour of its own: on a dark palette every text is the palette's.
    void darkTheme()
    {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        dark.setColor(QPalette::Base, QColor(0x10, 0x10, 0x10));
        dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
        dark.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
        dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
        // The palette belongs to the whole application, so the old one is kept for putting back
        // after the loop.
        const QPalette saved = QApplication::palette();
        QApplication::setPalette(dark);
        DialogFixture f;
        SyncDialog &dialog = f.open();
        // findChildren() goes through all depths, so parts inside a combo box are checked too.
        for (QWidget *widget : dialog.findChildren<QWidget *>()) {
            QCOMPARE(
                widget->palette().color(QPalette::WindowText), dark.color(QPalette::WindowText));
            QCOMPARE(widget->palette().color(QPalette::Text), dark.color(QPalette::Text));
        }
        QApplication::setPalette(saved);
    }

    // At any DPI (CTest runs this at 192 too), each text fits its widget, in each language.
    void textsFit_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom);
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::France);
    }
    void textsFit()
    {
        QFETCH(const QLocale, locale);
        const Translations translations(locale);
        DialogFixture f;
        setUpAccount(QUrl(QStringLiteral("http://127.0.0.1:9/alice/calendar/")));
        SyncDialog &dialog = f.open();
        // With the hint under the URL field, which only such a URL shows.
        f.child<QLineEdit>("ServerUrl")
            ->setText(QStringLiteral("https://alice:x@calendar.example.org/remote.php/dav/"));
        QVERIFY(f.child<QLabel>("ServerUrlHint")->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (auto *button : dialog.findChildren<QAbstractButton *>()) {
            if (button->isVisible()) {
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
            }
        }
        for (auto *label : dialog.findChildren<QLabel *>()) {
            if (label->isVisible() && !label->wordWrap()) {
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            }
            if (label->isVisible() && label->wordWrap()) {
                QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                    qPrintable(label->text()));
            }
        }
        // Nothing is squeezed below what its layout asks for.
        QVERIFY(dialog.width() >= dialog.minimumSizeHint().width());
        QVERIFY(dialog.height() >= dialog.minimumSizeHint().height());
    }

private:
    PrivateSessionBus m_bus;
    // Optional, so that it can be set after the address is checked and dropped in
    // cleanupTestCase() while the bus still runs.
    std::optional<ScopedEnv> m_busAddress;
};

QTEST_MAIN(TestSyncDialog)
#include "tst_syncdialog.moc"
