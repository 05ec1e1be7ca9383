#include "core/listing.h"

#include "core/errors.h"
#include "core/eventstore.h"
#include "core/reminders.h"
#include "core/settings.h"
#include "core/terminal.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavio {

namespace {

bool isDue(DayNumber date, int period, DayNumber today)
{
    const std::optional<DayNumber> next = NextOccurrenceInRange(date, today);
    return next && DayDistance(today, *next) < period;
}

constexpr int LastYear = 9999;

// Whether the event would be due in the year 10000, past the last day there is. Throws as
// NextOccurrenceInRange does.
bool isDueAfterLastDay(DayNumber date, int period, DayNumber today)
{
    if (NextOccurrenceInRange(date, today)) {
        return false;
    }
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

// How many entries ahead a loop over entries in an order of their own asks for their texts.
constexpr std::size_t PrefetchDistance = 16;

// Asks for the memory of a text's characters and its header (which a copy writes to).
void prefetchText(const QString &text)
{
    const QChar *characters = text.constData();
    __builtin_prefetch(characters, 1);
    __builtin_prefetch(reinterpret_cast<const char *>(characters) - 16, 1);
}

// Writes `text` in UTF-8 with every control character written as a space, the bytes of
// WithoutControls(text).toUtf8(), at `at`, which has room for three bytes per UTF-16 unit; returns
// the end of what it wrote.
char *writeClean(char *at, QStringView text)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight units at a time while all are printable ASCII, as nearly every description is. The
    // comparisons are signed, so units from U+8000 up fail them too and go the long way.
    const __m128i aboveControls = _mm_set1_epi16(0x1F);
    const __m128i belowDelete = _mm_set1_epi16(0x7F);
    for (; i + 8 <= text.size(); i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.utf16() + i));
        const __m128i printable = _mm_and_si128(
            _mm_cmpgt_epi16(units, aboveControls), _mm_cmplt_epi16(units, belowDelete));
        if (_mm_movemask_epi8(printable) != 0xFFFF) {
            break;
        }
        _mm_storel_epi64(reinterpret_cast<__m128i *>(at), _mm_packus_epi16(units, units));
        at += 8;
    }
#endif
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            *at++ = c < 0x20 || c == 0x7F ? ' ' : char(c);
        } else if (c <= 0x9F) {
            *at++ = ' ';
        } else if (c < 0x800) {
            *at++ = char(0xC0 | (c >> 6));
            *at++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            // Pairs and lone halves as Qt converts them (never more than three bytes a unit);
            // descriptions from the data file have none.
            const QByteArray rest = WithoutControls(text.sliced(i).toString()).toUtf8();
            return std::copy(rest.cbegin(), rest.cend(), at);
        } else {
            *at++ = char(0xE0 | (c >> 12));
            *at++ = char(0x80 | ((c >> 6) & 0x3F));
            *at++ = char(0x80 | (c & 0x3F));
        }
    }
    return at;
}

// The most bytes writeClean writes for `text`.
qsizetype cleanRoom(QStringView text)
{
    return 3 * text.size();
}

void appendClean(QByteArray &out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + cleanRoom(text));
    out.truncate(writeClean(out.data() + start, text) - out.constData());
}

// Collects lines in a buffer of its own, asking room for each line first so that its bytes are
// plain stores (QByteArray's appends check and may reallocate on every call), and hands the
// buffer on whenever the next line would not fit: a listing may run to many thousands of lines,
// and is never held whole.
class LineWriter
{
public:
    // The piece is made to its size: a resize would give it room to grow, twice over.
    explicit LineWriter(const ListingSink &sink)
        : m_sink(sink)
        , m_bytes(PieceSize, Qt::Uninitialized)
    { }

    // Makes room for `bytes` more. False when the sink refused what was handed on to make it.
    [[nodiscard]] bool reserve(qsizetype bytes)
    {
        if (m_used + bytes <= m_bytes.size()) {
            return true;
        }
        if (!flush()) {
            return false;
        }
        if (bytes > m_bytes.size()) {
            m_bytes.resize(bytes);
        }
        return true;
    }
    // Hands on what is written. False when the sink refused it.
    [[nodiscard]] bool flush()
    {
        const bool taken = m_used == 0 || m_sink(QByteArrayView(m_bytes.constData(), m_used));
        m_used = 0;
        return taken;
    }

