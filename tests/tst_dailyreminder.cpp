/*
 * Checks which yearly events a reminder names on a given day, and the text forms, settings, saved
 * state and lock that this rests on. The early tests turn text or a scan period into lead days,
 * PickReminders then sets those against the last checked day and today, and the later tests cover
 * how that last checked day is kept between runs. Most tests are tables whose rows carry the input
 * and the expected result. Tests that touch files work in a temporary folder of their own. Those
 * about refused writes and killed processes do part of their work in a child process, which
 * reports back to the test.
 */
#include "core/dailyreminder.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/events.h"
#include "core/reminderstate.h"
#include "core/settings.h"
#include "support/ChildProcess.h"
#include "support/Days.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavio;
using tavio::test::day;
using tavio::test::ScopedDateSettings;

namespace {

// A file that cannot be opened reads as empty, so a missing file shows up in the caller's
// comparison as a content mismatch.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because QVERIFY and QCOMPARE leave the function with a plain return when they fail.
// The folder has to exist already, as opening a file does not create one.
void writeAll(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

using Days = QList<int>;

// How a row leaves the state file before its check.
enum class StateFile {
    Missing,
    Written,
    // A directory in the state file's place.
    Directory,
    // Written, in a folder of another user that the reminder may read but not write to.
    ReadOnlyFolder,
    // Missing, and its folder too, in a folder the reminder may not write to.
    ReadOnlyParent,
};

// Gives a missing day a visible word, so that the outcome strings in reminderState can tell no day
// from a real one.
QByteArray dayText(const std::optional<DayNumber> &day)
{
    return day ? IsoDateText(*day).toLatin1() : QByteArray("none");
}

} // namespace

// Lets the enum travel through the QVariant based test table, for addColumn and QFETCH. The macro
// has to stand outside every namespace, which is why it follows the unnamed one.
Q_DECLARE_METATYPE(StateFile)

class TestDailyReminder : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as test functions in this order. A slot ending in _data is
    // not a test itself: it fills the rows for the slot of the same name without the suffix.
    void readLeadDays_data();
    void readLeadDays();
    void defaultLeadDays_data();
    void defaultLeadDays();
    void readNotifyTime_data();
    void readNotifyTime();

    void pick_data();
    void pick();
    void pickNamesEachEventOnceInTheListingsOrder();
    void pickSkipsAnUndecodableDate();
    void candidateFilterKeepsEveryPick();

    void notifySettingsKeepTheRestOfTheFile();
    void notifySettingsDefaultsForMissingOrJunk();

    void dataFileKeyIgnoresSpellingAndSaves();
    void lastCheckedDayRoundTrips();
    void lastCheckedDayIgnoresJunk_data();
    void lastCheckedDayIgnoresJunk();
    void reminderState_data();
    void reminderState();
    void instanceLockIsExclusiveAndLeavesNothing();
    void instanceLockOfAKilledProcessIsFree();
};

// The rows fix the accepted form: one to three plain digits per part, from 0 to 365, spaces around
// a part allowed. The result is sorted from the highest down with duplicates dropped, and a bad
// part is skipped without spoiling its neighbours.
void TestDailyReminder::readLeadDays_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Days>("expected");
    QTest::newRow("default form") << "13,1,0" << Days { 13, 1, 0 };
    QTest::newRow("any order, spaces") << " 0 , 1,13 " << Days { 13, 1, 0 };
    QTest::newRow("duplicates count once") << "1,1,0,1" << Days { 1, 0 };
    QTest::newRow("lowest") << "0" << Days { 0 };
    QTest::newRow("highest") << "365" << Days { 365 };
    QTest::newRow("past the highest ignored") << "366,5" << Days { 5 };
    QTest::newRow("negative ignored") << "-1,5" << Days { 5 };
    QTest::newRow("sign ignored") << "+5,4" << Days { 4 };
    QTest::newRow("four digits ignored") << "0365,2" << Days { 2 };
    // Only the lone 5 survives. The parts include digits with a letter after them, an empty part,
    // a space inside a number, a hexadecimal form and an Arabic-Indic digit, so a parser that
    // takes any Unicode digit would fail here.
    QTest::newRow("junk ignored") << "a,3x,,5,7 7,0x1,\u0663" << Days { 5 };
    QTest::newRow("only junk tells nothing") << "soon, later" << Days {};
    QTest::newRow("empty tells nothing") << "" << Days {};
    // Only the comma separates. The whole text is therefore one part, and since it is not a number
    // nothing is left.
    QTest::newRow("other separators are junk") << "1;2 3" << Days {};
}

void TestDailyReminder::readLeadDays()
{
    QFETCH(QString, text);
    QFETCH(Days, expected);
    QCOMPARE(ReadLeadDays(text), expected);
    // Writing the expected list and reading it back must give the same list, the empty one
    // included.
    QCOMPARE(ReadLeadDays(LeadDaysText(expected)), expected);
}

