#pragma once

#include <QDialog>

class QFrame;
class QLineEdit;
class QPushButton;

namespace tavio::ui {

class MonthGrid;

// The calendar dialog: picks an event date on a month grid instead of typing it. It opens on
// the date in the setup dialog's date box, shows the picked date as its caption, and OK writes
// that caption back into the box. Created once at start-up and kept for the whole run, so the
// grid keeps its date between showings.
class TCalForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCalForm(QWidget *parent = nullptr);

    // The setup dialog's date box: read when the dialog opens, written by OK. Handed over once
    // during start-up; the box must outlive this dialog's use of it.
    void setDateDueEditBox(QLineEdit *box);

    // The handlers, public so tests can drive the dialog without a nested event loop.
    void FormCreate();
    void FormShow();
    void FormClose(int result);
    void Calendar1Change();
    void LastYearBtnClick();
    void LastMonthBtnClick();
    void TodayBtnClick();
    void NextMonthBtnClick();
    void NextYearBtnClick();
    void OKBtnClick();
    void CancelBtnClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *makeButton(QWidget *parent, const char *name, const QString &text);

    QFrame *m_panel1;
    QPushButton *m_cancelBtn;
    MonthGrid *m_calendar1;
    QPushButton *m_lastYearBtn;
    QPushButton *m_lastMonthBtn;
    QPushButton *m_todayBtn;
    QPushButton *m_nextMonthBtn;
    QPushButton *m_nextYearBtn;
    QPushButton *m_okBtn;
    QLineEdit *m_dateDueEditBox = nullptr;
};

} // namespace tavio::ui
