#include "core/dates.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace tavio {

namespace {

constexpr int MinYear = 1;
constexpr int MaxYear = 9999;
constexpr int UnixEpochDay = 719163; // 1 January 1970
constexpr int PatternLimit = 15;

QString shortDatePattern = QStringLiteral("m/d/yy");
QChar dateSeparator = QLatin1Char('/');
std::optional<DayNumber> fixedToday;

// The whole day n stands for, as WholeDayOf reads it; nothing where it reads no day.
std::optional<std::chrono::sys_days> wholeDay(DayNumber n)
{
    const int day = WholeDayOf(n);
    if (day == 0) {
        return std::nullopt;
    }
    return std::chrono::sys_days(std::chrono::days(day - UnixEpochDay));
}

std::optional<std::chrono::year_month_day> calendarDate(DayNumber n)
{
    const auto day = wholeDay(n);
    return day ? std::optional(std::chrono::year_month_day(*day)) : std::nullopt;
}

// An event on 29 February has no day of its own in other years; it is kept a day early
// rather than lost, so its user is still reminded.
DayNumber encodeYearlyOccurrence(int year, int month, int day)
{
    if (month == 2 && day == 29 && year >= MinYear && year <= MaxYear && !IsLeapYear(year)) {
        day = 28;
    }
    return EncodeDayNumber(year, month, day);
}

DateOrder readingDateOrder(const QString &pattern)
{
    for (const QChar c : pattern) {
        switch (c.toUpper().unicode()) {
        case 'Y':
            return DateOrder::YearMonthDay;
        case 'M':
            return DateOrder::MonthDayYear;
        case 'D':
            return DateOrder::DayMonthYear;
        default:
            break;
        }
    }
    return DateOrder::MonthDayYear;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads date text one character at a time, the way users' dates have always been read here:
// spaces around the numbers are fine, anything else must be where it belongs.
class DateTextReader
{
public:
    explicit DateTextReader(const QString &text)
        : m_text(text)
    { }

    void skipSpaces()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char(' ')) {
            ++m_pos;
        }
    }

    // Leading zeros do not count; past four significant digits the rest is left unread.
    std::optional<int> number()
    {
        skipSpaces();
        if (m_pos >= m_text.size() || !isAsciiDigit(m_text[m_pos])) {
            return std::nullopt;
        }
        int value = 0;
        while (m_pos < m_text.size() && isAsciiDigit(m_text[m_pos]) && value < 1000) {
            value = value * 10 + (m_text[m_pos].unicode() - '0');
            ++m_pos;
        }
        return value;
    }

