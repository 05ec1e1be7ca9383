#include "widgets/MonthGrid.h"

#include "core/errors.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHeaderView>
#include <QLocale>
#include <QScopedValueRollback>

#include <algorithm>
#include <array>
#include <chrono>

namespace tavio::widgets {

namespace {

constexpr int WeekRows = 6;
constexpr int DaysPerWeek = 7;

} // namespace

// Answers the cells of one month; the grid tells it which.
class MonthModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    void showMonth(int year, int month)
    {
        if (year == m_year && month == m_month) {
            return;
        }
        beginResetModel();
        m_year = year;
        m_month = month;
        m_firstColumn = DayOfWeek(EncodeDayNumber(year, month, 1));
        m_length = DaysInMonth(year, month);
        endResetModel();
    }

    // 0 for the blank cells outside the month.
    int dayAt(const QModelIndex &index) const
    {
        if (!index.isValid()) {
            return 0;
        }
        const int day = index.row() * DaysPerWeek + index.column() - m_firstColumn + 1;
        return (day >= 1 && day <= m_length) ? day : 0;
    }

    QModelIndex indexOfDay(int day) const
    {
        if (day < 1 || day > m_length) {
            return {};
        }
        const int cell = m_firstColumn + day - 1;
        return index(cell / DaysPerWeek, cell % DaysPerWeek);
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : WeekRows;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : DaysPerWeek;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const int day = dayAt(index);
        if (day == 0) {
            return {};
        }
        switch (role) {
        case Qt::DisplayRole:
            return QString::number(day);
        case Qt::AccessibleTextRole:
            //: How a screen reader reads a day of the calendar: a QDate format, as in
            //: "Saturday 14 June 1997".
            return QLocale().toString(
                QDate(m_year, m_month, day), MonthGrid::tr("dddd d MMMM yyyy"));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return dayAt(index) != 0 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const std::array<const char *, DaysPerWeek> names {
            QT_TRANSLATE_NOOP("tavio::widgets::MonthGrid", "Sun"),
            QT_TRANSLATE_NOOP("tavio::widgets::MonthGrid", "Mon"),
            QT_TRANSLATE_NOOP("tavio::widgets::MonthGrid", "Tue"),
            QT_TRANSLATE_NOOP("tavio::widgets::MonthGrid", "Wed"),
            QT_TRANSLATE_NOOP("tavio::widgets::MonthGrid", "Thu"),
            QT_TRANSLATE_NOOP("tavio::widgets::MonthGrid", "Fri"),
            QT_TRANSLATE_NOOP("tavio::widgets::MonthGrid", "Sat"),
        };
        if (orientation != Qt::Horizontal || section < 0 || section >= DaysPerWeek) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            return MonthGrid::tr(names[static_cast<std::size_t>(section)]);
        }
        if (role == Qt::AccessibleTextRole) {
            return QLocale().dayName(section == 0 ? Qt::Sunday : section, QLocale::LongFormat);
        }
        return {};
    }

private:
    int m_year = 0;
    int m_month = 0;
    int m_firstColumn = 0;
    int m_length = 0;
};

MonthGrid::MonthGrid(QWidget *parent)
    : QTableView(parent)
    , m_model(new MonthModel(this))
{
    setModel(m_model);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setEditTriggers(NoEditTriggers);
    // Tab leaves the grid for the buttons instead of walking its cells.
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);

    // A clock outside the years 1 to 9999 is reported wherever today's date is shown; the grid
    // starts on a day it can hold instead, so that the dialog is still there to pick with.
    DecodedDate start { 2000, 1, 1 };
    try {
        start = DecodeDayNumber(Today());
    } catch (const EConvertError &) { }
    hold(start.year, start.month, start.day);
}

void MonthGrid::setDate(DayNumber n)
{
    const DecodedDate d = DecodeDayNumber(n);
    hold(d.year, d.month, d.day);
}

