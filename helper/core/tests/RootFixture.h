/*
 * Builds a throwaway tree in a temporary folder, a rule catalog whose paths mostly point into it,
 * and a matcher over that catalog. RootWorld's constructor does this in order: folders first, then
 * rules, then the matcher. Its trash() then wires the matcher, the record folder and the hook into
 * a PrivilegedTrash for a chosen user id. The constructor gives the home to another user, so it
 * has to run with root's rights. The free functions write and age files, and look at the results
 * without following links.
 */
#pragma once
// A small world for the helper's root-side work: a caller's home owned by a test user, system
// folders owned by root, a catalog whose rules name them, and a record folder of root's.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "helper/core/PrivilegedTrash.h"
#include "rules/RuleCatalog.h"
#include "rules/RuleMatcher.h"
#include "support/Precondition.h"
#include "support/testing/TempFolder.h"

namespace helper_protocol {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// the type it prints. A failure without a detail prints "-".
inline void PrintTo(const HelperFailure& f, std::ostream* out) {
    *out << cleanup::toString(f.problem) << (f.notAuthorized ? " notAuthorized " : " ") << f.detail.value_or("-");
}
inline void PrintTo(const EraseResult& r, std::ostream* out) {
    *out << r.erasedCount << " erased, failed:";
    for (const auto& p : r.failedPaths) *out << " " << p;
}
}  // namespace helper_protocol

namespace helper::testing {

namespace fs = std::filesystem;

// The ids need no account behind them, because chown takes plain numbers.
inline constexpr std::uint32_t testUser = 4242;
inline constexpr std::uint32_t otherUser = 4343;

// The id also serves as slug and title. The group "g" has to be the one RootWorld hands to
// RuleCatalog::assemble.
inline rules::Rule makeRule(std::string id, std::vector<std::string> paths,
                            rules::RuleRemoval::Method method = rules::RuleRemoval::Method::trash) {
    rules::Rule rule;
    rule.id = std::move(id);
    rule.slug = rule.id;
    rule.title = rule.id;
    rule.category = rules::Rule::Category::other;
    rule.group = "g";
    rule.paths = std::move(paths);
    rule.regenerable = true;
    rule.removal.method = method;
    rule.lastVerified = "2026-01-01";
    return rule;
}

/// Sets the modification time of the path and everything under it an hour back.
inline void ageTree(const std::string& path) {
    const timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    std::error_code ignored;
    // symlink_status judges the path itself, so a link to a folder is aged as a link and the
    // folder behind it is not walked.
    if (fs::is_directory(fs::symlink_status(path)))
        for (const auto& entry : fs::recursive_directory_iterator(path, ignored))
            ::utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

inline void writeFile(const std::string& path, const std::string& text = "data") {
    std::ofstream(path, std::ios::binary) << text;
}

struct RootWorld {
    support::testing::TempFolder folder{"pardle-helper-root"};
    std::string root;    ///< folder.path()
    std::string home;    ///< the caller's home, the test user's
    std::string system;  ///< root's folders with items
    std::string record;  ///< the journal's folder
    std::shared_ptr<const rules::RuleMatcher> matcher;
    // trash() passes it on, so a test sets it before calling trash().
    PrivilegedTrash::StepHook hook;

    RootWorld() {
        root = folder.path();
        ::chmod(root.c_str(), 0755);
        home = root + "/home";
        system = root + "/system";
        // Only the path is set here; unlike home and system, the folder isn't created by this
        // constructor.
        record = root + "/record";
        fs::create_directories(home);
        PARDLE_PRECONDITION(::chown(home.c_str(), testUser, testUser) == 0);
        for (const char* name : {"cache", "keep", "tool", "big"}) fs::create_directories(system + "/" + name);
        std::vector<rules::Rule> list;
        // Two patterns, so that plain names and names starting with a dot are both covered.
        list.push_back(makeRule("test.cache", {system + "/cache/*", system + "/cache/.*"}));
        auto keep = makeRule("test.keep", {system + "/keep"});
        keep.removal.contentsOnly = true;
        list.push_back(keep);
        auto tool = makeRule("test.tool", {system + "/tool/*"}, rules::RuleRemoval::Method::command);
        tool.removal.argv = std::vector<std::string>{"/bin/true"};
        list.push_back(tool);
        auto big = makeRule("test.big", {system + "/big/*"});
        big.match.minSize = 1;
        list.push_back(big);
        // The one rule outside the temporary folder: it names the real /etc, as the matcher's
        // context is rooted at "/".
        list.push_back(makeRule("test.etc", {"/etc/*"}));
        auto catalog =
            rules::RuleCatalog::assemble(std::move(list), {rules::RuleGroup{"g", "G", rules::Rule::Category::other}});
        PARDLE_PRECONDITION(catalog.has_value());
        matcher = std::make_shared<const rules::RuleMatcher>(std::move(catalog).value(), rules::PathContext("/", home),
                                                             rules::Denylist::builtIn(), support::Date{});
    }

    // The home stays the same for another uid, so caller(otherUser) names a home that testUser
    // owns.
    Caller caller(std::uint32_t uid = testUser) const { return Caller{uid, uid, home}; }

    // Each call makes a new object over the same matcher and record folder.
    PrivilegedTrash trash(std::uint32_t uid = testUser) const {
        return PrivilegedTrash(PrivilegedTrash::Parts{caller(uid), MoveValidator(matcher),
                                                      cleanup::Preflight{rules::Denylist::builtIn(), 300, 20000},
                                                      MovedItems(record), &support::SystemClock::shared(), hook});
    }

    std::string files() const { return home + "/.local/share/Trash/files"; }
    std::string info() const { return home + "/.local/share/Trash/info"; }

    /// A root-owned cache file (aged, so that it is not in use).
    std::string cacheFile(const std::string& name, const std::string& text = "data") const {
        const std::string path = system + "/cache/" + name;
        writeFile(path, text);
        // Aged last, because writing sets the modification time to now.
        ageTree(path);
        return path;
    }
    /// A root-owned cache folder holding a few files.
    std::string cacheFolder(const std::string& name) const {
        const std::string path = system + "/cache/" + name;
        fs::create_directories(path + "/inner");
        writeFile(path + "/a");
        writeFile(path + "/inner/b");
        ageTree(path);
        return path;
    }
};

// lstat sees the link itself, so a dangling link exists. A failed lstat counts as absent.
inline bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

inline uid_t ownerOf(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_uid : static_cast<uid_t>(-1);
}

// The mask keeps the permission, setuid, setgid and sticky bits and drops the file type. A missing
// path gives 0, the same as a file of mode 0.
inline mode_t modeOf(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

}  // namespace helper::testing
