/*
 * Checks what a screen reader learns from the program's windows: roles, names, descriptions,
 * values and current entries, read through Qt's accessibility interfaces. Each test builds an
 * AccessFixture, writes whatever data file or period it needs, and calls start() so that the
 * windows load them. A table-driven test covers the controls one by one, while the others follow
 * the lists, the day spin and the month grid as their state changes. Where the updates sent by a
 * widget matter, ScopedAccessibilityRecorder catches them in a static list from its creation until
 * it goes out of scope.
 */
#include "support/WindowsFixture.h"
#include "widgets/MonthGrid.h"
#include "widgets/SpinEdit.h"
#include "windows/Calend1.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

// Qt sends accessibility updates only while its platform integration says a screen reader
// listens, which no public call can say; Qt's own accessibility tests switch it on the same way.
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

using namespace tavio;
using namespace tavio::test;
using namespace tavio::windows;
using namespace tavio::widgets;

namespace {

// Turns accessibility on as a screen reader's arrival would, and records the updates the widgets
// send it, until the test ends.
class ScopedAccessibilityRecorder
{
public:
    // The handler goes in before the platform is switched on, and the list is emptied in between,
    // so recording starts from nothing and misses no update sent after the switch. What was there
    // before, handler and active flag, is kept for the destructor.
    ScopedAccessibilityRecorder()
        : m_platform(QGuiApplicationPrivate::platformIntegration()->accessibility())
        , m_previous(QAccessible::installUpdateHandler(&record))
        , m_wasActive(m_platform->isActive())
    {
        s_events.clear();
        m_platform->setActive(true);
    }
    ~ScopedAccessibilityRecorder()
    {
        m_platform->setActive(m_wasActive);
        QAccessible::installUpdateHandler(m_previous);
        // The records hold bare object pointers, which must not outlast the test's widgets.
        s_events.clear();
    }
    ScopedAccessibilityRecorder(const ScopedAccessibilityRecorder &) = delete;
    ScopedAccessibilityRecorder &operator=(const ScopedAccessibilityRecorder &) = delete;

    struct Recorded
    {
        QAccessible::Event type;
        QObject *object;
        QVariant value;
    };
    // The value changes sent for `object`, in order.
    QVariantList valueChanges(QObject *object) const
    {
        QVariantList values;
        for (const Recorded &event : std::as_const(s_events)) {
            if (event.type == QAccessible::ValueChanged && event.object == object) {
                values.append(event.value);
            }
        }
        return values;
    }

private:
    // Qt takes a plain function as its handler, so this is static and writes to a static list; two
    // recorders alive at once would share it. The value is copied here because the event lasts
    // only for the call, and the type is checked first because only a value change event may be
    // cast to that class.
    static void record(QAccessibleEvent *event)
    {
        QVariant value;
        if (event->type() == QAccessible::ValueChanged) {
            value = static_cast<QAccessibleValueChangeEvent *>(event)->value();
        }
        s_events.append({ event->type(), event->object(), value });
    }

    static inline QList<Recorded> s_events;
    QPlatformAccessibility *m_platform;
    QAccessible::UpdateHandler m_previous;
    bool m_wasActive;
};

// Null when Qt has no interface for the object; the warning then names the object, which a failed
// QVERIFY in the caller would not. Qt keeps ownership of the interface, so callers don't delete
// it.
QAccessibleInterface *Accessible(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    if (!iface) {
        qWarning() << "no accessible interface for" << object;
    }
    return iface;
}

struct AccessFixture : WindowsFixture
{
    TCalForm &calForm() const { return windows->calForm(); }
    QWidget &window(const QString &name) const
    {
        if (name == u"ReminderFrm") {
            return main();
        }
        if (name == u"SetUpFrm") {
            return setUp();
        }
        // Any other name gives the calendar dialog, so a misspelt one in the table shows up as a
        // wrong role, name or missing control rather than as an unknown window.
        return calForm();
    }
    MonthGrid *grid() const
    {
        return calForm().findChild<MonthGrid *>(QStringLiteral("Calendar1"));
    }
    SpinEdit *spin() const { return child<SpinEdit>(setUp(), "DaySpin"); }
};

// With today fixed at 1 March 1997, their anniversaries fall one and three days ahead, inside the
// 14-day period the tests save, so both are listed as reminders.
const QList<Event> TwoEvents = {
    { QStringLiteral("Mum"), day(1960, 3, 2) },
    { QStringLiteral("Wedding"), day(1980, 3, 4) },
};

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    // One row per window or control, found by object name; an empty control means the window
    // itself. The expected texts depend on what controls() sets up: the period of 14, the
    // fixture's date and its dd/mm/yyyy pattern.
    void controls_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");