// The default is the day of entering the period, then the day before, then the day itself, as far
// as they lie inside the period. Entering is period - 1 days ahead because the day itself counts
// as one: 14 gives 13, 1, 0.
void TestDailyReminder::defaultLeadDays_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<Days>("expected");
    QTest::newRow("period 0: none") << 0 << Days {};
    QTest::newRow("period 1: the day itself") << 1 << Days { 0 };
    // Entering, 2 - 1 = 1, coincides with the day before, and the 1 is listed once.
    QTest::newRow("period 2: entering is the day before") << 2 << Days { 1, 0 };
    QTest::newRow("period 3") << 3 << Days { 2, 1, 0 };
    QTest::newRow("period 14") << 14 << Days { 13, 1, 0 };
    QTest::newRow("period 365") << 365 << Days { 364, 1, 0 };
}

void TestDailyReminder::defaultLeadDays()
{
    QFETCH(int, period);
    QFETCH(Days, expected);
    QCOMPARE(DefaultLeadDays(period), expected);
    // No value at all means the default. A value that is there replaces it whatever the period,
    // even 0, and one without any number in it yields no lead days, so an unset value and an empty
    // one must be kept apart.
    QCOMPARE(LeadDays(std::nullopt, period), expected);
    QCOMPARE(LeadDays(QStringLiteral("7"), period), Days { 7 });
    QCOMPARE(LeadDays(QString(), period), Days {});
}

// Times are minutes since midnight, 0 to 1439: 9:05 is 9 * 60 + 5 = 545. The hour may have one or
// two digits, the minute needs exactly two.
void TestDailyReminder::readNotifyTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // -1: not a time
    QTest::newRow("default") << "09:00" << 540;
    QTest::newRow("one-digit hour") << "9:05" << 545;
    QTest::newRow("midnight") << "00:00" << 0;
    QTest::newRow("last minute, spaces") << " 23:59 " << 1439;
    QTest::newRow("hour 24") << "24:00" << -1;
    QTest::newRow("minute 60") << "12:60" << -1;
    QTest::newRow("one-digit minute") << "12:5" << -1;
    QTest::newRow("no colon") << "1200" << -1;
    QTest::newRow("negative") << "-1:00" << -1;
    QTest::newRow("seconds") << "12:00:00" << -1;
    QTest::newRow("three-digit hour") << "009:00" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestDailyReminder::readNotifyTime()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(ReadNotifyTime(text).value_or(-1), expected);
    // Only a valid time has a text form to read back. For the other rows -1 merely stands for no
    // value and must not reach NotifyTimeText.
    if (expected >= 0) {
        QCOMPARE(ReadNotifyTime(NotifyTimeText(expected)).value_or(-1), expected);
    }
}

