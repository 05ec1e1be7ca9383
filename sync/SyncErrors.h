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
