/*
 * Checks the reminder texts, the day distance, the scan that picks due events and the exact order
 * the sort leaves. Long lists are compared entry by entry with plain one-at-a-time versions
 * written here, so that sharing work among threads cannot change a result unnoticed. Today is
 * either pinned or passed in, and the random generators have fixed seeds, so a failure repeats on
 * the next run. One test repeats the long work in a child process that cannot start threads and
 * compares digests of the two runs.
 */
#include "core/dates.h"
#include "core/errors.h"
#include "core/events.h"
#include "core/reminders.h"
#include "support/ChildProcess.h"
#include "support/Days.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <system_error>
#include <thread>

using namespace tavio;
using tavio::test::day;
using tavio::test::ScopedDateSettings;

namespace {

QStringList texts(const ReminderList &reminders)
{
    QStringList result;
    for (int i = 0; i < reminders.Count(); ++i) {
        result.append(reminders.Text(i));
    }
    return result;
}

// Reminders named by letter, dated by the given day numbers.
ReminderList remindersDated(const QList<double> &dates)
{
    ReminderList reminders;
    for (qsizetype i = 0; i < dates.size(); ++i) {
        // Index 0 becomes "A" and index 3 "D", so an expected order can be written as a word such
        // as "CBDA". This stays readable up to 26 dates.
        reminders.Append(QString(QChar(char16_t(u'A' + i))), TavioItem(dates[i]));
    }
    return reminders;
}

struct Event
{
    QString description;
    DayNumber date;
};

EventList eventsOf(const QList<Event> &events)
{
    EventList list;
    for (const Event &event : events) {
        // The list keeps its events in name order, so the order of the argument does not decide
        // the order of the scan.
        list.Insert(event.description, TavioItem(event.date));
    }
    return list;
}

// Events "e000000", "e000001", ... in that order, dated by `dateOf(i)`: long enough for the scan
// to run in parts.
EventList longList(int count, const std::function<DayNumber(int)> &dateOf)
{
    std::vector<EventEntry> entries;
    for (int i = 0; i < count; ++i) {
        // The number is padded to six digits so that name order is index order: without it "e10"
        // would sort before "e2". `dateOf` is called once for each index, in rising order, which
        // keeps a seeded generator's dates repeatable.
        entries.push_back(
            { QStringLiteral("e%1").arg(i, 6, 10, QChar(u'0')), TavioItem(dateOf(i)) });
    }
    EventList list;
    list.InsertAll(std::move(entries));
    return list;
}

// What the scan appends for events [0, end), each on its own, in list order.
ReminderList dueOneByOne(const EventList &events, int end, int period, DayNumber today)
{
    ReminderList due;
    // `end` is exclusive. Passing the index of a bad event gives just what a scan lists before
    // reaching it.
    for (int i = 0; i < end; ++i) {
        const DayNumber stored = events.Item(i).GetDate();
        const DayNumber next = NextOccurrence(stored, today);
        // The comparison is strict: a period of 10 takes distances up to 9, and a period of 0
        // takes not even today.
        if (DayDistance(today, next) < period) {
            // The entry is dated by the next occurrence, by which it is sorted, and carries the
            // stored date beside it.
            due.Append(DateToText(next) + QStringLiteral(", "), events.Description(i),
                TavioItem(next), stored);
        }
    }
    return due;
}

void compareEntries(const ReminderList &actual, const ReminderList &expected)
{
    // The counts come first so that the loop cannot run past the end of `expected`. A failed
    // QCOMPARE returns from this helper only and not from the test, so callers make it their last
    // step.
    QCOMPARE(actual.Count(), expected.Count());
    for (int i = 0; i < actual.Count(); ++i) {
        QCOMPARE(actual.Text(i), expected.Text(i));
        QCOMPARE(actual.Item(i).GetDate(), expected.Item(i).GetDate());
        QCOMPARE(actual.EventDate(i), expected.EventDate(i));
    }
}

// Makes every thread this process starts from now on fail to start, as when the system has no
// more to give: clone3, which glibc starts threads with, fails with EAGAIN. False where the
// filter cannot be installed.
bool refuseNewThreads()
{
#if defined(__x86_64__)
    // The two numbers at the end of each jump say how many instructions to skip when it matches
    // and when it does not. System call numbers differ between architectures, so the architecture
    // is compared first and any other one is allowed through. Then clone3 falls to the errno
    // return, while other calls skip over it to the last line. EAGAIN is used because glibc passes
    // it on as a failure, whereas ENOSYS would make it try the older clone call.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EAGAIN & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    // The length field is an unsigned short, and braces do not allow the narrowing without a cast.
    sock_fprog program { static_cast<unsigned short>(std::size(filter)), filter };
    // The order matters: an unprivileged process may install a filter only after giving up new
    // privileges. Neither step can be undone, so this belongs in a process that is about to end.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    // On other architectures nothing is installed, and the caller skips its test.
    return false;
#endif
}

bool threadsStart()
{
    try {
        // The constructor throws when no thread can be started. The join is needed because
        // destroying a thread that is still joinable ends the process.
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

// A digest of what the long paths give: a scan of 60,000 events, the order of 65,537 dates and
// a sorted list of 30,000 entries in random order, each long enough to be shared out.
QByteArray longWorkDigest()
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // One generator feeds all three parts in turn, so adding, removing or moving a draw changes
    // everything after it. Both runs being compared go through this same code, so no digest has to
    // be written down.
    QRandomGenerator random(2024);
    const EventList events
        = longList(60000, [&random](int) { return day(1950, 1, 1) + random.bounded(800); });
    // The 800 possible days run from 1 January 1950 to 10 March 1952, so 29 February 1952 is among
    // them, and 60,000 events give many equal dates.
    ReminderList reminders;
    ScanReminders(events, reminders, 365, day(1997, 3, 1));
    for (int i = 0; i < reminders.Count(); ++i) {
        // The separator keeps entry boundaries in the digest: without one, "1" then "23" would
        // hash like "12" then "3".
        digest.addData(reminders.Text(i).toUtf8() + '\n');
    }
    std::vector<DayNumber> dates;
    for (int i = 0; i < 65537; ++i) {
        // With 300 values for 65,537 dates, about 218 share each one, so the digest depends
        // heavily on how ties are ordered.
        dates.push_back(random.bounded(300));
    }
    for (const std::size_t position : ReminderOrder(dates)) {
        digest.addData(QByteArray::number(qulonglong(position)) + ' ');
    }
    std::vector<EventEntry> shuffled;
    for (int i = 0; i < 30000; ++i) {
        // About six entries share each name. The date is the entry's index, which tells them
        // apart, so the order among equal names counts too.
        shuffled.push_back(
            { QStringLiteral("Entry %1").arg(random.bounded(5000)), TavioItem(double(i)) });
    }
    EventList sorted(QLocale(QLocale::English, QLocale::UnitedKingdom));
    sorted.InsertAll(std::move(shuffled));
    for (int i = 0; i < sorted.Count(); ++i) {
        digest.addData(sorted.Description(i).toUtf8() + ' '
            + QByteArray::number(sorted.Item(i).GetDate()) + '\n');
    }
    return digest.result().toHex();
}

} // namespace

// Lets QList<double> be a column type for addColumn and QFETCH.
Q_DECLARE_METATYPE(QList<double>)

class TestReminders : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test takes the rows for a test from the slot of the same name ending in _data and runs
    // the test once for each row.
    void caption_data();
    void caption();
    void daysToEventText_data();
    void daysToEventText();
    void dayDistance_data();
    void dayDistance();

