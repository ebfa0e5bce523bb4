/*
 * Connects, listens on and moves bytes over Unix stream sockets, and hands failures back as
 * SocketError values instead of throwing them. Both connect calls and UnixListener::listen() first
 * turn the path into a socket address with fillAddress(). Connected descriptors, whether from
 * connecting or accepting, end up in a UnixStream, whose reads and writes loop over short
 * transfers and interrupted calls. A listener comes from listen(), which makes its own socket, or
 * from adopt(), which takes one that other processes share. The adopted_ flag then decides whether
 * accept() and shutdown() work through the socket itself or through a wake pipe.
 */
#include "platform/services/UnixSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/SystemError.h"

namespace platform {

namespace {

// The default argument reads errno at the moment of the call, so this must be called before
// anything else can change errno. Passing a code by hand is for failures found here rather than by
// the kernel, such as ETIMEDOUT in writeAll().
SocketError errorOf(const char* operation, int code = errno) {
    return SocketError{{operation, {}, code}, false};
}

SocketError errorOf(const char* operation, const std::string& path, int code = errno) {
    return SocketError{{operation, path, code}, false};
}

// False for a path that cannot be stored whole. sun_path holds 108 bytes on Linux and one stays
// free for the closing zero, so 107 bytes fit and 108 are refused. A zero byte inside the path is
// refused too, since the kernel would end the name there or, at the front, take it for an abstract
// one.
bool fillAddress(const std::string& path, sockaddr_un& address) {
    // Clearing everything first supplies the closing zero after the copied path, which lets
    // callers pass the full size of the structure as the address length.
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path || path.find('\0') != std::string::npos) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

}  // namespace

std::string SocketError::description() const {
    if (endOfStream) return "the connection was closed";
    return operation + " failed: " + errnoText(code);
}

support::Result<UnixStream, SocketError> UnixStream::connect(const std::string& path) {
    sockaddr_un address;
    if (!fillAddress(path, address)) return support::unexpected(errorOf("connect", path, ENAMETOOLONG));
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return support::unexpected(errorOf("socket"));
    int rc;
    do {
        rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return support::unexpected(errorOf("connect", path));
    return UnixStream(std::move(fd));
}

support::Result<UnixStream, SocketError> UnixStream::connectWithoutWaiting(const std::string& path) {
    sockaddr_un address;
    if (!fillAddress(path, address)) return support::unexpected(errorOf("connect", path, ENAMETOOLONG));
    // With SOCK_NONBLOCK a full queue at the server makes connect() fail with EAGAIN instead of
    // sleeping until there is room.
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) return support::unexpected(errorOf("socket"));
    int rc;
    do {
        rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return support::unexpected(errorOf("connect", path));
    // Blocking mode is put back before the stream is handed out: readExactly() and the plain
    // writeAll() treat EAGAIN as a failure and would break on a quiet but healthy connection.
    int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return support::unexpected(errorOf("fcntl", path));
    return UnixStream(std::move(fd));
}

support::Result<PeerCredentials, SocketError> UnixStream::peerCredentials() const {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd_.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return support::unexpected(errorOf("getsockopt"));
    return PeerCredentials{credentials.pid, credentials.uid, credentials.gid};
}

UniqueFd UnixStream::peerProcessDescriptor() const {
#ifndef SO_PEERPIDFD
    // System headers may lack the name even where the running kernel knows the option. A kernel
    // that doesn't know it fails the getsockopt() below, and the caller gets a descriptor that is
    // not valid.
    constexpr int SO_PEERPIDFD = 77;
#endif
    int descriptor = -1;
    socklen_t length = sizeof descriptor;
    if (::getsockopt(fd_.get(), SOL_SOCKET, SO_PEERPIDFD, &descriptor, &length) != 0) return UniqueFd();
    (void)::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    return UniqueFd(descriptor);
}

// The descriptor must not be negative: poll() skips such entries and returns 0, which would read
// as alive. namespaceOf() in UserNamespace.cpp checks for that before it asks. A poll() that fails
// for a reason other than EINTR counts as not alive.
bool processDescriptorIsAlive(int descriptor) noexcept {
    // A process descriptor becomes readable once its process has ended. Unlike a signal (even
    // signal 0), looking needs no permission over the process, so this answers for any user's.
    for (;;) {
        pollfd entry{descriptor, POLLIN, 0};
        const int ready = ::poll(&entry, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        return ready == 0;
    }
}

support::Result<void, SocketError> UnixStream::writeAll(std::string_view bytes) {
    const char* cursor = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE, where the default SIGPIPE would
        // end the process.
        ssize_t written = ::send(fd_.get(), cursor, left, MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EPIPE || errno == ECONNRESET) return support::unexpected(SocketError::closed());
            return support::unexpected(errorOf("write"));
        }
        // send() may take only part of the range: of 10 bytes it may accept 4, and the next round
        // offers the other 6. After an error the caller isn't told how many bytes went out, so the
        // stream can't be resumed in the middle of a message.
        cursor += written;
        left -= static_cast<std::size_t>(written);
    }
    return {};
}

support::Result<void, SocketError> UnixStream::writeAll(std::string_view bytes, const std::function<bool()>& expired) {
    const char* cursor = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // MSG_DONTWAIT applies to this one call and leaves the descriptor's own mode alone, so
        // other reads and writes on the stream still block as before.
        ssize_t written = ::send(fd_.get(), cursor, left, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // The deadline is asked about only when the socket has no room, so bytes that fit
                // are still sent after it has passed. The function must hold something callable,
                // as an empty std::function throws when called.
                if (expired()) return support::unexpected(errorOf("write", ETIMEDOUT));
                // Waits at most 20 milliseconds for room, which bounds how late an expired
                // deadline is noticed. The result of poll() isn't needed, because the next send()
                // shows whether there is room or the peer has gone.
                pollfd wait{fd_.get(), POLLOUT, 0};
                (void)::poll(&wait, 1, 20);
                continue;
            }
            if (errno == EPIPE || errno == ECONNRESET) return support::unexpected(SocketError::closed());
            return support::unexpected(errorOf("write"));
        }
        cursor += written;
        left -= static_cast<std::size_t>(written);
    }
    return {};
}

