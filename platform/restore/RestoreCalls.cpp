#include "platform/restore/RestoreCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

namespace platform {

namespace {

double seconds(const struct statx_timestamp& t) {
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

int openFolderAt(int parent, const char* name) noexcept {
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int openChain(const std::string& path, std::optional<uid_t> user, std::string& refusedFolder) noexcept;

}  // namespace

int stampAt(int folder, const char* name, ObjectStamp& stamp) noexcept {
    struct statx status {};
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        return errno;
    stamp.type = status.stx_mode & S_IFMT;
    stamp.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    stamp.inode = status.stx_ino;
    stamp.birthTime.reset();
    stamp.birthSeconds.reset();
    if ((status.stx_mask & STATX_BTIME) != 0) {
        stamp.birthTime = seconds(status.stx_btime);
        stamp.birthSeconds = status.stx_btime.tv_sec;
    }
    stamp.changeTime = seconds(status.stx_ctime);
    return 0;
}

int openOrCreateFolderChain(const std::string& path) noexcept {
    std::string ignored;
    return openChain(path, std::nullopt, ignored);
}

int openOrCreateFolderChainFor(const std::string& path, uid_t user, std::string& refusedFolder) noexcept {
    return openChain(path, user, refusedFolder);
}

namespace {

int openChain(const std::string& path, std::optional<uid_t> user, std::string& refusedFolder) noexcept {
    if (path.empty() || path.front() != '/') {
        errno = EINVAL;
        return -1;
    }
    int current = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (current < 0) return -1;
    std::size_t position = 1;
    while (position <= path.size()) {
        std::size_t end = path.find('/', position);
        if (end == std::string::npos) end = path.size();
        std::string component = path.substr(position, end - position);
        position = end + 1;
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            ::close(current);
            errno = EINVAL;
            return -1;
        }
        int next = openFolderAt(current, component.c_str());
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(current, component.c_str(), 0777) != 0 && errno != EEXIST) {
                int error = errno;
                ::close(current);
                errno = error;
                return -1;
            }
            next = openFolderAt(current, component.c_str());
        }
        if (next < 0) {
            int error = errno;
            // With O_DIRECTORY a link answers ENOTDIR too: tell it apart as ELOOP.
            struct stat status {};
            if (error == ENOTDIR && ::fstatat(current, component.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(status.st_mode))
                error = ELOOP;
            ::close(current);
            errno = error;
            return -1;
        }
        ::close(current);
        current = next;
        if (user) {
            struct stat status {};
            if (::fstat(current, &status) != 0) {
                int error = errno;
                ::close(current);
                errno = error;
                return -1;
            }
            if (status.st_uid != *user && status.st_uid != 0 && (status.st_mode & S_IWOTH) != 0) {
                refusedFolder = path.substr(0, end);
                ::close(current);
                errno = EPERM;
                return -1;
            }
        }
    }
    return current;
}

}  // namespace

std::optional<std::vector<std::string>> namesInFolder(int folder) noexcept {
    int copy = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return std::nullopt;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        ::close(copy);
        return std::nullopt;
    }
    std::vector<std::string> names;
    errno = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
        errno = 0;
    }
    bool failed = errno != 0;
    ::closedir(dir);
    if (failed) return std::nullopt;
    return names;
}

int removeTreeAt(int folder, const char* name) noexcept {
    struct stat status {};
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(status.st_mode)) return ::unlinkat(folder, name, 0) == 0 ? 0 : errno;
    int firstError = 0;
    int child = openFolderAt(folder, name);
    if (child < 0) {
        firstError = errno;
    } else {
        auto names = namesInFolder(child);
        if (!names) {
            firstError = errno != 0 ? errno : EIO;
        } else {
            for (const auto& entry : *names) {
                int error = removeTreeAt(child, entry.c_str());
                if (error != 0 && firstError == 0) firstError = error;
            }
        }
        ::close(child);
    }
    if (::unlinkat(folder, name, AT_REMOVEDIR) != 0 && firstError == 0) firstError = errno;
    return firstError;
}

}  // namespace platform
