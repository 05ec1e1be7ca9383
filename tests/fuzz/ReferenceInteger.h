#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tavio::fuzz {

// The integer reading rules written out a second time, for comparison: spaces, a sign, decimal
// digits or "$" and hex digits, nothing after, and the signed value within 32 bits.
inline std::optional<qint32> referenceInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' ')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < text.size() && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (base == 16 && c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (base == 16 && c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        }
        // Past 2^31 no sign can bring the value back, so stop before qint64 could overflow.
        if (digit < 0 || (magnitude = magnitude * base + digit) > Q_INT64_C(2147483648)) {
            return std::nullopt;
        }
    }
    const qint64 value = negative ? -magnitude : magnitude;
    if (value > Q_INT64_C(2147483647)) {
        return std::nullopt;
    }
    return static_cast<qint32>(value);
}

inline QString describe(const std::optional<qint32> &value)
{
    return value ? QString::number(*value) : QStringLiteral("nothing");
}

} // namespace tavio::fuzz
