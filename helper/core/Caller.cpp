#include "helper/core/Caller.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "support/Paths.h"

namespace helper {

std::optional<Caller> Caller::make(std::uint32_t uid) {
    if (uid == 0) return std::nullopt;
    std::vector<char> buffer(16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0) return std::nullopt;
    if (found == nullptr || entry.pw_dir == nullptr) return std::nullopt;
    std::string home(entry.pw_dir);
    if (home == "/" || !RequestPath::isValid(home)) return std::nullopt;
    // Ill-formed UTF-8 makes a path that names nothing on disk; such a home cannot be acted in.
    return Caller{uid, static_cast<std::uint32_t>(entry.pw_gid), std::move(home)};
}

namespace RequestPath {

bool isValid(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.size() >= 1024) return false;
    if (path.find('\0') != std::string_view::npos) return false;
    if (path == "/") return true;
    std::string_view rest = path.substr(1);
    for (;;) {
        const auto slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        if (piece.empty() || piece == "." || piece == "..") return false;
        if (slash == std::string_view::npos) return true;
        rest = rest.substr(slash + 1);
    }
}

Split split(std::string_view path) {
    std::string parent = support::deletingLastPathComponent(path);
    if (parent.empty()) parent = "/";
    return Split{std::move(parent), support::lastPathComponent(path)};
}

bool entryExists(int folder, std::string_view name) {
    const int copy = ::dup(folder);
    if (copy < 0) return false;
    DIR* stream = ::fdopendir(copy);
    if (stream == nullptr) {
        ::close(copy);
        return false;
    }
    ::rewinddir(stream);
    bool found = false;
    while (dirent* entry = ::readdir(stream)) {
        const std::size_t length = ::strnlen(entry->d_name, 1024);
        if (length == name.size() && std::memcmp(entry->d_name, name.data(), length) == 0) {
            found = true;
            break;
        }
    }
    ::closedir(stream);
    return found;
}

std::optional<OpenParent> openParent(std::string_view path) {
    if (!isValid(path) || path == "/") return std::nullopt;
    std::vector<std::string> components;
    std::string_view rest = path.substr(1);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        components.emplace_back(rest.substr(0, slash));
        if (slash == std::string_view::npos) break;
        rest = rest.substr(slash + 1);
    }
    int folder = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return std::nullopt;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (!entryExists(folder, components[i])) {
            ::close(folder);
            return std::nullopt;
        }
        if (i + 1 == components.size()) return OpenParent{folder, components[i]};
        const int next = ::openat(folder, components[i].c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        if (next < 0) return std::nullopt;
        folder = next;
    }
    ::close(folder);
    return std::nullopt;
}

}  // namespace RequestPath
}  // namespace helper
