#pragma once

#include "core/dates.h"
#include "core/listing.h"
#include "core/reminderstate.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class NotificationsProxy;
class QProcess;
class QSocketNotifier;
class QTimer;

namespace tavio::cli {

// --background: checks the wall clock at every full minute and, on the first check of a day at
// or after the notification time, sends the day's notification if it has anything to say.
// Every check reads the settings and data files afresh and keeps nothing of them; the last day
// checked it keeps in memory besides the state file, which may not be writable. A click on
// the notification starts the program's main window on the same data file, in a process of
// its own, so that this one stays as small as it is.
class BackgroundReminder final : public QObject
{
    Q_OBJECT
public:
    // `programPath`: the program a click starts, with --file, for the window.
    BackgroundReminder(QString dataFilePath, QString programPath, QObject *parent = nullptr);
    ~BackgroundReminder() override;

    // Checks now, then at every full minute of the wall clock.
    void start();

    // The local date and minute of one reading of the clock. Throws EConvertError when the
    // clock lies outside the years 1 to 9999.
    struct Moment
    {
        DayNumber day;
        int minute; // [0, 1439]
    };
    static Moment Now();

private:
    void check();
    void scheduleNextCheck();
    // A calendar server account is set up in the settings file.
    bool hasSyncAccount() const;
    // Runs the program's --sync in a process of its own, which holds the network libraries
    // only while it runs; `then` after it ends, however it ends.
    void startSync(std::function<void()> then);
    void syncEnded(const std::function<void()> &then);
    // The day as told: reported once while the state file cannot be written.
    void keepChecked(DayNumber day);
    bool notify(const std::vector<ListingEntry> &entries, int period);
    void actionInvoked(uint id, const QString &actionKey);
    // One line to standard error for each new failure, none while the same one lasts.
    void report(const QString &failure);

    QString m_dataFilePath;
    QString m_programPath;
    ReminderState m_state;
    // The state file could not be written, and that was reported.
    bool m_stateUnwritable = false;
    // The day after today last reported as the last day checked.
    std::optional<DayNumber> m_aheadReported;
    QTimer *m_timer;
    std::unique_ptr<NotificationsProxy> m_proxy;
    uint m_lastId = 0;
    QString m_lastFailure;
    QTimer *m_syncTimer;
    QProcess *m_sync = nullptr;
    QTimer *m_syncLimit;
    // The day whose telling check has had its sync: told at most once a day, synced once first.
    std::optional<DayNumber> m_syncedForDay;
    // The server refused the password, or a sync held removals back: no sync by itself until
    // the process starts again.
    bool m_syncStopped = false;
};

// Ends the event loop on SIGTERM and SIGINT, once the work in hand is done, so that nothing is
// left half written; the handlers are the process's, so there is at most one of these.
class QuitOnSignals final : public QObject
{
    Q_OBJECT
public:
    explicit QuitOnSignals(QObject *parent = nullptr);
    ~QuitOnSignals() override;

private:
    int m_pipe[2] = { -1, -1 };
    QSocketNotifier *m_notifier = nullptr;
};

// The whole mode, on a QCoreApplication made already: exits 0 at once, saying so, when another
// process reminds of the same data file; ends when the session bus goes away or on a signal.
// Returns the exit status.
int RunBackground(const QString &dataFilePath, const QString &programPath);

} // namespace tavio::cli