void MonthGrid::setYear(int year)
{
    if (year <= 0 || year == m_year) {
        return;
    }
    hold(year, m_month, m_day);
}

void MonthGrid::setMonth(int month)
{
    if (month <= 0 || month > 12 || month == m_month) {
        return;
    }
    hold(m_year, month, m_day);
}

void MonthGrid::setDay(int day)
{
    if (day <= 0 || day > DaysInMonth(m_year, m_month) || day == m_day) {
        return;
    }
    hold(m_year, m_month, day);
}

void MonthGrid::previousMonth()
{
    const int year = m_month == 1 ? m_year - 1 : m_year;
    const int month = m_month == 1 ? 12 : m_month - 1;
    const int day = std::min(m_day, DaysInMonth(year, month));
    hold(year, month, day);
}

void MonthGrid::nextMonth()
{
    const int year = m_month == 12 ? m_year + 1 : m_year;
    const int month = m_month == 12 ? 1 : m_month + 1;
    const int day = std::min(m_day, DaysInMonth(year, month));
    hold(year, month, day);
}

void MonthGrid::previousYear()
{
    if (m_month == 2 && m_day == 29) {
        setDay(28);
    }
    setYear(m_year - 1);
}

void MonthGrid::nextYear()
{
    if (m_month == 2 && m_day == 29) {
        setDay(28);
    }
    setYear(m_year + 1);
}

QModelIndex MonthGrid::indexOfDay(int day) const
{
    return m_model->indexOfDay(day);
}

void MonthGrid::hold(int year, int month, int day)
{
    m_date = EncodeDayNumber(year, month, day);
    m_year = year;
    m_month = month;
    m_day = day;
    {
        const QScopedValueRollback selecting(m_selecting, true);
        m_model->showMonth(year, month);
        setAccessibleName(QLocale().standaloneMonthName(month) + u' ' + QString::number(year));
        fitCells(); // a new month resets the row heights
        setCurrentIndex(m_model->indexOfDay(day));
    }
    emit dateChanged();
}

QModelIndex MonthGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    // Keys move the selected day, never out of the month nor onto a blank cell.
    const int length = DaysInMonth(m_year, m_month);
    int day = m_day;
    switch (action) {
    case MoveLeft:
        day -= 1;
        break;
    case MoveRight:
        day += 1;
        break;
    case MoveUp:
        day -= DaysPerWeek;
        break;
    case MoveDown:
        day += DaysPerWeek;
        break;
    case MoveHome:
        day = 1;
        break;
    case MoveEnd:
        day = length;
        break;
    default:
        break;
    }
    if (day < 1 || day > length) {
        day = m_day;
    }
    return m_model->indexOfDay(day);
}

void MonthGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_selecting) {
        return;
    }
    const int day = m_model->dayAt(current);
    if (day != 0) {
        setDay(day);
    }
}

void MonthGrid::keyboardSearch(const QString &)
{
    // The view's type-ahead would jump to a day whose number starts with the typed digit;
    // only the arrow keys and the mouse pick a day.
}

QItemSelectionModel::SelectionFlags MonthGrid::selectionCommand(
    const QModelIndex &index, const QEvent *event) const
{
    // The held day is always the selected cell: Qt's Ctrl+Space and Ctrl+click would deselect
    // it and leave the grid showing no date at all.
    const QItemSelectionModel::SelectionFlags command = QTableView::selectionCommand(index, event);
    if (command.testAnyFlags(QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) {
        return QItemSelectionModel::NoUpdate;
    }
    return command;
}

void MonthGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitCells();
}

void MonthGrid::fitCells()
{
    // The six weeks share the height below the header; rounding leftovers go to the first rows.
    const int height = viewport()->height();
    const int base = height / WeekRows;
    const int extra = height % WeekRows;
    for (int row = 0; row < WeekRows; ++row) {
        setRowHeight(row, base + (row < extra ? 1 : 0));
    }
}

} // namespace tavio::widgets
