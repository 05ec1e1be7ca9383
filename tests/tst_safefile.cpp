/*
 * Drives SafeFileWriter and FileLock against real files and checks what is left on disk: content,
 * inode, links, owner, mode and stray files. A save takes one of two routes, and the inode tells
 * which: a new file takes over the name, or the old file is written in place where a new one would
 * lose a link, an owner or a group. Saves that need another user's rights or a size limit run in a
 * child, which hands its result back as text from saveReport. Lock tests start a holder with
 * holdLockInChild, must see waitForChild succeed before they rely on the lock, and end with
 * killChild.
 */
#include "core/errors.h"
#include "core/safefile.h"
#include "support/ChildProcess.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavio;
using tavio::test::otherFilesIn;
using tavio::test::readFile;
using tavio::test::ScopedWorkspace;
using tavio::test::writeFile;

namespace {

// Ids no account here has, for files of other people; ids need no account to own a file.
constexpr uid_t OwnerId = 1001;
constexpr uid_t SaverId = 1002;
// Joined by the saver only as a supplementary group, and only in rows that say so, which decides
// whether it may give a file to this group.
constexpr gid_t SharedGroup = 2000;

// `size` bytes that differ from those of another `tag` at every offset.
QByteArray bytes(qsizetype size, char tag)
{
    QByteArray result(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        // Tag 'a' gives abcdefgabc and 'n' gives nopqrstnop: both add the same amount at an
        // offset, so they cannot meet there. The period of seven also shows up a piece written at
        // a wrong offset, unless it is off by a multiple of seven.
        result[i] = static_cast<char>(tag + i % 7);
    }
    return result;
}

// Writes in two pieces, so that the second starts where the first ended.
void save(const QString &name, const QByteArray &content)
{
    SafeFileWriter file(name);
    // Rounds down for odd sizes: 20001 bytes go out as 10000 and then 10001.
    const qsizetype half = content.size() / 2;
    file.write(content.constData(), static_cast<std::size_t>(half));
    file.write(content.constData() + half, static_cast<std::size_t>(content.size() - half));
    // Without this the writer would be destroyed uncommitted and the save given up, as
    // abandonedInPlaceWriteRestores shows.
    file.commit();
}

// Turns the result of a save into bytes, because an exception cannot cross from a child process to
// the test. A failure becomes its code and message, such as "101 Disk full"; only EInOutError is
// turned into text.
QByteArray saveReport(const QString &name, const QByteArray &content)
{
    try {
        save(name, content);
    } catch (const EInOutError &error) {
        return QByteArray::number(error.errorCode()) + ' ' + error.message().toUtf8();
    }
    return "saved";
}

struct stat statOf(const QString &name)
{
    struct stat info
    { };
    if (::stat(QFile::encodeName(name).constData(), &info) != 0) {
        // A file found under a name has at least one link, so a count of zero marks a failed stat.
        info.st_nlink = 0;
    }
    return info;
}

// A child that takes `name`'s lock, says so through `ready`, and holds it until it is killed.
pid_t holdLockInChild(const QString &name, int ready[2])
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        try {
            // Lives in the scope of the endless loop below, so the lock is never given up by its
            // destructor, only by the death of the process.
            FileLock lock(name, FileLock::Kind::Exclusive);
            // Sent only after the constructor has returned, so whoever reads the byte knows that
            // the lock is held.
            [[maybe_unused]] const ssize_t sent = ::write(ready[1], "l", 1);
            // A handled signal makes pause return, hence the loop.
            for (;;) {
                ::pause();
            }
        } catch (...) {
            ::_exit(1);
        }
    }
    ::close(ready[1]);
    // The caller owns this process and has to end it with killChild. With the parent's write end
    // closed, the child holds the only one left for this pipe.
    return child;
}

// Blocks until the child reports its lock or dies. If it could not lock, its exit closes the last
// write end, the read returns 0 and the result is false instead of an endless wait.
bool waitForChild(int ready)
{
    char byte = 0;
    const bool got = ::read(ready, &byte, 1) == 1;
    ::close(ready);
    return got;
}