// An event is named when one of its lead days falls after the last checked day and no later than
// today, and the occurrence itself has not passed. With no last checked day, today alone counts.
// The entry then tells the days left from today, not the lead day that was crossed.
void TestDailyReminder::pick_data()
{
    QTest::addColumn<DayNumber>("event");
    QTest::addColumn<int>("period");
    QTest::addColumn<std::optional<QString>>("days"); // the Days= value; nothing: the default
    QTest::addColumn<std::optional<DayNumber>>("lastChecked");
    QTest::addColumn<DayNumber>("today");
    QTest::addColumn<int>("told"); // the days the entry says; -1: not named
    QTest::addColumn<int>("years"); // -1: none shown

    const std::optional<QString> byDefault;
    const std::optional<DayNumber> never;
    const DayNumber event = day(1990, 3, 15);
    // The reminder ran yesterday, so today is the only day that can be crossed.
    const auto before = [](DayNumber today) { return std::optional<DayNumber>(today - 1); };

    QTest::newRow("the day before entering the period")
        << event << 14 << byDefault << never << day(2027, 3, 1) << -1 << -1;
    // 15 March less 13 days is 2 March, the first day inside a period of 14. The years are those
    // reached at the occurrence: 2027 - 1990 = 37.
    QTest::newRow("entering the period")
        << event << 14 << byDefault << never << day(2027, 3, 2) << 13 << 37;
    QTest::newRow("between lead days")
        << event << 14 << byDefault << before(day(2027, 3, 5)) << day(2027, 3, 5) << -1 << -1;
    QTest::newRow("the day before")
        << event << 14 << byDefault << before(day(2027, 3, 14)) << day(2027, 3, 14) << 1 << 37;
    QTest::newRow("on the day") << event << 14 << byDefault << before(day(2027, 3, 15))
                                << day(2027, 3, 15) << 0 << 37;
    QTest::newRow("the day after")
        << event << 14 << byDefault << before(day(2027, 3, 16)) << day(2027, 3, 16) << -1 << -1;

    // The occurrence lies in the next year, and the years are counted to it: 2027 - 1990 = 37,
    // although today is still in 2026.
    QTest::newRow("1 January from 31 December")
        << day(1990, 1, 1) << 14 << byDefault << before(day(2026, 12, 31)) << day(2026, 12, 31) << 1
        << 37;
    QTest::newRow("entering across 1 January")
        << day(1990, 1, 5) << 14 << byDefault << before(day(2026, 12, 23)) << day(2026, 12, 23)
        << 13 << 37;
    // The days crossed are 30 December to 1 January, which hold both lead day 1 and lead day 0.
    // The entry speaks from today, hence 0.
    QTest::newRow("3 days away over 1 January")
        << day(1990, 1, 1) << 14 << byDefault << std::optional(day(2026, 12, 29)) << day(2027, 1, 1)
        << 0 << 37;

    // In a common year the event is observed on 28 February, and the lead days count back from
    // there: 13 days before is 15 February. In a leap year it keeps its own day, so 28 February is
    // then the day before.
    const DayNumber leapDay = day(2000, 2, 29);
    QTest::newRow("29 February, common year: on 28 February")
        << leapDay << 14 << byDefault << before(day(2027, 2, 28)) << day(2027, 2, 28) << 0 << 27;
    QTest::newRow("29 February, common year: the day before is 27 February")
        << leapDay << 14 << byDefault << before(day(2027, 2, 27)) << day(2027, 2, 27) << 1 << 27;
    QTest::newRow("29 February, common year: entering 13 days before 28 February")
        << leapDay << 14 << byDefault << never << day(2027, 2, 15) << 13 << 27;
    QTest::newRow("29 February, leap year: on the day")
        << leapDay << 14 << byDefault << before(day(2028, 2, 29)) << day(2028, 2, 29) << 0 << 28;
    QTest::newRow("29 February, leap year: 28 February is the day before")
        << leapDay << 14 << byDefault << before(day(2028, 2, 28)) << day(2028, 2, 28) << 1 << 28;
    // The observed day, 28 February, was crossed while away, but it lies before today, and a
    // passed occurrence is not told afterwards.
    QTest::newRow("29 February passed while away")
        << leapDay << 14 << byDefault << std::optional(day(2027, 2, 26)) << day(2027, 3, 1) << -1
        << -1;
    QTest::newRow("28 February in a leap year is not moved")
        << day(2001, 2, 28) << 14 << byDefault << before(day(2028, 2, 28)) << day(2028, 2, 28) << 0
        << 27;

    // Without a year of birth there is nothing to count, so the entry is named with its days but
    // carries no years value.
    QTest::newRow("year unknown shows no years")
        << day(YearUnknown, 5, 10) << 14 << byDefault << never << day(2027, 5, 10) << 0 << -1;
    QTest::newRow("year unknown on 29 February, common year")
        << day(YearUnknown, 2, 29) << 14 << byDefault << never << day(2027, 2, 28) << 0 << -1;

    QTest::newRow("period 0 tells nothing")
        << event << 0 << byDefault << never << day(2027, 3, 15) << -1 << -1;
    QTest::newRow("period 1 tells on the day")
        << event << 1 << byDefault << never << day(2027, 3, 15) << 0 << 37;
    QTest::newRow("period 1 not the day before")
        << event << 1 << byDefault << never << day(2027, 3, 14) << -1 << -1;
    // From 1 January to 31 December 2027 is 364 days, which equals period - 1.
    QTest::newRow("period 365 enters 364 days ahead")
        << day(1990, 12, 31) << 365 << byDefault << never << day(2027, 1, 1) << 364 << 37;
    // Named because it is the day itself. The next occurrence, 1 January 2028, is 365 days ahead
    // and so one day outside the period.
    QTest::newRow("period 365 not 365 days ahead")
        << day(1990, 1, 1) << 365 << byDefault << never << day(2027, 1, 1) << 0 << 37;

    // The days crossed are 1 to 3 March. Entering fell on 2 March, so the event is told late, with
    // the 12 days that remain on 3 March.
    QTest::newRow("three days away cross entering")
        << event << 14 << byDefault << std::optional(day(2027, 2, 28)) << day(2027, 3, 3) << 12
        << 37;
    // The days crossed are 5 to 7 March, between entering on 2 March and the day before on 14
    // March.
    QTest::newRow("three days away cross nothing")
        << event << 14 << byDefault << std::optional(day(2027, 3, 4)) << day(2027, 3, 7) << -1
        << -1;
    QTest::newRow("away over the day itself: passed")
        << event << 14 << byDefault << std::optional(day(2027, 3, 13)) << day(2027, 3, 16) << -1
        << -1;
    // However long the gap, only the coming occurrence matters: its entering day, 2 March 2027,
    // lies inside the gap, and 5 days remain.
    QTest::newRow("years away") << event << 14 << byDefault << std::optional(day(2020, 1, 1))
                                << day(2027, 3, 10) << 5 << 37;
    // Entering was yesterday, but with no last checked day nothing before today is made up for.
    QTest::newRow("first day ever counts today alone")
        << event << 14 << byDefault << never << day(2027, 3, 3) << -1 << -1;
    // With the last checked day equal to today or later there is no day left to cross, so a second
    // run on the same day names nothing, even on the day itself.
    QTest::newRow("checked today already")
        << event << 14 << byDefault << std::optional(day(2027, 3, 15)) << day(2027, 3, 15) << -1
        << -1;
    QTest::newRow("clock set back") << event << 14 << byDefault << std::optional(day(2027, 3, 20))
                                    << day(2027, 3, 15) << -1 << -1;

    QTest::newRow("Days replaces the default")
        << event << 14 << std::optional<QString>("7") << never << day(2027, 3, 2) << -1 << -1;
    QTest::newRow("Days on its day")
        << event << 14 << std::optional<QString>("7") << never << day(2027, 3, 8) << 7 << 37;
    // Lead days given by the user are not limited by the period: 13 February is 30 days before 15
    // March.
    QTest::newRow("Days beyond the period")
        << event << 14 << std::optional<QString>("30") << never << day(2027, 2, 13) << 30 << 37;
    QTest::newRow("Days with duplicates and junk")
        << event << 14 << std::optional<QString>("2,2,x,400") << never << day(2027, 3, 13) << 2
        << 37;
    QTest::newRow("Days empty tells nothing")
        << event << 14 << std::optional<QString>("") << never << day(2027, 3, 15) << -1 << -1;
    // The crossed lead day belongs to 1 June 2027, which is 365 days ahead. The entry still shows
    // the nearest occurrence, today's, with 0 days and 2026 - 1990 = 36 years.
    QTest::newRow("Days 365: the occurrence after next")
        << day(1990, 6, 1) << 14 << std::optional<QString>("365") << never << day(2026, 6, 1) << 0
        << 36;
}

