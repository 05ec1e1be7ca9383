#include "windows/WindowSync.h"

#include "core/errors.h"
#include "core/eventdocument.h"
#include "sync/SyncAccount.h"
#include "widgets/MessageBoxes.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <utility>

namespace tavio::windows {

using namespace tavio::widgets;

namespace {

// The menu item holds the start of a failure's message; its tooltip holds all of it.
constexpr qsizetype ShownMessageLength = 60;

QString clockText(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

} // namespace

WindowSync::WindowSync(EventDocument &document, SyncUiSource syncUi, QObject *parent)
    : QObject(parent)
    , m_document(document)
    , m_syncUi(std::move(syncUi))
    , m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("SyncTimer"));
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::VeryCoarseTimer);
    connect(m_timer, &QTimer::timeout, this, &WindowSync::syncByItself);
}

WindowSync::~WindowSync() = default;

bool WindowSync::hasAccount() const
{
    return sync::LoadSyncAccount(m_document.store().settingsFilePath()).has_value();
}

bool WindowSync::isRunning() const
{
    return m_sync && m_sync->isRunning();
}

void WindowSync::syncByItself()
{
    if (m_schedule.automatic()) {
        start();
    }
}

void WindowSync::syncNow()
{
    m_schedule.userActed();
    start();
}

void WindowSync::start(MassRemoval removal)
{
    if (isRunning() || m_asking) {
        return;
    }
    const std::optional<sync::SyncAccount> account
        = sync::LoadSyncAccount(m_document.store().settingsFilePath());
    if (!account) {
        // Forgotten: what the last sync said was about an account that is no more.
        m_timer->stop();
        m_failure.clear();
        m_lastSuccess.reset();
        m_lastFailure.reset();
        emit statusChanged();
        return;
    }
    m_timer->stop();
    if (!m_sync) {
        try {
            m_sync = m_syncUi().makeRunner(*this);
        } catch (const Exception &error) {
            // Said where a sync's failure is, and tried again when the next one is due.
            failed(error.message(), sync::SyncSchedule::Outcome::Failed);
            return;
        }
    }
    m_sync->start(*account, m_document.dataFilePath(), removal);
    emit statusChanged();
}

void WindowSync::syncSucceeded(bool changedHere)
{
    m_schedule.record(sync::SyncSchedule::Outcome::Succeeded);
    m_lastSuccess = QTime::currentTime();
    m_failure.clear();
    if (changedHere) {
        // At once, not when the file watcher's notice comes: the reminders follow the sync.
        m_document.reload();
    }
    scheduleNext();
    emit statusChanged();
}

void WindowSync::syncFailed(const QString &message, bool refused)
{
    failed(message,
        refused ? sync::SyncSchedule::Outcome::Refused : sync::SyncSchedule::Outcome::Failed);
}

void WindowSync::syncHeldBack(const QString &calendar, int count, int seen)
{
    m_asking = true;
    // Asked once the runner's report has returned, so that the box's own event loop does not
    // run inside it.
    QMetaObject::invokeMethod(
        this, [=, this] { askAboutRemovals(calendar, count, seen); }, Qt::QueuedConnection);
}

void WindowSync::askAboutRemovals(const QString &calendar, int count, int seen)
{
    const int answer = Ask(qobject_cast<QWidget *>(parent()),
        tr("%1 of the %2 events the last sync saw on the calendar %3 are gone from there all at "
           "once, so nothing was removed here.\n\nRemove them here too, or keep them and send "
           "them back to the calendar?")
            .arg(count)
            .arg(seen)
            .arg(calendar),
        { tr("&Remove them here"), tr("&Keep them and send them back") });
    m_asking = false;
    // A plain sync after one held back takes the calendar for one made anew.
    start(answer == 0 ? MassRemoval::Allow : MassRemoval::Hold);
}

void WindowSync::failed(const QString &message, sync::SyncSchedule::Outcome outcome)
{
    m_schedule.record(outcome);
    m_lastFailure = QTime::currentTime();
    m_failure = message;
    // What a sync saved before it failed is in the file; the document reads it if so.
    m_document.reload();
    scheduleNext();
    emit statusChanged();
}

void WindowSync::scheduleNext()
{
    if (const auto wait = m_schedule.nextWait()) {
        m_timer->start(std::chrono::duration_cast<std::chrono::milliseconds>(*wait));
    } else {
        m_timer->stop();
    }
}

QString WindowSync::statusText() const
{
    if (!m_failure.isEmpty() && m_lastFailure) {
        QString shown = m_failure;
        if (shown.size() > ShownMessageLength) {
            shown = shown.left(ShownMessageLength - 1).trimmed() + u'…';
        }
        return tr("Last sync failed at %1: %2").arg(clockText(*m_lastFailure), shown);
    }
    if (m_lastSuccess) {
        return tr("Sync now (last synced at %1)").arg(clockText(*m_lastSuccess));
    }
    return tr("Sync now");
}

QString WindowSync::statusToolTip() const
{
    if (!hasAccount()) {
        return tr("No calendar server is set up to sync with.");
    }
    if (!m_failure.isEmpty()) {
        if (!m_schedule.automatic()) {
            return tr("%1\nThe program does not sync by itself until you choose Sync now or "
                      "set up the account again.")
                .arg(m_failure);
        }
        return m_failure;
    }
    if (isRunning()) {
        return tr("Syncing…");
    }
    return {};
}

} // namespace tavio::windows
