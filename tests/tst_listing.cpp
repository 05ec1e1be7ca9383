/*
 * Checks how events become listing entries and how the entries become text. Events go through
 * eventsOf into an EventList, BuildListing picks the ones due in the period ahead and the ones
 * missed in the days behind, and the result is compared field by field, as plain texts, or in the
 * TSV, human and notification forms. Several tests rest on agreement between two ways to one
 * answer: listing and reminder list, ListingFilter and IsListed, pieces and whole text. Tests that
 * compare dates in the user's pattern create ScopedDateSettings before they build entries; the TSV
 * form does not depend on it.
 */
#include "core/dates.h"
#include "core/errors.h"
#include "core/events.h"
#include "core/listing.h"
#include "core/reminders.h"
#include "support/Days.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <limits>
#include <memory>
#include <span>
#include <vector>

using namespace tavio;
using tavio::test::day;
using tavio::test::keepingEach;
using tavio::test::ScopedDateSettings;
using tavio::test::ScopedWorkspace;

namespace {

struct Event
{
    QString description;
    // The day as stored, with its original year, not the day on which it next falls.
    DayNumber date;
};

// Insert gives each event its place by description, so the order of the input is lost. Tests that
// care about list order choose names such as "a", "b" and "c".
EventList eventsOf(const QList<Event> &events)
{
    EventList list;
    for (const Event &event : events) {
        list.Insert(event.description, TavioItem(event.date));
    }
    return list;
}

// A period of 0 leaves out everything due, and a past of 0 everything missed. If BuildListing
// throws, the entries gathered so far are lost here, which is why badDateStopsWhereTheWindowDoes
// calls it directly.
std::vector<ListingEntry> listingOf(const EventList &events, int period, int past, DayNumber today)
{
    std::vector<ListingEntry> entries;
    BuildListing(events, ListingRange { period, past }, today, entries);
    return entries;
}

QStringList textsOf(const std::vector<ListingEntry> &entries)
{
    QStringList texts;
    for (const ListingEntry &entry : entries) {
        texts.append(entry.text());
    }
    return texts;
}

// Makes an entry by hand, without BuildListing. The last field is the date in the current pattern
// plus ", ", for example "01/03/1997, ", so the date settings must be in force before the call.
ListingEntry entry(DayNumber date, int days, std::optional<int> years, const QString &description)
{
    return ListingEntry { date, days, years, description, DateToText(date) + ", " };
}

} // namespace

// Qt Test runs a slot ending in _data first and then its namesake once for each row. QFETCH finds
// a column by name, and its type must be the one given to addColumn.
class TestListing : public QObject
{
    Q_OBJECT

private slots:
    void daysInWords_data();
    void daysInWords();
    void yearsInWords();
    void withoutControls_data();
    void withoutControls();

    void dueInTheWindowsOrder();
    void filteredLoadListsTheSame();
    void dueEntriesCarryDaysAndYears();
    void justMissed_data();
    void justMissed();
    void justMissedEarliestFirstThenListOrder();
    void missedAndDueBothNamed();
    void badDateStopsWhereTheWindowDoes();
    void isListed_data();
    void isListed();
    void filterAgreesWithIsListed_data();
    void filterAgreesWithIsListed();
    void filterAgreesOnEveryDayOfTheYear_data();
    void filterAgreesOnEveryDayOfTheYear();

    void linesInUtf8WithoutControls_data();
    void linesInUtf8WithoutControls();
    void tsvLines_data();
    void tsvLines();
    void tsvDateIgnoresThePattern();
    void humanLayout();
    void humanLayoutLongText();
    void emptyListingIsEmpty();
    void writtenInPiecesOfWholeLines_data();
    void writtenInPiecesOfWholeLines();
    void occurrenceSummary_data();
    void occurrenceSummary();
    void notificationSummary_data();
    void notificationSummary();
    void notificationBody_data();
    void notificationBody();
    void notificationBodyHasOneLinePerEntry();
};

void TestListing::daysInWords_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("words");
    QTest::newRow("today") << 0 << "today";
    QTest::newRow("tomorrow") << 1 << "tomorrow";
    QTest::newRow("two") << 2 << "in 2 days";
    QTest::newRow("a year") << 364 << "in 364 days";
    QTest::newRow("yesterday") << -1 << "yesterday";
    QTest::newRow("two ago") << -2 << "2 days ago";
    // Negating the smallest int does not fit in an int: 2147483648 is one more than the largest,
    // so the count has to be worked out in a wider type.
    QTest::newRow("int min") << std::numeric_limits<int>::min() << "2147483648 days ago";
}

void TestListing::daysInWords()
{
    QFETCH(int, days);
    QFETCH(QString, words);
    QCOMPARE(DaysInWords(days), words);
}

void TestListing::yearsInWords()
{
    // Only 1 takes the singular.
    QCOMPARE(YearsInWords(1), QStringLiteral("1 year"));
    QCOMPARE(YearsInWords(2), QStringLiteral("2 years"));
    QCOMPARE(YearsInWords(393), QStringLiteral("393 years"));
}