void TestDailyReminder::pick()
{
    QFETCH(DayNumber, event);
    QFETCH(int, period);
    QFETCH(std::optional<QString>, days);
    QFETCH(std::optional<DayNumber>, lastChecked);
    QFETCH(DayNumber, today);
    QFETCH(int, told);
    QFETCH(int, years);

    ScopedDateSettings settings(QStringLiteral("yyyy-mm-dd"), u'-');
    EventList events;
    events.Insert(QStringLiteral("Ada"), TavioItem(event));
    const std::vector<ListingEntry> entries
        = PickReminders(events, LeadDays(days, period), lastChecked, today);
    // A negative told means the event must not be named at all, so there is no entry to look into.
    // Returning here also keeps entries[0] from being read on an empty list.
    if (told < 0) {
        QCOMPARE(entries.size(), std::size_t(0));
        return;
    }
    QCOMPARE(entries.size(), std::size_t(1));
    QCOMPARE(entries[0].days, told);
    QCOMPARE(entries[0].description, QStringLiteral("Ada"));
    QCOMPARE(entries[0].years.value_or(-1), years);
    // Day numbers count single days, so today plus the days told is the occurrence itself. For 29
    // February in a common year that makes it the observed 28 February.
    QCOMPARE(entries[0].date, today + told);
}

// The events go in with the later one first, so the expected order can only come from the dates.
// "Missed" fell on 27 February and is over by 1 March, and "Not yet" enters its 13 days only on 17
// March.
void TestDailyReminder::pickNamesEachEventOnceInTheListingsOrder()
{
    ScopedDateSettings settings(QStringLiteral("yyyy-mm-dd"), u'-');
    EventList events;
    events.Insert(QStringLiteral("Later"), TavioItem(day(1980, 3, 14)));
    events.Insert(QStringLiteral("Sooner"), TavioItem(day(1985, 3, 2)));
    events.Insert(QStringLiteral("Missed"), TavioItem(day(1985, 2, 27)));
    events.Insert(QStringLiteral("Not yet"), TavioItem(day(1985, 3, 30)));
    // Away from 25 February to 1 March: "Sooner" crossed 13 and 1, "Later" 13 days ahead.
    const std::vector<ListingEntry> entries
        = PickReminders(events, Days { 13, 1, 0 }, day(2027, 2, 24), day(2027, 3, 1));
    QCOMPARE(entries.size(), std::size_t(2));
    QCOMPARE(entries[0].description, QStringLiteral("Sooner"));
    QCOMPARE(entries[0].days, 1);
    QCOMPARE(entries[0].text(), QStringLiteral("2027-03-02, Sooner"));
    QCOMPARE(entries[1].description, QStringLiteral("Later"));
    QCOMPARE(entries[1].days, 13);
}

// A stored number that stands for no calendar day must neither be named nor stop the events after
// it from being looked at.
void TestDailyReminder::pickSkipsAnUndecodableDate()
{
    EventList events;
    events.Insert(QStringLiteral("Broken"), TavioItem(-5));
    events.Insert(QStringLiteral("Whole"), TavioItem(day(1990, 3, 15)));
    const std::vector<ListingEntry> entries
        = PickReminders(events, Days { 0 }, std::nullopt, day(2027, 3, 15));
    QCOMPARE(entries.size(), std::size_t(1));
    QCOMPARE(entries[0].description, QStringLiteral("Whole"));
}

