/*
 * Drives the setup dialog through its real widgets and checks the event list, the files on disk,
 * the messages and the main window's reminders. A test usually writes its files first, since
 * start() loads them, then opens the dialog, edits and presses a button. Edits stay in the dialog,
 * marked by listChanged() and periodChanged(), until OK writes them. The recorder collects
 * messages and beeps, so an empty list of texts shows that nothing was reported. Expected dates
 * rest on a current day of 1 March 1997.
 */
#include "core/eventstore.h"
#include "core/reminders.h"
#include "support/ChildProcess.h"
#include "support/FileSizeLimit.h"
#include "support/WindowsFixture.h"
#include "widgets/SpinEdit.h"
#include "windows/Calend1.h"

#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionSpinBox>
#include <QTest>

#include <optional>

using namespace tavio;
using namespace tavio::test;
using namespace tavio::windows;
using namespace tavio::widgets;

namespace {

// Adds to the window fixture access to the dialog's widgets by object name, and short forms of
// what a user does there. The helpers reach the dialog through setUp().
struct SetupFixture : WindowsFixture
{
    // Shows the dialog as SetUpBtn does, but without blocking the test in its modal loop.
    void openSetUp()
    {
        // open() returns at once, where exec() would hold the test until the dialog closed.
        setUp().open();
        // Not qWaitForWindowActive: a dialog counts as active there as soon as its parent is.
        QTRY_COMPARE(QApplication::activeWindow(), &setUp());
    }

    QLineEdit *input() const { return child<QLineEdit>(setUp(), "InputLine"); }
    QLineEdit *dateBox() const { return child<QLineEdit>(setUp(), "DateDueEditBox"); }
    QListView *list() const { return child<QListView>(setUp(), "TavioList"); }
    SpinEdit *spin() const { return child<SpinEdit>(setUp(), "DaySpin"); }
    // Presses the button through its own click(), with no mouse event, so the button need not be
    // visible under a pointer or have the focus.
    void click(const char *button) const { child<QPushButton>(setUp(), button)->click(); }

    // Reads the dialog's event list itself, not the view; tests that care about what is displayed
    // ask the view's model as well.
    QStringList descriptions() const
    {
        QStringList texts;
        for (int i = 0; i < setUp().events().Count(); ++i) {
            texts.append(setUp().events().Description(i));
        }
        return texts;
    }
    QStringList reminderRows() const
    {
        QStringList texts;
        for (int i = 0; i < main().reminders().Count(); ++i) {
            texts.append(main().reminders().Text(i));
        }
        return texts;
    }
    // A real mouse click at the middle of the row, in viewport coordinates, so selection and click
    // handling run as they do for a user.
    void clickRow(int row) const
    {
        const QRect rect = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Types into the date box and the description as a user would.
    void enter(const QString &description, const QString &dateText) const
    {
        // Both texts are set whole. Tests of what may be typed send key events instead.
        dateBox()->setText(dateText);
        input()->setText(description);
    }
    void typeIntoSpin(const QString &keys) const
    {
        spin()->setFocus();
        // With the old text selected, the first accepted key replaces it: "30" typed over "14"
        // gives 30, not 1430.
        spin()->selectAll();
        QTest::keyClicks(spin(), keys);
    }
};

const QString InvalidDate = QStringLiteral("Invalid Date. Please Re-input Date String");
const QString NothingToAdd = QStringLiteral("There is no item to add!");
const QString SelectToDelete = QStringLiteral("You must select an item to delete!");
const QString EnterNewItem = QStringLiteral("You must enter a new item.");
const QString SelectToReplace = QStringLiteral("You must select the item you wish to replace.");

// A data file whose unused text bytes are not what SaveList writes, and a settings value in a
// form SavePeriod never writes, so any rewrite of either file shows in its bytes.
void WriteTellTaleFiles(const QList<Event> &events, const QString &period)
{
    WriteDataFile(events);
    QFile data(QStringLiteral("tavio.dat"));
    QVERIFY(data.open(QIODevice::ReadWrite));
    QByteArray bytes = data.readAll();
    // A record takes 264 bytes: the text's length in the first, then the text. For "Mum" the
    // length is 3, so bytes 4 to 255 are filled and the last 8 are left alone.
    for (qsizetype record = 0; record < bytes.size(); record += 264) {
        // Read as unsigned because a plain char may be signed, which would turn a length above 127
        // into a negative number.
        const int length = static_cast<unsigned char>(bytes[record]);
        for (qsizetype i = record + 1 + length; i < record + 256; ++i) {
            bytes[i] = '~';
        }
    }
    // readAll left the position at the end, where a write would append a second copy of the
    // records.
    data.seek(0);
    data.write(bytes);
    data.close();

    QFile ini(SettingsFilePath());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The value is written as given, so a test can store 14 as "0x0E".
    ini.write("[Settings]\nScanPeriod=" + period.toLatin1() + "\n");
}

// With 1 March 1997 as the current day, these three fall due today, tomorrow and in three days,
// which places them inside or outside a short period.
const Event Dentist { QStringLiteral("Dentist"), day(1990, 3, 1) };
const Event Mum { QStringLiteral("Mum"), day(1960, 3, 2) };
const Event Wedding { QStringLiteral("Wedding"), day(1980, 3, 4) };

} // namespace

class TestSetupDialog : public QObject
{
    Q_OBJECT

private slots:
    // Another program's save reaches the open dialog: the list shows it with the pending edit on
    // top, and the entry the user selected stays selected.
    void anotherProgramsSaveReachesTheOpenDialog()
    {
        SetupFixture f;
        WriteDataFile({ { QStringLiteral("Bob"), day(1990, 5, 2) },
            { QStringLiteral("Dora"), day(1990, 5, 4) } });
        f.start();
        f.openSetUp();
        f.dateBox()->setText(QStringLiteral("03/05/1990"));
        f.input()->setText(QStringLiteral("Cora"));
        f.click("AddBtn");
        // Cora, added but not yet saved, already stands between Bob and Dora, so Dora is row 2.
        f.clickRow(2); // Dora
        QCOMPARE(f.dateBox()->text(), QStringLiteral("04/05/1990"));

        // A second store in this process plays the other program: it reads the file, adds Ann and
        // saves, without touching the dialog's own list.
        EventStore other;
        other.loadEvents();
        EventList list = other.events();
        list.Insert(QStringLiteral("Ann"), TavioItem(day(1990, 5, 1)));
        other.saveEvents(list);

        // The change arrives through the event loop, hence the waiting comparison. Ann comes first
        // in the order, which pushes the selected Dora from row 2 to row 3.
        QTRY_COMPARE(f.descriptions(), (QStringList { "Ann", "Bob", "Cora", "Dora" }));
        const QModelIndexList selected = f.list()->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.front().row(), 3);
        // Cora is still only in the dialog, so the list has to count as changed even after the
        // merge; OK then writes all four.
        QVERIFY(f.setUp().listChanged());
        f.click("OKBtn");
        EventList saved;
        LoadList(saved);
        QCOMPARE(saved.Count(), 4);
        QCOMPARE(f.recorder.texts(), QStringList());
    }

