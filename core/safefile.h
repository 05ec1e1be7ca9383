#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstddef>
#include <new>
#include <optional>
#include <vector>

namespace tavio {

// Makes a write past the process's file-size limit (RLIMIT_FSIZE) fail with EFBIG, which reads
// "Disk full", instead of ending the process by SIGXFSZ. The signal's disposition is the whole
// process's, so the program calls this once at start-up; SafeFileWriter does not rely on it.
void IgnoreFileSizeSignal();

// Keeps other writers of a file out while one checks, merges and replaces it, and its readers
// out while it is half written: an advisory lock (flock) on the file itself, which the kernel
// lets go when its holder ends, however it ends, so a crashed writer never leaves it held. A
// replacement by rename gives the name a new file; its writer locks the new file before it takes
// the name (SafeFileWriter does, given the lock), and a waiter that got the lock of a file no
// longer under the name tries again with the one that is. While there is no file under the name
// the lock is taken on its directory. Links are followed: the file they reach is locked.
//
// Where the file system has no locks (ENOLCK, EOPNOTSUPP), the holder goes on without one.
class FileLock
{
public:
    enum class Kind { Shared, Exclusive };

    // A writer holds the lock while it reads, merges and writes a file of up to 264 MB.
    static constexpr std::chrono::milliseconds DefaultTimeout { 5000 };

    // Waits up to `timeout` for the lock. Throws EFileBusy naming the file when another holder
    // keeps it longer.
    FileLock(
        const QString &fileName, Kind kind, std::chrono::milliseconds timeout = DefaultTimeout);
    // The same for a caller that must make no message where it runs (a thread working while
    // the application object is made): where another holder keeps the lock past `timeout`,
    // busy() is true and nothing is held. Throws nothing but std::bad_alloc.
    FileLock(const QString &fileName, Kind kind, std::chrono::milliseconds timeout, std::nothrow_t);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Also locks the file's directory: for a holder about to leave the name without a file for
    // a while (moving the old file aside). Throws EFileBusy as the constructor does.
    void holdDirectory();
    // Locks the open file `fd`, which nobody else can have locked yet, as part of this lock:
    // for a new file just before it takes the name.
    void adopt(int fd) noexcept;

    // Another holder kept the lock past the timeout (only without exceptions, see above).
    bool busy() const { return m_busy; }

private:
    void take();
    int lockDirectory(int operation);
    // Closes `fd` of a lock another holder keeps: throws EFileBusy, or notes it and returns true.
    bool keptBusy(int fd);

    QByteArray m_path;
    QString m_fileName;
    Kind m_kind;
    std::chrono::steady_clock::time_point m_deadline;
    std::vector<int> m_fds;
    bool m_holdsDirectory = false;
    bool m_throwWhenBusy = true;
    bool m_busy = false;
};

// Replaces a file's content without ever leaving it half written: the bytes go to a new file
// in the same directory, which is flushed to disk and renamed over the old one by commit().
// Destroying the writer before commit() removes the new file and leaves the old one as it was.
// The new file has no name until it is complete (O_TMPFILE) where the file system allows it;
// elsewhere, and for the moment between linking it and the rename, its name is
// ".<name>.partial-<random>", locked while its writer lives, so that a writer killed part-way
// leaves nothing a later save of the same file does not remove.
//
// Where a rename would make the file another one — it has further hard links, its owner or
// group cannot be given to a new file, or its directory refuses us a new name — the file is
// written in place instead: its old content is kept in memory, and destroying the writer before
// a successful commit(), as an exception from write() or commit() does, writes that content
// back. Only a crash of the process or the machine part-way can then leave it half written.
//
// A write never goes past the file-size limit, so it fails with EFBIG even while SIGXFSZ would
// end the process.
//
// Every step throws EInOutError::fromErrno with the failing call's errno.
//
// Ours rather than QSaveFile, which cannot tell "Disk full" from "File access denied" and
// always replaces the file, taking its links and owner away.
class SafeFileWriter
{
public:
    // Resolves a symbolic link to the file it points to, refuses (EACCES, EISDIR...) an existing
    // file this process may not open for writing, or one it would have to write in place but
    // may not read, and creates the new file or opens the old one.
    //
    // `heldLock`, when given, is the caller's FileLock of the file: the new file joins it before
    // it takes the name, and the partial files of writers that are gone are removed.
    explicit SafeFileWriter(const QString &fileName, FileLock *heldLock = nullptr);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter &) = delete;
    SafeFileWriter &operator=(const SafeFileWriter &) = delete;

    void write(const char *data, std::size_t size);
    // Flushes the new content to disk and makes it the file's: by rename, or in place by cutting
    // the old file to the new length.
    void commit();

private:
    void openInPlace();
    bool openUnnamed(const QByteArray &directory);
    void openNamed(const QByteArray &prefix);
    void removeLeftovers(const QByteArray &directory, const QByteArray &prefix) noexcept;
    void writeAt(qint64 offset, const char *data, std::size_t size);
    void restore() noexcept;
    void discard() noexcept;

    QByteArray m_target;
    QByteArray m_temporary;
    QByteArray m_prefix;
    FileLock *m_heldLock = nullptr;
    int m_fd = -1;
    bool m_unnamed = false;
    bool m_inPlace = false;
    bool m_committed = false;
    QByteArray m_oldContent;
    // How far, from the start, the file may differ from m_oldContent.
    qint64 m_dirtyEnd = 0;
    qint64 m_offset = 0;
    std::optional<qint64> m_sizeLimit;
};

} // namespace tavio
