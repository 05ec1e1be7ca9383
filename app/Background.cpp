#include "app/Background.h"

#include "core/dailyreminder.h"
#include "core/errors.h"
#include "core/eventstore.h"
#include "core/settings.h"
#include "core/terminal.h"
#include "notificationsproxy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <unistd.h>
#include <utility>

namespace tavio::cli {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString ObjectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString DefaultAction = QStringLiteral("default");

// Every quarter of an hour, as the window does; a sync that takes longer than its limit (its
// requests time out well before) is ended so that the day's notification is not held up.
constexpr int SyncInterval = 15 * 60 * 1000; // ms
constexpr int SyncLimit = 3 * 60 * 1000; // ms

// How long a call to the notification server may take, its start on demand included.
constexpr int CallTimeout = 10 * 1000; // ms
// Past the full minute, so that a timer a little early still finds the new minute.
constexpr int MinuteSlack = 250; // ms

// Whether a window could be shown, as --notify decides it.
bool displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// The write end of QuitOnSignals' pipe, for the handler, which can reach nothing else.
volatile sig_atomic_t signalPipe = -1;

void onQuitSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    if (signalPipe >= 0) {
        // Nothing to do when the pipe is full: a quit is on its way already.
        [[maybe_unused]] const ssize_t written = ::write(signalPipe, &byte, 1);
    }
    errno = saved;
}

} // namespace

BackgroundReminder::BackgroundReminder(QString dataFilePath, QString programPath, QObject *parent)
    : QObject(parent)
    , m_dataFilePath(QFileInfo(dataFilePath).absoluteFilePath())
    , m_programPath(std::move(programPath))
    , m_state(m_dataFilePath)
    , m_timer(new QTimer(this))
    , m_syncTimer(new QTimer(this))
    , m_syncLimit(new QTimer(this))
{
    m_syncTimer->setTimerType(Qt::VeryCoarseTimer);
    m_syncTimer->setInterval(SyncInterval);
    connect(m_syncTimer, &QTimer::timeout, this, [this] {
        if (!m_syncStopped && hasSyncAccount()) {
            startSync({});
        }
    });
    m_syncLimit->setSingleShot(true);
    connect(m_syncLimit, &QTimer::timeout, this, [this] {
        if (m_sync) {
            m_sync->kill();
        }
    });
    m_timer->setSingleShot(true);
    // Precise: one wake a minute, never a second one because the first came a little early.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        check();
        scheduleNextCheck();
    });
}

BackgroundReminder::~BackgroundReminder() = default;

void BackgroundReminder::start()
{
    m_syncTimer->start();
    check();
    scheduleNextCheck();
}

bool BackgroundReminder::hasSyncAccount() const
{
    const QString ini = SettingsFilePath();
    return !LoadSetting(QStringLiteral("Sync"), QStringLiteral("Calendar"), ini).trimmed().isEmpty()
        && !LoadSetting(QStringLiteral("Sync"), QStringLiteral("User"), ini).isEmpty();
}

void BackgroundReminder::startSync(std::function<void()> then)
{
    if (m_sync) {
        return;
    }
    m_sync = new QProcess(this);
    m_sync->setStandardOutputFile(QProcess::nullDevice());
    m_sync->setStandardInputFile(QProcess::nullDevice());
    connect(m_sync, &QProcess::finished, this, [this, then] { syncEnded(then); });
    connect(m_sync, &QProcess::errorOccurred, this, [this, then](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            syncEnded(then);
        }
    });
    m_sync->start(
        m_programPath, { QStringLiteral("--sync"), QStringLiteral("--file"), m_dataFilePath });
    m_syncLimit->start(SyncLimit);
}

