/*
 * Opens or creates chains of folders, takes stamps of objects, lists folders and removes trees.
 * The work goes through descriptors of open folders and single names instead of whole paths, so
 * replacing a folder further up does not redirect a step already under way. Links are not
 * followed: a chain refuses them, a stamp describes the link itself, and removal unlinks it.
 * Failures come back as a SystemError with the operation, the path or name, and the errno value.
 */
#include "platform/restore/RestoreCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/files/FileCalls.h"

namespace platform {

namespace {

// At present-day values a double resolves roughly a quarter of a microsecond, so the nanoseconds
// are rounded.
double seconds(const struct statx_timestamp& t) {
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

UniqueFd openFolderAt(int parent, const char* name) {
    return UniqueFd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The default argument reads errno at the place of the call, so a failure has to be reported
// before another call can change it.
support::Unexpected<SystemError> failure(const char* operation, std::string path, int code = errno) {
    return support::unexpected(SystemError{operation, std::move(path), code});
}

// Walks the path from the root, opening each component relative to the folder before it and
// creating those that are missing. With a user given, it also checks the owner and mode of each
// folder it enters. The result is the descriptor of the last folder, or of the root for "/".
support::Result<UniqueFd, SystemError> openChain(const std::string& path, std::optional<uid_t> user) {
    if (path.empty() || path.front() != '/') return failure("open", path, EINVAL);
    UniqueFd current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid()) return failure("open", "/");
    std::size_t position = 1;
    // For "/a//b/" the steps are "a", an empty one, "b" and a last empty one at position 6, the
    // size of the path; the empty ones are skipped. The folder is the path up to the current
    // component, for use in errors.
    while (position <= path.size()) {
        std::size_t end = path.find('/', position);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(position, end - position);
        const std::string folder = path.substr(0, end);
        position = end + 1;
        if (component.empty() || component == ".") continue;
        // Going up would leave the chain of folders opened so far, so it is refused rather than
        // resolved.
        if (component == "..") return failure("open", folder, EINVAL);
        UniqueFd next = openFolderAt(current.get(), component.c_str());
        if (!next.valid() && errno == ENOENT) {
            // EEXIST means that something else created the name in the meantime; the open below
            // then decides whether it is a folder. The umask narrows the mode 0777.
            if (::mkdirat(current.get(), component.c_str(), 0777) != 0 && errno != EEXIST)
                return failure("mkdir", folder);
            next = openFolderAt(current.get(), component.c_str());
        }
        if (!next.valid()) {
            // Saved first, because fstatat may overwrite errno.
            int error = errno;
            // With O_DIRECTORY a link answers ENOTDIR too: tell it apart as ELOOP.
            struct stat status {};
            if (error == ENOTDIR && ::fstatat(current.get(), component.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(status.st_mode))
                error = ELOOP;
            return failure("open", folder, error);
        }
        current = std::move(next);
        if (user) {
            struct stat status {};
            if (::fstat(current.get(), &status) != 0) return failure("open", folder);
            // A folder that everyone may write to is accepted only if the user or root owns it:
            // root's /tmp passes, while a third user's folder of mode 0777 gives EPERM. The status
            // comes from the descriptor, so it is that of the folder really entered.
            if (status.st_uid != *user && status.st_uid != 0 && (status.st_mode & S_IWOTH) != 0)
                return failure("open", folder, EPERM);
        }
    }
    return current;
}

}  // namespace

namespace {

ObjectStamp stampFrom(const struct statx& status) {
    ObjectStamp stamp;
    stamp.type = status.stx_mode & S_IFMT;
    stamp.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    stamp.inode = status.stx_ino;
    // Not every file system records a birth time, and the mask says whether this one did; without
    // it the birth fields keep their defaults.
    if ((status.stx_mask & STATX_BTIME) != 0) {
        stamp.birthTime = seconds(status.stx_btime);
        stamp.birthSeconds = status.stx_btime.tv_sec;
    }
    stamp.changeTime = seconds(status.stx_ctime);
    stamp.owner = status.stx_uid;
    return stamp;
}

}  // namespace

support::Result<ObjectStamp, SystemError> stampAt(int folder, const char* name) {
    struct statx status {};
    // Stamps a link itself, not its target, and does not trigger an automount.
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        return failure("statx", name);
    return stampFrom(status);
}

support::Result<ObjectStamp, SystemError> stampOf(int descriptor) {
    struct statx status {};
    // With AT_EMPTY_PATH the empty name means the descriptor itself.
    if (::statx(descriptor, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        return failure("statx", "");
    return stampFrom(status);
}

support::Result<UniqueFd, SystemError> openOrCreateFolderChain(const std::string& path) {
    return openChain(path, std::nullopt);
}

support::Result<UniqueFd, SystemError> openOrCreateFolderChainFor(const std::string& path, uid_t user) {
    return openChain(path, user);
}

support::Result<std::vector<std::string>, SystemError> namesInFolder(int folder) {
    // The listing reads through a descriptor of its own, so the caller's keeps its position.
    UniqueFd copy(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!copy.valid()) return failure("open", ".");
    // If fdopendir fails the descriptor still belongs to the caller, so it is released only after
    // success; releasing it earlier would leak it on failure.
    DIR* dir = ::fdopendir(copy.get());
    if (dir == nullptr) return failure("readdir", ".");
    copy.release();  // the listing owns it now
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
        errno = 0;
    }
    // Kept before closedir, which may change errno.
    const int error = errno;
    ::closedir(dir);
    if (error != 0) return failure("readdir", ".", error);
    return names;
}

// Removes as much as it can: a failure does not stop the work on the other entries, and the first
// one is reported at the end.
support::Result<void, SystemError> removeTreeAt(int folder, const char* name) {
    struct stat status {};
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return failure("stat", name);
    if (!S_ISDIR(status.st_mode)) {
        if (::unlinkat(folder, name, 0) != 0) return failure("unlink", name);
        return {};
    }
    std::optional<SystemError> first;
    // Never into another mount, a bind mount of the same file system included (EXDEV).
    if (auto child = openSubfolder(folder, name); !child) {
        first = std::move(child).error();
    } else if (auto names = namesInFolder(child->get()); !names) {
        // The listing knows its folder only as ".", so the error is given the entry's name
        // instead.
        first = SystemError{names.error().operation, name, names.error().code};
    } else {
        // The names were collected in full beforehand, so removing entries cannot disturb the
        // listing.
        for (const auto& entry : *names) {
            auto removed = removeTreeAt(child->get(), entry.c_str());
            if (!removed && !first) first = std::move(removed).error();
        }
    }
    // Tried even after a failure, since the folder may be empty all the same. An earlier error is
    // kept, as "not empty" here would only be its consequence.
    if (::unlinkat(folder, name, AT_REMOVEDIR) != 0 && !first) first = SystemError::fromErrno("rmdir", name);
    if (first) return support::unexpected(std::move(*first));
    return {};
}

}  // namespace platform
