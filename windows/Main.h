#pragma once

#include "core/dates.h"
#include "windows/SyncUiModule.h"

#include <QWidget>

#include <optional>

class QAction;
class QMenu;
class QPushButton;
class QTimer;

namespace tavio {
class EventDocument;
class ReminderList;
} // namespace tavio

namespace tavio::widgets {
class FixedRowListView;
class ReminderListModel;
} // namespace tavio::widgets

namespace tavio::windows {

class TSetUpFrm;
class WindowSync;

// The main window: the reminders due within the warning period, earliest first, and the
// period in the caption. The list has a menu of its own ("ReminderMenu"); when the date
// changes while the window is open, or the document's events or period change, the list is
// scanned anew.
class TReminderFrm final : public QWidget
{
    Q_OBJECT
public:
    // The reminders come from `document`, which must outlive the window; the calendar sync's
    // account dialog and its syncs from `syncUi`, when first needed.
    explicit TReminderFrm(EventDocument &document, QWidget *parent = nullptr,
        SyncUiSource syncUi = SyncUiBesideWindows);
    ~TReminderFrm() override;

    // The dialog the Setup button opens, whose field holds the warning period while the
    // program runs; made the first time it is asked for, a child of this window.
    TSetUpFrm &setUpDialog();

    const ReminderList &reminders() const;
    void clearReminders();
    // Appends the events due within `period` days, sorts and sets the caption. Throws what the
    // scan throws; the caption is then left as it was.
    void rebuildReminders(int period);
    // Both of the above: the reminders anew, as after a confirmed setup.
    void refreshReminders(int period);

    // Handlers. They may throw; the connections run them through the error boundary.
    void FormActivate();
    void ReminderListClick();
    void Timer1Timer();
    void SetUpBtnClick();
    void QuitBtnClick();
    // `position` in the list's viewport. Shows the menu; changes neither the selection nor the
    // caption.
    void ReminderListContextMenu(const QPoint &position);
    void StartAtLoginClick(bool checked);
    void ExportCalendarClick();
    void NotificationsClick();
    // Asks for a contacts file and imports from it at once, see importContactsFile.
    void ImportContactsClick();
    // Syncs with the calendar server at once, in the background.
    void SyncNowClick();
    // The calendar server account: set up, changed or forgotten in a dialog.
    void SyncSetupClick();
    // Every second: the reminders anew, as after a confirmed setup, once the date is no longer
    // the one of the last scan; not before the start-up scan, and not while a dialog is open.
    void DayTimerTimer();

    // Shows what `fileName` holds in a preview and saves the events the user leaves ticked
    // with the saved ones, as OK saves; the setup dialog's pending edits stay pending. Throws
    // what reading the file throws, and what saving throws.
    void importContactsFile(const QString &fileName);

    // The window's syncs with the calendar server.
    WindowSync &windowSync() const { return *m_sync; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int period() const;
    // FormActivate, once per run: on the first activation, or on the first showing where no
    // activation comes (a desktop that does not focus new windows).
    void startUp();
    // The document's events or period changed: the reminders anew, once the start-up load ran.
    void documentChanged(int period);
    // The menu's sync item as the last sync left it.
    void showSyncStatus();

    EventDocument &m_document;
    SyncUiSource m_syncUi;
    TSetUpFrm *m_setUpDialog = nullptr;
    widgets::ReminderListModel *m_reminders;
    widgets::FixedRowListView *m_reminderList;
    QPushButton *m_setUpBtn;
    QPushButton *m_quitBtn;
    QTimer *m_timer1;
    QMenu *m_reminderMenu;
    QAction *m_startAtLoginAction;
    QAction *m_importAction;
    QAction *m_exportAction;
    QAction *m_notificationsAction;
    QAction *m_syncSetupAction;
    QAction *m_syncNowAction;
    WindowSync *m_sync;
    QTimer *m_dayTimer;
    bool m_activated = false;
    // Set once the start-up load ran, whether or not it succeeded.
    bool m_followingDocument = false;
    // The date the last scan was measured from; none before the start-up scan.
    std::optional<DayNumber> m_scanDay;
};

} // namespace tavio::windows