void BackgroundReminder::syncEnded(const std::function<void()> &then)
{
    m_syncLimit->stop();
    QProcess *sync = std::exchange(m_sync, nullptr);
    sync->deleteLater();
    if (sync->exitStatus() != QProcess::NormalExit || sync->exitCode() != 0) {
        const QString message = QString::fromLocal8Bit(sync->readAllStandardError()).trimmed();
        // Some failures wait for the user, read from the sync's one error line: a refused
        // password (its HTTP status), so that it does not lock the account, and removals held
        // back, which the user confirms or undoes; a plain sync of ours would send them back.
        m_syncStopped = m_syncStopped || message.contains(QStringLiteral(": HTTP 401"))
            || message.contains(QStringLiteral("; nothing was removed here"));
        report(message.isEmpty() ? QStringLiteral("The sync did not run to its end")
                                 : message.section(u'\n', 0, 0));
    }
    if (then) {
        then();
    }
}

BackgroundReminder::Moment BackgroundReminder::Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    if (!localtime_r(&now, &local)) {
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    }
    return Moment { EncodeDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
        local.tm_hour * 60 + local.tm_min };
}

void BackgroundReminder::scheduleNextCheck()
{
    // At the wall clock's next full minute: a clock set meanwhile or a resume from suspend is
    // seen within a minute, and an idle process wakes once a minute.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 untilMinute = 60'000 - ((now % 60'000) + 60'000) % 60'000;
    m_timer->start(int(untilMinute) + MinuteSlack);
}

void BackgroundReminder::check()
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        // The session is over, even if no word of it came.
        QCoreApplication::exit(ExitSuccess);
        return;
    }
    try {
        const Moment now = Now();
        const NotifySettings settings = LoadNotifySettings(SettingsFilePath());
        if (now.minute < settings.minutes) {
            return;
        }
        const CheckedSince since = m_state.since(now.day);
        if (since.aheadOfToday && since.aheadOfToday != m_aheadReported) {
            // Once for each such day, however many checks see it before a day is told.
            m_aheadReported = since.aheadOfToday;
            PrintError(QStringLiteral("The last day checked, %1, lies after today, %2: the clock "
                                      "was wrong then or is now. The reminder counts from "
                                      "yesterday.")
                           .arg(IsoDateText(*since.aheadOfToday), IsoDateText(now.day)));
        }
        if (since.lastChecked == now.day) {
            return;
        }
        // This check may tell: what the phone added this morning counts, so the sync comes
        // first, and the check again once it has ended.
        if (m_syncedForDay != now.day && !m_syncStopped && hasSyncAccount()) {
            if (!m_sync) {
                const DayNumber day = now.day;
                startSync([this, day] {
                    m_syncedForDay = day;
                    check();
                });
            }
            return;
        }
        // Made only now: a list of events sets up its collation, which an idle check can spare.
        EventStore store(m_dataFilePath);
        const int period = LimitPeriod(store.loadPeriod());
        const QList<int> leadDays = LeadDays(settings.days, period);
        // No data file yet is a list without events; one that cannot be read is tried again at
        // the next check rather than taken for one.
        if (!leadDays.isEmpty() && QFileInfo::exists(m_dataFilePath)) {
            store.loadEvents(CandidateFilter(leadDays, now.day));
        }
        const std::vector<ListingEntry> entries
            = PickReminders(store.events(), leadDays, since.lastChecked, now.day);
        if (!entries.empty() && !notify(entries, period)) {
            return;
        }
        keepChecked(now.day);
    } catch (const Exception &error) {
        report(error.message());
    } catch (const std::bad_alloc &) {
        report(EOutOfMemory().message());
    }
}

void BackgroundReminder::keepChecked(DayNumber day)
{
    try {
        m_state.markChecked(day);
    } catch (const Exception &error) {
        // The day is kept in memory all the same, so a word when the state first fails is
        // enough, not one every day it still does.
        if (!std::exchange(m_stateUnwritable, true)) {
            report(error.message()
                + QStringLiteral("; until it ends, the reminder keeps the days told in memory"));
        }
        return;
    }
    m_stateUnwritable = false;
    m_lastFailure.clear();
}

