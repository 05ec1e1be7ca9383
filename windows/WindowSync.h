#pragma once

#include "sync/SyncSchedule.h"

#include <QObject>
#include <QString>
#include <QTime>

#include <optional>

class QTimer;

namespace tavio {
class EventDocument;
} // namespace tavio

namespace tavio::sync {
class CalendarSync;
struct SyncReport;
} // namespace tavio::sync

namespace tavio::ui {

// The window's syncs with the calendar server set up in the settings file: by themselves (at
// start-up, after a save, on a timer as SyncSchedule says) and when the user asks. Each runs on
// a thread of its own, so that no server can hold up the window; the events it saved reach the
// document at once. Failures are kept to be shown, never reported in a message box.
class WindowSync final : public QObject
{
    Q_OBJECT
public:
    // Syncs `document`'s data file; `document` must outlive this object.
    explicit WindowSync(EventDocument &document, QObject *parent = nullptr);
    ~WindowSync() override;

    // Whether the settings file names an account now.
    bool hasAccount() const;
    bool isRunning() const;
    // Starts a sync unless one runs, no account is set up, or the server refused the password
    // at the last sync.
    void syncByItself();
    // Starts a sync unless one runs or no account is set up; automatic syncs resume after it.
    void syncNow();

    // What the list menu's item says and its tooltip, as the last sync left them.
    QString statusText() const;
    QString statusToolTip() const;

    // The timer of the next automatic sync ("SyncTimer"), for tests.
    QTimer *timer() const { return m_timer; }

signals:
    // A sync started or ended; the status texts may have changed.
    void statusChanged();

private:
    void start();
    void succeeded(const sync::SyncReport &report);
    void failed(const QString &message, sync::SyncSchedule::Outcome outcome);
    void scheduleNext();

    EventDocument &m_document;
    sync::CalendarSync *m_sync;
    sync::SyncSchedule m_schedule;
    QTimer *m_timer;
    std::optional<QTime> m_lastSuccess;
    std::optional<QTime> m_lastFailure;
    QString m_failure; // the last sync's message; empty after a success
};

} // namespace tavio::ui