        QTest::newRow("main window") << "ReminderFrm"
                                     << "" << QAccessible::Window << "Anniversaries: 14 days ahead"
                                     << "";
        QTest::newRow("reminder list") << "ReminderFrm"
                                       << "ReminderList" << QAccessible::List << "Reminders"
                                       << "";
        // Qt leaves the mnemonic's ampersand out of a button's name.
        QTest::newRow("setup button") << "ReminderFrm"
                                      << "SetUpBtn" << QAccessible::Button << "Setup..."
                                      << "";
        QTest::newRow("quit button") << "ReminderFrm"
                                     << "QuitBtn" << QAccessible::Button << "Quit"
                                     << "";

        QTest::newRow("setup dialog") << "SetUpFrm"
                                      << "" << QAccessible::Dialog << "Anniversary Setup"
                                      << "";
        QTest::newRow("input line, named by its label")
            << "SetUpFrm"
            << "InputLine" << QAccessible::EditableText << "Event Description"
            << "Enter Event text here( max 32 characters )";
        QTest::newRow("event list") << "SetUpFrm"
                                    << "TavioList" << QAccessible::List << "Events"
                                    << "";
        QTest::newRow("period group") << "SetUpFrm"
                                      << "SpinBox1" << QAccessible::Grouping << "Warning Period"
                                      << "";
        QTest::newRow("day spin, named by its group")
            << "SetUpFrm"
            << "DaySpin" << QAccessible::SpinBox << "Warning Period"
            << "0 to 365 days";
        QTest::newRow("days label") << "SetUpFrm"
                                    << "Label1" << QAccessible::StaticText << "Days"
                                    << "";
        // The two spaces in the name are compared exactly; dropping one fails the row.
        QTest::newRow("date box, named by its label")
            << "SetUpFrm"
            << "DateDueEditBox" << QAccessible::EditableText << "Event  Date"
            << "";
        QTest::newRow("calendar button, named for what it does")
            << "SetUpFrm"
            << "CalendarBtn" << QAccessible::Button << "Choose date"
            << "Click to select a date";
        QTest::newRow("add button") << "SetUpFrm"
                                    << "AddBtn" << QAccessible::Button << "Add Item"
                                    << "";
        QTest::newRow("delete button") << "SetUpFrm"
                                       << "DelBtn" << QAccessible::Button << "Delete Item"
                                       << "";
        QTest::newRow("replace button") << "SetUpFrm"
                                        << "ReplaceBtn" << QAccessible::Button << "Replace Item"
                                        << "";
        QTest::newRow("setup OK") << "SetUpFrm"
                                  << "OKBtn" << QAccessible::Button << "OK"
                                  << "";
        QTest::newRow("setup cancel") << "SetUpFrm"
                                      << "CancelBtn" << QAccessible::Button << "Cancel"
                                      << "";

