#pragma once

#include "core/dates.h"
#include "core/events.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tavio {

// One line of the terminal listing: an occurrence of an event, due or just missed.
struct ListingEntry
{
    DayNumber date; // the occurrence
    int days; // from today: 0 today, negative for one just missed
    std::optional<int> years; // as YearsAt gives them
    QString description; // as stored
    // "<date>, " as the main window's entry begins, one text shared by the entries of a day.
    QString dateText;

    // The main window's entry text, "<date>, <description>".
    QString text() const { return dateText + description; }
};

// The events listed: those due, fewer than `period` days ahead as in the main window, and
// before them those that fell in the last `past` days (0 lists none of them).
struct ListingRange
{
    int period = 0;
    int past = 0;
};

// Whether an event dated `date` takes part in the listing on `today`: due, just missed, or a
// date the scan cannot place, which is kept so that the listing fails on it where the window's
// scan does. Never throws.
bool IsListed(DayNumber date, const ListingRange &range, DayNumber today);

// IsListed for one range and day, answering for most dates with a little integer arithmetic
// and a table lookup: what a listing of a large file spends on each event it leaves out. An
// event dated before `today` recurs by its day of the year alone, so each of the 366 is worked
// out once, by IsListed itself, or known to be out of the range's reach.
class ListingFilter
{
public:
    ListingFilter(const ListingRange &range, DayNumber today);
    // IsListed(date, range, today). Never throws.
    bool operator()(DayNumber date) const;
    // The same for each of `dates`, into keep[i]: the filter of a filtered load (RecordFilter).
    void operator()(std::span<const DayNumber> dates, std::span<bool> keep) const;

    // After this many events, the day of each of the 146,097 days of the Gregorian calendar's
    // 400-year cycle is looked up rather than worked out: a large file makes up the table's cost
    // many times, a small one never pays it.
    static constexpr unsigned CycleTableAfter = 65536;

private:
    bool listed(DayNumber date) const;
    bool answerWithoutCycle(DayNumber date) const;
    void makeCycleTable() const;

    ListingRange m_range;
    DayNumber m_today;
    bool m_tabled = false; // false only for a today in the first years of the calendar
    bool m_listed[366] = {}; // by day of the year counted from 1 March, for an event before today
    // Listed or not, one bit for each day of the cycle counted from 1 March; made by the call
    // that reaches CycleTableAfter, and shared by copies.
    mutable unsigned m_calls = 0;
    mutable std::shared_ptr<const std::vector<quint64>> m_cycle;
};

// Appends to `entries` the events that fell in the last range.past days, earliest first and
// those of one day in list order, then the ones due within range.period days in the main
// window's order, made by the window's own scan and sort (RebuildReminders).
// Throws what RebuildReminders throws (an event date that is not a valid date); `entries` then
// holds the due ones made before it, unsorted, as the window keeps them, and no missed ones.
void BuildListing(const EventList &events, const ListingRange &range, DayNumber today,
    std::vector<ListingEntry> &entries);
// The same of the entries of an EventList in its order (TakeEntries), moving the descriptions
// of the due ones into `entries` rather than copying them; `events` is left unspecified.
void BuildListing(std::vector<EventEntry> &&events, const ListingRange &range, DayNumber today,
    std::vector<ListingEntry> &entries);

// The data file's events due within `days` (the stored warning period when not given) and
// missed in the last `past` days, listed as above, measured from one reading of the clock, and
// what failed on the way. Only the events listed are read from the file.
struct DueListing
{
    int period = 0;
    std::vector<ListingEntry> entries;
    // The messages of what failed, without a final "."; what was read before a failure is
    // listed all the same.
    QStringList failures;
    // The events that would be due on a day after 31 December 9999, which is listed as no day.
    int beyondLastDay = 0;
    // Whether the main window reports a failure itself when it loads: a data file that cannot be
    // read or a date the scan cannot place. It says nothing of an unreadable settings file.
    bool windowReports = false;
};
// Whether a failure of the data file names it in `failures`: the terminal's messages do
// (NamingFile), the windows', which say which file around them, do not.
enum class DataFileNaming { Unnamed, Named };
// Throws EConvertError when the clock lies outside the years 1 to 9999, as Today() does.
DueListing ListDue(const QString &dataFilePath, std::optional<int> days = std::nullopt,
    int past = 0, DataFileNaming naming = DataFileNaming::Unnamed);

// "1 year", "<n> years".
QString YearsInWords(int years);

// The text with every control character (U+0000 to U+001F, U+007F to U+009F) written as a space,
// so that no description can break a line or send a terminal an escape sequence.
QString WithoutControls(const QString &text);

enum class ListingFormat {
    // The entry text in a column padded to the longest one (up to HumanTextColumn characters;
    // a longer one pushes its own line's rest along), two spaces, the days in words in a column
    // of their own, two spaces and the years when shown; no trailing spaces.
    Human,
    // "YYYY-MM-DD<TAB>days<TAB>years<TAB>description", no header: the occurrence in ISO 8601,
    // the signed day distance, the years or nothing, and the description as stored.
    Tsv,
};
constexpr int HumanTextColumn = 48;

// The listing in UTF-8, one line per entry, each ending in "\n", control characters written
// as spaces.
QByteArray FormatListing(const std::vector<ListingEntry> &entries, ListingFormat format);

// Takes the next piece of a listing's bytes; false when it could not.
using ListingSink = std::function<bool(QByteArrayView)>;
// FormatListing's bytes handed to `sink` in pieces of whole lines as they are made, so that a
// long listing is never held whole. Stops at the first piece the sink refuses, and returns
// false then.
bool WriteListing(
    const std::vector<ListingEntry> &entries, ListingFormat format, const ListingSink &sink);

// The desktop notification's summary: "<count> anniversaries in the next <period> days", "1
// anniversary" for one, "today" for a period of 1 (which lists today's only).
QString NotificationSummary(int count, int period);

// Its body: the first `shown` entries a line each, "<Days in words>: <entry text>" and
// " (<years>)" when shown, then "and <n> more" for the rest; control characters as spaces.
QString NotificationBody(const std::vector<ListingEntry> &entries, int shown = 5);

// What a tooltip says of an occurrence: "<date>, <days in words>[, <years>]", the date as
// DateToText writes it and the days counted from `today`. Throws what DateToText throws.
QString OccurrenceSummary(DayNumber occurrence, DayNumber eventDate, DayNumber today);

} // namespace tavio