bool BackgroundReminder::notify(const std::vector<ListingEntry> &entries, int period)
{
    const QString noService = QStringLiteral("No desktop notification service answers on the "
                                             "session bus; the reminder waits for one");
    if (!m_proxy) {
        m_proxy = std::make_unique<NotificationsProxy>(
            Service, ObjectPath, QDBusConnection::sessionBus());
        m_proxy->setTimeout(CallTimeout);
        connect(m_proxy.get(), &NotificationsProxy::ActionInvoked, this,
            &BackgroundReminder::actionInvoked);
    }
    QDBusPendingReply<QStringList> capabilities = m_proxy->GetCapabilities();
    capabilities.waitForFinished();
    if (capabilities.isError()) {
        report(noService);
        return false;
    }
    const bool offersWindow
        = displayAvailable() && capabilities.value().contains(QStringLiteral("actions"));
    QString body = NotificationBody(entries);
    if (capabilities.value().contains(QStringLiteral("body-markup"))) {
        body = body.toHtmlEscaped();
    }
    QStringList actions;
    if (offersWindow) {
        actions << DefaultAction << QStringLiteral("Open");
    }
    // The summary's span reaches the furthest event named, which a Days= list may put beyond
    // the warning period.
    int span = period;
    for (const ListingEntry &entry : entries) {
        span = std::max(span, entry.days + 1);
    }
    const QVariantMap hints { { QStringLiteral("desktop-entry"),
        QStringLiteral("anniversaries") } };
    QDBusPendingReply<uint> id
        = m_proxy->Notify(QStringLiteral("Anniversaries"), 0, QStringLiteral("anniversaries"),
            NotificationSummary(int(entries.size()), span), body, actions, hints, -1);
    id.waitForFinished();
    if (id.isError()) {
        report(noService);
        return false;
    }
    m_lastId = id.value();
    return true;
}

void BackgroundReminder::actionInvoked(uint id, const QString &actionKey)
{
    if (id != m_lastId || actionKey != DefaultAction) {
        return;
    }
    // A process of its own: the window needs Qt Gui and Widgets, which this one never loads,
    // and the checks go on while it runs.
    if (!QProcess::startDetached(m_programPath, { QStringLiteral("--file"), m_dataFilePath })) {
        report(QStringLiteral("Unable to open the window"));
    }
}

void BackgroundReminder::report(const QString &failure)
{
    if (failure != m_lastFailure) {
        m_lastFailure = failure;
        PrintError(failure + u'.');
    }
}

QuitOnSignals::QuitOnSignals(QObject *parent)
    : QObject(parent)
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw EInOutError::fromErrno(errno);
    }
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(m_pipe[0], bytes, sizeof bytes) > 0) { }
        QCoreApplication::exit(ExitSuccess);
    });
    signalPipe = m_pipe[1];
    struct sigaction action
    { };
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

QuitOnSignals::~QuitOnSignals()
{
    struct sigaction action
    { };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    signalPipe = -1;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

int RunBackground(const QString &dataFilePath, const QString &programPath)
{
    const std::unique_ptr<InstanceLock> lock = InstanceLock::tryAcquire(dataFilePath);
    if (!lock) {
        PrintOut(QStringLiteral("Anniversaries reminds of %1 in the background already.\n")
                     .arg(QFileInfo(dataFilePath).absoluteFilePath())
                     .toUtf8());
        return ExitSuccess;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        PrintError(
            QStringLiteral("Unable to reach the session bus: %1.").arg(bus.lastError().message()));
        return ExitFailure;
    }
    const QuitOnSignals quitOnSignals;
    BackgroundReminder reminder(dataFilePath, programPath);
    // The session's end: the bus library's own word that the connection is gone. QtDBus names
    // a receiver's slot only by its signature.
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
        QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"),
        QCoreApplication::instance(), SLOT(quit()));
    reminder.start();
    return QCoreApplication::exec();
}

} // namespace tavio::cli