    bool take(QChar c)
    {
        skipSpaces();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    bool atEnd()
    {
        skipSpaces();
        return m_pos >= m_text.size();
    }

private:
    const QString &m_text;
    qsizetype m_pos = 0;
};

struct YearMonthDay
{
    int year;
    int month;
    int day;
};

std::optional<YearMonthDay> readDate(const QString &text)
{
    DateTextReader reader(text);
    const DateOrder order = readingDateOrder(shortDatePattern);
    const auto a = reader.number();
    if (!a || !reader.take(dateSeparator)) {
        return std::nullopt;
    }
    const auto b = reader.number();
    if (!b) {
        return std::nullopt;
    }
    YearMonthDay date {};
    if (reader.take(dateSeparator)) {
        const auto c = reader.number();
        if (!c) {
            return std::nullopt;
        }
        switch (order) {
        case DateOrder::MonthDayYear:
            date = { *c, *a, *b };
            break;
        case DateOrder::DayMonthYear:
            date = { *c, *b, *a };
            break;
        case DateOrder::YearMonthDay:
            date = { *a, *b, *c };
            break;
        }
        if (date.year < 100) {
            date.year += 1900;
        }
    } else {
        const int year = YearOf(Today());
        date = order == DateOrder::DayMonthYear ? YearMonthDay { year, *b, *a }
                                                : YearMonthDay { year, *a, *b };
    }
    if (!reader.atEnd() || !IsValidDate(date.year, date.month, date.day)) {
        return std::nullopt;
    }
    return date;
}

QString padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Formats a date the way the short date pattern has always been interpreted: runs of d, m and y
// are the date, h, n and s the (always midnight) time, quotes open literal text, "/" is the date
// separator. Normalised patterns only ever use "dd", "mm" and "yyyy".
QString formatDate(const QString &pattern, const DecodedDate &date)
{
    const QLocale names = QLocale::c();
    QString out;
    bool afterHour = false;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        const char16_t lower = c.toLower().unicode();
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == c.toLower()) {
            ++run;
        }
        switch (lower) {
        case 'd':
            if (run == 1 || run == 2) {
                out += run == 1 ? QString::number(date.day) : padded(date.day, 2);
            } else {
                const auto format = run == 3 ? QLocale::ShortFormat : QLocale::LongFormat;
                // QLocale counts the days of the week from Monday (1) to Sunday (7).
                const auto qtWeekday
                    = [](int sundayFirst) { return sundayFirst == 0 ? 7 : sundayFirst; };
                out += date.year == 0
                    ? QString()
                    : names.dayName(
                        qtWeekday(DayOfWeek(EncodeDayNumber(date.year, date.month, date.day))),
                        format);
            }
            afterHour = false;
            break;
        case 'm':
            if (afterHour) {
                out += run == 1 ? QStringLiteral("0") : QStringLiteral("00");
            } else if (run <= 2) {
                out += run == 1 ? QString::number(date.month) : padded(date.month, 2);
            } else if (date.month >= 1) {
                out += names.monthName(
                    date.month, run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            }
            afterHour = false;
            break;
        case 'y':
            out += run <= 2 ? padded(date.year % 100, 2) : padded(date.year, 4);
            afterHour = false;
            break;
        case 'h':
        case 'n':
        case 's':
            out += run == 1 ? QStringLiteral("0") : QStringLiteral("00");
            afterHour = lower == 'h';
            break;
        case 't':
        case 'a':
        case 'c':
            // Time-of-day tokens: a date has none, so they print nothing.
            break;
        case '\'':
        case '"': {
            const qsizetype close = pattern.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? pattern.size() : close;
            out += pattern.mid(i + 1, end - i - 1);
            i = close < 0 ? pattern.size() : close + 1;
            continue;
        }
        case '/':
            out += QString(run, dateSeparator);
            break;
        case ':':
            out += QString(run, QLatin1Char(':'));
            break;
        default:
            out += pattern.mid(i, run);
            break;
        }
        i += run;
    }
    return out;
}

// A pattern of "dd", "mm" and "yyyy" (either case) in some order, one character between each
// two that formatDate copies as it is, or for "/" as the date separator: the normalised
// patterns. formatDate would write it as writeNumericDate does, which is much the faster, and
// every "date, " head of a listing and of a scan is made so (docs/performance.md, the terminal
// listing).
struct NumericLayout
{
    std::array<char16_t, 3> fields; // 'd', 'm' or 'y'
    std::array<QChar, 2> separators;
};

std::optional<NumericLayout> numericLayoutOf(const QString &pattern)
{
    constexpr qsizetype Length = 10;
    if (pattern.size() != Length) {
        return std::nullopt;
    }
    NumericLayout layout {};
    qsizetype at = 0;
    for (std::size_t field = 0; field < layout.fields.size(); ++field) {
        if (field > 0) {
            const QChar separator = pattern[at++];
            if (QStringView(u"dmyhnstac'\"").contains(separator.toLower())) {
                return std::nullopt;
            }
            layout.separators[field - 1] = separator == u'/' ? dateSeparator : separator;
        }
        const char16_t letter = pattern[at].toLower().unicode();
        const qsizetype width = letter == u'y' ? 4 : 2;
        if ((letter != u'd' && letter != u'm' && letter != u'y') || at + width > Length) {
            return std::nullopt;
        }
        for (qsizetype i = 1; i < width; ++i) {
            if (pattern[at + i].toLower() != QChar(letter)) {
                return std::nullopt;
            }
        }
        layout.fields[field] = letter;
        at += width;
    }
    return at == Length ? std::optional(layout) : std::nullopt;
}

