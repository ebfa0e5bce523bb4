#include "platform/services/LoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/UniqueFd.h"

namespace platform {

bool loopbackPortAccepts(std::uint16_t port, std::chrono::milliseconds wait) {
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.valid()) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    // EINPROGRESS means the handshake is still under way; any other error is a final no.
    if (errno != EINPROGRESS) return false;
    pollfd waiting{socket.get(), POLLOUT, 0};
    int ready;
    do {
        ready = ::poll(&waiting, 1, static_cast<int>(wait.count()));
    } while (ready < 0 && errno == EINTR);
    // Zero means the time ran out, and a negative value that poll itself failed.
    if (ready != 1) return false;
    int pending = 0;
    socklen_t length = sizeof pending;
    // A refused connection also makes the socket writable, so only SO_ERROR tells success (0)
    // from, say, ECONNREFUSED.
    return ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending == 0;
}

}  // namespace platform