// A size of 0 succeeds without touching the socket, so it says nothing about whether the peer is
// still there. When the stream ends early, the bytes received so far are already in the buffer,
// but their count is not reported.
support::Result<void, SocketError> UnixStream::readExactly(void* buffer, std::size_t size) {
    auto* cursor = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t got = ::recv(fd_.get(), cursor, size, 0);
        if (got == 0) return support::unexpected(SocketError::closed());
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == ECONNRESET) return support::unexpected(SocketError::closed());
            return support::unexpected(errorOf("read"));
        }
        cursor += got;
        size -= static_cast<std::size_t>(got);
    }
    return {};
}

support::Result<void, SocketError> UnixStream::skip(std::uint64_t size) {
    char scratch[16384];
    while (size > 0) {
        // The sizes are compared in 64 bits before the cast, so a huge size can't be cut short
        // where size_t is narrower. Skipping 40000 bytes reads 16384, 16384 and then 7232.
        std::size_t chunk = size < sizeof scratch ? static_cast<std::size_t>(size) : sizeof scratch;
        auto read = readExactly(scratch, chunk);
        if (!read) return read;
        size -= chunk;
    }
    return {};
}

// The size must be at least 1: recv() with no room returns 0, which would be taken for the end of
// the stream.
support::Result<std::size_t, SocketError> UnixStream::readAvailable(void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = ::recv(fd_.get(), buffer, size, MSG_DONTWAIT);
        if (count > 0) return static_cast<std::size_t>(count);
        if (count == 0) return support::unexpected(SocketError::closed());
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::size_t{0};
        return support::unexpected(errorOf("read"));
    }
}

