/*
 * Connects the sync interfaces the windows use to CalendarSync and SyncDialog. A runner owns one
 * CalendarSync and turns its signals into calls on the listener, while the account dialog runs
 * modally and answers whether the account changed.
 */
#include "windows/CalendarSyncUi.h"

#include "sync/CalendarSync.h"
#include "widgets/MessageBoxes.h"
#include "windows/SyncDialog.h"

namespace tavio::windows {

using namespace tavio::widgets;

namespace {

class CalendarSyncRunner final : public SyncRunner
{
public:
    // The lambdas hold the listener by reference, so it must outlive the runner's syncs.
    explicit CalendarSyncRunner(SyncRunListener &listener)
    {
        QObject::connect(&m_sync, &sync::CalendarSync::finished, &m_sync,
            [&listener](const sync::SyncReport &report) {
                // The argument tells whether the sync brought in changes: 0 added, 1 changed and 0
                // removed here sum to 1, so it is true even without merged changes.
                listener.syncSucceeded(
                    report.addedHere + report.changedHere + report.removedHere > 0
                    || report.mergedChangesFromElsewhere);
            });
        // Failures and refusals both reach syncFailed; only the flag, true for a refusal, tells
        // them apart.
        QObject::connect(&m_sync, &sync::CalendarSync::failed, &m_sync,
            [&listener](const QString &message) { listener.syncFailed(message, false); });
        QObject::connect(&m_sync, &sync::CalendarSync::refused, &m_sync,
            [&listener](const QString &message) { listener.syncFailed(message, true); });
        QObject::connect(&m_sync, &sync::CalendarSync::heldBack, &m_sync,
            [&listener](const QString &calendar, int count, int seen) {
                listener.syncHeldBack(calendar, count, seen);
            });
    }

    bool isRunning() const override { return m_sync.isRunning(); }
    void start(
        const sync::SyncAccount &account, const QString &dataFilePath, MassRemoval removal) override
    {
        m_sync.start(account, dataFilePath,
            removal == MassRemoval::Allow ? sync::MassRemoval::Allow : sync::MassRemoval::Hold);
    }

private:
    sync::CalendarSync m_sync;
};

class DialogAndSyncs final : public SyncUi
{
public:
    std::unique_ptr<SyncRunner> makeRunner(SyncRunListener &listener) override
    {
        return std::make_unique<CalendarSyncRunner>(listener);
    }

    bool editAccount(QWidget *parent, const QString &iniPath) override
    {
        // Stays false on Cancel, and when an exception ends the lambda before the assignment.
        bool changed = false;
        // The module's own error boundary: nothing is thrown back into the windows.
        Guarded(parent, [&] {
            SyncDialog dialog(iniPath, parent);
            changed = dialog.exec() == QDialog::Accepted && dialog.accountChanged();
        });
        return changed;
    }
};

} // namespace

SyncUi &CalendarSyncUi()
{
    static DialogAndSyncs ui;
    return ui;
}

} // namespace tavio::windows
