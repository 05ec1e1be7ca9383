#pragma once

#include <QWidget>

class QPushButton;
class QTimer;

namespace tavio {
class ReminderList;
}

namespace tavio::ui {

class FixedRowListView;
class ReminderListModel;
class TSetUpFrm;

// The main window: the reminders due within the warning period, earliest first, and the
// period in the caption.
class TReminderFrm final : public QWidget
{
    Q_OBJECT
public:
    explicit TReminderFrm(QWidget *parent = nullptr);
    ~TReminderFrm() override;

    // The setup dialog holds the events and the period; handed over once during start-up.
    void setSetUpForm(TSetUpFrm *form);

    const ReminderList &reminders() const;
    void clearReminders();
    // Appends the events due within `period` days, sorts and sets the caption. Throws what the
    // scan throws; the caption is then left as it was.
    void rebuildReminders(int period);

    // Handlers. They may throw; the connections run them through the error boundary.
    void FormActivate();
    void ReminderListClick();
    void Timer1Timer();
    void SetUpBtnClick();
    void QuitBtnClick();

protected:
    void changeEvent(QEvent *event) override;

private:
    TSetUpFrm *m_setUpFrm = nullptr;
    ReminderListModel *m_reminders;
    FixedRowListView *m_reminderList;
    QPushButton *m_setUpBtn;
    QPushButton *m_quitBtn;
    QTimer *m_timer1;
    bool m_activated = false;
};

} // namespace tavio::ui
