/*
 * Drives the calendar dialog and its month grid with clicks and keys, then checks the held date,
 * the caption, the date box and the recorded messages. Text given to the dialog is read into the
 * grid when the dialog is shown; a change in the grid updates the caption, and OK sends the date
 * text out through datePicked, which the Fixture connects to the box. The grid's own rules are
 * tested on a bare MonthGrid, where an impossible date throws, while the dialog's buttons adjust
 * the day or report an error message. Tests that compare date text fix the date pattern before
 * creating the dialog, because both reading and writing dates depend on it.
 */
#include "core/dates.h"
#include "core/errors.h"
#include "support/Days.h"
#include "support/MessageRecorder.h"
#include "support/TestEnvironment.h"
#include "widgets/Design.h"
#include "widgets/MessageBoxes.h"
#include "widgets/MonthGrid.h"
#include "windows/Calend1.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tavio;
using namespace tavio::windows;
using namespace tavio::widgets;
using tavio::test::day;
using tavio::test::ScopedDateSettings;

namespace {

// A calendar dialog wired to its own date box as the setup dialog wires it, with every message
// recorded instead of shown.
struct Fixture
{
    // The text is only handed over here and is read when the form is shown. Tests that never show
    // the form, such as steps, can therefore leave it empty and set the grid's date directly
    // without getting a message.
    explicit Fixture(const QString &boxText = QString())
    {
        setBox(boxText);
        QObject::connect(&form, &TCalForm::datePicked, &box, &QLineEdit::setText);
    }
    // The form is told the text and does not read the box, so the two have to be set together to
    // stay in step.
    void setBox(const QString &text)
    {
        box.setText(text);
        form.setStartText(text);
    }
    // Finds the grid by object name and gives null if there is none. Callers use the result
    // unchecked, so renaming the widget breaks them.
    MonthGrid *grid() const { return form.findChild<MonthGrid *>(QStringLiteral("Calendar1")); }
    // A failing QVERIFY2 returns from this helper only: the test is marked as failed but its
    // remaining lines still run.
    void click(const QString &button) const
    {
        auto *b = form.findChild<QPushButton *>(button);
        QVERIFY2(b, qPrintable(button));
        b->click();
    }

    // The order of these members matters. scopedSink is built from sink, so sink comes first, and
    // destruction runs in reverse, so the form goes before the box it signals and before the
    // recorder.
    tavio::test::MessageRecorder sink;
    ScopedMessageSink scopedSink { sink };
    QLineEdit box;
    TCalForm form;
};

} // namespace

// Qt Test runs the slots in the order declared here. None relies on an earlier one, as each test
// builds its own dialog or grid.
class TestCalendar : public QObject
{
    Q_OBJECT

private slots:
    void controls_data();
    void controls();
    void dialogWindow();

    void gridLayout_data();
    void gridLayout();
    void mouseSelectsOnlyDaysOfTheMonth();
    void heldDayStaysSelected();
    void arrowKeysStayInTheMonth_data();
    void arrowKeysStayInTheMonth();

    void writeRules_data();
    void writeRules();
    void steps_data();
    void steps();
    void today_data();
    void today();
    void caption_data();
    void caption();

    void okNormalisesTheBox();
    void cancelLeavesTheBox();
    void invalidBoxOpensAtThePreviousDate();
    void invalidBoxAtFirstOpening();
    void enterAndEscapePressNothing();
    void execEndsOnOk();
    void pickGivesTheTextOnOkOnly();
};

