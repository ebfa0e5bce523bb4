/*
 * Wraps the system calls for reading status, opening, creating, appending to and removing entries,
 * turning errno into a SystemError that names the operation and, where one was given, the name or
 * path. Many calls work relative to an open folder, and a path is handled by passing AT_FDCWD in
 * its place. Both status calls go through one conversion, so an item looks the same by name and by
 * descriptor. Appending a line combines the last-byte read, a single write and a sync, while a new
 * file is written in a loop and removed again on failure.
 */
#include "platform/fsops/FileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/FileCalls.h"

namespace platform {

namespace {

// The device number and the attribute bits used below have no flag here: statx fills them in
// without being asked.
constexpr unsigned wantedMask =
    STATX_TYPE | STATX_MODE | STATX_UID | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_INO;

ItemStatus statusFrom(const struct statx& sx) {
    ItemStatus status;
    switch (sx.stx_mode & S_IFMT) {
        case S_IFDIR:
            status.type = ItemStatus::Type::directory;
            break;
        case S_IFREG:
            status.type = ItemStatus::Type::regular;
            break;
        case S_IFLNK:
            status.type = ItemStatus::Type::symlink;
            break;
        default:
            status.type = ItemStatus::Type::other;
            break;
    }
    status.permissions = sx.stx_mode & 07777;
    status.owner = sx.stx_uid;
    // The kernel's size is unsigned; a value beyond the signed range is capped and does not turn
    // negative.
    status.size = static_cast<std::int64_t>(sx.stx_size > INT64_MAX ? INT64_MAX : sx.stx_size);
    // stx_blocks counts units of 512 bytes whatever the file system's block size, so 8 blocks are
    // 4096 bytes.
    status.allocated = sx.stx_blocks * 512u;
    status.modifiedSeconds = sx.stx_mtime.tv_sec;
    status.modifiedNanoseconds = sx.stx_mtime.tv_nsec;
    status.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    status.inode = sx.stx_ino;
    // The attribute counts only where the file system says, through the mask, that it reports it;
    // elsewhere the answer is false.
    status.immutable = (sx.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (sx.stx_attributes & STATX_ATTR_IMMUTABLE);
    status.appendOnly = (sx.stx_attributes_mask & STATX_ATTR_APPEND) && (sx.stx_attributes & STATX_ATTR_APPEND);
    status.dataless = false;
    return status;
}

}  // namespace

support::Result<ItemStatus, SystemError> statusAt(int folder, const char* name) {
    struct statx sx {};
    // Describes a link itself, not its target, and does not set off an automount.
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, wantedMask, &sx) != 0)
        return support::unexpected(SystemError::fromErrno("statx", name));
    return statusFrom(sx);
}

support::Result<ItemStatus, SystemError> statusOf(int descriptor) {
    struct statx sx {};
    // AT_EMPTY_PATH makes the call describe the descriptor itself, which may also be an O_PATH
    // handle.
    if (::statx(descriptor, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, wantedMask, &sx) != 0)
        return support::unexpected(SystemError::fromErrno("statx"));
    return statusFrom(sx);
}

// Makes each missing folder from the top down: "/a/b" tries "/a", then "/a/b". The scan starts at
// 1 so that a leading slash does not yield an empty prefix. EEXIST passes for files too, so the
// stat at the end checks that the path is a folder; it follows links, so a link to a folder is
// accepted. Folders made before a failure stay.
support::Result<void, SystemError> makeFolders(const std::string& path) {
    if (path.empty()) return support::unexpected(SystemError{"mkdir", path, ENOENT});
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '/') {
            const std::string prefix = path.substr(0, at);
            if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
                return support::unexpected(SystemError::fromErrno("mkdir", path));
        }
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return support::unexpected(SystemError::fromErrno("stat", path));
    if (!S_ISDIR(status.st_mode)) return support::unexpected(SystemError{"stat", path, ENOTDIR});
    return {};
}

support::Result<ItemStatus, SystemError> statusAtPath(const std::string& path) {
    return statusAt(AT_FDCWD, path.c_str());
}

support::Result<UniqueFd, SystemError> openFolderRefusingLinks(const std::string& path) {
    auto folder = openFolderNoSymlinks(path);
    if (!folder && folder.error().code == ENOTDIR) {
        // A link as the last component fails as "not a folder" here; it is a link all the same.
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
            return support::unexpected(SystemError{"open", path, ELOOP});
    }
    return folder;
}

bool effectiveAccessAt(int folder, const char* name, int mode, bool noFollow) noexcept {
    // Checks with the effective user and group, where plain access would take the real ones. A
    // failure of any kind, a missing entry included, reads as no access.
    int flags = AT_EACCESS | (noFollow ? AT_SYMLINK_NOFOLLOW : 0);
    return ::faccessat(folder, name, mode, flags) == 0;
}

support::Result<UniqueFd, SystemError> openFolder(const std::string& path) {
    UniqueFd opened(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.valid()) return support::unexpected(SystemError::fromErrno("open", path));
    return opened;
}

