#include "core/reminders.h"

#include "core/errors.h"
#include "core/parts.h"

#include <QCoreApplication>

#include <algorithm>
#include <barrier>
#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace tavio {

void ReminderList::checkIndex(int index) const
{
    if (index < 0 || index >= Count()) {
        throw EListError();
    }
}

QString ReminderList::Text(int index) const
{
    checkIndex(index);
    const Entry &entry = m_entries[static_cast<std::size_t>(index)];
    return entry.tail.isEmpty() ? entry.head : entry.head + entry.tail;
}

const TavioItem &ReminderList::Item(int index) const
{
    checkIndex(index);
    return m_entries[static_cast<std::size_t>(index)].item;
}

QString ReminderList::Description(int index) const
{
    checkIndex(index);
    return m_entries[static_cast<std::size_t>(index)].tail;
}

DayNumber ReminderList::EventDate(int index) const
{
    checkIndex(index);
    return m_entries[static_cast<std::size_t>(index)].eventDate;
}

void ReminderList::Append(const QString &text, const TavioItem &item)
{
    Append(text, QString(), item, item.GetDate());
}

void ReminderList::Append(
    const QString &head, const QString &tail, const TavioItem &item, DayNumber eventDate)
{
    // Count() and the positions are ints.
    if (m_entries.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw EOutOfResources();
    }
    m_entries.push_back(Entry { head, tail, item, eventDate });
}

void ReminderList::Append(ReminderList &&later)
{
    if (later.m_entries.size()
        > static_cast<std::size_t>(std::numeric_limits<int>::max()) - m_entries.size()) {
        throw EOutOfResources();
    }
    m_entries.insert(m_entries.end(), std::make_move_iterator(later.m_entries.begin()),
        std::make_move_iterator(later.m_entries.end()));
    later.m_entries.clear();
}

void ReminderList::Clear()
{
    m_entries.clear();
}

const QString &DateHeads::operator()(DayNumber day)
{
    const auto key = std::bit_cast<quint64>(day);
    auto made = m_made.find(key);
    if (made == m_made.end()) {
        made = m_made.emplace(key, DateToText(day) + QStringLiteral(", ")).first;
    }
    return made->second;
}

namespace {

// How many events ahead the scan asks for a description.
constexpr int PrefetchDistance = 16;

// From this many events on, the scan runs in parts on up to this many threads: a long list's
// descriptions lie all over memory, and each part waits for its own.
constexpr int ScanInParallelFrom = 20000;
constexpr int MaxScanThreads = 4;

// Appends the due among events [begin, end) to `reminders`, in list order.
void scanPart(const EventList &events, int begin, int end, ReminderList &reminders, int period,
    DayNumber today)
{
    DateHeads dateHeads;
    NextOccurrences nextOccurrence(today);
    for (int i = begin; i < end; ++i) {
        // A list loaded from a file in random order has its descriptions all over memory, and
        // taking a reference writes to each: asked for ahead, they arrive in time.
        if (i + PrefetchDistance < end) {
            const QChar *ahead = events.Entry(i + PrefetchDistance).description.constData();
            __builtin_prefetch(reinterpret_cast<const char *>(ahead) - 16, 1);
        }
        const DayNumber stored = events.Item(i).GetDate();
        // One that would fall after the last day there is is left to the caller to tell.
        const std::optional<DayNumber> found = nextOccurrence(stored);
        const DayNumber next = found.value_or(0);
        if (found && DayDistance(today, next) < period) {
            reminders.Append(dateHeads(next), events.Description(i), TavioItem(next), stored);
        }
    }
}

} // namespace

QString RebuildReminders(
    const EventList &events, ReminderList &reminders, int period, DayNumber today)
{
    ScanReminders(events, reminders, period, today);
    return ReminderCaption(period);
}

bool ScansWithoutFailure(const EventList &events)
{
    // Only a date that decodes to no day (NaN included) makes the scan throw, where it is not
    // after today, or where it is and its text is made; asking less than that of every date
    // would repeat the scan's reasoning for nothing.
    return events.AllDatesDecode();
}

