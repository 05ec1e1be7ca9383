/*
 * Exercises calendar arithmetic, date reading and writing, anniversary calculation and regional
 * date settings, with a day held as a double that counts from 1 for 1 January of year 1. Most
 * tests take rows from a table and compare one result with a value worked out by hand, while a few
 * sweep whole ranges of days or locales against an independent statement of the rule. Reading,
 * writing and normalising depend on a shared pattern and separator, and short dates also on the
 * current day. Tests therefore set up scoped objects for these before the call under test and keep
 * them alive until the comparison is done.
 */
#include "core/dates.h"
#include "core/errors.h"
#include "support/Days.h"
#include "support/TestEnvironment.h"

#include <QLocale>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tavio;
using tavio::test::day;
using tavio::test::ScopedDateSettings;
using tavio::test::ScopedEnv;

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test of its own: it fills the table for the slot with the same name without the suffix, which
// then runs once for each row. A column is fetched by its name and type, so both must agree
// between the two functions.
class TestDates : public QObject
{
    Q_OBJECT

private slots:
    void encodeReferenceValues_data();
    void encodeReferenceValues();
    void encodeRejectsImpossibleDates_data();
    void encodeRejectsImpossibleDates();
    void roundTripOverWholeRange();
    void calendarRulesOverWholeRange();
    void validDate_data();
    void validDate();
    void yearUnknown_data();
    void yearUnknown();
    void decodeAnyDouble_data();
    void decodeAnyDouble();
    void dateElement_data();
    void dateElement();
    void fixedTodayNests();

    void textToDate_data();
    void textToDate();
    void textToDateRejects_data();
    void textToDateRejects();
    void dateToText_data();
    void dateToText();
    void normalisedPatternsAsInterpreted_data();
    void normalisedPatternsAsInterpreted();
    void normalisePattern_data();
    void normalisePattern();

    void nextOccurrence_data();
    void nextOccurrence();
    void nextOccurrencesAsEachAlone_data();
    void nextOccurrencesAsEachAlone();
    void nextOccurrenceOfUndecodableDateThrows();
    void previousOccurrence_data();
    void previousOccurrence();
    void previousOccurrenceOfUndecodableDateThrows();
    void yearsAt_data();
    void yearsAt();

    void regionalSettings_data();
    void regionalSettings();
    void arabicDatesRead_data();
    void arabicDatesRead();
    void everyLocaleGivesReadableDates();
};

void TestDates::encodeReferenceValues_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<double>("expected");
    // The scale starts at 1, which leaves 0 free to stand for no date. The other rows pin it at
    // known points, such as 719163 for 1 January 1970.
    QTest::newRow("first day") << 1 << 1 << 1 << 1.0;
    QTest::newRow("unix epoch") << 1970 << 1 << 1 << 719163.0;
    QTest::newRow("millennium") << 2000 << 1 << 1 << 730120.0;
    // The day after a leap day shows a miscounted February: 29 February 1996 is 728718, so 1 March
    // is 728719.
    QTest::newRow("after leap day 1996") << 1996 << 3 << 1 << 728719.0;
    QTest::newRow("leap day 2000") << 2000 << 2 << 29 << 730179.0;
    QTest::newRow("last day") << 9999 << 12 << 31 << 3652059.0;
}

void TestDates::encodeReferenceValues()
{
    QFETCH(int, year);
    QFETCH(int, month);
    // This int hides the day() helper from the test support for the rest of the function, so the
    // helper cannot be called here.
    QFETCH(int, day);
    QFETCH(double, expected);
    // QCOMPARE on doubles allows a relative difference of about 1e-12. At 3652059 that is under
    // 0.00001 of a day, so a result one day out still fails.
    QCOMPARE(EncodeDayNumber(year, month, day), expected);
}

void TestDates::encodeRejectsImpossibleDates_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::newRow("year 0") << 0 << 1 << 1;
    QTest::newRow("year 10000") << 10000 << 1 << 1;
    QTest::newRow("month 0") << 1997 << 0 << 1;
    QTest::newRow("month 13") << 1997 << 13 << 1;
    QTest::newRow("day 0") << 1997 << 1 << 0;
    QTest::newRow("32 January") << 1997 << 1 << 32;
    // Days up to 31 pass a plain range check, so the rows for 31 April and 29 February need the
    // length of the actual month. 1900 is divisible by 100 but not by 400 and has no leap day.
    QTest::newRow("31 April") << 1997 << 4 << 31;
    QTest::newRow("29 February, common year") << 1997 << 2 << 29;
    QTest::newRow("29 February, century") << 1900 << 2 << 29;
    QTest::newRow("negative") << -5 << -1 << -1;
}

void TestDates::encodeRejectsImpossibleDates()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    try {
        EncodeDayNumber(year, month, day);
        // Reached when nothing was thrown. QFAIL records the failure and leaves the function, so a
        // date that is wrongly accepted cannot pass unnoticed.
        QFAIL("no error");
    } catch (const EConvertError &e) {
        QCOMPARE(e.message(), QStringLiteral("Invalid argument to date encode"));
    }
}

void TestDates::roundTripOverWholeRange()
{
    // Every day of the range, walked alongside an independent calendar count.
    DayNumber expected = 1;
    for (int year = 1; year <= 9999; ++year) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        for (int month = 1; month <= 12; ++month) {
            static constexpr int lengths[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
            // Indexed from 0, so February is entry 1. It gains a day in a leap year, giving 29 in
            // 2000 and 28 in 1900.
            const int length = lengths[month - 1] + (month == 2 && leap ? 1 : 0);
            // The expected number moves on together with the day, once for each calendar day and
            // with no reset between months or years. A skipped or repeated number would therefore
            // show at once.
            for (int d = 1; d <= length; ++d, ++expected) {
                const DayNumber n = EncodeDayNumber(year, month, d);
                const DecodedDate back = DecodeDayNumber(n);
                // A plain comparison builds the message only on a mismatch, which matters in a
                // loop that runs over three and a half million times.
                if (n != expected || back.year != year || back.month != month || back.day != d) {
                    QFAIL(qPrintable(QStringLiteral("%1-%2-%3 gave %4, decoded %5-%6-%7")
                                         .arg(year)
                                         .arg(month)
                                         .arg(d)
                                         .arg(n)
                                         .arg(back.year)
                                         .arg(back.month)
                                         .arg(back.day)));
                }
            }
        }
    }
    // One past the last day, because the counter is advanced after 31 December 9999 (3652059) as
    // well. It proves that the loops visited the whole range.
    QCOMPARE(expected, 3652060.0);
}

