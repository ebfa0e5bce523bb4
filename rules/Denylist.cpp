/*
 * Decides whether a path in catalog form may be removed, by comparing text only and without
 * touching the disk for the path itself. The fixed lists are joined with the folders from the
 * user's desktop settings and the current mount points, then the constructor turns them into NFC
 * keys and prefixes. Queries normalise the path the same way and compare bytes against those
 * prepared forms. Entries must therefore be in the same catalog form as the paths asked about,
 * with "~" for the home folder.
 */
#include "rules/Denylist.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ReadFile.h"
#include "platform/volumes/MountTable.h"
#include "rules/PathContext.h"
#include "support/Hash.h"
#include "support/Paths.h"
#include "support/Unicode.h"

namespace rules {

namespace {

/// The most bytes read of the desktop's record of the user's folders (a few lines).
constexpr std::size_t userDirectoriesReadLimit = 1 << 20;

// The root already ends in "/"; adding another would give "//", which no ordinary path begins
// with.
std::string folderPrefix(std::string_view path) {
    return path == "/" ? std::string("/") : std::string(path) + "/";
}

/// The user's folders as the desktop records them in the configuration folder: a regular file
/// only, never through a link, never waiting on what is there (it may be another user's file).
std::vector<std::string> readUserDirectories(const std::string& config) {
    auto text = platform::readFile(config + "/user-dirs.dirs",
                                   {.limit = userDirectoriesReadLimit, .followLinks = false, .regularOnly = true});
    // Without a readable file the fixed lists stand alone.
    if (!text) return {};
    return parseUserDirectories(*text);
}

std::vector<std::string> readUserDirectories() {
    // Only an absolute value is taken; an empty or relative one falls back to ".config" in the
    // home folder.
    if (const char* env = std::getenv("XDG_CONFIG_HOME"); env && env[0] == '/') return readUserDirectories(env);
    return readUserDirectories(PathContext::current().home() + "/.config");
}

std::vector<std::string> mountedFolders(const PathContext& context) {
    std::vector<std::string> points;
    if (auto table = platform::readMountTable()) {
        for (const auto& entry : *table) points.push_back(entry.mountPoint);
    }
    return mountPointFolders(points, context);
}

}  // namespace

// Duplicates are looked for after abbreviation, so two spellings that shorten to the same folder
// count once. With the home /home/ann, "/home/ann/disk" and "/home/ann/disk/" both become
// "~/disk".
std::vector<std::string> mountPointFolders(const std::vector<std::string>& mountPoints, const PathContext& context) {
    std::vector<std::string> result;
    for (const auto& point : mountPoints) {
        if (point.empty() || point.front() != '/' || point == "/") continue;
        std::string folder = context.abbreviate(point);
        if (std::find(result.begin(), result.end(), folder) == result.end()) result.push_back(std::move(folder));
    }
    return result;
}

std::vector<std::string> parseUserDirectories(std::string_view text) {
    std::vector<std::string> result;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may have no newline. Without this case `end + 1` would wrap round to 0 and
        // the same text would be read forever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (!line.starts_with("XDG_")) continue;
        auto equals = line.find('=');
        // The name must end in "_DIR" right before the "=", so a line with a space there is
        // skipped.
        if (equals == std::string_view::npos || !line.substr(0, equals).ends_with("_DIR")) continue;
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        // The length check keeps a lone quote from counting as both the opening and the closing
        // one.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        std::string path;
        if (value == "$HOME" || value == "$HOME/") continue;
        if (value.starts_with("$HOME/")) {
            // 6 is the length of "$HOME/", so "$HOME/Music" gives "~/Music". Values that start
            // with neither this nor "/" are skipped.
            path = "~/" + std::string(value.substr(6));
        } else if (value.starts_with("/")) {
            path = std::string(value);
        } else {
            continue;
        }
        path = PathContext::normalized(path);
        // Trimming can leave the home folder itself: "$HOME//" becomes "~//" and then "~". Paths
        // with ".." components are dropped because later comparisons do not resolve them.
        if (path == "~" || path == "/" || path.find("/../") != std::string::npos || path.ends_with("/..")) continue;
        if (std::find(result.begin(), result.end(), path) == result.end()) result.push_back(std::move(path));
    }
    return result;
}