void TestCalendar::controls_data()
{
    QTest::addColumn<QString>("name");
    // In unscaled design units; controls converts them with DesignRect before comparing.
    QTest::addColumn<QRect>("designRect");
    // Compared for push buttons only, so the empty text of Panel1 and Calendar1 is not checked.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fontFamily");

    const QString sans = QStringLiteral("Liberation Sans");
    const QString mono = QStringLiteral("Liberation Mono");
    QTest::newRow("Panel1") << "Panel1" << QRect(0, 0, 327, 241) << "" << sans;
    QTest::newRow("CancelBtn") << "CancelBtn" << QRect(169, 201, 89, 31) << "&Cancel" << sans;
    QTest::newRow("Calendar1") << "Calendar1" << QRect(6, 35, 316, 161) << "" << mono;
    QTest::newRow("LastYearBtn") << "LastYearBtn" << QRect(5, 3, 61, 31) << "< Y" << sans;
    QTest::newRow("LastMonthBtn") << "LastMonthBtn" << QRect(69, 3, 61, 31) << "< M" << sans;
    QTest::newRow("TodayBtn") << "TodayBtn" << QRect(132, 3, 61, 31) << "Today" << sans;
    QTest::newRow("NextMonthBtn") << "NextMonthBtn" << QRect(196, 3, 61, 31) << "M >" << sans;
    QTest::newRow("NextYearBtn") << "NextYearBtn" << QRect(259, 3, 63, 31) << "Y >" << sans;
    QTest::newRow("OKBtn") << "OKBtn" << QRect(69, 201, 89, 31) << "&OK" << sans;
}

void TestCalendar::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, designRect);
    QFETCH(QString, text);
    QFETCH(QString, fontFamily);

    Fixture f;
    auto *widget = f.form.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(),
        DesignRect(designRect.x(), designRect.y(), designRect.width(), designRect.height()));
    QCOMPARE(widget->font().family(), fontFamily);
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QCOMPARE(button->text(), text);
        QCOMPARE(button->font().pixelSize(), Scaled(13));
        // Push buttons in a QDialog are auto-default unless this is turned off, and Enter would
        // then press one. enterAndEscapePressNothing checks the resulting behaviour.
        QVERIFY(!button->autoDefault());
        QVERIFY(!button->isDefault());
    }
}

void TestCalendar::dialogWindow()
{
    Fixture f;
    QCOMPARE(f.form.objectName(), QStringLiteral("CalForm"));
    const Qt::WindowFlags flags = f.form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    // With neither a system menu nor a close button on the title bar, the dialog is left through
    // OK or Cancel.
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(f.form.size(), f.form.findChild<QFrame *>(QStringLiteral("Panel1"))->size());
    QCOMPARE(
        f.form.findChild<QPushButton *>(QStringLiteral("CancelBtn"))->parentWidget()->objectName(),
        QStringLiteral("Panel1"));

    // Begins and ends with Calendar1, so the loop also checks that the tab order closes into a
    // ring.
    const QStringList tabOrder { "Calendar1", "LastYearBtn", "LastMonthBtn", "TodayBtn",
        "NextMonthBtn", "NextYearBtn", "OKBtn", "CancelBtn", "Calendar1" };
    QWidget *widget = f.grid();
    for (qsizetype i = 1; i < tabOrder.size(); ++i) {
        // Moves at least once before testing, since the current widget accepts focus itself.
        // Widgets that take no focus are in the same chain and are stepped over.
        do {
            widget = widget->nextInFocusChain();
        } while (widget->focusPolicy() == Qt::NoFocus);
        QCOMPARE(widget->objectName(), tabOrder[i]);
    }
}

void TestCalendar::gridLayout_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    // Counted from Sunday as 0, matching the order of the header names.
    QTest::addColumn<int>("firstColumn");
    QTest::addColumn<int>("length");

    QTest::newRow("28 days, starting on Saturday") << 1997 << 2 << 6 << 28;
    QTest::newRow("29 days in a leap year") << 1996 << 2 << 4 << 29;
    // 2000 is divisible by 400 and has a 29 February; 1900 in the next row is divisible by 100
    // only and has none.
    QTest::newRow("29 days in a 400th year") << 2000 << 2 << 2 << 29;
    QTest::newRow("28 days in a century") << 1900 << 2 << 4 << 28;
    QTest::newRow("30 days") << 1997 << 4 << 2 << 30;
    QTest::newRow("31 days, starting on Sunday") << 1996 << 12 << 0 << 31;
    QTest::newRow("30 days, starting on Sunday") << 1997 << 6 << 0 << 30;
    // Six blank cells and 31 days make 37, more than the 35 cells of five weeks, so the sixth row
    // is needed.
    QTest::newRow("31 days, reaching the sixth week") << 1997 << 3 << 6 << 31;
    // This row and the next are the two ends of the supported years, where no earlier or later
    // month can be relied on to fill the blank cells.
    QTest::newRow("first month of year 1") << 1 << 1 << 1 << 31;
    QTest::newRow("last month of year 9999") << 9999 << 12 << 3 << 31;
}

