#pragma once
// Who answers for a process that runs in a user namespace of its own.
//
// A user namespace maps many user identifiers (a user's subordinate ones from /etc/subuid, through
// newuidmap) onto the one user who made it; a peer in such a namespace shows up here under any of
// them. userNamespaceOwner() names the user behind them: the owner of the namespace just below this
// process's own one on the way from the process's namespace up (nested namespaces are walked up
// with NS_GET_PARENT), as this namespace sees that user (NS_GET_OWNER_UID).

#include <sys/types.h>

#include <optional>

#include "platform/SystemError.h"
#include "support/Result.h"

namespace platform {

/// The owner of the process's user namespace, walked up to the namespace below this process's own;
/// none when the process runs in this process's own namespace (its user then answers for itself).
/// `processDescriptor` (a pidfd, or -1) pins the process: the namespace is asked of it where the
/// kernel can (PIDFD_GET_USER_NAMESPACE), else opened through /proc, and when the process has
/// ended by the time its namespace was opened, the answer is ESRCH, never a namespace of a later
/// process that took the pid. Fails as well where the namespace cannot be read: the process has
/// ended, its namespace lies outside this one (EPERM), or this process has no ptrace access to it
/// (EACCES: another user's process, without CAP_SYS_PTRACE; the kernel checks that both ways).
support::Result<std::optional<uid_t>, SystemError> userNamespaceOwner(pid_t pid, int processDescriptor = -1);

}  // namespace platform