// The filter sees only the lead days and today, not the last checked day, so it has to hold
// however long the reminder was away. It may let through events that are not picked in the end.
// The reverse, dropping one that would be picked, is the failure looked for here.
void TestDailyReminder::candidateFilterKeepsEveryPick()
{
    const DayNumber today = day(2027, 3, 1);
    for (const Days &lead : { Days { 13, 1, 0 }, Days { 365 }, Days { 30, 2 }, Days {} }) {
        const ListingFilter keep = CandidateFilter(lead, today);
        // Two years of dates cover every calendar day, 29 February included since 2000 is a leap
        // year.
        for (DayNumber date = day(1999, 1, 1); date <= day(2000, 12, 31); ++date) {
            EventList one;
            one.Insert(QStringLiteral("e"), TavioItem(date));
            // A last checked day more than a year back lets as many lead days as possible be
            // crossed, which makes the strictest demand on the filter.
            const bool picked = !PickReminders(one, lead, day(2026, 1, 1), today).empty();
            if (picked && !keep(date)) {
                QFAIL(qPrintable(QStringLiteral("left out %1").arg(date)));
            }
        }
    }
}

void TestDailyReminder::notifySettingsKeepTheRestOfTheFile()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Tavio.Ini"));
    writeAll(ini,
        "; mine\r\n[Settings]\r\nScanPeriod=14\r\n\r\n[Notify]\r\nDays=9\r\nOther=x\r\n"
        "[Export]\r\nCalendarFile=/a.ics\r\n");
    // 7 * 60 + 30 is 450 minutes, written as 07:30. Days is replaced where it stood and sorted
    // from the highest down, while the new Time goes to the end of its own section, before
    // [Export]. Comment, blank line, unknown key and CRLF line ends stay as they were.
    SaveNotifySettings(7 * 60 + 30, Days { 0, 1 }, ini);
    QCOMPARE(readAll(ini),
        QByteArray("; mine\r\n[Settings]\r\nScanPeriod=14\r\n\r\n[Notify]\r\nDays=1,0\r\n"
                   "Other=x\r\nTime=07:30\r\n[Export]\r\nCalendarFile=/a.ics\r\n"));
    NotifySettings loaded = LoadNotifySettings(ini);
    QCOMPARE(loaded.minutes, 450);
    QCOMPARE(loaded.days, std::optional<QString>(QStringLiteral("1,0")));

    // No days: the default again, which follows the period.
    SaveNotifySettings(23 * 60, std::nullopt, ini);
    QCOMPARE(readAll(ini),
        QByteArray("; mine\r\n[Settings]\r\nScanPeriod=14\r\n\r\n[Notify]\r\n"
                   "Other=x\r\nTime=23:00\r\n[Export]\r\nCalendarFile=/a.ics\r\n"));
    loaded = LoadNotifySettings(ini);
    QCOMPARE(loaded.days, std::nullopt);
    QCOMPARE(LoadPeriod(ini), 14);

    // An empty list is kept as one: it tells nothing.
    SaveNotifySettings(0, Days {}, ini);
    // Must differ from the nullopt above: with no value the default lead days would come back, and
    // the reminders the user turned off with them.
    QCOMPARE(LoadNotifySettings(ini).days, std::optional<QString>(QString()));
}

void TestDailyReminder::notifySettingsDefaultsForMissingOrJunk()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Tavio.Ini"));
    QCOMPARE(LoadNotifySettings(ini).minutes, DefaultNotifyMinute);
    QCOMPARE(LoadNotifySettings(ini).days, std::nullopt);
    // A time that cannot be read falls back to the default minute, just as a missing file does,
    // and loading does not throw.
    writeAll(ini, "[notify]\nTIME = 25:00\n");
    QCOMPARE(LoadNotifySettings(ini).minutes, DefaultNotifyMinute);
    writeAll(ini, "[ Notify ]\n time=6:15\n");
    // Section and key are matched without regard to case or surrounding spaces: 6 * 60 + 15 = 375.
    QCOMPARE(LoadNotifySettings(ini).minutes, 375);
    // A settings file that is a folder cannot be written.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.ini")));
    QVERIFY_THROWS_EXCEPTION(EIniFileException,
        SaveNotifySettings(0, std::nullopt, dir.filePath(QStringLiteral("folder.ini"))));
}

