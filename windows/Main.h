#pragma once

#include "core/dates.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QDialog;
class QMenu;
class QPushButton;
class QTimer;

namespace tavio {
class EventStore;
class ReminderList;
} // namespace tavio

namespace tavio::ui {

class FixedRowListView;
class ReminderListModel;

// The main window: the reminders due within the warning period, earliest first, and the
// period in the caption. The list has a menu of its own ("ReminderMenu"); when the date
// changes while the window is open, the list is scanned anew.
class TReminderFrm final : public QWidget
{
    Q_OBJECT
public:
    // The reminders come from `store`, which must outlive the window.
    explicit TReminderFrm(EventStore &store, QWidget *parent = nullptr);
    ~TReminderFrm() override;

    // Handed over once during start-up: the dialog the Setup button opens, and where the warning
    // period lives while the program runs (that dialog's field). Both must outlive the window's
    // use of them.
    void setSetUpDialog(QDialog &dialog);
    void setPeriodSource(std::function<int()> period);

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
    // Every second: the reminders anew, as after a confirmed setup, once the date is no longer
    // the one of the last scan; not before the start-up scan, and not while a dialog is open.
    void DayTimerTimer();

signals:
    // The list's menu asks to import from contacts, into the list the setup dialog holds.
    void importContactsRequested();
    // The start-up load read the stored period (as LoadPeriod gives it, -1 for none).
    void periodLoaded(int days);
    // The start-up load put the data file's events in the store, all of them or those read
    // before it failed.
    void eventsLoaded();

protected:
    void changeEvent(QEvent *event) override;

private:
    int period() const;

    EventStore &m_store;
    QDialog *m_setUpDialog = nullptr;
    std::function<int()> m_period;
    ReminderListModel *m_reminders;
    FixedRowListView *m_reminderList;
    QPushButton *m_setUpBtn;
    QPushButton *m_quitBtn;
    QTimer *m_timer1;
    QMenu *m_reminderMenu;
    QAction *m_startAtLoginAction;
    QAction *m_importAction;
    QAction *m_exportAction;
    QAction *m_notificationsAction;
    QTimer *m_dayTimer;
    bool m_activated = false;
    // The date the last scan was measured from; none before the start-up scan.
    std::optional<DayNumber> m_scanDay;
};

} // namespace tavio::ui
