#include "rules-catalog/RulesCatalog.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "support/Precondition.h"

namespace rules_catalog {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> bundleResourcesOf(const fs::path& executable) {
    // <bundle>/Contents/MacOS/<exe> → <bundle>/Contents/Resources
    fs::path macOS = executable.parent_path();
    if (macOS.filename() != "MacOS") return std::nullopt;
    fs::path contents = macOS.parent_path();
    if (contents.filename() != "Contents") return std::nullopt;
    return contents / "Resources";
}

std::optional<fs::path> runningExecutable() {
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return exe;
}

std::optional<fs::path> moduleFile() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&moduleFile), &info) == 0 || !info.dli_fname) return std::nullopt;
    std::error_code error;
    fs::path file = fs::weakly_canonical(info.dli_fname, error);
    if (error) return fs::path(info.dli_fname);
    return file;
}

bool isFolder(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<fs::path> resource(const fs::path& bundle, const char* folder, const char* file) {
    fs::path path = folder ? bundle / folder / file : bundle / file;
    if (!isFile(path)) return std::nullopt;
    return path;
}

}  // namespace

std::vector<fs::path> candidateFolders() {
    std::vector<fs::path> candidates;
    if (const char* env = std::getenv("PARDLE_RESOURCES"); env && *env) candidates.emplace_back(env);
    auto exe = runningExecutable();
    if (exe) {
        if (auto resources = bundleResourcesOf(*exe)) candidates.push_back(*resources);
    }
    if (auto module = moduleFile()) {
        if (auto resources = bundleResourcesOf(*module)) candidates.push_back(*resources);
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
    static const fs::path bundle = [] {
        auto found = findBundle(candidateFolders());
        PARDLE_PRECONDITION_MSG(found.has_value(), "unable to find bundle named Rules_RulesCatalog");
        return *found;
    }();
    return bundle;
}

support::Result<std::vector<fs::path>, FileSystemError> ruleFilePaths(const fs::path& bundle) {
    fs::path folder = bundle / "rules";
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 && errno == ENOENT) return std::vector<fs::path>{};
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return support::unexpected(FileSystemError{folder.string() + ": " + error.message()});
    std::vector<fs::path> files;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        const fs::path& entry = it->path();
        if (entry.extension() == ".json" && entry.stem() != "") files.push_back(entry);
    }
    if (error) return support::unexpected(FileSystemError{folder.string() + ": " + error.message()});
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
