#include "platform/services/UserNamespace.h"

#include <fcntl.h>
#include <linux/nsfs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/UniqueFd.h"
#include "platform/services/UnixSocket.h"

namespace platform {

namespace {

struct NamespaceID {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const NamespaceID&, const NamespaceID&) = default;
};

std::optional<NamespaceID> idOf(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return std::nullopt;
    return NamespaceID{status.st_dev, status.st_ino};
}

// The kernel nests user namespaces at most 32 deep.
constexpr int deepestNesting = 33;

// The user namespace of a process descriptor's process (Linux 6.11 and later).
#ifndef PIDFD_GET_USER_NAMESPACE
#define PIDFD_GET_USER_NAMESPACE _IO(0xFF, 9)
#endif

/// The user namespace of the process: through its process descriptor where the kernel has that
/// (no pid can be reused on the way), else through /proc, checked against the descriptor.
support::Result<UniqueFd, SystemError> namespaceOf(int processDescriptor, const std::string& path) {
    if (processDescriptor >= 0) {
        UniqueFd found(::ioctl(processDescriptor, PIDFD_GET_USER_NAMESPACE, 0));
        if (found.valid()) return found;
        // Kernels without the request answer that they don't know it; any other answer (no
        // ptrace access: EACCES; ended: ESRCH) holds for /proc as well.
        if (errno != ENOTTY && errno != EINVAL && errno != EOPNOTSUPP)
            return support::unexpected(SystemError::fromErrno("PIDFD_GET_USER_NAMESPACE", path));
    }
    UniqueFd opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!opened.valid()) return support::unexpected(SystemError::fromErrno("open", path));
    // Opened while the pinned process still ran: the namespace is that process's, not a later one's.
    if (processDescriptor >= 0 && !processDescriptorIsAlive(processDescriptor))
        return support::unexpected(SystemError{"open", path, ESRCH});
    return opened;
}

}  // namespace

support::Result<std::optional<uid_t>, SystemError> userNamespaceOwner(pid_t pid, int processDescriptor) {
    const std::string path = "/proc/" + std::to_string(pid) + "/ns/user";
    if (pid <= 0) return support::unexpected(SystemError{"open", path, ESRCH});
    UniqueFd own(::open("/proc/self/ns/user", O_RDONLY | O_CLOEXEC));
    if (!own.valid()) return support::unexpected(SystemError::fromErrno("open", "/proc/self/ns/user"));
    const auto ownID = idOf(own.get());
    if (!ownID) return support::unexpected(SystemError::fromErrno("fstat", "/proc/self/ns/user"));

    auto opened = namespaceOf(processDescriptor, path);
    if (!opened) return support::unexpected(std::move(opened).error());
    UniqueFd current = std::move(opened).value();
    auto currentID = idOf(current.get());
    if (!currentID) return support::unexpected(SystemError::fromErrno("fstat", path));
    if (*currentID == *ownID) return std::optional<uid_t>();

    for (int depth = 0; depth < deepestNesting; ++depth) {
        UniqueFd parent(::ioctl(current.get(), NS_GET_PARENT));
        if (!parent.valid()) return support::unexpected(SystemError::fromErrno("NS_GET_PARENT", path));
        const auto parentID = idOf(parent.get());
        if (!parentID) return support::unexpected(SystemError::fromErrno("fstat", path));
        if (*parentID == *ownID) {
            uid_t owner = 0;
            if (::ioctl(current.get(), NS_GET_OWNER_UID, &owner) != 0)
                return support::unexpected(SystemError::fromErrno("NS_GET_OWNER_UID", path));
            return std::optional<uid_t>(owner);
        }
        current = std::move(parent);
    }
    return support::unexpected(SystemError{"NS_GET_PARENT", path, ELOOP});
}

}  // namespace platform