void TestListing::withoutControls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Anna's 50th"
                           << "Anna's 50th";
    QTest::newRow("tab") << "a\tb"
                         << "a b";
    // Each control character becomes one space, with no merging, so a return and line feed leave
    // two and the text keeps its length.
    QTest::newRow("line feed and return") << "a\r\nb"
                                          << "a  b";
    // Only the escape character itself goes; the rest of the sequence stays as ordinary visible
    // text.
    QTest::newRow("escape sequence") << "\x1b[31mred"
                                     << " [31mred";
    // The length 3 is given because a plain string would end at the zero character.
    QTest::newRow("nul") << QStringView(u"a\0b", 3).toString() << "a b";
    QTest::newRow("unit separator") << "a\x1f"
                                    << "a ";
    QTest::newRow("delete") << "a\x7f"
                            << "a ";
    // Six characters from the range U+0080 to U+009F, so six spaces.
    QTest::newRow("C1 controls") << QStringLiteral("\u0081\u008D\u008F\u0090\u009D\u009F")
                                 << "      ";
    // U+00A0 comes directly after the C1 controls and must not be taken for one.
    QTest::newRow("no-break space stays")
        << QStringLiteral("a\u00A0b") << QStringLiteral("a\u00A0b");
    QTest::newRow("euro and accents stay")
        << QStringLiteral("\u20AC \u00E9") << QStringLiteral("\u20AC \u00E9");
}

void TestListing::withoutControls()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(WithoutControls(text), expected);
}

void TestListing::dueInTheWindowsOrder()
{
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    const DayNumber today = day(1997, 3, 1);
    // Many events on few days: the unstable sort decides the order among each day's, and the
    // listing must come out exactly as the window's list does.
    QList<Event> events;
    // A fixed seed gives the same events on every run, so a failure can be repeated.
    QRandomGenerator random(42);
    for (int i = 0; i < 300; ++i) {
        // All events fall on 1 to 5 March, so with today on 1 March and a period of 14 every one
        // is due. That puts about 60 on each day, and names may repeat.
        events.append({ QStringLiteral("event %1").arg(random.bounded(1000)),
            day(1950 + random.bounded(40), 3, 1 + random.bounded(5)) });
    }
    const EventList list = eventsOf(events);
    ReminderList window;
    RebuildReminders(list, window, 14, today);
    QStringList windowTexts;
    for (int i = 0; i < window.Count(); ++i) {
        windowTexts.append(window.Text(i));
    }
    // All 300 must be there, so the comparison cannot pass on two empty or shortened lists.
    QCOMPARE(windowTexts.size(), 300);
    QCOMPARE(textsOf(listingOf(list, 14, 0, today)), windowTexts);
    // The same when the listing takes the descriptions out of the list's entries.
    std::vector<ListingEntry> taken;
    // TakeEntries is called on a copy, so that list itself stays whole.
    BuildListing(EventList(list).TakeEntries(), ListingRange { 14, 0 }, today, taken);
    QCOMPARE(textsOf(taken), windowTexts);
}

void TestListing::filteredLoadListsTheSame()
{
    // The terminal listing loads only the events it lists; the order must not change for that.
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    ScopedWorkspace workspace;
    const DayNumber today = day(1997, 3, 1);
    QList<Event> events;
    QRandomGenerator random(7);
    // Names that differ only in case or accent, and repeat often, so that the order among near
    // equals is put to the test.
    const QStringList names = { "anna", "Anna", QStringLiteral("\u00C9mile"), "emile", "Zoe", "b" };
    for (int i = 0; i < 500; ++i) {
        // Days stop at 28, which every month has, so each date drawn is valid.
        events.append({ names[random.bounded(names.size())],
            day(1950 + random.bounded(40), 1 + random.bounded(12), 1 + random.bounded(28)) });
    }
    SaveList(eventsOf(events), QStringLiteral("tavio.dat"));
    const ListingRange range { 30, 10 };
    EventList whole;
    LoadList(whole);
    EventList filtered;
    // keepingEach turns a test of one date into the form LoadList takes, so IsListed decides here
    // which events are loaded.
    LoadList(filtered, QStringLiteral("tavio.dat"),
        keepingEach([&](DayNumber date) { return IsListed(date, range, today); }));
    // About 40 days of the year are wanted, so some 55 of the 500 events should remain. This check
    // and the one for more than 20 make sure that the filter dropped a good part and still left
    // enough to compare.
    QVERIFY(filtered.Count() < whole.Count() / 2);
    const QStringList expected = textsOf(listingOf(whole, 30, 10, today));
    QVERIFY(expected.size() > 20);
    QCOMPARE(textsOf(listingOf(filtered, 30, 10, today)), expected);
}