void TestCalendar::gridLayout()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, firstColumn);
    QFETCH(int, length);

    MonthGrid grid;
    grid.setDate(day(year, month, 1));
    const QAbstractItemModel *model = grid.model();
    QCOMPARE(model->columnCount(), 7);
    QCOMPARE(model->rowCount(), 6);
    const QStringList names { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    for (int column = 0; column < 7; ++column) {
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), names[column]);
    }
    for (int cell = 0; cell < 42; ++cell) {
        const QModelIndex index = model->index(cell / 7, cell % 7);
        // The day this cell should show, if it lies within the month. For February 1997, with
        // firstColumn 6, cell 6 gives 1 and cell 33 gives 28; cell 5 gives 0 and cell 34 gives 29,
        // so both are blank.
        const int shown = cell - firstColumn + 1;
        if (shown >= 1 && shown <= length) {
            QCOMPARE(index.data().toString(), QString::number(shown));
            QVERIFY(index.flags().testFlag(Qt::ItemIsSelectable));
        } else {
            QCOMPARE(index.data().toString(), QString());
            // No flags at all means a blank cell can be neither selected nor made current, which
            // is what keeps the mouse and the arrow keys inside the month.
            QCOMPARE(index.flags(), Qt::NoItemFlags);
        }
    }
    const QModelIndexList selected = grid.selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first(), grid.indexOfDay(1));
}

void TestCalendar::mouseSelectsOnlyDaysOfTheMonth()
{
    // Comes before the Fixture because its start text is to be read day first: 10/02/1997 is 10
    // February.
    ScopedDateSettings settings(QStringLiteral("dd/mm/yyyy"), u'/');
    Fixture f(QStringLiteral("10/02/1997"));
    f.form.show();
    // The cells need their final layout before visualRect can give the points to click.
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    MonthGrid *grid = f.grid();
    QSignalSpy changes(grid, &MonthGrid::dateChanged);

    // February 1997 starts on a Saturday: the first row's Sunday is blank.
    const QModelIndex blank = grid->model()->index(0, 0);
    // An item view handles the mouse in its viewport, and visualRect uses the viewport's
    // coordinates, so the click goes there and not to the grid widget.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(blank).center());
    QCOMPARE(changes.count(), 0);
    QCOMPARE(grid->Day(), 10);
    QCOMPARE(grid->selectionModel()->selectedIndexes(), QModelIndexList { grid->indexOfDay(10) });

    QTest::mouseClick(
        grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->indexOfDay(20)).center());
    // Still counts from the start of the spy, so it shows both that the blank cell sent nothing
    // and that one click sends one signal.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(grid->date(), day(1997, 2, 20));
    QCOMPARE(f.form.windowTitle(), QStringLiteral("20/02/1997"));
    QCOMPARE(grid->selectionModel()->selectedIndexes(), QModelIndexList { grid->indexOfDay(20) });
}

void TestCalendar::heldDayStaysSelected()
{
    MonthGrid grid;
    grid.setDate(day(1997, 4, 10));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const QPoint cell = grid.visualRect(grid.indexOfDay(10)).center();
    // With Ctrl held, Space or a click in a Qt item view normally toggles the current item off.
    // That would leave a date held with no day marked, so both have to leave the 10th selected.
    QTest::keyClick(&grid, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(grid.selectionModel()->selectedIndexes(), QModelIndexList { grid.indexOfDay(10) });
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, cell);
    QCOMPARE(grid.selectionModel()->selectedIndexes(), QModelIndexList { grid.indexOfDay(10) });
    QCOMPARE(grid.date(), day(1997, 4, 10));
}