// Only for years up to 9999, which four digits hold.
QString writeNumericDate(const NumericLayout &layout, const DecodedDate &date)
{
    std::array<char16_t, 10> text {};
    std::size_t at = 0;
    const auto put = [&](unsigned value, std::size_t width) {
        for (std::size_t i = width; i-- > 0;) {
            text[at + i] = char16_t(u'0' + value % 10);
            value /= 10;
        }
        at += width;
    };
    for (std::size_t field = 0; field < layout.fields.size(); ++field) {
        if (field > 0) {
            text[at++] = layout.separators[field - 1].unicode();
        }
        switch (layout.fields[field]) {
        case u'd':
            put(date.day, 2);
            break;
        case u'm':
            put(date.month, 2);
            break;
        default:
            put(date.year, 4);
            break;
        }
    }
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(at));
}

// The short date pattern's layout when it is numeric, worked out as the pattern or the
// separator is set rather than for every date written.
std::optional<NumericLayout> numericLayout;

// Invisible characters that only steer the direction of the text around them.
bool isBidiFormatting(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E)
        || (u >= 0x2066 && u <= 0x2069);
}

// A mark, a control or a space as the separator would make dates that cannot be typed, and a
// quote opens literal text rather than separating anything.
QChar separatorOf(const QString &pattern)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = pattern.indexOf(c, i + 1);
            if (close < 0) {
                break;
            }
            i = close;
        } else if (c.isPunct() || c.isSymbol()) {
            return c;
        }
    }
    return QLatin1Char('/');
}

bool isPlainLocaleName(const QByteArray &name)
{
    qsizetype end = name.size();
    for (const char mark : { '.', '@' }) {
        const qsizetype at = name.indexOf(mark);
        if (at >= 0 && at < end) {
            end = at;
        }
    }
    const QByteArray base = name.left(end);
    return base.isEmpty() || base == "C" || base == "POSIX";
}

} // namespace

bool IsLeapYear(int year)
{
    return std::chrono::year(year).is_leap();
}

bool IsValidDate(int year, int month, int day)
{
    // chrono's day holds no more than 255.
    return year >= MinYear && year <= MaxYear && month >= 1 && month <= 12 && day >= 1 && day <= 31
        && std::chrono::year_month_day(std::chrono::year(year),
            std::chrono::month(static_cast<unsigned>(month)),
            std::chrono::day(static_cast<unsigned>(day)))
               .ok();
}

DayNumber EncodeDayNumber(int year, int month, int day)
{
    if (!IsValidDate(year, month, day)) {
        throw EConvertError(
            QCoreApplication::translate("tavio::Dates", "Invalid argument to date encode"));
    }
    const std::chrono::year_month_day date { std::chrono::year(year),
        std::chrono::month(static_cast<unsigned>(month)),
        std::chrono::day(static_cast<unsigned>(day)) };
    return std::chrono::sys_days(date).time_since_epoch().count() + UnixEpochDay;
}

DecodedDate DecodeDayNumber(DayNumber n)
{
    const auto date = calendarDate(n);
    if (!date) {
        return { 0, 0, 0 };
    }
    return { static_cast<quint16>(int(date->year())), static_cast<quint16>(unsigned(date->month())),
        static_cast<quint16>(unsigned(date->day())) };
}

int YearOf(DayNumber n)
{
    return DecodeDayNumber(n).year;
}

int MonthOf(DayNumber n)
{
    return DecodeDayNumber(n).month;
}

int DayOf(DayNumber n)
{
    return DecodeDayNumber(n).day;
}

bool IsYearUnknown(DayNumber n)
{
    return YearOf(n) == YearUnknown;
}

bool DecodesToADay(DayNumber n)
{
    return wholeDay(n).has_value();
}

int DayOfYearFromMarch(DayNumber n)
{
    const qint64 day = DayOfCycle(n);
    if (day < 0) {
        return -1;
    }
    // Hinnant's civil_from_days as far as the day of the year, which it counts from 1 March: a
    // listing asks it of every event, and needs neither the month nor the day.
    const auto ofCycle = static_cast<quint64>(day);
    const quint64 ofYear = (ofCycle - ofCycle / 1460 + ofCycle / 36524 - ofCycle / 146096) / 365;
    return static_cast<int>(ofCycle - (365 * ofYear + ofYear / 4 - ofYear / 100));
}

