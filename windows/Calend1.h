#pragma once

#include <QDialog>

#include <optional>

class QFrame;
class QPushButton;

namespace tavio::widgets {
class MonthGrid;
} // namespace tavio::widgets

namespace tavio::windows {

// The calendar dialog: picks an event date on a month grid instead of typing it. It opens on a
// date text (the setup dialog's date box), shows the picked date as its caption, and OK gives
// that caption back. Created once at start-up and kept for the whole run, so the grid keeps its
// date between showings.
class TCalForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCalForm(QWidget *parent = nullptr);

    // Shows the dialog modally, starting from `startText`; the picked date text after OK,
    // nothing after Cancel.
    std::optional<QString> pick(const QString &startText);

    // The date text the next showing starts from.
    void setStartText(const QString &text);

    void done(int result) override;

signals:
    // OK took this date text.
    void datePicked(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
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

    QPushButton *makeButton(QWidget *parent, const char *name, const QString &text);

    QFrame *m_panel1;
    QPushButton *m_cancelBtn;
    widgets::MonthGrid *m_calendar1;
    QPushButton *m_lastYearBtn;
    QPushButton *m_lastMonthBtn;
    QPushButton *m_todayBtn;
    QPushButton *m_nextMonthBtn;
    QPushButton *m_nextYearBtn;
    QPushButton *m_okBtn;
    QString m_startText;
    std::optional<QString> m_picked;
};

} // namespace tavio::windows