void TestCalendar::arrowKeysStayInTheMonth_data()
{
    QTest::addColumn<int>("startDay");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expectedDay");

    // April 1997: 30 days, the 1st a Tuesday.
    QTest::newRow("right") << 10 << int(Qt::Key_Right) << 11;
    QTest::newRow("left") << 10 << int(Qt::Key_Left) << 9;
    QTest::newRow("down a week") << 10 << int(Qt::Key_Down) << 17;
    QTest::newRow("up a week") << 10 << int(Qt::Key_Up) << 3;
    QTest::newRow("left of the first") << 1 << int(Qt::Key_Left) << 1;
    // A week before the 5th would be day -2, so the key does nothing; it does not stop at the 1st.
    QTest::newRow("up from the first week") << 5 << int(Qt::Key_Up) << 5;
    QTest::newRow("right of the last") << 30 << int(Qt::Key_Right) << 30;
    // A week after the 24th would be the 31st, which April lacks, so the day stays and is not cut
    // to 30.
    QTest::newRow("down from the last week") << 24 << int(Qt::Key_Down) << 24;
    // 5 April 1997 is a Saturday in the last column, so the key has to move on to the first column
    // of the next row.
    QTest::newRow("right across a week end") << 5 << int(Qt::Key_Right) << 6;
    // Qt item views search for typed text, which could jump to a day beginning with 1; the grid
    // must not.
    QTest::newRow("typed digit") << 25 << int(Qt::Key_1) << 25;
    QTest::newRow("page down") << 10 << int(Qt::Key_PageDown) << 10;
}

void TestCalendar::arrowKeysStayInTheMonth()
{
    QFETCH(int, startDay);
    QFETCH(int, key);
    QFETCH(int, expectedDay);

    MonthGrid grid;
    grid.setDate(day(1997, 4, startDay));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTest::keyClick(&grid, Qt::Key(key));
    QCOMPARE(grid.date(), day(1997, 4, expectedDay));
    QCOMPARE(
        grid.selectionModel()->selectedIndexes(), QModelIndexList { grid.indexOfDay(expectedDay) });
}

// Tells which setter a row calls. It passes through the table as an int and is cast back in
// writeRules.
enum class Field { Year, Month, Day };

void TestCalendar::writeRules_data()
{
    QTest::addColumn<DayNumber>("start");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<DayNumber>("expected");
    QTest::addColumn<bool>("throws");

    const DayNumber mid = day(1997, 3, 15);
    // Adds one row. An ignored or failing write repeats start as expected, because in both cases
    // the date must stay as it was.
    const auto row = [](const char *name, DayNumber start, Field field, int value,
                         DayNumber expected, bool throws = false) {
        QTest::newRow(name) << start << int(field) << value << expected << throws;
    };
    row("year 0 ignored", mid, Field::Year, 0, mid);
    row("negative year ignored", mid, Field::Year, -5, mid);
    row("same year ignored", mid, Field::Year, 1997, mid);
    row("new year", mid, Field::Year, 2004, day(2004, 3, 15));
    row("year 9999", mid, Field::Year, 9999, day(9999, 3, 15));
    // The two ends differ: a year of 0 or less is ignored silently, while one above 9999 throws.
    row("year 10000 fails", mid, Field::Year, 10000, mid, true);
    // The setters do not shorten the day to fit: 1997 has no 29 February, so this throws. The
    // dialog's year buttons do adjust it, as steps_data shows.
    row("29 February to a common year fails", day(1996, 2, 29), Field::Year, 1997, day(1996, 2, 29),
        true);
    row("month 0 ignored", mid, Field::Month, 0, mid);
    row("month 13 ignored", mid, Field::Month, 13, mid);
    row("same month ignored", mid, Field::Month, 3, mid);
    row("month 12", mid, Field::Month, 12, day(1997, 12, 15));
    row("the 31st into a 30-day month fails", day(1997, 3, 31), Field::Month, 4, day(1997, 3, 31),
        true);
    row("day 0 ignored", mid, Field::Day, 0, mid);
    row("same day ignored", mid, Field::Day, 15, mid);
    row("last day of the month", mid, Field::Day, 31, day(1997, 3, 31));
    // Unlike the year and month, a day that does not exist in the month is ignored and never
    // throws.
    row("day past the month ignored", mid, Field::Day, 32, mid);
    row("29 February of a common year ignored", day(1997, 2, 10), Field::Day, 29, day(1997, 2, 10));
    row("29 February of a leap year", day(1996, 2, 10), Field::Day, 29, day(1996, 2, 29));
}

