#include "platform/trash/TrashCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace platform {

int renameNoReplace(int fromFolder, const char* fromName, int toFolder, const char* toName) noexcept {
    return ::renameat2(fromFolder, fromName, toFolder, toName, RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int lockExclusiveNoWait(int descriptor) noexcept {
    int result;
    do {
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

namespace {

using Failure = TrashCallFailure;

std::string joined(const std::string& folder, std::string_view name) {
    if (!folder.empty() && folder.back() == '/') return folder + std::string(name);
    return folder + "/" + std::string(name);
}

/// Makes a folder (mode 0700) when missing; the folder must then be a real folder, not a link.
int ensureFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return errno;
    if (!S_ISDIR(status.st_mode)) return ENOTDIR;
    return 0;
}

/// Makes every missing folder of an absolute path.
int ensureFolders(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '/') {
            std::string prefix = path.substr(0, at);
            if (prefix.empty()) continue;
            if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        }
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return errno;
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

/// "files" and "info" inside a Trash folder.
int ensureTrashLayout(const std::string& trash) {
    if (int e = ensureFolder(joined(trash, "files"))) return e;
    return ensureFolder(joined(trash, "info"));
}

std::string parentOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

std::string deletionDate(std::time_t time) {
    std::tm parts{};
    localtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    return text;
}

}  // namespace

std::string percentEncodedPath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::optional<std::string> homeTrashFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return joined(data, "Trash");
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return joined(home, ".local/share/Trash");
    return std::nullopt;
}

support::Result<std::pair<std::string, std::string>, Failure> trashFolderFor(dev_t device,
                                                                             const std::string& parentPath) {
    if (auto home = homeTrashFolder()) {
        // The home Trash serves items on its own device.
        if (ensureFolders(*home) == 0) {
            struct stat status {};
            if (::stat(home->c_str(), &status) == 0 && status.st_dev == device) {
                if (int e = ensureTrashLayout(*home)) return support::unexpected(Failure{"mkdir", *home, e});
                return std::pair<std::string, std::string>{*home, ""};
            }
        }
    }
    // The topmost folder of the item's device above its parent.
    std::string topdir = parentPath.empty() ? "/" : parentPath;
    while (topdir != "/") {
        std::string up = parentOf(topdir);
        struct stat status {};
        if (::stat(up.c_str(), &status) != 0 || status.st_dev != device) break;
        topdir = up;
    }
    const std::string uid = std::to_string(::getuid());
    // "$topdir/.Trash/$uid" when ".Trash" is a real, sticky folder.
    const std::string shared = joined(topdir, ".Trash");
    struct stat status {};
    if (::lstat(shared.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0) {
        std::string own = joined(shared, uid);
        if (ensureFolder(own) == 0 && ensureTrashLayout(own) == 0) return std::pair{own, topdir};
    }
    std::string own = joined(topdir, ".Trash-" + uid);
    if (int e = ensureFolder(own)) return support::unexpected(Failure{"mkdir", own, e});
    struct stat ownStatus {};
    if (::lstat(own.c_str(), &ownStatus) != 0) return support::unexpected(Failure{"lstat", own, errno});
    if (ownStatus.st_uid != ::getuid()) return support::unexpected(Failure{"mkdir", own, EPERM});
    if (int e = ensureTrashLayout(own)) return support::unexpected(Failure{"mkdir", own, e});
    return std::pair{own, topdir};
}

support::Result<std::string, Failure> moveToTrash(int parent, const std::string& parentPath, const std::string& name,
                                                  const std::function<std::string(int)>& candidate,
                                                  std::time_t deletionTime) {
    const std::string path = joined(parentPath, name);
    struct stat item {};
    if (::fstatat(parent, name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0)
        return support::unexpected(Failure{"trashItem", path, errno});

    auto folder = trashFolderFor(item.st_dev, parentPath);
    if (!folder) return support::unexpected(folder.error());
    const auto& [trash, topdir] = *folder;

    std::string recorded = path;
    if (!topdir.empty()) {
        // On another volume the recorded path is relative to the volume's top folder.
        recorded = topdir == "/" ? path.substr(1) : path.substr(topdir.size() + 1);
    }
    const std::string info =
        "[Trash Info]\nPath=" + percentEncodedPath(recorded) + "\nDeletionDate=" + deletionDate(deletionTime) + "\n";

    const std::string filesPath = joined(trash, "files");
    const std::string infoPath = joined(trash, "info");
    int files = ::open(filesPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (files < 0) return support::unexpected(Failure{"open", filesPath, errno});
    int infos = ::open(infoPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (infos < 0) {
        int e = errno;
        ::close(files);
        return support::unexpected(Failure{"open", infoPath, e});
    }
    auto done = [&](support::Result<std::string, Failure> result) {
        ::close(files);
        ::close(infos);
        return result;
    };

    for (int i = 1; i <= 10000; ++i) {
        const std::string entry = candidate(i);
        const std::string infoName = entry + ".trashinfo";
        int descriptor = ::openat(infos, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            if (errno == EEXIST) continue;
            return done(support::unexpected(Failure{"open", joined(infoPath, infoName), errno}));
        }
        ssize_t written;
        do {
            written = ::write(descriptor, info.data(), info.size());
        } while (written < 0 && errno == EINTR);
        int writeError = written == static_cast<ssize_t>(info.size()) ? 0 : (written < 0 ? errno : EIO);
        if (writeError == 0 && ::fsync(descriptor) != 0) writeError = errno;
        ::close(descriptor);
        if (writeError != 0) {
            ::unlinkat(infos, infoName.c_str(), 0);
            return done(support::unexpected(Failure{"write", joined(infoPath, infoName), writeError}));
        }
        int renamed = renameNoReplace(parent, name.c_str(), files, entry.c_str());
        if (renamed == 0) return done(joined(filesPath, entry));
        ::unlinkat(infos, infoName.c_str(), 0);
        if (renamed != EEXIST) return done(support::unexpected(Failure{"rename", path, renamed}));
    }
    return done(support::unexpected(Failure{"rename", path, EEXIST}));
}

}  // namespace platform
