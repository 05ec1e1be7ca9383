// TextToDate on any text, under each date order and a few separators. Beyond crashes it checks
// the result against a second reading of the text written from the reading rules with
// std::chrono, and that every date it accepts prints as text that reads back as the same day.
#include "FuzzSupport.h"

#include "core/dates.h"
#include "core/errors.h"

#include <array>
#include <chrono>
#include <cmath>
#include <optional>

using namespace tavio;
using tavio::fuzz::check;
using tavio::fuzz::quoted;

namespace {

constexpr int CurrentYear = 1997;
constexpr std::array<DateOrder, 3> Orders { DateOrder::YearMonthDay, DateOrder::MonthDayYear,
    DateOrder::DayMonthYear };
constexpr std::array<char16_t, 4> Separators { u'/', u'-', u'.', u':' };

// What a system might hand over before NormaliseDatePattern rewrites it.
QString systemPattern(DateOrder order)
{
    switch (order) {
    case DateOrder::YearMonthDay:
        return QStringLiteral("yy/m/d");
    case DateOrder::MonthDayYear:
        return QStringLiteral("m/d/yy");
    case DateOrder::DayMonthYear:
        break;
    }
    return QStringLiteral("d/m/yy");
}

QString orderName(DateOrder order)
{
    switch (order) {
    case DateOrder::YearMonthDay:
        return QStringLiteral("year-month-day");
    case DateOrder::MonthDayYear:
        return QStringLiteral("month-day-year");
    case DateOrder::DayMonthYear:
        break;
    }
    return QStringLiteral("day-month-year");
}

// The second reading: an index walk over the text and chrono for the calendar, sharing no code
// with the one under test.
class ReferenceReader
{
public:
    ReferenceReader(const QString &text, QChar separator)
        : m_text(text)
        , m_separator(separator)
    { }

    std::optional<DayNumber> read(DateOrder order)
    {
        const auto a = number();
        if (!a || !separator()) {
            return std::nullopt;
        }
        const auto b = number();
        if (!b) {
            return std::nullopt;
        }
        int year = CurrentYear;
        int month = 0;
        int day = 0;
        if (separator()) {
            const auto c = number();
            if (!c) {
                return std::nullopt;
            }
            if (order == DateOrder::YearMonthDay) {
                year = *a, month = *b, day = *c;
            } else if (order == DateOrder::MonthDayYear) {
                month = *a, day = *b, year = *c;
            } else {
                day = *a, month = *b, year = *c;
            }
            year += year < 100 ? 1900 : 0;
        } else if (order == DateOrder::DayMonthYear) {
            day = *a, month = *b;
        } else {
            month = *a, day = *b;
        }
        skipSpaces();
        // chrono's month and day hold only 0..255, so a number like 9999 must not reach them.
        if (m_pos != m_text.size() || year < 1 || year > 9999 || month < 1 || month > 12 || day < 1
            || day > 31) {
            return std::nullopt;
        }
        const std::chrono::year_month_day date { std::chrono::year(year),
            std::chrono::month(static_cast<unsigned>(month)),
            std::chrono::day(static_cast<unsigned>(day)) };
        if (!date.ok()) {
            return std::nullopt;
        }
        return std::chrono::sys_days(date).time_since_epoch().count() + 719163;
    }

private:
    void skipSpaces()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char(' ')) {
            ++m_pos;
        }
    }

    bool separator()
    {
        skipSpaces();
        if (m_pos < m_text.size() && m_text.at(m_pos) == m_separator) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Digits stop counting once the value reaches 1000, so leading zeros are free and a fifth
    // significant digit is left in the text.
    std::optional<int> number()
    {
        skipSpaces();
        const auto digit = [this] {
            return m_pos < m_text.size() && m_text.at(m_pos).unicode() >= u'0'
                && m_text.at(m_pos).unicode() <= u'9';
        };
        if (!digit()) {
            return std::nullopt;
        }
        int value = 0;
        for (; digit() && value < 1000; ++m_pos) {
            value = value * 10 + (m_text.at(m_pos).unicode() - u'0');
        }
        return value;
    }

    const QString &m_text;
    QChar m_separator;
    qsizetype m_pos = 0;
};

std::optional<DayNumber> readOrFail(const QString &text, const QString &context)
{
    try {
        return TextToDate(text);
    } catch (const EConvertError &error) {
        // Lone surrogates cannot survive the trip through the UTF-8 message; the text a user
        // types into a box never holds one.
        if (QString::fromUtf8(text.toUtf8()) == text) {
            const QString expected = QStringLiteral("'%1' is not a valid date").arg(text);
            check(error.message() == expected, "rejection quotes the whole input",
                context + QStringLiteral(" message ") + quoted(error.message()));
        }
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Text without a year takes the current one: pin it, or the same input would read
    // differently from one year to the next.
    static const FixedToday today(EncodeDayNumber(CurrentYear, 3, 1));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::uint8_t selector = data[0];
    const DateOrder order = Orders[(selector & 0x03) % 3];
    const QChar separator = Separators[(selector >> 2) & 0x03];
    const QString text = tavio::fuzz::textFromBytes(data + 1, size - 1, selector & 0x80);

    SetDateSeparatorChar(separator);
    SetShortDatePattern(systemPattern(order));
    NormaliseDatePattern();

    const QString context = orderName(order) + QStringLiteral(" separator ") + quoted(separator)
        + QStringLiteral(" text ") + quoted(text);
    const std::optional<DayNumber> date = readOrFail(text, context);
    const std::optional<DayNumber> expected = ReferenceReader(text, separator).read(order);
    check(date.has_value() == expected.has_value(), "accepted exactly when the rules accept",
        context + (date ? QStringLiteral(" was accepted") : QStringLiteral(" was rejected")));
    check(IsValidDate(text) == date.has_value(), "IsValidDate agrees with TextToDate", context);
    if (!date) {
        return 0;
    }
    check(*date == *expected, "reads the day the rules give",
        context + QStringLiteral(" read %1, rules give %2").arg(*date).arg(*expected));

    const QString printed = DateToText(*date);
    check(printed.size() == 10, "prints in the normalised pattern",
        context + QStringLiteral(" printed ") + quoted(printed));
    const std::optional<DayNumber> reread = readOrFail(printed, context);
    check(reread && *reread == *date, "printed text reads back as the same day",
        context + QStringLiteral(" printed ") + quoted(printed));
    return 0;
}
