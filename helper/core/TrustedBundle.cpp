#include "helper/core/TrustedBundle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace helper {

namespace {

std::string failure(const std::string& path, const char* what) {
    return path + ": " + what;
}
std::string failureOfErrno(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

/// Root's, and closed to group and others unless it is a sticky folder.
std::optional<std::string> untrusted(const struct stat& info, const std::string& path) {
    if (info.st_uid != 0) return failure(path, "not owned by root");
    const bool sticky = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sticky) return failure(path, "writable by others");
    return std::nullopt;
}

std::vector<std::string> componentsOf(std::string_view path) {
    std::vector<std::string> parts;
    while (!path.empty()) {
        const auto slash = path.find('/');
        std::string_view piece = path.substr(0, slash);
        if (!piece.empty()) parts.emplace_back(piece);
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return parts;
}

std::string joinedUnder(const std::string& base, const std::string& name) {
    return base == "/" ? "/" + name : base + "/" + name;
}

}  // namespace

TrustedFolder::~TrustedFolder() {
    if (fd_ >= 0) ::close(fd_);
}
TrustedFolder::TrustedFolder(TrustedFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}
TrustedFolder& TrustedFolder::operator=(TrustedFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

support::Result<TrustedFolder, std::string> TrustedFolder::open(std::string_view absolutePath) {
    if (absolutePath.empty() || absolutePath.front() != '/')
        return support::unexpected(failure(std::string(absolutePath), "not an absolute path"));
    TrustedFolder root;
    root.path_ = "/";
    root.fd_ = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root.fd_ < 0) return support::unexpected(failureOfErrno("/"));
    struct stat info {};
    if (::fstat(root.fd_, &info) != 0) return support::unexpected(failureOfErrno("/"));
    if (auto reason = untrusted(info, "/")) return support::unexpected(*reason);
    return root.folder(absolutePath.substr(1));
}

support::Result<TrustedFolder, std::string> TrustedFolder::folder(std::string_view relativePath) const {
    const auto parts = componentsOf(relativePath);
    TrustedFolder current;
    current.path_ = path_;
    current.fd_ = ::dup(fd_);
    if (current.fd_ < 0) return support::unexpected(failureOfErrno(path_));
    for (const auto& part : parts) {
        if (part == "." || part == "..")
            return support::unexpected(failure(joinedUnder(current.path_, part), "not a plain name"));
        const std::string path = joinedUnder(current.path_, part);
        const int next = ::openat(current.fd_, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return support::unexpected(failureOfErrno(path));
        TrustedFolder child;
        child.fd_ = next;
        child.path_ = path;
        struct stat info {};
        if (::fstat(next, &info) != 0) return support::unexpected(failureOfErrno(path));
        if (auto reason = untrusted(info, path)) return support::unexpected(*reason);
        current = std::move(child);
    }
    return current;
}

support::Result<std::string, std::string> TrustedFolder::read(std::string_view name, std::size_t limit) const {
    const std::string path = joinedUnder(path_, std::string(name));
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
        return support::unexpected(failure(path, "not a plain name"));
    const int fd = ::openat(fd_, std::string(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return support::unexpected(failureOfErrno(path));
    struct stat info {};
    std::string bytes;
    auto finish = [&](support::Result<std::string, std::string> result) {
        ::close(fd);
        return result;
    };
    if (::fstat(fd, &info) != 0) return finish(support::unexpected(failureOfErrno(path)));
    if (!S_ISREG(info.st_mode)) return finish(support::unexpected(failure(path, "not a regular file")));
    if (auto reason = untrusted(info, path)) return finish(support::unexpected(*reason));
    if (static_cast<std::uint64_t>(info.st_size) > limit)
        return finish(support::unexpected(failure(path, "too large")));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return finish(support::unexpected(failureOfErrno(path)));
        }
        if (count == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
        if (bytes.size() > limit) return finish(support::unexpected(failure(path, "too large")));
    }
    return finish(std::move(bytes));
}

support::Result<std::vector<std::string>, std::string> TrustedFolder::names() const {
    const int copy = ::dup(fd_);
    if (copy < 0) return support::unexpected(failureOfErrno(path_));
    DIR* stream = ::fdopendir(copy);
    if (stream == nullptr) {
        ::close(copy);
        return support::unexpected(failureOfErrno(path_));
    }
    ::rewinddir(stream);
    std::vector<std::string> result;
    while (dirent* entry = ::readdir(stream)) {
        std::string name(entry->d_name);
        if (name != "." && name != "..") result.push_back(std::move(name));
    }
    ::closedir(stream);
    std::sort(result.begin(), result.end());
    return result;
}

bool TrustedFolder::contains(std::string_view name) const {
    struct stat info {};
    return ::fstatat(fd_, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace helper