void ScanReminders(const EventList &events, ReminderList &reminders, int period, DayNumber today)
{
    const int count = events.Count();
    const int parts = count >= ScanInParallelFrom
        ? std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, MaxScanThreads)
        : 1;
    // The first part goes straight into the list; the others are appended after it in their
    // order, each up to where it failed, so that a failure leaves the list as a scan in one
    // piece would.
    std::vector<ReminderList> later(static_cast<std::size_t>(parts));
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(parts));
    const auto scan = [&](std::size_t part) {
        const auto boundary
            = [&](std::size_t at) { return static_cast<int>(qint64(count) * qint64(at) / parts); };
        try {
            scanPart(events, boundary(part), boundary(part + 1),
                part == 0 ? reminders : later[part], period, today);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    RunInParts(static_cast<std::size_t>(parts), scan);
    for (std::size_t part = 0; part < failures.size(); ++part) {
        if (failures[part]) {
            for (std::size_t before = 1; before <= part; ++before) {
                reminders.Append(std::move(later[before]));
            }
            std::rethrow_exception(failures[part]);
        }
    }
    if (parts == 1) {
        SortReminders(reminders);
    } else {
        reminders.appendSorted(later);
    }
}

namespace {

// The exchanges depend on the dates alone, so they run on a compact array of (date, position)
// slots, which stays in cache, and the entries are moved once at the end into the order the
// slots ended in: the same order as exchanging the entries themselves.
template<typename Key, typename Position>
struct Slot
{
    Key date;
    Position entry;
};

// From this many slots on, the passes whose gap is at least ParallelGapFrom run on up to
// MaxSortThreads threads: a pass sorts each class of positions a gap apart on its own, so each
// thread takes a run of classes, and a run as wide as this keeps the threads off each other's
// cache lines.
constexpr std::size_t SortInParallelFrom = 20000;
constexpr std::ptrdiff_t ParallelGapFrom = 256;
constexpr std::size_t MaxSortThreads = 4;

// One pass of the exchanges, for the classes [firstClass, endClass) of `gap` alone: the slots at
// zero-based positions c, c + gap, c + 2 gap, ... for each c of the run, taken in the order the
// whole pass takes them.
template<typename SlotType>
void insertionPass(std::vector<SlotType> &byDate, std::ptrdiff_t gap, std::ptrdiff_t firstClass,
    std::ptrdiff_t endClass)
{
    SlotType *const slot = byDate.data();
    const auto size = static_cast<std::ptrdiff_t>(byDate.size());
    for (std::ptrdiff_t row = gap; row + firstClass < size; row += gap) {
        const std::ptrdiff_t rowEnd = std::min(row + endClass, size);
        for (std::ptrdiff_t i = row + firstClass; i < rowEnd; ++i) {
            // Shifting the passed slots along and dropping the moving one into the gap it leaves
            // makes the same comparisons, with the same outcome, as exchanging it step by step.
            const SlotType moving = slot[i];
            std::ptrdiff_t j = i - gap;
            for (; j >= 0 && slot[j].date > moving.date; j -= gap) {
                slot[j + gap] = slot[j];
            }
            slot[j + gap] = moving;
        }
    }
}

// The slots of `count` entries, dated by `dateOf(position)`, in the order the exchanges leave
// them.
template<typename Key, typename Position, typename DateOf>
std::vector<Slot<Key, Position>> shellSorted(std::size_t count, const DateOf &dateOf)
{
    using SlotType = Slot<Key, Position>;
    std::vector<SlotType> byDate(count);
    for (std::size_t i = 0; i < count; ++i) {
        byDate[i] = SlotType { static_cast<Key>(dateOf(i)), static_cast<Position>(i) };
    }
    std::vector<std::ptrdiff_t> gaps;
    for (auto gap = static_cast<std::ptrdiff_t>(count) / 2; gap > 0; gap /= 2) {
        gaps.push_back(gap);
    }
    const auto narrow = std::find_if(
        gaps.begin(), gaps.end(), [](std::ptrdiff_t gap) { return gap < ParallelGapFrom; });
    const std::size_t workers = count >= SortInParallelFrom && narrow != gaps.begin()
        ? std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MaxSortThreads)
        : 1;
    if (workers > 1) {
        // Each worker's share of every wide pass; a thread that cannot be started leaves its
        // share to this one. Room is made first: once a thread runs, nothing here may throw
        // before it is joined.
        std::barrier passDone(static_cast<std::ptrdiff_t>(workers));
        const auto passShare = [&](std::ptrdiff_t gap, std::size_t share) {
            insertionPass(byDate, gap, gap * std::ptrdiff_t(share) / std::ptrdiff_t(workers),
                gap * std::ptrdiff_t(share + 1) / std::ptrdiff_t(workers));
        };
        std::vector<std::thread> helpers;
        std::vector<std::size_t> ownShares;
        helpers.reserve(workers);
        ownShares.reserve(workers);
        ownShares.push_back(0);
        for (std::size_t share = 1; share < workers; ++share) {
            try {
                helpers.emplace_back([&, share] {
                    for (auto gap = gaps.begin(); gap != narrow; ++gap) {
                        passShare(*gap, share);
                        passDone.arrive_and_wait();
                    }
                });
            } catch (const std::system_error &) {
                ownShares.push_back(share);
                passDone.arrive_and_drop();
            } catch (const std::bad_alloc &) {
                ownShares.push_back(share);
                passDone.arrive_and_drop();
            }
        }
        for (auto gap = gaps.begin(); gap != narrow; ++gap) {
            for (const std::size_t share : ownShares) {
                passShare(*gap, share);
            }
            passDone.arrive_and_wait();
        }
        for (std::thread &helper : helpers) {
            helper.join();
        }
    } else {
        for (auto gap = gaps.begin(); gap != narrow; ++gap) {
            insertionPass(byDate, *gap, 0, *gap);
        }
    }
    for (auto gap = narrow; gap != gaps.end(); ++gap) {
        insertionPass(byDate, *gap, 0, *gap);
    }
    return byDate;
}

// The entries of `pieces`, one piece after the other, in the order the exchanges leave them:
// each moved once, straight from its piece to its place.
template<typename Key, typename Position, typename Entry>
std::vector<Entry> gatheredInOrder(const std::vector<std::vector<Entry> *> &pieces)
{
    std::vector<Entry *> all;
    for (std::vector<Entry> *piece : pieces) {
        for (Entry &entry : *piece) {
            all.push_back(&entry);
        }
    }
    const std::vector<Slot<Key, Position>> byDate = shellSorted<Key, Position>(
        all.size(), [&all](std::size_t i) { return all[i]->item.GetDate(); });
    std::vector<Entry> sorted;
    sorted.reserve(all.size());
    for (std::size_t i = 0; i < byDate.size(); ++i) {
        if (i + PrefetchDistance < byDate.size()) {
            __builtin_prefetch(all[byDate[i + PrefetchDistance].entry]);
        }
        sorted.push_back(std::move(*all[byDate[i].entry]));
    }
    return sorted;
}

// The positions of `count` entries, dated by `dateOf(position)`, in the order the exchanges
// leave them.
template<typename Key, typename Position, typename DateOf>
std::vector<std::size_t> orderOf(std::size_t count, const DateOf &dateOf)
{
    const std::vector<Slot<Key, Position>> byDate = shellSorted<Key, Position>(count, dateOf);
    std::vector<std::size_t> order(byDate.size());
    std::transform(byDate.begin(), byDate.end(), order.begin(),
        [](const Slot<Key, Position> &slot) { return static_cast<std::size_t>(slot.entry); });
    return order;
}

template<typename Key, typename Position, typename Entry>
void sortByDate(std::vector<Entry> &entries)
{
    PutInOrder(entries, orderOf<Key, Position>(entries.size(), [&entries](std::size_t i) {
        return entries[i].item.GetDate();
    }));
}

// Every date the program makes is a whole day; such dates compare the same as 32-bit integers,
// which halves the memory the sort walks through. NaN fails the test and keeps the doubles.
bool isWholeDay(DayNumber date)
{
    return date >= std::numeric_limits<qint32>::min() && date <= std::numeric_limits<qint32>::max()
        && date == std::trunc(date);
}

template<typename Entry>
bool allWholeDays(const std::vector<Entry> &entries)
{
    return std::all_of(entries.begin(), entries.end(),
        [](const Entry &entry) { return isWholeDay(entry.item.GetDate()); });
}

} // namespace