void TestListing::dueEntriesCarryDaysAndYears()
{
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    const DayNumber today = day(1997, 3, 1);
    // Given out of date order on purpose. "Not due" falls 62 days after today, well beyond the
    // period of 14.
    const EventList list = eventsOf({ { "Wedding", day(1980, 3, 4) },
        { "Dentist", day(1997, 3, 1) }, { "Mum", day(1960, 3, 2) },
        { "Unknown year", day(YearUnknown, 3, 3) }, { "Not due", day(1960, 5, 2) } });
    const std::vector<ListingEntry> entries = listingOf(list, 14, 0, today);
    // Checked before the loop, which indexes entries by the size of expected.
    QCOMPARE(entries.size(), std::size_t(4));
    // The dates are those of 1997, not the stored ones. Mum has 1997 - 1960 = 37 years; the
    // dentist's date is in 1997 itself and the third has no known year, so neither shows years.
    const std::vector<ListingEntry> expected = { entry(day(1997, 3, 1), 0, {}, "Dentist"),
        entry(day(1997, 3, 2), 1, 37, "Mum"), entry(day(1997, 3, 3), 2, {}, "Unknown year"),
        entry(day(1997, 3, 4), 3, 17, "Wedding") };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(entries[i].text(), expected[i].text());
        QCOMPARE(entries[i].date, expected[i].date);
        QCOMPARE(entries[i].days, expected[i].days);
        QCOMPARE(entries[i].years, expected[i].years);
        QCOMPARE(entries[i].description, expected[i].description);
    }
}

void TestListing::justMissed_data()
{
    // Day numbers travel through the table as double, and QFETCH below names the same type.
    QTest::addColumn<double>("today");
    QTest::addColumn<double>("event");
    QTest::addColumn<int>("past");
    QTest::addColumn<QString>("line"); // TSV, empty when not listed as missed

    // The TSV fields are the day it fell on, the days from today (negative when passed), the years
    // and the description.
    QTest::newRow("yesterday") << day(1997, 3, 5) << day(1990, 3, 4) << 1
                               << "1997-03-04\t-1\t7\tE\n";
    QTest::newRow("two days ago, one day back") << day(1997, 3, 5) << day(1990, 3, 3) << 1 << "";
    // 31 days before 5 March 1997 is 2 February, and the edge still counts; 1 February in the next
    // row is 32 days back and does not.
    QTest::newRow("on the edge of the range")
        << day(1997, 3, 5) << day(1990, 2, 2) << 31 << "1997-02-02\t-31\t7\tE\n";
    QTest::newRow("past the edge") << day(1997, 3, 5) << day(1990, 2, 1) << 31 << "";
    QTest::newRow("today is due, not missed") << day(1997, 3, 5) << day(1990, 3, 5) << 31 << "";
    // The years count to the year in which the day fell: 1996 - 1990 = 6, although today is in
    // 1997.
    QTest::newRow("across 1 January")
        << day(1997, 1, 2) << day(1990, 12, 30) << 5 << "1996-12-30\t-3\t6\tE\n";
    QTest::newRow("new year's eve on new year's day")
        << day(1997, 1, 1) << day(1996, 12, 31) << 1 << "1996-12-31\t-1\t\tE\n";
    QTest::newRow("29 February, leap year")
        << day(1996, 3, 2) << day(1992, 2, 29) << 3 << "1996-02-29\t-2\t4\tE\n";
    // With no 29 February in 1997 the day falls on the 28th, two days before 2 March.
    QTest::newRow("29 February, common year falls on the 28th")
        << day(1997, 3, 2) << day(1992, 2, 29) << 3 << "1997-02-28\t-2\t5\tE\n";
    // Here the 28th is today, so the event is due and not missed.
    QTest::newRow("29 February, common year, not yet passed")
        << day(1997, 2, 28) << day(1992, 2, 29) << 3 << "";
    QTest::newRow("year unknown shows no years")
        << day(1997, 3, 5) << day(YearUnknown, 2, 29) << 10 << "1997-02-28\t-5\t\tE\n";
    // The event's own first day can be missed too, and then there are no years to show.
    QTest::newRow("dated in the range itself")
        << day(1997, 3, 5) << day(1997, 3, 1) << 7 << "1997-03-01\t-4\t\tE\n";
    // 1 March 1997 lies in the range, but the event begins only in 1998, so it had no occurrence
    // to miss.
    QTest::newRow("future event") << day(1997, 3, 5) << day(1998, 3, 1) << 7 << "";
}

void TestListing::justMissed()
{
    QFETCH(double, today);
    QFETCH(double, event);
    QFETCH(int, past);
    QFETCH(QString, line);
    // Period 0: only the missed ones are listed.
    const std::vector<ListingEntry> entries
        = listingOf(eventsOf({ { "E", event } }), 0, past, today);
    // One TSV line covers the date, days, years and description together, and needs no date
    // settings because its date format is fixed.
    QCOMPARE(QString::fromUtf8(FormatListing(entries, ListingFormat::Tsv)), line);
}

