#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

namespace tavio {

// Makes a write past the process's file-size limit (RLIMIT_FSIZE) fail with EFBIG, which reads
// "Disk full", instead of ending the process by SIGXFSZ. The signal's disposition is the whole
// process's, so the program calls this once at start-up; SafeFileWriter does not rely on it.
void IgnoreFileSizeSignal();

// Replaces a file's content without ever leaving it half written: the bytes go to a new file
// in the same directory, which is flushed to disk and renamed over the old one by commit().
// Destroying the writer before commit() removes the new file and leaves the old one as it was.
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
    explicit SafeFileWriter(const QString &fileName);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter &) = delete;
    SafeFileWriter &operator=(const SafeFileWriter &) = delete;

    void write(const char *data, std::size_t size);
    // Flushes the new content to disk and makes it the file's: by rename, or in place by cutting
    // the old file to the new length.
    void commit();

private:
    void openInPlace();
    void writeAt(qint64 offset, const char *data, std::size_t size);
    void restore() noexcept;
    void discard() noexcept;

    QByteArray m_target;
    QByteArray m_temporary;
    int m_fd = -1;
    bool m_inPlace = false;
    bool m_committed = false;
    QByteArray m_oldContent;
    // How far, from the start, the file may differ from m_oldContent.
    qint64 m_dirtyEnd = 0;
    qint64 m_offset = 0;
    std::optional<qint64> m_sizeLimit;
};

} // namespace tavio