void SortReminders(ReminderList &reminders)
{
    auto &entries = reminders.m_entries;
    // Position's largest value marks a placed slot, so it must exceed every position.
    if (entries.size() < std::numeric_limits<quint32>::max() && allWholeDays(entries)) {
        sortByDate<qint32, quint32>(entries);
    } else {
        sortByDate<DayNumber, std::size_t>(entries);
    }
}

std::vector<std::size_t> ReminderOrder(const std::vector<DayNumber> &dates)
{
    const auto dateAt = [&dates](std::size_t i) { return dates[i]; };
    // The same choice of slots as SortReminders makes, though the order does not depend on it.
    if (dates.size() < std::numeric_limits<quint32>::max()
        && std::all_of(dates.begin(), dates.end(), isWholeDay)) {
        return orderOf<qint32, quint32>(dates.size(), dateAt);
    }
    return orderOf<DayNumber, std::size_t>(dates.size(), dateAt);
}

void ReminderList::appendSorted(std::vector<ReminderList> &later)
{
    std::vector<std::vector<Entry> *> pieces { &m_entries };
    std::size_t total = m_entries.size();
    for (ReminderList &part : later) {
        if (part.m_entries.size()
            > static_cast<std::size_t>(std::numeric_limits<int>::max()) - total) {
            throw EOutOfResources();
        }
        total += part.m_entries.size();
        pieces.push_back(&part.m_entries);
    }
    // The same choice of slots as SortReminders makes for the joined list.
    const bool wholeDays = total < std::numeric_limits<quint32>::max()
        && std::all_of(pieces.begin(), pieces.end(),
            [](const std::vector<Entry> *piece) { return allWholeDays(*piece); });
    m_entries = wholeDays ? gatheredInOrder<qint32, quint32>(pieces)
                          : gatheredInOrder<DayNumber, std::size_t>(pieces);
    for (ReminderList &part : later) {
        part.Clear();
    }
}

QString ReminderCaption(int period)
{
    if (period > 0) {
        return QCoreApplication::translate(
            "tavio::Reminders", "Anniversaries: %n days ahead", nullptr, period);
    }
    return QCoreApplication::translate("tavio::Reminders", "Anniversary Reminder");
}

QString DaysToEventText(int days)
{
    return DaysInWords(days, DaysWording::Caption);
}

int DayDistance(DayNumber from, DayNumber to)
{
    const double difference = to - from;
    if (std::isnan(difference)) {
        return std::numeric_limits<int>::max();
    }
    // Explicit rather than nearbyint, which would follow whatever rounding mode is set.
    const double floor = std::floor(difference);
    const double fraction = difference - floor; // exact for doubles
    double rounded = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) {
        rounded = floor + 1.0;
    }
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(rounded);
}

} // namespace tavio
