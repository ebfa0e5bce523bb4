#pragma once
// Finds the catalog's resource bundle, "Rules_RulesCatalog.bundle", and the data files in it.
//
// Where the bundle is looked for, in this order (the first folder that holds it wins):
//   1. the folder named by the environment variable PARDLE_RESOURCES, when set (an explicit
//      override, for installations outside a bundle and for tools);
//   2. the running program's bundle resources: for /proc/self/exe at <bundle>/Contents/MacOS/<exe>,
//      <bundle>/Contents/Resources;
//   3. the resources of the bundle holding this module's code (the file that holds it, found
//      with dladdr, at <bundle>/Contents/MacOS/<file>);
//   4. the running program's own folder;
//   5. in test runs only (PARDLE_TEST_RUN=1), the bundle-shaped folder of the build tree.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/Result.h"

namespace rules_catalog {

inline constexpr const char* bundleName = "Rules_RulesCatalog.bundle";

/// A failure of the file system, with its own message.
struct FileSystemError {
    std::string message;
    friend bool operator==(const FileSystemError&, const FileSystemError&) = default;
};

/// The bundle folder, found on first use and kept for the life of the process. When no candidate
/// holds it the installation is broken: the program stops with "unable to find bundle named
/// Rules_RulesCatalog".
const std::filesystem::path& resourceBundle();

/// The candidate folders in look-up order (existing or not); for tests and diagnostics.
std::vector<std::filesystem::path> candidateFolders();

/// The first candidate folder holding the bundle, or none.
std::optional<std::filesystem::path> findBundle(const std::vector<std::filesystem::path>& candidates);

/// The rule files of the bundle's folder "rules": entries whose extension is exactly "json",
/// sorted by file name. No folder: an empty list. A folder that cannot be listed: its error.
support::Result<std::vector<std::filesystem::path>, FileSystemError> ruleFilePaths();
support::Result<std::vector<std::filesystem::path>, FileSystemError> ruleFilePaths(const std::filesystem::path& bundle);

std::optional<std::filesystem::path> groupsPath();
std::optional<std::filesystem::path> denylistPath();
std::optional<std::filesystem::path> casksPath();
std::optional<std::filesystem::path> schemaPath();

std::optional<std::filesystem::path> groupsPath(const std::filesystem::path& bundle);
std::optional<std::filesystem::path> denylistPath(const std::filesystem::path& bundle);
std::optional<std::filesystem::path> casksPath(const std::filesystem::path& bundle);
std::optional<std::filesystem::path> schemaPath(const std::filesystem::path& bundle);

}  // namespace rules_catalog