void TestListing::justMissedEarliestFirstThenListOrder()
{
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    const DayNumber today = day(1997, 3, 5);
    const EventList list = eventsOf({ { "d yesterday", day(1990, 3, 4) },
        { "a yesterday", day(1991, 3, 4) }, { "c three ago", day(1992, 3, 2) },
        { "b yesterday", day(1993, 3, 4) }, { "e due today", day(1994, 3, 5) } });
    // Missed events come first, the earliest day leading; the three of yesterday follow the list,
    // a, b, d, although d was inserted first. A period of 1 then adds today's event alone.
    QCOMPARE(textsOf(listingOf(list, 1, 7, today)),
        (QStringList { "02/03/1997, c three ago", "04/03/1997, a yesterday",
            "04/03/1997, b yesterday", "04/03/1997, d yesterday", "05/03/1997, e due today" }));
}

void TestListing::missedAndDueBothNamed()
{
    // Fell two days ago and falls again within the year: listed twice, named both times, also
    // when the listing takes the descriptions out of the list.
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    const DayNumber today = day(1997, 3, 5);
    const QStringList expected { "03/03/1997, Ann", "03/03/1998, Ann" };
    // With today on 5 March, 3 March 1997 is 2 days back, inside 7, and 3 March 1998 is 363 days
    // ahead, inside 365.
    QCOMPARE(textsOf(listingOf(eventsOf({ { "Ann", day(1990, 3, 3) } }), 365, 7, today)), expected);
    std::vector<ListingEntry> entries;
    // Taking the entries lets the listing move descriptions out. One moved into the first of Ann's
    // two entries would leave the second without a name.
    BuildListing(eventsOf({ { "Ann", day(1990, 3, 3) } }).TakeEntries(), ListingRange { 365, 7 },
        today, entries);
    QCOMPARE(textsOf(entries), expected);
}

void TestListing::badDateStopsWhereTheWindowDoes()
{
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    const DayNumber today = day(1997, 3, 5);
    // In name order: a (10 March), b (6 March), c (undecodable), d (7 March).
    const EventList list = eventsOf({ { "a", day(1990, 3, 10) }, { "b", day(1990, 3, 6) },
        { "c", std::numeric_limits<double>::quiet_NaN() }, { "d", day(1990, 3, 7) },
        { "e missed", day(1990, 3, 4) } });
    std::vector<ListingEntry> entries;
    // Called directly, with the vector outside, so that what was gathered before the exception can
    // be examined.
    QVERIFY_THROWS_EXCEPTION(
        EConvertError, BuildListing(list, ListingRange { 30, 5 }, today, entries));
    // "a" and "b" were reached before the bad date, and stand in list order, 10 March before 6
    // March, because the exception came before any sorting by date. "d" and the missed "e" are
    // absent.
    QCOMPARE(textsOf(entries), (QStringList { "10/03/1997, a", "06/03/1997, b" }));
}

void TestListing::isListed_data()
{
    QTest::addColumn<double>("event");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("past");
    QTest::addColumn<bool>("listed");
    // Today is 5 March 1997.
    QTest::newRow("due") << day(1990, 3, 10) << 14 << 0 << true;
    QTest::newRow("not due") << day(1990, 4, 10) << 14 << 0 << false;
    QTest::newRow("missed, listed") << day(1990, 3, 1) << 14 << 7 << true;
    QTest::newRow("missed, not asked for") << day(1990, 3, 1) << 14 << 0 << false;
    QTest::newRow("missed too long ago") << day(1990, 2, 1) << 14 << 7 << false;
    // A date that cannot be decoded counts as listed, so a filtered load keeps it and the listing
    // fails on it just as it would with the whole list.
    QTest::newRow("undecodable") << 0.0 << 14 << 0 << true;
    // Holds even when neither a period nor past days are asked for.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0 << 0 << true;
    // A number far beyond the calendar's last day is still just a date in the future, so it is
    // left out and not treated as undecodable.
    QTest::newRow("far future") << 1e12 << 365 << 31 << false;
}

void TestListing::isListed()
{
    QFETCH(double, event);
    QFETCH(int, period);
    QFETCH(int, past);
    QFETCH(bool, listed);
    QCOMPARE(IsListed(event, ListingRange { period, past }, day(1997, 3, 5)), listed);
}

void TestListing::filterAgreesWithIsListed_data()
{
    QTest::addColumn<double>("today");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("past");
    QTest::newRow("spring, a fortnight") << day(1997, 3, 1) << 14 << 0;
    QTest::newRow("leap year, around 29 February") << day(1996, 2, 20) << 10 << 31;
    QTest::newRow("common year, around 28 February") << day(1997, 2, 27) << 3 << 5;
    // Together the two spans are longer than a year, so one date can be missed and due at the same
    // time.
    QTest::newRow("new year's eve, a year ahead") << day(1997, 12, 31) << 365 << 31;
    QTest::newRow("new year's day, looking back") << day(1998, 1, 1) << 0 << 31;
    QTest::newRow("period zero") << day(1997, 6, 15) << 0 << 0;
    QTest::newRow("year 6, shortly after the stand-in year") << day(6, 1, 3) << 30 << 7;
    QTest::newRow("year 2, before the stand-in year") << day(2, 3, 1) << 30 << 7;
    // The period runs past 31 December 9999, the last day the calendar has.
    QTest::newRow("last year of the calendar") << day(9999, 12, 20) << 30 << 7;
    // 2000 had a 29 February and 1900 had none, though both are divisible by 100 and by 4.
    QTest::newRow("around a leap century") << day(2000, 3, 5) << 10 << 10;
    QTest::newRow("around a common century") << day(1900, 3, 5) << 10 << 10;
}

