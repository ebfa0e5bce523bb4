#include "platform/services/PeerProcess.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>

namespace platform {

namespace {

/// The whole of a small file of /proc, opened relative to the process's folder.
support::Result<std::string, SystemError> readAt(int folder, const char* name, const std::string& path) {
    UniqueFd file(::openat(folder, name, O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return support::unexpected(SystemError::fromErrno("open", path + "/" + name));
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return support::unexpected(SystemError::fromErrno("read", path + "/" + name));
        }
        if (count == 0) return text;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

template <class Number>
std::optional<Number> numberAt(std::string_view& rest) {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    Number value{};
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || end == rest.data()) return std::nullopt;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    return value;
}

/// The real and effective users of /proc/<pid>/status ("Uid:\t<real>\t<effective>\t<saved>\t<fs>").
bool readUsers(std::string_view status, ProcessIdentity& identity) {
    for (std::size_t at = 0; at < status.size();) {
        const std::size_t end = std::min(status.find('\n', at), status.size());
        std::string_view line = status.substr(at, end - at);
        at = end + 1;
        if (line.substr(0, 4) != "Uid:") continue;
        line.remove_prefix(4);
        const auto real = numberAt<uid_t>(line);
        const auto effective = numberAt<uid_t>(line);
        if (!real || !effective) return false;
        identity.realUser = *real;
        identity.effectiveUser = *effective;
        return true;
    }
    return false;
}

/// The start time of /proc/<pid>/stat: field 22, counted from the state (field 3) after the
/// command name, which may itself hold spaces and parentheses.
std::optional<std::uint64_t> readStartTime(std::string_view stat) {
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = stat.substr(close + 1);
    for (int field = 3; field < 22; ++field) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        const auto space = rest.find(' ');
        if (space == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(space);
    }
    return numberAt<std::uint64_t>(rest);
}

}  // namespace

support::Result<ProcessIdentity, SystemError> processIdentity(pid_t pid, int processDescriptor) {
    const std::string path = "/proc/" + std::to_string(pid);
    if (pid <= 0) return support::unexpected(SystemError{"open", path, ESRCH});
    UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        const int code = errno == ENOENT ? ESRCH : errno;
        return support::unexpected(SystemError{"open", path, code});
    }
    // Opened while the pinned process still ran: the folder is that process's, not a later one's
    // (its pid is not free for another until it has ended). Files read through the folder
    // afterwards are that process's too, or fail once it is gone.
    if (processDescriptor >= 0 && !processDescriptorIsAlive(processDescriptor))
        return support::unexpected(SystemError{"open", path, ESRCH});
    auto status = readAt(folder.get(), "status", path);
    if (!status) return support::unexpected(std::move(status).error());
    auto stat = readAt(folder.get(), "stat", path);
    if (!stat) return support::unexpected(std::move(stat).error());
    ProcessIdentity identity;
    const auto start = readStartTime(*stat);
    if (!readUsers(*status, identity) || !start) return support::unexpected(SystemError{"read", path, EINVAL});
    identity.startTime = *start;
    return identity;
}

UniqueFd openProcessDescriptor(pid_t pid) {
    if (pid <= 0) return UniqueFd();
    // Close-on-exec by default.
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

support::Result<PeerProcess, SocketError> PeerProcess::of(const UnixStream& stream) {
    auto credentials = stream.peerCredentials();
    if (!credentials) return support::unexpected(std::move(credentials).error());
    PeerProcess peer;
    peer.credentials_ = *credentials;
    if (credentials->pid <= 0) return peer;  // not visible in this process's namespace
    peer.descriptor_ = stream.peerProcessDescriptor();
    // Without the kernel's own descriptor of the peer, the pid's, at once: a pid reused between
    // connect and accept is the one case left, and the start time below is then the later
    // process's, so every later look still compares against one process.
    if (!peer.descriptor_.valid()) peer.descriptor_ = openProcessDescriptor(credentials->pid);
    if (auto identity = processIdentity(credentials->pid, peer.descriptor_.get()))
        peer.startTime_ = identity->startTime;
    return peer;
}

bool PeerProcess::hasEnded() const {
    if (descriptor_.valid()) return !processDescriptorIsAlive(descriptor_.get());
    return !identity().has_value();
}

support::Result<ProcessIdentity, SystemError> PeerProcess::identity() const {
    const std::string path = "/proc/" + std::to_string(credentials_.pid);
    if (!startTime_) return support::unexpected(SystemError{"open", path, ESRCH});
    auto now = processIdentity(credentials_.pid, descriptor_.get());
    if (!now) return now;
    if (now->startTime != *startTime_) return support::unexpected(SystemError{"open", path, ESRCH});
    return now;
}

}  // namespace platform