// Ends a child as a crash would: SIGKILL cannot be caught, so no destructor runs and nothing is
// tidied up.
void killChild(pid_t child)
{
    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting reaps the child, and by then the kernel has closed its files, so callers may count
    // on its locks being gone. A signal that interrupts the wait only starts it again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
}

bool setOwner(const QString &path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    // The mode goes last, since a change of owner may clear some mode bits. Giving a file to
    // another user needs root.
    return ::chown(name.constData(), uid, gid) == 0 && ::chmod(name.constData(), mode) == 0;
}

} // namespace

// Qt Test fills a table from each slot ending in _data and runs the test of the same name once per
// row. The tests share no state: each makes its own ScopedWorkspace, and the relative names used
// here are resolved inside it.
class TestSafeFile : public QObject
{
    Q_OBJECT

private slots:
    void killedSaveLeavesNothing_data();
    void killedSaveLeavesNothing();
    void leftoversOfLiveWritersStay();
    void lockTimesOut_data();
    void lockTimesOut();
    void crashedHolderReleasesTheLock();
    void lockFollowsTheReplacement();
    void ordinaryFileIsReplaced();
    void hardLinkKept();
    void otherUsersFileKeepsOwner_data();
    void otherUsersFileKeepsOwner();
    void unwritableDirectory_data();
    void unwritableDirectory();
    void inPlaceRefusesUnreadableFile();
    void abandonedInPlaceWriteRestores_data();
    void abandonedInPlaceWriteRestores();

    void fileSizeLimit_data();
    void fileSizeLimit();
    void ignoreFileSizeSignal();
};

void TestSafeFile::ordinaryFileIsReplaced()
{
    ScopedWorkspace workspace;
    writeFile(QStringLiteral("tavio.dat"), bytes(100, 'a'));
    // An uncommon mode, so finding it on the new file shows that it was carried over from the old
    // one and did not come from a default.
    QCOMPARE(::chmod("tavio.dat", 0604), 0);
    const struct stat before = statOf(QStringLiteral("tavio.dat"));
    save(QStringLiteral("tavio.dat"), bytes(50, 'n'));
    const struct stat after = statOf(QStringLiteral("tavio.dat"));
    QCOMPARE(readFile(QStringLiteral("tavio.dat")), bytes(50, 'n'));
    // A new file took the old one's place, as it should wherever nothing is lost by that.
    QVERIFY(after.st_ino != before.st_ino);
    QCOMPARE(after.st_mode & 07777, 0604u);
    QCOMPARE(otherFilesIn(workspace.path(), { "tavio.dat", "config" }), QStringList {});
}

void TestSafeFile::hardLinkKept()
{
    ScopedWorkspace workspace;
    QVERIFY(QDir().mkdir(QStringLiteral("elsewhere")));
    writeFile(QStringLiteral("tavio.dat"), bytes(100, 'a'));
    // A rename would change only the name tavio.dat and leave this second name on the old content,
    // so the save has to write into the shared inode.
    QCOMPARE(::link("tavio.dat", "elsewhere/shared.dat"), 0);
    const struct stat before = statOf(QStringLiteral("tavio.dat"));

    save(QStringLiteral("tavio.dat"), bytes(150, 'n'));

    const struct stat after = statOf(QStringLiteral("tavio.dat"));
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_nlink, nlink_t(2));
    QCOMPARE(readFile(QStringLiteral("tavio.dat")), bytes(150, 'n'));
    QCOMPARE(readFile(QStringLiteral("elsewhere/shared.dat")), bytes(150, 'n'));
    QCOMPARE(
        otherFilesIn(workspace.path(), { "tavio.dat", "elsewhere", "config" }), QStringList {});
}