void TestDates::calendarRulesOverWholeRange()
{
    // Every day again, against rules stated the long way round: leap years by division, month
    // lengths from a table, and the day from 1 March counted up one day at a time.
    DayNumber n = 1;
    // March to December have 31+30+31+30+31+31+30+31+30+31 = 306 days, so 1 January is day 306
    // when 1 March is day 0.
    int fromMarch = 306; // 1 January of year 1, counted from 1 March of year 0
    for (int year = 1; year <= 9999; ++year) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        if (IsLeapYear(year) != leap) {
            QFAIL(qPrintable(QStringLiteral("leap year %1").arg(year)));
        }
        for (int month = 1; month <= 12; ++month) {
            static constexpr int lengths[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
            const int length = lengths[month - 1] + (month == 2 && leap ? 1 : 0);
            // Asks both ways: the length itself, and that the day just after it is refused. A
            // length that is too long by one would fail either check.
            if (DaysInMonth(year, month) != length || IsValidDate(year, month, length + 1)) {
                QFAIL(qPrintable(QStringLiteral("length of %1-%2").arg(year).arg(month)));
            }
            // The count restarts at 1 March and not at New Year, so January and February continue
            // from the March before. 28 February is 364, and a leap day is 365 at the very end,
            // where it shifts no other day.
            if (month == 3) {
                fromMarch = 0;
            }
            for (int d = 1; d <= length; ++d, ++n, ++fromMarch) {
                // The separate accessors must agree with the counted calendar, and adding 0.75
                // checks that a time of day does not move the date forward.
                if (!IsValidDate(year, month, d) || YearOf(n) != year || MonthOf(n) != month
                    || DayOf(n) != d || DayOfYearFromMarch(n) != fromMarch
                    || DayOfYearFromMarch(n + 0.75) != fromMarch) {
                    QFAIL(qPrintable(QStringLiteral("%1-%2-%3: %4-%5-%6, %7 from 1 March")
                                         .arg(year)
                                         .arg(month)
                                         .arg(d)
                                         .arg(YearOf(n))
                                         .arg(MonthOf(n))
                                         .arg(DayOf(n))
                                         .arg(DayOfYearFromMarch(n))));
                }
            }
        }
    }
    QCOMPARE(n, 3652060.0);
    // The calendar's year steps ask about the years either side of the range.
    QCOMPARE(DaysInMonth(0, 2), 29);
    // 10000 is divisible by 400, so its February has 29 days, while 10100 is divisible by 100 but
    // not by 400 and has 28. DaysInMonth answers for these years although IsValidDate refuses
    // 10000.
    QCOMPARE(DaysInMonth(10000, 2), 29);
    QCOMPARE(DaysInMonth(10100, 2), 28);
}

void TestDates::validDate_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("valid");
    QTest::newRow("first day") << 1 << 1 << 1 << true;
    QTest::newRow("last day") << 9999 << 12 << 31 << true;
    QTest::newRow("year 0") << 0 << 1 << 1 << false;
    QTest::newRow("year 10000") << 10000 << 1 << 1 << false;
    // std::chrono::year holds at most 32767, so 40000 must be refused before it is narrowed to
    // that type, or it could turn into some other year.
    QTest::newRow("past chrono's years") << 40000 << 1 << 1 << false;
    QTest::newRow("month 0") << 1997 << 0 << 1 << false;
    QTest::newRow("month 13") << 1997 << 13 << 1 << false;
    QTest::newRow("day 0") << 1997 << 1 << 0 << false;
    QTest::newRow("32 January") << 1997 << 1 << 32 << false;
    // 257 is 256 + 1, so a day cut down to eight bits would become 1 and look valid. The range
    // check has to see the full int.
    QTest::newRow("a day that wraps to 1 in a byte") << 1997 << 1 << 257 << false;
    QTest::newRow("31 April") << 1997 << 4 << 31 << false;
    QTest::newRow("29 February, leap year") << 1996 << 2 << 29 << true;
    QTest::newRow("29 February, common year") << 1997 << 2 << 29 << false;
    QTest::newRow("29 February, century") << 1900 << 2 << 29 << false;
    QTest::newRow("29 February, fourth century") << 2000 << 2 << 29 << true;
    // The marker year has to be a leap year, as otherwise a 29 February without a known year could
    // not be stored.
    QTest::newRow("29 February, year unknown") << YearUnknown << 2 << 29 << true;
    QTest::newRow("negative") << -5 << -1 << -1 << false;
}

void TestDates::validDate()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(bool, valid);
    QCOMPARE(IsValidDate(year, month, day), valid);
    // IsValidDate and EncodeDayNumber must draw the same line: what the first accepts the second
    // encodes, and what the first refuses the second throws on.
    bool encoded = true;
    try {
        EncodeDayNumber(year, month, day);
    } catch (const EConvertError &) {
        encoded = false;
    }
    QCOMPARE(encoded, valid);
}

void TestDates::yearUnknown_data()
{
    QTest::addColumn<double>("date");
    QTest::addColumn<bool>("unknown");
    QTest::newRow("1 January") << day(YearUnknown, 1, 1) << true;
    QTest::newRow("29 February") << day(YearUnknown, 2, 29) << true;
    QTest::newRow("31 December") << day(YearUnknown, 12, 31) << true;
    // The marker covers one whole calendar year, so the days directly before and after it belong
    // to ordinary, known years.
    QTest::newRow("the day before") << day(YearUnknown, 1, 1) - 1 << false;
    QTest::newRow("the day after") << day(YearUnknown, 12, 31) + 1 << false;
    QTest::newRow("a known year") << day(1997, 3, 5) << false;
    QTest::newRow("no date") << 0.0 << false;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << false;
}

void TestDates::yearUnknown()
{
    QFETCH(double, date);
    QFETCH(bool, unknown);
    QCOMPARE(IsYearUnknown(date), unknown);
}

