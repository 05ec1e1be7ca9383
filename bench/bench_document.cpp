// How long the windows are held up by the document at a given size: the start-up load, a
// reload after another program's save, and a save, each with the main window's reminders and the
// setup dialog's list following, as they do in the program.
// Usage: QT_QPA_PLATFORM=offscreen bench_document [events] [runs]   (default 100000 and 7;
// prints the median and the slowest run in milliseconds)

#include "core/dates.h"
#include "core/eventdocument.h"
#include "core/settings.h"
#include "windows/Application.h"
#include "windows/Main.h"
#include "windows/Settavio.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tavio;

namespace {

EventList makeList(int count)
{
    QRandomGenerator random(count);
    std::vector<EventEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const DayNumber date = EncodeDayNumber(
            random.bounded(1900, 2030), random.bounded(1, 13), random.bounded(1, 29));
        entries.push_back(EventEntry {
            QStringLiteral("Event %1").arg(random.bounded(1000000)), TavioItem(date) });
    }
    EventList list;
    list.InsertAll(std::move(entries));
    return list;
}

void report(const char *what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf(
        "%-44s median %7.1f ms   slowest %7.1f ms\n", what, times[times.size() / 2], times.back());
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    ReadRegionalDateSettings();
    QTemporaryDir workspace;
    QDir::setCurrent(workspace.path());
    qputenv("XDG_CONFIG_HOME", workspace.path().toLocal8Bit());
    SavePeriod(365);
    const EventList events = makeList(count);
    std::printf("%d events\n", count);

    std::vector<double> load;
    std::vector<double> reload;
    std::vector<double> save;
    for (int run = 0; run < runs; ++run) {
        SaveList(events, DataFileName);
        tavio::windows::Application windows;
        load.push_back(timed([&] { windows.reminderFrm().FormActivate(); }));

        EventStore other;
        other.loadEvents();
        EventList more = other.events();
        more.Insert(QStringLiteral("Added elsewhere %1").arg(run), TavioItem(Today()));
        other.saveEvents(more);
        reload.push_back(timed([&] { windows.document().reload(); }));

        EventList mine = windows.document().events();
        mine.Insert(QStringLiteral("Added here %1").arg(run), TavioItem(Today()));
        save.push_back(timed([&] { windows.document().saveEvents(mine); }));
        if (windows.setUpFrm().events().Count() != count + 2) {
            std::fprintf(stderr, "the setup dialog did not follow\n");
            return 1;
        }
    }
    report("start-up load (file, scan, both lists)", load);
    report("reload after another program's save", reload);
    report("save (merge check, file, scan, both lists)", save);
    return 0;
}