void TestSafeFile::otherUsersFileKeepsOwner_data()
{
    QTest::addColumn<uint>("owner");
    QTest::addColumn<uint>("group");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("saverInGroup");
    QTest::addColumn<bool>("replaced");
    // The directory lets the saver make a new name in every row: only the owner or group
    // stands in the way of a rename.
    QTest::newRow("another owner, a shared group")
        << uint(OwnerId) << uint(SharedGroup) << 0660u << true << false;
    // The saver owns the file but is outside its group, and only a member or root may give a new
    // file that group. Replacing it would lose the group, so it is written in place.
    QTest::newRow("own file, a group not ours")
        << uint(SaverId) << uint(SharedGroup) << 0640u << false << false;
    // As a member the saver can give its new file the same group, so nothing is lost and a
    // replacement is expected.
    QTest::newRow("own file, another group of ours")
        << uint(SaverId) << uint(SharedGroup) << 0640u << true << true;
}

void TestSafeFile::otherUsersFileKeepsOwner()
{
    QFETCH(uint, owner);
    QFETCH(uint, group);
    QFETCH(uint, mode);
    QFETCH(bool, saverInGroup);
    QFETCH(bool, replaced);
    if (::geteuid() != 0) {
        QSKIP("needs root to make files of other users");
    }
    ScopedWorkspace workspace;
    const QString directory = workspace.filePath(QStringLiteral("shared"));
    const QString name = directory + QStringLiteral("/tavio.dat");
    QVERIFY(QDir().mkdir(directory));
    writeFile(name, bytes(100, 'a'));
    // Children under other ids must pass through the workspace to reach the shared directory;
    // execute permission alone allows that.
    QCOMPARE(::chmod(QFile::encodeName(workspace.path()).constData(), 0711), 0);
    QVERIFY(setOwner(directory, OwnerId, SharedGroup, 0777));
    QVERIFY(setOwner(name, owner, group, mode));
    const struct stat before = statOf(name);

    // The change of user happens in a child, so this process stays root for the checks and for the
    // second child below.
    const auto report = test::runInChild([&]() -> QByteArray {
        if (!test::becomeUser(SaverId, SaverId,
                saverInGroup ? std::vector<gid_t> { SharedGroup } : std::vector<gid_t> {})) {
            return "cannot become the saver";
        }
        return saveReport(name, bytes(150, 'n'));
    });
    QVERIFY(report);
    QCOMPARE(*report, QByteArray("saved"));

    const struct stat after = statOf(name);
    QCOMPARE(uint(after.st_uid), owner);
    QCOMPARE(uint(after.st_gid), group);
    QCOMPARE(uint(after.st_mode & 07777), mode);
    QCOMPARE(after.st_ino != before.st_ino, replaced);
    QCOMPARE(readFile(name), bytes(150, 'n'));
    QCOMPARE(otherFilesIn(directory, { "tavio.dat" }), QStringList {});

    // Those it was shared with still read it: here its first owner, a member of the group.
    const auto owners = test::runInChild([&]() -> QByteArray {
        // In the rows where SaverId owns the file, mode 0640 lets this user in through the group
        // bit alone, so a lost group would give "refused" here.
        if (!test::becomeUser(OwnerId, SharedGroup, { SharedGroup })) {
            return "cannot become the owner";
        }
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("refused");
    });
    QVERIFY(owners);
    QCOMPARE(*owners, bytes(150, 'n'));
}

void TestSafeFile::unwritableDirectory_data()
{
    QTest::addColumn<bool>("directoryOfRoot");
    QTest::newRow("read-only directory of our own") << false;
    QTest::newRow("directory of another user") << true;
}

