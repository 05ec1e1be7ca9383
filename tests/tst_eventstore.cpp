#include "core/errors.h"
#include "core/eventstore.h"
#include "core/reminders.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace tavio;
using namespace tavio::test;

namespace {

constexpr int RecordSize = 264;

DayNumber day(int year, int month, int d)
{
    return EncodeDayNumber(year, month, d);
}

EventList eventsOf(std::initializer_list<std::pair<const char *, DayNumber>> events)
{
    EventList list;
    for (const auto &[description, date] : events) {
        list.Insert(QString::fromLatin1(description), TavioItem(date));
    }
    return list;
}

QStringList descriptions(const EventList &list)
{
    QStringList texts;
    for (int i = 0; i < list.Count(); ++i) {
        texts.append(list.Description(i));
    }
    return texts;
}

// Address space is what RLIMIT_AS limits, and the sanitizers reserve terabytes of it.
constexpr bool AddressSpaceCanBeLimited =
#if defined(__SANITIZE_ADDRESS__)
    false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    false;
#else
    true;
#endif
#else
    true;
#endif

// The virtual size of this process, from /proc.
rlim_t addressSpaceInUse()
{
    const QByteArray statm = readFile(QStringLiteral("/proc/self/statm"));
    return static_cast<rlim_t>(statm.split(' ').value(0).toULongLong())
        * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

} // namespace

class TestEventStore : public QObject
{
    Q_OBJECT

private slots:
    void keepsToItsOwnFiles()
    {
        ScopedWorkspace workspace;
        QTemporaryDir elsewhere;
        const QString dataPath = elsewhere.filePath(QStringLiteral("mine.dat"));
        const QString iniPath = elsewhere.filePath(QStringLiteral("mine.ini"));
        {
            EventStore store(dataPath, iniPath);
            QCOMPARE(store.loadPeriod(), -1);
            store.loadEvents();
            QCOMPARE(store.events().Count(), 0);
            store.saveEvents(
                eventsOf({ { "Wedding", day(1990, 6, 14) }, { "Ann", day(1960, 3, 5) } }));
            store.savePeriod(30);
            QCOMPARE(descriptions(store.events()), (QStringList { "Ann", "Wedding" }));
        }
        EventStore again(dataPath, iniPath);
        again.loadEvents();
        QCOMPARE(descriptions(again.events()), (QStringList { "Ann", "Wedding" }));
        QCOMPARE(again.events().Item(1).GetDate(), day(1990, 6, 14));
        QCOMPARE(again.loadPeriod(), 30);
        // The working directory's files and the configuration directory were never touched.
        QVERIFY(!QFile::exists(workspace.filePath(QStringLiteral("tavio.dat"))));
        QVERIFY(!QFile::exists(SettingsFilePath()));
    }

    void defaultsToTheWorkingDirectoryAndTheConfiguration()
    {
        ScopedWorkspace workspace;
        EventStore store;
        QCOMPARE(store.dataFilePath(), QStringLiteral("tavio.dat"));
        QCOMPARE(store.settingsFilePath(), SettingsFilePath());
        store.saveEvents(eventsOf({ { "Ann", day(1960, 3, 5) } }));
        store.savePeriod(7);
        QCOMPARE(QFileInfo(workspace.filePath(QStringLiteral("tavio.dat"))).size(), RecordSize);
        QCOMPARE(LoadPeriod(), 7);
    }

