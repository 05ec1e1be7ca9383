/*
 * Drives the reminder window through its real widgets, from the first load to menus, autostart,
 * day changes and message boxes, and checks what the user would see. A typical test writes the
 * data file and the period, starts the windows, then sends clicks, keys or timer ticks and
 * compares captions, rows and recorded messages. The order matters: the file is loaded at the
 * first activation, so whatever the load should find must be on disk before the window shows.
 * Today is 1 March 1997 unless a test puts another FixedToday in force, and the expected rows are
 * worked out from that day.
 */
#include "core/autostart.h"
#include "core/eventstore.h"
#include "core/reminders.h"
#include "support/TestFiles.h"
#include "support/WindowsFixture.h"
#include "widgets/ListViews.h"
#include "widgets/SpinEdit.h"
#include "windows/ProgramIcon.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace tavio;
using namespace tavio::test;
using namespace tavio::windows;
using namespace tavio::widgets;

namespace {

// Adds shortcuts for the main window to the shared fixture. They look widgets up at the time of
// the call, so the windows must have been made first, by start() or by filling the windows member
// by hand.
struct MainFixture : WindowsFixture
{
    QListView *list() const { return child<QListView>(main(), "ReminderList"); }
    // The one-shot wait behind a click's caption: it is active while the days to the event are
    // shown and inactive once the usual caption is back.
    QTimer *timer() const { return main().findChild<QTimer *>(QStringLiteral("Timer1")); }

    // Reads the window's ReminderList and not the view, so a test that cares what the view shows
    // asks its model as well.
    QStringList rows() const
    {
        QStringList texts;
        const ReminderList &reminders = main().reminders();
        for (int i = 0; i < reminders.Count(); ++i) {
            texts.append(reminders.Text(i));
        }
        return texts;
    }

