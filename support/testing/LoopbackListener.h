#pragma once
// A listening TCP socket on 127.0.0.1, on a port the system picks, for the fake servers of tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

namespace support::testing {

struct LoopbackListener {
    int descriptor = -1;
    int port = 0;
};

/// Opens, binds and listens; aborts the test program when the loopback cannot be bound.
inline LoopbackListener listenOnLoopback() {
    LoopbackListener listener;
    listener.descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listener.descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
    socklen_t length = sizeof address;
    ::getsockname(listener.descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    listener.port = ntohs(address.sin_port);
    ::listen(listener.descriptor, 16);
    return listener;
}

}  // namespace support::testing