void TestCalendar::writeRules()
{
    QFETCH(DayNumber, start);
    QFETCH(int, field);
    QFETCH(int, value);
    QFETCH(DayNumber, expected);
    QFETCH(bool, throws);

    MonthGrid grid;
    grid.setDate(start);
    // Attached after setDate, so that the set-up itself is not counted as a change.
    QSignalSpy changes(&grid, &MonthGrid::dateChanged);
    bool threw = false;
    try {
        switch (Field(field)) {
        case Field::Year:
            grid.setYear(value);
            break;
        case Field::Month:
            grid.setMonth(value);
            break;
        case Field::Day:
            grid.setDay(value);
            break;
        }
    } catch (const EConvertError &e) {
        threw = true;
        QCOMPARE(e.message(), QStringLiteral("Invalid argument to date encode"));
    }
    QCOMPARE(threw, throws);
    QCOMPARE(grid.date(), expected);
    // One signal for a real change and none for a write that was ignored, refused or equal to the
    // held value.
    QCOMPARE(changes.count(), expected == start ? 0 : 1);
    // The three separate getters have to agree with the held date, also after an exception.
    const DecodedDate d = DecodeDayNumber(expected);
    QCOMPARE(grid.Year(), int(d.year));
    QCOMPARE(grid.Month(), int(d.month));
    QCOMPARE(grid.Day(), int(d.day));
}

void TestCalendar::steps_data()
{
    QTest::addColumn<DayNumber>("start");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("messages");

    const QStringList none;
    // The recorded message ends in a full stop, which the exception's own text in writeRules does
    // not have.
    const QStringList encodeError { QStringLiteral("Invalid argument to date encode.") };
    const QString next = QStringLiteral("NextMonthBtn");
    const QString previous = QStringLiteral("LastMonthBtn");
    const QString nextYear = QStringLiteral("NextYearBtn");
    const QString previousYear = QStringLiteral("LastYearBtn");

    QTest::newRow("31 January to a common February")
        << day(1997, 1, 31) << QStringList { next } << "28/02/1997" << none;
    // The shortened day becomes the held day: 31 January goes to 28 February and then to 28 March,
    // with no memory of the 31st.
    QTest::newRow("31 January, two months on keeps the 28th")
        << day(1997, 1, 31) << QStringList { next, next } << "28/03/1997" << none;
    QTest::newRow("31 January to a leap February")
        << day(1996, 1, 31) << QStringList { next } << "29/02/1996" << none;
    QTest::newRow("31 March back to February")
        << day(1997, 3, 31) << QStringList { previous } << "28/02/1997" << none;
    QTest::newRow("31 May back to 30 April")
        << day(1997, 5, 31) << QStringList { previous } << "30/04/1997" << none;
    QTest::newRow("December on to January")
        << day(1997, 12, 31) << QStringList { next } << "31/01/1998" << none;
    QTest::newRow("January back to December")
        << day(1997, 1, 15) << QStringList { previous } << "15/12/1996" << none;
    QTest::newRow("29 February, next year")
        << day(1996, 2, 29) << QStringList { nextYear } << "28/02/1997" << none;
    QTest::newRow("29 February, previous year")
        << day(1996, 2, 29) << QStringList { previousYear } << "28/02/1995" << none;
    // Passes through 1997, 1998 and 1999 on the 28th, so it stays there in 2000 although that year
    // has a 29 February.
    QTest::newRow("29 February, four years on keeps the 28th")
        << day(1996, 2, 29) << QStringList { nextYear, nextYear, nextYear, nextYear }
        << "28/02/2000" << none;
    QTest::newRow("next year into 9999")
        << day(9998, 6, 1) << QStringList { nextYear } << "01/06/9999" << none;
    // A step that fails reports one error and leaves the date where it was.
    QTest::newRow("next year past 9999")
        << day(9999, 6, 1) << QStringList { nextYear } << "01/06/9999" << encodeError;
    QTest::newRow("next month past December 9999")
        << day(9999, 12, 31) << QStringList { next } << "31/12/9999" << encodeError;
    // The grid stays on 31 January of year 1. The caption reads 1901 because years below 100 are
    // shown that way, as the rows of caption_data establish.
    QTest::newRow("previous month before January of year 1")
        << day(1, 1, 31) << QStringList { previous } << "31/01/1901" << encodeError;
    // Asks for year 0, which the grid ignores without an error, so no message appears. Stepping
    // back a month from January of year 1 does report one.
    QTest::newRow("previous year from year 1 does nothing")
        << day(1, 5, 1) << QStringList { previousYear } << "01/05/1901" << none;
    // After the refused step the date is still 31 December 9999, so the second click lands on 30
    // November, the day shortened from 31 to 30.
    QTest::newRow("failed step leaves the next one working")
        << day(9999, 12, 31) << QStringList { next, previous } << "30/11/9999" << encodeError;
}

