// Peak memory of loading a full data file: 1,000,000 events (264 MB), in list order and in a
// shuffled order, each load in a fresh process so that one's peak does not hide another's; then
// the peak of exporting the loaded list as a calendar against the memory the list holds.
// Usage: bench_load_memory        (prints each load's peak resident size and its ratio to the
//                                  file's size, the target being at most 3x; and the export's
//                                  peak and its ratio to the loaded list, at most 1.2x)

#include "core/calendarexport.h"
#include "core/dates.h"
#include "core/events.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tavio;

namespace {

constexpr qsizetype RecordSize = 264;
constexpr int Count = EventList::Capacity;

QByteArray record(const QByteArray &text, DayNumber date)
{
    QByteArray bytes(RecordSize, '\0');
    bytes[0] = static_cast<char>(text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + 1);
    const auto bits = std::bit_cast<quint64>(date);
    for (int i = 0; i < 8; ++i) {
        bytes[256 + i] = static_cast<char>(bits >> (8 * i));
    }
    return bytes;
}

// Descriptions of a usual length ("Anna's birthday 123456"), sorted or not.
void writeFile(const QString &path, bool sorted)
{
    QRandomGenerator random(7);
    static const char *const names[] = { "Anna", "Bob", "Emile", "Zoe", "Mum", "Dad", "Grandma" };
    std::vector<QByteArray> texts;
    texts.reserve(Count);
    for (int i = 0; i < Count; ++i) {
        texts.push_back(QByteArray(names[random.bounded(7)]) + "'s birthday "
            + QByteArray::number(random.bounded(1000000)));
    }
    if (sorted) {
        std::sort(texts.begin(), texts.end(), [](const QByteArray &a, const QByteArray &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk;
    for (const QByteArray &text : texts) {
        chunk
            += record(text, EncodeDayNumber(1990, 1 + random.bounded(12), 1 + random.bounded(28)));
        if (chunk.size() >= (4 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
}

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void measure(const QString &path, const char *what)
{
    const pid_t child = fork();
    if (child == 0) {
        const long before = peakKilobytes();
        QElapsedTimer timer;
        timer.start();
        EventList list;
        LoadList(list, path);
        const double seconds = timer.elapsed() / 1000.0;
        const double peakMb = peakKilobytes() / 1024.0;
        const double fileMb = double(Count) * RecordSize / (1024.0 * 1024.0);
        std::printf("%-22s %d events, %.0f MB file: peak %.0f MB (%.0f MB at start), "
                    "%.2fx the file, %.2f s\n",
            what, list.Count(), fileMb, peakMb, before / 1024.0, peakMb / fileMb, seconds);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

// A figure of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field) && line.at(qsizetype(std::strlen(field))) == ':') {
            return line.mid(qsizetype(std::strlen(field)) + 1)
                .trimmed()
                .split(' ')
                .value(0)
                .toLong();
        }
    }
    return -1;
}

// The list as loaded (its resident size once the load is done) against the peak while the
// export runs: the kernel's high-water mark is reset between the two.
void measureExport(const QString &path, const QString &calendar, const char *what)
{
    const pid_t child = fork();
    if (child == 0) {
        EventList list;
        LoadList(list, path);
        const double listMb = statusKilobytes("VmRSS") / 1024.0;
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        QElapsedTimer timer;
        timer.start();
        ExportCalendar(list, calendar);
        const double seconds = timer.elapsed() / 1000.0;
        const double peakMb = statusKilobytes("VmHWM") / 1024.0;
        std::printf("%-22s export of %d events: list %.0f MB, peak %.0f MB%s, %.2fx the list, "
                    "%.2f s\n",
            what, list.Count(), listMb, peakMb, reset ? "" : " (since the start)", peakMb / listMb,
            seconds);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString sorted = dir.filePath(QStringLiteral("sorted.dat"));
    const QString shuffled = dir.filePath(QStringLiteral("shuffled.dat"));
    // Written by a child, so that the loads start from a parent that never held the texts.
    if (const pid_t writer = fork(); writer == 0) {
        writeFile(sorted, true);
        writeFile(shuffled, false);
        _exit(0);
    } else {
        int status = 0;
        waitpid(writer, &status, 0);
    }
    measure(sorted, "file in list order:");
    measure(shuffled, "file in random order:");
    const QString calendar = dir.filePath(QStringLiteral("events.ics"));
    measureExport(sorted, calendar, "file in list order:");
    measureExport(shuffled, calendar, "file in random order:");
    return 0;
}