void TestDates::decodeAnyDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("zero") << 0.0 << 0 << 0 << 0;
    QTest::newRow("just below one") << 0.99 << 0 << 0 << 0;
    // 1e-9 of a day is 0.0864 milliseconds, less than the half millisecond that decoding adds, so
    // the value reaches 1 and decodes as the first day. 0.99 is more than 14 minutes short and
    // stays below the range.
    QTest::newRow("within half a millisecond of one") << 1.0 - 1e-9 << 1 << 1 << 1;
    // The half millisecond added lands on the day itself.
    QTest::newRow("half a millisecond before one") << 1.0 - 1.0 / 172800000.0 << 1 << 1 << 1;
    // The fraction is a time of day: 730120.75 is six in the evening of 1 January 2000 and decodes
    // to that date.
    QTest::newRow("fraction of a day") << 730120.75 << 2000 << 1 << 1;
    // The sign is not dropped. 730120 is 1 January 2000, but its negative decodes to no date at
    // all.
    QTest::newRow("negative") << -730120.0 << 0 << 0 << 0;
    QTest::newRow("last day") << 3652059.0 << 9999 << 12 << 31;
    QTest::newRow("past the last day") << 3652060.0 << 0 << 0 << 0;
    // The same rounding works against the value at the upper end: it is lifted to 3652060, which
    // lies past the last day, so the result is no date and not 31 December 9999.
    QTest::newRow("within half a millisecond of past the last day")
        << 3652060.0 - 1e-9 << 0 << 0 << 0;
    QTest::newRow("half a millisecond before past the last day")
        << 3652060.0 - 1.0 / 172800000.0 << 0 << 0 << 0;
    // Values this large, the infinities and NaN do not fit an integer, and converting them to one
    // is undefined in C++. They have to be sorted out while still doubles.
    QTest::newRow("huge") << 1e300 << 0 << 0 << 0;
    QTest::newRow("lowest") << std::numeric_limits<double>::lowest() << 0 << 0 << 0;
    QTest::newRow("infinity") << inf << 0 << 0 << 0;
    QTest::newRow("minus infinity") << -inf << 0 << 0 << 0;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0 << 0 << 0;
}

void TestDates::decodeAnyDouble()
{
    QFETCH(double, value);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    const DecodedDate date = DecodeDayNumber(value);
    // The casts give both sides of QCOMPARE the same type.
    QCOMPARE(int(date.year), year);
    QCOMPARE(int(date.month), month);
    QCOMPARE(int(date.day), day);
    QCOMPARE(YearOf(value), year);
    QCOMPARE(MonthOf(value), month);
    QCOMPARE(DayOf(value), day);
    // A double that holds no date gives zeros for year, month and day, but a negative count from 1
    // March, since 0 is a real answer there and means 1 March itself. DecodesToADay must agree
    // with both.
    QCOMPARE(DayOfYearFromMarch(value) < 0, year == 0);
    QCOMPARE(DecodesToADay(value), year != 0);
}

void TestDates::dateElement_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected");
    // Elements are numbered from 1 as year, month and day. An index on either side of that gives
    // -1 and does not throw.
    QTest::newRow("0") << 0 << -1;
    QTest::newRow("year") << 1 << 1997;
    QTest::newRow("month") << 2 << 3;
    QTest::newRow("day") << 3 << 5;
    QTest::newRow("4") << 4 << -1;
}

void TestDates::dateElement()
{
    QFETCH(int, index);
    QFETCH(int, expected);
    QCOMPARE(DateElement(day(1997, 3, 5), index), expected);
}

void TestDates::fixedTodayNests()
{
    // Read before any day is fixed, so that the last check can tell whether the real clock is back
    // once both scopes have ended.
    const DayNumber clock = Today();
    {
        FixedToday outer(day(1997, 3, 1));
        {
            FixedToday inner(day(2004, 2, 29));
            QCOMPARE(Today(), day(2004, 2, 29));
        }
        // The inner object must hand back the outer object's day, not the clock's, when it goes
        // out of scope.
        QCOMPARE(Today(), day(1997, 3, 1));
    }
    // The clock may have passed midnight meanwhile.
    QVERIFY(Today() - clock <= 1);
}

void TestDates::textToDate_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    const QString dmy = QStringLiteral("dd/mm/yyyy");
    const QString mdy = QStringLiteral("mm/dd/yyyy");
    const QString ymd = QStringLiteral("yyyy/mm/dd");
    QTest::newRow("padded") << dmy << "05/03/1997" << day(1997, 3, 5);
    QTest::newRow("unpadded") << dmy << "5/3/1997" << day(1997, 3, 5);
    QTest::newRow("spaces around") << dmy << " 5 / 3 / 1997 " << day(1997, 3, 5);
    // The year is taken from the current day, which the test fixes in March 1997.
    QTest::newRow("no year is this year") << dmy << "5/3" << day(1997, 3, 5);
    QTest::newRow("two-digit year") << dmy << "5/3/97" << day(1997, 3, 5);
    // Years from 0 to 99 are counted from 1900, so 0 gives 1900 and 97 gives 1997. 100 is the
    // first number taken as written.
    QTest::newRow("year 0 is 1900") << dmy << "1/1/0" << day(1900, 1, 1);
    QTest::newRow("year 99") << dmy << "1/1/99" << day(1999, 1, 1);
    QTest::newRow("year 100 stays") << dmy << "1/1/100" << day(100, 1, 1);
    QTest::newRow("leading zeros") << dmy << "0005/03/1997" << day(1997, 3, 5);
    // Leading zeros do not count against the size of a number, so a field may be long as long as
    // its value is small.
    QTest::newRow("many leading zeros") << dmy << "000000005/03/01997" << day(1997, 3, 5);
    QTest::newRow("leap day") << dmy << "29/02/1996" << day(1996, 2, 29);
    QTest::newRow("last day") << dmy << "31/12/9999" << day(9999, 12, 31);
    QTest::newRow("month first") << mdy << "3/5/1997" << day(1997, 3, 5);
    QTest::newRow("month first, no year") << mdy << "3/5" << day(1997, 3, 5);
    QTest::newRow("year first") << ymd << "1997/3/5" << day(1997, 3, 5);
    // With two numbers the year is the one left out, and the other two keep their order in the
    // pattern, so 3/5 is month 3 and day 5. With three numbers the first is the year.
    QTest::newRow("year first, no year") << ymd << "3/5" << day(1997, 3, 5);
    QTest::newRow("year first, two digits") << ymd << "97/3/5" << day(1997, 3, 5);
    // The d comes before the m, so the day is read first. The dot in the pattern plays no part in
    // reading: the text is split at the separator from the settings, a slash.
    QTest::newRow("order from first letter") << "'x' d.m"
                                             << "5/3/1997" << day(1997, 3, 5);
    // Without a d, m or y to go by, the reader falls back to month, day, year, so 3/5/1997 is 5
    // March.
    QTest::newRow("no letters reads month first") << ""
                                                  << "3/5/1997" << day(1997, 3, 5);
}

