#include "platform/PrivateFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/UniqueFd.h"

namespace platform {

namespace {

constexpr mode_t othersRights = S_IRWXG | S_IRWXO;

/// Folders deeper than this are left as they are (a tree of ours is a few levels deep).
constexpr int deepest = 32;

std::string joined(const std::string& folder, const char* name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

/// Changes the mode of the entry `name` of the open folder, never through a link put in its place
/// meanwhile; false with errno set when it could not.
bool changeModeAt(int folder, const char* name, mode_t mode) {
    if (::fchmodat(folder, name, mode, AT_SYMLINK_NOFOLLOW) == 0) return true;
    if (errno != EOPNOTSUPP && errno != ENOTSUP) return false;
    // Without the call that refuses links (no /proc): the entry opened without following one.
    UniqueFd opened(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return opened.valid() && ::fchmod(opened.get(), mode) == 0;
}

void problem(Narrowing& out, const std::string& path, const char* call, int code) {
    out.problems.push_back(path + ": " + call + " failed: " + errnoText(code));
}

/// Narrows the open item (already known to be this user's and a folder or regular file).
void narrowOpen(int fd, mode_t mode, const std::string& path, Narrowing& out) {
    if ((mode & othersRights) == 0) return;
    if (::fchmod(fd, mode & ~othersRights & 07777) != 0) return problem(out, path, "fchmod", errno);
    out.narrowed.push_back(path);
}

void narrowFolder(UniqueFd folder, const std::string& path, int depth, Narrowing& out);

/// Narrows the entry `name` of the open folder, entering it when it is a folder.
void narrowEntry(int parent, const char* name, const std::string& path, int depth, Narrowing& out) {
    struct stat seen {};
    if (::fstatat(parent, name, &seen, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) problem(out, path, "stat", errno);
        return;
    }
    if (seen.st_uid != ::geteuid() || !(S_ISDIR(seen.st_mode) || S_ISREG(seen.st_mode))) return;
    if (S_ISREG(seen.st_mode)) {
        if ((seen.st_mode & othersRights) == 0) return;
        if (!changeModeAt(parent, name, seen.st_mode & ~othersRights & 07777)) {
            if (errno != ENOENT) problem(out, path, "chmod", errno);
            return;
        }
        out.narrowed.push_back(path);
        return;
    }
    UniqueFd folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        const int openError = errno;
        if (openError == ENOENT || openError == ELOOP || openError == ENOTDIR) return;  // gone or replaced
        // A folder this user may not read is narrowed all the same, but not entered.
        if (openError == EACCES && (seen.st_mode & othersRights) != 0 &&
            changeModeAt(parent, name, seen.st_mode & ~othersRights & 07777)) {
            out.narrowed.push_back(path);
            return;
        }
        problem(out, path, "open", openError);
        return;
    }
    struct stat opened {};
    if (::fstat(folder.get(), &opened) != 0 || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino) return;
    narrowOpen(folder.get(), opened.st_mode, path, out);
    if (depth < deepest) narrowFolder(std::move(folder), path, depth + 1, out);
}

void narrowFolder(UniqueFd folder, const std::string& path, int depth, Narrowing& out) {
    // The listing gets a descriptor of its own; `folder` stays for the calls relative to it.
    const int listed = ::dup(folder.get());
    if (listed < 0) return problem(out, path, "dup", errno);
    DIR* listing = ::fdopendir(listed);
    if (listing == nullptr) {
        problem(out, path, "opendir", errno);
        ::close(listed);
        return;
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
        errno = 0;
    }
    if (errno != 0) problem(out, path, "readdir", errno);
    ::closedir(listing);
    for (const auto& name : names) narrowEntry(folder.get(), name.c_str(), joined(path, name.c_str()), depth, out);
}

}  // namespace

support::Result<void, SystemError> makePrivateFolders(const std::string& path) {
    if (path.empty()) return support::unexpected(SystemError{"mkdir", path, ENOENT});
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string prefix = path.substr(0, at);
        if (::mkdir(prefix.c_str(), privateFolderMode) == 0) {
            // The mode asked for, whatever the umask took away.
            if (::chmod(prefix.c_str(), privateFolderMode) != 0)
                return support::unexpected(SystemError::fromErrno("chmod", prefix));
        } else if (errno != EEXIST) {
            return support::unexpected(SystemError::fromErrno("mkdir", path));
        }
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return support::unexpected(SystemError::fromErrno("stat", path));
    if (!S_ISDIR(status.st_mode)) return support::unexpected(SystemError{"stat", path, ENOTDIR});
    return {};
}

support::Result<void, SystemError> makePrivateFile(const std::string& path) {
    UniqueFd made(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFileMode));
    if (!made.valid()) {
        if (errno == EEXIST) return {};
        return support::unexpected(SystemError::fromErrno("open", path));
    }
    if (::fchmod(made.get(), privateFileMode) != 0) return support::unexpected(SystemError::fromErrno("fchmod", path));
    return {};
}

Narrowing narrowToOwner(const std::string& path) {
    Narrowing out;
    if (path.empty()) return out;
    narrowEntry(AT_FDCWD, path.c_str(), path, 0, out);
    return out;
}

}  // namespace platform
