#pragma once
// Where an application keeps its files, in the desktop's base folders: its settings in
// "$XDG_CONFIG_HOME/<app id>", what a scan regenerates (the last scan, the growth files, cached
// explanations) in "$XDG_CACHE_HOME/<app id>", which backups may leave out, and what cannot be made
// again (the space history, the cleanup journals) in "$XDG_DATA_HOME/<app id>". A variable that
// does not hold an absolute path counts as unset ("~/.config", "~/.cache", "~/.local/share").
//
// Earlier versions kept the settings loose in the configuration folder ("<domain>.plist") and the
// scan's files with the history. `moveEarlierLayout` moves them over once, at launch, before
// anything reads them; the application and its agent both call it, so whichever starts first moves
// them and the other finds them in place. Nothing is lost: an item is renamed (or, across file
// systems, copied whole under a temporary name, renamed into place and only then removed), never
// over something already at its new place, which is kept as it is beside the earlier one. The same
// call narrows what earlier versions left open to other users: the application's three folders and
// everything in them become this user's alone (folders 0700, files 0600, as they are made now).

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct AppFolders {
    std::filesystem::path config;
    std::filesystem::path cache;
    std::filesystem::path data;

    /// The folders of an application identifier under the environment's base folders.
    static AppFolders of(std::string_view appIdentifier,
                         const std::function<const char*(const char*)>& environment = defaultEnvironment);

    /// The process environment.
    static const char* defaultEnvironment(const char* name);

    friend bool operator==(const AppFolders&, const AppFolders&) = default;
};

/// The base folders themselves: "$XDG_CONFIG_HOME", "$XDG_CACHE_HOME", "$XDG_DATA_HOME" or their
/// defaults under "$HOME" ("/" without a home).
std::filesystem::path configHome(const std::function<const char*(const char*)>& environment);
std::filesystem::path cacheHome(const std::function<const char*(const char*)>& environment);
std::filesystem::path dataHome(const std::function<const char*(const char*)>& environment);

struct LayoutMove {
    /// The earlier paths moved to their new places.
    std::vector<std::string> moved;
    /// "<path>: <what failed>" for each item left where it was (it is tried again at the next launch).
    std::vector<std::string> problems;
    /// Earlier items kept where they were because something already stood at their new place.
    std::vector<std::string> keptBeside;
    /// The folders and files whose rights for the group and others were taken away.
    std::vector<std::string> narrowed;
};

/// Moves the earlier layout of the application `appIdentifier` (settings of the domains
/// "<app id>" and "<app id>.agent", with their ".bad" copies; "Scans" and "Explanations.json" of
/// the data folder) into `folders`, then narrows `folders` to this user (`narrowToOwner`). Nothing to
/// move or narrow is the common case and costs a look-up per item of the three folders.
LayoutMove moveEarlierLayout(
    std::string_view appIdentifier, const AppFolders& folders,
    const std::function<const char*(const char*)>& environment = AppFolders::defaultEnvironment);

/// Moves one file or folder to a new path that must not exist yet (its folder is made, private, when needed):
/// a rename, or across file systems a whole copy under a temporary name beside the target, renamed
/// into place, then the original removed. False with `problem` set when it stays where it was.
bool moveItem(const std::filesystem::path& from, const std::filesystem::path& to, std::string& problem);

}  // namespace platform