void TestCalendar::steps()
{
    QFETCH(DayNumber, start);
    QFETCH(QStringList, buttons);
    QFETCH(QString, caption);
    QFETCH(QStringList, messages);

    ScopedDateSettings settings(QStringLiteral("dd/mm/yyyy"), u'/');
    Fixture f;
    // Set on the grid directly, without showing the form; the caption follows the grid's change of
    // date.
    f.grid()->setDate(start);
    for (const QString &button : buttons) {
        f.click(button);
    }
    QCOMPARE(f.form.windowTitle(), caption);
    // Compares the whole list, so a missing, extra or repeated message fails the row too.
    QCOMPARE(f.sink.texts(), messages);
    for (const tavio::test::RecordedMessage &m : f.sink.messages) {
        QCOMPARE(m.kind, MessageKind::Error);
    }
}

void TestCalendar::today_data()
{
    QTest::addColumn<DayNumber>("held");
    QTest::addColumn<DayNumber>("today");

    // Chosen so that changing one part at a time would pass through a date that does not exist: 31
    // May with its month set to February is 31 February, which setMonth refuses by throwing.
    QTest::newRow("31 May, today in February") << day(1997, 5, 31) << day(1997, 2, 14);
    QTest::newRow("31 January, today on 29 February") << day(1997, 1, 31) << day(1996, 2, 29);
    // Here changing the year first would fail, as 29 February does not exist in 1997.
    QTest::newRow("29 February, today in a common year") << day(1996, 2, 29) << day(1997, 3, 31);
    QTest::newRow("already today") << day(1997, 6, 14) << day(1997, 6, 14);
    QTest::newRow("from year 1") << day(1, 1, 31) << day(1997, 4, 30);
    QTest::newRow("from December 9999") << day(9999, 12, 31) << day(1997, 2, 28);
    QTest::newRow("today on 31 December") << day(1997, 2, 28) << day(2023, 12, 31);
}

void TestCalendar::today()
{
    QFETCH(DayNumber, held);
    QFETCH(DayNumber, today);

    ScopedDateSettings settings(QStringLiteral("dd/mm/yyyy"), u'/');
    // Replaces the clock's date for this row and has to be in place before the button is clicked.
    FixedToday fixed(today);
    Fixture f;
    f.grid()->setDate(held);
    f.click(QStringLiteral("TodayBtn"));
    QCOMPARE(f.grid()->date(), today);
    QCOMPARE(f.form.windowTitle(), DateToText(today));
    // Reaching today must not report an error on the way, even when the parts of the two dates do
    // not fit together.
    QCOMPARE(f.sink.texts(), QStringList());
}