DayNumber Today()
{
    if (fixedToday) {
        return *fixedToday;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    if (!localtime_r(&now, &local)) {
        throw EConvertError(
            QCoreApplication::translate("tavio::Dates", "Invalid argument to date encode"));
    }
    return EncodeDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

int DaysInMonth(int year, int month)
{
    const std::chrono::year_month_day_last last { std::chrono::year(year),
        std::chrono::month_day_last(std::chrono::month(static_cast<unsigned>(month))) };
    return static_cast<int>(unsigned(last.day()));
}

int DayOfWeek(DayNumber n)
{
    // Day 1, 1 January of year 1, was a Monday.
    return static_cast<int>(static_cast<qint64>(n) % 7);
}

int DateElement(DayNumber n, int index)
{
    switch (index) {
    case 1:
        return YearOf(n);
    case 2:
        return MonthOf(n);
    case 3:
        return DayOf(n);
    default:
        return -1;
    }
}

QString DaysInWords(int days, DaysWording wording)
{
    if (wording == DaysWording::Caption) {
        switch (days) {
        case 0:
            return QCoreApplication::translate("tavio::Reminders", "Today");
        case 1:
            return QCoreApplication::translate("tavio::Reminders", "Tomorrow");
        default:
            // %1 rather than %n, which Qt leaves as it is for the negative distances a list left
            // running past midnight shows; `days` still picks the plural form.
            return QCoreApplication::translate(
                "tavio::Reminders", "%1 days to event", nullptr, days)
                .arg(days);
        }
    }
    switch (days) {
    case 0:
        return QCoreApplication::translate("tavio::Listing", "today");
    case 1:
        return QCoreApplication::translate("tavio::Listing", "tomorrow");
    case -1:
        return QCoreApplication::translate("tavio::Listing", "yesterday");
    default:
        break;
    }
    // %1 rather than %n, which takes no more than an int: the distance back from the int's
    // lowest value does not fit one. The count still picks the plural form.
    if (days > 0) {
        return QCoreApplication::translate("tavio::Listing", "in %1 days", nullptr, days).arg(days);
    }
    const qint64 back = -qint64(days);
    // Worked out apart: lupdate's reader loses its way in template arguments inside the call.
    const auto count = static_cast<int>(std::min<qint64>(back, std::numeric_limits<int>::max()));
    return QCoreApplication::translate("tavio::Listing", "%1 days ago", nullptr, count).arg(back);
}

DayNumber NextOccurrence(DayNumber d, DayNumber today)
{
    if (today < d) {
        return d;
    }
    const DecodedDate event = DecodeDayNumber(d);
    const int year = YearOf(today);
    DayNumber next = encodeYearlyOccurrence(year, event.month, event.day);
    if (today > next) {
        next = encodeYearlyOccurrence(year + 1, event.month, event.day);
    }
    return next;
}

std::optional<DayNumber> NextOccurrenceInRange(DayNumber d, DayNumber today)
{
    if (today < d) {
        return d;
    }
    // NextOccurrence's steps, each date decoded once: every listing asks this of every event.
    const DecodedDate event = DecodeDayNumber(d);
    const int year = YearOf(today);
    const DayNumber thisYear = encodeYearlyOccurrence(year, event.month, event.day);
    if (!(today > thisYear)) {
        return thisYear;
    }
    if (year == MaxYear) {
        return std::nullopt;
    }
    return encodeYearlyOccurrence(year + 1, event.month, event.day);
}

std::optional<DayNumber> NextOccurrences::operator()(DayNumber d)
{
    if (m_today < d) {
        return d;
    }
    const int dayOfYear = DayOfYearFromMarch(d);
    if (dayOfYear < 0) {
        return NextOccurrenceInRange(d, m_today); // which throws for it
    }
    auto &known = m_known[static_cast<std::size_t>(dayOfYear)];
    if (!known) {
        known = NextOccurrenceInRange(d, m_today);
    }
    return *known;
}

std::optional<DayNumber> PreviousOccurrence(DayNumber d, DayNumber today)
{
    if (!(d < today)) {
        return std::nullopt;
    }
    const DecodedDate event = DecodeDayNumber(d);
    const int year = YearOf(today);
    DayNumber previous = encodeYearlyOccurrence(year, event.month, event.day);
    // An event dated in today's year has fallen this year already, so year - 1 is never asked
    // of an event dated in year 1.
    if (previous >= today) {
        previous = encodeYearlyOccurrence(year - 1, event.month, event.day);
    }
    return previous;
}

std::optional<int> YearsAt(DayNumber stored, DayNumber occurrence)
{
    const int storedYear = YearOf(stored);
    const int occurrenceYear = YearOf(occurrence);
    if (storedYear == 0 || occurrenceYear == 0 || storedYear == YearUnknown) {
        return std::nullopt;
    }
    const int years = occurrenceYear - storedYear;
    return years >= 1 ? std::optional(years) : std::nullopt;
}

QString ShortDatePattern()
{
    return shortDatePattern;
}

void SetShortDatePattern(const QString &pattern)
{
    shortDatePattern = pattern.left(PatternLimit);
    numericLayout = numericLayoutOf(shortDatePattern);
}

QChar DateSeparatorChar()
{
    return dateSeparator;
}

void SetDateSeparatorChar(QChar separator)
{
    dateSeparator = separator;
    numericLayout = numericLayoutOf(shortDatePattern);
}

RegionalDateSettings RegionalDateSettingsOf(const QLocale &locale)
{
    if (locale.language() == QLocale::C) {
        return { QStringLiteral("m/d/yy"), QLatin1Char('/') };
    }
    QString pattern = locale.dateFormat(QLocale::ShortFormat);
    pattern.removeIf(isBidiFormatting);
    pattern.truncate(PatternLimit);
    return { pattern, separatorOf(pattern) };
}

void ReadRegionalDateSettings()
{
    QByteArray name;
    for (const char *variable : { "LC_ALL", "LC_TIME", "LANG" }) {
        name = qgetenv(variable);
        if (!name.isEmpty()) {
            break;
        }
    }
    const RegionalDateSettings settings = RegionalDateSettingsOf(
        isPlainLocaleName(name) ? QLocale::c() : QLocale(QString::fromLatin1(name)));
    SetShortDatePattern(settings.shortDatePattern);
    SetDateSeparatorChar(settings.dateSeparator);
}

DateOrder PatternDateOrder()
{
    const QChar first = shortDatePattern.isEmpty() ? QChar() : shortDatePattern[0].toUpper();
    if (first == QLatin1Char('Y')) {
        return DateOrder::YearMonthDay;
    }
    if (first == QLatin1Char('M')) {
        return DateOrder::MonthDayYear;
    }
    return DateOrder::DayMonthYear;
}

void NormaliseDatePattern()
{
    const QString s(dateSeparator);
    switch (PatternDateOrder()) {
    case DateOrder::YearMonthDay:
        SetShortDatePattern(
            QStringLiteral("yyyy") + s + QStringLiteral("mm") + s + QStringLiteral("dd"));
        break;
    case DateOrder::MonthDayYear:
        SetShortDatePattern(
            QStringLiteral("mm") + s + QStringLiteral("dd") + s + QStringLiteral("yyyy"));
        break;
    case DateOrder::DayMonthYear:
        SetShortDatePattern(
            QStringLiteral("dd") + s + QStringLiteral("mm") + s + QStringLiteral("yyyy"));
        break;
    }
}

QString DateToText(DayNumber n)
{
    const DecodedDate date = DecodeDayNumber(n);
    return numericLayout && date.year <= MaxYear && date.month <= 12 && date.day <= 31
        ? writeNumericDate(*numericLayout, date)
        : formatDate(shortDatePattern, date);
}

DayNumber TextToDate(const QString &text)
{
    const auto date = readDate(text);
    if (!date) {
        throw EConvertError(
            QCoreApplication::translate("tavio::Dates", "'%1' is not a valid date").arg(text));
    }
    return EncodeDayNumber(date->year, date->month, date->day);
}

bool IsValidDate(const QString &text)
{
    try {
        TextToDate(text);
        return true;
    } catch (...) {
        return false;
    }
}

FixedToday::FixedToday(DayNumber day)
    : m_previous(std::exchange(fixedToday, day))
{ }

FixedToday::~FixedToday()
{
    fixedToday = m_previous;
}

} // namespace tavio