// The key names a data file by where it really is, so that state and lock are shared however the
// path is spelled. Dots, a link to the file and a link to its folder all lead to the same key.
void TestDailyReminder::dataFileKeyIgnoresSpellingAndSaves()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString data = dir.filePath(QStringLiteral("sub/tavio.dat"));
    writeAll(data, QByteArray());
    const QString key = DataFileKey(data);
    QCOMPARE(DataFileKey(dir.filePath(QStringLiteral("sub/../sub/./tavio.dat"))), key);
    QVERIFY(QFile::link(data, dir.filePath(QStringLiteral("link.dat"))));
    QCOMPARE(DataFileKey(dir.filePath(QStringLiteral("link.dat"))), key);
    QVERIFY(
        QFile::link(dir.filePath(QStringLiteral("sub")), dir.filePath(QStringLiteral("alias"))));
    QCOMPARE(DataFileKey(dir.filePath(QStringLiteral("alias/tavio.dat"))), key);
    // A save replaces the file: the key stays.
    writeAll(dir.filePath(QStringLiteral("sub/new")), "x");
    // rename puts another file under the old name. The key must therefore come from the resolved
    // path and not from the identity or content of the file, or each save would lose the state.
    QVERIFY(::rename(qPrintable(dir.filePath(QStringLiteral("sub/new"))), qPrintable(data)) == 0);
    QCOMPARE(DataFileKey(data), key);
    // A missing file has a key all the same, the one it gets once made.
    QVERIFY(DataFileKey(dir.filePath(QStringLiteral("sub/other.dat"))) != key);
    QVERIFY(DataFileKey(dir.filePath(QStringLiteral("tavio.dat"))) != key);
    // A missing file is accepted, but its folder has to exist, as there is no real location to
    // derive a key from otherwise.
    QVERIFY_THROWS_EXCEPTION(
        Exception, DataFileKey(dir.filePath(QStringLiteral("none/tavio.dat"))));
}

void TestDailyReminder::lastCheckedDayRoundTrips()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("tavio.dat"));
    const QString state = dir.filePath(QStringLiteral("state/anniversaries"));
    const LastCheckedDay lastChecked(data, state);
    // Neither folder nor file exists yet. That loads as no day rather than as an error, and the
    // save that follows creates both levels of the folder.
    QCOMPARE(lastChecked.load(), std::nullopt);
    lastChecked.save(day(2027, 3, 1));
    // A new object with another spelling of the same path has to find the saved day, so the name
    // of the state file must depend on the key and not on the path as given.
    QCOMPARE(LastCheckedDay(QStringLiteral("%1/./tavio.dat").arg(dir.path()), state).load(),
        std::optional(day(2027, 3, 1)));
    // Year 1 has to survive the text form, although a year written with fewer than four digits is
    // refused when read.
    lastChecked.save(day(1, 1, 1));
    QCOMPARE(lastChecked.load(), std::optional(day(1, 1, 1)));
    // Nothing beside the state file itself, and nobody else may read the folder.
    QCOMPARE(QDir(state).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
        QStringList { QFileInfo(lastChecked.filePath()).fileName() });
    QCOMPARE(QFileInfo(state).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
        QFileDevice::Permissions());
    // Another data file has a state of its own.
    QCOMPARE(LastCheckedDay(dir.filePath(QStringLiteral("other.dat")), state).load(), std::nullopt);
}

// Unreadable content counts as never checked and raises no error. The date has to be a real one in
// the exact form yyyy-mm-dd.
void TestDailyReminder::lastCheckedDayIgnoresJunk_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no key") << QByteArray("DataFile=/x\n");
    QTest::newRow("not a date") << QByteArray("LastChecked=yesterday\n");
    QTest::newRow("30 February") << QByteArray("LastChecked=2027-02-30\n");
    QTest::newRow("signed parts") << QByteArray("LastChecked=2027-+3-01\n");
    QTest::newRow("short year") << QByteArray("LastChecked=27-03-01\n");
}

void TestDailyReminder::lastCheckedDayIgnoresJunk()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    // The state folder is the temporary folder itself, so it exists and the junk can be written
    // before anything has been saved.
    const LastCheckedDay lastChecked(dir.filePath(QStringLiteral("tavio.dat")), dir.path());
    writeAll(lastChecked.filePath(), content);
    QCOMPARE(lastChecked.load(), std::nullopt);
}

