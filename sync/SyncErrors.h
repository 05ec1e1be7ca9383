#pragma once

#include "core/errors.h"

namespace tavio::sync {

// A sync that could not be done: the network, TLS, authentication, a server error or an answer
// that cannot be read. The message names the URL and the HTTP status or network error.
class ESyncError : public Exception
{
public:
    using Exception::Exception;
};

// The server refused the user name or password (HTTP 401): trying again with the same ones
// cannot help, and may lock the account.
class EAuthenticationError : public ESyncError
{
public:
    using ESyncError::ESyncError;
};

// A server's answer that is not what the protocol says; the caller adds the URL.
class EDavFormatError : public Exception
{
public:
    using Exception::Exception;
};

// The account is not set up, or set up in a way that cannot be used.
class ESyncSetupError : public Exception
{
public:
    using Exception::Exception;
};

} // namespace tavio::sync
