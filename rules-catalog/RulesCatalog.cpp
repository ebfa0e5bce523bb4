/*
 * Locates the resource bundle once and hands out paths to the data files in it. Candidate folders
 * are gathered in order of precedence, the first one holding the bundle wins, and the result is
 * kept in a function-local static. The path functions come in pairs: one works on a given bundle,
 * the other passes the shared bundle to it. Optional files come back as none when absent, while
 * listing the rules can also fail with a file system error.
 */
#include "rules-catalog/RulesCatalog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/bundle-paths/BundlePaths.h"
#include "platform/fsops/FileOps.h"
#include "support/Precondition.h"

namespace rules_catalog {

namespace fs = std::filesystem;

namespace {

// Links are followed, so a link to a folder counts as one; a status that cannot be read counts as
// no folder.
bool isFolder(const fs::path& path) {
    auto status = platform::statusFollowingLinks(path);
    return status && status->type == platform::ItemStatus::Type::directory;
}

bool isFile(const fs::path& path) {
    auto status = platform::statusFollowingLinks(path);
    return status && status->type == platform::ItemStatus::Type::regular;
}

// A null `folder` means the file lies directly in the bundle.
std::optional<fs::path> resource(const fs::path& bundle, const char* folder, const char* file) {
    fs::path path = folder ? bundle / folder / file : bundle / file;
    if (!isFile(path)) return std::nullopt;
    return path;
}

}  // namespace

std::vector<fs::path> candidateFolders() {
    std::vector<fs::path> candidates;
    // A variable set to an empty text counts as unset.
    if (const char* env = std::getenv("PARDLE_RESOURCES"); env && *env) candidates.emplace_back(env);
    auto exe = platform::runningExecutable();
    if (exe) {
        if (auto resources = platform::bundleResourcesOfExecutable(*exe)) candidates.push_back(*resources);
    }
    // The address of a function in this module leads to the file the code was linked into, which
    // differs from the program when this is a shared library. When both are the same file the
    // folder is listed twice, which changes nothing because the first match wins.
    if (auto module = platform::fileHoldingCode(reinterpret_cast<const void*>(&candidateFolders))) {
        if (auto resources = platform::bundleResourcesOfExecutable(*module)) candidates.push_back(*resources);
    }
    if (exe) candidates.push_back(exe->parent_path());
#ifdef PARDLE_BUILD_RESOURCES
    if (const char* testRun = std::getenv("PARDLE_TEST_RUN"); testRun && std::strcmp(testRun, "1") == 0)
        candidates.emplace_back(PARDLE_BUILD_RESOURCES);
#endif
    return candidates;
}

std::optional<fs::path> findBundle(const std::vector<fs::path>& candidates) {
    for (const auto& folder : candidates) {
        if (!isFolder(folder)) continue;
        fs::path bundle = folder / bundleName;
        if (isFolder(bundle)) return bundle;
    }
    return std::nullopt;
}

const fs::path& resourceBundle() {
    // Initialised on the first call, once even with several threads; later changes to the
    // environment have no effect on the result.
    static const fs::path bundle = [] {
        auto found = findBundle(candidateFolders());
        PARDLE_PRECONDITION_MSG(found.has_value(), "unable to find bundle named Rules_RulesCatalog");
        return *found;
    }();
    return bundle;
}

support::Result<std::vector<fs::path>, FileSystemError> ruleFilePaths(const fs::path& bundle) {
    fs::path folder = bundle / "rules";
    // Only an absent folder means an empty list. Any other status failure goes on to the iterator
    // below, which reports its own error.
    if (auto status = platform::statusAtPath(folder); !status && status.error().isMissing())
        return std::vector<fs::path>{};
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return support::unexpected(FileSystemError{folder.string() + ": " + error.message()});
    std::vector<fs::path> files;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        const fs::path& entry = it->path();
        if (entry.extension() == ".json" && entry.stem() != "") files.push_back(entry);
    }
    // An error while stepping through the folder ends the loop, and this check turns it into a
    // failure, so a partly read list is not returned as complete.
    if (error) return support::unexpected(FileSystemError{folder.string() + ": " + error.message()});
    // Directory order is unspecified, so sorting makes the result repeatable. Names compare by
    // bytes: "B.json" comes before "a.json".
    std::stable_sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    return files;
}

support::Result<std::vector<fs::path>, FileSystemError> ruleFilePaths() {
    return ruleFilePaths(resourceBundle());
}

std::optional<fs::path> groupsPath(const fs::path& bundle) {
    return resource(bundle, nullptr, "groups.json");
}
std::optional<fs::path> denylistPath(const fs::path& bundle) {
    return resource(bundle, nullptr, "denylist.json");
}
std::optional<fs::path> casksPath(const fs::path& bundle) {
    return resource(bundle, "casks", "casks.json");
}
std::optional<fs::path> schemaPath(const fs::path& bundle) {
    return resource(bundle, "schema", "rule.schema.json");
}

// The overloads without an argument go through `resourceBundle`, so a bundle that cannot be found
// stops the program; with a given bundle the answer is simply none.
std::optional<fs::path> groupsPath() {
    return groupsPath(resourceBundle());
}
std::optional<fs::path> denylistPath() {
    return denylistPath(resourceBundle());
}
std::optional<fs::path> casksPath() {
    return casksPath(resourceBundle());
}
std::optional<fs::path> schemaPath() {
    return schemaPath(resourceBundle());
}

}  // namespace rules_catalog