void TestDates::textToDate()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(double, expected);
    // The current day and the settings must both be in place before the text is read, because
    // TextToDate takes neither of them as an argument.
    FixedToday today(day(1997, 3, 1));
    ScopedDateSettings settings(pattern, QLatin1Char('/'));
    QCOMPARE(TextToDate(text), expected);
    QVERIFY(IsValidDate(text));
}

void TestDates::textToDateRejects_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    const QString dmy = QStringLiteral("dd/mm/yyyy");
    QTest::newRow("29 February, common year") << dmy << "29/02/1997";
    // The year is filled in before the date is checked: 29/2 becomes 29 February 1997, which does
    // not exist. In a leap year the same text would name a real day.
    QTest::newRow("29 February this common year") << dmy << "29/2";
    QTest::newRow("31 April") << dmy << "31/04/1997";
    QTest::newRow("day 0") << dmy << "0/1/1997";
    QTest::newRow("month 13") << dmy << "1/13/1997";
    QTest::newRow("trailing letter") << dmy << "5/3/1997x";
    QTest::newRow("wrong separator") << dmy << "5-3-1997";
    QTest::newRow("five digits") << dmy << "12345/1/1";
    // 19970 is above the last year, 9999. The text is refused as a whole and not cut to its first
    // four digits.
    QTest::newRow("five-digit year") << dmy << "1/1/19970";
    QTest::newRow("empty") << dmy << "";
    QTest::newRow("spaces only") << dmy << "   ";
    QTest::newRow("one number") << dmy << "5";
    QTest::newRow("dangling separator") << dmy << "5/";
    // A year may be left out together with its separator, but once the second separator is there a
    // number has to follow it.
    QTest::newRow("missing year after separator") << dmy << "5/3/";
    QTest::newRow("four numbers") << dmy << "5/3/1997/1";
    QTest::newRow("sign") << dmy << "+5/3/1997";
    // The first character is the Arabic-Indic digit five. It counts as a digit in Unicode, but the
    // reader takes just 0 to 9.
    QTest::newRow("non-ASCII digits") << dmy << QString::fromUtf8("\u0665/3/1997");
    // Put together as a QString because a plain character literal streamed into the row would end
    // at the NUL. The error message has to carry the whole text, including what follows the NUL.
    QTest::newRow("NUL inside") << dmy << (QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    QTest::newRow("month first, day 31 of February") << "mm/dd/yyyy"
                                                     << "2/31/1997";
    QTest::newRow("year first, month 13") << "yyyy/mm/dd"
                                          << "1997/13/1";
}

void TestDates::textToDateRejects()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    FixedToday today(day(1997, 3, 1));
    ScopedDateSettings settings(pattern, QLatin1Char('/'));
    QVERIFY(!IsValidDate(text));
    try {
        TextToDate(text);
        QFAIL("no error");
    } catch (const EConvertError &e) {
        // The message quotes the text exactly as it was given, with its spaces, even when it is
        // empty.
        QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid date").arg(text));
    }
}

void TestDates::dateToText_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<double>("date");
    QTest::addColumn<QString>("expected");
    const QChar slash = QLatin1Char('/');
    QTest::newRow("day first") << "dd/mm/yyyy" << slash << day(2000, 1, 1) << "01/01/2000";
    QTest::newRow("wedding day") << "dd/mm/yyyy" << slash << day(1997, 3, 5) << "05/03/1997";
    QTest::newRow("year first, dashes")
        << "yyyy-mm-dd" << QChar('-') << day(2000, 1, 1) << "2000-01-01";
    // A slash in a pattern stands for the current separator and is replaced by it, while dots,
    // dashes and colons are copied as they are. So yyyy.mm/dd with a dash as separator gives
    // 2024.02-29.
    QTest::newRow("slash prints the separator")
        << "dd/mm/yyyy" << QChar('.') << day(1997, 3, 5) << "05.03.1997";
    QTest::newRow("year below 1000") << "dd/mm/yyyy" << slash << day(5, 6, 7) << "07/06/0005";
    QTest::newRow("unpadded regional") << "m/d/yy" << slash << day(1997, 3, 5) << "3/5/97";
    QTest::newRow("quoted literal") << "dd'mm'yyyy" << slash << day(1997, 3, 5) << "05mm1997";
    // An h is the hour, and mm directly after it means minutes, not the month. The parts are 05,
    // 0, 00, 0 and 1997, which join to 0500001997.
    QTest::newRow("hour separator is a token")
        << "ddhmmhyyyy" << slash << day(1997, 3, 5) << "0500001997";
    // Zero decodes to year, month and day 0, and these are written out as padded zeros instead of
    // raising an error.
    QTest::newRow("no date") << "dd/mm/yyyy" << slash << 0.0 << "00/00/0000";
    QTest::newRow("month first") << "mm/dd/yyyy" << slash << day(1997, 3, 5) << "03/05/1997";
    QTest::newRow("upper-case fields") << "DD/Mm/YYYY" << slash << day(1997, 3, 5) << "05/03/1997";
    QTest::newRow("a colon is copied") << "dd:mm:yyyy" << slash << day(1997, 3, 5) << "05:03:1997";
    QTest::newRow("two separators") << "yyyy.mm/dd" << QChar('-') << day(2024, 2, 29) << "2024.02-29";
    QTest::newRow("first day") << "dd/mm/yyyy" << slash << day(1, 1, 1) << "01/01/0001";
    QTest::newRow("last day") << "yyyy/mm/dd" << slash << day(9999, 12, 31) << "9999/12/31";
    // Three m's give the short month name and not a padded number, and three y's give the full
    // year, as four do.
    QTest::newRow("three-letter month is a name")
        << "dd/mmm/yyy" << slash << day(1997, 3, 5) << "05/Mar/1997";
    QTest::newRow("two-digit year") << "dd/mm/yy.." << slash << day(1997, 3, 5) << "05/03/97..";
}

