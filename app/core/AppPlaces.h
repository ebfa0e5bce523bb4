#pragma once
// Where the application keeps its files and which places on disk it works on: the path context
// against which the catalog's paths and "~" are read, the folder a whole-disk scan starts from, the
// support folder ("$XDG_DATA_HOME/<app id>": the space history and the cleanup journals), the cache
// folder ("$XDG_CACHE_HOME/<app id>": what a scan makes again, the last scan, its growth files and
// the cached explanations) and an optional fixture root (a folder that stands in for the real system in
// automated runs).
//
// A run gets its fixture root from the launch argument "-FixtureRoot" PATH or from the variable
// PARDLE_FIXTURE_ROOT, read when `AppPlaces::shared` is first asked for. A fixture run works
// inside the fixture: its context has the fixture root as root and "<root>/Users/tester" as home,
// so that neither the real home nor the real Trash is touched.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rules/PathContext.h"

namespace app {

struct AppPlaces {
    rules::PathContext context;
    std::string scanRoot = "/";
    std::filesystem::path supportFolder;
    std::optional<std::string> fixtureRoot;
    /// Where a scan's files go; see `cache()`.
    std::filesystem::path cacheFolder = {};

    /// The cache folder, or the support folder for places made without one (all files in one
    /// folder, as tests and fixtures lay them out).
    const std::filesystem::path& cache() const { return cacheFolder.empty() ? supportFolder : cacheFolder; }

    /// The places of this run, built on first read (thread-safe) and never changed.
    static const AppPlaces& shared();
    /// Records the program's launch arguments for `shared`; call before its first read.
    static void setLaunchArguments(int argc, const char* const* argv);

    /// The places for a bundle identifier (none: "org.pardle.Pardle"), an environment look-up and the launch
    /// arguments: what `shared` builds.
    static AppPlaces make(const std::optional<std::string>& bundleIdentifier,
                          const std::function<const char*(const char*)>& environment,
                          const std::vector<std::string>& arguments);

    /// The Trash folders the application measures, empties and searches, read afresh each time:
    /// without a fixture root the user's Trash folders; with one, "<home>/.Trash" of the fixture
    /// home when something exists there, else none.
    std::vector<std::string> trashFolders() const;

    friend bool operator==(const AppPlaces&, const AppPlaces&) = default;
};

/// "$XDG_DATA_HOME" when it holds an absolute path, else "$HOME/.local/share".
std::filesystem::path userDataFolder(const std::function<const char*(const char*)>& environment);
/// "$XDG_CACHE_HOME" when it holds an absolute path, else "$HOME/.cache".
std::filesystem::path userCachesFolder(const std::function<const char*(const char*)>& environment);
/// The process environment as a look-up.
const char* processEnvironment(const char* name);

/// The fixture root named by the arguments ("-FixtureRoot" PATH, the last one wins) or else by
/// PARDLE_FIXTURE_ROOT; none when neither names an absolute path.
std::optional<std::string> fixtureRootOf(const std::vector<std::string>& arguments,
                                         const std::function<const char*(const char*)>& environment);

}  // namespace app
