#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace tavio {

// Days in the proleptic Gregorian calendar, 1 January of year 1 being day 1. Held as a double
// because that is how the data file stores it; every day number the program makes is whole.
using DayNumber = double;

// The stored year that means "year not known": a leap year, so that 29 February fits, and the
// year phone contact exports write for a birthday without one. Such an event shows no years.
constexpr int YearUnknown = 1604;

struct DecodedDate
{
    quint16 year;
    quint16 month;
    quint16 day;
};

// The calendar's rules, proleptic Gregorian, in the one place that states them.

// Any year that std::chrono::year holds, [-32767, 32767].
bool IsLeapYear(int year);

// Whether year is in [1, 9999], month in [1, 12] and day within that month. Never throws.
bool IsValidDate(int year, int month, int day);

// Needs year in [1, 9999], month in [1, 12] and day within that month.
// Throws EConvertError "Invalid argument to date encode" otherwise.
DayNumber EncodeDayNumber(int year, int month, int day);

// Any double is accepted: values that round (to the half millisecond) to day 0 or less, that
// are not finite, or that lie past 31 December 9999 give {0, 0, 0}.
DecodedDate DecodeDayNumber(DayNumber n);

// The year, month and day of n as DecodeDayNumber gives them: 0 for a number that decodes to
// no date. Never throws.
int YearOf(DayNumber n);
int MonthOf(DayNumber n);
int DayOf(DayNumber n);

// Whether n is dated in YearUnknown, so that it has no years to show. Never throws.
bool IsYearUnknown(DayNumber n);

// Whether n decodes to a date at all, as DecodeDayNumber reads it, without working the date
// out. Never throws.
bool DecodesToADay(DayNumber n);

// The day of n's year counted from 1 March, [0, 365], so that 29 February comes last (365);
// -1 for a number that decodes to no date. Two dates with the same answer recur on the same
// days in every year. Never throws.
int DayOfYearFromMarch(DayNumber n);

// The days of the Gregorian calendar's 400-year cycle.
constexpr qint64 DaysPerCycle = 146097;

// The whole day n stands for, read as day numbers have always been: half a millisecond added,
// then cut to the day; day 1 is 1 January of year 1. 0 for day 0 or less, NaN, or a day past
// 31 December 9999. The one place that rule is written: every date the program reads comes
// through here, so it is inline, and written this way round so that NaN lands outside too.
// Within the range the conversion cuts to the day as std::trunc would, and costs a fraction of
// it on processors without a rounding instruction. Never throws.
inline int WholeDayOf(DayNumber n)
{
    const double t = n + 1.0 / 172800000.0;
    if (!(t >= 1 && t < 3652060)) {
        return 0;
    }
    return static_cast<int>(t);
}

// The day of n within the 400-year cycle, counted from 1 March of year 0, [0, DaysPerCycle); -1
// for a number that decodes to no date. Inline: a listing asks it of every record of a file.
// Never throws.
inline qint64 DayOfCycle(DayNumber n)
{
    const int day = WholeDayOf(n);
    if (day == 0) {
        return -1;
    }
    // Day 1 is 306 days after 1 March of year 0.
    return (static_cast<qint64>(day) + 305) % DaysPerCycle;
}

// The local date from the C library's clock (so TZ and faked clocks act on it), no time of day.
// Throws EConvertError "Invalid argument to date encode" when the clock lies outside the years
// 1 to 9999.
DayNumber Today();

// 28 to 31. Needs month in [1, 12]; any year IsLeapYear takes, since the month and year steps
// of the calendar ask about years 0 and 10000 on their way to refusing them.
int DaysInMonth(int year, int month);

// 0 for Sunday to 6 for Saturday. Needs a whole day number of at least 1.
int DayOfWeek(DayNumber n);

// Year (index 1), month (2) or day (3) of n; -1 for any other index. YearOf, MonthOf and DayOf
// say which in their names.
int DateElement(DayNumber n, int index);