void TestSafeFile::unwritableDirectory()
{
    QFETCH(bool, directoryOfRoot);
    if (directoryOfRoot && ::geteuid() != 0) {
        QSKIP("needs root to make a directory of another user");
    }
    ScopedWorkspace workspace;
    const QString directory = workspace.filePath(QStringLiteral("data"));
    const QString name = directory + QStringLiteral("/tavio.dat");
    QVERIFY(QDir().mkdir(directory));
    writeFile(name, bytes(100, 'a'));
    QVERIFY(test::handToUnprivileged(workspace.path()));
    QVERIFY(test::handToUnprivileged(name));
    QCOMPARE(::chmod(QFile::encodeName(name).constData(), 0644), 0);
    if (!directoryOfRoot) {
        QVERIFY(test::handToUnprivileged(directory));
    }
    // With no write permission on the directory no new name can be made in it, so the file itself,
    // still writable by its owner, is the only way to save. This comes after the file is in place,
    // as an unprivileged run could not create it any more.
    QCOMPARE(::chmod(QFile::encodeName(directory).constData(), 0555), 0);
    const struct stat before = statOf(name);

    const auto report = test::runInChild([&]() -> QByteArray {
        if (!test::dropPrivileges()) {
            return "cannot drop privileges";
        }
        return saveReport(name, bytes(150, 'n'));
    });
    // Put back before the first check that can leave the function, so that the workspace can be
    // emptied whatever the outcome.
    QCOMPARE(::chmod(QFile::encodeName(directory).constData(), 0755), 0);
    QVERIFY(report);
    if (*report == "cannot drop privileges") {
        QSKIP("running as root without the right to become another user");
    }
    QCOMPARE(*report, QByteArray("saved"));
    // The same inode shows that the save went into the old file.
    QCOMPARE(statOf(name).st_ino, before.st_ino);
    QCOMPARE(readFile(name), bytes(150, 'n'));
    QCOMPARE(otherFilesIn(directory, { "tavio.dat" }), QStringList {});
}

void TestSafeFile::inPlaceRefusesUnreadableFile()
{
    ScopedWorkspace workspace;
    writeFile(QStringLiteral("tavio.dat"), bytes(100, 'a'));
    // The second link is what makes the save go in place; with a single name a new file could have
    // been used.
    QCOMPARE(::link("tavio.dat", "shared.dat"), 0);
    const QString name = workspace.filePath(QStringLiteral("tavio.dat"));
    QVERIFY(test::handToUnprivileged(workspace.path()));
    QVERIFY(test::handToUnprivileged(name));
    // Write-only: the file could be opened and overwritten, but its old content cannot be read
    // first.
    QCOMPARE(::chmod("tavio.dat", 0200), 0);

    const auto report = test::runInChild([&]() -> QByteArray {
        if (!test::dropPrivileges()) {
            return "cannot drop privileges";
        }
        return saveReport(name, bytes(150, 'n'));
    });
    QVERIFY(report);
    if (*report == "cannot drop privileges") {
        QSKIP("running as root without the right to become another user");
    }
    // Written in place without its old content, a failure part-way could not be undone.
    QCOMPARE(*report, QByteArray("5 File access denied"));
    // Reading needs the permission taken away above; both names share one inode, so this opens
    // shared.dat as well.
    QCOMPARE(::chmod("tavio.dat", 0600), 0);
    QCOMPARE(readFile(QStringLiteral("shared.dat")), bytes(100, 'a'));
    QCOMPARE(
        otherFilesIn(workspace.path(), { "tavio.dat", "shared.dat", "config" }), QStringList {});
}

void TestSafeFile::abandonedInPlaceWriteRestores_data()
{
    QTest::addColumn<int>("newSize");
    // Each size asks something else of the restore: 40 bytes leave part of the old content
    // untouched, 100 overwrite it exactly, and 250 leave 150 extra bytes to cut off.
    QTest::newRow("shorter") << 40;
    QTest::newRow("as long") << 100;
    QTest::newRow("longer") << 250;
}

void TestSafeFile::abandonedInPlaceWriteRestores()
{
    QFETCH(int, newSize);
    ScopedWorkspace workspace;
    writeFile(QStringLiteral("tavio.dat"), bytes(100, 'a'));
    QCOMPARE(::link("tavio.dat", "shared.dat"), 0);
    {
        SafeFileWriter file(QStringLiteral("tavio.dat"));
        const QByteArray content = bytes(newSize, 'n');
        file.write(content.constData(), static_cast<std::size_t>(content.size()));
        // The new bytes are already visible through the other link, which proves that the old
        // content really was overwritten before the restore. Only the front is compared, since
        // with 40 new bytes old ones may still follow.
        QCOMPARE(readFile(QStringLiteral("shared.dat")).left(newSize), content);
    }
    // The writer left its scope without a commit, and its destructor has put back both content and
    // length.
    QCOMPARE(readFile(QStringLiteral("shared.dat")), bytes(100, 'a'));
    QCOMPARE(statOf(QStringLiteral("tavio.dat")).st_nlink, nlink_t(2));
}