void TestCalendar::caption_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<DayNumber>("date");
    QTest::addColumn<QString>("caption");

    // 5 March is used in the first rows because a swapped day and month would still be a valid
    // date, 3 May, and only the text tells them apart.
    QTest::newRow("day first") << "dd/mm/yyyy" << QChar(u'/') << day(1997, 3, 5) << "05/03/1997";
    QTest::newRow("month first") << "mm/dd/yyyy" << QChar(u'/') << day(1997, 3, 5) << "03/05/1997";
    QTest::newRow("year first") << "yyyy-mm-dd" << QChar(u'-') << day(1997, 3, 5) << "1997-03-05";
    QTest::newRow("dot separator")
        << "dd.mm.yyyy" << QChar(u'.') << day(2000, 1, 1) << "01.01.2000";
    // The smallest year shown as it is, padded to four digits. The next row, one year lower, comes
    // out in the 1900s.
    QTest::newRow("year 100") << "dd/mm/yyyy" << QChar(u'/') << day(100, 6, 14) << "14/06/0100";
    QTest::newRow("year 99 comes back in 1999")
        << "dd/mm/yyyy" << QChar(u'/') << day(99, 6, 14) << "14/06/1999";
    QTest::newRow("year 1 comes back in 1901, year first")
        << "yyyy/mm/dd" << QChar(u'/') << day(1, 6, 14) << "1901/06/14";
}

void TestCalendar::caption()
{
    QFETCH(QString, pattern);
    QFETCH(QChar, separator);
    QFETCH(DayNumber, date);
    QFETCH(QString, caption);

    ScopedDateSettings settings(pattern, separator);
    Fixture f;
    f.grid()->setDate(date);
    QCOMPARE(f.form.windowTitle(), caption);
    QCOMPARE(f.sink.texts(), QStringList());
}

void TestCalendar::okNormalisesTheBox()
{
    ScopedDateSettings settings(QStringLiteral("dd/mm/yyyy"), u'/');
    Fixture f(QStringLiteral("5/3/97"));
    f.form.show();
    QCOMPARE(f.grid()->date(), day(1997, 3, 5));
    QCOMPARE(f.form.windowTitle(), QStringLiteral("05/03/1997"));
    // OK writes the date in the full pattern even though nothing was changed: 5/3/97 becomes
    // 05/03/1997.
    f.click(QStringLiteral("OKBtn"));
    QCOMPARE(f.box.text(), QStringLiteral("05/03/1997"));
    QVERIFY(!f.form.isVisible());
    QCOMPARE(f.sink.texts(), QStringList());
}

void TestCalendar::cancelLeavesTheBox()
{
    ScopedDateSettings settings(QStringLiteral("dd/mm/yyyy"), u'/');
    Fixture f(QStringLiteral("5/3/97"));
    f.form.show();
    f.click(QStringLiteral("NextMonthBtn"));
    f.click(QStringLiteral("NextYearBtn"));
    // One month and one year on from 5 March 1997. This shows that browsing did move the grid, so
    // the untouched box below is due to Cancel.
    QCOMPARE(f.form.windowTitle(), QStringLiteral("05/04/1998"));
    f.click(QStringLiteral("CancelBtn"));
    QCOMPARE(f.box.text(), QStringLiteral("5/3/97"));
    QVERIFY(!f.form.isVisible());

    // The next showing starts from the box again, not from where the browsing stopped.
    f.form.show();
    QCOMPARE(f.form.windowTitle(), QStringLiteral("05/03/1997"));
    QCOMPARE(f.sink.texts(), QStringList());
}

void TestCalendar::invalidBoxOpensAtThePreviousDate()
{
    ScopedDateSettings settings(QStringLiteral("dd/mm/yyyy"), u'/');
    Fixture f(QStringLiteral("14/06/1997"));
    f.form.show();
    // Closes the dialog after a valid opening, which leaves 14 June 1997 in the grid as the date
    // to fall back on.
    f.click(QStringLiteral("CancelBtn"));

    f.setBox(QStringLiteral("31/02/1997"));
    f.form.show();
    QVERIFY(f.form.isVisible());
    // The bad text is reported once, and the dialog opens all the same.
    QCOMPARE(f.sink.messages.size(), 1);
    QCOMPARE(f.sink.messages[0].kind, MessageKind::Error);
    QCOMPARE(f.sink.messages[0].text, QStringLiteral("'31/02/1997' is not a valid date."));
    QCOMPARE(f.grid()->date(), day(1997, 6, 14));
    QCOMPARE(f.form.windowTitle(), QStringLiteral("14/06/1997"));

    // OK now replaces the invalid text with the date on show.
    f.click(QStringLiteral("OKBtn"));
    QCOMPARE(f.box.text(), QStringLiteral("14/06/1997"));
}