// Each row gives what the process has checked before, how the state file is left, and what must
// follow: the day to count from, a stored day that lies ahead of today, whether saving is refused,
// and what a fresh process would count from afterwards.
void TestDailyReminder::reminderState_data()
{
    QTest::addColumn<std::optional<DayNumber>>("checkedEarlier"); // by the same process
    QTest::addColumn<StateFile>("stateFile");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<std::optional<DayNumber>>("since");
    QTest::addColumn<std::optional<DayNumber>>("ahead");
    QTest::addColumn<bool>("saveRefused");
    // What another process would count from on the same day.
    QTest::addColumn<std::optional<DayNumber>>("nextProcess");

    const std::optional<DayNumber> none;
    const std::optional<DayNumber> today = day(2027, 3, 1);
    const std::optional<DayNumber> yesterday = day(2027, 2, 28);
    // The DataFile line names another path than the test's data file, and the rows still expect
    // the date to be taken, so that line plays no part in loading.
    const auto checked = [](int year, int month, int d) {
        return QStringLiteral("LastChecked=%1\nDataFile=/x\n")
            .arg(IsoDateText(day(year, month, d)))
            .toLatin1();
    };

    QTest::newRow("never checked")
        << none << StateFile::Missing << QByteArray() << none << none << false << today;
    QTest::newRow("checked yesterday") << none << StateFile::Written << checked(2027, 2, 28)
                                       << yesterday << none << false << today;
    QTest::newRow("checked today")
        << none << StateFile::Written << checked(2027, 3, 1) << today << none << false << today;
    QTest::newRow("away three days") << none << StateFile::Written << checked(2027, 2, 25)
                                     << std::optional(day(2027, 2, 25)) << none << false << today;
    // A stored day after today cannot be counted from, or nothing would be told until the clock
    // caught up. Yesterday is used in its place, so that today still counts, and the stored day is
    // reported as ahead. Marking today then replaces it in the file.
    QTest::newRow("clock back a day")
        << none << StateFile::Written << checked(2027, 3, 2) << yesterday
        << std::optional(day(2027, 3, 2)) << false << today;
    QTest::newRow("clock back days")
        << none << StateFile::Written << checked(2027, 3, 20) << yesterday
        << std::optional(day(2027, 3, 20)) << false << today;
    QTest::newRow("far future") << none << StateFile::Written << checked(2031, 6, 1) << yesterday
                                << std::optional(day(2031, 6, 1)) << false << today;
    QTest::newRow("last day of the calendar")
        << none << StateFile::Written << checked(9999, 12, 31) << yesterday
        << std::optional(day(9999, 12, 31)) << false << today;
    // The space after \x01 ends the escape, which would otherwise take the following digits as
    // part of it.
    QTest::newRow("garbage") << none << StateFile::Written
                             << QByteArray("LastChecked=\xff\x01 2031-06-01\n") << none << none
                             << false << today;
    QTest::newRow("state file is a directory")
        << none << StateFile::Directory << QByteArray() << none << none << true << none;
    QTest::newRow("read-only folder, checked yesterday")
        << none << StateFile::ReadOnlyFolder << checked(2027, 2, 28) << yesterday << none << true
        << yesterday;
    // The future day cannot be overwritten here, so a fresh process meets it again and once more
    // counts from yesterday.
    QTest::newRow("read-only folder, far future")
        << none << StateFile::ReadOnlyFolder << checked(2031, 6, 1) << yesterday
        << std::optional(day(2031, 6, 1)) << true << yesterday;
    QTest::newRow("read-only parent folder")
        << none << StateFile::ReadOnlyParent << QByteArray() << none << none << true << none;
    QTest::newRow("clock back while running")
        << std::optional(day(2031, 6, 1)) << StateFile::Written << checked(2031, 6, 1) << yesterday
        << std::optional(day(2031, 6, 1)) << false << today;
    // From here on the running process remembers that it has told today, and this outweighs
    // whatever the file says. Nothing is saved again, so a fresh process sees only the file: no
    // day in the first two rows, yesterday in the last.
    QTest::newRow("told today, then the file removed")
        << today << StateFile::Missing << QByteArray() << today << none << false << none;
    QTest::newRow("told today, then a directory in its place")
        << today << StateFile::Directory << QByteArray() << today << none << false << none;
    QTest::newRow("told today, then the file says yesterday")
        << today << StateFile::Written << checked(2027, 2, 28) << today << none << false
        << yesterday;
}