void TestSafeFile::fileSizeLimit_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<int>("oldSize");
    QTest::addColumn<int>("newSize");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QByteArray>("outcome");
    const QByteArray full("101 Disk full");
    const QByteArray saved("saved");
    // 100 events of 264 bytes, saved with one more under a limit of 20,000 bytes.
    QTest::newRow("new file past the limit") << false << 26400 << 26664 << 20000 << full;
    // The limit is the largest size allowed, so a write ending exactly on it succeeds; the next
    // row adds the one byte that fails.
    QTest::newRow("new file ending at the limit") << false << 100 << 20000 << 20000 << saved;
    QTest::newRow("new file one byte past the limit") << false << 100 << 20001 << 20000 << full;
    // Written in place: the bytes up to the limit are overwritten before the write fails.
    QTest::newRow("in place, growing past the limit") << true << 1320 << 2640 << 924 << full;
    // Bytes from 924 on cannot be written under the limit, not even with their old values. The
    // restore works because they were never changed: only the first 924 need putting back.
    QTest::newRow("in place, old file past the limit") << true << 2640 << 3168 << 924 << full;
    // Besides writing up to the limit, this has to cut off the 1716 old bytes beyond it.
    QTest::newRow("in place, ending at the limit") << true << 2640 << 924 << 924 << saved;
    QTest::newRow("in place, shrinking within the limit") << true << 2640 << 528 << 924 << saved;
}

void TestSafeFile::fileSizeLimit()
{
    QFETCH(bool, linked);
    QFETCH(int, oldSize);
    QFETCH(int, newSize);
    QFETCH(int, limit);
    QFETCH(QByteArray, outcome);
    ScopedWorkspace workspace;
    const QByteArray old = bytes(oldSize, 'a');
    const QByteArray content = bytes(newSize, 'n');
    writeFile(QStringLiteral("tavio.dat"), old);
    if (linked) {
        QCOMPARE(::link("tavio.dat", "shared.dat"), 0);
    }

    // As a program would start: a write at the limit raises the signal that ends it.
    const auto report = test::runUnderFileSizeLimit(rlim_t(limit), test::SizeSignal::Default,
        [&] { return saveReport(QStringLiteral("tavio.dat"), content); });
    // A child ended by the signal delivers no report, so this also checks that the save itself
    // deals with the signal.
    QVERIFY(report);
    QCOMPARE(*report, outcome);
    // All or nothing: any outcome but "saved" must leave the old content whole.
    const QByteArray expected = outcome == "saved" ? content : old;
    QCOMPARE(readFile(QStringLiteral("tavio.dat")).toHex(), expected.toHex());
    if (linked) {
        QCOMPARE(readFile(QStringLiteral("shared.dat")).toHex(), expected.toHex());
        QCOMPARE(statOf(QStringLiteral("tavio.dat")).st_nlink, nlink_t(2));
    }
    QCOMPARE(
        otherFilesIn(workspace.path(), { "tavio.dat", "shared.dat", "config" }), QStringList {});
}