    void listedWithinPeriod_data();
    void listedWithinPeriod();
    void sortedByDateNotByName();
    void entriesKeepDescriptionAndStoredDate();
    void emptyListStillGivesCaption();
    void appendsWithoutClearing();
    void scanStopsAtBadDate();
    void longListScansAsOneByOne_data();
    void longListScansAsOneByOne();
    void longListScanStopsAtBadDate_data();
    void longListScanStopsAtBadDate();
    void withoutThreadsAsWithThem();
    void farFutureIsNeverDue();

    void shellSortOrder_data();
    void shellSortOrder();
    void shellSortSortsAnything();
    void shellSortMatchesExchanges_data();
    void shellSortMatchesExchanges();
    void indexOutOfBounds();
};

void TestReminders::caption_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("caption");
    // From zero down the caption has no number. One day still reads "1 days".
    QTest::newRow("negative") << -1 << "Anniversary Reminder";
    QTest::newRow("zero") << 0 << "Anniversary Reminder";
    QTest::newRow("one") << 1 << "Anniversaries: 1 days ahead";
    QTest::newRow("fourteen") << 14 << "Anniversaries: 14 days ahead";
    QTest::newRow("maximum") << 365 << "Anniversaries: 365 days ahead";
}

void TestReminders::caption()
{
    QFETCH(int, period);
    QFETCH(QString, caption);
    QCOMPARE(ReminderCaption(period), caption);
}

