/*
 * Turns a user ID into a Caller with a usable home folder, and checks, splits and opens the paths
 * that requests name. Opening depends on checking: openParent() accepts only what isValid()
 * passes, then walks down from the root folder by folder, holding each one open while it looks up
 * the next name.
 */
#include "helper/core/Caller.h"

#include <algorithm>
#include <vector>

#include "platform/fsops/FileOps.h"
#include "platform/machine/UserAccounts.h"
#include "platform/restore/RestoreCalls.h"
#include "support/Paths.h"

namespace helper {

std::optional<Caller> Caller::make(std::uint32_t uid) {
    if (uid == 0) return std::nullopt;
    const auto account = platform::userAccount(static_cast<uid_t>(uid));
    if (!account || !account->home) return std::nullopt;
    std::string home = *account->home;
    if (home == "/" || !RequestPath::isValid(home)) return std::nullopt;
    // Ill-formed UTF-8 makes a path that names nothing on disk; such a home cannot be acted in.
    return Caller{uid, static_cast<std::uint32_t>(account->gid), std::move(home)};
}

namespace RequestPath {

bool isValid(std::string_view path) {
    // 1023 bytes is the longest path accepted.
    if (path.empty() || path.front() != '/' || path.size() >= 1024) return false;
    if (path.find('\0') != std::string_view::npos) return false;
    if (path == "/") return true;
    std::string_view rest = path.substr(1);
    for (;;) {
        const auto slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        // This also refuses a doubled or trailing slash: "/a/" leaves an empty piece after "a".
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
    const auto names = platform::namesInFolder(folder);
    // A folder that cannot be listed counts as not holding the name.
    return names && std::find(names->begin(), names->end(), name) != names->end();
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
    auto root = platform::openFolderRefusingLinks("/");
    if (!root) return std::nullopt;
    platform::UniqueFd folder = std::move(root).value();
    for (std::size_t i = 0; i < components.size(); ++i) {
        // Comparing with the listed names keeps a file system that ignores case from accepting
        // another spelling.
        if (!entryExists(folder.get(), components[i])) return std::nullopt;
        // The last component is only looked up, not opened, so it may be a file, a folder or a
        // link.
        if (i + 1 == components.size()) return OpenParent{std::move(folder), components[i]};
        auto next = platform::openFolderAt(folder.get(), components[i].c_str());
        if (!next) return std::nullopt;
        folder = std::move(next).value();
    }
    return std::nullopt;
}

}  // namespace RequestPath
}  // namespace helper