// The arguments are moved into the members first, so the loops below must read `protected_` and
// `userFolders_`, not the parameters. The texts are kept as given for the accessors, beside the
// forms prepared for matching.
Denylist::Denylist(std::unordered_set<std::string> folders, std::vector<std::string> protectedTrees,
                   std::vector<std::string> protectedPackageExtensions, std::vector<std::string> userFolders)
    : protected_(std::move(protectedTrees)),
      extensions_(std::move(protectedPackageExtensions)),
      userFolders_(std::move(userFolders)) {
    for (const auto& folder : folders) folders_.insert(unicodeKey(folder));
    folderKeys_.assign(folders_.begin(), folders_.end());
    // A set has no fixed order. Sorting gives two lists with the same folders the same
    // `folderKeys_`, which the defaulted equality compares in order.
    std::sort(folderKeys_.begin(), folderKeys_.end());
    for (const auto& text : protected_) {
        Tree tree;
        tree.entry = unicodeKey(text);
        tree.entryPrefix = folderPrefix(tree.entry);
        // "~/Dropbox*" is split into the parent "~" and the name prefix "Dropbox", "/lib*" into
        // "/" and "lib". Only a star at the very end is treated this way.
        tree.star = !tree.entry.empty() && tree.entry.back() == '*';
        if (tree.star) {
            tree.parent = support::deletingLastPathComponent(tree.entry);
            std::string last = support::lastPathComponent(tree.entry);
            tree.namePrefix = last.substr(0, last.size() - 1);
        }
        trees_.push_back(std::move(tree));
    }
    // The closing "/" means that a user folder does not count as lying inside itself.
    for (const auto& folder : userFolders_) userFolderPrefixes_.push_back(unicodeKey(folder) + "/");
}

// The first list protects the folders themselves but not what they hold: "~/Library/Caches" stays,
// while "~/Library/Caches/x" may go. The second protects whole trees, so "/usr/bin/x" stays too.
// Choose the list for a new entry by that difference.
Denylist Denylist::builtInWith(const std::vector<std::string>& userDirectories,
                               const std::vector<std::string>& mountPoints) {
    std::unordered_set<std::string> folders{
        "/", "/Applications", "/Library", "/Library/Application Support", "/Library/Caches", "/Library/Developer",
        "/Library/Logs", "/Users", "/Volumes", "/opt", "/private", "/private/tmp", "/private/var", "/usr/local", "~",
        "~/.Trash", "~/Applications", "~/Desktop", "~/Documents", "~/Downloads", "~/Library",
        "~/Library/Application Support", "~/Library/Caches", "~/Library/Containers", "~/Library/Developer",
        "~/Library/Group Containers", "~/Library/Logs", "~/Library/Mail", "~/Library/Messages", "~/Movies", "~/Music",
        "~/Pictures", "~/Public",
        // Linux places
        "/home", "/media", "/mnt", "/root", "/srv", "/usr", "/var", "/var/lib", "/var/lib/apt", "~/.config", "~/.local",
        "~/.local/share", "~/.local/share/Trash", "~/Templates", "~/Videos"};
    folders.insert(userDirectories.begin(), userDirectories.end());
    folders.insert(mountPoints.begin(), mountPoints.end());
    return Denylist(
        std::move(folders),
        {"/.DocumentRevisions-V100", "/.Spotlight-V100", "/.fseventsd", "/Library/Apple", "/Library/Keychains",
         "/System", "/bin", "/private/etc", "/private/var/db", "/private/var/folders", "/private/var/vm", "/sbin",
         "/usr/bin", "/usr/lib", "/usr/libexec", "/usr/sbin", "/usr/share", "/usr/standalone", "~/Box", "~/Box Sync",
         "~/Dropbox*", "~/Google Drive*", "~/Library/CloudStorage", "~/Library/Keychains", "~/Library/Mobile Documents",
         "~/My Drive*", "~/OneDrive*",
         // Linux places
         "/boot", "/dev", "/etc", "/lib*", "/proc", "/run", "/sys", "/var/lib/dpkg", "/var/lib/rpm", "~/.gnupg",
         "~/.local/share/keyrings", "~/.pki", "~/.ssh"},
        {"fcpbundle", "imovielibrary", "musiclibrary", "photoslibrary"}, {"~/Desktop", "~/Documents"});
}