void TestListing::filterAgreesWithIsListed()
{
    QFETCH(double, today);
    QFETCH(int, period);
    QFETCH(int, past);
    const ListingRange range { period, past };
    // One filter serves the whole row, because its answers may depend on how often it has been
    // asked.
    const ListingFilter filter(range, today);
    // Every day of the years around today and before it, and dates that are no days.
    QList<double> dates = { 0.0, -1.0, 0.5, 1.0, today, today - 0.25, today + 0.25, today - 1e-10,
        1e12, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), 1.0 - 1e-9, 3652059.0, 3652059.75, 3652060.0,
        3652060.0 - 1e-9 };
    // Goes back 3 * 366 = 1098 days, which takes in a leap day in most years. The lower bound of 1
    // keeps the early rows, in years 2 and 6, from running off the start of the calendar.
    for (double d = std::max(1.0, today - 3 * 366); d < today + 400; d += 1) {
        dates.append(d);
    }
    for (double d = 1; d < 800; d += 1) {
        dates.append(d);
    }
    // Days spread over the whole calendar, every 400-year cycle and every day of the year.
    for (double d = 1; d <= 3652059; d += 97) {
        // 97 has no factor in common with the 146097 days of a 400-year cycle, so the steps land
        // on different days in each cycle. That makes some 37,650 dates.
        dates.append(d);
    }
    // Both ways the filter answers: working a day out, and from its table of the cycle once it
    // has been asked often enough.
    for (int way = 0; way < 2; ++way) {
        for (const double date : std::as_const(dates)) {
            // IsListed is the reference. The message gives 17 digits, enough to tell apart dates
            // that differ only by 1e-9 of a day.
            if (filter(date) != IsListed(date, range, today)) {
                QFAIL(qPrintable(
                    QStringLiteral("disagree on %1 (way %2)").arg(date, 0, 'g', 17).arg(way)));
            }
        }
        // Asked a chunk at a time, as a filtered load asks it.
        std::vector<bool> expected;
        for (const double date : std::as_const(dates)) {
            expected.push_back(IsListed(date, range, today));
        }
        // A plain bool array, because std::vector<bool> packs its bits and cannot be viewed as a
        // span of bool.
        const auto keep = std::make_unique<bool[]>(std::size_t(dates.size()));
        filter(std::span(dates.constData(), std::size_t(dates.size())),
            std::span(keep.get(), std::size_t(dates.size())));
        QVERIFY(std::equal(expected.begin(), expected.end(), keep.get()));
        // Asks as many more questions as the threshold needs, so the second round is answered from
        // the table whatever the number of dates.
        for (unsigned i = 0; i < ListingFilter::CycleTableAfter; ++i) {
            filter(today - 1);
        }
    }
}

void TestListing::filterAgreesOnEveryDayOfTheYear_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("past");
    QTest::newRow("one day") << 1 << 0;
    QTest::newRow("a month ahead") << 30 << 0;
    QTest::newRow("a month each way") << 30 << 31;
    QTest::newRow("looking back only") << 0 << 5;
    QTest::newRow("most of the year") << 340 << 20;
    // The filter asks IsListed of only the days from `past` back to `period` ahead while
    // those, with their margins, fall short of a year.
    QTest::newRow("a year but five days") << 361 << 0;
    QTest::newRow("a year but four days") << 362 << 0;
    // Every day of the year is in range both ways here, so an event may count as missed and as
    // due.
    QTest::newRow("the most") << 365 << 365;
}

// For today on days all round a leap year and the years either side, every date of the
// year before today, against IsListed.
void TestListing::filterAgreesOnEveryDayOfTheYear()
{
    QFETCH(int, period);
    QFETCH(int, past);
    const ListingRange range { period, past };
    // Steps of 4 days give 117 values of today, from December before the leap year 2024 to March
    // after it.
    for (DayNumber today = day(2023, 12, 1); today <= day(2025, 3, 10); today += 4) {
        // A filter is bound to one today, so each day needs a new one.
        const ListingFilter filter(range, today);
        // 400 days are more than a leap year, so every day of the year comes up at least once.
        for (DayNumber date = today - 400; date < today; ++date) {
            if (filter(date) != IsListed(date, range, today)) {
                QFAIL(qPrintable(QStringLiteral("disagree on day %1 with today day %2")
                                     .arg(date, 0, 'f', 0)
                                     .arg(today, 0, 'f', 0)));
            }
        }
    }
}