void UnixStream::shutdown() noexcept {
    if (fd_.valid()) ::shutdown(fd_.get(), SHUT_RDWR);
}

// The listener takes the descriptor only once every check and the pipe have succeeded, so after a
// failure it still belongs to the caller.
support::Result<UnixListener, SocketError> UnixListener::adopt(int descriptor) {
    int type = 0;
    int accepting = 0;
    sockaddr_un address{};
    socklen_t length = sizeof type;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) != 0)
        return support::unexpected(errorOf("adopt"));
    // getsockopt() writes the length back through the pointer, so it is set afresh before the
    // second question.
    length = sizeof accepting;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &length) != 0)
        return support::unexpected(errorOf("adopt"));
    socklen_t addressLength = sizeof address;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &addressLength) != 0)
        return support::unexpected(errorOf("adopt"));
    if (type != SOCK_STREAM || accepting == 0 || address.sun_family != AF_UNIX)
        return support::unexpected(errorOf("adopt", EINVAL));
    const int flags = ::fcntl(descriptor, F_GETFD);
    if (flags >= 0) ::fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC);
    UnixListener listener;
    int wake[2];
    // Both ends are non-blocking so that shutdown() can't hang on a full pipe, however often it is
    // called.
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return support::unexpected(errorOf("pipe"));
    listener.wakeReader_.reset(wake[0]);
    listener.wakeWriter_.reset(wake[1]);
    listener.fd_.reset(descriptor);
    listener.adopted_ = true;
    return listener;
}

bool UnixListener::hasPendingConnection() const noexcept {
    if (!fd_.valid()) return false;
    pollfd entry{fd_.get(), POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0;
}

std::optional<int> socketActivationDescriptor(const char* listenPid, const char* listenFds, pid_t self) {
    if (listenPid == nullptr || listenFds == nullptr) return std::nullopt;
    char* end = nullptr;
    // strtoll() reports overflow only through errno, so it is cleared first. It needs no second
    // clearing before the count is parsed, because a nonzero value has already returned by then.
    errno = 0;
    const long long pid = std::strtoll(listenPid, &end, 10);
    // The whole text must be a number: an empty one leaves end at the start, and "12x" leaves it
    // at the "x". A pid other than our own means the variables were meant for another process and
    // merely inherited.
    if (errno != 0 || end == listenPid || *end != '\0' || pid != static_cast<long long>(self)) return std::nullopt;
    end = nullptr;
    const long long count = std::strtoll(listenFds, &end, 10);
    if (errno != 0 || end == listenFds || *end != '\0' || count < 1) return std::nullopt;
    // Passed descriptors start at 3, right after the standard streams. With a larger count only
    // this first one is used.
    return 3;
}

support::Result<UnixListener, SocketError> UnixListener::listen(const std::string& path, mode_t mode) {
    sockaddr_un address;
    if (!fillAddress(path, address)) return support::unexpected(errorOf("bind", path, ENAMETOOLONG));
    // The socket's folder must be one only its owner (this user or root) can change: then nobody
    // else can swap the name between the calls below.
    const auto slash = path.find_last_of('/');
    // "/run/helper/socket" gives "/run/helper", "/socket" gives "/", and a bare "socket" gives the
    // current folder.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0) return support::unexpected(errorOf("bind", path));
    if (!S_ISDIR(folderStatus.st_mode)) return support::unexpected(errorOf("bind", path, ENOTDIR));
    // Write permission for group or others is refused even with the sticky bit, so a socket
    // directly in a /tmp of mode 1777 fails with EPERM.
    if ((folderStatus.st_mode & (S_IWGRP | S_IWOTH)) != 0 ||
        (folderStatus.st_uid != ::geteuid() && folderStatus.st_uid != 0))
        return support::unexpected(errorOf("bind", path, EPERM));
    struct stat existing {};
    // shutdown() leaves the socket file in place, so one from an earlier run is expected here, and
    // bind() would fail with EADDRINUSE if it stayed. lstat() looks at the name itself, so a
    // symbolic link is refused rather than followed.
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) return support::unexpected(errorOf("bind", path, EEXIST));
        if (::unlink(path.c_str()) != 0) return support::unexpected(errorOf("unlink", path));
    }
    UnixListener listener;
    listener.fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.fd_.valid()) return support::unexpected(errorOf("socket"));
    listener.path_ = path;
    const int fd = listener.fd_.get();
    // The mode is set on the socket itself before it gets a name (the file takes it, less the
    // umask); no call changes permissions by path afterwards.
    if (::fchmod(fd, mode) != 0) return support::unexpected(errorOf("fchmod"));
    // umask() can't be read without being set, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return support::unexpected(errorOf("bind", path));
    // With mode 0666 and umask 022 the file starts as 0644, and the overlap 022 leads to the chmod
    // below. Mode 0600 shares no bits with 022 and needs nothing more.
    if ((mode & mask) != 0) {
        // Bits the umask took away are given back through the bound socket file, found again by
        // path in a folder nobody else can change, and checked to be the socket just bound.
        struct stat bound {};
        struct stat own {};
        if (::lstat(path.c_str(), &bound) != 0 || ::fstat(fd, &own) != 0 || !S_ISSOCK(bound.st_mode))
            return support::unexpected(errorOf("chmod", path, EPERM));
        // Where the C library or kernel doesn't support AT_SYMLINK_NOFOLLOW here, plain chmod()
        // does the work. The error reported is that of the second call.
        if (::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0 && ::chmod(path.c_str(), mode) != 0)
            return support::unexpected(errorOf("chmod", path));
    }
    if (::listen(fd, 64) != 0) return support::unexpected(errorOf("listen", path));
    return listener;
}