    // The dialog is made when first opened, holding what one made at start-up would hold by
    // then: the loaded events, and in its field the stored period as it follows it, which the
    // main window went by meanwhile. Its calendar is made when first opened in turn.
    void madeWhenFirstOpened_data()
    {
        QTest::addColumn<std::optional<int>>("stored");
        QTest::addColumn<int>("field");
        // The stored value is limited to the range 0 to 365 for the field: 400 becomes 365 and -3
        // becomes 0. With nothing stored the field shows 0.
        QTest::newRow("14 days") << std::optional<int>(14) << 14;
        QTest::newRow("none stored") << std::optional<int>() << 0;
        QTest::newRow("above 365") << std::optional<int>(400) << 365;
        QTest::newRow("below 0") << std::optional<int>(-3) << 0;
    }

    void madeWhenFirstOpened()
    {
        QFETCH(std::optional<int>, stored);
        QFETCH(int, field);
        SetupFixture f;
        WriteDataFile({ Dentist, Mum });
        if (stored) {
            SavePeriod(*stored);
        }
        {
            // A document that has not been loaded gives 1, a different value from those expected
            // after load(), so the second comparison proves that loading set the field. The block
            // ends the document before the windows start.
            EventDocument document;
            QCOMPARE(PeriodField(document), 1);
            document.load();
            QCOMPARE(PeriodField(document), field);
        }
        f.start();
        // This has to stand before openSetUp, after which the dialog exists. The caption below
        // shows that the main window knows the period without it.
        QVERIFY(!f.main().findChild<TSetUpFrm *>());
        QCOMPARE(f.main().windowTitle(), ReminderCaption(field));

        f.openSetUp();
        QCOMPARE(f.spin()->value(), field);
        QCOMPARE(f.descriptions(), (QStringList { Dentist.description, Mum.description }));
        QVERIFY(!f.setUp().findChild<TCalForm *>());
        QCOMPARE(f.main().windowTitle(), ReminderCaption(field));
        QCOMPARE(f.recorder.texts(), QStringList());
    }

    // Opens the dialog twice. The input line, selection, date and focus start afresh each time,
    // while the period typed before Cancel is still there the second time.
    void showingPreparesTheDialog()
    {
        SetupFixture f;
        WriteDataFile({ Dentist, Mum });
        SavePeriod(14);
        f.start();
        QCOMPARE(f.setUp().windowTitle(), QStringLiteral("Anniversary Setup"));
        f.openSetUp();
        QCOMPARE(QApplication::focusWidget(), f.input());
        QCOMPARE(f.input()->text(), QString());
        QCOMPARE(f.list()->selectionModel()->selectedRows().size(), 0);
        QCOMPARE(f.dateBox()->text(), QStringLiteral("01/03/1997"));
        QCOMPARE(f.spin()->text(), QStringLiteral("14"));
        QVERIFY(!f.setUp().periodChanged());
        QVERIFY(!f.setUp().listChanged());
        QCOMPARE(f.descriptions(), (QStringList { Dentist.description, Mum.description }));

        // Shown again, it starts afresh but keeps the list and the period.
        f.clickRow(1);
        f.input()->setText(QStringLiteral("left over"));
        f.typeIntoSpin(QStringLiteral("20"));
        f.click("CancelBtn");
        f.openSetUp();
        QCOMPARE(QApplication::focusWidget(), f.input());
        QCOMPARE(f.input()->text(), QString());
        QCOMPARE(f.list()->selectionModel()->selectedRows().size(), 0);
        QCOMPARE(f.dateBox()->text(), QStringLiteral("01/03/1997"));
        QCOMPARE(f.spin()->text(), QStringLiteral("20"));
        // Showing the dialog clears the mark for a changed period although the field still holds
        // the 20 typed earlier.
        QVERIFY(!f.setUp().periodChanged());
        QCOMPARE(f.recorder.texts(), QStringList());
    }