// The normalised patterns, written without the pattern interpreter, read as it reads them: the
// same pattern with an empty quoted literal after it goes through the interpreter.
void TestDates::normalisedPatternsAsInterpreted_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QChar>("separator");
    QTest::newRow("day first") << "dd/mm/yyyy" << QChar('/');
    QTest::newRow("month first, dots") << "mm/dd/yyyy" << QChar('.');
    QTest::newRow("year first, dashes") << "yyyy-mm-dd" << QChar('/');
    QTest::newRow("Arabic comma") << QStringLiteral("dd\u060Cmm\u060Cyyyy") << QChar(0x060C);
}

void TestDates::normalisedPatternsAsInterpreted()
{
    QFETCH(QString, pattern);
    QFETCH(QChar, separator);
    QStringList written;
    QStringList interpreted;
    // Collects the texts for one pattern. The settings live for one call, so the two patterns are
    // not in force at the same time, and both runs visit the same dates in the same order.
    const auto write = [&](const QString &asPattern, QStringList &texts) {
        ScopedDateSettings settings(asPattern, separator);
        const auto add = [&](double date) { texts.append(DateToText(date)); };
        add(0.0);
        for (double date = day(1, 1, 1); date < day(3, 1, 1); ++date) {
            add(date);
        }
        // Steps of 97 days keep the middle of the range affordable while landing on changing days
        // and months, since 97 does not divide the length of a year. The first two and last two
        // years are covered day by day.
        for (double date = day(3, 1, 1); date < day(9998, 1, 1); date += 97) {
            add(date);
        }
        for (double date = day(9998, 1, 1); date <= day(9999, 12, 31); ++date) {
            add(date + 0.75); // a time of day changes nothing
        }
    };
    write(pattern, written);
    write(pattern + QStringLiteral("''"), interpreted);
    // The sizes are compared first because the loop below indexes both lists by the length of one.
    QCOMPARE(written.size(), interpreted.size());
    for (qsizetype i = 0; i < written.size(); ++i) {
        QCOMPARE(written[i], interpreted[i]);
    }
}

void TestDates::dateToText()
{
    QFETCH(QString, pattern);
    QFETCH(QChar, separator);
    QFETCH(double, date);
    QFETCH(QString, expected);
    ScopedDateSettings settings(pattern, separator);
    QCOMPARE(DateToText(date), expected);
}

void TestDates::normalisePattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");
    // Normalising keeps the order of the fields but sets their widths to two, two and four digits,
    // and turns the letters to lower case.
    QTest::newRow("defaults") << "m/d/yy" << QChar('/') << "mm/dd/yyyy";
    QTest::newRow("British") << "dd/MM/yyyy" << QChar('/') << "dd/mm/yyyy";
    QTest::newRow("German") << "dd.MM.yy" << QChar('.') << "dd.mm.yyyy";
    QTest::newRow("Swedish") << "yyyy-MM-dd" << QChar('-') << "yyyy-mm-dd";
    QTest::newRow("upper-case year") << "YY/MM/DD" << QChar('/') << "yyyy/mm/dd";
    // An empty pattern becomes day first here, although the reader takes an empty pattern as month
    // first. 3/5/1997 is therefore 5 March before normalising and 3 May after it.
    QTest::newRow("empty is day first") << "" << QChar('/') << "dd/mm/yyyy";
    // The choice goes by how the pattern begins, so an opening quote gives day first even though m
    // is the first date letter after it.
    QTest::newRow("literal first is day first") << "'x'm/d" << QChar('/') << "dd/mm/yyyy";
}

void TestDates::normalisePattern()
{
    QFETCH(QString, pattern);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    ScopedDateSettings settings(pattern, separator);
    // The call has no arguments or result: it rewrites the shared pattern in place, which is then
    // read back.
    NormaliseDatePattern();
    QCOMPARE(ShortDatePattern(), expected);
}

void TestDates::nextOccurrence_data()
{
    QTest::addColumn<double>("today");
    QTest::addColumn<double>("event");
    QTest::addColumn<double>("expected");
    QTest::newRow("later this year") << day(1997, 3, 1) << day(1990, 3, 5) << day(1997, 3, 5);
    // An event that falls on the current day counts as its own next occurrence, so the move to the
    // following year starts one day later.
    QTest::newRow("today") << day(1997, 3, 5) << day(1990, 3, 5) << day(1997, 3, 5);
    QTest::newRow("dated today") << day(1997, 3, 5) << day(1997, 3, 5) << day(1997, 3, 5);
    QTest::newRow("passed this year") << day(1997, 3, 6) << day(1990, 3, 5) << day(1998, 3, 5);
    // An event is not given an occurrence before its own date: 10 June 1999 seen from March 1997
    // stays in 1999, although June 1997 is nearer.
    QTest::newRow("future event") << day(1997, 3, 1) << day(1999, 6, 10) << day(1999, 6, 10);
    QTest::newRow("new year's eve") << day(1997, 12, 31) << day(1990, 1, 1) << day(1998, 1, 1);
    QTest::newRow("29 February, leap year ahead")
        << day(1996, 1, 10) << day(1992, 2, 29) << day(1996, 2, 29);
    // In a common year 29 February is kept on the 28th. The leap year test is made for the year of
    // the occurrence, not for that of the event.
    QTest::newRow("29 February, common year ahead")
        << day(1997, 1, 10) << day(1992, 2, 29) << day(1997, 2, 28);
    QTest::newRow("29 February, on 28 February")
        << day(1997, 2, 28) << day(1992, 2, 29) << day(1997, 2, 28);
    QTest::newRow("29 February, passed, leap year next")
        << day(1995, 3, 1) << day(1992, 2, 29) << day(1996, 2, 29);
    // The move to the next year has to start from the stored 29 February: from March 1996 the
    // answer is 28 February 1997, fitted to 1997 afresh.
    QTest::newRow("29 February, passed, common year next")
        << day(1996, 3, 1) << day(1992, 2, 29) << day(1997, 2, 28);
    // 2100 is divisible by four but is a common year, so the leap day of 2096 is kept on 28
    // February.
    QTest::newRow("29 February, century year")
        << day(2100, 1, 1) << day(2096, 2, 29) << day(2100, 2, 28);
}