const Denylist& Denylist::builtIn() {
    static const Denylist list = builtInWith(readUserDirectories(), mountedFolders(PathContext::current()));
    return list;
}

// Goes straight to ".config" in the given home, because XDG_CONFIG_HOME describes the running
// process and not the other user. Nothing is cached: each call reads the settings and mounts
// again.
Denylist Denylist::forHome(const PathContext& context) {
    return builtInWith(readUserDirectories(context.home() + "/.config"), mountedFolders(context));
}

// `pathPrefix` must be `folderPrefix(path)`. A plain entry covers itself, what lies below it and
// the folders above it, since removing one of those would take the entry along. For "/usr/bin"
// that includes "/usr/bin/ls" and "/usr", but not "/usr/binary".
bool Denylist::covers(const Tree& tree, std::string_view path, std::string_view pathPrefix) {
    if (!tree.star) {
        return path == tree.entry || path.starts_with(tree.entryPrefix) ||
               std::string_view(tree.entry).starts_with(pathPrefix);
    }
    // The parent of a star entry, and the folders above it, are covered whether or not a matching
    // name exists there.
    if (path == tree.parent) return true;
    if (std::string_view(tree.parent).starts_with(pathPrefix)) return true;
    std::string_view rest;
    // The root is its own separator, so one byte is skipped here, where other parents need their
    // length and a "/".
    if (tree.parent == "/") {
        if (!path.starts_with('/')) return false;
        rest = path.substr(1);
    } else {
        if (!path.starts_with(tree.parent) || path.size() <= tree.parent.size() || path[tree.parent.size()] != '/')
            return false;
        rest = path.substr(tree.parent.size() + 1);
    }
    while (rest.starts_with('/')) rest.remove_prefix(1);
    // Only the first name below the parent is tested: "/lib64/x" matches "/lib*" through "lib64".
    // Case counts, so "/Library" does not.
    std::string_view first = rest.substr(0, rest.find('/'));
    if (first.empty()) return false;
    return first.starts_with(tree.namePrefix);
}

// The path is expected without a trailing "/", as `PathContext::abbreviate` returns it, because
// the lookups compare whole texts.
bool Denylist::neverRemoves(std::string_view text) const {
    const std::string path = unicodeKey(text);
    if (folders_.contains(path)) return true;
    const std::string prefix = folderPrefix(path);
    for (const auto& tree : trees_) {
        if (covers(tree, path, prefix)) return true;
    }
    // Catches folders above a listed one: with a volume mounted at "/data/disk", "/data" is
    // refused although it is not listed itself.
    for (const auto& folder : folderKeys_) {
        if (folder.starts_with(prefix)) return true;
    }
    // Each component is tested, not just the last, so the contents of a package are kept as well:
    // "~/Pictures/Trip.photoslibrary/originals" is refused. The size test makes sure there is a
    // byte before the extension to compare with ".".
    std::string_view rest = path;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view component = rest.substr(0, slash);
        if (!component.empty()) {
            for (const auto& extension : extensions_) {
                if (component.size() > extension.size() && component.ends_with(extension) &&
                    component[component.size() - extension.size() - 1] == '.')
                    return true;
            }
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return false;
}

bool Denylist::isInUserFolder(std::string_view text) const {
    const std::string path = unicodeKey(text);
    for (const auto& prefix : userFolderPrefixes_) {
        if (path.starts_with(prefix)) return true;
    }
    return false;
}

}  // namespace rules

std::size_t std::hash<rules::Denylist>::operator()(const rules::Denylist& list) const noexcept {
    // The folders are a set without an order: their count alone takes part.
    return support::hashValues(list.folders().size(), list.protectedTrees(), list.protectedPackageExtensions(),
                               list.userFolders());
}
