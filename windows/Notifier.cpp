#include "windows/Notifier.h"

#include "core/dates.h"
#include "core/eventstore.h"
#include "core/terminal.h"
#include "notificationsproxy.h"
#include "windows/Application.h"
#include "windows/Main.h"
#include "windows/Translations.h"
#include "windows/WindowsModule.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace tavio::windows {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString ObjectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString DefaultAction = QStringLiteral("default");

// How long a call to the notification server may take, its start on demand included.
constexpr int CallTimeout = 10 * 1000; // ms

} // namespace

int RunNotification(const QString &dataFilePath, const DueListing &listing)
{
    const bool display = DisplayAvailable();
    // Qt keeps a reference to the count.
    static int argc = 1;
    static char name[] = "anniversaries";
    static char *argv[] = { name, nullptr };
    std::unique_ptr<QCoreApplication> application;
    if (display) {
        application = std::make_unique<QApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The notification, and the window a click opens, in the user's language.
    const Translations translations;
    if (listing.windowReports && display) {
        // The window reports a file it cannot read; a notification could only hint at it.
        return RunMainWindow(dataFilePath);
    }
    for (const QString &failure : listing.failures) {
        PrintError(failure + u'.');
    }
    if (listing.entries.empty() || listing.windowReports) {
        return listing.failures.isEmpty() ? ExitSuccess : ExitFailure;
    }
    ReminderNotification notification(dataFilePath, listing, display);
    if (!notification.send()) {
        // No notification server: the window as --if-due opens it, or where there is no display
        // for it, the listing.
        if (display) {
            return RunMainWindow(dataFilePath);
        }
        return PrintOut(FormatListing(listing.entries, ListingFormat::Human)) ? ExitSuccess
                                                                              : ExitFailure;
    }
    if (!notification.waits()) {
        return ExitSuccess;
    }
    return QCoreApplication::exec();
}

ReminderNotification::ReminderNotification(
    QString dataFilePath, const DueListing &listing, bool canOpenWindow, QObject *parent)
    : QObject(parent)
    , m_dataFilePath(std::move(dataFilePath))
    , m_summary(NotificationSummary(int(listing.entries.size()), listing.period))
    , m_entries(listing.entries)
    , m_canOpenWindow(canOpenWindow)
    , m_waitLimit(new QTimer(this))
{
    m_waitLimit->setSingleShot(true);
    m_waitLimit->setInterval(WaitLimit);
    connect(m_waitLimit, &QTimer::timeout, this, &ReminderNotification::waitLimitReached);
}

ReminderNotification::~ReminderNotification() = default;

bool ReminderNotification::send()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    m_proxy = std::make_unique<NotificationsProxy>(Service, ObjectPath, bus);
    m_proxy->setTimeout(CallTimeout);
    QDBusPendingReply<QStringList> capabilities = m_proxy->GetCapabilities();
    capabilities.waitForFinished();
    if (capabilities.isError()) {
        return false;
    }
    m_offersWindow = m_canOpenWindow && capabilities.value().contains(QStringLiteral("actions"));
    QString body = NotificationBody(m_entries);
    if (capabilities.value().contains(QStringLiteral("body-markup"))) {
        body = body.toHtmlEscaped();
    }
    QStringList actions;
    if (m_offersWindow) {
        actions << DefaultAction << QStringLiteral("Open");
        // Listening before the notification exists, so that no answer to it can be missed.
        connect(m_proxy.get(), &NotificationsProxy::ActionInvoked, this,
            &ReminderNotification::actionInvoked);
        connect(m_proxy.get(), &NotificationsProxy::NotificationClosed, this,
            &ReminderNotification::notificationClosed);
    }
    const QVariantMap hints { { QStringLiteral("desktop-entry"),
        QStringLiteral("anniversaries") } };
    QDBusPendingReply<uint> id = m_proxy->Notify(QStringLiteral("Anniversaries"), 0,
        QStringLiteral("anniversaries"), m_summary, body, actions, hints, ExpireTimeout);
    id.waitForFinished();
    if (id.isError()) {
        return false;
    }
    m_id = id.value();
    if (m_offersWindow) {
        m_waitLimit->start();
    }
    return true;
}

void ReminderNotification::actionInvoked(uint id, const QString &actionKey)
{
    if (id != m_id || actionKey != DefaultAction) {
        return;
    }
    m_waitLimit->stop();
    if (!m_windows) {
        m_windows = std::make_unique<Application>(EventStore(m_dataFilePath));
    }
    // From here the window decides when the program ends, as when it is started by itself.
    TReminderFrm &main = m_windows->reminderFrm();
    main.show();
    main.raise();
    main.activateWindow();
}

void ReminderNotification::notificationClosed(uint id, uint)
{
    if (id == m_id && !m_windows) {
        QCoreApplication::exit(ExitSuccess);
    }
}

void ReminderNotification::waitLimitReached()
{
    if (m_windows) {
        return;
    }
    m_proxy->CloseNotification(m_id).waitForFinished();
    QCoreApplication::exit(ExitSuccess);
}

} // namespace tavio::windows