void TestDates::nextOccurrence()
{
    QFETCH(double, today);
    QFETCH(double, event);
    QFETCH(double, expected);
    FixedToday fixed(today);
    QCOMPARE(NextOccurrence(event, Today()), expected);
}

void TestDates::nextOccurrencesAsEachAlone_data()
{
    QTest::addColumn<double>("today");
    QTest::newRow("ordinary day") << day(1997, 3, 5);
    QTest::newRow("28 February of a common year") << day(1997, 2, 28);
    QTest::newRow("28 February of a leap year") << day(1996, 2, 28);
    QTest::newRow("29 February") << day(1996, 2, 29);
    QTest::newRow("1 March of a leap year") << day(1996, 3, 1);
    QTest::newRow("new year's eve") << day(1997, 12, 31);
    QTest::newRow("first day there is") << day(1, 1, 1);
    QTest::newRow("last year, before its end") << day(9999, 6, 15);
    QTest::newRow("last day there is") << day(9999, 12, 31);
}

// The table answers as NextOccurrenceInRange does for every day around today, whole or with a
// time of day, asked twice so that the second answer is the table's, and for undecodable dates.
void TestDates::nextOccurrencesAsEachAlone()
{
    QFETCH(double, today);
    // Turns an answer or an error into one value that can be compared. The outer optional is empty
    // when the call threw, and the inner one is empty when the call succeeded but there is no
    // occurrence within the range.
    const auto answer = [](const auto &ask) -> std::optional<std::optional<DayNumber>> {
        try {
            return ask();
        } catch (const EConvertError &) {
            return std::nullopt;
        }
    };
    NextOccurrences table(today);
    QList<double> dates;
    // Starts at 1 January four years back and ends 800 days ahead, cut to the range of valid days.
    // For 5 March 1997 that is 1 January 1993 to 14 May 1999, which includes a leap day, past
    // events and events of later years.
    const double first = std::max(1.0, day(std::max(1, YearOf(today) - 4), 1, 1));
    const double last = std::min(today + 800, day(9999, 12, 31));
    for (double d = first; d <= last; ++d) {
        // 0.9999 leaves about 8.6 seconds to midnight, far more than the half millisecond of
        // rounding, so all three values belong to the same day.
        dates << d << d + 0.25 << d + 0.9999;
    }
    const double infinity = std::numeric_limits<double>::infinity();
    dates << 0.0 << -1.0 << std::numeric_limits<double>::quiet_NaN() << infinity << -infinity
          << day(9999, 12, 31) + 1 << 1e300;
    // NextOccurrenceInRange is NextOccurrence, with nothing where that would need the year after
    // the last one.
    const auto asDefined = [today](double d) -> std::optional<DayNumber> {
        try {
            return NextOccurrence(d, today);
        } catch (const EConvertError &) {
            // Only a date that decodes, asked for in the year 9999, may turn the error into an
            // empty answer. Any other error is passed on, so undecodable dates are still expected
            // to throw.
            if (YearOf(today) == 9999 && DecodeDayNumber(d).month != 0) {
                return std::nullopt;
            }
            throw;
        }
    };
    for (const double d : std::as_const(dates)) {
        const auto expected = answer([&] { return asDefined(d); });
        const auto actual = answer([&] { return NextOccurrenceInRange(d, today); });
        if (actual.has_value() != expected.has_value()
            || (expected && actual->value_or(-1) != expected->value_or(-1))) {
            QFAIL(qPrintable(QStringLiteral("in range differs for %1").arg(d)));
        }
    }
    for (int round = 0; round < 2; ++round) {
        for (const double d : std::as_const(dates)) {
            // The single-date function has been checked against the definition above, so it can
            // now serve as the reference for the table.
            const auto expected = answer([&] { return NextOccurrenceInRange(d, today); });
            const auto actual = answer([&] { return table(d); });
            if (actual.has_value() != expected.has_value()
                || (expected && actual->value_or(-1) != expected->value_or(-1))) {
                QFAIL(qPrintable(QStringLiteral("differs for %1, round %2").arg(d).arg(round)));
            }
        }
    }
}

void TestDates::nextOccurrenceOfUndecodableDateThrows()
{
    FixedToday fixed(day(1997, 3, 1));
    for (const double bad : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN() }) {
        QVERIFY_THROWS_EXCEPTION(EConvertError, NextOccurrence(bad, Today()));
    }
    // The last year has no next one.
    FixedToday end(day(9999, 12, 31));
    // 1 June has passed by 31 December, so the next one would fall in year 10000, which cannot be
    // encoded. NextOccurrence throws here, where NextOccurrenceInRange gives an empty answer.
    QVERIFY_THROWS_EXCEPTION(EConvertError, NextOccurrence(day(1990, 6, 1), Today()));
}

void TestDates::previousOccurrence_data()
{
    QTest::addColumn<double>("today");
    QTest::addColumn<double>("event");
    QTest::addColumn<double>("expected"); // 0 for none
    QTest::newRow("yesterday") << day(1997, 3, 5) << day(1990, 3, 4) << day(1997, 3, 4);
    QTest::newRow("earlier this year") << day(1997, 3, 5) << day(1990, 1, 20) << day(1997, 1, 20);
    // The previous occurrence lies strictly before the current day. An event that falls today
    // therefore goes back a whole year, while NextOccurrence would return today.
    QTest::newRow("today is last year's") << day(1997, 3, 5) << day(1990, 3, 5) << day(1996, 3, 5);
    QTest::newRow("tomorrow is last year's")
        << day(1997, 3, 5) << day(1990, 3, 6) << day(1996, 3, 6);
    QTest::newRow("dated yesterday") << day(1997, 3, 5) << day(1997, 3, 4) << day(1997, 3, 4);
    // The event's own date is the earliest possible occurrence. If that is today or later there is
    // no previous one.
    QTest::newRow("dated today") << day(1997, 3, 5) << day(1997, 3, 5) << 0.0;
    QTest::newRow("future event") << day(1997, 3, 5) << day(1999, 1, 1) << 0.0;
    // NaN gives no occurrence here, whereas 0, negative numbers and minus infinity throw in the
    // test further down. NextOccurrence differs in that it throws for NaN as well.
    QTest::newRow("NaN") << day(1997, 3, 5) << std::numeric_limits<double>::quiet_NaN() << 0.0;
    QTest::newRow("new year's day, event on new year's eve")
        << day(1997, 1, 1) << day(1990, 12, 31) << day(1996, 12, 31);
    QTest::newRow("new year's eve, event on new year's day")
        << day(1997, 12, 31) << day(1990, 1, 1) << day(1997, 1, 1);
    QTest::newRow("29 February, on 1 March of a leap year")
        << day(1996, 3, 1) << day(1992, 2, 29) << day(1996, 2, 29);
    QTest::newRow("29 February, on 1 March of a common year")
        << day(1997, 3, 1) << day(1992, 2, 29) << day(1997, 2, 28);
    // In 1997 the event is kept on the 28th, which is today and so does not count. The step back
    // leads to 1996, where the 29th exists.
    QTest::newRow("29 February, on 28 February of a common year")
        << day(1997, 2, 28) << day(1992, 2, 29) << day(1996, 2, 29);
    QTest::newRow("29 February, on 29 February")
        << day(1996, 2, 29) << day(1992, 2, 29) << day(1995, 2, 28);
    QTest::newRow("year unknown") << day(1997, 3, 5) << day(YearUnknown, 2, 29) << day(1997, 2, 28);
    QTest::newRow("first year") << day(1, 3, 5) << day(1, 1, 1) << day(1, 1, 1);
}