support::Result<UniqueFd, SystemError> openFolderAt(int folder, const char* name) {
    // O_NOFOLLOW refuses a link as the last component only, so a plain entry name is what it fully
    // covers.
    UniqueFd opened(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.valid()) return support::unexpected(SystemError::fromErrno("open", name));
    return opened;
}

support::Result<UniqueFd, SystemError> openFileAt(int folder, const char* name) {
    // O_NONBLOCK keeps the open from waiting for a writer on a FIFO, and O_NOCTTY keeps a terminal
    // from becoming the controlling one. The type is not checked here.
    UniqueFd opened(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!opened.valid()) return support::unexpected(SystemError::fromErrno("open", name));
    return opened;
}

support::Result<UniqueFd, SystemError> openForAppending(int folder, const char* name, mode_t mode, bool exclusive) {
    // Open for reading as well, because appendLine reads the last byte through the same
    // descriptor. The mode matters only when the file is created.
    const int flags = O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (exclusive ? O_EXCL : 0);
    UniqueFd opened(::openat(folder, name, flags, mode));
    if (!opened.valid()) return support::unexpected(SystemError::fromErrno("open", name));
    return opened;
}

// Repeats the write only when a signal stopped it before any byte went out; the count may be less
// than asked for, and the caller must compare.
support::Result<std::size_t, SystemError> writeOnce(int descriptor, std::string_view bytes) {
    ssize_t written;
    do {
        written = ::write(descriptor, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) return support::unexpected(SystemError::fromErrno("write"));
    return static_cast<std::size_t>(written);
}

support::Result<std::optional<char>, SystemError> lastByteOf(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return support::unexpected(SystemError::fromErrno("fstat"));
    if (status.st_size <= 0) return std::optional<char>();
    char last = 0;
    const ssize_t got = ::pread(descriptor, &last, 1, status.st_size - 1);
    if (got < 0) return support::unexpected(SystemError::fromErrno("pread"));
    if (got == 0) return std::optional<char>();  // cut shorter in the meantime
    return std::optional<char>(last);
}

// Ends an unfinished last line first: after "abc", appending "x\n" writes "\nx\n". Both parts go
// out in one write, so that on an O_APPEND descriptor another writer's line does not land between
// them. The line must bring its own newline. A short write is reported as EIO, and what was
// written stays in the file.
support::Result<void, SystemError> appendLine(int descriptor, std::string_view line) {
    // A file whose last byte cannot be read is taken to end its last line.
    const auto last = lastByteOf(descriptor);
    std::string bytes;
    if (last && *last && **last != '\n') bytes.push_back('\n');
    bytes.append(line);
    auto written = writeOnce(descriptor, bytes);
    if (!written) return support::unexpected(std::move(written).error());
    if (*written != bytes.size()) return support::unexpected(SystemError{"write", {}, EIO});
    return syncToDisk(descriptor);
}

support::Result<void, SystemError> makeFolderAt(int folder, const char* name, mode_t mode) {
    if (::mkdirat(folder, name, mode) != 0) return support::unexpected(SystemError::fromErrno("mkdir", name));
    return {};
}

support::Result<void, SystemError> removeEntryAt(int folder, const char* name, bool isFolder) {
    // A folder must be empty to be removed this way.
    if (::unlinkat(folder, name, isFolder ? AT_REMOVEDIR : 0) != 0)
        return support::unexpected(SystemError::fromErrno(isFolder ? "rmdir" : "unlink", name));
    return {};
}

support::Result<void, SystemError> changeOwner(int descriptor, uid_t owner, gid_t group) {
    if (::fchown(descriptor, owner, group) != 0) return support::unexpected(SystemError::fromErrno("chown"));
    return {};
}

support::Result<void, SystemError> syncToDisk(int descriptor) {
    if (::fsync(descriptor) != 0) return support::unexpected(SystemError::fromErrno("fsync"));
    return {};
}

support::Result<UniqueFd, SystemError> writeNewFileAt(int folder, const char* name, std::string_view bytes, mode_t mode,
                                                      std::optional<FileOwner> owner) {
    // O_EXCL makes the call fail if the name exists, so the removal on failure below concerns a
    // file made here and not an older one.
    UniqueFd file(::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file.valid()) return support::unexpected(SystemError::fromErrno("open", name));
    // The code is passed as an argument, so errno is read before unlinkat can change it.
    auto failed = [&](const char* operation, int code) {
        ::unlinkat(folder, name, 0);
        return support::unexpected(SystemError{operation, name, code});
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return failed("write", errno);
        // A write that takes nothing without an error would otherwise repeat forever.
        if (written == 0) return failed("write", EIO);
        done += static_cast<std::size_t>(written);
    }
    if (owner && ::fchown(file.get(), owner->user, owner->group) != 0) return failed("chown", errno);
    // Synced after the content and the owner are set, so success covers both; an empty file skips
    // the loop but is synced too.
    if (::fsync(file.get()) != 0) return failed("fsync", errno);
    return file;
}

uid_t effectiveUser() noexcept {
    return ::geteuid();
}

bool isUbiquitousItem(const std::string&) noexcept {
    return false;
}

}  // namespace platform
