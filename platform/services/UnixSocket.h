#pragma once
// Unix stream sockets: the transport between the application and its privileged helper.
//
// - UnixStream: one connected socket. Reads and writes whole byte ranges; writes never raise
//   SIGPIPE. shutdown() may be called from another thread to wake a blocked reader, which then
//   sees the end of the stream.
// - UnixListener: a listening socket at a path (the helper's side, and the fake helpers of tests).
// - peerCredentials(): the process, user and group of the other end as the kernel recorded them
//   (SO_PEERCRED: for the connecting side, the server's credentials when it called listen()).
//
// Every failure is a SocketError naming the call and its errno; the end of the stream is its own
// case, so that callers can tell "the peer went away" from a failed call.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "support/Result.h"

namespace platform {

/// A failed socket call (operation "connect", "read", "write", ...; the socket's path where the call
/// was about one; its errno), or the end of the stream (no operation, code 0).
struct SocketError : SystemError {
    bool endOfStream = false;

    /// "the connection was closed", or "<operation> failed: <system message>".
    std::string description() const;

    static SocketError closed() { return SocketError{{}, true}; }
    friend bool operator==(const SocketError&, const SocketError&) = default;
};

struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    friend bool operator==(const PeerCredentials&, const PeerCredentials&) = default;
};

/// Whether the process of a process descriptor is still running (it has not ended). Needs no
/// permission over the process.
bool processDescriptorIsAlive(int descriptor) noexcept;

class UnixStream {
public:
    UnixStream() = default;
    explicit UnixStream(int descriptor) noexcept : fd_(descriptor) {}
    explicit UnixStream(UniqueFd descriptor) noexcept : fd_(std::move(descriptor)) {}

    /// Connects to the listening socket at path (at most 107 bytes).
    static support::Result<UnixStream, SocketError> connect(const std::string& path);
    /// One attempt to connect that never waits: a server whose queue of connections is full fails
    /// at once with code EAGAIN (try again later). The stream it gives blocks as usual.
    static support::Result<UnixStream, SocketError> connectWithoutWaiting(const std::string& path);

    bool isOpen() const noexcept { return fd_.valid(); }
    int descriptor() const noexcept { return fd_.get(); }

    support::Result<PeerCredentials, SocketError> peerCredentials() const;
    /// A descriptor of the peer process itself (SO_PEERPIDFD), which keeps naming that process even
    /// once its pid is reused; not valid where the kernel has none.
    UniqueFd peerProcessDescriptor() const;

    /// Writes every byte (retrying short writes and EINTR), without SIGPIPE.
    support::Result<void, SocketError> writeAll(std::string_view bytes);
    /// The same, never blocking for long: while the peer takes nothing, it waits in short steps
    /// and gives up with code ETIMEDOUT once `expired()` answers true (part of the bytes may then
    /// have been written).
    support::Result<void, SocketError> writeAll(std::string_view bytes, const std::function<bool()>& expired);
    /// Reads exactly size bytes; the end of the stream before that is SocketError::closed().
    support::Result<void, SocketError> readExactly(void* buffer, std::size_t size);
    /// Reads and drops exactly size bytes through a small buffer (nothing is kept).
    support::Result<void, SocketError> skip(std::uint64_t size);
    /// Reads what has arrived, up to size bytes, never waiting: the count (0 when nothing has
    /// arrived), SocketError::closed() at the end of the stream.
    support::Result<std::size_t, SocketError> readAvailable(void* buffer, std::size_t size);

    /// Shuts down both directions: a blocked read returns the end of the stream. Safe from any thread
    /// while the stream is open; the descriptor stays open until destruction.
    void shutdown() noexcept;

private:
    UniqueFd fd_;
};

class UnixListener {
public:
    /// Removes a stale socket file at path (only a socket, never another kind of file), binds with
    /// the permissions `mode` set on the socket before it is bound, and listens. The socket's folder
    /// must belong to this user or root and be closed to group and others (EPERM otherwise), so
    /// that nobody else can swap the name meanwhile.
    static support::Result<UnixListener, SocketError> listen(const std::string& path, mode_t mode = 0666);
    /// Takes over a listening Unix stream socket handed down by the service manager (socket
    /// activation). The socket stays shared with the manager: shutdown() only wakes and refuses
    /// accept() here and never stops the socket itself, so clients queued on it stay queued for
    /// the next program the manager starts. Fails with EBADF/ENOTSOCK/EINVAL for any other descriptor.
    static support::Result<UnixListener, SocketError> adopt(int descriptor);

    /// Waits for the next connection. After shutdown() it fails (operation "accept").
    support::Result<UnixStream, SocketError> accept();
    /// The next connection when one waits in the queue, never waiting: none when the queue is
    /// empty; a failed accept (EMFILE when this process is out of descriptors) as an error, the
    /// connection then still waiting in the queue.
    support::Result<std::optional<UnixStream>, SocketError> acceptWaiting();
    /// Wakes a blocked accept() and refuses later ones. Safe from any thread.
    void shutdown() noexcept;
    /// Whether a connection waits in the queue right now (never blocks).
    bool hasPendingConnection() const noexcept;
    int descriptor() const noexcept { return fd_.get(); }
    const std::string& path() const noexcept { return path_; }

private:
    UniqueFd fd_;
    UniqueFd wakeReader_;  ///< accept() watches it
    UniqueFd wakeWriter_;  ///< shutdown() writes to it
    bool adopted_ = false;
    std::string path_;
};

/// The listening socket a service manager passed to this process (LISTEN_PID and LISTEN_FDS, given
/// as read from the environment): descriptor 3 when LISTEN_PID names `self` and LISTEN_FDS is 1 or
/// more; else none.
std::optional<int> socketActivationDescriptor(const char* listenPid, const char* listenFds, pid_t self);

/// Where the privileged service named serviceName listens: "/run/<serviceName>/socket", in a folder
/// that only root can write to.
std::string serviceSocketPath(std::string_view serviceName);

}  // namespace platform
