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
    QString message() const;
};

// A date or number that cannot be converted: bad date text, an impossible date.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

} // namespace tavio