    void clean(QStringView text) { advanceTo(writeClean(cursor(), text)); }
    void bytes(const QByteArray &bytes)
    {
        advanceTo(std::copy(bytes.cbegin(), bytes.cend(), cursor()));
    }
    void repeat(char c, qsizetype count)
    {
        if (count > 0) {
            advanceTo(std::fill_n(cursor(), count, c));
        }
    }
    void character(char c) { m_bytes.data()[m_used++] = c; }
    void number(int value)
    {
        advanceTo(std::to_chars(cursor(), m_bytes.data() + m_bytes.size(), value).ptr);
    }
    // YYYY-MM-DD.
    void isoDate(DayNumber date)
    {
        const DecodedDate d = DecodeDayNumber(date);
        const auto digits = [this](int value, int count) {
            for (int unit = count == 4 ? 1000 : 10; unit > 0; unit /= 10) {
                character(char('0' + value / unit % 10));
            }
        };
        digits(d.year, 4);
        character('-');
        digits(d.month, 2);
        character('-');
        digits(d.day, 2);
    }

    // The most bytes number() and isoDate() write.
    static constexpr qsizetype NumberRoom = 11;
    static constexpr qsizetype IsoDateRoom = 10;

private:
    // Large enough that handing a piece on costs little per line, small enough to stay in cache.
    static constexpr qsizetype PieceSize = 64 * 1024;

    char *cursor() { return m_bytes.data() + m_used; }
    void advanceTo(char *end) { m_used = end - m_bytes.constData(); }

    const ListingSink &m_sink;
    QByteArray m_bytes;
    qsizetype m_used = 0;
};

// The words for a number in UTF-8 and their length in UTF-16 units (the listing's columns are
// counted in those), made once for each number a listing meets: a long listing has many
// entries but few distinct distances and years.
class WordsCache
{
public:
    struct Words
    {
        QByteArray utf8;
        qsizetype width;
    };
    explicit WordsCache(QString (*words)(int))
        : m_words(words)
    { }
    const Words &operator()(int number)
    {
        auto found = m_made.find(number);
        if (found == m_made.end()) {
            const QString words = m_words(number);
            QByteArray utf8;
            appendClean(utf8, words);
            found = m_made.emplace(number, Words { utf8, words.size() }).first;
        }
        return found->second;
    }

private:
    QString (*m_words)(int);
    std::unordered_map<int, Words> m_made;
};

// Written straight into UTF-8: a listing may run to many thousands of lines.
bool humanLines(const std::vector<ListingEntry> &entries, const ListingSink &sink)
{
    WordsCache daysInWords([](int days) { return DaysInWords(days); });
    WordsCache yearsInWords(&YearsInWords);
    qsizetype textWidth = 0;
    qsizetype daysWidth = 0;
    for (const ListingEntry &entry : entries) {
        const qsizetype size = entry.dateText.size() + entry.description.size();
        textWidth = std::max(textWidth, std::min<qsizetype>(size, HumanTextColumn));
        daysWidth = std::max(daysWidth, daysInWords(entry.days).width);
    }
    LineWriter out(sink);
    // The entries of a day share one date text, and days come in order: it is written in UTF-8
    // once per day and copied for the rest.
    const QString *cleanDateOf = nullptr;
    QByteArray cleanDate;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ListingEntry &entry = entries[i];
        if (i + PrefetchDistance < entries.size()) {
            prefetchText(entries[i + PrefetchDistance].description);
        }
        if (!cleanDateOf || entry.dateText.constData() != cleanDateOf->constData()
            || entry.dateText.size() != cleanDateOf->size()) {
            cleanDate.clear();
            appendClean(cleanDate, entry.dateText);
            cleanDateOf = &entry.dateText;
        }
        const WordsCache::Words &days = daysInWords(entry.days);
        const WordsCache::Words *years = entry.years ? &yearsInWords(*entry.years) : nullptr;
        const qsizetype padding
            = std::max<qsizetype>(textWidth - entry.dateText.size() - entry.description.size(), 0);
        if (!out.reserve(cleanDate.size() + cleanRoom(entry.description) + padding + 2
                + days.utf8.size() + (years ? daysWidth + 2 + years->utf8.size() : 0) + 1)) {
            return false;
        }
        out.bytes(cleanDate);
        out.clean(entry.description);
        out.repeat(' ', padding + 2);
        out.bytes(days.utf8);
        if (years) {
            out.repeat(' ', daysWidth - days.width + 2);
            out.bytes(years->utf8);
        }
        out.character('\n');
    }
    return out.flush();
}

bool tsvLines(const std::vector<ListingEntry> &entries, const ListingSink &sink)
{
    LineWriter out(sink);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ListingEntry &entry = entries[i];
        if (i + PrefetchDistance < entries.size()) {
            prefetchText(entries[i + PrefetchDistance].description);
        }
        if (!out.reserve(LineWriter::IsoDateRoom + 2 * LineWriter::NumberRoom + 4
                + cleanRoom(entry.description))) {
            return false;
        }
        out.isoDate(entry.date);
        out.character('\t');
        out.number(entry.days);
        out.character('\t');
        if (entry.years) {
            out.number(*entry.years);
        }
        out.character('\t');
        out.clean(entry.description);
        out.character('\n');
    }
    return out.flush();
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

