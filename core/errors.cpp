#include "core/errors.h"

#include <cerrno>

namespace tavio {

namespace {

QString inOutMessage(int code)
{
    switch (code) {
    case EInOutError::FileNotFound:
        return QStringLiteral("File not found");
    case EInOutError::InvalidFilename:
        return QStringLiteral("Invalid filename");
    case EInOutError::TooManyOpenFiles:
        return QStringLiteral("Too many open files");
    case EInOutError::FileAccessDenied:
        return QStringLiteral("File access denied");
    case EInOutError::InvalidDrive:
        return QStringLiteral("Invalid drive");
    case EInOutError::ReadBeyondEnd:
        return QStringLiteral("Read beyond end of file");
    case EInOutError::DiskFull:
        return QStringLiteral("Disk full");
    default:
        return QStringLiteral("I/O error %1").arg(code);
    }
}

} // namespace

Exception::Exception(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

EInOutError::EInOutError(int code)
    : EInOutError(code, inOutMessage(code))
{ }

EInOutError::EInOutError(int code, const QString &message)
    : Exception(message)
    , m_code(code)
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
        return EInOutError(errnoValue, QStringLiteral("I/O error %1").arg(errnoValue));
    }
}

EListError::EListError()
    : Exception(QStringLiteral("List index out of bounds"))
{ }

EOutOfResources::EOutOfResources()
    : Exception(QStringLiteral("Unable to insert a line"))
{ }

EOutOfMemory::EOutOfMemory()
    : Exception(QStringLiteral("Out of memory"))
{ }

EIniFileException::EIniFileException(const QString &fileName)
    : Exception(QStringLiteral("Unable to write to %1").arg(fileName))
{ }

} // namespace tavio