void TestCalendar::invalidBoxAtFirstOpening()
{
    ScopedDateSettings settings(QStringLiteral("dd/mm/yyyy"), u'/');
    // Comes before the Fixture because the grid takes its first date when it is created.
    FixedToday fixed(day(1997, 2, 14));
    Fixture f(QStringLiteral("soon"));
    f.form.show();
    QVERIFY(f.form.isVisible());
    QCOMPARE(f.sink.texts(), QStringList { QStringLiteral("'soon' is not a valid date.") });
    // The grid holds the day of start-up, and the caption shows it, so OK writes a date rather
    // than an empty text over the box.
    QCOMPARE(f.grid()->date(), day(1997, 2, 14));
    QCOMPARE(f.form.windowTitle(), QStringLiteral("14/02/1997"));
    f.click(QStringLiteral("OKBtn"));
    QCOMPARE(f.box.text(), QStringLiteral("14/02/1997"));
}

void TestCalendar::enterAndEscapePressNothing()
{
    ScopedDateSettings settings(QStringLiteral("dd/mm/yyyy"), u'/');
    Fixture f(QStringLiteral("5/3/97"));
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    // Keyboard focus is given only within an active window, and the loop below moves it from
    // widget to widget.
    f.form.activateWindow();

    for (const char *name : { "Calendar1", "OKBtn", "CancelBtn", "TodayBtn" }) {
        auto *widget = f.form.findChild<QWidget *>(QString::fromLatin1(name));
        widget->setFocus();
        // In a plain QDialog Escape closes the window and Enter can press a button. Here each key
        // has to leave the window open and the date unchanged, whichever of the four widgets has
        // the focus.
        for (Qt::Key key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape }) {
            QTest::keyClick(widget, key);
            QVERIFY2(f.form.isVisible(), name);
            QCOMPARE(f.form.windowTitle(), QStringLiteral("05/03/1997"));
        }
    }
    QCOMPARE(f.box.text(), QStringLiteral("5/3/97"));
}

void TestCalendar::execEndsOnOk()
{
    ScopedDateSettings settings(QStringLiteral("dd/mm/yyyy"), u'/');
    Fixture f(QStringLiteral("1/1/2000"));
    // Scheduled before exec() because that call blocks until the dialog closes. The clicks run
    // once its event loop starts; if OK did not end the loop, the test would hang here.
    QTimer::singleShot(0, &f.form, [&f] {
        f.click(QStringLiteral("NextMonthBtn"));
        f.click(QStringLiteral("OKBtn"));
    });
    f.form.exec();
    QCOMPARE(f.box.text(), QStringLiteral("01/02/2000"));
    QVERIFY(!f.form.isVisible());
}

void TestCalendar::pickGivesTheTextOnOkOnly()
{
    ScopedDateSettings settings(QStringLiteral("dd/mm/yyyy"), u'/');
    TCalForm form;
    // Uses a form without a Fixture, as pick takes the text and returns the result itself, with no
    // box or signal involved. The timer is set first because pick blocks until a button closes the
    // dialog.
    QTimer::singleShot(0, &form, [&form] {
        form.findChild<QPushButton *>(QStringLiteral("NextMonthBtn"))->click();
        form.findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
    });
    // Next month from 31 January shortens the day, so the returned text is the date on show, not
    // the text passed in.
    QCOMPARE(form.pick(QStringLiteral("31/1/1997")), std::optional(QStringLiteral("28/02/1997")));

    QTimer::singleShot(0, &form, [&form] {
        form.findChild<QPushButton *>(QStringLiteral("NextYearBtn"))->click();
        form.findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
    });
    // Cancel gives an empty optional even though the year was changed, so a caller can tell it
    // from a picked date. The same form serves twice, which shows that an earlier OK does not
    // linger.
    QCOMPARE(form.pick(QStringLiteral("5/3/1997")), std::optional<QString>());
    QVERIFY(!form.isVisible());
}

// Creates a QApplication, which the widgets need before any of them is built.
QTEST_MAIN(TestCalendar)
#include "tst_calendar.moc"