void TestDates::previousOccurrence()
{
    QFETCH(double, today);
    QFETCH(double, event);
    QFETCH(double, expected);
    const std::optional<DayNumber> previous = PreviousOccurrence(event, today);
    // 0 can stand for an empty result because valid days start at 1.
    QCOMPARE(previous.value_or(0.0), expected);
}

void TestDates::previousOccurrenceOfUndecodableDateThrows()
{
    for (const double bad : { 0.0, -1.0, -std::numeric_limits<double>::infinity() }) {
        QVERIFY_THROWS_EXCEPTION(EConvertError, PreviousOccurrence(bad, day(1997, 3, 1)));
    }
}

void TestDates::yearsAt_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("occurrence");
    QTest::addColumn<int>("expected"); // 0 for none
    QTest::newRow("same day of the year") << day(1960, 3, 4) << day(1997, 3, 4) << 37;
    QTest::newRow("first anniversary") << day(1996, 3, 4) << day(1997, 3, 4) << 1;
    // An occurrence in the event's own year has no count of years, and the answer is empty instead
    // of 0.
    QTest::newRow("dated on the occurrence") << day(1997, 3, 4) << day(1997, 3, 4) << 0;
    QTest::newRow("future event") << day(1999, 6, 10) << day(1999, 6, 10) << 0;
    QTest::newRow("new year's day") << day(1990, 1, 1) << day(1998, 1, 1) << 8;
    QTest::newRow("new year's eve") << day(1989, 12, 31) << day(1996, 12, 31) << 7;
    QTest::newRow("29 February, leap year") << day(1992, 2, 29) << day(1996, 2, 29) << 4;
    // The count is the difference of the two years, 1997 - 1992 = 5. The day moved from the 29th
    // to the 28th does not take a year off.
    QTest::newRow("29 February, common year") << day(1992, 2, 29) << day(1997, 2, 28) << 5;
    // Without a known year there is nothing to count from, so the marker year must not be
    // subtracted as if it were real. The years on either side of it count normally.
    QTest::newRow("year unknown") << day(YearUnknown, 5, 17) << day(1997, 5, 17) << 0;
    QTest::newRow("year unknown, 29 February") << day(YearUnknown, 2, 29) << day(1997, 2, 28) << 0;
    QTest::newRow("year after the marker")
        << day(YearUnknown + 1, 5, 17) << day(1997, 5, 17) << 1997 - YearUnknown - 1;
    QTest::newRow("year before the marker")
        << day(YearUnknown - 1, 5, 17) << day(1997, 5, 17) << 1997 - YearUnknown + 1;
    QTest::newRow("undecodable stored date") << 0.0 << day(1997, 5, 17) << 0;
    QTest::newRow("NaN stored date")
        << std::numeric_limits<double>::quiet_NaN() << day(1997, 5, 17) << 0;
    QTest::newRow("undecodable occurrence") << day(1990, 5, 17) << 1e12 << 0;
}

void TestDates::yearsAt()
{
    QFETCH(double, stored);
    QFETCH(double, occurrence);
    QFETCH(int, expected);
    QCOMPARE(YearsAt(stored, occurrence).value_or(0), expected);
    // The line above cannot tell an empty answer from a stored 0, so this one makes sure that a
    // count of zero is not returned.
    QVERIFY(YearsAt(stored, occurrence) != std::optional(0));
}

void TestDates::regionalSettings_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcTime");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QChar>("separator");
    // A default-constructed QByteArray is null, which the test turns into an unset variable. The
    // other values are wrapped in QByteArray because a bare literal would be streamed as a QString
    // and not fit the column.
    const QByteArray none;
    QTest::newRow("unset") << none << none << none << "m/d/yy" << QChar('/');
    QTest::newRow("C") << none << none << QByteArray("C") << "m/d/yy" << QChar('/');
    QTest::newRow("C.UTF-8") << none << none << QByteArray("C.UTF-8") << "m/d/yy" << QChar('/');
    // C and POSIX give the built-in month-first pattern. LC_ALL still takes precedence when it
    // names one of them, so the British LANG is not looked at.
    QTest::newRow("POSIX") << QByteArray("POSIX") << none << QByteArray("en_GB.UTF-8") << "m/d/yy"
                           << QChar('/');
    QTest::newRow("British") << none << none << QByteArray("en_GB.UTF-8") << "dd/MM/yyyy"
                             << QChar('/');
    QTest::newRow("German") << none << none << QByteArray("de_DE.UTF-8") << "dd.MM.yy"
                            << QChar('.');
    QTest::newRow("Swedish") << none << none << QByteArray("sv_SE") << "yyyy-MM-dd" << QChar('-');
    // The order of precedence is LC_ALL, then LC_TIME, then LANG, and the first one that is set
    // decides both the pattern and the separator.
    QTest::newRow("LC_TIME before LANG") << none << QByteArray("de_DE.UTF-8")
                                         << QByteArray("en_GB.UTF-8") << "dd.MM.yy" << QChar('.');
    QTest::newRow("LC_ALL before LC_TIME") << QByteArray("sv_SE.UTF-8") << QByteArray("de_DE")
                                           << QByteArray("en_GB") << "yyyy-MM-dd" << QChar('-');
    // Qt's pattern is "d\u200F/M\u200F/yyyy": a right-to-left mark before each separator.
    QTest::newRow("Arabic, marks beside the separator")
        << none << none << QByteArray("ar_EG.UTF-8") << "d/M/yyyy" << QChar('/');
}