void TestReminders::daysToEventText_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("text");
    QTest::newRow("today") << 0 << "Today";
    QTest::newRow("tomorrow") << 1 << "Tomorrow";
    QTest::newRow("two") << 2 << "2 days to event";
    QTest::newRow("twelve") << 12 << "12 days to event";
    // Only 0 and 1 have words of their own; other numbers are printed with their sign. The int
    // minimum has no positive counterpart, so its text cannot come from negating it.
    QTest::newRow("negative") << -1 << "-1 days to event";
    QTest::newRow("int min") << std::numeric_limits<int>::min() << "-2147483648 days to event";
}

void TestReminders::daysToEventText()
{
    QFETCH(int, days);
    QFETCH(QString, text);
    QCOMPARE(DaysToEventText(days), text);
}

void TestReminders::dayDistance_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("distance");

    // The rows together fix the rule: `to` minus `from`, rounded to the nearest whole day with
    // halves going to the even one, then held within the range of int.
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const double today = day(1997, 3, 1);
    QTest::newRow("same day") << today << today << 0;
    QTest::newRow("ahead") << today << day(1997, 3, 5) << 4;
    QTest::newRow("behind") << today << day(1997, 2, 28) << -1;
    QTest::newRow("a year") << today << day(1998, 3, 1) << 365;
    QTest::newRow("half to even below") << 0.0 << 0.5 << 0;
    QTest::newRow("half to even above") << 0.0 << 1.5 << 2;
    // Rounding halves up would give 3 here and 1 for the 0.5 row.
    QTest::newRow("two and a half") << 0.0 << 2.5 << 2;
    QTest::newRow("negative half") << 0.0 << -0.5 << 0;
    QTest::newRow("negative one and a half") << 0.0 << -1.5 << -2;
    QTest::newRow("just over half") << 0.0 << 0.5000001 << 1;
    QTest::newRow("just under half") << 0.0 << 0.4999999 << 0;
    QTest::newRow("int max") << 0.0 << 2147483647.0 << std::numeric_limits<int>::max();
    // 2147483647.5 lies between an odd and an even number and rounds to the even 2147483648, one
    // more than int can hold, so the result is held at the maximum.
    QTest::newRow("int max rounds up out of range")
        << 0.0 << 2147483647.5 << std::numeric_limits<int>::max();
    QTest::newRow("beyond int max") << 0.0 << 1e300 << std::numeric_limits<int>::max();
    QTest::newRow("int min") << 0.0 << -2147483648.0 << std::numeric_limits<int>::min();
    // Here the even neighbour is -2147483648 itself, which still fits.
    QTest::newRow("int min half to even")
        << 0.0 << -2147483648.5 << std::numeric_limits<int>::min();
    QTest::newRow("beyond int min") << 1e300 << -1e300 << std::numeric_limits<int>::min();
    QTest::newRow("infinity") << today << inf << std::numeric_limits<int>::max();
    QTest::newRow("minus infinity") << today << -inf << std::numeric_limits<int>::min();
    // NaN counts as farthest away, so the test "distance less than period" cannot take it for due.
    QTest::newRow("NaN") << today << nan << std::numeric_limits<int>::max();
    // The difference of two equal infinities is NaN, so the result is the maximum and not 0.
    QTest::newRow("infinity minus infinity") << inf << inf << std::numeric_limits<int>::max();
}