    // The stored column is empty where the entry is refused, and message is empty where it is
    // accepted; add() derives its other expectations from these two.
    void add_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("message");
        // Spaces and punctuation go from both ends only. The apostrophe here and the comma in the
        // next row are inside the text and stay.
        QTest::newRow("trimmed") << " Mum's birthday! "
                                 << "05/03/1990" << QStringList { "Mum's birthday" } << QString();
        QTest::newRow("inside untouched") << "...a, b!"
                                          << "5/3/90" << QStringList { "a, b" } << QString();
        QTest::newRow("only trim characters") << " ?! "
                                              << "05/03/1990" << QStringList() << NothingToAdd;
        QTest::newRow("empty") << ""
                               << "05/03/1990" << QStringList() << NothingToAdd;
        // Both inputs are wrong here and only the date is reported, which fixes the order of the
        // checks.
        QTest::newRow("invalid date before empty description")
            << ""
            << "31/02/1997" << QStringList() << InvalidDate;
        QTest::newRow("invalid date with a description")
            << "Wedding"
            << "5-3-1997" << QStringList() << InvalidDate;
    }

    // Presses Add once and checks both outcomes: an accepted entry is stored and empties the input
    // line, while a refused one leaves the list unmarked and gives one message.
    void add()
    {
        QFETCH(QString, description);
        QFETCH(QString, dateText);
        QFETCH(QStringList, stored);
        QFETCH(QString, message);
        SetupFixture f;
        f.start();
        f.openSetUp();
        f.enter(description, dateText);
        f.click("AddBtn");

        QCOMPARE(f.descriptions(), stored);
        QCOMPARE(f.setUp().listChanged(), !stored.isEmpty());
        QCOMPARE(f.recorder.texts(), message.isEmpty() ? QStringList() : QStringList { message });
        if (!message.isEmpty()) {
            // An unreadable date is a warning; having nothing to add is mere information.
            QCOMPARE(f.recorder.messages.front().kind,
                message == InvalidDate ? MessageKind::Warning : MessageKind::Information);
        }
        if (!stored.isEmpty()) {
            QCOMPARE(f.setUp().events().Item(0).GetDate(), TextToDate(dateText));
            QCOMPARE(f.input()->text(), QString());
        }
        // The date stays exactly as typed, so 5/3/90 is not rewritten to its long form, and the
        // focus returns to the description after success and refusal alike.
        QCOMPARE(f.dateBox()->text(), dateText);
        QCOMPARE(QApplication::focusWidget(), f.input());
    }

    // The order ignores case and files É with e. By character code the result would be Mum, Zoe,
    // adam, Émile.
    void addKeepsAlphabeticalOrder()
    {
        SetupFixture f;
        f.start();
        f.openSetUp();
        for (const char *description : { "Zoe", "adam", "Mum", "Émile" }) {
            f.enter(QString::fromUtf8(description), QStringLiteral("01/01/1990"));
            f.click("AddBtn");
        }
        const QStringList expected { "adam", "Émile", "Mum", "Zoe" };
        QCOMPARE(f.descriptions(), expected);
        // The list and the view's model are checked separately, since a right list with a wrongly
        // announced insertion would still display badly.
        QCOMPARE(f.list()->model()->index(1, 0).data().toString(), expected.at(1));
        QCOMPARE(f.list()->model()->rowCount(), 4);
    }

    // Selecting a row, by mouse or by arrow key, shows its date and leaves the input line alone;
    // only a double click copies the description. Neither counts as a change.
    void listClickAndDoubleClick()
    {
        SetupFixture f;
        WriteDataFile({ Dentist, Wedding });
        f.start();
        f.openSetUp();
        f.clickRow(1);
        QCOMPARE(f.dateBox()->text(), QStringLiteral("04/03/1980"));
        QCOMPARE(f.input()->text(), QString());
        QTest::keyClick(f.list(), Qt::Key_Up);
        QCOMPARE(f.dateBox()->text(), QStringLiteral("01/03/1990"));

        f.clickRow(1);
        const QRect rect = f.list()->visualRect(f.list()->model()->index(1, 0));
        QTest::mouseDClick(f.list()->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(f.input()->text(), Wedding.description);
        QVERIFY(!f.setUp().listChanged());
    }

    void tooltipsSayNextDateDaysAndYears()
    {
        SetupFixture f;
        WriteDataFile({ { QStringLiteral("Anna"), day(1960, 3, 4) },
            { QStringLiteral("Bob"), day(1990, 2, 28) },
            { QStringLiteral("Cleo"), day(YearUnknown, 12, 1) },
            { QStringLiteral("Dan"), day(1999, 6, 10) },
            { QStringLiteral("Eve"), day(1997, 3, 1) } });
        f.start();
        f.openSetUp();
        // Counted from 1 March 1997. Anna's day is 3 days off and 1997 less 1960 is 37 years.
        // Bob's was yesterday, so the next is in 364 days. Cleo has no known year and Dan's lies
        // ahead, so neither shows years; Eve's starts today and shows none either.
        const QStringList expected = { QStringLiteral("04/03/1997, in 3 days, 37 years"),
            QStringLiteral("28/02/1998, in 364 days, 8 years"),
            QStringLiteral("01/12/1997, in 275 days"), QStringLiteral("10/06/1999, in 831 days"),
            QStringLiteral("01/03/1997, today") };
        for (int row = 0; row < expected.size(); ++row) {
            const QModelIndex index = f.list()->model()->index(row, 0);
            QCOMPARE(index.data(Qt::ToolTipRole).toString(), expected[row]);
        }
        QCOMPARE(f.list()->model()->index(0, 0).data().toString(), QStringLiteral("Anna"));
        // An entry added in the dialog has its tooltip at once, before any save.
        f.enter(QStringLiteral("Fay"), QStringLiteral("02/03/1995"));
        f.click("AddBtn");
        // Fay sorts last, at row 5. Her date is one day off, which is worded as tomorrow, and 1997
        // less 1995 gives 2 years.
        QCOMPARE(f.list()->model()->index(5, 0).data(Qt::ToolTipRole).toString(),
            QStringLiteral("02/03/1997, tomorrow, 2 years"));
    }

    // An entry whose date cannot be placed in a year still shows its description; its tooltip is
    // an invalid variant rather than an empty or wrong text.
    void tooltipOfAnUnplaceableDateIsEmpty()
    {
        SetupFixture f;
        f.start();
        EventList events;
        events.Insert(QStringLiteral("Broken"), TavioItem(0));
        f.setUp().setEvents(events);
        QVERIFY(!f.list()->model()->index(0, 0).data(Qt::ToolTipRole).isValid());
        QCOMPARE(f.list()->model()->index(0, 0).data().toString(), QStringLiteral("Broken"));
    }

    void longDescriptionSurvivesDoubleClickAndReplace()
    {
        // Older files may hold descriptions longer than may be typed; taking one into the input
        // line must not cut it, and typing may shorten it but not lengthen it.
        const Event longOne { QString(40, u'x'), day(1990, 3, 1) };
        SetupFixture f;
        WriteDataFile({ longOne });
        f.start();
        f.openSetUp();
        f.clickRow(0);
        const QRect rect = f.list()->visualRect(f.list()->model()->index(0, 0));
        QTest::mouseDClick(f.list()->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(f.input()->text(), longOne.description);
        // Replacing the entry with its own text shows that the 40 characters pass through the
        // input line and back into the list uncut.
        f.click("ReplaceBtn");
        QCOMPARE(f.descriptions(), QStringList { longOne.description });

        f.clickRow(0);
        QTest::mouseDClick(f.list()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::keyClick(f.input(), Qt::Key_End);
        QTest::keyClick(f.input(), Qt::Key_A);
        QCOMPARE(f.input()->text(), longOne.description);
        // At 39 characters the text is still over the limit of 32, so backspace works but the next
        // key is refused: a long text can shrink, not grow back.
        QTest::keyClick(f.input(), Qt::Key_Backspace);
        QTest::keyClick(f.input(), Qt::Key_A);
        QCOMPARE(f.input()->text(), QString(39, u'x'));
        QTest::keyClicks(f.input(), QStringLiteral(" y"));
        QCOMPARE(f.input()->text(), QString(39, u'x'));

        // Typed anew, the usual limit holds.
        f.input()->selectAll();
        // The first key replaces the selected long text, after which the limit of 32 applies and
        // the last 8 of the 40 keys are refused.
        QTest::keyClicks(f.input(), QString(40, u'b'));
        QCOMPARE(f.input()->text(), QString(32, u'b'));
    }

    // With no row selected, Down goes to the first entry instead of passing over it; the second
    // press moves on as usual.
    void firstArrowKeySelectsFirstEntry()
    {
        SetupFixture f;
        WriteDataFile({ Dentist, Wedding });
        f.start();
        f.openSetUp();
        f.list()->setFocus();
        QTest::keyClick(f.list(), Qt::Key_Down);
        QCOMPARE(f.dateBox()->text(), QStringLiteral("01/03/1990"));
        QTest::keyClick(f.list(), Qt::Key_Down);
        QCOMPARE(f.dateBox()->text(), QStringLiteral("04/03/1980"));
    }

    void userCannotTakeTheSelectionAway()
    {
        SetupFixture f;
        WriteDataFile({ Dentist, Mum, Wedding });
        f.start();
        f.openSetUp();
        f.clickRow(1);
        const QRect rect = f.list()->visualRect(f.list()->model()->index(1, 0));
        // Three ways that could take a selection away: a click with Control on the selected row,
        // Control and Space, and a click on the empty area below the rows.
        QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, Qt::ControlModifier, rect.center());
        QTest::keyClick(f.list(), Qt::Key_Space, Qt::ControlModifier);
        QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, {},
            QPoint(rect.center().x(), f.list()->viewport()->height() - 2));

        // The entry the user picked is still the one Delete takes.
        f.click("DelBtn");
        QCOMPARE(f.recorder.texts(), QStringList());
        QCOMPARE(f.descriptions(), (QStringList { Dentist.description, Wedding.description }));
    }

    // Calls the handlers directly with no row selected, a state that clicking a row cannot give.
    // Guarded turns the error of each call into a message, hence the same text twice, and both
    // edit fields keep what they held.
    void listHandlersWithoutSelectionReport()
    {
        SetupFixture f;
        WriteDataFile({ Dentist });
        f.start();
        f.openSetUp();
        Guarded(&f.setUp(), [&] { f.setUp().TavioListClick(); });
        Guarded(&f.setUp(), [&] { f.setUp().TavioListDblClick(); });
        QCOMPARE(f.recorder.texts(), QStringList(2, QStringLiteral("List index out of bounds.")));
        QCOMPARE(f.dateBox()->text(), QStringLiteral("01/03/1997"));
        QCOMPARE(f.input()->text(), QString());
    }

    // First without a selection, where Delete only informs the user and leaves the list unmarked,
    // then with row 1, which removes Mum from the list and from the view.
    void deleteItem()
    {
        SetupFixture f;
        WriteDataFile({ Dentist, Mum, Wedding });
        f.start();
        f.openSetUp();
        f.click("DelBtn");
        QCOMPARE(f.recorder.texts(), QStringList { SelectToDelete });
        QCOMPARE(f.recorder.messages.front().kind, MessageKind::Information);
        QCOMPARE(f.descriptions().size(), 3);
        QVERIFY(!f.setUp().listChanged());

        f.clickRow(1);
        f.click("DelBtn");
        QCOMPARE(f.descriptions(), (QStringList { Dentist.description, Wedding.description }));
        QVERIFY(f.setUp().listChanged());
        QCOMPARE(f.list()->model()->rowCount(), 2);
    }

    // The rows fix the order of the checks: first the date, then the description, then the
    // selection. A row of -1 means that nothing is selected, and where several inputs are wrong
    // only the first failure is reported.
    void replaceRefused_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("message");
        QTest::newRow("invalid date") << 0 << "Silver wedding"
                                      << "32/03/2005" << InvalidDate;
        QTest::newRow("invalid date, nothing else") << -1 << ""
                                                    << "32/03/2005" << InvalidDate;
        QTest::newRow("no new item") << 0 << " ;; "
                                     << "14/06/2005" << EnterNewItem;
        QTest::newRow("no new item, no selection") << -1 << ""
                                                   << "14/06/2005" << EnterNewItem;
        QTest::newRow("no selection") << -1 << "Silver wedding"
                                      << "14/06/2005" << SelectToReplace;
    }

    void replaceRefused()
    {
        QFETCH(int, row);
        QFETCH(QString, description);
        QFETCH(QString, dateText);
        QFETCH(QString, message);
        SetupFixture f;
        WriteDataFile({ Dentist, Wedding });
        f.start();
        f.openSetUp();
        if (row >= 0) {
            f.clickRow(row);
        }
        // The texts go in after the click, because selecting a row puts that entry's date into the
        // date box and would overwrite the one under test.
        f.enter(description, dateText);
        f.click("ReplaceBtn");
        QCOMPARE(f.recorder.texts(), QStringList { message });
        QCOMPARE(f.descriptions(), (QStringList { Dentist.description, Wedding.description }));
        QVERIFY(!f.setUp().listChanged());
    }

    // Wedding is at row 2, after Dentist and Tea. Its replacement, Silver wedding, sorts before
    // Tea and so belongs at index 1, not in the place of the entry it replaces.
    void replaceTakesItsOwnSortedPlace()
    {
        SetupFixture f;
        WriteDataFile({ Dentist, Wedding, { QStringLiteral("Tea"), day(1990, 5, 5) } });
        f.start();
        f.openSetUp();
        f.clickRow(2);
        QCOMPARE(f.dateBox()->text(), QStringLiteral("04/03/1980"));
        f.enter(QStringLiteral("Silver wedding"), QStringLiteral("14/06/2005"));
        f.click("ReplaceBtn");
        QCOMPARE(f.recorder.texts(), QStringList());
        QCOMPARE(f.descriptions(), (QStringList { "Dentist", "Silver wedding", "Tea" }));
        QCOMPARE(f.setUp().events().Item(1).GetDate(), day(2005, 6, 14));
        QVERIFY(f.setUp().listChanged());
    }

    void inputLineTakesOnlyStorableText()
    {
        SetupFixture f;
        f.start();
        f.openSetUp();
        for (const QChar c : QString::fromUtf8("Zoë’s €5 ✓日")) {
            // Each event carries its own text, because keyClicks passes characters through
            // Latin-1, which has neither the euro sign nor the curly apostrophe.
            QTest::sendKeyEvent(QTest::Click, f.input(), Qt::Key(c.toUpper().unicode()), QString(c),
                Qt::NoModifier);
        }
        // The last two characters are refused one by one while the rest stays, including the space
        // typed before them.
        QCOMPARE(f.input()->text(), QString::fromUtf8("Zoë’s €5 "));
        f.input()->clear();
        QTest::keyClicks(f.input(), QString(40, u'a'));
        QCOMPARE(f.input()->text(), QString(32, u'a'));
    }

    // The text is what the field shows afterwards, the period is what the dialog takes from it,
    // and refused counts the keys answered with a beep. Text that is no integer, such as "+" or
    // "1.5", stays visible but counts as 0.
    void daySpinTyping_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("refused");
        QTest::newRow("in range") << "30"
                                  << "30" << 30 << 0;
        // In the dialog the limit applies while typing: 4 and 40 are in range, and the third key
        // makes 400, which becomes 365 at once.
        QTest::newRow("over the maximum") << "400"
                                          << "365" << 365 << 0;
        QTest::newRow("below the minimum") << "-5"
                                           << "0" << 0 << 0;
        QTest::newRow("letters") << "1a2"
                                 << "12" << 12 << 1;
        QTest::newRow("space and star") << " 7*"
                                        << "7" << 7 << 2;
        QTest::newRow("emptied") << "\b"
                                 << "" << 0 << 0;
        QTest::newRow("lone sign") << "+"
                                   << "+" << 0 << 0;
        QTest::newRow("signed") << "+9"
                                << "+9" << 9 << 0;
        QTest::newRow("decimal separator") << "1.5"
                                           << "1.5" << 0 << 0;
    }

    void daySpinTyping()
    {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, period);
        QFETCH(int, refused);
        SetupFixture f;
        SavePeriod(14);
        f.start();
        f.openSetUp();
        // Only beeps made by the typing count, so those made earlier are subtracted.
        const int beepsBefore = f.recorder.beeps;
        f.typeIntoSpin(keys);
        QCOMPARE(f.spin()->text(), text);
        QCOMPARE(f.setUp().period(), period);
        QCOMPARE(f.recorder.beeps - beepsBefore, refused);
        QVERIFY(f.setUp().periodChanged());
    }

    // The two keys together give one beep; neither changes the number or closes the dialog.
    void daySpinEnterAndEscape()
    {
        SetupFixture f;
        SavePeriod(14);
        f.start();
        f.openSetUp();
        const int beepsBefore = f.recorder.beeps;
        f.spin()->setFocus();
        QTest::keyClick(f.spin(), Qt::Key_Return);
        QTest::keyClick(f.spin(), Qt::Key_Escape);
        QCOMPARE(f.recorder.beeps - beepsBefore, 1);
        QVERIFY(f.setUp().isVisible());
        QCOMPARE(f.spin()->text(), QStringLiteral("14"));
    }

    // The same four steps by key and by button. At 0 and 365 a further step leaves the value where
    // it is and does not wrap round.
    void daySpinSteps_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("byMouse");
        QTest::addColumn<int>("period");
        for (const bool byMouse : { false, true }) {
            const char *way = byMouse ? "button" : "key";
            QTest::addRow("%s up", way) << 14 << true << byMouse << 15;
            QTest::addRow("%s down", way) << 14 << false << byMouse << 13;
            QTest::addRow("%s up at the maximum", way) << 365 << true << byMouse << 365;
            QTest::addRow("%s down at the minimum", way) << 0 << false << byMouse << 0;
        }
    }

    void daySpinSteps()
    {
        QFETCH(int, start);
        QFETCH(bool, up);
        QFETCH(bool, byMouse);
        QFETCH(int, period);
        SetupFixture f;
        SavePeriod(start);
        f.start();
        f.openSetUp();
        SpinEdit *spin = f.spin();
        if (byMouse) {
            // The arrows are not widgets of their own, so the style is asked where it draws them.
            // Both steps are marked as enabled in the option, and the click goes to the middle of
            // the rectangle returned.
            QStyleOptionSpinBox option;
            option.initFrom(spin);
            option.subControls = QStyle::SC_All;
            option.stepEnabled
                = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
            const QRect button = spin->style()->subControlRect(QStyle::CC_SpinBox, &option,
                up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, spin);
            QTest::mouseClick(spin, Qt::LeftButton, {}, button.center());
        } else {
            spin->setFocus();
            QTest::keyClick(spin, up ? Qt::Key_Up : Qt::Key_Down);
        }
        QCOMPARE(f.setUp().period(), period);
        QCOMPARE(spin->text(), QString::number(period));
    }

    // Asks the style for its two delays in milliseconds instead of holding a button down, so the
    // test does not depend on timing.
    void daySpinButtonsRepeatAfter400ThenEvery100()
    {
        SpinEdit spin(0, 365);
        QCOMPARE(
            spin.style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatThreshold, nullptr, &spin),
            400);
        QCOMPARE(
            spin.style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatRate, nullptr, &spin), 100);
    }

    void spinEditLimitsOnLeaving_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("above") << "400"
                               << "365";
        QTest::newRow("below") << "-7"
                               << "0";
        QTest::newRow("in range") << "42"
                                  << "42";
        // Not an integer: it reads as the minimum, which is in range, so the text stays.
        QTest::newRow("not an integer") << "4.2"
                                        << "4.2";
    }

    void spinEditLimitsOnLeaving()
    {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QWidget window;
        auto *spin = new SpinEdit(0, 365, &window);
        auto *other = new QLineEdit(&window);
        // Moved down so that the two fields do not lie on top of each other in the window, which
        // has no layout.
        other->move(0, 40);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy changes(spin, &SpinEdit::textChanged);
        spin->setFocus();
        QTest::keyClicks(spin, keys);
        // On its own the field leaves 400 or -7 as typed and announces one change per key;
        // limiting waits for the focus to leave.
        QCOMPARE(spin->text(), keys);
        QCOMPARE(changes.count(), keys.size());
        other->setFocus();
        QCOMPARE(spin->text(), text);
    }

    void okWritesOnlyWhatChanged_data()
    {
        QTest::addColumn<bool>("editList");
        QTest::addColumn<bool>("editPeriod");
        QTest::newRow("nothing changed") << false << false;
        QTest::newRow("list changed") << true << false;
        QTest::newRow("period changed") << false << true;
        QTest::newRow("both changed") << true << true;
    }

    void okWritesOnlyWhatChanged()
    {
        QFETCH(bool, editList);
        QFETCH(bool, editPeriod);
        SetupFixture f;
        // The value 0x0E reads as 14, so the program works normally, while a rewritten file would
        // hold other bytes even for the same period.
        WriteTellTaleFiles({ Dentist, Wedding }, QStringLiteral("0x0E"));
        const QByteArray dataBefore = FileBytes(QStringLiteral("tavio.dat"));
        const QByteArray iniBefore = FileBytes(SettingsFilePath());
        f.start();
        const QStringList before { "01/03/1997, Dentist", "04/03/1997, Wedding" };
        QCOMPARE(f.reminderRows(), before);

        f.openSetUp();
        if (editList) {
            f.enter(Mum.description, QStringLiteral("02/03/1960"));
            f.click("AddBtn");
        }
        if (editPeriod) {
            f.typeIntoSpin(QStringLiteral("3"));
        }
        f.click("OKBtn");

        QVERIFY(!f.setUp().isVisible());
        QCOMPARE(f.recorder.texts(), QStringList());
        // Each file's bytes must differ exactly when its own part was edited. An unnecessary
        // rewrite fails here just as a forgotten one does.
        QCOMPARE(FileBytes(QStringLiteral("tavio.dat")) != dataBefore, editList);
        QCOMPARE(FileBytes(SettingsFilePath()) != iniBefore, editPeriod);
        QCOMPARE(LoadPeriod(), editPeriod ? 3 : 14);
        EventList saved;
        LoadList(saved);
        QCOMPARE(saved.Count(), editList ? 3 : 2);
        QVERIFY(!f.setUp().listChanged());
        QVERIFY(!f.setUp().periodChanged());

        // Each due event once, even when both flags made it scan twice.
        QStringList after = before;
        if (editList) {
            // Mum is due on 2 March, between the other two rows. With both edits the last row then
            // goes as well, which leaves Dentist and Mum.
            after.insert(1, QStringLiteral("02/03/1997, Mum"));
        }
        if (editPeriod) {
            after.removeLast(); // 4 March is three days off, outside a period of 3
        }
        QCOMPARE(f.reminderRows(), after);
        QCOMPARE(f.main().windowTitle(),
            editPeriod ? QStringLiteral("Anniversaries: 3 days ahead")
                       : QStringLiteral("Anniversaries: 14 days ahead"));
    }

    // Cancel hides the dialog without undoing the edit. Neither the file nor the reminders change
    // until a later OK, which saves the entry left from the first time.
    void cancelKeepsEditsForTheNextOk()
    {
        SetupFixture f;
        WriteDataFile({ Dentist });
        SavePeriod(14);
        f.start();
        const QByteArray dataBefore = FileBytes(QStringLiteral("tavio.dat"));
        f.openSetUp();
        f.enter(Mum.description, QStringLiteral("02/03/1960"));
        f.click("AddBtn");
        f.click("CancelBtn");
        QVERIFY(!f.setUp().isVisible());
        QCOMPARE(FileBytes(QStringLiteral("tavio.dat")), dataBefore);
        QCOMPARE(f.reminderRows(), QStringList { "01/03/1997, Dentist" });
        QVERIFY(f.setUp().listChanged());

        f.openSetUp();
        QCOMPARE(f.descriptions(), (QStringList { "Dentist", "Mum" }));
        f.click("OKBtn");
        QVERIFY(!f.setUp().isVisible());
        EventList saved;
        LoadList(saved);
        QCOMPARE(saved.Count(), 2);
        QCOMPARE(f.reminderRows(), (QStringList { "01/03/1997, Dentist", "02/03/1997, Mum" }));
    }

    // Closing the window acts as Cancel does: both edits remain in the dialog. Quitting then drops
    // them, and since neither file existed before, their absence shows that nothing was written.
    void closeButtonCancelsAndQuitSavesNothing()
    {
        SetupFixture f;
        f.start();
        f.openSetUp();
        f.enter(Mum.description, QStringLiteral("02/03/1960"));
        f.click("AddBtn");
        f.typeIntoSpin(QStringLiteral("30"));
        f.setUp().close();
        QVERIFY(!f.setUp().isVisible());
        QVERIFY(f.setUp().listChanged());
        QCOMPARE(f.spin()->text(), QStringLiteral("30"));

        f.main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.main()));
        f.child<QPushButton>(f.main(), "QuitBtn")->click();
        QVERIFY(!f.main().isVisible());
        QVERIFY(!QFile::exists(QStringLiteral("tavio.dat")));
        QVERIFY(!QFile::exists(SettingsFilePath()));
    }

    void enterAndEscapePressNothing_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        for (const char *name : { "InputLine", "AddBtn", "OKBtn", "CancelBtn", "TavioList" }) {
            QTest::addRow("Enter in %s", name) << name << int(Qt::Key_Return);
            QTest::addRow("Escape in %s", name) << name << int(Qt::Key_Escape);
        }
    }

    void enterAndEscapePressNothing()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        SetupFixture f;
        f.start();
        f.openSetUp();
        // A complete valid entry is waiting, so an Add pressed by the key would put Tea in the
        // list, and an OK would hide the dialog.
        f.enter(QStringLiteral("Tea"), QStringLiteral("01/01/1990"));
        auto *target = f.setUp().findChild<QWidget *>(focus);
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
        QVERIFY(f.setUp().isVisible());
        QCOMPARE(f.descriptions(), QStringList());
        QCOMPARE(f.recorder.texts(), QStringList());
        QVERIFY(!QFile::exists(QStringLiteral("tavio.dat")));
    }

    void calendarButtonShowsTheCalendar()
    {
        SetupFixture f;
        f.start();
        f.openSetUp();
        bool shown = false;
        // Has to be arranged before the click, since the modal loop started by the click does not
        // return until the calendar is closed. If no modal window appears, shown stays false.
        WhenModal([&](QWidget *modal) {
            shown = modal == &f.windows->calForm();
            modal->close();
        });
        f.click("CalendarBtn");
        QVERIFY(shown);
        QVERIFY(f.setUp().isVisible());
    }

    // Another program (a second window, an import) saves while this dialog is open: OK keeps
    // both sides' changes, shows the merged list and says so.
    void okKeepsChangesMadeElsewhere()
    {
        SetupFixture f;
        WriteDataFile({ Dentist });
        SavePeriod(14);
        f.start();
        f.openSetUp();
        // Runs in a separate process, so the dialog's program learns of the saves only through the
        // files. It adds an entry and stores a period of 20.
        const std::optional<QByteArray> other = runInChild([] {
            EventList list;
            LoadList(list);
            list.Insert(QStringLiteral("From elsewhere"), TavioItem(day(1990, 3, 2)));
            SaveList(list, QStringLiteral("tavio.dat"));
            SavePeriod(20);
            return QByteArray("saved");
        });
        // Ends the test here if the child did not get through its saves.
        QCOMPARE(other, std::optional(QByteArray("saved")));

        f.enter(QStringLiteral("From here"), QStringLiteral("03/03/1990"));
        f.click("AddBtn");
        // Typing the same 14 again still marks the period as changed, so OK has to settle it
        // against the stored 20; the stored value wins and the field follows it.
        f.typeIntoSpin(QStringLiteral("14"));
        f.click("OKBtn");

        QCOMPARE(f.recorder.texts(),
            (QStringList { QStringLiteral("Another program changed the data file since it was "
                                          "read. Its changes were kept together with yours."),
                QStringLiteral("Another program changed the warning period since it was read. "
                               "Its value, 20 days, was kept.") }));
        QVERIFY(!f.setUp().isVisible());
        QCOMPARE(f.descriptions(), (QStringList { "Dentist", "From elsewhere", "From here" }));
        QCOMPARE(f.setUp().period(), 20);
        QCOMPARE(LoadPeriod(), 20);
        // The reminders show the merged list under the kept period, including the entry that was
        // never typed here.
        QCOMPARE(f.reminderRows(),
            (QStringList {
                "01/03/1997, Dentist", "02/03/1997, From elsewhere", "03/03/1997, From here" }));
        EventList saved;
        LoadList(saved);
        QCOMPARE(saved.Count(), 3);
    }

    void okAfterAnIncompleteLoadKeepsTheFile()
    {
        SetupFixture f;
        WriteDataFile({ Dentist });
        QFile file(QStringLiteral("tavio.dat"));
        QVERIFY(file.open(QIODevice::Append));
        // Ten bytes are too few for a record of 264, so loading reads Dentist and then reports the
        // end of the file.
        file.write(QByteArray(10, 'x'));
        file.close();
        const QByteArray before = FileBytes(QStringLiteral("tavio.dat"));
        f.start();
        QCOMPARE(f.recorder.texts(), QStringList { QStringLiteral("Read beyond end of file.") });
        f.openSetUp();
        f.enter(QStringLiteral("Added"), QStringLiteral("03/03/1990"));
        f.click("AddBtn");
        f.click("OKBtn");

        const QStringList backups
            = QDir(f.workspace.path()).entryList({ QStringLiteral("tavio.dat.backup-*") });
        QCOMPARE(backups.size(), 1);
        // The copy must equal the damaged file byte for byte, stray bytes included, since the save
        // that follows does not keep them.
        QCOMPARE(FileBytes(backups[0]), before);
        QCOMPARE(f.recorder.texts().size(), 2);
        QCOMPARE(f.recorder.messages[1].kind, MessageKind::Information);
        QCOMPARE(f.recorder.texts()[1],
            QStringLiteral("The data file was not read completely when the program started. "
                           "Before saving, it was kept as %1.")
                .arg(QDir::toNativeSeparators(f.workspace.filePath(backups[0]))));
        // Two whole records, Dentist and the added entry, without the ten stray bytes.
        QCOMPARE(FileBytes(QStringLiteral("tavio.dat")).size(), 2 * 264);
    }

    void failedSaveKeepsTheDialogOpen_data()
    {
        QTest::addColumn<bool>("dataFileFull");
        QTest::addColumn<SizeSignal>("sizeSignal");
        QTest::newRow("data file full") << true << SizeSignal::Ignored;
        // The save itself keeps clear of the signal, wherever the program is started from.
        QTest::newRow("data file full, size signal at its default") << true << SizeSignal::Default;
        QTest::newRow("settings unwritable") << false << SizeSignal::Ignored;
    }

    // Makes either the data file or the settings impossible to write, presses OK and checks that
    // one error appears, the dialog stays open, and both files and the reminders are as before.
    void failedSaveKeepsTheDialogOpen()
    {
        QFETCH(bool, dataFileFull);
        QFETCH(SizeSignal, sizeSignal);
        SetupFixture f;
        WriteDataFile({ Dentist });
        SavePeriod(14);
        f.start();
        const QByteArray dataBefore = FileBytes(QStringLiteral("tavio.dat"));
        const QString iniPath = SettingsFilePath();
        const QByteArray iniBefore = FileBytes(iniPath);
        f.openSetUp();

        QString expected;
        std::optional<ScopedFileSizeLimit> limit;
        std::optional<ScopedEnv> config;
        if (dataFileFull) {
            for (const char *description : { "Ann", "Bob", "Cy", "Di" }) {
                f.enter(QString::fromLatin1(description), QStringLiteral("01/01/1990"));
                f.click("AddBtn");
            }
            // With Dentist there are five records, 1320 bytes, against a limit of 792, so the save
            // cannot be completed. The limit is set only after the edits, just before OK.
            limit.emplace(3 * 264, sizeSignal);
            QVERIFY(limit->isSet());
            expected = QStringLiteral("Disk full.");
        } else {
            f.typeIntoSpin(QStringLiteral("20"));
            // The configuration directory cannot be made: a file is in its way.
            QFile blocker(f.workspace.filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            config.emplace("XDG_CONFIG_HOME", blocker.fileName().toLocal8Bit());
            // The path is asked for again after the environment has changed, because the message
            // names the new place; iniPath still names the original file for the later comparison.
            expected = QStringLiteral("Unable to write to %1.").arg(SettingsFilePath());
        }
        f.click("OKBtn");
        // Both obstacles are removed before the checks, so that they affect nothing but the save.
        limit.reset();
        config.reset();

        QCOMPARE(f.recorder.texts(), QStringList { expected });
        QCOMPARE(f.recorder.messages.front().kind, MessageKind::Error);
        QVERIFY(f.setUp().isVisible());
        // The part that failed keeps its mark, so the edit is not lost and a later OK can try it
        // again.
        QCOMPARE(f.setUp().listChanged(), dataFileFull);
        QCOMPARE(f.setUp().periodChanged(), !dataFileFull);
        QCOMPARE(FileBytes(QStringLiteral("tavio.dat")), dataBefore);
        QCOMPARE(FileBytes(iniPath), iniBefore);
        QCOMPARE(f.reminderRows(), QStringList { "01/03/1997, Dentist" });
    }
};

// Widgets need a full QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestSetupDialog)
#include "tst_setupdialog.moc"