void TestListing::linesInUtf8WithoutControls_data()
{
    QTest::addColumn<QString>("description");
    QTest::newRow("ascii") << QStringLiteral("Mum's birthday");
    QTest::newRow("C0 and DEL") << QStringLiteral("a\x01b\x1f\x7f\tc");
    QTest::newRow("latin-1 and C1") << QStringLiteral("\u00E9\u0080\u009F\u00A0\u00FF");
    // The edges of the UTF-8 lengths: U+07FF is the last in two bytes, U+0800 the first in three
    // and U+FFFF the last that fits one UTF-16 unit.
    QTest::newRow("two and three bytes") << QStringLiteral("\u07FF\u0800\u20AC\uFFFD\uFFFF");
    // The two units have to be joined into one four-byte character, and the control right after it
    // must still be found.
    QTest::newRow("surrogate pair") << QStringLiteral("cake \U0001F382\x01 at four");
    QTest::newRow("lone high surrogate") << QString::fromUtf16(u"x\xD83D y\x02");
    // Nothing follows the lone surrogate, so the conversion must not look for a partner beyond the
    // end.
    QTest::newRow("lone low surrogate last") << QString::fromUtf16(u"x\x03\xDF82");
    // Long texts go eight units at a time while they are printable ASCII.
    QTest::newRow("printable ascii, blocks and a tail")
        << QStringLiteral("Grandfather's 90th birthday party");
    QTest::newRow("control in the second block") << QStringLiteral("abcdefghij\x1fklmnopqrstu");
    // DEL is the eighth unit, the last of the first block. It lies just above the printable range,
    // so a test for values below a space alone would miss it.
    QTest::newRow("DEL closing a block") << QStringLiteral("abcdefg\x7fhijklmnop");
    // Space and tilde are the first and last printable ASCII characters and must both pass
    // unchanged.
    QTest::newRow("space and tilde, the edges") << QStringLiteral(" ~ ~ ~ ~~ ~ ~ ~ ");
    QTest::newRow("accent in the third block") << QStringLiteral("abcdefghijklmnopqr\u00E9stuvwx");
    // U+FF21 has the top bit of its 16-bit unit set, which arithmetic on whole blocks could
    // mistake for a small or negative value.
    QTest::newRow("above U+7FFF in a block") << QStringLiteral("abcdefghijk\uFF21lmnop");
}

// Each line's text as WithoutControls gives it, in UTF-8 as Qt converts it.
void TestListing::linesInUtf8WithoutControls()
{
    QFETCH(QString, description);
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    const std::vector<ListingEntry> entries { entry(day(1997, 3, 1), 0, {}, description) };
    // The expected bytes come from cleaning the text first and converting it with Qt afterwards,
    // so the formatter's own conversion is held against an independent one.
    QCOMPARE(FormatListing(entries, ListingFormat::Tsv),
        "1997-03-01\t0\t\t" + WithoutControls(description).toUtf8() + '\n');
    const QString text = WithoutControls(entries[0].text());
    // A single entry sets the column width by itself, so just the two separating spaces stand
    // before "today".
    QCOMPARE(FormatListing(entries, ListingFormat::Human),
        (text + QStringLiteral("  today\n")).toUtf8());
}

void TestListing::tsvLines_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QByteArray>("line");
    // From 1 to 4 March are 3 days, and 1997 - 1980 gives 17 years; every row shares these.
    QTest::newRow("plain") << "Anna" << QByteArray("1997-03-04\t3\t17\tAnna\n");
    QTest::newRow("tab") << "a\tb" << QByteArray("1997-03-04\t3\t17\ta b\n");
    QTest::newRow("line break") << "a\r\nb" << QByteArray("1997-03-04\t3\t17\ta  b\n");
    QTest::newRow("escape") << "\x1b]0;x\x07" << QByteArray("1997-03-04\t3\t17\t ]0;x \n");
    QTest::newRow("C1 control") << QStringLiteral("a\u0090b")
                                << QByteArray("1997-03-04\t3\t17\ta b\n");
    QTest::newRow("UTF-8") << QStringLiteral("\u00C9mile \u20AC")
                           << QByteArray("1997-03-04\t3\t17\t\xC3\x89mile \xE2\x82\xAC\n");
    // The description holds a backslash and a letter t, not a tab. It is not doubled, so a reader
    // must not undo any escapes.
    QTest::newRow("backslash as is") << "a\\tb" << QByteArray("1997-03-04\t3\t17\ta\\tb\n");
    QTest::newRow("spaces kept") << "  x  " << QByteArray("1997-03-04\t3\t17\t  x  \n");
    // The last tab stays even with nothing after it, so the line still has four fields.
    QTest::newRow("empty") << "" << QByteArray("1997-03-04\t3\t17\t\n");
}

void TestListing::tsvLines()
{
    QFETCH(QString, description);
    QFETCH(QByteArray, line);
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    const EventList list = eventsOf({ { description, day(1980, 3, 4) } });
    QCOMPARE(FormatListing(listingOf(list, 14, 0, day(1997, 3, 1)), ListingFormat::Tsv), line);
}