    void failedSaveChangesNothing()
    {
        QTemporaryDir dir;
        const QString dataPath = dir.filePath(QStringLiteral("tavio.dat"));
        EventStore store(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
        store.saveEvents(eventsOf({ { "Ann", day(1960, 3, 5) } }));
        const QByteArray before = readFile(dataPath);
        EventList tooLong;
        tooLong.Insert(QString(256, u'x'), TavioItem(day(1990, 1, 1)));
        QVERIFY_THROWS_EXCEPTION(EConvertError, store.saveEvents(tooLong));
        QCOMPARE(readFile(dataPath), before);
        QCOMPARE(descriptions(store.events()), QStringList { "Ann" });
    }

    void failedLoadKeepsWhatWasRead()
    {
        QTemporaryDir dir;
        const QString dataPath = dir.filePath(QStringLiteral("tavio.dat"));
        SaveList(eventsOf({ { "Ann", day(1960, 3, 5) }, { "Bob", day(1970, 1, 1) } }), dataPath);
        QFile file(dataPath);
        QVERIFY(file.open(QIODevice::Append));
        file.write(QByteArray(100, 'x'));
        file.close();

        EventStore store(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
        try {
            store.loadEvents();
            QFAIL("the load did not fail");
        } catch (const EInOutError &error) {
            QCOMPARE(error.message(), QStringLiteral("Read beyond end of file"));
        }
        QCOMPARE(descriptions(store.events()), (QStringList { "Ann", "Bob" }));
    }

    void remindersMeasuredFromToday()
    {
        const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
        const FixedToday today(day(1997, 3, 1));
        QTemporaryDir dir;
        EventStore store(
            dir.filePath(QStringLiteral("tavio.dat")), dir.filePath(QStringLiteral("i")));
        store.saveEvents(eventsOf({ { "Later", day(1990, 3, 20) }, { "Soon", day(1980, 3, 2) },
            { "Not due", day(1990, 2, 28) } }));
        ReminderList reminders;
        QCOMPARE(
            store.rebuildReminders(reminders, 30), QStringLiteral("Anniversaries: 30 days ahead"));
        QCOMPARE(reminders.Count(), 2);
        QCOMPARE(reminders.Text(0), QStringLiteral("02/03/1997, Soon"));
        QCOMPARE(reminders.Text(1), QStringLiteral("20/03/1997, Later"));
    }

    // A file far larger than any list stops at the list's capacity, as the list control it
    // stands for does when full, keeping what it took; the memory needed never depends on what
    // the file claims to hold.
    void hugeSparseFileStopsAtCapacity()
    {
        QTemporaryDir dir;
        const QString dataPath = dir.filePath(QStringLiteral("tavio.dat"));
        {
            QFile file(dataPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 1 TB of zeros: records with empty descriptions, dated day 0.
            if (!file.resize(qint64(1) << 40)) {
                QSKIP("This file system holds no sparse file of 1 TB");
            }
        }
        EventStore store(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
        try {
            store.loadEvents();
            QFAIL("the load did not fail");
        } catch (const EOutOfResources &error) {
            QCOMPARE(error.message(), QStringLiteral("Unable to insert a line"));
        }
        QCOMPARE(store.events().Count(), EventList::Capacity);

        // Records left out by a filtered load count all the same.
        EventStore filtered(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
        QVERIFY_THROWS_EXCEPTION(
            EOutOfResources, filtered.loadEvents([](DayNumber) { return false; }));
        QCOMPARE(filtered.events().Count(), 0);
    }

    void outOfMemoryIsTheProgramsOwnError()
    {
        if (!AddressSpaceCanBeLimited) {
            QSKIP("The sanitizers need more address space than a limit would leave");
        }
        QTemporaryDir dir;
        const QString dataPath = dir.filePath(QStringLiteral("tavio.dat"));
        // 400,000 records with 200-character descriptions: about 180 MB once in memory, more
        // than the 64 MB the child is given beyond what it already has.
        {
            QByteArray record(RecordSize, 'a');
            record[0] = static_cast<char>(200);
            const quint64 date = std::bit_cast<quint64>(day(1990, 1, 1));
            for (int i = 0; i < 8; ++i) {
                record[256 + i] = static_cast<char>(date >> (8 * i));
            }
            QByteArray chunk;
            for (int i = 0; i < 4000; ++i) {
                chunk += record;
            }
            QFile file(dataPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (int i = 0; i < 100; ++i) {
                QCOMPARE(file.write(chunk), chunk.size());
            }
        }
        const std::optional<QByteArray> report = runInChild([&] {
            const rlimit limit { addressSpaceInUse() + (64 << 20), RLIM_INFINITY };
            if (::setrlimit(RLIMIT_AS, &limit) != 0) {
                return QByteArray("setrlimit failed");
            }
            EventStore store(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
            try {
                store.loadEvents();
            } catch (const Exception &error) {
                return error.message().toUtf8() + ' '
                    + QByteArray::number(store.events().Count() > 0);
            }
            return QByteArray("loaded");
        });
        QVERIFY(report);
        QCOMPARE(*report, QByteArray("Out of memory 1"));
    }
};

QTEST_GUILESS_MAIN(TestEventStore)
#include "tst_eventstore.moc"
