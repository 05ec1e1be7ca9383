/*
 * Turns failures into exceptions that carry a finished, translated message. Each constructor
 * composes its text and passes it down to Exception, which stores it twice: as UTF-8 for what()
 * and as a QString for message(). For file errors, inOutMessage picks the text by code, while
 * fromErrno, notAFile and inFile all end in the private constructor, which also records whether
 * the text names the file. InFile reads that flag to decide whether to add the name.
 */
#include "core/errors.h"

#include <QCoreApplication>

#include <cerrno>

namespace tavio {

namespace {

QString inOutMessage(int code)
{
    switch (code) {
    case EInOutError::FileNotFound:
        return QCoreApplication::translate("tavio::Errors", "File not found");
    case EInOutError::InvalidFilename:
        return QCoreApplication::translate("tavio::Errors", "Invalid filename");
    case EInOutError::TooManyOpenFiles:
        return QCoreApplication::translate("tavio::Errors", "Too many open files");
    case EInOutError::FileAccessDenied:
        return QCoreApplication::translate("tavio::Errors", "File access denied");
    case EInOutError::InvalidDrive:
        return QCoreApplication::translate("tavio::Errors", "Invalid drive");
    case EInOutError::ReadBeyondEnd:
        return QCoreApplication::translate("tavio::Errors", "Read beyond end of file");
    case EInOutError::DiskFull:
        return QCoreApplication::translate("tavio::Errors", "Disk full");
    default:
        // An unlisted code stays recognisable by its number: 7 gives "I/O error 7".
        return QCoreApplication::translate("tavio::Errors", "I/O error %1").arg(code);
    }
}

} // namespace

Exception::Exception(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

// The flag is false because the texts of inOutMessage name no file, which lets InFile add the name
// later.
EInOutError::EInOutError(int code)
    : EInOutError(code, inOutMessage(code), false)
{ }

EInOutError::EInOutError(int code, const QString &message, bool namesFile)
    : Exception(message)
    , m_code(code)
    , m_namesFile(namesFile)
{ }

EInOutError EInOutError::fromErrno(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
        return EInOutError(FileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case EISDIR:
    case EINVAL:
        return EInOutError(InvalidFilename);
    case EMFILE:
    case ENFILE:
        return EInOutError(TooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS:
        return EInOutError(FileAccessDenied);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return EInOutError(DiskFull);
    default:
        // Goes past inOutMessage, because an errno can equal one of the codes: EINTR is 4 on Linux
        // and would otherwise read "Too many open files".
        return EInOutError(errnoValue,
            QCoreApplication::translate("tavio::Errors", "I/O error %1").arg(errnoValue), false);
    }
}

EInOutError EInOutError::notAFile(const QString &fileName, bool isDirectory)
{
    return EInOutError(isDirectory ? InvalidFilename : FileAccessDenied,
        isDirectory
            ? QCoreApplication::translate("tavio::Errors", "%1 is a directory").arg(fileName)
            : QCoreApplication::translate("tavio::Errors", "%1 is not an ordinary file")
                  .arg(fileName),
        true);
}

EInOutError EInOutError::inFile(const QString &fileName, const EInOutError &error)
{
    // Both arguments are filled in by one arg() call, so a file name holding "%2" is left as it
    // is. The flag set to true keeps an enclosing InFile from adding the name again: "a.dat: Disk
    // full" with code 101 passes through unchanged.
    return EInOutError(
        error.errorCode(), QStringLiteral("%1: %2").arg(fileName, error.message()), true);
}

EListError::EListError()
    : Exception(QCoreApplication::translate("tavio::Errors", "List index out of bounds"))
{ }

EOutOfResources::EOutOfResources()
    : Exception(QCoreApplication::translate("tavio::Errors", "Unable to insert a line"))
{ }

EOutOfMemory::EOutOfMemory()
    : Exception(QCoreApplication::translate("tavio::Errors", "Out of memory"))
{ }

EFileBusy::EFileBusy(const QString &fileName)
    : Exception(QCoreApplication::translate("tavio::Errors",
        "%1 stayed locked by another program saving it; nothing was read or written. Please "
        "try again in a moment")
                    .arg(fileName))
{ }

EIniFileException::EIniFileException(const QString &fileName)
    : Exception(QCoreApplication::translate("tavio::Errors", "Unable to write to %1").arg(fileName))
{ }

} // namespace tavio