void TestDates::regionalSettings()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcTime);
    QFETCH(QByteArray, lang);
    QFETCH(QString, pattern);
    QFETCH(QChar, separator);
    // Null and empty differ here: null leaves the variable unset, while an empty value would set
    // it to an empty string.
    auto valueOf = [](const QByteArray &v) { return v.isNull() ? std::nullopt : std::optional(v); };
    // Passing in the current values changes nothing at this point. The object is there because
    // ReadRegionalDateSettings overwrites the shared settings, and a failed comparison leaves the
    // function early.
    ScopedDateSettings restore(ShortDatePattern(), DateSeparatorChar());
    ScopedEnv allGuard("LC_ALL", valueOf(lcAll));
    ScopedEnv timeGuard("LC_TIME", valueOf(lcTime));
    ScopedEnv langGuard("LANG", valueOf(lang));
    // Reads the environment, so all three variables must have been set or cleared before it.
    // Otherwise the developer's own locale could decide the result.
    ReadRegionalDateSettings();
    QCOMPARE(ShortDatePattern(), pattern);
    QCOMPARE(DateSeparatorChar(), separator);
}

void TestDates::arabicDatesRead_data()
{
    QTest::addColumn<QByteArray>("lang");
    QTest::newRow("Egypt") << QByteArray("ar_EG.UTF-8");
    QTest::newRow("Saudi Arabia") << QByteArray("ar_SA.UTF-8");
    QTest::newRow("Morocco") << QByteArray("ar_MA.UTF-8");
}

void TestDates::arabicDatesRead()
{
    QFETCH(QByteArray, lang);
    ScopedDateSettings restore(ShortDatePattern(), DateSeparatorChar());
    ScopedEnv allGuard("LC_ALL", std::nullopt);
    ScopedEnv timeGuard("LC_TIME", std::nullopt);
    ScopedEnv langGuard("LANG", lang);
    ReadRegionalDateSettings();
    // Has to follow the reading of the regional settings, since it works on the pattern they leave
    // behind. For Egypt d/M/yyyy becomes dd/mm/yyyy, hence the padded 01/03/1997 below.
    NormaliseDatePattern();
    QCOMPARE(DateToText(day(1997, 3, 1)), QStringLiteral("01/03/1997"));
    QCOMPARE(TextToDate(QStringLiteral("5/3/1997")), day(1997, 3, 5));
}

// The order of the day, month and year in Qt's own pattern, by whichever comes first.
DateOrder localeOrder(const QLocale &locale)
{
    // Stops at the first y, M or d. In Qt's patterns the month is a capital M, as a small m means
    // minutes.
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat)) {
        if (c == u'y') {
            return DateOrder::YearMonthDay;
        }
        if (c == u'M') {
            return DateOrder::MonthDayYear;
        }
        if (c == u'd') {
            return DateOrder::DayMonthYear;
        }
    }
    return DateOrder::MonthDayYear;
}

void TestDates::everyLocaleGivesReadableDates()
{
    ScopedDateSettings restore(ShortDatePattern(), DateSeparatorChar());
    const QList<QLocale> locales
        = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // Guards against a list that is empty or nearly so, with which the loop below would find no
    // faults and the test would pass without checking much.
    QVERIFY(locales.size() > 100);
    // From year 100 on: the reader takes a year below it for one of the 1900s.
    const QList<DayNumber> days { day(100, 1, 1), day(1997, 3, 5), day(2000, 2, 29),
        day(2024, 12, 10), day(9999, 12, 31) };
    // Faults are gathered over all locales and compared once at the end, so a single run names
    // each locale that fails and not just the first.
    QStringList faults;
    for (const QLocale &locale : locales) {
        const QString name = locale.name() + u' ' + QLocale::scriptToString(locale.script());
        const RegionalDateSettings settings = RegionalDateSettingsOf(locale);
        const QChar separator = settings.dateSeparator;
        // Visible: a punctuation mark or a symbol, which neither a date's digits nor the
        // spaces the reader skips can be taken for, and no quote, which opens literal text.
        const bool visible = (separator.isPunct() || separator.isSymbol()) && separator.isPrint()
            && separator != u'\'' && separator != u'"';
        if (!visible) {
            faults.append(
                name + QStringLiteral(": separator U+%1").arg(separator.unicode(), 4, 16));
            // Without a usable separator the checks below would only repeat the same fault in
            // other words, so the locale is left here.
            continue;
        }
        for (const QChar c : settings.shortDatePattern) {
            // These categories cover invisible characters such as the right-to-left mark U+200F.
            // Left in the pattern they would be copied into written dates, where the reader does
            // not expect them.
            if (c.category() == QChar::Other_Format || c.category() == QChar::Other_Control) {
                faults.append(
                    name + QStringLiteral(": U+%1 in the pattern").arg(c.unicode(), 4, 16));
            }
        }
        if (locale.language() != QLocale::C && !settings.shortDatePattern.contains(separator)) {
            faults.append(name + QStringLiteral(": separator not in the pattern"));
        }
        ScopedDateSettings applied(settings.shortDatePattern, separator);
        // The settings must be applied first, as normalising rewrites the shared pattern, and the
        // order and the dates below are then checked on the normalised form.
        NormaliseDatePattern();
        // The C locale is left out because its settings are the built-in m/d/yy and not Qt's own
        // pattern, so the two orders need not agree.
        if (locale.language() != QLocale::C && PatternDateOrder() != localeOrder(locale)) {
            faults.append(name + QStringLiteral(": order of ") + ShortDatePattern());
        }
        for (const DayNumber d : days) {
            const QString text = DateToText(d);
            // Validity is asked first because TextToDate throws on text it cannot read, which
            // would end the test instead of adding a fault to the list.
            if (!IsValidDate(text) || TextToDate(text) != d) {
                faults.append(name + QStringLiteral(": '%1' does not read back").arg(text));
            }
        }
    }
    QCOMPARE(faults, QStringList {});
}

// Supplies a main function with a core application and no GUI. The moc file is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDates)
#include "tst_dates.moc"
