#include "core/errors.h"

namespace tavio {

Exception::Exception(const QString &message)
    : std::runtime_error(message.toStdString())
{ }

QString Exception::message() const
{
    return QString::fromUtf8(what());
}

} // namespace tavio