void TestListing::tsvDateIgnoresThePattern()
{
    const ScopedDateSettings dates(QStringLiteral("m/d/yy"), u'.');
    // The year 5 gives 1997 - 5 = 1992 years. The pattern asks for two-digit years and dots, yet
    // the TSV date must stay in the form year-month-day.
    const EventList list = eventsOf({ { "x", day(5, 3, 4) }, { "y", day(1997, 3, 1) } });
    QCOMPARE(FormatListing(listingOf(list, 14, 0, day(1997, 3, 1)), ListingFormat::Tsv),
        QByteArray("1997-03-01\t0\t\ty\n1997-03-04\t3\t1992\tx\n"));
}

void TestListing::humanLayout()
{
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    const DayNumber today = day(1997, 3, 5);
    const EventList list = eventsOf({ { "Dentist", day(1997, 3, 5) }, { "Mum", day(1960, 3, 6) },
        { "Wedding", day(1980, 3, 8) }, { QStringLiteral("\u00C9mile's party"), day(1996, 3, 4) },
        { "Tab\there", day(YearUnknown, 3, 18) } });
    // The longest text, Émile's, has 25 characters, so the next column begins after 27. É counts
    // as one character although it takes two bytes. The second column is as wide as "in 13 days",
    // and lines without years end with no trailing spaces.
    const QByteArray expected = "04/03/1997, \xC3\x89mile's party  yesterday   1 year\n"
                                "05/03/1997, Dentist        today\n"
                                "06/03/1997, Mum            tomorrow    37 years\n"
                                "08/03/1997, Wedding        in 3 days   17 years\n"
                                "18/03/1997, Tab here       in 13 days\n";
    QCOMPARE(FormatListing(listingOf(list, 14, 1, today), ListingFormat::Human), expected);
}

void TestListing::humanLayoutLongText()
{
    // A text longer than the column pushes only its own line along.
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    // With the date in front the text comes to 72 characters.
    const QString longName(60, u'x');
    const EventList list = eventsOf({ { "Mum", day(1960, 3, 6) }, { longName, day(1960, 3, 7) } });
    // "06/03/1997, Mum" has 15 characters, so it is filled up to HumanTextColumn and not to the
    // long text's width. The columns after it still share one width.
    const QByteArray expected = "06/03/1997, Mum" + QByteArray(HumanTextColumn - 15, ' ')
        + "  tomorrow   37 years\n" + "07/03/1997, " + longName.toLatin1()
        + "  in 2 days  37 years\n";
    QCOMPARE(
        FormatListing(listingOf(list, 14, 0, day(1997, 3, 5)), ListingFormat::Human), expected);
}

void TestListing::emptyListingIsEmpty()
{
    // No heading and no line break: an empty listing gives no bytes at all.
    QCOMPARE(FormatListing({}, ListingFormat::Human), QByteArray());
    QCOMPARE(FormatListing({}, ListingFormat::Tsv), QByteArray());
}

void TestListing::writtenInPiecesOfWholeLines_data()
{
    QTest::addColumn<int>("format");
    // The format goes through the table as an int and is cast back in the test.
    QTest::newRow("human") << int(ListingFormat::Human);
    QTest::newRow("tsv") << int(ListingFormat::Tsv);
}

void TestListing::writtenInPiecesOfWholeLines()
{
    // Enough lines for several pieces, on many days, with accents that take two bytes.
    QFETCH(int, format);
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    std::vector<ListingEntry> entries;
    for (int i = 0; i < 6000; ++i) {
        // Integer division puts 20 entries on each day, 300 days in all.
        const DayNumber date = day(1997, 3, 1) + i / 20;
        entries.push_back(
            entry(date, i / 20, 1 + i % 90, QStringLiteral("Fran\u00E7oise's day %1").arg(i)));
    }
    const QByteArray whole = FormatListing(entries, ListingFormat(format));
    // One line break per entry, which makes sure that no description brought in one of its own.
    QCOMPARE(whole.count('\n'), 6000);

    QList<QByteArray> pieces;
    QVERIFY(WriteListing(entries, ListingFormat(format), [&pieces](QByteArrayView piece) {
        // Copies the piece, since it is only a view and may not outlast the call. Returning true
        // asks for the next one.
        pieces.append(piece.toByteArray());
        return true;
    }));
    // With fewer pieces the test would not show that text is split at line ends, and the failing
    // sink below needs a third piece to be spared.
    QVERIFY(pieces.size() > 2);
    QByteArray joined;
    for (const QByteArray &piece : std::as_const(pieces)) {
        QVERIFY(piece.endsWith('\n'));
        joined += piece;
    }
    QCOMPARE(joined, whole);

    // A sink that fails is not asked again.
    int asked = 0;
    QVERIFY(!WriteListing(entries, ListingFormat(format), [&asked](QByteArrayView) {
        // The first call returns true and the second false, so a count of 2 shows that the writer
        // stopped at once; the result must then be false as well.
        ++asked;
        return asked < 2;
    }));
    QCOMPARE(asked, 2);
}