void TestReminders::dayDistance()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, distance);
    QCOMPARE(DayDistance(from, to), distance);
}

void TestReminders::listedWithinPeriod_data()
{
    QTest::addColumn<double>("eventDate");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("listed"); // empty: not listed

    // Today is 1 March 1997 throughout.
    QTest::newRow("recurs within ten days") << day(1960, 3, 5) << 10 << "05/03/1997, E";
    // 11 March is 10 days after 1 March, and 10 is not less than 10. The next row, at 9 days, is
    // listed.
    QTest::newRow("recurs on the tenth day") << day(1990, 3, 11) << 10 << "";
    QTest::newRow("recurs on the ninth day") << day(1990, 3, 10) << 10 << "10/03/1997, E";
    QTest::newRow("passed yesterday") << day(1990, 2, 28) << 10 << "";
    // The date passed yesterday, so it comes round on 28 February 1998, 364 days ahead. A period
    // of 365 therefore reaches every day of the year to come.
    QTest::newRow("passed yesterday, full year") << day(1990, 2, 28) << 365 << "28/02/1998, E";
    QTest::newRow("today, period zero") << day(1990, 3, 1) << 0 << "";
    QTest::newRow("today, period one") << day(1990, 3, 1) << 1 << "01/03/1997, E";
    QTest::newRow("tomorrow, period one") << day(1990, 3, 2) << 1 << "";
    QTest::newRow("six days, period seven") << day(1990, 3, 7) << 7 << "07/03/1997, E";
    QTest::newRow("seven days, period seven") << day(1990, 3, 8) << 7 << "";
    QTest::newRow("future within the period") << day(1997, 3, 4) << 10 << "04/03/1997, E";
    // A first date still ahead is not moved back into the current year: 4 March 1999 is 733 days
    // away, although 4 March 1997 would be only 3.
    QTest::newRow("future beyond the period") << day(1999, 3, 4) << 365 << "";
    QTest::newRow("negative period") << day(1990, 3, 1) << -5 << "";
    // 1998 has no 29 February, so the event falls on the 28th, 364 days ahead.
    QTest::newRow("29 February in a common year") << day(1996, 2, 29) << 366 << "28/02/1998, E";
}

void TestReminders::listedWithinPeriod()
{
    QFETCH(double, eventDate);
    QFETCH(int, period);
    QFETCH(QString, listed);
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    const FixedToday today(day(1997, 3, 1));
    const EventList events = eventsOf({ { QStringLiteral("E"), eventDate } });
    ReminderList reminders;

    // The caption depends on the period alone and comes back whether or not anything was listed.
    QCOMPARE(RebuildReminders(events, reminders, period, Today()), ReminderCaption(period));
    QCOMPARE(texts(reminders), listed.isEmpty() ? QStringList {} : QStringList { listed });
    if (!listed.isEmpty()) {
        // The reminder carries the next occurrence, not the stored date.
        QCOMPARE(reminders.Item(0).GetDate(), TextToDate(listed.left(10)));
    }
}

void TestReminders::sortedByDateNotByName()
{
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    const FixedToday today(day(1997, 3, 1));
    // Entered as 20, 2, 10 March; their names sort them 10, 20, 2.
    const EventList events = eventsOf({ { QStringLiteral("b twentieth"), day(1970, 3, 20) },
        { QStringLiteral("c second"), day(1980, 3, 2) },
        { QStringLiteral("a tenth"), day(1990, 3, 10) } });
    ReminderList reminders;
    // The three events are 19, 1 and 9 days ahead, so a period of 30 takes them all and only their
    // order is in question.
    RebuildReminders(events, reminders, 30, Today());
    QCOMPARE(texts(reminders),
        (QStringList { "02/03/1997, c second", "10/03/1997, a tenth", "20/03/1997, b twentieth" }));
}

