/*
 * Lets the user set up, change or forget the calendar account kept in a settings file. The fields
 * are turned into an account and a password source on the dialog's thread; the server is then
 * asked on a worker thread, one job at a time. The outcome returns through finished(), which shows
 * the error or runs the follow-up step. Worker and follow-up share results through pointers,
 * written before the thread ends and read after it, so no lock is needed.
 */
#include "windows/SyncDialog.h"

#include "core/errors.h"
#include "sync/AddressBookSync.h"
#include "sync/Credentials.h"
#include "sync/DavClient.h"
#include "sync/Discovery.h"
#include "sync/SyncErrors.h"
#include "widgets/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace tavio::windows {

using namespace tavio::widgets;

using namespace tavio::sync;

namespace {

// The buddy is set by hand because two rows hold a layout, the URL with its hint and the calendar
// with its button, for which QFormLayout sets none.
QLabel *buddyLabel(const QString &text, QWidget *buddy, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(buddy);
    return label;
}

QString calendarText(const ChosenCalendar &calendar)
{
    return calendar.displayName.isEmpty() ? calendar.url.toString() : calendar.displayName;
}

} // namespace

// m_stored is read through m_iniPath, so m_iniPath must stay declared before it: members are
// initialised in the order of their declaration, not of this list.
SyncDialog::SyncDialog(QString iniPath, QWidget *parent)
    : QDialog(parent)
    , m_iniPath(std::move(iniPath))
    , m_stored(LoadSyncAccount(m_iniPath))
    , m_serverUrl(new QLineEdit(this))
    , m_urlHint(new QLabel(this))
    , m_userName(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_calendar(new QComboBox(this))
    , m_addressBook(new QLineEdit(this))
    , m_findBtn(new QPushButton(tr("&Find calendars"), this))
    , m_certificateLabel(new QLabel(this))
    , m_acceptCertificate(new QCheckBox(tr("&Accept this certificate"), this))
    , m_status(new QLabel(this))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
    , m_stopBtn(new QPushButton(tr("&Stop syncing"), this))
{
    setObjectName(QStringLiteral("SyncDialog"));
    setWindowTitle(tr("Sync with a calendar server"));

    m_serverUrl->setObjectName(QStringLiteral("ServerUrl"));
    m_serverUrl->setPlaceholderText(QStringLiteral("https://"));
    m_serverUrl->setMinimumWidth(m_serverUrl->fontMetrics().averageCharWidth() * 48);
    m_urlHint->setObjectName(QStringLiteral("ServerUrlHint"));
    m_urlHint->setWordWrap(true);
    m_urlHint->hide();
    m_userName->setObjectName(QStringLiteral("UserName"));
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_calendar->setObjectName(QStringLiteral("CalendarChoice"));
    m_findBtn->setObjectName(QStringLiteral("FindBtn"));
    m_addressBook->setObjectName(QStringLiteral("AddressBook"));
    m_addressBook->setPlaceholderText(tr("None; or its name or URL, to read its birthdays"));
    m_certificateLabel->setObjectName(QStringLiteral("CertificateLabel"));
    m_certificateLabel->setWordWrap(true);
    m_certificateLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_certificateLabel->hide();
    m_acceptCertificate->setObjectName(QStringLiteral("AcceptCertificate"));
    m_acceptCertificate->hide();
    m_status->setObjectName(QStringLiteral("StatusLabel"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    m_buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    m_stopBtn->setObjectName(QStringLiteral("StopBtn"));
    m_buttons->addButton(m_stopBtn, QDialogButtonBox::DestructiveRole);

    if (m_stored) {
        QUrl server = m_stored->calendar;
        // Only the root goes into the URL field, "/" for a path such as "/cal/home/". The full URL
        // stays in the calendar list as the item's data, so OK can keep that calendar without a
        // search first.
        server.setPath(QStringLiteral("/"));
        m_serverUrl->setText(server.toString());
        m_userName->setText(m_stored->user);
        // The stored password is not put in the field; the placeholder stands for it, and
        // accountFromFields() reads an empty field as "use the stored one".
        m_password->setPlaceholderText(m_stored->passwordCommand.isEmpty()
                ? tr("As stored")
                : tr("From the password command"));
        m_calendar->addItem(m_stored->calendar.toString(), m_stored->calendar);
        m_addressBook->setText(m_stored->addressBook.toString());
    } else {
        m_calendar->addItem(tr("A new calendar named \"Anniversaries\""), QUrl());
    }
    m_stopBtn->setEnabled(m_stored.has_value());

    auto *calendarRow = new QHBoxLayout;
    calendarRow->addWidget(m_calendar, 1);
    calendarRow->addWidget(m_findBtn);
    auto *urlColumn = new QVBoxLayout;
    urlColumn->addWidget(m_serverUrl);
    urlColumn->addWidget(m_urlHint);
    auto *form = new QFormLayout;
    form->addRow(buddyLabel(tr("Server &URL:"), m_serverUrl, "ServerUrlLabel", this), urlColumn);
    form->addRow(buddyLabel(tr("&User name:"), m_userName, "UserNameLabel", this), m_userName);
    form->addRow(buddyLabel(tr("&Password:"), m_password, "PasswordLabel", this), m_password);
    form->addRow(buddyLabel(tr("&Calendar:"), m_calendar, "CalendarLabel", this), calendarRow);
    form->addRow(
        buddyLabel(tr("Add&ress book:"), m_addressBook, "AddressBookLabel", this), m_addressBook);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_certificateLabel);
    layout->addWidget(m_acceptCertificate);
    layout->addWidget(m_status);
    layout->addWidget(m_buttons);

    // Screen readers name each field by its label; these have none of their own.
    m_calendar->setAccessibleName(tr("Calendar"));
    m_acceptCertificate->setAccessibleDescription(tr("Accepts the certificate whose fingerprint "
                                                     "is shown, although it does not verify"));
    m_status->setAccessibleName(tr("Status"));

    setTabOrder(m_serverUrl, m_userName);
    setTabOrder(m_userName, m_password);
    setTabOrder(m_password, m_calendar);
    setTabOrder(m_calendar, m_findBtn);
    setTabOrder(m_findBtn, m_addressBook);
    setTabOrder(m_addressBook, m_acceptCertificate);

    ConnectHandler(m_serverUrl, &QLineEdit::textChanged, this, &SyncDialog::ServerUrlChange);
    ConnectHandler(m_findBtn, &QPushButton::clicked, this, &SyncDialog::FindBtnClick);
    ConnectHandler(m_stopBtn, &QPushButton::clicked, this, &SyncDialog::StopBtnClick);
    // OK is not tied to QDialog::accept: the window closes only after the server's work has
    // succeeded, so a failure leaves the fields there to correct.
    connect(m_buttons, &QDialogButtonBox::accepted, this,
        [this] { Guarded(this, [this] { OKBtnClick(); }); });
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SyncDialog::~SyncDialog()
{
    // The worker writes m_error through this object, so the thread must end before the members go.
    // The flag asks the work to stop early; wait() blocks until it has.
    if (m_thread) {
        *m_cancelled = true;
        m_thread->wait();
        delete m_thread;
    }
}

// The calendar member carries the server's address for now; OKBtnClick() replaces it with the
// calendar found and fills in the address book.
SyncAccount SyncDialog::accountFromFields() const
{
    // The error report ends each message with its full stop.
    SyncAccount account;
    const QString text = m_serverUrl->text().trimmed();
    if (text.isEmpty()) {
        throw ESyncSetupError(tr("Give the server's address"));
    }
    if (const std::optional<QString> shown = WithoutUserInfo(text)) {
        throw ESyncSetupError(userInfoRefusal(*shown));
    }
    account.calendar = QUrl::fromUserInput(text);
    DavClient::checkUrl(account.calendar);
    account.user = m_userName->text().trimmed();
    if (account.user.isEmpty()) {
        throw ESyncSetupError(tr("Give the user name on the server"));
    }
    // User and host decide whether the stored password and certificate may be reused. The path is
    // left out, as the URL field starts with only the root of the stored address.
    const bool sameAccount = m_stored && m_stored->user == account.user
        && m_stored->calendar.host() == account.calendar.host();
    if (m_password->text().isEmpty()) {
        if (!sameAccount) {
            throw ESyncSetupError(tr("Give the password"));
        }
        // sameAccount implies m_stored, so the dereference holds. An empty command here means that
        // the password lies in the password store, where passwordSource() goes on to read it.
        account.passwordCommand = m_stored->passwordCommand;
    }
    // A visible, ticked box takes the fingerprint from the last certificate failure; otherwise one
    // accepted earlier carries over, but only for the same account.
    if (m_acceptCertificate->isVisible() && m_acceptCertificate->isChecked()) {
        account.trustedCertificate = m_offeredFingerprint;
    } else if (sameAccount) {
        account.trustedCertificate = m_stored->trustedCertificate;
    }
    // The timeout has no field here, so it is carried over even when the server or user changes;
    // saving would otherwise lose it.
    if (m_stored) {
        account.timeoutSeconds = m_stored->timeoutSeconds;
    }
    return account;
}

QString SyncDialog::userInfoRefusal(const QString &shown) const
{
    return tr("A URL with a user name or password in it is refused, as the URL is stored and "
              "shown: give %1 and the user name in its own field")
        .arg(shown);
}

void SyncDialog::ServerUrlChange()
{
    const std::optional<QString> shown = WithoutUserInfo(m_serverUrl->text());
    m_urlHint->setText(shown ? userInfoRefusal(*shown) + u'.' : QString());
    m_urlHint->setVisible(shown.has_value());
    if (shown) {
        // A window already shown does not grow by itself for the lines that appear in it.
        layout()->activate();
        // activate() makes sizeHint() count the hint just shown, and expandedTo() takes the larger
        // value in each direction: a window of 700 by 300 with a size hint of 500 by 340 becomes
        // 700 by 340, so it does not shrink.
        resize(size().expandedTo(sizeHint()));
    }
}

// The returned function is called on the worker thread, so it captures copies and touches no
// widget. A typed password wins over the command, and the command over the password store. The
// command runs only when the worker calls for it, so a slow one does not freeze the dialog.
std::function<QString()> SyncDialog::passwordSource(const SyncAccount &account) const
{
    if (!m_password->text().isEmpty()) {
        return [typed = m_password->text()] { return typed; };
    }
    if (!account.passwordCommand.isEmpty()) {
        return [command = account.passwordCommand] { return PasswordFromCommand(command); };
    }
    // Read here: the password store is asked from this thread alone (Credentials.h). Its
    // failure shows where the background's do.
    try {
        // m_stored is set whenever this is reached: with nothing typed, accountFromFields() has
        // thrown unless the stored account matches. The account passed in must therefore come from
        // that method, with the password field unchanged since.
        return [stored = StoredPassword(m_stored->calendar, m_stored->user)] { return stored; };
    } catch (const ESyncError &) {
        // The worker throws this again in place of a password, and the catch in runInBackground()
        // keeps it for showFailure().
        return
            [failure = std::current_exception()]() -> QString { std::rethrow_exception(failure); };
    }
}

void SyncDialog::FindBtnClick()
{
    const SyncAccount account = accountFromFields();
    auto password = passwordSource(account);
    auto found = std::make_shared<std::vector<ChosenCalendar>>();
    runInBackground(
        tr("Looking for calendars at %1…").arg(account.calendar.host()),
        [=](const Cancel &cancelled) {
            DavClient client(
                { account.user, password(), account.trustedCertificate, account.timeoutSeconds },
                cancelled);
            *found = ListCalendars(client, account.calendar);
        },
        [=, this] {
            const QUrl current = m_stored ? m_stored->calendar : QUrl();
            m_calendar->clear();
            int chosen = -1;
            bool hasDefault = false;
            for (const ChosenCalendar &calendar : *found) {
                m_calendar->addItem(calendarText(calendar), calendar.url);
                // The stored calendar wins wherever it stands; the default name counts only while
                // nothing is chosen. With the default name at 0 and the stored calendar at 2,
                // chosen goes from 0 to 2; the other way round it stays put.
                if (calendar.url == current
                    || (chosen < 0 && calendar.displayName == QLatin1String(DefaultCalendarName))) {
                    chosen = m_calendar->count() - 1;
                }
                hasDefault
                    = hasDefault || calendar.displayName == QLatin1String(DefaultCalendarName);
            }
            if (!hasDefault) {
                m_calendar->addItem(tr("A new calendar named \"Anniversaries\""), QUrl());
            }
            // Without a match chosen is still -1, and max() picks entry 0: the first calendar
            // found, or the offer of a new one when there were none.
            m_calendar->setCurrentIndex(std::max(chosen, 0));
            m_status->setText(found->empty()
                    ? tr("No calendars there yet; one named \"Anniversaries\" will be made.")
                    : found->size() == 1 ? tr("1 calendar found.")
                                         : tr("%1 calendars found.").arg(found->size()));
        });
}

void SyncDialog::OKBtnClick()
{
    SyncAccount account = accountFromFields();
    const QString book = m_addressBook->text().trimmed();
    if (const std::optional<QString> shown = WithoutUserInfo(book, UrlText::NameOrUrl)) {
        throw ESyncSetupError(userInfoRefusal(*shown));
    }
    auto password = passwordSource(account);
    // Read now, as the worker must not touch widgets. The offer of a new calendar carries an empty
    // URL, which is not valid and so reaches FindCalendar() as an empty string.
    const QUrl wanted = m_calendar->currentData().toUrl();
    const bool storeTyped = account.passwordCommand.isEmpty() && !m_password->text().isEmpty();
    const QString typed = m_password->text();
    // Asked before the server is: without a service the answer is at once, and the password is
    // kept only once the calendar was found. Here, as the password store is asked from this
    // thread alone (Credentials.h); shown where the background's failures are.
    if (storeTyped && SecretServiceMissing()) {
        m_status->setText(tr("No password store (Secret Service) runs on this desktop to keep "
                             "the password in. Start one, such as GNOME Keyring or KeePassXC, "
                             "and try again."));
        return;
    }
    auto chosen = std::make_shared<ChosenCalendar>();
    auto chosenBook = std::make_shared<QUrl>();
    runInBackground(
        tr("Setting up the calendar at %1…").arg(account.calendar.host()),
        [=](const Cancel &cancelled) {
            DavClient client(
                { account.user, password(), account.trustedCertificate, account.timeoutSeconds },
                cancelled);
            *chosen = FindCalendar(
                client, account.calendar, wanted.isValid() ? wanted.toString() : QString());
            if (!book.isEmpty()) {
                *chosenBook = FindAddressBook(client, account.calendar, book).url;
            }
        },
        [=, this]() mutable {
            if (storeTyped
                && !tryPasswordStore([&] { StorePassword(chosen->url, account.user, typed); })) {
                return;
            }
            // The account is this closure's own copy, hence mutable. An empty address book field
            // leaves chosenBook empty, so one set earlier is dropped on saving.
            account.calendar = chosen->url;
            account.addressBook = *chosenBook;
            if (m_stored && m_stored->passwordCommand.isEmpty()
                && (m_stored->calendar != account.calendar || m_stored->user != account.user)) {
                try {
                    ForgetPassword(m_stored->calendar, m_stored->user);
                } catch (const ESyncSetupError &) {
                    // The old password staying behind in the keyring is no reason to refuse.
                }
            }
            // If saving throws, finished() has Guarded() around this step, and neither the flag
            // nor accept() is reached.
            SaveSyncAccount(account, m_iniPath);
            m_accountChanged = true;
            accept();
        });
}

void SyncDialog::StopBtnClick()
{
    if (!m_stored) {
        return;
    }
    // Here, as the password store is asked from this thread alone (Credentials.h).
    if (m_stored->passwordCommand.isEmpty()
        && !tryPasswordStore([this] { ForgetPassword(m_stored->calendar, m_stored->user); })) {
        return;
    }
    // The password goes first: if the store refuses, the account is still there and the user can
    // try again.
    ForgetSyncAccount(m_iniPath);
    m_accountChanged = true;
    accept();
}

bool SyncDialog::tryPasswordStore(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const ESyncSetupError &) {
        showFailure(std::current_exception());
        return false;
    }
}

void SyncDialog::runInBackground(
    const QString &doing, std::function<void(const Cancel &)> work, std::function<void()> done)
{
    // One job at a time: a second request is dropped without a message, and its follow-up does not
    // run.
    if (m_thread) {
        return;
    }
    m_status->setText(doing);
    m_error = nullptr;
    m_done = std::move(done);
    m_cancelled = std::make_shared<std::atomic_bool>(false);
    m_thread = QThread::create([this, work = std::move(work), cancelled = Cancel(m_cancelled)] {
        // An exception leaving the thread's function would end the program, so it is kept for
        // finished().
        try {
            work(cancelled);
        } catch (...) {
            m_error = std::current_exception();
        }
    });
    // The signal comes from the worker, but this object lives on the dialog's thread, so Qt queues
    // the call and finished() runs there.
    connect(m_thread, &QThread::finished, this, &SyncDialog::finished);
    setBusy(true);
    m_thread->start();
}

void SyncDialog::finished()
{
    m_thread->deleteLater();
    m_thread = nullptr;
    setBusy(false);
    if (m_error) {
        showFailure(std::exchange(m_error, nullptr));
        return;
    }
    // The step is moved out of the member, so what it captured, a typed password included, is
    // released once it has run.
    Guarded(this, std::exchange(m_done, nullptr));
}

void SyncDialog::showFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ECertificateError &failure) {
        m_offeredFingerprint = failure.fingerprint();
        m_certificateLabel->setText(tr("The server's certificate does not verify. Accept it "
                                       "only if its SHA-256 fingerprint is the one your "
                                       "server's administrator gives:\n%1")
                                        .arg(failure.fingerprint()));
        m_certificateLabel->show();
        // Consent holds for one fingerprint. Another failure may bring a different one, so the box
        // must be ticked again before the next try can use it.
        m_acceptCertificate->setChecked(false);
        m_acceptCertificate->show();
        m_status->setText(failure.message());
    } catch (const Exception &failure) {
        m_status->setText(failure.message());
    } catch (const std::bad_alloc &) {
        m_status->setText(EOutOfMemory().message());
    }
}

void SyncDialog::setBusy(bool busy)
{
    // Cancel is left out, so that the user can leave while the server is slow.
    for (QWidget *field : { static_cast<QWidget *>(m_serverUrl), static_cast<QWidget *>(m_userName),
             static_cast<QWidget *>(m_addressBook), static_cast<QWidget *>(m_password),
             static_cast<QWidget *>(m_calendar), static_cast<QWidget *>(m_findBtn),
             static_cast<QWidget *>(m_acceptCertificate),
             static_cast<QWidget *>(m_buttons->button(QDialogButtonBox::Ok)) }) {
        field->setEnabled(!busy);
    }
    m_stopBtn->setEnabled(!busy && m_stored.has_value());
}

} // namespace tavio::windows
