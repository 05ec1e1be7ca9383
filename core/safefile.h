#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace tavio {

// Replaces a file's content without ever leaving it half written: the bytes go to a new file
// in the same directory, which is flushed to disk and renamed over the old one by commit().
// Destroying the writer before commit() removes the new file and leaves the old one as it was.
// Every step throws EInOutError::fromErrno with the failing call's errno.
class SafeFileWriter
{
public:
    // Resolves a symbolic link to the file it points to, refuses (EACCES, EISDIR...) an existing
    // file this process may not open for writing, and creates the new file.
    explicit SafeFileWriter(const QString &fileName);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter &) = delete;
    SafeFileWriter &operator=(const SafeFileWriter &) = delete;

    void write(const char *data, std::size_t size);
    // Gives the new file the old one's permissions (and owner, where allowed), flushes it and
    // puts it in the old one's place.
    void commit();

private:
    QByteArray m_target;
    QByteArray m_temporary;
    int m_fd = -1;
    bool m_hadTarget = false;
    unsigned m_mode = 0;
    unsigned m_uid = 0;
    unsigned m_gid = 0;
};

} // namespace tavio