void TestReminders::entriesKeepDescriptionAndStoredDate()
{
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    const FixedToday today(day(1997, 3, 1));
    // The sort moves every entry; each keeps its own event's description and stored date.
    const EventList events = eventsOf({ { QStringLiteral("b twentieth"), day(1970, 3, 20) },
        { QStringLiteral("c second"), day(1980, 3, 2) },
        { QStringLiteral("a tenth"), day(1990, 3, 10) } });
    ReminderList reminders;
    RebuildReminders(events, reminders, 30, Today());
    QCOMPARE(reminders.Count(), 3);
    QCOMPARE(reminders.Description(0), QStringLiteral("c second"));
    QCOMPARE(reminders.EventDate(0), day(1980, 3, 2));
    QCOMPARE(reminders.Description(1), QStringLiteral("a tenth"));
    QCOMPARE(reminders.EventDate(1), day(1990, 3, 10));
    QCOMPARE(reminders.Description(2), QStringLiteral("b twentieth"));
    QCOMPARE(reminders.EventDate(2), day(1970, 3, 20));

    // An entry appended as one text has no description, and its own date as the stored one.
    reminders.Append(QStringLiteral("whole text"), TavioItem(day(1997, 4, 1)));
    QCOMPARE(reminders.Description(3), QString());
    QCOMPARE(reminders.EventDate(3), day(1997, 4, 1));
}

void TestReminders::emptyListStillGivesCaption()
{
    const FixedToday today(day(1997, 3, 1));
    ReminderList reminders;
    QCOMPARE(RebuildReminders(EventList(), reminders, 14, Today()),
        QStringLiteral("Anniversaries: 14 days ahead"));
    QCOMPARE(reminders.Count(), 0);
}

void TestReminders::appendsWithoutClearing()
{
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    const FixedToday today(day(1997, 3, 1));
    const EventList events = eventsOf(
        { { QStringLiteral("x"), day(1990, 3, 2) }, { QStringLiteral("y"), day(1990, 3, 1) } });
    ReminderList reminders;
    RebuildReminders(events, reminders, 10, Today());
    // The second call adds y and x after the first pair and then sorts the whole list, so the
    // pairs come out interleaved. A caller who wants a fresh list has to clear it first.
    RebuildReminders(events, reminders, 10, Today());
    QCOMPARE(texts(reminders),
        (QStringList { "01/03/1997, y", "01/03/1997, y", "02/03/1997, x", "02/03/1997, x" }));
}

void TestReminders::scanStopsAtBadDate()
{
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    const FixedToday today(day(1997, 3, 1));
    // In name order: a (10 March), b (5 March), c (undecodable), d (2 March).
    const EventList events = eventsOf(
        { { QStringLiteral("a"), day(1990, 3, 10) }, { QStringLiteral("b"), day(1990, 3, 5) },
            { QStringLiteral("c"), std::numeric_limits<double>::quiet_NaN() },
            { QStringLiteral("d"), day(1990, 3, 2) } });
    ReminderList reminders;
    // Event d is due but is not reached, because the exception leaves the scan at c and the sort
    // comes only after the scan.
    QVERIFY_THROWS_EXCEPTION(EConvertError, RebuildReminders(events, reminders, 30, Today()));
    // What came before the bad event stays, in scan order: the list was not sorted.
    QCOMPARE(texts(reminders), (QStringList { "10/03/1997, a", "05/03/1997, b" }));
}

