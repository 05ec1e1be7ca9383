#pragma once

#include <QString>

#include <stdexcept>

namespace tavio {

// Every failure the program reports to its user. what() is the message in UTF-8; the user
// interface shows message() in its standard error report.
class Exception : public std::runtime_error
{
public:
    explicit Exception(const QString &message);
    // The whole message, even past a NUL character quoted from the user's text, where what()
    // (a C string) would end.
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A date or number that cannot be converted: bad date text, an impossible date, a description
// the data file's character set cannot hold.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// A refused or incomplete file operation on the data file. errorCode() is the code the message
// was chosen by: 2 "File not found", 3 "Invalid filename", 4 "Too many open files",
// 5 "File access denied", 15 "Invalid drive", 100 "Read beyond end of file", 101 "Disk full",
// any other code "I/O error <code>".
class EInOutError : public Exception
{
public:
    enum Code : int {
        FileNotFound = 2,
        InvalidFilename = 3,
        TooManyOpenFiles = 4,
        FileAccessDenied = 5,
        InvalidDrive = 15,
        ReadBeyondEnd = 100,
        DiskFull = 101,
    };

    explicit EInOutError(int code);

    // A name that holds a directory, a FIFO, a device... where a file is to be written, with a
    // message that names it: "<name> is a directory" (code InvalidFilename, as EISDIR), "<name>
    // is not an ordinary file" (code FileAccessDenied).
    static EInOutError notAFile(const QString &fileName, bool isDirectory);

    // The error for a failed system call. errno values with a code of their own map to it
    // (ENOENT 2; ENOTDIR, ENAMETOOLONG, EISDIR, EINVAL 3; EMFILE, ENFILE 4; EACCES, EPERM,
    // EROFS 5; ENOSPC, EDQUOT, EFBIG 101); any other gives "I/O error <errno>" with that
    // errno as its code, so EIO reads "I/O error 5" even though its code equals that of
    // "File access denied".
    static EInOutError fromErrno(int errnoValue);

    // `error`, whose message names no file, as "<name>: <message>", with its code.
    static EInOutError inFile(const QString &fileName, const EInOutError &error);

    int errorCode() const { return m_code; }
    // Whether the message names the file (notAFile, inFile); the others say only what failed.
    bool namesFile() const { return m_namesFile; }

private:
    EInOutError(int code, const QString &message, bool namesFile);
    int m_code;
    bool m_namesFile;
};

// Runs `work` on the file `fileName`, so that an EInOutError of it names the file: thrown again
// as EInOutError::inFile where its message names none.
template<typename Work>
auto InFile(const QString &fileName, Work work)
{
    try {
        return work();
    } catch (const EInOutError &error) {
        if (error.namesFile()) {
            throw;
        }
        throw EInOutError::inFile(fileName, error);
    }
}

// A position outside 0..Count()-1 handed to a list.
class EListError : public Exception
{
public:
    EListError();
};

// A list that cannot take one more entry.
class EOutOfResources : public Exception
{
public:
    EOutOfResources();
};

// Memory ran out, in the middle of a load say; what was done before it stands.
class EOutOfMemory : public Exception
{
public:
    EOutOfMemory();
};

// Another program held a file's lock (a save in progress) for longer than a writer waits; the
// message names the file. Nothing was written.
class EFileBusy : public Exception
{
public:
    explicit EFileBusy(const QString &fileName);
};

// The settings file could not be written; the message names the file.
class EIniFileException : public Exception
{
public:
    explicit EIniFileException(const QString &fileName);
};

} // namespace tavio
