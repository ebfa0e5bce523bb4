#pragma once
// The process at the other end of an accepted connection, pinned when the connection was accepted.
//
// - credentials(): what the kernel recorded when the peer connected (SO_PEERCRED): its pid, and the
//   effective user and group it connected as. They never change for the connection's life.
// - descriptor(): a process descriptor of that very process, taken at accept (SO_PEERPIDFD, or on
//   kernels without it pidfd_open of the recorded pid at once), so that a pid another process takes
//   once the peer has ended is never mistaken for the peer.
// - startTime(): the peer's start time (clock ticks since boot, as /proc gives it), read at accept
//   while the descriptor showed the peer running; with the pid, what polkit names a process by.
//
// Nothing here needs a capability or ptrace access to the peer: a process descriptor tells that its
// process has ended by becoming readable, and /proc/<pid>/status and /proc/<pid>/stat give the
// users and the start time to anyone.

#include <sys/types.h>

#include <cstdint>
#include <optional>

#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "platform/services/UnixSocket.h"
#include "support/Result.h"

namespace platform {

/// What a running process is now: its real and effective user and its start time.
struct ProcessIdentity {
    uid_t realUser = 0;
    uid_t effectiveUser = 0;
    std::uint64_t startTime = 0;
    friend bool operator==(const ProcessIdentity&, const ProcessIdentity&) = default;
};

/// The identity of the process with this pid, read from /proc while `processDescriptor` (a process
/// descriptor of it, or -1) shows it running, so that it is never another process's that took the
/// pid. ESRCH once the process has ended.
support::Result<ProcessIdentity, SystemError> processIdentity(pid_t pid, int processDescriptor = -1);

/// A process descriptor of the process with this pid (pidfd_open); not valid where the process has
/// ended or the kernel has none.
UniqueFd openProcessDescriptor(pid_t pid);

class PeerProcess {
public:
    /// The peer of an accepted stream; fails only where its credentials cannot be read.
    static support::Result<PeerProcess, SocketError> of(const UnixStream& stream);

    const PeerCredentials& credentials() const noexcept { return credentials_; }
    /// -1 where none could be taken (the peer had ended, or the kernel has no process descriptors).
    int descriptor() const noexcept { return descriptor_.get(); }
    /// None where the peer had ended by the time it was accepted, or was not visible here (pid 0).
    const std::optional<std::uint64_t>& startTime() const noexcept { return startTime_; }

    /// Whether the peer has ended: its descriptor is readable; without one, the process of its pid
    /// is gone or is not the one that started at startTime().
    bool hasEnded() const;
    /// What the peer is now; ESRCH once it has ended (or its pid names another process).
    support::Result<ProcessIdentity, SystemError> identity() const;

private:
    PeerCredentials credentials_;
    UniqueFd descriptor_;
    std::optional<std::uint64_t> startTime_;
};

}  // namespace platform