void TestReminders::longListScansAsOneByOne_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("period");
    QTest::addColumn<double>("timeOfDay");
    QTest::newRow("a year") << 60000 << 365 << 0.0;
    QTest::newRow("a month") << 60000 << 30 << 0.0;
    QTest::newRow("today only") << 60000 << 1 << 0.0;
    QTest::newRow("none") << 60000 << 0 << 0.0;
    QTest::newRow("shorter than a part") << 19999 << 365 << 0.0;
    // An entry already there at a time of day, which the scan's own never have.
    QTest::newRow("time of day") << 60000 << 365 << 0.75;
}

void TestReminders::longListScansAsOneByOne()
{
    QFETCH(int, count);
    QFETCH(int, period);
    QFETCH(double, timeOfDay);
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    const DayNumber today = day(1997, 3, 1);
    // Few distinct days, so that the order of equal dates is the sort's, and 29 February.
    QRandomGenerator random(1997);
    // About one event in ten falls on 29 February; the rest share the 400 days from 1 January 1950
    // to 4 February 1951, so a day has well over a hundred events.
    const EventList events = longList(count, [&random](int) {
        return random.bounded(10) == 0 ? day(1996, 2, 29) : day(1950, 1, 1) + random.bounded(400);
    });
    // With 0.75 the entry stands at 18:00 on 5 March, after that day's events. With 0.0 it ties
    // with them.
    const TavioItem already(day(1997, 3, 5) + timeOfDay);
    QVERIFY(ScansWithoutFailure(events));
    ReminderList reminders;
    // Added before the scan to show that the sort covers entries already in the list. It must
    // stand first in `expected` too, since the order of equal dates depends on where they start.
    reminders.Append(QStringLiteral("already there"), already);
    ScanReminders(events, reminders, period, today);

    ReminderList expected;
    expected.Append(QStringLiteral("already there"), already);
    expected.Append(dueOneByOne(events, events.Count(), period, today));
    // ScanReminders sorts when it finishes, whereas the one-by-one helper only appends, so the
    // sort is done here.
    SortReminders(expected);
    compareEntries(reminders, expected);
}

void TestReminders::longListScanStopsAtBadDate_data()
{
    QTest::addColumn<int>("bad");
    // `bad` is the index of the one undecodable event: at 0 nothing may be listed before it, at
    // 59999 everything else has been scanned.
    QTest::newRow("first event") << 0;
    QTest::newRow("early") << 100;
    QTest::newRow("middle") << 30001;
    QTest::newRow("late") << 58000;
    QTest::newRow("last event") << 59999;
}

void TestReminders::longListScanStopsAtBadDate()
{
    QFETCH(int, bad);
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    const DayNumber today = day(1997, 3, 1);
    // The other dates run through 700 days again and again, so scan order differs from date order
    // and a list that had been sorted by mistake would show.
    const EventList events = longList(60000, [bad](int i) {
        return i == bad ? std::numeric_limits<double>::quiet_NaN() : day(1960, 1, 1) + i % 700;
    });
    // The check made in advance must agree with the scan, which throws on this same list.
    QVERIFY(!ScansWithoutFailure(events));
    ReminderList reminders;
    // Parts beyond the bad event may hold due reminders, but none of them may reach the list.
    QVERIFY_THROWS_EXCEPTION(EConvertError, ScanReminders(events, reminders, 365, today));
    // As a scan in one piece: what came before the bad event, in list order, unsorted.
    compareEntries(reminders, dueOneByOne(events, bad, 365, today));
}

void TestReminders::withoutThreadsAsWithThem()
{
    // Where no thread can be started, each part is done on the calling thread, with the same
    // result.
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    // The reference run, with threads allowed. The filter goes into the child because it would
    // stay in force for every later test here.
    const QByteArray withThreads = longWorkDigest();
    const std::optional<QByteArray> withoutThreads = test::runInChild([] {
        if (!refuseNewThreads()) {
            return QByteArray("no filter");
        }
        // Proves that the filter works. Otherwise both digests could come from threaded runs and
        // match without testing anything.
        if (threadsStart()) {
            return QByteArray("threads start");
        }
        return longWorkDigest();
    });
    // No value means that the child gave no result, which is a failure and not a reason to skip.
    QVERIFY(withoutThreads);
    if (*withoutThreads == "no filter") {
        QSKIP("Threads cannot be refused here (no seccomp filter for this architecture)");
    }
    // "threads start" is no hex digest, so that outcome fails here with its reason in the message.
    QCOMPARE(*withoutThreads, withThreads);
}

