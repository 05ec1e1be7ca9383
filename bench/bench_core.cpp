// Times the data file and the reminder scan on lists of 1,000 to 1,000,000 events.
// Usage: bench_core [runs-per-figure]   (default 5; prints the best and the median run)

#include "core/dates.h"
#include "core/events.h"
#include "core/reminders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <vector>

using namespace tavio;

namespace {

// Builds a synthetic list at each of three sizes and times saving it, loading it back and scanning
// it for reminders. The steps depend on each other: saving leaves sorted.dat, which shuffleRecords
// rewrites as random.dat, and both files are then loaded. The reminder scan works on the list in
// memory, not on a loaded one. Each figure passes through measure, which keeps set-up work off the
// clock, and is printed by report.
constexpr qsizetype RecordSize = 264;

// Descriptions as a user writes them: names, occasions, letter cases and accents mixed, many
// sharing long prefixes.
QString description(QRandomGenerator &random)
{
    static const QStringList names { "Anna", "bob", "\u00C9mile", "Zoe", "Mum", "Dad", "Grandma",
        "J\u00FCrgen", "Fran\u00E7oise", "li wei", "Olu", "Sam" };
    static const QStringList occasions { "birthday", "wedding day", "name day", "anniversary",
        "graduation", "first met" };
    // The two-string arg fills %1 and %2 in one pass; the number then takes the lowest marker
    // left, %3, giving for instance "Anna's birthday 123456".
    return QStringLiteral("%1's %2 %3")
        .arg(names[random.bounded(names.size())], occasions[random.bounded(occasions.size())])
        .arg(random.bounded(1000000));
}

EventList makeList(int count)
{
    // Seeding with the count starts each size from the same random sequence whenever the program
    // runs, so figures can be compared between runs.
    QRandomGenerator random(count);
    std::vector<EventEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The upper bounds are exclusive: years 1900 to 2029, months 1 to 12 and days 1 to 28, so
        // the day exists in whichever month is drawn.
        const DayNumber date = EncodeDayNumber(
            random.bounded(1900, 2030), random.bounded(1, 13), random.bounded(1, 29));
        entries.push_back(EventEntry { description(random), TavioItem(date) });
    }
    EventList list;
    list.InsertAll(std::move(entries));
    return list;
}

// The same records in a shuffled order, as a file not written by this program might hold them.
void shuffleRecords(const QString &from, const QString &to, int seed)
{
    QFile in(from);
    in.open(QIODevice::ReadOnly);
    const QByteArray sorted = in.readAll();
    // Works in whole records: 264,000 bytes give 1,000 of them. Only their order changes, as each
    // is copied byte for byte.
    const qsizetype count = sorted.size() / RecordSize;
    std::vector<qsizetype> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), qsizetype(0));
    QRandomGenerator random(seed);
    std::shuffle(order.begin(), order.end(), random);
    QByteArray shuffled;
    shuffled.reserve(sorted.size());
    for (const qsizetype i : order) {
        shuffled.append(sorted.constData() + i * RecordSize, RecordSize);
    }
    QFile out(to);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(shuffled);
}

struct Timing
{
    double best;
    double median;
};

Timing measure(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        // Runs before the timer starts, so clearing a list is not counted in the figure.
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // Needs at least one run. Five runs take index 2, the middle one; four also take index 2, the
    // slower of the two middle runs.
    return Timing { ms.front(), ms[ms.size() / 2] };
}

void report(const char *what, int count, Timing timing)
{
    std::printf("%-34s %9d  %10.1f  %10.1f\n", what, count, timing.best, timing.median);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // An argument that is not a number converts to 0 and is raised to one run, which measure
    // needs.
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTemporaryDir workspace;
    // The relative file names below land in the temporary directory, which is deleted when
    // workspace goes out of scope.
    QDir::setCurrent(workspace.path());
    ReadRegionalDateSettings();
    NormaliseDatePattern();

    std::printf("%-34s %9s  %10s  %10s\n", "operation", "events", "best ms", "median ms");
    for (const int count : { 1000, 100000, 1000000 }) {
        const EventList list = makeList(count);
        report("SaveList", count,
            measure(
                runs, [] {}, [&] { SaveList(list, "sorted.dat"); }));
        shuffleRecords("sorted.dat", "random.dat", count);

        EventList loaded;
        report("LoadList, file in list order", count,
            measure(
                runs, [&] { loaded.Clear(); }, [&] { LoadList(loaded, "sorted.dat"); }));
        report("LoadList, file in random order", count,
            measure(
                runs, [&] { loaded.Clear(); }, [&] { LoadList(loaded, "random.dat"); }));

        ReminderList reminders;
        report("RebuildReminders, period 365", count,
            measure(
                runs, [&] { reminders.Clear(); },
                [&] { RebuildReminders(list, reminders, 365, Today()); }));
    }
    return 0;
}
