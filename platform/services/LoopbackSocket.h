#pragma once
// The socket calls of a client that may talk to this machine only: whether an address a connection
// is about to be made to is a loopback one, and a new socket that no started program inherits.

#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "support/Result.h"

struct sockaddr;

namespace platform {

/// Whether the socket address is an IPv4 address in 127.0.0.0/8 or the IPv6 address ::1 (another
/// family, or an IPv4 address mapped into IPv6, is not).
bool isLoopbackSocketAddress(const sockaddr* address) noexcept;

/// A new socket of the family, type and protocol, close-on-exec. A failure names "socket".
support::Result<UniqueFd, SystemError> openSocket(int family, int type, int protocol);

}  // namespace platform