void TestSafeFile::ignoreFileSizeSignal()
{
    ScopedWorkspace workspace;
    const auto report
        = test::runUnderFileSizeLimit(100, test::SizeSignal::Default, []() -> QByteArray {
              // Has to come before the writes, as the default action for the signal ends the
              // process.
              IgnoreFileSizeSignal();
              const int fd = ::open("big", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
              const QByteArray data(150, 'x');
              // Only 100 of the 150 bytes fit, so this is a short write and not an error. The next
              // one starts at the limit, where nothing fits, and returns -1.
              const ssize_t first = ::write(fd, data.constData(), 150);
              const ssize_t second = ::write(fd, data.constData(), 50);
              // Kept before close, which may overwrite errno.
              const int error = errno;
              ::close(fd);
              return QByteArray::number(first) + ' ' + QByteArray::number(second) + ' '
                  + EInOutError::fromErrno(error).message().toUtf8();
          });
    // Without it the second write would have ended the child.
    QVERIFY(report);
    QCOMPARE(*report, QByteArray("100 -1 Disk full"));
}

void TestSafeFile::killedSaveLeavesNothing_data()
{
    QTest::addColumn<int>("rounds");
    // A save of 32 MB takes some tens of milliseconds; the kills fall anywhere in it, and
    // before and after it.
    QTest::newRow("kill -9 at random moments") << 40;
}

void TestSafeFile::killedSaveLeavesNothing()
{
    QFETCH(int, rounds);
    ScopedWorkspace workspace;
    const QByteArray oldContent = bytes(1 << 20, 'o');
    // 32 MiB against 1 MiB of old content, written in 32 pieces, so that kills have time to land
    // between writes.
    const QByteArray newContent = bytes(32 << 20, 'n');
    writeFile(QStringLiteral("tavio.dat"), oldContent);
    // Seeded from the process id, so separate runs tend to try different moments.
    std::srand(static_cast<unsigned>(::getpid()));
    int leftBehind = 0;
    for (int round = 0; round < rounds; ++round) {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Takes the lock and hands it to the writer, as a save without it would not remove
            // leftovers.
            FileLock lock(QStringLiteral("tavio.dat"), FileLock::Kind::Exclusive);
            SafeFileWriter file(QStringLiteral("tavio.dat"), &lock);
            for (qsizetype at = 0; at < newContent.size(); at += 1 << 20) {
                file.write(newContent.constData() + at, 1 << 20);
            }
            file.commit();
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(std::rand() % 120000));
        // A child that has already finished stays a zombie until it is waited for, so its id
        // cannot have passed to another process.
        killChild(child);
        const QByteArray now = readFile(QStringLiteral("tavio.dat"));
        // Whenever the kill fell, the name must lead to one whole version, never a mixture or a
        // shortened file.
        QVERIFY(now == oldContent || now == newContent);
        leftBehind += otherFilesIn(workspace.path(), { "tavio.dat", "config" }).size();
        // The next save removes what a killed one left.
        FileLock lock(QStringLiteral("tavio.dat"), FileLock::Kind::Exclusive);
        // Also puts the old content back, so every round starts from the same state.
        SafeFileWriter file(QStringLiteral("tavio.dat"), &lock);
        file.write(oldContent.constData(), static_cast<std::size_t>(oldContent.size()));
        file.commit();
        QCOMPARE(otherFilesIn(workspace.path(), { "tavio.dat", "config" }), QStringList {});
    }
    // Reported but not checked, as the number depends on where the random kills fell.
    qInfo(
        "%d of %d killed saves left a file behind for the next save to remove", leftBehind, rounds);
}