        // 1 March 1997, the fixture's today, in its dd/mm/yyyy pattern: the day comes first.
        QTest::newRow("calendar dialog, captioned by its date")
            << "CalForm"
            << "" << QAccessible::Dialog << "01/03/1997"
            << "";
        QTest::newRow("month grid, named by its month")
            << "CalForm"
            << "Calendar1" << QAccessible::Table << "March 1997"
            << "";
        QTest::newRow("last year") << "CalForm"
                                   << "LastYearBtn" << QAccessible::Button << "Previous year"
                                   << "";
        QTest::newRow("last month") << "CalForm"
                                    << "LastMonthBtn" << QAccessible::Button << "Previous month"
                                    << "";
        QTest::newRow("today") << "CalForm"
                               << "TodayBtn" << QAccessible::Button << "Today"
                               << "";
        QTest::newRow("next month") << "CalForm"
                                    << "NextMonthBtn" << QAccessible::Button << "Next month"
                                    << "";
        QTest::newRow("next year") << "CalForm"
                                   << "NextYearBtn" << QAccessible::Button << "Next year"
                                   << "";
        QTest::newRow("calendar OK") << "CalForm"
                                     << "OKBtn" << QAccessible::Button << "OK"
                                     << "";
        QTest::newRow("calendar cancel") << "CalForm"
                                         << "CancelBtn" << QAccessible::Button << "Cancel"
                                         << "";
    }

    void controls()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        QFETCH(QString, description);

        AccessFixture f;
        WriteDataFile(TwoEvents);
        SavePeriod(14);
        f.start();
        QWidget &top = f.window(window);
        QWidget *widget = control.isEmpty() ? &top : top.findChild<QWidget *>(control);
        // findChild() gives null for a name no child carries, so a renamed control stops the row
        // here.
        QVERIFY(widget);
        QAccessibleInterface *iface = Accessible(widget);
        QVERIFY(iface);
        QCOMPARE(iface->role(), role);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Description), description);
    }

    // A list's interface must lead from the list to its current entry through focusChild(), or a
    // screen reader moving through it would have nothing to read. Checked for the reminders of the
    // main window and the events of the setup dialog.
    void listsTellTheirCurrentEntry()
    {
        AccessFixture f;
        WriteDataFile(TwoEvents);
        SavePeriod(14);
        f.start();
        auto *reminders = f.child<QListView>(f.main(), "ReminderList");
        reminders->setCurrentIndex(reminders->model()->index(1, 0));
        QAccessibleInterface *list = Accessible(reminders);
        QVERIFY(list);
        QCOMPARE(list->childCount(), 2);
        QAccessibleInterface *current = list->focusChild();
        QVERIFY(current);
        QCOMPARE(current->role(), QAccessible::ListItem);
        // The date read out is this year's anniversary, not the stored 4 March 1980.
        QCOMPARE(current->text(QAccessible::Name), QStringLiteral("04/03/1997, Wedding"));
        QVERIFY(current->state().selected);

        auto *events = f.child<QListView>(f.setUp(), "TavioList");
        events->setCurrentIndex(events->model()->index(0, 0));
        current = Accessible(events)->focusChild();
        QVERIFY(current);
        QCOMPARE(current->text(QAccessible::Name), QStringLiteral("Mum"));
    }

    void daySpinTellsItsValueAndRange()
    {
        AccessFixture f;
        SavePeriod(14);
        f.start();
        QAccessibleInterface *iface = Accessible(f.spin());
        QVERIFY(iface);
        QAccessibleValueInterface *value = iface->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue(), QVariant(14));
        QCOMPARE(value->minimumValue(), QVariant(0));
        QCOMPARE(value->maximumValue(), QVariant(365));
        QCOMPARE(value->minimumStepSize(), QVariant(1));
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("14"));

        // A screen reader sets a value as the program does: limited to the range.
        value->setCurrentValue(400);
        QCOMPARE(f.setUp().period(), 365);
        QCOMPARE(value->currentValue(), QVariant(365));
    }

    // Drives the spin in three ways, by the program, by a step and by typing, and expects one
    // update for each value it passes through, in order.
    void daySpinReportsEveryChangeOfValue()
    {
        AccessFixture f;
        SavePeriod(14);
        f.start();
        // Made before the recording starts: the dialog is made when first opened, with the
        // period in its field.
        f.setUp();
        // Declared after the fixture, so it is destroyed first and the windows close unrecorded.
        const ScopedAccessibilityRecorder recorder;
        f.setUp().setPeriod(30);
        f.spin()->stepBy(1);
        f.spin()->setFocus();
        // Selecting the whole text makes the first digit replace the 31; without it the digits
        // would join the old number.
        QTest::keyClick(f.spin(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(f.spin(), QStringLiteral("400"));
        // The dialog limits a typed 400 at once; the reader hears both.
        QCOMPARE(recorder.valueChanges(f.spin()), QVariantList({ 30, 31, 4, 40, 400, 365 }));
    }

    void monthGridCellsAreDates()
    {
        AccessFixture f;
        f.start();
        f.grid()->setDate(day(1997, 6, 14));
        QAccessibleInterface *grid = Accessible(f.grid());
        QVERIFY(grid);
        QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("June 1997"));
        QAccessibleTableInterface *table = grid->tableInterface();
        QVERIFY(table);
        // Six rows, although June 1997 fills four and two cells of a fifth.
        QCOMPARE(table->rowCount(), 6);
        QCOMPARE(table->columnCount(), 7);
        // 1 June 1997 was a Sunday: the first cell.
        QCOMPARE(
            table->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("Sunday 1 June 1997"));
        // Row 4, column 1 is cell 4 * 7 + 1 = 29 counted from 0, which holds day 30 as day 1 sits
        // in cell 0.
        QCOMPARE(
            table->cellAt(4, 1)->text(QAccessible::Name), QStringLiteral("Monday 30 June 1997"));
        // The blank cells after the month say nothing.
        QCOMPARE(table->cellAt(4, 2)->text(QAccessible::Name), QString());
        // The column's header says the whole day's name.
        const QList<QAccessibleInterface *> headers
            = table->cellAt(4, 6)->tableCellInterface()->columnHeaderCells();
        QCOMPARE(headers.size(), 1);
        QCOMPARE(headers.front()->text(QAccessible::Name), QStringLiteral("Saturday"));
        // Qt 6.4 makes these afresh for each call and keeps no hold of them. One is freed only
        // through Qt's register, which takes it in when asked for its id.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(headers.front()));

        QAccessibleInterface *current = grid->focusChild();
        QVERIFY(current);
        QCOMPARE(current->role(), QAccessible::Cell);
        // 14 June is cell 13, row 1 and column 6, the Saturday column.
        QCOMPARE(current->text(QAccessible::Name), QStringLiteral("Saturday 14 June 1997"));
        QVERIFY(current->state().selected);

        f.grid()->nextMonth();
        // The interface fetched before the change is asked again: it must read the month from the
        // grid rather than keep the old name. The day stays at 14.
        QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("July 1997"));
        QCOMPARE(
            grid->focusChild()->text(QAccessible::Name), QStringLiteral("Monday 14 July 1997"));
    }
};

// Makes the application object the widgets need and runs the private slots as tests; the moc
// include must follow because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