namespace {

// The days of the year counted from 1 March on which an event dated before `today` may be
// listed. It falls on its own day (29 February on 28 February in common years), so only the days
// from range.past days back to range.period days ahead can be, with a day to spare on either side,
// and 29 February. A range that reaches past 9999 has days that no day of the year names, and
// then every one may be.
std::array<bool, 366> daysWorthAsking(const ListingRange &range, DayNumber today)
{
    std::array<bool, 366> worth {};
    const qint64 from = -qint64(range.past) - 2;
    const qint64 to = qint64(range.period) + 1;
    if (to - from + 1 >= qint64(worth.size())) {
        worth.fill(true);
        return worth;
    }
    for (qint64 k = from; k <= to; ++k) {
        const int day = DayOfYearFromMarch(today + double(k));
        if (day < 0) {
            worth.fill(true);
            return worth;
        }
        worth[std::size_t(day)] = true;
    }
    worth[DayOfYearFromMarch(EncodeDayNumber(4, 2, 29))] = true;
    return worth;
}

} // namespace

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
    // Asking IsListed of a day is a small file's main cost in a listing.
    const std::array<bool, 366> asked = daysWorthAsking(range, today);
    for (std::size_t day = 0; day < asked.size(); ++day) {
        // The stand-in year's 1 January is day 306 counted from 1 March.
        m_listed[day] = asked[day] && IsListed(first + double((day + 60) % 366), range, today);
    }
    m_tabled = true;
}

// Nearly every record of a large file is answered here, so this path is kept apart from the
// rest, which would make every call save and restore registers, and inlined into the loop that
// asks it of a chunk.
[[gnu::always_inline]] inline bool ListingFilter::listed(DayNumber date) const
{
    if (m_cycle && date < m_today) {
        const qint64 day = DayOfCycle(date);
        return day < 0 || ((*m_cycle)[std::size_t(day) / 64] >> (day % 64) & 1) != 0;
    }
    return answerWithoutCycle(date);
}

bool ListingFilter::operator()(DayNumber date) const
{
    return listed(date);
}

void ListingFilter::operator()(std::span<const DayNumber> dates, std::span<bool> keep) const
{
    for (std::size_t i = 0; i < dates.size(); ++i) {
        keep[i] = listed(dates[i]);
    }
}

// Not inlined: see listed().
[[gnu::noinline]] bool ListingFilter::answerWithoutCycle(DayNumber date) const
{
    if (!m_tabled || !(date < m_today)) {
        return IsListed(date, m_range, m_today);
    }
    if (++m_calls == CycleTableAfter) {
        makeCycleTable();
    }
    const int day = DayOfYearFromMarch(date);
    // An event that does not decode stops the scan, so it is kept for the scan to meet.
    return day < 0 || m_listed[day];
}

// Not inlined, once in a listing: the path above saves no registers for it.
[[gnu::noinline]] void ListingFilter::makeCycleTable() const
{
    // The years of the cycle from 1 March: a year holds 29 February when the calendar year that
    // February belongs to (one more) is a leap year.
    auto cycle = std::make_shared<std::vector<quint64>>(std::size_t(DaysPerCycle / 64 + 1));
    qint64 day = 0;
    for (int year = 0; year < 400; ++year) {
        const int february = year + 1;
        const bool leap = february % 4 == 0 && (february % 100 != 0 || february % 400 == 0);
        for (int inYear = 0; inYear < (leap ? 366 : 365); ++inYear, ++day) {
            if (m_listed[inYear]) {
                (*cycle)[std::size_t(day) / 64] |= quint64(1) << (day % 64);
            }
        }
    }
    m_cycle = std::move(cycle);
}

