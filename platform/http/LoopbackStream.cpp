/*
 * Opens a non-blocking TCP socket to a loopback address and moves bytes over it. Writing and
 * reading try the system call first and wait only when it would block; connecting waits the same
 * way while the attempt is in progress. All waiting happens in one poll that watches both the
 * socket and a wake descriptor signalled by the stop token, which is why a poll without a time
 * limit can still be cancelled.
 */
#include "platform/http/LoopbackStream.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/services/LoopbackSocket.h"

namespace platform {

support::Result<LoopbackStream, HttpError> LoopbackStream::connect(const LoopbackAddress& address,
                                                                   std::stop_token stop) {
    // Large enough and suitably aligned for either family; the typed address is built apart and
    // copied in.
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.ipv4) {
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        v4.sin_port = htons(address.port);
        // The four bytes are already in network order, first part first, so unlike the port they
        // need no conversion.
        std::memcpy(&v4.sin_addr, address.ipv4->data(), 4);
        std::memcpy(&storage, &v4, sizeof v4);
        length = sizeof v4;
    } else {
        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(address.port);
        v6.sin6_addr = in6addr_loopback;
        std::memcpy(&storage, &v6, sizeof v6);
        length = sizeof v6;
    }
    const auto* socketAddress = reinterpret_cast<const sockaddr*>(&storage);
    if (!isLoopbackSocketAddress(socketAddress)) return support::unexpected(HttpError::notLoopback);
    if (stop.stop_requested()) return support::unexpected(HttpError::cancelled);

    LoopbackStream stream;
    // Without a working wake signal a stop could not end the poll, so no connection is tried.
    if (!stream.wake_.valid()) return support::unexpected(HttpError::transport);
    auto socket = openSocket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (!socket) return support::unexpected(HttpError::transport);
    stream.socket_ = std::move(*socket);
    if (::connect(stream.socket_.get(), socketAddress, length) != 0) {
        // EINPROGRESS is the usual answer of a non-blocking socket. After EINTR the attempt also
        // goes on in the background, so both wait for its end rather than call connect() again.
        if (errno != EINPROGRESS && errno != EINTR) return support::unexpected(HttpError::cannotConnect);
        if (auto waited = stream.wait(POLLOUT, stop); !waited) return support::unexpected(waited.error());
        int failure = 0;
        socklen_t size = sizeof failure;
        // Writable only means that the attempt is over; SO_ERROR tells how it went, and is
        // non-zero when, for instance, the connection was refused.
        if (::getsockopt(stream.socket_.get(), SOL_SOCKET, SO_ERROR, &failure, &size) != 0 || failure != 0)
            return support::unexpected(HttpError::cannotConnect);
    }
    return stream;
}

// The callback holds this, but is registered only during the call, and its destructor waits for a
// run in progress on another thread. The stream can therefore be moved between waits, though not
// during one.
support::Result<void, HttpError> LoopbackStream::wait(short events, std::stop_token stop) {
    // The stop callback wakes the poll; a stop given before the callback exists runs it at once.
    std::stop_callback wakeUp(stop, [this] { wake_.wake(); });
    while (true) {
        if (stop.stop_requested()) return support::unexpected(HttpError::cancelled);
        pollfd polled[2] = {{socket_.get(), events, 0}, {wake_.descriptor(), POLLIN, 0}};
        const int ready = ::poll(polled, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return support::unexpected(HttpError::transport);
        }
        // Clears the wake signal, which would otherwise make later polls return at once.
        if (polled[1].revents) wake_.drain();
        // A stop wins over a socket that became ready in the same poll.
        if (stop.stop_requested()) return support::unexpected(HttpError::cancelled);
        // Errors and hang-ups set revents too, without being asked for; they count as ready, and
        // the caller's next system call reports them. A wake without a stop polls again.
        if (polled[0].revents) return {};
    }
}

support::Result<void, HttpError> LoopbackStream::writeAll(std::string_view bytes, std::stop_token stop) {
    while (!bytes.empty()) {
        if (stop.stop_requested()) return support::unexpected(HttpError::cancelled);
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // signal that would end the process by default.
        const ssize_t sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            // The kernel may take only a part: after 3 of 10 bytes the loop goes on with the other
            // 7.
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (auto waited = wait(POLLOUT, stop); !waited) return waited;
            continue;
        }
        return support::unexpected(HttpError::transport);
    }
    return {};
}

support::Result<std::size_t, HttpError> LoopbackStream::readSome(char* buffer, std::size_t size, std::stop_token stop) {
    while (true) {
        if (stop.stop_requested()) return support::unexpected(HttpError::cancelled);
        const ssize_t received = ::recv(socket_.get(), buffer, size, MSG_DONTWAIT);
        // Zero is the end of the stream only if size is above zero, since an empty buffer gives
        // zero as well.
        if (received >= 0) return static_cast<std::size_t>(received);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return support::unexpected(HttpError::transport);
        if (auto waited = wait(POLLIN, stop); !waited) return support::unexpected(waited.error());
    }
}

}  // namespace platform
