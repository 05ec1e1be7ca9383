#pragma once

#include "sync/SyncSchedule.h"
#include "windows/SyncUiModule.h"

#include <QObject>
#include <QString>
#include <QTime>

#include <memory>
#include <optional>

class QTimer;

namespace tavio {
class EventDocument;
} // namespace tavio

namespace tavio::windows {

// The window's syncs with the calendar server set up in the settings file: by themselves (at
// start-up, after a save, on a timer as SyncSchedule says) and when the user asks. Each runs on
// a thread of its own, so that no server can hold up the window; the events it saved reach the
// document at once. Failures are kept to be shown, never reported in a message box. A sync that
// held back removals here of events gone there all at once is the one question: the user says
// whether to remove them here too or send them back, and that sync runs at once. What talks
// to the server comes from `syncUi` when the first sync starts, so that a window without an
// account loads none of it.
class WindowSync final : public QObject, private SyncRunListener
{
    Q_OBJECT
public:
    // Syncs `document`'s data file; `document` must outlive this object.
    WindowSync(EventDocument &document, SyncUiSource syncUi, QObject *parent = nullptr);
    ~WindowSync() override;

    // Whether the settings file names an account now.
    bool hasAccount() const;
    bool isRunning() const;
    // Starts a sync unless one runs, the user is being asked about removals held back, no
    // account is set up, or the server refused the password at the last sync.
    void syncByItself();
    // Starts a sync unless one runs, the user is being asked, or no account is set up;
    // automatic syncs resume after it.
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
    void start(MassRemoval removal = MassRemoval::Hold);
    void syncSucceeded(bool changedHere) override;
    void syncFailed(const QString &message, bool refused) override;
    void syncHeldBack(const QString &calendar, int count, int seen) override;
    void askAboutRemovals(const QString &calendar, int count, int seen);
    void failed(const QString &message, sync::SyncSchedule::Outcome outcome);
    void scheduleNext();

    EventDocument &m_document;
    SyncUiSource m_syncUi;
    // Made by the first sync.
    std::unique_ptr<SyncRunner> m_sync;
    sync::SyncSchedule m_schedule;
    QTimer *m_timer;
    std::optional<QTime> m_lastSuccess;
    std::optional<QTime> m_lastFailure;
    QString m_failure; // the last sync's message; empty after a success
    bool m_asking = false; // from a held-back sync's report to the answer's sync
};

} // namespace tavio::windows