// How a distance in days is put in words.
enum class DaysWording {
    // As the listing, the notification and a tooltip say it: "today", "tomorrow", "in <n>
    // days"; "yesterday", "<n> days ago" for negative days.
    Relative,
    // As the main window's caption says it after a click: "Today", "Tomorrow", else "<n> days
    // to event", negative ones too.
    Caption,
};
// Any int. Never throws.
QString DaysInWords(int days, DaysWording wording = DaysWording::Relative);

// The first day, `today` or later, on which an event dated d recurs. An event dated 29 February
// falls on 28 February in years without that day. Callers read the clock once and hand the same
// day to every event they compare, so that no two are measured from different days.
// Throws EConvertError when d does not decode to a valid date.
DayNumber NextOccurrence(DayNumber d, DayNumber today);
// NextOccurrence, or nothing when that day would fall after 31 December 9999, where
// NextOccurrence throws. Throws EConvertError when d does not decode to a valid date.
std::optional<DayNumber> NextOccurrenceInRange(DayNumber d, DayNumber today);

// NextOccurrenceInRange for many events measured from one `today`, with the same answers and
// the same exceptions: an event dated before today recurs on a day that depends on its day of
// the year alone, so that day is worked out once for each day of the year.
class NextOccurrences
{
public:
    explicit NextOccurrences(DayNumber today)
        : m_today(today)
    { }

    std::optional<DayNumber> operator()(DayNumber d);

private:
    DayNumber m_today;
    // By DayOfYearFromMarch; empty until first asked.
    std::array<std::optional<std::optional<DayNumber>>, 366> m_known {};
};

// The last day before `today` on which an event dated d fell, under the same 29 February rule;
// nothing when d is `today` or later (or NaN), as an event does not fall before its own date.
// Throws EConvertError when an earlier d does not decode to a valid date.
std::optional<DayNumber> PreviousOccurrence(DayNumber d, DayNumber today);

// How many years an event dated `stored` has on its occurrence `occurrence`: the difference of
// their years, at least 1. Nothing for less, for a stored year of YearUnknown, or for a date
// that does not decode. Never throws.
std::optional<int> YearsAt(DayNumber stored, DayNumber occurrence);

enum class DateOrder { YearMonthDay, MonthDayYear, DayMonthYear };

// The process-wide regional date settings every conversion below reads.
QString ShortDatePattern();
void SetShortDatePattern(const QString &pattern); // keeps at most the first 15 characters
QChar DateSeparatorChar();
void SetDateSeparatorChar(QChar separator);

struct RegionalDateSettings
{
    QString shortDatePattern;
    QChar dateSeparator;
};

// The pattern and separator `locale` gives: its short date format without bidirectional
// formatting characters (the marks U+200E, U+200F and U+061C, embeddings, overrides and
// isolates), which some locales put beside the separator, cut to 15 characters; and the
// separator, the first punctuation or symbol character of that pattern outside quoted text, or
// "/" when it has none. The C locale gives "m/d/yy" and "/".
RegionalDateSettings RegionalDateSettingsOf(const QLocale &locale);

// Sets the pattern and separator of the locale that governs dates (LC_ALL, LC_TIME, LANG) as
// RegionalDateSettingsOf gives them. Unset, C and POSIX give "m/d/yy" and "/". Once, at
// start-up.
void ReadRegionalDateSettings();

// Rewrites ShortDatePattern to "dd", "mm" and "yyyy" joined by DateSeparatorChar, in the order
// its first character names (Y: year first, M: month first, otherwise day first).
void NormaliseDatePattern();

// The order named by the first character of ShortDatePattern, as NormaliseDatePattern uses it.
DateOrder PatternDateOrder();

QString DateToText(DayNumber n);

// Throws EConvertError "'<text>' is not a valid date" for text that does not read as a date.
DayNumber TextToDate(const QString &text);

// Never throws.
bool IsValidDate(const QString &text);

// Test seam: while one lives, Today() answers the given day instead of the clock. Guards nest;
// each puts back what was there before. The program itself never makes one.
class FixedToday
{
public:
    explicit FixedToday(DayNumber day);
    ~FixedToday();
    FixedToday(const FixedToday &) = delete;
    FixedToday &operator=(const FixedToday &) = delete;

private:
    std::optional<DayNumber> m_previous;
};

} // namespace tavio
