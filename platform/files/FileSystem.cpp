/*
 * Answers questions about volumes, processors and disk priority, and makes small changes such as
 * raising the descriptor limit or cloning a file. The functions keep no state of their own between
 * calls; what they change is held by the kernel. Most report failure in the return value, while
 * raising the limit and advising large pages are best effort and report nothing.
 */
#include "platform/files/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace platform {

std::int32_t deviceNumber32(unsigned major, unsigned minor) noexcept {
    std::uint32_t v = (minor & 0xffu) | (major << 8) | ((minor & ~0xffu) << 12);
    return static_cast<std::int32_t>(v);
}

std::int32_t deviceNumber32(dev_t device) noexcept {
    return deviceNumber32(::major(device), ::minor(device));
}

int openFolderNoSymlinks(const std::string& path) noexcept {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd < 0 && errno == ENOSYS) return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    return static_cast<int>(fd);
}

namespace {
struct TypeName {
    unsigned long magic;
    const char* name;
    bool local;
};
// Searched from the top by volumeFacts, where the first equal magic decides both the name and
// whether the volume counts as local.
constexpr TypeName typeNames[] = {
    {EXT4_SUPER_MAGIC, "ext4", true},
    {0x58465342, "xfs", true},
    {BTRFS_SUPER_MAGIC, "btrfs", true},
    {TMPFS_MAGIC, "tmpfs", true},
    {OVERLAYFS_SUPER_MAGIC, "overlay", true},
    {0x2fc12fc1, "zfs", true},
    {0xf2f52010, "f2fs", true},
    {MSDOS_SUPER_MAGIC, "msdos", true},
    {0x4d44, "vfat", true},
    {0x5346544e, "ntfs", true},
    {0x2011bab0, "exfat", true},
    {ISOFS_SUPER_MAGIC, "iso9660", true},
    {SQUASHFS_MAGIC, "squashfs", true},
    {RAMFS_MAGIC, "ramfs", true},
    {PROC_SUPER_MAGIC, "proc", true},
    {SYSFS_MAGIC, "sysfs", true},
    {0x1373, "devfs", true},
    {NFS_SUPER_MAGIC, "nfs", false},
    {0xff534d42, "cifs", false},
    {0xfe534d42, "smb2", false},
    {SMB_SUPER_MAGIC, "smbfs", false},
    {0x65735546, "fuse", false},
    {V9FS_MAGIC, "9p", false},
    {0x00c36400, "ceph", false},
    {AFS_SUPER_MAGIC, "afs", false},
};
}  // namespace

std::optional<VolumeFacts> volumeFacts(const std::string& path, int* error) noexcept {
    struct statfs fs;
    if (statfs(path.c_str(), &fs) != 0) {
        if (error) *error = errno;
        return std::nullopt;
    }
    VolumeFacts facts;
    // The subtraction is unsigned, so it runs only when it cannot wrap; otherwise the field keeps
    // its default.
    if (fs.f_files > fs.f_ffree) facts.inodesInUse = fs.f_files - fs.f_ffree;
    // Keeps the low 32 bits, so a magic with its top bit set, such as 0xff534d42, still matches if
    // f_type was sign-extended.
    auto magic = static_cast<unsigned long>(fs.f_type) & 0xffffffffUL;
    for (const auto& t : typeNames) {
        if (t.magic == magic) {
            facts.fileSystemType = t.name;
            facts.isLocal = t.local;
            return facts;
        }
    }
    // An unlisted type is named by its magic in hexadecimal, and isLocal keeps its default.
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", magic);
    facts.fileSystemType = hex;
    return facts;
}

std::optional<std::string> volumeUUID(dev_t device) {
    DIR* dir = opendir("/dev/disk/by-uuid");
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* d = readdir(dir)) {
        if (d->d_name[0] == '.') continue;
        struct stat st;
        // Flags of 0 follow the links in this folder to the block device itself, whose own number
        // is st_rdev; st_dev would be that of the file system holding the node.
        if (fstatat(dirfd(dir), d->d_name, &st, 0) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device) {
            found = d->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

void raiseOpenFileLimit(std::uint64_t target) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    // The hard limit caps the target: a hard limit of 4096 and a target of 65536 give 4096.
    rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? target : std::min<rlim_t>(limit.rlim_max, target);
    // A soft limit that is already high enough is left alone, so the call never lowers it.
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return;
    limit.rlim_cur = wanted;
    setrlimit(RLIMIT_NOFILE, &limit);
}

int cloneFile(const std::string& source, const std::string& clone) noexcept {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return errno;
    int out = ::open(clone.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0) {
        // Saved before close, which may change errno.
        int e = errno;
        ::close(in);
        return e;
    }
    int result = 0;
    if (ioctl(out, FICLONE, in) != 0) result = errno;
    ::close(out);
    ::close(in);
    // Reached only after O_EXCL created the file, so a clone that was there before is not removed.
    if (result != 0) ::unlink(clone.c_str());
    return result;
}

namespace {
constexpr int ioprioWhoProcess = 1;  // a thread id names one thread
constexpr int ioprioClassIdle = 3;
constexpr int ioprioClassShift = 13;
}  // namespace

int threadDiskPriority() noexcept {
    // A thread id of 0 means the calling thread. The value has the form setThreadDiskPriority
    // takes, so a caller can save it and restore it later.
    long v = syscall(SYS_ioprio_get, ioprioWhoProcess, 0);
    return v < 0 ? -1 : static_cast<int>(v);
}

bool setThreadDiskPriority(int priority) noexcept {
    return syscall(SYS_ioprio_set, ioprioWhoProcess, 0, priority) == 0;
}

int throttledDiskPriority() noexcept {
    // The class sits above the 13 data bits: 3 << 13 = 24576.
    return ioprioClassIdle << ioprioClassShift;
}

void adviseLargePages(const void* start, std::size_t bytes) noexcept {
    constexpr std::uintptr_t large = 2u << 20;
    // Rounds the start up and the end down to 2 MiB, so memory outside the range is not advised.
    // Six MiB from 0x300000 become 0x400000 to 0x800000; a range holding no whole large page is
    // skipped.
    auto from = (reinterpret_cast<std::uintptr_t>(start) + large - 1) & ~(large - 1);
    auto to = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(large - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

int activeProcessorCount() noexcept {
    cpu_set_t set;
    // Counts the processors this thread may run on, which can be fewer than the machine has.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number is unknown, so callers get at least 1.
    return n == 0 ? 1 : static_cast<int>(n);
}

}  // namespace platform