void TestReminders::farFutureIsNeverDue()
{
    const FixedToday today(day(1997, 3, 1));
    // The huge and infinite dates have their distance held at the int maximum, which is not below
    // 365. Unlike NaN they do not stop the scan: 31 December 9999 comes later in name order and is
    // passed over as well.
    const EventList events = eventsOf({ { QStringLiteral("huge"), 1e300 },
        { QStringLiteral("infinite"), std::numeric_limits<double>::infinity() },
        { QStringLiteral("last day"), day(9999, 12, 31) } });
    ReminderList reminders;
    RebuildReminders(events, reminders, 365, Today());
    QCOMPARE(reminders.Count(), 0);
}

void TestReminders::shellSortOrder_data()
{
    QTest::addColumn<QList<double>>("dates");
    QTest::addColumn<QString>("order");

    QTest::newRow("empty") << QList<double> {} << "";
    QTest::newRow("one") << QList<double> { 5 } << "A";
    // The expected text spells the letters in their final order: C has date 1, B has 2 and A has
    // 3.
    QTest::newRow("reversed") << QList<double> { 3, 2, 1 } << "CBA";
    QTest::newRow("sorted stays") << QList<double> { 1, 2, 3, 4 } << "ABCD";
    // Three entries give a first gap of 3 / 2 = 1, so only neighbours are exchanged: A passes B,
    // then C, and B stays ahead of its equal C.
    QTest::newRow("equal dates keep order with gap one") << QList<double> { 2, 1, 1 } << "BCA";
    // The gap-two pass moves C ahead of its equal B; a stable sort would give BCDA.
    QTest::newRow("gap two overtakes an equal date") << QList<double> { 2, 1, 1, 1 } << "CBDA";
    // The gap-three pass swaps A behind D, past its equals B and C; a stable sort gives DABCEF.
    QTest::newRow("gap three leaves an equal date behind")
        << QList<double> { 1, 1, 1, 0, 1, 1 } << "DBCAEF";
    // Only a strictly later date is moved back, so equal dates cause no exchange at any gap.
    QTest::newRow("all equal") << QList<double> { 7, 7, 7, 7, 7 } << "ABCDE";
}

void TestReminders::shellSortOrder()
{
    QFETCH(QList<double>, dates);
    QFETCH(QString, order);
    ReminderList reminders = remindersDated(dates);
    SortReminders(reminders);
    QCOMPARE(texts(reminders).join(QString()), order);
}

void TestReminders::shellSortSortsAnything()
{
    QRandomGenerator random(1461);
    for (int size : { 2, 3, 10, 63, 64, 65, 1000 }) {
        ReminderList reminders;
        QList<double> dates;
        for (int i = 0; i < size; ++i) {
            // The dates come from 0 to size / 2, so in the larger lists many are equal: 1000
            // entries share at most 501 dates.
            const double date = random.bounded(size / 2 + 1);
            dates.append(date);
            reminders.Append(QString::number(date), TavioItem(date));
        }
        SortReminders(reminders);
        // The standard sort may order equal dates differently, so only dates are compared. The
        // text is the date itself, which keeps ties from failing the check.
        std::sort(dates.begin(), dates.end());
        for (int i = 0; i < size; ++i) {
            QCOMPARE(reminders.Item(i).GetDate(), dates[i]);
            // Text and item move together.
            QCOMPARE(reminders.Text(i), QString::number(dates[i]));
        }
    }
}

