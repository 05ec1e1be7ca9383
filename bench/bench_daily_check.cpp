// The work of the background reminder's check that may tell, at 100,000 events, without the
// process and the notification around it (docs/performance.md): the settings and the state
// read, the candidates loaded through the date filter, the day's events picked.
// Usage: bench_daily_check DATAFILE [runs]; prints the best and the median run in milliseconds.
#include "core/dailyreminder.h"
#include "core/dates.h"
#include "core/eventstore.h"
#include "core/reminderstate.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_daily_check DATAFILE [runs]\n");
        return 2;
    }
    using namespace tavio;
    const QString dataFile = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    QTemporaryDir state;
    const QString ini = state.filePath(QStringLiteral("Tavio.Ini"));
    SavePeriod(14, ini);
    const DayNumber today = EncodeDayNumber(2027, 3, 1);
    std::vector<double> times;
    std::size_t picked = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        EventStore store(dataFile, ini);
        const NotifySettings settings = LoadNotifySettings(ini);
        const LastCheckedDay lastChecked(dataFile, state.path());
        const std::optional<DayNumber> last = lastChecked.load();
        const QList<int> leadDays = LeadDays(settings.days, LimitPeriod(store.loadPeriod()));
        store.loadEvents(CandidateFilter(leadDays, today));
        picked = PickReminders(store.events(), leadDays, last ? last : today - 3, today).size();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("check at 100,000 events: best %.1f ms, median %.1f ms (%zu named)\n",
        times.front(), times[times.size() / 2], picked);
    return 0;
}
