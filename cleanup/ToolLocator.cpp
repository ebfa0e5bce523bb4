#include "cleanup/ToolLocator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "support/Paths.h"

namespace cleanup {

namespace {

bool isExecutableFile(const std::string& path, struct stat* out = nullptr) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    if (::access(path.c_str(), X_OK) != 0) return false;
    if (out) *out = status;
    return true;
}

bool exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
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

/// A real entry (never a link) of the expected kind owned by this user or root that neither group
/// nor others may write to.
bool isTrusted(const std::string& path, bool folder) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return false;
    if (folder ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode)) return false;
    if (status.st_uid != ::geteuid() && status.st_uid != 0) return false;
    return (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

/// The environment's own conda, trusted only when nobody else could have put it there: the
/// environment folder, its "bin" and "conda-meta" and "bin/conda" itself are real entries (no link)
/// of this user's or root's that group and others cannot change.
std::optional<std::string> environmentConda(std::string_view itemPath) {
    std::string environment = support::deletingLastPathComponent(itemPath);
    std::string candidate = environment + "/bin/conda";
    if (!isTrusted(environment, true) || !isTrusted(environment + "/bin", true) ||
        !isTrusted(environment + "/conda-meta", true) || !isTrusted(candidate, false))
        return std::nullopt;
    if (!isExecutableFile(candidate)) return std::nullopt;
    return candidate;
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
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    if (name == "conda") return environmentConda(itemPath);
    for (const auto& folder : folders) {
        std::string candidate = folder + "/" + std::string(name);
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::string ToolLocator::searchPath(std::string_view executable) const {
    // An environment's conda runs with the standard folders only: "<environment>/bin" is never put
    // first, so nothing planted there can stand in for a program conda starts.
    std::vector<std::string> list;
    if (support::lastPathComponent(executable) != "conda") list.push_back(support::deletingLastPathComponent(executable));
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
