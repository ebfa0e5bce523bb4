#pragma once
// The built-in places no cleanup, uninstall or administrator move may remove, and the user's own
// document folders, all in catalog form ("~" for the home folder). Callers abbreviate a real path
// with their PathContext before asking.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace rules {

class PathContext;

/// The mount points of other volumes in catalog form for the given context: every mount point but
/// "/", each once, in the order given.
std::vector<std::string> mountPointFolders(const std::vector<std::string>& mountPoints, const PathContext& context);

/// The folders named in a "user-dirs.dirs" text, in catalog form ("$HOME/Music" → "~/Music").
/// Entries that name the home folder itself (a folder the user turned off) are left out.
std::vector<std::string> parseUserDirectories(std::string_view text);

class Denylist {
public:
    Denylist(std::unordered_set<std::string> folders, std::vector<std::string> protectedTrees,
             std::vector<std::string> protectedPackageExtensions, std::vector<std::string> userFolders);

    /// The shared built-in lists, made once, with the running user's own folders from
    /// "~/.config/user-dirs.dirs" when that file exists and the mount points of the volumes
    /// mounted then (a volume's mount point is never removed, nor a folder holding one).
    static const Denylist& builtIn();
    /// The built-in lists for another user's home folder (a helper acting for its caller): that
    /// user's own folders from "<home>/.config/user-dirs.dirs" and the mount points of the volumes
    /// mounted now, in the catalog form of the context.
    static Denylist forHome(const PathContext& context);
    /// The built-in lists with extra user folders and mount points (catalog form) that must never
    /// be removed.
    static Denylist builtInWith(const std::vector<std::string>& userDirectories,
                                const std::vector<std::string>& mountPoints = {});

    const std::unordered_set<std::string>& folders() const noexcept { return folders_; }
    const std::vector<std::string>& protectedTrees() const noexcept { return protected_; }
    const std::vector<std::string>& protectedPackageExtensions() const noexcept { return extensions_; }
    const std::vector<std::string>& userFolders() const noexcept { return userFolders_; }

    /// Whether the path (catalog form) must never be removed.
    bool neverRemoves(std::string_view path) const;
    /// Whether the path (catalog form) lies inside one of the user folders.
    bool isInUserFolder(std::string_view path) const;

    friend bool operator==(const Denylist&, const Denylist&) = default;

private:
    /// A protected entry prepared for byte comparisons of NFC forms.
    struct Tree {
        bool star = false;
        std::string entry;        ///< the entry (without "*" handling)
        std::string entryPrefix;  ///< the entry's folder prefix
        std::string parent;       ///< star entries: the parent folder
        std::string namePrefix;   ///< star entries: the name before the "*"
        friend bool operator==(const Tree&, const Tree&) = default;
    };
    static bool covers(const Tree& tree, std::string_view path, std::string_view pathPrefix);

    std::unordered_set<std::string> folders_;  ///< NFC forms, so that membership is canonical
    std::vector<std::string> protected_;
    std::vector<std::string> extensions_;
    std::vector<std::string> userFolders_;
    std::vector<std::string> folderKeys_;  ///< NFC forms of the folders
    std::vector<Tree> trees_;
    std::vector<std::string> userFolderPrefixes_;
};

}  // namespace rules

template <>
struct std::hash<rules::Denylist> {
    std::size_t operator()(const rules::Denylist& list) const noexcept;
};
