/*
 * Exercises an event store against real files in temporary directories: loading and saving
 * fixed-size records, the reminder period in an ini file, backups, merging between writers,
 * locking, and a calendar file written beside the data. A typical test writes a data file with
 * SaveList or by hand, points one or more EventStore objects at it, then compares both the store's
 * list and the bytes or records on disk. State passes between stores only through those files, so
 * the order of loads and saves is what decides whether a save replaces, merges or keeps a backup.
 * Conditions that would disturb the test process, such as dropped privileges or a memory limit,
 * are set in a child process that reports back as bytes.
 */
#include "core/errors.h"
#include "core/eventstore.h"
#include "core/reminders.h"
#include "core/safefile.h"
#include "support/ChildProcess.h"
#include "support/Days.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavio;
using namespace tavio::test;

namespace {

// One event on disk: a length byte at offset 0, room for 255 characters of description, and the
// 8-byte date at offset 256, so 256 + 8 = 264. A file's size therefore tells how many events it
// holds.
constexpr int RecordSize = 264;

// Takes the events in whatever order a test lists them. Expected lists in the tests are in
// alphabetical order, because that is how the events come back: { "Wedding", "Ann" } reads as Ann,
// Wedding.
EventList eventsOf(std::initializer_list<std::pair<const char *, DayNumber>> events)
{
    EventList list;
    for (const auto &[description, date] : events) {
        list.Insert(QString::fromLatin1(description), TavioItem(date));
    }
    return list;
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
    // The first field of statm is the total program size in pages, hence the multiplication by the
    // page size. It counts reserved address space, not resident memory, which is the quantity
    // RLIMIT_AS is compared with.
    const QByteArray statm = readFile(QStringLiteral("/proc/self/statm"));
    return static_cast<rlim_t>(statm.split(' ').value(0).toULongLong())
        * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named with the suffix _data supplies the
// rows for the test of the same name. The class has no fields, so tests depend on each other in
// nothing and can be run singly.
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
            // The first store is destroyed at the end of this block, so what the second one
            // returns below can only have come from the files.
            EventStore store(dataPath, iniPath);
            // No ini file exists yet, and -1 is the answer for a period that was never saved. A
            // missing data file is likewise no error: it loads as an empty list.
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
        // Index 1 is the wedding although it was inserted first, which ties the date to its
        // description after sorting and a round trip through the file.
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
        // The default data path is relative, so it follows the working directory, which the
        // workspace object has set up. That object must exist before the store is used.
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
        // The length of a description is stored in one byte, so 255 characters is the most a
        // record can hold and 256 is the first length that must be refused. The refusal has to
        // come before the file is altered, and the store's own list must also stay as it was.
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
        // Two whole records take 528 bytes; these 100 make 628. The third read finds 100 of the
        // 264 bytes it needs and fails, after Ann and Bob have already been taken in.
        file.write(QByteArray(100, 'x'));
        file.close();

        EventStore store(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
        // QFAIL returns from the test function, so reaching it inside the try block ends the test
        // instead of falling into the handler.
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
        // The reminder texts compared below contain dates, so the format and separator are fixed
        // here rather than left to the machine's settings.
        const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
        // With today at 1 March 1997, 2 March is 1 day ahead and 20 March is 19, both within 30.
        // 28 February has just passed, so its next anniversary is 364 days away and drops out.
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
        // Reminders are ordered by how soon they fall due, not by description: Soon comes before
        // Later, the reverse of their alphabetical order. The year shown is that of the coming
        // anniversary, 1997, not that of the event.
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
        // The filter rejects all dates, so the list stays empty and could never fill up. The load
        // must still stop, which means the limit applies to records read rather than records kept;
        // otherwise it would go through more than four billion of them.
        QVERIFY_THROWS_EXCEPTION(
            EOutOfResources, filtered.loadEvents(keepingEach([](DayNumber) { return false; })));
        QCOMPARE(filtered.events().Count(), 0);
    }

    void saveAfterIncompleteLoadKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString dataPath = dir.filePath(QStringLiteral("tavio.dat"));
        SaveList(eventsOf({ { "Ann", day(1960, 3, 5) }, { "Bob", day(1970, 1, 1) } }), dataPath);
        QFile file(dataPath);
        QVERIFY(file.open(QIODevice::Append));
        file.write(QByteArray(100, 'x'));
        file.close();
        const QByteArray before = readFile(dataPath);

        EventStore store(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
        QVERIFY_THROWS_EXCEPTION(EInOutError, store.loadEvents());
        // A copy of what the failed load managed to read, extended as a user would who went on
        // editing after the error.
        EventList edited = store.events();
        edited.Insert(QStringLiteral("Cy"), TavioItem(day(1980, 5, 5)));
        const SaveOutcome outcome = store.saveEvents(edited);

        // The store remembers that its last load was incomplete. Replacing the file would lose
        // whatever lay past the point of failure, so the old file is kept under a new name first,
        // byte for byte, including the 100 stray bytes.
        QVERIFY(!outcome.backupPath.isEmpty());
        QVERIFY2(QFileInfo(outcome.backupPath)
                     .fileName()
                     .startsWith(QStringLiteral("tavio.dat.backup-")),
            qPrintable(outcome.backupPath));
        QCOMPARE(readFile(outcome.backupPath), before);
        EventStore reread(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
        reread.loadEvents();
        QCOMPARE(descriptions(reread.events()), (QStringList { "Ann", "Bob", "Cy" }));

        // Only the first save after the load keeps the file; the next one replaces as usual.
        edited.Insert(QStringLiteral("Di"), TavioItem(day(1980, 5, 5)));
        QVERIFY(store.saveEvents(edited).backupPath.isEmpty());
        // The data file and the single backup. A second backup or a leftover working file would
        // raise the count; the ini file does not exist because no period was saved.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    void backupOfALinkedFileIsACopy()
    {
        QTemporaryDir dir;
        const QString dataPath = dir.filePath(QStringLiteral("tavio.dat"));
        const QString link = dir.filePath(QStringLiteral("shared.dat"));
        SaveList(eventsOf({ { "Ann", day(1960, 3, 5) } }), dataPath);
        QFile file(dataPath);
        QVERIFY(file.open(QIODevice::Append));
        // Ten bytes after one whole record are enough to make the load incomplete, and so make the
        // save below take a backup.
        file.write(QByteArray(10, 'x'));
        file.close();
        // A hard link: two names for one inode. If the backup were made by renaming the data file,
        // the name shared.dat would go with the old content and no longer see later saves.
        QCOMPARE(
            ::link(QFile::encodeName(dataPath).constData(), QFile::encodeName(link).constData()),
            0);
        const QByteArray before = readFile(dataPath);

        EventStore store(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
        QVERIFY_THROWS_EXCEPTION(EInOutError, store.loadEvents());
        const SaveOutcome outcome = store.saveEvents(eventsOf({ { "New", day(1990, 1, 1) } }));

        QCOMPARE(readFile(outcome.backupPath), before);
        // Both names still are one file, with the new content.
        QCOMPARE(readFile(link), readFile(dataPath));
        QCOMPARE(QFileInfo(link).size(), RecordSize);
        struct stat info
        { };
        QCOMPARE(::stat(QFile::encodeName(dataPath).constData(), &info), 0);
        // Exactly two names means that the save wrote into the existing inode and that the backup
        // is a separate file. A new file moved into place would have a count of 1, and a backup
        // made as another hard link would bring it to 3.
        QCOMPARE(info.st_nlink, nlink_t(2));
    }

    void saveAfterUnreadableFileKeepsIt()
    {
        QTemporaryDir dir;
        const QString dataPath = dir.filePath(QStringLiteral("tavio.dat"));
        SaveList(eventsOf({ { "Ann", day(1960, 3, 5) } }), dataPath);
        // Write-only, so that the load fails while the save can still go ahead.
        QVERIFY(QFile::setPermissions(dataPath, QFile::WriteOwner));
        // The child needs the file, and also the directory, since creating a backup there changes
        // the directory itself.
        QVERIFY(handToUnprivileged(dir.path()) && handToUnprivileged(dataPath));
        // Root ignores permission bits and would read the file regardless, so the attempt is made
        // in a child that gives up its privileges. The test process keeps its own and can inspect
        // the result afterwards.
        const std::optional<QByteArray> report = runInChild([&] {
            if (!dropPrivileges()) {
                return QByteArray("cannot drop privileges");
            }
            EventStore store(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
            QByteArray said;
            try {
                store.loadEvents();
            } catch (const Exception &error) {
                said = error.message().toUtf8();
            }
            // The child cannot read the old file and so cannot copy it. Its content can only
            // survive through a rename or a link, unlike in the hard link test above, where a copy
            // is required.
            const SaveOutcome outcome = store.saveEvents(eventsOf({ { "Only", day(1990, 1, 1) } }));
            // The first 17 characters are exactly "tavio.dat.backup-", which cuts off the part of
            // the name that varies from run to run.
            return said + '|' + QFileInfo(outcome.backupPath).fileName().left(17).toUtf8();
        });
        QVERIFY(report);
        QCOMPARE(*report, QByteArray("File access denied|tavio.dat.backup-"));
        QCOMPARE(QFileInfo(dataPath).size(), RecordSize);
        const QStringList backups
            = QDir(dir.path()).entryList({ QStringLiteral("tavio.dat.backup-*") });
        QCOMPARE(backups.size(), 1);
        // The backup may still have the write-only mode of the original, so read access is granted
        // before LoadList opens it.
        QVERIFY(QFile::setPermissions(dir.filePath(backups[0]), QFile::ReadOwner));
        EventList kept;
        LoadList(kept, dir.filePath(backups[0]));
        QCOMPARE(descriptions(kept), QStringList { "Ann" });
    }

    void completeLoadSavesWithoutBackup_data()
    {
        QTest::addColumn<bool>("fileExists");
        // A file that does not exist counts as completely loaded: there is nothing on disk that a
        // save could destroy.
        QTest::newRow("missing file") << false;
        QTest::newRow("whole file") << true;
    }

    void completeLoadSavesWithoutBackup()
    {
        QFETCH(bool, fileExists);
        QTemporaryDir dir;
        const QString dataPath = dir.filePath(QStringLiteral("tavio.dat"));
        if (fileExists) {
            SaveList(eventsOf({ { "Ann", day(1960, 3, 5) } }), dataPath);
        }
        EventStore store(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
        store.loadEvents();
        const SaveOutcome outcome = store.saveEvents(eventsOf({ { "Bob", day(1970, 1, 1) } }));
        QVERIFY(outcome.backupPath.isEmpty());
        QVERIFY(!outcome.mergedChangesFromElsewhere);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { "tavio.dat" });
    }

    // Two writers of one file, A and B, each loaded it before the other saved.
    void twoWritersMerge_data()
    {
        QTest::addColumn<QStringList>("onDisk");
        QTest::addColumn<QStringList>("aSaves");
        QTest::addColumn<QStringList>("bSaves");
        QTest::addColumn<QStringList>("result");
        const QStringList start { "Ann", "Bob" };
        QTest::newRow("both add") << start << QStringList { "Ann", "Bob", "From A" }
                                  << QStringList { "Ann", "Bob", "From B" }
                                  << QStringList { "Ann", "Bob", "From A", "From B" };
        // Here B's change is the removal of Bob, measured against what B loaded. Applied to the
        // file as A left it, { Ann, Bob, From A }, it gives { Ann, From A }: B's list lacks From A
        // only because B never saw it, so that is not taken as a deletion.
        QTest::newRow("one adds, one deletes")
            << start << QStringList { "Ann", "Bob", "From A" } << QStringList { "Ann" }
            << QStringList { "Ann", "From A" };
        QTest::newRow("both delete the same")
            << start << QStringList { "Bob" } << QStringList { "Bob" } << QStringList { "Bob" };
        // Two equal additions are two events, not one, so Twin appears twice. Deleting the same
        // event twice, as in the row above, removes it once.
        QTest::newRow("both add the same")
            << start << QStringList { "Ann", "Bob", "Twin" } << QStringList { "Ann", "Bob", "Twin" }
            << QStringList { "Ann", "Bob", "Twin", "Twin" };
        // Events are counted, not treated as a set. B goes from two Anns to one, which removes a
        // single Ann from the file, and the Cy that A added stays.
        QTest::newRow("duplicates count")
            << QStringList { "Ann", "Ann", "Bob" } << QStringList { "Ann", "Ann", "Bob", "Cy" }
            << QStringList { "Ann", "Bob" } << QStringList { "Ann", "Bob", "Cy" };
    }

    void twoWritersMerge()
    {
        QFETCH(QStringList, onDisk);
        QFETCH(QStringList, aSaves);
        QFETCH(QStringList, bSaves);
        QFETCH(QStringList, result);
        const auto listOf = [](const QStringList &names) {
            EventList list;
            for (const QString &name : names) {
                // All the events share one date, so equal names make equal events and the rows can
                // be written as names alone.
                list.Insert(name, TavioItem(day(1990, 1, 1)));
            }
            return list;
        };
        QTemporaryDir dir;
        const QString dataPath = dir.filePath(QStringLiteral("tavio.dat"));
        SaveList(listOf(onDisk), dataPath);
        EventStore a(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
        EventStore b(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
        // Both loads must come before either save. They give A and B the same starting point,
        // against which each one's changes are worked out.
        a.loadEvents();
        b.loadEvents();

        QVERIFY(!a.saveEvents(listOf(aSaves)).mergedChangesFromElsewhere);
        // The flag means that the file was written by someone else since this store last read or
        // wrote it. It is set even in the row where both delete the same event and the merged
        // result equals what A had already written.
        QVERIFY(b.saveEvents(listOf(bSaves)).mergedChangesFromElsewhere);
        QCOMPARE(descriptions(b.events()), result);
        EventStore reread(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
        reread.loadEvents();
        QCOMPARE(descriptions(reread.events()), result);

        // A saving again keeps what B did rather than bringing back what B removed.
        QVERIFY(a.saveEvents(a.events()).mergedChangesFromElsewhere);
        QCOMPARE(descriptions(a.events()), result);
    }

    void replacedFileOfTheSameSizeAndTimeIsNoticed()
    {
        QTemporaryDir dir;
        const QString dataPath = dir.filePath(QStringLiteral("tavio.dat"));
        SaveList(eventsOf({ { "Ann", day(1960, 3, 5) } }), dataPath);
        EventStore store(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
        store.loadEvents();
        struct stat before
        { };
        QCOMPARE(::stat(QFile::encodeName(dataPath).constData(), &before), 0);

        // Another writer puts a file of the same size in its place and sets the old time back.
        SaveList(eventsOf({ { "Bob", day(1960, 3, 5) } }), dataPath);
        const timespec times[2] = { before.st_atim, before.st_mtim };
        // Access and modification times can be set back like this, but the inode's change time
        // cannot: the call itself updates it. A store that looked only at size and modification
        // time would miss the replacement and overwrite Bob.
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(dataPath).constData(), times, 0), 0);

        const SaveOutcome outcome
            = store.saveEvents(eventsOf({ { "Ann", day(1960, 3, 5) }, { "Cy", day(1990, 1, 1) } }));
        QVERIFY(outcome.mergedChangesFromElsewhere);
        // Measured against the loaded { Ann }, this store's only change is adding Cy. Ann was
        // removed by the other writer and does not return, although the list passed to the save
        // still contains her.
        QCOMPARE(descriptions(store.events()), (QStringList { "Bob", "Cy" }));
    }

    void periodFromElsewhereStandsUnlessChangedHere()
    {
        QTemporaryDir dir;
        const QString iniPath = dir.filePath(QStringLiteral("Tavio.Ini"));
        SavePeriod(14, iniPath);
        EventStore a(dir.filePath(QStringLiteral("tavio.dat")), iniPath);
        EventStore b(dir.filePath(QStringLiteral("tavio.dat")), iniPath);
        QCOMPARE(a.loadPeriod(), 14);
        QCOMPARE(b.loadPeriod(), 14);

        // The return value is the period in force after the call, which need not be the one passed
        // in. Callers have to go on with what is returned.
        QCOMPARE(a.savePeriod(20), 20);
        // B saves the period it read: A's value stands, unwritten.
        QCOMPARE(b.savePeriod(14), 20);
        QCOMPARE(LoadPeriod(iniPath), 20);
        // B changes it: the latest change wins.
        QCOMPARE(b.savePeriod(30), 30);
        QCOMPARE(LoadPeriod(iniPath), 30);
        // 20 is what A last saved, so this is no change on A's part and B's later 30 stands.
        QCOMPARE(a.savePeriod(20), 30);
        QCOMPARE(LoadPeriod(iniPath), 30);
    }

    void everySaveKeepsTheCalendarFileUpToDate()
    {
        QTemporaryDir dir;
        const QString calendar = dir.filePath(QStringLiteral("birthdays.ics"));
        EventStore store(
            dir.filePath(QStringLiteral("tavio.dat")), dir.filePath(QStringLiteral("Tavio.Ini")));
        SaveOutcome outcome = store.saveEvents(eventsOf({ { "Ann", day(1960, 3, 5) } }));
        // Until a calendar file is set, a save neither writes one nor reports a path for it.
        QVERIFY(outcome.calendarFile.isEmpty());
        QVERIFY(!QFile::exists(calendar));

        store.setCalendarFile(calendar);
        QCOMPARE(store.calendarFile(), calendar);
        outcome = store.saveEvents(
            eventsOf({ { "Ann", day(1960, 3, 5) }, { "Bob", day(1970, 1, 1) } }));
        QCOMPARE(outcome.calendarFile, calendar);
        QCOMPARE(outcome.calendarError, QString());
        const QByteArray text = readFile(calendar);
        // The calendar is rewritten from the whole list at a save: it has entries for both events,
        // not just for the one added since the previous save.
        QCOMPARE(text.count("BEGIN:VEVENT"), 2);
        QVERIFY(text.contains("SUMMARY:Bob"));
    }

    // A kept calendar file that has become the data file, or its backup, is never written.
    void keptCalendarFileCheckedAtEverySave_data()
    {
        QTest::addColumn<QString>("calendarName");
        QTest::addColumn<QString>("reason");
        // The path is spelled differently from the data path but leads to the same file, so
        // comparing the two as strings would not be enough.
        QTest::newRow("the data file by another path")
            << "./tavio.dat"
            << "is the data file itself; the calendar must go to a file of its own";
        QTest::newRow("a link to the data file")
            << "link.ics"
            << "is the data file itself; the calendar must go to a file of its own";
        // No file of this name is created in the test, so the name alone must be enough for the
        // refusal.
        QTest::newRow("the data file's backup")
            << "tavio.dat.backup-20240101-120000"
            << "is a backup of the data file; the calendar must go to a file of its own";
    }

    void keptCalendarFileCheckedAtEverySave()
    {
        QFETCH(QString, calendarName);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString dataPath = dir.filePath(QStringLiteral("tavio.dat"));
        SaveList(eventsOf({ { "Ann", day(1960, 3, 5) } }), dataPath);
        // On Unix QFile::link makes a symbolic link, so writing the calendar through it would
        // overwrite the data file.
        QVERIFY(QFile::link(dataPath, dir.filePath(QStringLiteral("link.ics"))));
        const QString calendar = dir.path() + u'/' + calendarName;
        EventStore store(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
        store.loadEvents();
        store.setCalendarFile(calendar);
        const SaveOutcome outcome = store.saveEvents(
            eventsOf({ { "Ann", day(1960, 3, 5) }, { "Bob", day(1970, 1, 1) } }));
        // The expected text starts with the path as the store reports it, since it may hold it in
        // another form than the one passed in. Only the calendar is refused; the events themselves
        // are saved, as the reload below confirms.
        QCOMPARE(outcome.calendarError, store.calendarFile() + u' ' + reason);
        EventList onDisk;
        LoadList(onDisk, dataPath);
        QCOMPARE(descriptions(onDisk), (QStringList { "Ann", "Bob" }));
    }

    // A save that cannot have the lock saves nothing and says whose file it is.
    void saveWaitsForTheLockThenGivesUp()
    {
        QTemporaryDir dir;
        const QString dataPath = dir.filePath(QStringLiteral("tavio.dat"));
        SaveList(eventsOf({ { "Ann", day(1960, 3, 5) } }), dataPath);
        const QByteArray before = readFile(dataPath);
        EventStore store(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
        store.loadEvents();
        // A short wait keeps the test quick. It must be set before the save, which would otherwise
        // wait for the store's default time.
        store.setLockTimeout(std::chrono::milliseconds(100));
        {
            // The lock lasts until the end of this block. It must keep out stores in the same
            // process too, since holder and waiter are both here.
            const FileLock other(dataPath, FileLock::Kind::Exclusive);
            try {
                store.saveEvents(eventsOf({ { "Bob", day(1970, 1, 1) } }));
                QFAIL("saved while another writer held the lock");
            } catch (const EFileBusy &error) {
                QVERIFY2(error.message().startsWith(dataPath + QStringLiteral(" stayed locked")),
                    qPrintable(error.message()));
            }
            QCOMPARE(readFile(dataPath), before);
            QCOMPARE(descriptions(store.events()), QStringList { "Ann" });
            // A reader waits as well: the file may be half written.
            EventStore reader(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
            reader.setLockTimeout(std::chrono::milliseconds(100));
            QVERIFY_THROWS_EXCEPTION(EFileBusy, reader.loadEvents());
        }
        // With the lock released the same save goes through, so the earlier timeout left the store
        // usable. Hidden files are listed as well, to show that no lock or temporary file stays
        // behind.
        store.saveEvents(eventsOf({ { "Bob", day(1970, 1, 1) } }));
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "tavio.dat" });
    }

    void failedCalendarRewriteLeavesTheSaveDone()
    {
        QTemporaryDir dir;
        const QString dataPath = dir.filePath(QStringLiteral("tavio.dat"));
        EventStore store(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
        // The directory "gone" does not exist, so the calendar file cannot be created. The data is
        // already saved by then, so the failure is returned in calendarError; an exception would
        // suggest that the save itself had failed.
        store.setCalendarFile(dir.filePath(QStringLiteral("gone/birthdays.ics")));
        const SaveOutcome outcome = store.saveEvents(eventsOf({ { "Ann", day(1960, 3, 5) } }));
        QCOMPARE(outcome.calendarError, QStringLiteral("File not found"));
        QCOMPARE(QFileInfo(dataPath).size(), RecordSize);
        QCOMPARE(descriptions(store.events()), QStringList { "Ann" });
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
            // The length byte: the description is the 200 letters that follow, and the rest of the
            // 255-character field is ignored.
            record[0] = static_cast<char>(200);
            const quint64 date = std::bit_cast<quint64>(day(1990, 1, 1));
            for (int i = 0; i < 8; ++i) {
                // Writes the date's bit pattern lowest byte first into offsets 256 to 263, the
                // little-endian layout of the file.
                record[256 + i] = static_cast<char>(date >> (8 * i));
            }
            QByteArray chunk;
            // 4,000 records are about 1 MB. Writing that chunk 100 times gives the 400,000
            // records, some 106 MB on disk, without building them all in memory here.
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
            // The limit is set relative to what the child already occupies, because a fixed figure
            // might be exceeded before the load begins. It is set in the child since it would
            // otherwise hold for the tests that follow.
            const rlimit limit { addressSpaceInUse() + (64 << 20), RLIM_INFINITY };
            if (::setrlimit(RLIMIT_AS, &limit) != 0) {
                return QByteArray("setrlimit failed");
            }
            EventStore store(dataPath, dir.filePath(QStringLiteral("Tavio.Ini")));
            try {
                store.loadEvents();
            } catch (const Exception &error) {
                // The trailing 1 says that events read before memory ran out are still in the
                // store, the same rule as for a load that meets a truncated record.
                return error.message().toUtf8() + ' '
                    + QByteArray::number(store.events().Count() > 0);
            }
            return QByteArray("loaded");
        });
        QVERIFY(report);
        QCOMPARE(*report, QByteArray("Out of memory 1"));
    }
};

// Provides a main without a GUI application, so the tests run without a display. The class is
// declared in a source file, so its moc output has to be included here, after the declaration.
QTEST_GUILESS_MAIN(TestEventStore)
#include "tst_eventstore.moc"
