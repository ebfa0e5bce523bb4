/*
 * Opens folders and makes reflink copies through Linux calls, handing each opened folder out as a
 * UniqueFd and each failure as a SystemError built from errno. Both folder opens try openat2 first
 * and use an ordinary open only when the kernel answers ENOSYS.
 */
#include "platform/files/FileCalls.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

support::Result<UniqueFd, SystemError> openFolderNoSymlinks(const std::string& path) {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd < 0 && errno == ENOSYS) fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return support::unexpected(SystemError::fromErrno("open", path));
    return UniqueFd(static_cast<int>(fd));
}

support::Result<UniqueFd, SystemError> openSubfolder(int folder, const char* name) {
    static constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    open_how how{};
    how.flags = flags;
    // The kernel refuses the crossing during the lookup itself, so a successful openat2 needs no
    // device comparison.
    how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS;
    long fd = ::syscall(SYS_openat2, folder, name, &how, sizeof how);
    if (fd < 0 && errno == ENOSYS) {
        // Kernels before 5.6: open, then compare the devices.
        fd = ::openat(folder, name, flags);
        if (fd >= 0) {
            struct stat parent, child;
            if (::fstat(folder, &parent) == 0 && ::fstat(static_cast<int>(fd), &child) == 0 &&
                parent.st_dev != child.st_dev) {
                ::close(static_cast<int>(fd));
                fd = -1;
                // Set after close, which may change errno, because the error returned below is
                // built from it.
                errno = EXDEV;
            }
        }
    }
    if (fd < 0) return support::unexpected(SystemError::fromErrno("open", name));
    return UniqueFd(static_cast<int>(fd));
}

support::Result<void, SystemError> cloneFile(const std::string& source, const std::string& clone) {
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!in.valid()) return support::unexpected(SystemError::fromErrno("open", source));
    // O_EXCL fails with EEXIST when the name is taken, so the unlink below is reached only for a
    // file created here.
    UniqueFd out(::open(clone.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!out.valid()) return support::unexpected(SystemError::fromErrno("open", clone));
    if (::ioctl(out.get(), FICLONE, in.get()) != 0) {
        // Taken first: closing and unlinking may both overwrite the errno of the failed clone.
        auto error = SystemError::fromErrno("clone", clone);
        out.reset();
        ::unlink(clone.c_str());
        return support::unexpected(std::move(error));
    }
    return {};
}

}  // namespace platform
