/*
 * Tells loopback addresses from others and opens sockets that are closed on exec.
 */
#include "platform/services/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace platform {

bool isLoopbackSocketAddress(const sockaddr* address) noexcept {
    if (address->sa_family == AF_INET) {
        sockaddr_in v4;
        // The address must point to a whole structure of its family; copying it avoids reading
        // through a wrongly typed or misaligned pointer.
        std::memcpy(&v4, address, sizeof v4);
        return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, address, sizeof v6);
        return IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr) != 0;
    }
    return false;
}

support::Result<UniqueFd, SystemError> openSocket(int family, int type, int protocol) {
    // Setting the flag in the same call leaves no gap in which another thread's fork and exec
    // could inherit the socket.
    UniqueFd socket(::socket(family, type | SOCK_CLOEXEC, protocol));
    if (!socket.valid()) return support::unexpected(SystemError::fromErrno("socket"));
    return socket;
}

}  // namespace platform
