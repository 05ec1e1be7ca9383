#include "core/listing.h"

#include "core/errors.h"
#include "core/eventstore.h"
#include "core/reminders.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <unordered_map>

namespace tavio {

namespace {

bool isDue(DayNumber date, int period, DayNumber today)
{
    const std::optional<DayNumber> next = NextOccurrenceInRange(date, today);
    return next && DayDistance(today, *next) < period;
}

// Whether the event would be due in the year 10000, past the last day there is. Throws as
// NextOccurrenceInRange does.
bool isDueAfterLastDay(DayNumber date, int period, DayNumber today)
{
    if (NextOccurrenceInRange(date, today)) {
        return false;
    }
    constexpr int LastYear = 9999;
    // 10000 is a leap year, as 2000 is.
    constexpr int LeapYear = 2000;
    const DecodedDate event = DecodeDayNumber(date);
    int dayOfYear = event.day;
    for (int month = 1; month < event.month; ++month) {
        dayOfYear += DaysInMonth(LeapYear, month);
    }
    return qint64(DayDistance(today, EncodeDayNumber(LastYear, 12, 31))) + dayOfYear < period;
}

bool isJustMissed(DayNumber date, int past, DayNumber today)
{
    const std::optional<DayNumber> previous = PreviousOccurrence(date, today);
    return previous && DayDistance(today, *previous) >= -past;
}

void appendPadded(QString &out, const QString &text, qsizetype width)
{
    out += text;
    if (text.size() < width) {
        out.resize(out.size() + width - text.size(), u' ');
    }
}

void appendIsoDate(QString &out, DayNumber date)
{
    const DecodedDate d = DecodeDayNumber(date);
    const auto digits = [&out](int value, int count) {
        for (int unit = count == 4 ? 1000 : 10; unit > 0; unit /= 10) {
            out += QChar(u'0' + value / unit % 10);
        }
    };
    digits(d.year, 4);
    out += u'-';
    digits(d.month, 2);
    out += u'-';
    digits(d.day, 2);
}

// The words for a number, made once for each number a listing meets: a long listing has many
// entries but few distinct distances and years.
class WordsCache
{
public:
    explicit WordsCache(QString (*words)(int))
        : m_words(words)
    { }
    const QString &operator()(int number)
    {
        auto found = m_made.find(number);
        if (found == m_made.end()) {
            found = m_made.emplace(number, m_words(number)).first;
        }
        return found->second;
    }

private:
    QString (*m_words)(int);
    std::unordered_map<int, QString> m_made;
};

// Built as one text and converted once: a listing may run to many thousands of lines.
QByteArray humanLines(const std::vector<ListingEntry> &entries)
{
    WordsCache daysInWords([](int days) { return DaysInWords(days); });
    WordsCache yearsInWords(&YearsInWords);
    qsizetype textWidth = 0;
    qsizetype daysWidth = 0;
    for (const ListingEntry &entry : entries) {
        textWidth = std::max(textWidth, std::min<qsizetype>(entry.text.size(), HumanTextColumn));
        daysWidth = std::max(daysWidth, daysInWords(entry.days).size());
    }
    QString out;
    out.reserve(static_cast<qsizetype>(entries.size()) * (textWidth + daysWidth + 16));
    for (const ListingEntry &entry : entries) {
        appendPadded(out, WithoutControls(entry.text), textWidth);
        out += QStringLiteral("  ");
        if (entry.years) {
            appendPadded(out, daysInWords(entry.days), daysWidth);
            out += QStringLiteral("  ");
            out += yearsInWords(*entry.years);
        } else {
            out += daysInWords(entry.days);
        }
        out += u'\n';
    }
    return out.toUtf8();
}

QByteArray tsvLines(const std::vector<ListingEntry> &entries)
{
    QString out;
    out.reserve(static_cast<qsizetype>(entries.size()) * 48);
    for (const ListingEntry &entry : entries) {
        appendIsoDate(out, entry.date);
        out += u'\t';
        out += QString::number(entry.days);
        out += u'\t';
        if (entry.years) {
            out += QString::number(*entry.years);
        }
        out += u'\t';
        out += WithoutControls(entry.description);
        out += u'\n';
    }
    return out.toUtf8();
}

} // namespace

bool IsListed(DayNumber date, const ListingRange &range, DayNumber today)
{
    try {
        return isDue(date, range.period, today)
            || (range.past > 0 && isJustMissed(date, range.past, today))
            || isDueAfterLastDay(date, range.period, today);
    } catch (const Exception &) {
        return true;
    }
}

ListingFilter::ListingFilter(const ListingRange &range, DayNumber today)
    : m_range(range)
    , m_today(today)
{
    // Any leap year before today stands for every year before it, 29 February included.
    const DayNumber first = EncodeDayNumber(4, 1, 1);
    const DayNumber last = EncodeDayNumber(4, 12, 31);
    if (!(last < today)) {
        return;
    }
    for (DayNumber day = first; day <= last; ++day) {
        m_listed[DayOfYearFromMarch(day)] = IsListed(day, range, today);
    }
    m_tabled = true;
}

bool ListingFilter::operator()(DayNumber date) const
{
    if (!m_tabled || !(date < m_today)) {
        return IsListed(date, m_range, m_today);
    }
    const int day = DayOfYearFromMarch(date);
    // An event that does not decode stops the scan, so it is kept for the scan to meet.
    return day < 0 || m_listed[day];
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

DueListing ListDue(const QString &dataFilePath, std::optional<int> days, int past)
{
    DueListing listing;
    EventStore store(dataFilePath);
    if (days) {
        listing.period = *days;
    } else {
        listing.period = LimitPeriod(store.loadPeriod());
        if (IsUnreadableSettingsFile(store.settingsFilePath())) {
            listing.failures.append(
                QStringLiteral("Unable to read %1").arg(store.settingsFilePath()));
        }
    }
    const DayNumber today = Today();
    const ListingRange range { listing.period, past };
    const auto fail = [&listing](const Exception &error) {
        listing.failures.append(error.message());
        listing.windowReports = true;
    };
    try {
        store.loadEvents(ListingFilter(range, today));
    } catch (const Exception &error) {
        fail(error);
    }
    try {
        BuildListing(store.events(), range, today, listing.entries);
    } catch (const Exception &error) {
        fail(error);
    }
    for (int i = 0; i < store.events().Count(); ++i) {
        try {
            listing.beyondLastDay
                += isDueAfterLastDay(store.events().Item(i).GetDate(), listing.period, today);
        } catch (const Exception &) {
            // The scan above has reported it.
        }
    }
    return listing;
}

QString YearsInWords(int years)
{
    return years == 1 ? QCoreApplication::translate("tavio::Listing", "1 year")
                      : QCoreApplication::translate("tavio::Listing", "%n years", nullptr, years);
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
    const QString what = count == 1
        ? QCoreApplication::translate("tavio::Listing", "1 anniversary")
        : QCoreApplication::translate("tavio::Listing", "%n anniversaries", nullptr, count);
    return period == 1
        ? QCoreApplication::translate("tavio::Listing", "%1 today").arg(what)
        : QCoreApplication::translate("tavio::Listing", "%1 in the next %n days", nullptr, period)
              .arg(what);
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
        lines.append(QCoreApplication::translate(
            "tavio::Listing", "and %n more", nullptr, int(entries.size() - listed)));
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
