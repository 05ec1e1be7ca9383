#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavio {
class EventList;
}

namespace tavio::ui {

class EventListModel;
class FixedRowListView;
class SpinEdit;
class TCalForm;
class TReminderFrm;

// The setup dialog: edits the events and the warning period. It holds both for the whole run;
// confirming saves what changed and rebuilds the main window's reminders.
class TSetUpFrm final : public QDialog
{
    Q_OBJECT
public:
    explicit TSetUpFrm(QWidget *parent = nullptr);
    ~TSetUpFrm() override;

    // Handed over once during start-up.
    void setReminderForm(TReminderFrm *form);
    void setCalendarForm(TCalForm *form);

    const EventList &events() const;
    // Reads the data file into the list (start-up only: it appends). Throws what LoadList throws.
    void loadEvents();
    // The warning period: the value in DaySpin; setPeriod limits it to 0..365.
    int period() const;
    void setPeriod(int days);

    // The date box the calendar dialog reads and writes.
    QLineEdit *dateDueEditBox() const { return m_dateDueEditBox; }

    bool listChanged() const { return m_listChanged; }
    bool periodChanged() const { return m_periodChanged; }

    // Handlers. They may throw; the connections run them through the error boundary.
    void FormCreate();
    void FormShow();
    void TavioListClick();
    void TavioListDblClick();
    void AddBtnClick();
    void DelBtnClick();
    void ReplaceBtnClick();
    void CalendarBtnClick();
    void DaySpinChange();
    void OKBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // -1 when no entry is selected.
    int selectedRow() const;
    void selectNone();
    void setInputText(const QString &text);

    TReminderFrm *m_reminderFrm = nullptr;
    TCalForm *m_calForm = nullptr;
    EventListModel *m_events;

    QLabel *m_label2;
    QLineEdit *m_inputLine;
    FixedRowListView *m_tavioList;
    QGroupBox *m_spinBox1;
    SpinEdit *m_daySpin;
    QLabel *m_label1;
    QLabel *m_dueByLabel;
    QLineEdit *m_dateDueEditBox;
    QPushButton *m_calendarBtn;
    QPushButton *m_addBtn;
    QPushButton *m_delBtn;
    QPushButton *m_replaceBtn;
    QPushButton *m_okBtn;
    QPushButton *m_cancelBtn;

    bool m_listChanged = false;
    bool m_periodChanged = false;
    bool m_selectingFromProgram = false;
};

} // namespace tavio::ui