    void clickRow(int row) const
    {
        // visualRect() answers in viewport coordinates, which is why the click below goes to the
        // viewport and not to the list itself. The row must exist, as an invalid index gives an
        // empty rectangle.
        const QRect rect = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
};

// Due today (in an earlier year), tomorrow and in three days, one not due and one future event
// far off, written in an order that is neither alphabetical nor by date.
const QList<Event> DueEvents = {
    { QStringLiteral("Wedding"), day(1980, 3, 4) },
    { QStringLiteral("Dentist"), day(1990, 3, 1) },
    { QStringLiteral("Zoe's party"), day(1990, 3, 20) },
    { QStringLiteral("Mum"), day(1960, 3, 2) },
    { QStringLiteral("Retirement"), day(2020, 3, 2) },
};

// What a scan on 1 March 1997 with a period of 14 days finds, by date. A row carries this year's
// anniversary, not the date of the event: Wedding of 04/03/1980 shows as 04/03/1997. Zoe's party
// is 19 days off and so beyond the period, and Retirement falls on 2 March but only from 2020 on.
const QStringList DueRows = {
    QStringLiteral("01/03/1997, Dentist"),
    QStringLiteral("02/03/1997, Mum"),
    QStringLiteral("04/03/1997, Wedding"),
};

} // namespace

// Swallows the activation events of the window it filters, as on a desktop that never
// activates it.
struct ActivationBlocker : QObject
{
    // Lets the test prove that an activation did come and was withheld; without it the test could
    // pass on a platform that sent none.
    int blocked = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ActivationChange) {
            ++blocked;
            // True ends the delivery here, so the window's own handler never sees the event.
            return true;
        }
        return false;
    }
};

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name without the ending, which then runs once for each row. The window tests
// make their own MainFixture, so nothing is carried from one to the next.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // With neither a data file nor a saved period the window starts with a period of 0, an empty
    // list and a caption of its own instead of a number of days.
    void firstRunWithoutFiles()
    {
        MainFixture f;
        f.start();
        QCOMPARE(f.main().windowTitle(), QStringLiteral("Anniversary Reminder"));
        QCOMPARE(f.list()->model()->rowCount(), 0);
        QCOMPARE(f.setUp().period(), 0);
        // Missing files are a normal first run and must not be reported as a failed load.
        QCOMPARE(f.recorder.texts(), QStringList());
        QVERIFY(!f.setUp().isVisible());
        QCOMPARE(QApplication::focusWidget(), f.list());
    }

    void captionBeforeTheScan()
    {
        MainFixture f;
        // The windows are made but not shown, so no activation comes and nothing is loaded. The
        // caption at this stage differs from the one an empty first load leaves.
        f.windows = std::make_unique<Application>();
        QCOMPARE(f.main().windowTitle(), QStringLiteral("Anniversaries"));
    }

    void listsDueEventsByDate()
    {
        MainFixture f;
        // Both files go to disk before start(), which shows the window and so sets off the only
        // load.
        WriteDataFile(DueEvents);
        SavePeriod(14);
        f.start();
        QCOMPARE(f.main().windowTitle(), QStringLiteral("Anniversaries: 14 days ahead"));
        QCOMPARE(f.rows(), DueRows);
        // The same row once more through the view's model, as rows() does not pass through it.
        QCOMPARE(f.list()->model()->index(1, 0).data().toString(), DueRows.at(1));
        // The setup dialog holds all five events, the two that are not due among them.
        QCOMPARE(f.setUp().events().Count(), DueEvents.size());
        QCOMPARE(f.recorder.texts(), QStringList());
    }

    void clickShowsDaysToEvent_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("daysLater");
        QTest::addColumn<QString>("caption");
        // The rows once the click's caption has gone and the day timer has had its turn; they
        // differ from DueRows only where the day has moved on.
        QTest::addColumn<QStringList>("rowsAfter");
        QTest::newRow("today") << 0 << 0 << "Today" << DueRows;
        QTest::newRow("tomorrow") << 1 << 0 << "Tomorrow" << DueRows;
        QTest::newRow("three days") << 2 << 0 << "3 days to event" << DueRows;
        // Past midnight, a click before the next tick of the day timer still finds the list of
        // the day before, and counts from the new day; the tick then scans anew.
        const QStringList nextDayRows
            = { QStringLiteral("02/03/1997, Mum"), QStringLiteral("04/03/1997, Wedding") };
        // Row 1 is Mum on 2 March. With daysLater at 1 the click happens on 2 March, so "Tomorrow"
        // has become "Today".
        QTest::newRow("tomorrow after midnight") << 1 << 1 << "Today" << nextDayRows;
        // Row 0 is Dentist on 1 March, now a day past: the count goes below zero and keeps the
        // plural wording.
        QTest::newRow("today after midnight") << 0 << 1 << "-1 days to event" << nextDayRows;
    }

    void clickShowsDaysToEvent()
    {
        QFETCH(int, row);
        QFETCH(int, daysLater);
        QFETCH(QString, caption);
        QFETCH(QStringList, rowsAfter);
        MainFixture f;
        WriteDataFile(DueEvents);
        SavePeriod(14);
        f.start();
        // Set after start(), so the list was scanned on 1 March whatever the row says; 1 +
        // daysLater then gives 1 or 2 March for the click.
        FixedToday later(day(1997, 3, 1 + daysLater));

        f.clickRow(row);
        QCOMPARE(f.main().windowTitle(), caption);
        QVERIFY(f.timer()->isActive());
        // Waits for Timer1 to run out; the list's caption must return without any further input.
        QTRY_COMPARE(f.main().windowTitle(), QStringLiteral("Anniversaries: 14 days ahead"));
        QVERIFY(!f.timer()->isActive());
        // The day timer ticks apart from Timer1, so the new rows may land before or after the
        // caption and have to be waited for too.
        QTRY_COMPARE(f.rows(), rowsAfter);
    }

    // Moving the selection by key must run the same handler as a mouse click, which the caption
    // shows at every step.
    void arrowKeysRunTheClick()
    {
        MainFixture f;
        WriteDataFile(DueEvents);
        SavePeriod(14);
        f.start();
        // With nothing selected the first Down selects the first row, as a list box does.
        QTest::keyClick(f.list(), Qt::Key_Down);
        QCOMPARE(f.main().windowTitle(), QStringLiteral("Today"));
        QTest::keyClick(f.list(), Qt::Key_Down);
        QCOMPARE(f.main().windowTitle(), QStringLiteral("Tomorrow"));
        QTest::keyClick(f.list(), Qt::Key_Up);
        QCOMPARE(f.main().windowTitle(), QStringLiteral("Today"));
        // End jumps from the first row to the last, Wedding on 4 March, three days from 1 March.
        QTest::keyClick(f.list(), Qt::Key_End);
        QCOMPARE(f.main().windowTitle(), QStringLiteral("3 days to event"));
    }

    void userCannotTakeTheSelectionAway()
    {
        MainFixture f;
        WriteDataFile(DueEvents);
        SavePeriod(14);
        f.start();
        f.clickRow(1);
        QCOMPARE(f.main().windowTitle(), QStringLiteral("Tomorrow"));

        // Qt's views deselect on these; a list box keeps its entry, and the click that follows
        // must find one to show.
        const QRect rect = f.list()->visualRect(f.list()->model()->index(1, 0));
        // Control with a click toggles the entry in a plain Qt view, which would leave nothing
        // selected; Control with Space below does the same from the keyboard.
        QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, Qt::ControlModifier, rect.center());
        QTest::keyClick(f.list(), Qt::Key_Space, Qt::ControlModifier);
        // Two pixels above the lower edge of the viewport. The check that follows makes sure no
        // row reaches down there, or the click would test something else.
        const QPoint belowTheLast(rect.center().x(), f.list()->viewport()->height() - 2);
        QVERIFY(!f.list()->indexAt(belowTheLast).isValid());
        QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, {}, belowTheLast);

        // A click handler that found no entry would have recorded "List index out of bounds.", as
        // clickWithNothingSelectedReports() shows.
        QCOMPARE(f.recorder.texts(), QStringList());
        QCOMPARE(f.list()->selectionModel()->selectedRows(),
            QModelIndexList { f.list()->model()->index(1, 0) });
        QCOMPARE(f.main().windowTitle(), QStringLiteral("Tomorrow"));
    }

    void oneClickRunsTheHandlerOnce()
    {
        MainFixture f;
        WriteDataFile(DueEvents);
        SavePeriod(14);
        f.start();
        // The cast is needed for clickedWithoutChange, a signal that QListView does not have; it
        // also checks that the form uses this class.
        auto *view = qobject_cast<widgets::FixedRowListView *>(f.list());
        QVERIFY(view);
        QSignalSpy changes(view->selectionModel(), &QItemSelectionModel::selectionChanged);
        QSignalSpy repeats(view, &widgets::FixedRowListView::clickedWithoutChange);

        // The handler runs on either signal: a click that selects gives only the change, a
        // click on the entry already selected only the click.
        f.clickRow(1);
        // The sum is the number of times the handler ran, and it must grow by exactly one with
        // every click. Checking only one of the two signals would miss a click that gives both.
        QCOMPARE(changes.count() + repeats.count(), 1);
        QCOMPARE(changes.count(), 1);
        f.clickRow(1);
        QCOMPARE(changes.count() + repeats.count(), 2);
        QCOMPARE(repeats.count(), 1);
        QCOMPARE(f.main().windowTitle(), QStringLiteral("Tomorrow"));
        // Another row, so this is a change again: two changes and one repeat make three.
        f.clickRow(2);
        QCOMPARE(changes.count() + repeats.count(), 3);
    }

    void laterClickDoesNotRestartTheTimer()
    {
        MainFixture f;
        WriteDataFile(DueEvents);
        SavePeriod(14);
        f.start();
        f.clickRow(0);
        // Lets part of the caption's second run off first. A restart by the next click would put
        // the remaining time back above 800 ms, which the check after that click would catch.
        QTRY_VERIFY(f.timer()->remainingTime() < 800);
        f.clickRow(2);
        QCOMPARE(f.main().windowTitle(), QStringLiteral("3 days to event"));
        QVERIFY(f.timer()->remainingTime() < 800);

        // The caption comes back with the period in the setup dialog at that moment.
        f.setUp().setPeriod(30);
        // The timer runs from the first click but reads the period only when it fires, hence 30
        // and not the 14 the list was scanned with.
        QTRY_COMPARE(f.main().windowTitle(), QStringLiteral("Anniversaries: 30 days ahead"));
        // The caption alone follows the field. A new scan over 30 days would have added Zoe's
        // party, 19 days off.
        QCOMPARE(f.rows(), DueRows);
    }

    void clickWithNothingSelectedReports()
    {
        MainFixture f;
        f.start();
        // The handler is called directly, as an empty list has no row to click. Guarded() turns
        // the failure into a recorded message, so it can be compared below.
        Guarded(&f.main(), [&] { f.main().ReminderListClick(); });
        QCOMPARE(f.recorder.texts(), QStringList { QStringLiteral("List index out of bounds.") });
        // The handler must fail before it touches the caption or starts the timer, or the window
        // would be left showing a count for no event.
        QCOMPARE(f.main().windowTitle(), QStringLiteral("Anniversary Reminder"));
        QVERIFY(!f.timer()->isActive());
    }

    void failedLoad_data()
    {
        QTest::addColumn<QByteArray>("tail");
        // How many whole records stand in front of the tail, and so how many events are read
        // before the load fails.
        QTest::addColumn<int>("loaded");
        QTest::newRow("partial record only") << QByteArray(100, 'x') << 0;
        // A single byte after a good record is enough to make the load fail.
        QTest::newRow("whole record then partial") << QByteArray(1, 'x') << 1;
    }

    void failedLoad()
    {
        QFETCH(QByteArray, tail);
        QFETCH(int, loaded);
        MainFixture f;
        if (loaded > 0) {
            WriteDataFile({ { QStringLiteral("Dentist"), day(1990, 3, 1) } });
        }
        SavePeriod(14);
        QFile file(QStringLiteral("tavio.dat"));
        // Append keeps the record written above, if there is one, and creates the file if not;
        // with loaded at 0 the file is nothing but the 100 bytes.
        QVERIFY(file.open(QIODevice::Append));
        file.write(tail);
        file.close();

        f.start();
        QCOMPARE(f.recorder.texts(), QStringList { QStringLiteral("Read beyond end of file.") });
        QCOMPARE(f.recorder.messages.front().kind, MessageKind::Error);
        QCOMPARE(f.recorder.messages.front().title, QStringLiteral("Anniversaries"));
        // The caption from before the load stays, although a period of 14 was saved: a failed load
        // does not go on to the scan that would announce it.
        QCOMPARE(f.main().windowTitle(), QStringLiteral("Anniversaries"));
        QCOMPARE(f.list()->model()->rowCount(), 0);
        // Events read before the failure stay in the setup dialog's list, while the reminder list
        // above remains empty.
        QCOMPARE(f.setUp().events().Count(), loaded);
    }

    // Where the desktop does not activate a new window (focus-stealing prevention, a click on a
    // notification, no window manager), the window loads all the same once it shows, and once.
    void loadsWhenShownWithoutActivation()
    {
        MainFixture f;
        WriteDataFile(DueEvents);
        SavePeriod(14);
        // Made by hand and not through start(), because the filter has to be in place before the
        // window is first shown.
        f.windows = std::make_unique<windows::Application>();
        // Every platform here activates a window it shows; the window is kept from hearing it.
        ActivationBlocker blocker;
        f.main().installEventFilter(&blocker);
        f.main().show();
        // Waits for exposure only; waiting for activation is left out, since the point is a window
        // that does not hear of it.
        QVERIFY(QTest::qWaitForWindowExposed(&f.main()));

        QTRY_COMPARE(f.main().windowTitle(), QStringLiteral("Anniversaries: 14 days ahead"));
        QCOMPARE(f.rows(), DueRows);
        // Shows that the load above happened in spite of a withheld activation and not for want of
        // one.
        QVERIFY(blocker.blocked > 0);
        // An activation after it loads nothing twice.
        f.main().removeEventFilter(&blocker);
        // The main window has to lose the activation first, as a window that is already active
        // gets no new event.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        f.main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.main()));
        QCOMPARE(f.rows(), DueRows);
        QCOMPARE(f.setUp().events().Count(), DueEvents.size());
    }

    // Another program's save shows in the list at once; the setup dialog keeps its pending
    // edit on top of it, unsaved.
    void anotherProgramsSaveShowsAtOnce()
    {
        MainFixture f;
        WriteDataFile(DueEvents);
        SavePeriod(14);
        f.start();
        // Set up before the click that opens the dialog: the dialog is modal, so the click returns
        // only once this code has closed it through Cancel.
        WhenModal([&](QWidget *) {
            f.child<QLineEdit>(f.setUp(), "DateDueEditBox")->setText(QStringLiteral("05/03/1990"));
            f.child<QLineEdit>(f.setUp(), "InputLine")->setText(QStringLiteral("Pending"));
            // Add changes only the dialog's list. Cancel hides the dialog without dropping that
            // change, and the rest of the test relies on it.
            f.child<QPushButton>(f.setUp(), "AddBtn")->click();
            f.child<QPushButton>(f.setUp(), "CancelBtn")->click();
        });
        f.child<QPushButton>(f.main(), "SetUpBtn")->click();

        // A second store on the same data file plays the other program: it loads, inserts one
        // event and saves, and the window learns of it only through the file.
        EventStore other;
        other.loadEvents();
        EventList list = other.events();
        list.Insert(QStringLiteral("Elsewhere"), TavioItem(day(1970, 3, 10)));
        other.saveEvents(list);

        // Waited for, as the news of the changed file arrives through the event loop. Pending, on
        // 5 March, would also be due within 14 days, so its absence shows that the list follows
        // the saved file and not the dialog.
        QTRY_COMPARE(f.rows(), DueRows + QStringList { QStringLiteral("10/03/1997, Elsewhere") });
        QCOMPARE(f.main().windowTitle(), QStringLiteral("Anniversaries: 14 days ahead"));
        QVERIFY(f.setUp().listChanged());
        // Five events, the one saved elsewhere and the pending one: the merge keeps both
        // additions.
        QCOMPARE(f.setUp().events().Count(), DueEvents.size() + 2);
        EventList saved;
        LoadList(saved);
        // The file has only the other program's addition, so taking it over wrote nothing back.
        QCOMPARE(saved.Count(), DueEvents.size() + 1);
    }

    // What was read and scanned ahead while the windows were made shows only where it still
    // holds at the first activation: a file, period or day changed before then shows as it is
    // then, and a file damaged meanwhile is reported as ever.
    void readAheadShowsOnlyWhatStillHolds_data()
    {
        // Names what happens between the reading ahead and the first activation; the other columns
        // say what the window must then show.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("messages");
        const QString fortnight = QStringLiteral("Anniversaries: 14 days ahead");
        QTest::newRow("nothing changed") << "" << DueRows << fortnight << QStringList();
        // Elsewhere on 5 March comes after Wedding on 4 March, so it goes at the end.
        QTest::newRow("the file saved anew")
            << "file" << DueRows + QStringList { QStringLiteral("05/03/1997, Elsewhere") }
            << fortnight << QStringList();
        // A period of 2 covers today and tomorrow, 1 and 2 March, which leaves the first two rows.
        QTest::newRow("the period set anew")
            << "period" << DueRows.mid(0, 2) << QStringLiteral("Anniversaries: 2 days ahead")
            << QStringList();
        // On 2 March Dentist has passed and the other two are still due.
        QTest::newRow("the next day") << "day" << DueRows.mid(1) << fortnight << QStringList();
        QTest::newRow("the file damaged")
            << "damaged" << QStringList() << QStringLiteral("Anniversaries")
            << QStringList { QStringLiteral("Read beyond end of file.") };
    }

    void readAheadShowsOnlyWhatStillHolds()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, rows);
        QFETCH(QString, caption);
        QFETCH(QStringList, messages);
        MainFixture f;
        WriteDataFile(DueEvents);
        SavePeriod(14);
        PreloadedEvents preloaded(QStringLiteral("tavio.dat"));
        // The reading ahead must be finished before anything changes, or it might pick up the
        // change itself and there would be nothing stale to reject.
        preloaded.wait();
        // Held outside the branches so that the changed day lasts until the end of the test; a
        // FixedToday local to its branch would be gone before start().
        std::optional<FixedToday> nextDay;
        if (change == u"file") {
            WriteDataFile(
                DueEvents + QList<Event> { { QStringLiteral("Elsewhere"), day(1970, 3, 5) } });
        } else if (change == u"period") {
            SavePeriod(2);
        } else if (change == u"day") {
            nextDay.emplace(day(1997, 3, 2));
        } else if (change == u"damaged") {
            QFile file(QStringLiteral("tavio.dat"));
            QVERIFY(file.open(QIODevice::Append));
            // The file is closed, and the bytes written out, as the QFile goes out of scope at the
            // end of this branch, before the window loads.
            file.write(QByteArray(100, 'x'));
        }
        f.start(&preloaded);
        QCOMPARE(f.rows(), rows);
        QCOMPARE(f.main().windowTitle(), caption);
        QCOMPARE(f.recorder.texts(), messages);
        // Taken by the load, or dropped for the file as it is.
        QVERIFY(!preloaded.take());
        QVERIFY(!preloaded.takeReminders());
    }

    // A file of a quarter megabyte and more that nobody read ahead is read as the window shows,
    // and the first activation shows what a load of the file would.
    void readsAMidSizedFileAheadAsItShows_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("readAhead");
        // The two counts lie on either side of the size from which the file is read ahead; the
        // outcome on screen must be the same for both.
        QTest::newRow("992 events") << 992 << false;
        QTest::newRow("1,000 events") << 1000 << true;
    }

    void readsAMidSizedFileAheadAsItShows()
    {
        QFETCH(int, count);
        QFETCH(bool, readAhead);
        MainFixture f;
        QList<Event> events;
        for (int i = 0; i < count; ++i) {
            // Spreads the events over 40 years, all twelve months and days 1 to 28, so every date
            // is valid in any month and lies before 1997. For i = 45 that is year 1955, month 10,
            // day 18.
            events.append(
                { QStringLiteral("Event %1").arg(i), day(1950 + i % 40, 1 + i % 12, 1 + i % 28) });
        }
        WriteDataFile(events);
        SavePeriod(14);
        EventStore store;
        store.loadEvents();
        ReminderList scanned;
        // The expected rows come from a plain load and scan without any window, for the same
        // period and day, so the comparison shows that reading ahead changes nothing.
        RebuildReminders(store.events(), scanned, 14, Today());
        QStringList expected;
        for (int i = 0; i < scanned.Count(); ++i) {
            expected.append(scanned.Text(i));
        }
        // Makes sure there is something to compare; two empty lists would agree as well.
        QVERIFY(expected.size() > 10);

        f.windows = std::make_unique<windows::Application>(EventStore(), f.syncUi);
        f.windows->show();
        // Asked straight after show(), before the event loop runs: the first activation uses up
        // what was read ahead.
        QCOMPARE(f.windows->document().hasPreloaded(), readAhead);
        f.main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.main()));
        QCOMPARE(f.rows(), expected);
        QCOMPARE(f.main().windowTitle(), QStringLiteral("Anniversaries: 14 days ahead"));
        // By now the load has taken the events read ahead, so they are not held a second time.
        QVERIFY(!f.windows->document().hasPreloaded());
        QCOMPARE(f.recorder.texts(), QStringList());
    }

    void loadsOnlyOnce()
    {
        MainFixture f;
        WriteDataFile(DueEvents);
        SavePeriod(14);
        f.start();

        // Another application's window takes the focus and gives it back.
        QWidget other;
        // The main window must really lose the activation and get it back, as it was the first
        // activation that set off the load.
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        f.main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.main()));

        // The setup dialog comes and goes through Cancel.
        WhenModal([&](QWidget *modal) {
            QCOMPARE(modal, &f.setUp());
            f.child<QPushButton>(f.setUp(), "CancelBtn")->click();
        });
        // Comes back once the dialog is closed, so the steps below see the main window after a
        // full trip through the setup.
        f.child<QPushButton>(f.main(), "SetUpBtn")->click();
        QVERIFY(!f.setUp().isVisible());
        f.main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.main()));

        QCOMPARE(f.rows(), DueRows);
        // A second load that added to the list would show here as ten events instead of five.
        QCOMPARE(f.setUp().events().Count(), DueEvents.size());
        QCOMPARE(f.main().windowTitle(), QStringLiteral("Anniversaries: 14 days ahead"));
    }

    void tooltipsSayDateDaysAndYears()
    {
        MainFixture f;
        WriteDataFile(DueEvents);
        SavePeriod(14);
        f.start();
        // The years are those between the event and its anniversary in the row: 1997 - 1990 = 7,
        // 1997 - 1960 = 37 and 1997 - 1980 = 17.
        const QStringList expected = { QStringLiteral("01/03/1997, today, 7 years"),
            QStringLiteral("02/03/1997, tomorrow, 37 years"),
            QStringLiteral("04/03/1997, in 3 days, 17 years") };
        for (int row = 0; row < 3; ++row) {
            const QModelIndex index = f.list()->model()->index(row, 0);
            QCOMPARE(index.data(Qt::ToolTipRole).toString(), expected[row]);
            QCOMPARE(index.data(Qt::DisplayRole).toString(), DueRows[row]);
        }
        // Counted from the day the tooltip shows, not from the scan's.
        FixedToday later(day(1997, 3, 2));
        // Still the list scanned on 1 March, but 4 March is now two days away; the years depend on
        // the row's date and stay at 17.
        QCOMPARE(f.list()->model()->index(2, 0).data(Qt::ToolTipRole).toString(),
            QStringLiteral("04/03/1997, in 2 days, 17 years"));
    }

    void contextMenuKeepsSelectionAndCaption_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("right button") << "mouse";
        QTest::newRow("Menu key") << "menu";
        QTest::newRow("Shift+F10") << "shift+f10";
    }

    void contextMenuKeepsSelectionAndCaption()
    {
        QFETCH(QString, how);
        MainFixture f;
        WriteDataFile(DueEvents);
        SavePeriod(14);
        f.start();
        auto *menu = f.main().findChild<QMenu *>(QStringLiteral("ReminderMenu"));
        auto *action = f.main().findChild<QAction *>(QStringLiteral("StartAtLoginAction"));
        // Checked before use, since findChild() gives null when no object has the name.
        QVERIFY(menu && action);
        QCOMPARE(action->text(), QStringLiteral("Start at login"));
        QVERIFY(action->isCheckable());
        QVERIFY(menu->actions().contains(action));

        // The spies start only after the window has loaded, so whatever they count comes from
        // opening the menu.
        QSignalSpy selections(f.list()->selectionModel(), &QItemSelectionModel::selectionChanged);
        QSignalSpy currents(f.list()->selectionModel(), &QItemSelectionModel::currentChanged);
        const QRect rect = f.list()->visualRect(f.list()->model()->index(1, 0));
        if (how == u"mouse") {
            // The press and release a desktop sends, then the menu event it makes of them.
            QTest::mouseClick(f.list()->viewport(), Qt::RightButton, {}, rect.center());
            // A double click with the right button must not select or run the click handler
            // either.
            QTest::mouseDClick(f.list()->viewport(), Qt::RightButton, {}, rect.center());
            QContextMenuEvent request(QContextMenuEvent::Mouse, rect.center(),
                f.list()->viewport()->mapToGlobal(rect.center()));
            // Mouse events made by QTest bring no context menu event with them, so it is sent by
            // hand, with the position both in the viewport and on the screen.
            QApplication::sendEvent(f.list()->viewport(), &request);
        } else {
            // A keyboard menu event as the X11 platform adds to the Menu key is left to the key.
            QContextMenuEvent platformRequest(
                QContextMenuEvent::Keyboard, QPoint(1, 1), f.list()->mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(f.list(), &platformRequest);
            // If the platform's event opened the menu too, one press of the key would open it
            // twice.
            QVERIFY(!menu->isVisible());
            if (how == u"menu") {
                QTest::keyClick(f.list(), Qt::Key_Menu);
            } else {
                QTest::keyClick(f.list(), Qt::Key_F10, Qt::ShiftModifier);
            }
        }
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(!action->isChecked());
        QCOMPARE(selections.count(), 0);
        QCOMPARE(currents.count(), 0);
        // Row 1 was under the pointer, yet nothing is selected: the menu belongs to the list and
        // not to a row.
        QVERIFY(f.list()->selectionModel()->selectedRows().isEmpty());
        QVERIFY(!f.timer()->isActive());
        QCOMPARE(f.main().windowTitle(), QStringLiteral("Anniversaries: 14 days ahead"));
        QCOMPARE(f.recorder.texts(), QStringList());
        menu->close();
    }

    void menuKeyOpensAtTheCurrentRow()
    {
        MainFixture f;
        WriteDataFile(DueEvents);
        SavePeriod(14);
        f.start();
        // The click selects row 2 and makes it the current one, which is where a menu opened by
        // key has to appear.
        f.clickRow(2);
        auto *menu = f.main().findChild<QMenu *>(QStringLiteral("ReminderMenu"));
        QTest::keyClick(f.list(), Qt::Key_Menu);
        QTRY_VERIFY(menu->isVisible());
        const QRect row = f.list()->visualRect(f.list()->model()->index(2, 0));
        // The menu's upper left corner lies on the centre of the row, so the row's position in the
        // viewport is mapped to the screen.
        QCOMPARE(menu->pos(), f.list()->viewport()->mapToGlobal(row.center()));
        QCOMPARE(f.list()->selectionModel()->selectedRows().front().row(), 2);
        menu->close();
    }

    void startAtLoginWritesAndRemovesTheEntry()
    {
        MainFixture f;
        f.start();
        auto *menu = f.main().findChild<QMenu *>(QStringLiteral("ReminderMenu"));
        auto *action = f.main().findChild<QAction *>(QStringLiteral("StartAtLoginAction"));
        const QString entry
            = f.workspace.configPath() + QStringLiteral("/autostart/anniversaries.desktop");

        // Calls the slot directly, as only the item is of interest here. The tick is brought up to
        // date as the menu opens, so the menu is closed and opened again before every look at it.
        f.main().ReminderListContextMenu(QPoint(1, 1));
        QVERIFY(menu->isVisible());
        QVERIFY(!action->isChecked());
        action->trigger();
        QVERIFY(QFile::exists(entry));
        const QByteArray written = FileBytes(entry);
        QVERIFY(written.contains("Exec=anniversaries --background\n"));
        // The line break in front ties the match to the start of a line, so a longer key ending in
        // Path would not do. The folder is that of the data file.
        QVERIFY(written.contains("\nPath=" + f.workspace.path().toUtf8() + '\n'));

        menu->close();
        f.main().ReminderListContextMenu(QPoint(1, 1));
        QVERIFY(action->isChecked());
        // Triggering a ticked item takes the entry away again, file and all, without a message.
        action->trigger();
        QVERIFY(!QFile::exists(entry));
        QCOMPARE(f.recorder.texts(), QStringList());
        menu->close();

        // The item shows what is on disk when the menu opens, whoever wrote it.
        EnableAutostart(DataFileName);
        f.main().ReminderListContextMenu(QPoint(1, 1));
        QVERIFY(action->isChecked());
        menu->close();
    }

    // The item is ticked only for an entry that starts this window's data file (tavio.dat in
    // the workspace); ticking it over another file's entry points the entry here and says so.
    void startAtLoginIsForThisDataFile_data()
    {
        QTest::addColumn<QString>("entryFor"); // relative to the workspace; "" for no entry
        QTest::addColumn<bool>("ticked");
        QTest::newRow("no entry") << "" << false;
        QTest::newRow("this data file") << "tavio.dat" << true;
        // Files are compared by where they lie and not by how the path is spelt: sub/../tavio.dat
        // leads back to the workspace's own tavio.dat.
        QTest::newRow("this data file by another path") << "sub/../tavio.dat" << true;
        QTest::newRow("another data file") << "other.dat" << false;
        QTest::newRow("tavio.dat of another folder") << "sub/tavio.dat" << false;
    }

    void startAtLoginIsForThisDataFile()
    {
        QFETCH(QString, entryFor);
        QFETCH(bool, ticked);
        MainFixture f;
        // The folder has to exist for a path through it to lead anywhere on disk.
        QVERIFY(QDir().mkpath(QStringLiteral("sub")));
        if (!entryFor.isEmpty()) {
            EnableAutostart(entryFor);
        }
        f.start();
        auto *menu = f.main().findChild<QMenu *>(QStringLiteral("ReminderMenu"));
        auto *action = f.main().findChild<QAction *>(QStringLiteral("StartAtLoginAction"));
        f.main().ReminderListContextMenu(QPoint(1, 1));
        QCOMPARE(action->isChecked(), ticked);
        if (ticked) {
            menu->close();
            // Ends here because triggering a ticked item removes the entry, which
            // startAtLoginWritesAndRemovesTheEntry() covers; the rest is about taking an entry
            // over.
            return;
        }
        action->trigger();
        const QString ours = f.workspace.filePath(QStringLiteral("tavio.dat"));
        QCOMPARE(AutostartDataFile(), ours);
        if (entryFor.isEmpty()) {
            // With no entry before, nothing is taken from another file and there is nothing to
            // tell.
            QCOMPARE(f.recorder.texts(), QStringList());
        } else {
            QCOMPARE(f.recorder.messages.size(), 1);
            QCOMPARE(f.recorder.messages.front().kind, MessageKind::Information);
            // The message names both files by full, cleaned paths, ours first. For sub/tavio.dat
            // the second is the workspace's path with /sub/tavio.dat after it.
            QCOMPARE(f.recorder.texts().front(),
                QStringLiteral("Anniversaries will now start at login with the events of %1, no "
                               "longer with those of %2.")
                    .arg(ours, QDir::cleanPath(f.workspace.filePath(entryFor))));
        }
        menu->close();
        f.main().ReminderListContextMenu(QPoint(1, 1));
        QVERIFY(action->isChecked());
        menu->close();
    }

    void windowsShowTheProgramsIcon()
    {
        MainFixture f;
        f.start();
        for (QWidget *window : { static_cast<QWidget *>(&f.main()),
                 static_cast<QWidget *>(&f.setUp()) }) {
            const QPixmap icon = window->windowIcon().pixmap(32, 32);
            QVERIFY2(!icon.isNull(), qPrintable(window->objectName()));
            // Drawn, not blank.
            const QImage image = icon.toImage();
            // Counts the pixels that are not fully transparent. More than a quarter must be, so
            // more than 256 of the 1,024 in a 32 by 32 picture.
            int drawn = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    drawn += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
                }
            }
            QVERIFY(drawn > image.width() * image.height() / 4);
        }
    }

    // The icon built in is the installed SVG as Qt draws it, at each size built in.
    void builtInIconIsTheSvgDrawn()
    {
        const QIcon icon = ProgramIcon();
        for (const int size : ProgramIconSizes) {
            QImageReader reader(QStringLiteral(PROGRAM_ICON_FILE));
            // Set before read(), so the SVG is drawn at this size; scaling a finished picture
            // would give other pixels.
            reader.setScaledSize(QSize(size, size));
            // Both pictures are brought to one format, as QImage compares unequal when only the
            // formats differ.
            const QImage drawn = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(!drawn.isNull(), qPrintable(reader.errorString()));
            const QImage builtIn = icon.pixmap(size, size).toImage().convertToFormat(
                QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(builtIn, drawn);
        }
    }

    void startAtLoginFailureIsReported()
    {
        MainFixture f;
        f.start();
        // A file where the autostart directory belongs.
        QFile blocker(f.workspace.configPath() + QStringLiteral("/autostart"));
        // A plain file of that name keeps the directory from being made, and does so whatever
        // rights the test runs with.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto *action = f.main().findChild<QAction *>(QStringLiteral("StartAtLoginAction"));
        f.main().ReminderListContextMenu(QPoint(1, 1));
        action->trigger();
        QCOMPARE(f.recorder.messages.size(), 1);
        QCOMPARE(f.recorder.messages.front().kind, MessageKind::Error);
        // Only the beginning is compared; the reason after the colon depends on the system.
        QVERIFY2(f.recorder.texts().front().startsWith(
                     QStringLiteral("Unable to write %1: ").arg(AutostartFilePath())),
            qPrintable(f.recorder.texts().front()));
        f.main().findChild<QMenu *>(QStringLiteral("ReminderMenu"))->close();
    }

    void newDayScansAnew()
    {
        MainFixture f;
        WriteDataFile(DueEvents);
        SavePeriod(14);
        f.start();
        QCOMPARE(f.rows(), DueRows);
        auto *dayTimer = f.main().findChild<QTimer *>(QStringLiteral("DayTimer"));
        // The timer must repeat, as the window may stay open over many midnights.
        QVERIFY(dayTimer && dayTimer->isActive() && !dayTimer->isSingleShot());
        // The period in the setup dialog's field counts, as after a confirmed setup.
        f.setUp().setPeriod(2);
        f.clickRow(0);
        QCOMPARE(f.main().windowTitle(), QStringLiteral("Today"));

        FixedToday nextDay(day(1997, 3, 2));
        // No slot is called here: the running timer has to notice the day by itself. With a period
        // of 2 the scan covers 2 and 3 March, so Mum stays and Wedding, two days ahead on 4 March,
        // is left out.
        QTRY_COMPARE(f.rows(), QStringList { QStringLiteral("02/03/1997, Mum") });
        // The click's caption may still have part of its second to run when the new day's
        // scan lands; the caption it gives back is the new period's.
        QTRY_COMPARE(f.main().windowTitle(), QStringLiteral("Anniversaries: 2 days ahead"));
        // The selection made by the click does not outlive the new scan, whose rows need not be
        // the old ones.
        QVERIFY(f.list()->selectionModel()->selectedRows().isEmpty());
        QCOMPARE(f.recorder.texts(), QStringList());
        // Nothing was saved by it.
        QCOMPARE(LoadPeriod(), 14);
    }

    void newDayWaitsForTheDialog()
    {
        MainFixture f;
        WriteDataFile(DueEvents);
        SavePeriod(14);
        f.start();
        // Outlives the callback below, so the day is still 2 March for the tick after the dialog
        // has closed.
        std::optional<FixedToday> nextDay;
        QStringList rowsWhileOpen;
        WhenModal([&](QWidget *modal) {
            nextDay.emplace(day(1997, 3, 2));
            // The tick is called by hand while the dialog is open, so the test does not hang on
            // when the timer fires.
            f.main().DayTimerTimer();
            // Copied while the dialog is still up, because the list may be scanned anew as soon as
            // it has closed.
            rowsWhileOpen = f.rows();
            f.child<QPushButton>(*modal, "CancelBtn")->click();
        });
        f.child<QPushButton>(f.main(), "SetUpBtn")->click();
        QCOMPARE(rowsWhileOpen, DueRows);
        // The first tick with no dialog open catches up.
        f.main().DayTimerTimer();
        QCOMPARE(f.rows(),
            (QStringList {
                QStringLiteral("02/03/1997, Mum"), QStringLiteral("04/03/1997, Wedding") }));
    }

    void newDayBeforeTheStartUpScanWaits()
    {
        MainFixture f;
        WriteDataFile(DueEvents);
        SavePeriod(14);
        // Made but not shown, so the start-up load has not run. A tick must not scan in its place:
        // the caption, the rows and the messages all stay as they were.
        f.windows = std::make_unique<Application>();
        FixedToday nextDay(day(1997, 3, 2));
        f.main().DayTimerTimer();
        QCOMPARE(f.main().windowTitle(), QStringLiteral("Anniversaries"));
        QCOMPARE(f.rows(), QStringList());
        QCOMPARE(f.recorder.texts(), QStringList());
    }

    void newDayScanFailureIsReportedOnce()
    {
        MainFixture f;
        WriteDataFile(DueEvents);
        SavePeriod(14);
        f.start();
        // An event whose date no scan can place, as a damaged file may hold.
        EventList damaged = f.windows->store().events();
        damaged.Insert(QStringLiteral("Broken"), TavioItem(0));
        f.windows->store().saveEvents(damaged);
        FixedToday nextDay(day(1997, 3, 2));
        // Two ticks on the same day: the first reports the failed scan and the second must stay
        // silent, or an open window would repeat the message at every tick.
        for (int tick = 0; tick < 2; ++tick) {
            Guarded(&f.main(), [&] { f.main().DayTimerTimer(); });
        }
        QCOMPARE(
            f.recorder.texts(), QStringList { QStringLiteral("Invalid argument to date encode.") });
    }

    void listMenuImportsAndExports()
    {
        MainFixture f;
        WriteDataFile(DueEvents);
        SavePeriod(14);
        f.start();
        auto *menu = f.main().findChild<QMenu *>(QStringLiteral("ReminderMenu"));
        QVERIFY(menu);
        QStringList names;
        for (const QAction *action : menu->actions()) {
            // Separators are actions too but carry no name to compare.
            if (!action->isSeparator()) {
                names.append(action->text());
            }
        }
        QCOMPARE(names,
            (QStringList { "Start at login", "Notifications…", "Import from contacts…",
                "Export to calendar…", "Sync with a calendar server…", "Sync now" }));

        // Export: the dialog asks where, the file gets every event of the list.
        const QString calendar = f.workspace.filePath(QStringLiteral("all.ics"));
        WhenModal([&](QWidget *modal) {
            modal->findChild<QLineEdit *>(QStringLiteral("FileName"))->setText(calendar);
            modal->findChild<QPushButton *>(QStringLiteral("ExportBtn"))->click();
        });
        f.main().findChild<QAction *>(QStringLiteral("ExportCalendarAction"))->trigger();
        // An event in the calendar file opens with this line, so the count is the number of
        // events: all five, not only the three that are due.
        QCOMPARE(readFile(calendar).count("BEGIN:VEVENT"), DueEvents.size());

        // Import: asks for a contacts file first; nothing changes when the user cancels.
        WhenModal([](QWidget *modal) {
            QVERIFY(qobject_cast<QFileDialog *>(modal));
            qobject_cast<QFileDialog *>(modal)->reject();
        });
        f.main().findChild<QAction *>(QStringLiteral("ImportContactsAction"))->trigger();
        // Cancelling leaves both the setup dialog's events and the list as they were.
        QCOMPARE(f.setUp().events().Count(), DueEvents.size());
        QCOMPARE(f.rows(), DueRows);
    }

    void mnemonics()
    {
        MainFixture f;
        f.start();
        bool opened = false;
        WhenModal([&](QWidget *modal) {
            opened = modal == &f.setUp();
            // Closes the dialog from inside; it is modal, and the button's click would not return
            // until it is gone.
            f.setUp().close();
        });
        // A mnemonic presses its button visibly, so the click follows a moment later.
        QTest::keyClick(&f.main(), Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(opened);
        f.main().activateWindow();
        // The main window must be active again before the next key, as Qt gives shortcuts only to
        // the active window.
        QVERIFY(QTest::qWaitForWindowActive(&f.main()));

        QTest::keyClick(&f.main(), Qt::Key_Q, Qt::AltModifier);
        QTRY_VERIFY(!f.main().isVisible());
    }

    // Enter presses the default button of an ordinary dialog and Escape closes it. Here neither
    // may happen, whichever widget has the focus.
    void enterAndEscapePressNoButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::newRow("Enter on Setup") << "SetUpBtn" << int(Qt::Key_Return);
        QTest::newRow("Escape on Setup") << "SetUpBtn" << int(Qt::Key_Escape);
        QTest::newRow("Enter on Quit") << "QuitBtn" << int(Qt::Key_Return);
        QTest::newRow("Escape in the list") << "ReminderList" << int(Qt::Key_Escape);
    }

    void enterAndEscapePressNoButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        MainFixture f;
        f.start();
        auto *setUp = f.child<QPushButton>(f.main(), "SetUpBtn");
        auto *quit = f.child<QPushButton>(f.main(), "QuitBtn");
        QSignalSpy setUpClicks(setUp, &QPushButton::clicked);
        QSignalSpy quitClicks(quit, &QPushButton::clicked);
        // Looked up as a plain QWidget, because the rows name the list as well as the buttons.
        auto *target = f.main().findChild<QWidget *>(button);
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(setUpClicks.count(), 0);
        QCOMPARE(quitClicks.count(), 0);
        // Neither key may close the window, even with the focus on Quit.
        QVERIFY(f.main().isVisible());
    }

    void windowIsFixedWithMinimiseOnly()
    {
        MainFixture f;
        f.start();
        const Qt::WindowFlags flags = f.main().windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Equal smallest and largest sizes are what keeps the user from resizing the window.
        QCOMPARE(f.main().minimumSize(), f.main().maximumSize());
    }

    // The one test that lets the real boxes appear.
    void realMessageBoxes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("button");
        // The error box has a plain OK while the warning and information boxes have a mnemonic in
        // theirs, so the button's text is part of each row.
        QTest::newRow("error report")
            << int(MessageKind::Error) << "Anniversaries"
            << "Read beyond end of file." << int(QMessageBox::Critical) << "OK";
        QTest::newRow("warning") << int(MessageKind::Warning) << "Warning"
                                 << "Invalid Date. Please Re-input Date String"
                                 << int(QMessageBox::Warning) << "&OK";
        QTest::newRow("information")
            << int(MessageKind::Information) << "Information"
            << "There is no item to add!" << int(QMessageBox::Information) << "&OK";
        QTest::newRow("question") << int(MessageKind::Question) << "Anniversaries"
                                  << "Remove them here too?" << int(QMessageBox::Question)
                                  << "&Remove them here";
    }

    void realMessageBoxes()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, icon);
        QFETCH(QString, button);
        QWidget parent;
        QString shownTitle, shownText;
        int shownIcon = QMessageBox::NoIcon;
        QStringList buttons;
        QString copied;
        // The box is looked at while it is open and its texts are copied out, because the calls
        // below return only after it has closed.
        WhenModal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            // Read before the box closes; Ctrl+C in the box has put its text on the clipboard.
            copied = QGuiApplication::clipboard()->text();
            shownTitle = box->windowTitle();
            shownText = box->text();
            shownIcon = box->icon();
            for (QAbstractButton *b : box->buttons()) {
                buttons.append(b->text());
            }
            // Ends the modal box. The rows here have one button each, so the first is the only
            // one.
            box->buttons().front()->click();
        });
        switch (MessageKind(kind)) {
        case MessageKind::Error:
            // Passed without the full stop that the expected text has: ReportError() adds it,
            // whereas the other kinds show their text as given.
            ReportError(&parent, QStringLiteral("Read beyond end of file"));
            break;
        case MessageKind::Warning:
            ShowWarning(&parent, text);
            break;
        case MessageKind::Information:
            ShowInformation(&parent, text);
            break;
        case MessageKind::Question:
            // The answer is the index of the button pressed, and with a single button that is 0.
            QCOMPARE(Ask(&parent, text, { button }), 0);
            break;
        }
        QCOMPARE(shownTitle, title);
        QCOMPARE(shownText, text);
        QCOMPARE(shownIcon, icon);
        QCOMPARE(buttons, QStringList { button });
        const QString rule(27, u'-');
        // The copy is title, text and buttons between rules of 27 dashes, and it ends in a line
        // break, which split() turns into the empty string at the end.
        QCOMPARE(copied.split(u'\n'),
            (QStringList { rule, title, rule, text, rule, button, rule, QString() }));
    }

    // A real question: a button for each answer, the last the default and Escape's.
    void realQuestionAnswers_data()
    {
        QTest::addColumn<int>("key"); // 0: the button `clicked` is clicked
        QTest::addColumn<int>("clicked");
        QTest::addColumn<int>("answer");
        QTest::newRow("first clicked") << 0 << 0 << 0;
        QTest::newRow("last clicked") << 0 << 2 << 2;
        // The clicked column is not used when a key is given; 2 is the index of the last of the
        // three answers.
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << 2;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << 2;
    }

    void realQuestionAnswers()
    {
        QFETCH(int, key);
        QFETCH(int, clicked);
        QFETCH(int, answer);
        QWidget parent;
        const QStringList answers { QStringLiteral("&One"), QStringLiteral("&Two"),
            QStringLiteral("T&hree") };
        QStringList buttons;
        WhenModal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            for (QAbstractButton *b : box->buttons()) {
                buttons.append(b->text());
            }
            if (key != 0) {
                QTest::keyClick(box, Qt::Key(key));
                // The key has already answered the box, so no button may be clicked after it.
                return;
            }
            for (QAbstractButton *b : box->buttons()) {
                // Found by its text, so the choice does not depend on the order in which the box
                // hands out its buttons; that order is checked at the end.
                if (b->text() == answers[clicked]) {
                    b->click();
                }
            }
        });
        QCOMPARE(Ask(&parent, QStringLiteral("Which?"), answers), answer);
        QCOMPARE(buttons, answers);
    }
};

// Supplies main() with the application object the widgets need. The moc file is included below
// because the class with Q_OBJECT stands in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
