#pragma once

#include "core/dates.h"

#include <QTableView>

namespace tavio::widgets {

class MonthModel;

// Our own rather than QCalendarWidget, which has no blank cells outside the month, raises no
// change for a date set to itself and carries its own navigation bar.
// The month grid of the calendar dialog. It holds one date and shows that date's month as six
// week rows, Sunday first, under a "Sun".."Sat" header; day 1 sits in the first row in its
// weekday's column, the cells before it and after the month's last day are blank and cannot be
// selected. The held date's day is the selected cell; the mouse and the arrow keys move it
// within the month.
//
// Every change of the held date, by the program or by the user, emits dateChanged().
// Operations that would leave years 1..9999 throw EConvertError "Invalid argument to date
// encode" and leave the held date as it was.
class MonthGrid : public QTableView
{
    Q_OBJECT
public:
    // Starts at Today(), or on 1 January 2000 when the clock lies outside the years 1 to 9999.
    explicit MonthGrid(QWidget *parent = nullptr);

    DayNumber date() const { return m_date; }
    // Emits dateChanged() even when the date is the one already held, so whoever shows the
    // date can rely on being told once a date is set.
    // Throws EConvertError when n is not a day of years 1..9999.
    void setDate(DayNumber n);

    int Year() const { return m_year; }
    int Month() const { return m_month; }
    int Day() const { return m_day; }

    // Each writer ignores a value of 0 or less, and a value equal to the held one. setMonth
    // also ignores a month above 12, setDay a day past the end of the held month. Anything
    // else is rebuilt with EncodeDayNumber, so setYear(10000), setYear on 29 February to a
    // common year, and setMonth(4) on the 31st throw EConvertError.
    void setYear(int year);
    void setMonth(int month);
    void setDay(int day);

    // Keep the day of the month, cut to the target month's length (31 January -> 28 or 29
    // February). Throw EConvertError past December 9999 and before January of year 1.
    void previousMonth();
    void nextMonth();
    // 29 February first becomes 28 February (which emits dateChanged()), then the year moves by
    // one. nextYear() throws EConvertError from 9999; previousYear() from year 1 does nothing,
    // as setYear(0) is ignored.
    void previousYear();
    void nextYear();

    // The cell showing a day of the held month; an invalid index for a day not in it.
    QModelIndex indexOfDay(int day) const;

signals:
    void dateChanged();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyboardSearch(const QString &search) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex &index, const QEvent *event = nullptr) const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Throws EConvertError, before anything has changed, when EncodeDayNumber refuses the date;
    // a day number outside the range reaches it as 0/0/0.
    void hold(int year, int month, int day);
    void fitCells();

    MonthModel *m_model;
    DayNumber m_date = 0;
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    // Set while the program moves the selection itself, so that move is not taken for a click.
    bool m_selecting = false;
};

} // namespace tavio::widgets
