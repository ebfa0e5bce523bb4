#include "cleanup/ToolLocator.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "platform/fsops/FileOps.h"
#include "platform/fsops/FolderCalls.h"
#include "support/Paths.h"

namespace cleanup {

namespace {

bool isExecutableFile(const std::string& path) {
    auto status = platform::statusFollowingLinks(path);
    if (!status || status->type != platform::ItemStatus::Type::regular) return false;
    return platform::realUserMayAccess(path, X_OK);
}

bool exists(const std::string& path) {
    return platform::statusFollowingLinks(path).has_value();
}

/// The numeric pieces of a version folder name after its first character.
std::vector<std::uint64_t> versionKey(std::string_view name) {
    std::vector<std::uint64_t> key;
    std::string_view rest = name.substr(1);
    while (true) {
        auto dot = rest.find('.');
        std::string_view piece = rest.substr(0, dot);
        if (!piece.empty()) {
            std::uint64_t value = 0;
            auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
            if (error == std::errc() && end == piece.data() + piece.size()) key.push_back(value);
        }
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return key;
}

/// An opened entry this user or root owns that neither group nor others may write to.
bool isTrustedStatus(const platform::ItemStatus& status) {
    if (status.owner != platform::effectiveUser() && status.owner != 0) return false;
    return !status.isWritableByGroupOrOthers();
}

/// Whether this process may execute an opened regular file, from its mode.
bool mayExecute(const platform::ItemStatus& status) {
    const uid_t user = platform::effectiveUser();
    if (user == 0) return (status.permissions & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    if (status.owner == user) return (status.permissions & S_IXUSR) != 0;
    if (status.group == platform::effectiveGroup()) return (status.permissions & S_IXGRP) != 0;
    return (status.permissions & S_IXOTH) != 0;
}

/// The entry `name` of the folder `at` (or the path itself with platform::workingFolder), opened without following
/// a link (nor waiting on a FIFO) and kept only when it is of the expected kind and trusted.
platform::UniqueFd openTrusted(int at, const char* name, bool folder) {
    auto opened = folder ? platform::openFolderAt(at, name) : platform::openFileAt(at, name);
    if (!opened) return {};
    platform::UniqueFd fd = std::move(*opened);
    auto status = platform::statusOf(fd.get());
    if (!status) return {};
    using Type = platform::ItemStatus::Type;
    if (folder ? status->type != Type::directory : !(status->type == Type::regular && mayExecute(*status))) return {};
    if (!isTrustedStatus(*status)) return {};
    if (!folder && !platform::setBlocking(fd.get())) return {};  // blocking reads again
    return fd;
}

/// The environment's own conda, trusted only when nobody else could have put it there: the
/// environment folder, its "bin" and "conda-meta" and "bin/conda" itself are real entries (no link)
/// of this user's or root's that group and others cannot change. Each is opened from the folder
/// above it and checked on its descriptor; the descriptor of "bin/conda" is what runs.
std::optional<OpenedTool> environmentConda(std::string_view itemPath) {
    const std::string environment = support::deletingLastPathComponent(itemPath);
    if (environment.empty()) return std::nullopt;
    const platform::UniqueFd root = openTrusted(platform::workingFolder, environment.c_str(), true);
    if (!root.valid()) return std::nullopt;
    const platform::UniqueFd bin = openTrusted(root.get(), "bin", true);
    if (!bin.valid() || !openTrusted(root.get(), "conda-meta", true).valid()) return std::nullopt;
    platform::UniqueFd conda = openTrusted(bin.get(), "conda", false);
    if (!conda.valid()) return std::nullopt;
    return OpenedTool{environment + "/bin/conda", std::move(conda)};
}

}  // namespace

std::optional<std::string> ToolLocator::newestNodeVersion(const std::vector<std::string>& names) {
    std::optional<std::string> best;
    std::vector<std::uint64_t> bestKey;
    for (const auto& name : names) {
        if (!name.starts_with('v')) continue;
        auto key = versionKey(name);
        if (!best || std::lexicographical_compare(bestKey.begin(), bestKey.end(), key.begin(), key.end())) {
            best = name;
            bestKey = std::move(key);
        }
    }
    return best;
}

ToolLocator ToolLocator::standard(const std::string& home) {
    ToolLocator locator;
    locator.folders = {
        "/opt/homebrew/bin",
        "/opt/homebrew/sbin",
        "/usr/local/bin",
        "/usr/bin",
        "/bin",
        "/usr/sbin",
        "/sbin",
        home + "/.local/bin",
        home + "/.cargo/bin",
        home + "/go/bin",
        "/usr/local/go/bin",
        home + "/.bun/bin",
        home + "/.deno/bin",
        home + "/Library/pnpm",
        home + "/.volta/bin",
        home + "/.local/share/mise/shims",
        home + "/.asdf/shims",
        home + "/.dotnet/tools",
        "/usr/local/share/dotnet",
        home + "/.orbstack/bin",
        "/Applications/Docker.app/Contents/Resources/bin",
        home + "/flutter/bin",
        home + "/.pub-cache/bin",
        "/Applications/Ollama.app/Contents/Resources",
    };
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(home + "/.nvm/versions/node", error), end; !error && it != end;
         it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    if (auto newest = newestNodeVersion(names)) {
        locator.folders.insert(locator.folders.begin() + 7, home + "/.nvm/versions/node/" + *newest + "/bin");
    }
    return locator;
}

std::optional<std::string> ToolLocator::locate(std::string_view name, std::string_view itemPath) const {
    auto tool = open(name, itemPath);
    if (!tool) return std::nullopt;
    return std::move(tool->path);
}

std::optional<OpenedTool> ToolLocator::open(std::string_view name, std::string_view itemPath) const {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    if (name == "conda") return environmentConda(itemPath);
    for (const auto& folder : folders) {
        std::string candidate = folder + "/" + std::string(name);
        if (isExecutableFile(candidate)) return OpenedTool{std::move(candidate), {}};
    }
    return std::nullopt;
}

std::string ToolLocator::searchPath(std::string_view executable) const {
    // An environment's conda runs with the standard folders only: "<environment>/bin" is never put
    // first, so nothing planted there can stand in for a program conda starts.
    std::vector<std::string> list;
    if (support::lastPathComponent(executable) != "conda")
        list.push_back(support::deletingLastPathComponent(executable));
    auto consider = [&](const std::string& folder) {
        if (std::find(list.begin(), list.end(), folder) != list.end()) return;
        if (exists(folder)) list.push_back(folder);
    };
    for (const auto& folder : folders) consider(folder);
    for (const char* folder : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) consider(folder);
    std::string joined;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) joined += ':';
        joined += list[i];
    }
    return joined;
}

}  // namespace cleanup