namespace {

// The events of a list, or of its entries taken out of it, whose descriptions the listing then
// takes rather than copies.
int countOf(const EventList &events)
{
    return events.Count();
}
int countOf(const std::vector<EventEntry> &events)
{
    return static_cast<int>(events.size());
}
const EventEntry &entryOf(const EventList &events, int index)
{
    return events.Entry(index);
}
const EventEntry &entryOf(const std::vector<EventEntry> &events, int index)
{
    return events[static_cast<std::size_t>(index)];
}
QString takeDescription(const EventList &events, int index)
{
    return events.Entry(index).description;
}
QString takeDescription(std::vector<EventEntry> &events, int index)
{
    return std::move(events[static_cast<std::size_t>(index)].description);
}

template<typename Events>
void buildListing(
    Events &events, const ListingRange &range, DayNumber today, std::vector<ListingEntry> &entries)
{
    // The due ones first, scanned as the window scans them (RebuildReminders), so that a bad
    // date stops the listing where it stops the window's list. Each entry is made in that scan,
    // through the list in its order, and the entries are then put in the order the window's sort
    // leaves them.
    std::vector<DayNumber> dueDates;
    std::vector<ListingEntry> due;
    // Room for every event: untouched room costs no memory, and growing would copy what was
    // made and touch twice the pages.
    dueDates.reserve(static_cast<std::size_t>(countOf(events)));
    due.reserve(static_cast<std::size_t>(countOf(events)));
    DateHeads dateHeads;
    std::exception_ptr failure;
    NextOccurrences nextOccurrence(today);
    try {
        for (int i = 0; i < countOf(events); ++i) {
            // One that would fall after the last day there is is left to the caller to tell.
            const DayNumber stored = entryOf(events, i).item.GetDate();
            const std::optional<DayNumber> found = nextOccurrence(stored);
            const DayNumber next = found.value_or(0);
            const int days = found ? DayDistance(today, next) : 0;
            if (found && days < range.period) {
                const QString &head = dateHeads(next);
                dueDates.push_back(next);
                // The just missed ones, made after this scan, may need the description too.
                due.push_back(ListingEntry { next, days, YearsAt(stored, next),
                    range.past > 0 ? entryOf(events, i).description : takeDescription(events, i),
                    head });
            }
        }
    } catch (const Exception &) {
        failure = std::current_exception();
    }

    if (!failure && range.past > 0) {
        // Every date decoded for the scan above, so none throws here.
        std::vector<ListingEntry> missed;
        DateHeads missedHeads;
        for (int i = 0; i < countOf(events); ++i) {
            const DayNumber stored = entryOf(events, i).item.GetDate();
            const std::optional<DayNumber> previous = PreviousOccurrence(stored, today);
            const int days = previous ? DayDistance(today, *previous) : 0;
            if (previous && days >= -range.past) {
                const QString &head = missedHeads(*previous);
                missed.push_back(ListingEntry { *previous, days, YearsAt(stored, *previous),
                    entryOf(events, i).description, head });
            }
        }
        std::stable_sort(missed.begin(), missed.end(),
            [](const ListingEntry &a, const ListingEntry &b) { return a.date < b.date; });
        entries.insert(entries.end(), std::make_move_iterator(missed.begin()),
            std::make_move_iterator(missed.end()));
    }

    // As the window keeps them after a failure: the ones made before it, unsorted.
    if (!failure) {
        PutInOrder(due, ReminderOrder(dueDates));
    }
    if (entries.empty()) {
        entries = std::move(due);
    } else {
        entries.insert(entries.end(), std::make_move_iterator(due.begin()),
            std::make_move_iterator(due.end()));
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace

void BuildListing(const EventList &events, const ListingRange &range, DayNumber today,
    std::vector<ListingEntry> &entries)
{
    buildListing(events, range, today, entries);
}

void BuildListing(std::vector<EventEntry> &&events, const ListingRange &range, DayNumber today,
    std::vector<ListingEntry> &entries)
{
    buildListing(events, range, today, entries);
}

DueListing ListDue(
    const QString &dataFilePath, std::optional<int> days, int past, DataFileNaming naming)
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
    const auto fail = [&listing, &dataFilePath, naming](const Exception &error) {
        listing.failures.append(
            naming == DataFileNaming::Named ? NamingFile(dataFilePath, error) : error.message());
        listing.windowReports = true;
    };
    try {
        store.loadEvents(ListingFilter(range, today));
    } catch (const Exception &error) {
        fail(error);
    }
    // Every event has an occurrence in range until the last year there is.
    const bool lastYear = YearOf(today) == LastYear;
    for (int i = 0; lastYear && i < store.events().Count(); ++i) {
        try {
            listing.beyondLastDay
                += isDueAfterLastDay(store.events().Item(i).GetDate(), listing.period, today);
        } catch (const Exception &) {
            // The scan below reports it.
        }
    }
    try {
        BuildListing(store.takeEvents(), range, today, listing.entries);
    } catch (const Exception &error) {
        fail(error);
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

bool WriteListing(
    const std::vector<ListingEntry> &entries, ListingFormat format, const ListingSink &sink)
{
    return format == ListingFormat::Tsv ? tsvLines(entries, sink) : humanLines(entries, sink);
}

QByteArray FormatListing(const std::vector<ListingEntry> &entries, ListingFormat format)
{
    QByteArray lines;
    WriteListing(entries, format, [&lines](QByteArrayView piece) {
        lines.append(piece);
        return true;
    });
    return lines;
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
        QString line = days + QStringLiteral(": ") + WithoutControls(entry.text());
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