void TestReminders::shellSortMatchesExchanges_data()
{
    QTest::addColumn<QList<double>>("extraDates");
    QTest::newRow("whole days") << QList<double> {};
    // Dates no whole 32-bit day can stand for take the sort's other path.
    QTest::newRow("fractions") << QList<double> { 0.5, 3.25 };
    // Every comparison with NaN is false, so such an entry is not exchanged and stops others from
    // passing it. The result need not be in date order, but it must still match.
    QTest::newRow("NaN") << QList<double> { std::numeric_limits<double>::quiet_NaN() };
    QTest::newRow("beyond 32 bits") << QList<double> { 1e12, -1e12 };
}

void TestReminders::shellSortMatchesExchanges()
{
    // SortReminders sorts (date, position) pairs by shifting rather than exchanging entries;
    // with many equal dates only the exact exchange sequence gives the same order.
    QFETCH(QList<double>, extraDates);
    QRandomGenerator random(1582);
    // The long ones have their wide passes shared out among threads.
    for (int size : { 5, 17, 100, 1001, 4096, 20000, 65537 }) {
        QList<std::pair<double, int>> expected;
        ReminderList reminders;
        std::vector<DayNumber> dates;
        for (int i = 0; i < size; ++i) {
            const bool extra = !extraDates.isEmpty() && random.bounded(10) == 0;
            // The ordinary dates are the seven values 0 to 6, so 65,537 entries have over 9,000 to
            // a value when there are no extras, and ties decide nearly every place.
            const double date
                = extra ? extraDates[random.bounded(extraDates.size())] : double(random.bounded(7));
            expected.append({ date, i });
            reminders.Append(QString::number(i), TavioItem(date));
            dates.push_back(date);
        }
        const int count = size;
        // The reference sort, exchanging whole entries. The gap halves each time: 17 entries are
        // passed over with gaps 8, 4, 2 and 1. Positions count from 1, so `j > 0` is the lower
        // bound and each index subtracts 1.
        for (int gap = count / 2; gap > 0; gap /= 2) {
            for (int i = gap + 1; i <= count; ++i) {
                int j = i - gap;
                while (j > 0) {
                    const int k = j + gap;
                    // The comparison must stay strict, since exchanging equal dates would give
                    // another order.
                    if (expected[j - 1].first > expected[k - 1].first) {
                        std::swap(expected[j - 1], expected[k - 1]);
                        // Follows the smaller entry one gap further down, where it may have to
                        // pass another.
                        j -= gap;
                    } else {
                        // Entries further down this chain were put in order by earlier steps, so
                        // nothing below can need a change.
                        break;
                    }
                }
            }
        }
        SortReminders(reminders);
        // The order alone, as the terminal listing takes it, is the same.
        const std::vector<std::size_t> order = ReminderOrder(dates);
        // ReminderOrder gives, for each place in the sorted list, the index the date had before:
        // 3, 2, 1 gives 2, 1, 0.
        QCOMPARE(order.size(), std::size_t(size));
        for (int i = 0; i < size; ++i) {
            // The text is the entry's original index, which tells equal dates apart; comparing
            // dates alone would miss a wrong order among them.
            QCOMPARE(reminders.Text(i), QString::number(expected[i].second));
            QCOMPARE(int(order[std::size_t(i)]), expected[i].second);
        }
    }
}

void TestReminders::indexOutOfBounds()
{
    // With one entry only index 0 is valid, so both the count itself and -1 must be refused.
    ReminderList reminders = remindersDated({ 1 });
    QVERIFY_THROWS_EXCEPTION(EListError, reminders.Text(1));
    QVERIFY_THROWS_EXCEPTION(EListError, reminders.Item(-1));
    QVERIFY_THROWS_EXCEPTION(EListError, reminders.Description(1));
    QVERIFY_THROWS_EXCEPTION(EListError, reminders.EventDate(-1));
    // Index 0 was valid until now; after clearing, no index is.
    reminders.Clear();
    QVERIFY_THROWS_EXCEPTION(EListError, reminders.Text(0));
}

// No widgets are used, so the tests run without a display.
QTEST_GUILESS_MAIN(TestReminders)
#include "tst_reminders.moc"