void TestListing::occurrenceSummary_data()
{
    // The first column is the day the event falls on, the second the stored date from which the
    // years are counted.
    QTest::addColumn<double>("occurrence");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("summary");
    // Today is 1 March 1997.
    QTest::newRow("today, no years") << day(1997, 3, 1) << day(1997, 3, 1) << "01/03/1997, today";
    QTest::newRow("tomorrow, one year")
        << day(1997, 3, 2) << day(1996, 3, 2) << "02/03/1997, tomorrow, 1 year";
    // 1 to 20 March are 19 days, and 1997 - 1960 gives 37 years.
    QTest::newRow("in days, years")
        << day(1997, 3, 20) << day(1960, 3, 20) << "20/03/1997, in 19 days, 37 years";
    QTest::newRow("year unknown") << day(1997, 3, 20) << day(YearUnknown, 3, 20)
                                  << "20/03/1997, in 19 days";
    // An occurrence worked out before midnight may lie one day behind today; it is then worded as
    // passed and still shows its years.
    QTest::newRow("passed, after midnight")
        << day(1997, 2, 28) << day(1990, 2, 28) << "28/02/1997, yesterday, 7 years";
}

void TestListing::occurrenceSummary()
{
    QFETCH(double, occurrence);
    QFETCH(double, stored);
    QFETCH(QString, summary);
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    QCOMPARE(OccurrenceSummary(occurrence, stored, day(1997, 3, 1)), summary);
}

void TestListing::notificationSummary_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("summary");
    QTest::newRow("one") << 1 << 14 << "1 anniversary in the next 14 days";
    QTest::newRow("two") << 2 << 14 << "2 anniversaries in the next 14 days";
    // A period of 1 covers today alone, so it is worded "today" instead of "in the next 1 days".
    QTest::newRow("period of a day, one") << 1 << 1 << "1 anniversary today";
    QTest::newRow("period of a day, three") << 3 << 1 << "3 anniversaries today";
    QTest::newRow("period of two days") << 3 << 2 << "3 anniversaries in the next 2 days";
    QTest::newRow("a year") << 1000 << 365 << "1000 anniversaries in the next 365 days";
}

void TestListing::notificationSummary()
{
    QFETCH(int, count);
    QFETCH(int, period);
    QFETCH(QString, summary);
    QCOMPARE(NotificationSummary(count, period), summary);
}

void TestListing::notificationBody_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("body");
    const QString five = QStringLiteral("Today: 01/03/1997, E0 (1 year)\n"
                                        "Tomorrow: 02/03/1997, E1 (2 years)\n"
                                        "In 2 days: 03/03/1997, E2\n"
                                        "In 3 days: 04/03/1997, E3 (4 years)\n"
                                        "In 4 days: 05/03/1997, E4 (5 years)");
    QTest::newRow("none") << 0 << 5 << "";
    QTest::newRow("one") << 1 << 5 << "Today: 01/03/1997, E0 (1 year)";
    QTest::newRow("five, all shown") << 5 << 5 << five;
    // 6 entries with 5 shown leave 1, counted on a line of its own.
    QTest::newRow("six: one more") << 6 << 5 << five + QStringLiteral("\nand 1 more");
    QTest::newRow("nine: four more") << 9 << 5 << five + QStringLiteral("\nand 4 more");
    // With no entry shown the count stands alone, without a line break before it.
    QTest::newRow("none shown") << 2 << 0 << "and 2 more";
}

void TestListing::notificationBody()
{
    QFETCH(int, count);
    QFETCH(int, shown);
    QFETCH(QString, body);
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    const DayNumber today = day(1997, 3, 1);
    std::vector<ListingEntry> entries;
    for (int i = 0; i < count; ++i) {
        const DayNumber date = today + i;
        // The third has no years, as for a year not known.
        const std::optional<int> years = i == 2 ? std::nullopt : std::optional(i + 1);
        // The entry with index i falls i days after today and has i + 1 years, which gives the
        // texts E0 to E4 in the table.
        entries.push_back(entry(date, i, years, QStringLiteral("E%1").arg(i)));
    }
    QCOMPARE(NotificationBody(entries, shown), body);
}

void TestListing::notificationBodyHasOneLinePerEntry()
{
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    const std::vector<ListingEntry> entries
        = { entry(day(1997, 3, 1), 0, {}, QStringLiteral("two\nlines\tand a tab")) };
    // The line break and the tab inside the description each become a space, so that every line of
    // the body stands for one entry.
    QCOMPARE(NotificationBody(entries), QStringLiteral("Today: 01/03/1997, two lines and a tab"));
}

// Runs with a QCoreApplication only: nothing here uses widgets, so the tests need no display.
QTEST_GUILESS_MAIN(TestListing)
#include "tst_listing.moc"