void TestDailyReminder::reminderState()
{
    QFETCH(std::optional<DayNumber>, checkedEarlier);
    QFETCH(StateFile, stateFile);
    QFETCH(QByteArray, content);
    QFETCH(std::optional<DayNumber>, since);
    QFETCH(std::optional<DayNumber>, ahead);
    QFETCH(bool, saveRefused);
    QFETCH(std::optional<DayNumber>, nextProcess);

    const DayNumber today = day(2027, 3, 1);
    EventList events;
    events.Insert(QStringLiteral("Bob"), TavioItem(day(1980, 3, 2)));
    const Days leadDays { 13, 1, 0 };
    // Bob's day is 2 March, one day ahead, so lead day 1 falls on today. He is named exactly when
    // today is still among the days to count.
    const auto tells = [&](const CheckedSince &from) {
        return !PickReminders(events, leadDays, from.lastChecked, today).empty();
    };
    // Puts everything observed into one line of text. The child can hand back only bytes, and a
    // mismatch then shows the whole course of events at once.
    const auto outcome
        = [](const CheckedSince &first, bool told, bool refused, const CheckedSince &again,
              bool toldAgain, const std::optional<DayNumber> &next) {
              return "since " + dayText(first.lastChecked) + ", ahead "
                  + dayText(first.aheadOfToday) + (told ? ", told" : ", not told")
                  + (refused ? ", save refused" : "") + "; again since "
                  + dayText(again.lastChecked) + ", ahead " + dayText(again.aheadOfToday)
                  + (toldAgain ? ", told" : ", not told") + "; next process since " + dayText(next);
          };

    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("tavio.dat"));
    const QString state = dir.filePath(QStringLiteral("state/anniversaries"));
    const QString stateFilePath = LastCheckedDay(data, state).filePath();
    // Run as one who file modes refuse, so that a read-only folder refuses root too.
    QVERIFY(test::handToUnprivileged(dir.path()));
    if (stateFile == StateFile::ReadOnlyFolder) {
        // The reminder makes a folder of its own writable again, so this one is root's.
        if (::geteuid() != 0) {
            QSKIP("needs root to make a folder of another user");
        }
        QVERIFY(QDir().mkpath(state));
        writeAll(stateFilePath, content);
    }
    // Privileges are dropped in a child so that the test process keeps its own. A failure to drop
    // them comes back as a text that matches no expected outcome, and so fails the row.
    const std::optional<QByteArray> report = test::runInChild([&]() -> QByteArray {
        if (!test::dropPrivileges()) {
            return "cannot drop privileges";
        }
        ReminderState reminder(data, state);
        // Has to come before the state file is arranged: this saves to the file as well, and the
        // steps below then replace what it wrote, leaving only the memory of the process.
        if (checkedEarlier) {
            reminder.markChecked(*checkedEarlier);
        }
        if (stateFile == StateFile::ReadOnlyParent) {
            const QString parent = QFileInfo(state).absolutePath();
            QDir().mkpath(parent);
            // Read and enter but no write: the folder for the state, one level below, cannot be
            // created.
            QFile::setPermissions(parent, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        } else if (stateFile != StateFile::ReadOnlyFolder) {
            QDir().mkpath(state);
            QFile::remove(stateFilePath);
        }
        if (stateFile == StateFile::Directory) {
            QDir().mkdir(stateFilePath);
        } else if (stateFile == StateFile::Written) {
            writeAll(stateFilePath, content);
        }

        // One check and the next, as the background reminder makes them.
        const CheckedSince first = reminder.since(today);
        const bool told = tells(first);
        bool refused = false;
        // The save is skipped when today has been dealt with. In those rows the file keeps the
        // state it was given, which nextProcess then shows.
        if (first.lastChecked != today) {
            try {
                reminder.markChecked(today);
            } catch (const Exception &) {
                refused = true;
            }
        }
        // Even when saving was refused, the same process must now count from today, so that a
        // folder it cannot write to does not make it tell the same events again at every check.
        const CheckedSince again = reminder.since(today);
        return outcome(first, told, refused, again, tells(again),
            ReminderState(data, state).since(today).lastChecked);
    });
    // Removable again by whoever runs the test.
    QFile::setPermissions(QFileInfo(state).absolutePath(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Checked only after the permissions are restored, because a failing QVERIFY leaves the
    // function at once.
    QVERIFY(report);
    // In all rows the first check names Bob unless today was already counted, and the second never
    // does.
    const bool toldFirst = since != today;
    QCOMPARE(*report,
        outcome(CheckedSince { since, ahead }, toldFirst, saveRefused,
            CheckedSince { today, std::nullopt }, false, nextProcess));
}

// Acquiring does not wait: it gives an empty result while the lock is held. The second attempt
// comes from the same process, so a lock that one process could take twice would not pass.
void TestDailyReminder::instanceLockIsExclusiveAndLeavesNothing()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("tavio.dat"));
    const QString state = dir.filePath(QStringLiteral("state"));
    {
        // The lock lasts as long as this object, so the end of the block releases it and its file
        // has to be gone from the folder afterwards.
        const auto first = InstanceLock::tryAcquire(data, state);
        QVERIFY(first);
        QVERIFY(!InstanceLock::tryAcquire(
            QStringLiteral("%1/../%2/tavio.dat").arg(dir.path(), QFileInfo(dir.path()).fileName()),
            state));
        // Another data file is another lock.
        QVERIFY(InstanceLock::tryAcquire(dir.filePath(QStringLiteral("other.dat")), state));
    }
    QCOMPARE(QDir(state).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
        QStringList());
    QVERIFY(InstanceLock::tryAcquire(data, state));
}

// SIGKILL gives the child no chance to clean up, so the lock must be bound to the life of the
// process and not to the presence of its file.
void TestDailyReminder::instanceLockOfAKilledProcessIsFree()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("tavio.dat"));
    // The child reports through this pipe once it has tried for the lock. Without it the parent
    // could try first and take the lock itself.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(ready[0]);
        const auto lock = InstanceLock::tryAcquire(data, dir.path());
        // Sent in either case, so that the parent is not left waiting if the lock could not be
        // had.
        const char held = lock ? '1' : '0';
        if (::write(ready[1], &held, 1) != 1) {
            ::_exit(1);
        }
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char held = 0;
    // Waits for the child's report. The parent has closed its own write end, so if the child ends
    // early the read returns 0 and the test fails rather than hangs.
    QCOMPARE(::read(ready[0], &held, 1), ssize_t(1));
    ::close(ready[0]);
    QCOMPARE(held, '1');
    QVERIFY(!InstanceLock::tryAcquire(data, dir.path()));
    ::kill(child, SIGKILL);
    int status = 0;
    // kill only sends the signal. Waiting until the child has ended ensures its hold on the lock
    // is gone before the next attempt.
    QCOMPARE(::waitpid(child, &status, 0), child);
    // The lock file is left, but held by nobody.
    QVERIFY(InstanceLock::tryAcquire(data, dir.path()));
}

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestDailyReminder)
#include "tst_dailyreminder.moc"