void TestSafeFile::leftoversOfLiveWritersStay()
{
    ScopedWorkspace workspace;
    writeFile(QStringLiteral("tavio.dat"), "old");
    writeFile(QStringLiteral(".tavio.dat.partial-dead"), bytes(1000, 'd'));
    writeFile(QStringLiteral(".tavio.dat.partial-alive"), bytes(1000, 'a'));
    writeFile(QStringLiteral(".tavio.dat.old"), "the user's own");
    writeFile(QStringLiteral(".other.dat.partial-dead"), "another file's");
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    // The lock is on the partial file itself; that, not its name, sets it apart from the dead one.
    const pid_t writer = holdLockInChild(QStringLiteral(".tavio.dat.partial-alive"), ready);
    QVERIFY(waitForChild(ready[0]));
    {
        // Only a save that holds the file's lock tidies up.
        save(QStringLiteral("tavio.dat"), "unlocked");
        QVERIFY(QFileInfo::exists(QStringLiteral(".tavio.dat.partial-dead")));
        // Taken after the unlocked save, which put a new file under the name.
        FileLock lock(QStringLiteral("tavio.dat"), FileLock::Kind::Exclusive);
        SafeFileWriter file(QStringLiteral("tavio.dat"), &lock);
        file.write("new", 3);
        file.commit();
    }
    killChild(writer);
    QCOMPARE(readFile(QStringLiteral("tavio.dat")), QByteArray("new"));
    // The dead partial file is left out of this list, so the comparison fails if the locked save
    // did not remove it.
    QCOMPARE(otherFilesIn(workspace.path(),
                 { "tavio.dat", "config", ".tavio.dat.partial-alive", ".tavio.dat.old",
                     ".other.dat.partial-dead" }),
        QStringList {});
    QCOMPARE(readFile(QStringLiteral(".tavio.dat.partial-alive")), bytes(1000, 'a'));
}

void TestSafeFile::lockTimesOut_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<FileLock::Kind>("kind");
    QTest::newRow("writer, existing file") << true << FileLock::Kind::Exclusive;
    // Readers share the lock among themselves, but not with an exclusive holder, so this one has
    // to time out too.
    QTest::newRow("reader, existing file") << true << FileLock::Kind::Shared;
    // The lock must keep out a second writer even before there is a file to protect.
    QTest::newRow("writer, no file yet") << false << FileLock::Kind::Exclusive;
}

void TestSafeFile::lockTimesOut()
{
    QFETCH(bool, fileExists);
    QFETCH(FileLock::Kind, kind);
    ScopedWorkspace workspace;
    if (fileExists) {
        writeFile(QStringLiteral("tavio.dat"), "old");
    }
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t holder = holdLockInChild(QStringLiteral("tavio.dat"), ready);
    QVERIFY(waitForChild(ready[0]));
    try {
        FileLock lock(QStringLiteral("tavio.dat"), kind, std::chrono::milliseconds(200));
        // QFAIL returns from the function at once, so the holder has to be ended first or it would
        // outlive the test.
        killChild(holder);
        QFAIL("locked while another held the lock");
    } catch (const EFileBusy &error) {
        QCOMPARE(error.message(),
            QStringLiteral("tavio.dat stayed locked by another program saving it; nothing was "
                           "read or written. Please try again in a moment"));
    }
    // Reached once the expected exception is caught, with the holder still alive.
    killChild(holder);
}

void TestSafeFile::crashedHolderReleasesTheLock()
{
    ScopedWorkspace workspace;
    writeFile(QStringLiteral("tavio.dat"), "old");
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t holder = holdLockInChild(QStringLiteral("tavio.dat"), ready);
    QVERIFY(waitForChild(ready[0]));
    killChild(holder);
    // Needs no check of its own: were the dead holder's lock still in force, the constructor would
    // throw after 200 ms and fail the test.
    FileLock lock(
        QStringLiteral("tavio.dat"), FileLock::Kind::Exclusive, std::chrono::milliseconds(200));
}

void TestSafeFile::lockFollowsTheReplacement()
{
    ScopedWorkspace workspace;
    writeFile(QStringLiteral("tavio.dat"), "old");
    FileLock lock(QStringLiteral("tavio.dat"), FileLock::Kind::Exclusive);
    save(QStringLiteral("tavio.dat"), "unlocked rename"); // a new file, not locked
    {
        // The lock was taken on a file that no longer bears the name. Committing through the
        // writer that was given this lock has to leave it covering the new file as well.
        SafeFileWriter file(QStringLiteral("tavio.dat"), &lock);
        file.write("new", 3);
        file.commit();
    }
    // The file now under the name is this holder's too: a second writer waits for it.
    QVERIFY_THROWS_EXCEPTION(EFileBusy,
        FileLock(QStringLiteral("tavio.dat"), FileLock::Kind::Exclusive,
            std::chrono::milliseconds(100)));
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
