#include "core/listing.h"

#include "core/errors.h"
#include "core/reminders.h"

#include <QStringList>

#include <algorithm>
#include <exception>

namespace tavio {

namespace {

bool isDue(DayNumber date, int period, DayNumber today)
{
    return DayDistance(today, NextOccurrence(date, today)) < period;
}

bool isJustMissed(DayNumber date, int past, DayNumber today)
{
    const std::optional<DayNumber> previous = PreviousOccurrence(date, today);
    return previous && DayDistance(today, *previous) >= -past;
}

QString padded(const QString &text, qsizetype width)
{
    return text.size() >= width ? text : text + QString(width - text.size(), u' ');
}

QString isoDate(DayNumber date)
{
    const DecodedDate d = DecodeDayNumber(date);
    return QStringLiteral("%1-%2-%3")
        .arg(d.year, 4, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'));
}

QByteArray humanLines(const std::vector<ListingEntry> &entries)
{
    qsizetype textWidth = 0;
    qsizetype daysWidth = 0;
    std::vector<QString> days;
    days.reserve(entries.size());
    for (const ListingEntry &entry : entries) {
        textWidth = std::max(textWidth, std::min<qsizetype>(entry.text.size(), HumanTextColumn));
        days.push_back(DaysInWords(entry.days));
        daysWidth = std::max(daysWidth, days.back().size());
    }
    QString out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QString line = padded(WithoutControls(entries[i].text), textWidth) + QStringLiteral("  ");
        if (entries[i].years) {
            line += padded(days[i], daysWidth) + QStringLiteral("  ")
                + YearsInWords(*entries[i].years);
        } else {
            line += days[i];
        }
        while (line.endsWith(u' ')) {
            line.chop(1);
        }
        out += line + u'\n';
    }
    return out.toUtf8();
}

QByteArray tsvLines(const std::vector<ListingEntry> &entries)
{
    QString out;
    for (const ListingEntry &entry : entries) {
        out += isoDate(entry.date) + u'\t' + QString::number(entry.days) + u'\t'
            + (entry.years ? QString::number(*entry.years) : QString()) + u'\t'
            + WithoutControls(entry.description) + u'\n';
    }
    return out.toUtf8();
}

} // namespace

bool IsListed(DayNumber date, const ListingRange &range, DayNumber today)
{
    try {
        return isDue(date, range.period, today)
            || (range.past > 0 && isJustMissed(date, range.past, today));
    } catch (const Exception &) {
        return true;
    }
}

void BuildListing(const EventList &events, const ListingRange &range, DayNumber today,
    std::vector<ListingEntry> &entries)
{
    // The due ones first, as the window scans them, so that a bad date stops the listing where
    // it stops the window's list.
    ReminderList due;
    std::exception_ptr failure;
    try {
        RebuildReminders(events, due, range.period, today);
    } catch (const Exception &) {
        failure = std::current_exception();
    }

    if (!failure && range.past > 0) {
        // Every date decoded for the scan above, so none throws here.
        std::vector<ListingEntry> missed;
        for (int i = 0; i < events.Count(); ++i) {
            const DayNumber stored = events.Item(i).GetDate();
            const std::optional<DayNumber> previous = PreviousOccurrence(stored, today);
            const int days = previous ? DayDistance(today, *previous) : 0;
            if (previous && days >= -range.past) {
                const QString description = events.Description(i);
                missed.push_back(ListingEntry { *previous, days, YearsAt(stored, *previous),
                    description, DateToText(*previous) + QStringLiteral(", ") + description });
            }
        }
        std::stable_sort(missed.begin(), missed.end(),
            [](const ListingEntry &a, const ListingEntry &b) { return a.date < b.date; });
        entries.insert(entries.end(), std::make_move_iterator(missed.begin()),
            std::make_move_iterator(missed.end()));
    }

    entries.reserve(entries.size() + static_cast<std::size_t>(due.Count()));
    for (int i = 0; i < due.Count(); ++i) {
        const DayNumber date = due.Item(i).GetDate();
        entries.push_back(ListingEntry { date, DayDistance(today, date),
            YearsAt(due.EventDate(i), date), due.Description(i), due.Text(i) });
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QString DaysInWords(int days)
{
    switch (days) {
    case 0:
        return QStringLiteral("today");
    case 1:
        return QStringLiteral("tomorrow");
    case -1:
        return QStringLiteral("yesterday");
    default:
        return days > 0 ? QStringLiteral("in %1 days").arg(days)
                        : QStringLiteral("%1 days ago").arg(-qint64(days));
    }
}

QString YearsInWords(int years)
{
    return years == 1 ? QStringLiteral("1 year") : QStringLiteral("%1 years").arg(years);
}

QString WithoutControls(const QString &text)
{
    const auto isControl = [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
    };
    if (std::none_of(text.begin(), text.end(), isControl)) {
        return text;
    }
    QString clean = text;
    std::replace_if(clean.begin(), clean.end(), isControl, QChar(u' '));
    return clean;
}

QByteArray FormatListing(const std::vector<ListingEntry> &entries, ListingFormat format)
{
    return format == ListingFormat::Tsv ? tsvLines(entries) : humanLines(entries);
}

QString NotificationSummary(int count, int period)
{
    const QString what = count == 1 ? QStringLiteral("1 anniversary")
                                    : QStringLiteral("%1 anniversaries").arg(count);
    return period == 1 ? what + QStringLiteral(" today")
                       : what + QStringLiteral(" in the next %1 days").arg(period);
}

QString NotificationBody(const std::vector<ListingEntry> &entries, int shown)
{
    QStringList lines;
    const std::size_t listed
        = std::min(entries.size(), static_cast<std::size_t>(std::max(shown, 0)));
    for (std::size_t i = 0; i < listed; ++i) {
        const ListingEntry &entry = entries[i];
        QString days = DaysInWords(entry.days);
        days[0] = days[0].toUpper();
        QString line = days + QStringLiteral(": ") + WithoutControls(entry.text);
        if (entry.years) {
            line += QStringLiteral(" (") + YearsInWords(*entry.years) + u')';
        }
        lines.append(line);
    }
    if (entries.size() > listed) {
        lines.append(QStringLiteral("and %1 more").arg(entries.size() - listed));
    }
    return lines.join(u'\n');
}

QString OccurrenceSummary(DayNumber occurrence, DayNumber eventDate, DayNumber today)
{
    QString summary = DateToText(occurrence) + QStringLiteral(", ")
        + DaysInWords(DayDistance(today, occurrence));
    if (const std::optional<int> years = YearsAt(eventDate, occurrence)) {
        summary += QStringLiteral(", ") + YearsInWords(*years);
    }
    return summary;
}

} // namespace tavio