support::Result<UnixStream, SocketError> UnixListener::accept() {
    for (;;) {
        if (adopted_) {
            // A shared socket is never shut down here: wait for a connection or for shutdown().
            pollfd entries[2] = {{fd_.get(), POLLIN, 0}, {wakeReader_.get(), POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return support::unexpected(errorOf("accept"));
            }
            // The wake pipe is checked first, so after shutdown() a waiting connection stays in
            // the queue. Nothing reads the byte back out, which keeps the pipe readable and makes
            // later calls fail as well.
            if (entries[1].revents != 0) return support::unexpected(errorOf("accept", EINVAL));
            if ((entries[0].revents & POLLIN) == 0) return support::unexpected(errorOf("accept", EINVAL));
        }
        int fd = ::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) return UnixStream(fd);
        // ECONNABORTED concerns one client that left before it was accepted, not the listener, so
        // the loop goes on to the next.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return support::unexpected(errorOf("accept"));
    }
}

support::Result<std::optional<UnixStream>, SocketError> UnixListener::acceptWaiting() {
    for (;;) {
        if (!hasPendingConnection()) return std::optional<UnixStream>();
        // This process is the only one that accepts: a connection seen waiting is still there.
        const int fd = ::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) return std::optional<UnixStream>(UnixStream(fd));
        if (errno == EINTR || errno == ECONNABORTED) continue;
        // An inherited socket may be in non-blocking mode; an empty queue then shows up here and
        // is not an error.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<UnixStream>();
        return support::unexpected(errorOf("accept"));
    }
}

void UnixListener::shutdown() noexcept {
    // Shutting down an adopted socket would stop it for every process that shares it, so only the
    // pipe is written to. A full pipe makes the write fail harmlessly, as it is already readable.
    if (adopted_) {
        if (wakeWriter_.valid()) {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write(wakeWriter_.get(), &byte, 1);
        }
        return;
    }
    if (fd_.valid()) ::shutdown(fd_.get(), SHUT_RDWR);
}

// The fixed parts take 12 bytes, so a name of up to 95 stays within the 107 that fillAddress()
// accepts.
std::string serviceSocketPath(std::string_view serviceName) {
    return "/run/" + std::string(serviceName) + "/socket";
}

}  // namespace platform
