#pragma once
// Movers that put one item into a Trash and answer where it landed, and Trash groups (the unit of
// an item-sheet move and of an uninstall). Every move is an exclusive rename relative to the item's
// open parent folder, so nothing in a Trash is ever replaced and the item moved is the one checked.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/CleanupPlan.h"
#include "cleanup/run/TrashError.h"
#include "cleanup/values/JournalLine.h"
#include "support/Result.h"

namespace cleanup {

/// Told of the .trashinfo a move wrote, right before the item's rename; false stops the move.
using BeforeTrashRename = std::function<bool(const TrashInfoRecord&)>;

class Trash {
public:
    virtual ~Trash() = default;

    /// Moves the item at an absolute path: opens its parent folder (no symbolic link anywhere in
    /// the parent's path) and moves the entry relative to it. Answers the item's path in the Trash.
    support::Result<std::string, TrashError> move(const std::string& path) const;

    /// Moves the entry `name` of the open folder `parent`, whose path is `parentPath`.
    virtual support::Result<std::string, TrashError> moveAt(int parent, const std::string& parentPath,
                                                            const std::string& name) const = 0;

    /// The same, telling `beforeRename` of a .trashinfo written for the move before the item is
    /// renamed (a Trash that writes none never calls it).
    virtual support::Result<std::string, TrashError> moveAt(int parent, const std::string& parentPath,
                                                            const std::string& name,
                                                            const BeforeTrashRename& beforeRename) const {
        (void)beforeRename;
        return moveAt(parent, parentPath, name);
    }
};

/// The desktop's Trash (freedesktop): the home Trash for items on its volume, the volume's own
/// Trash folder elsewhere; a .trashinfo is written first, so the desktop lists and restores the item.
class SystemTrash final : public Trash {
public:
    support::Result<std::string, TrashError> moveAt(int parent, const std::string& parentPath,
                                                    const std::string& name) const override;
    support::Result<std::string, TrashError> moveAt(int parent, const std::string& parentPath, const std::string& name,
                                                    const BeforeTrashRename& beforeRename) const override;

    /// The i-th name tried in the Trash for an item called name: FolderTrash::candidateName, of a
    /// shortened name when "<name> <i>.trashinfo" could be longer than a file name may be (255
    /// bytes): the name part is cut (never inside a UTF-8 sequence) so that it fits, the extension
    /// kept. The original name is in the item's .trashinfo.
    static std::string candidateName(const std::string& name, int i);
};

/// A plain folder used as the Trash (fixture runs): the item keeps its name, or the first free
/// "<base> <i>.<ext>" name.
class FolderTrash final : public Trash {
public:
    explicit FolderTrash(std::string folder) : folder_(std::move(folder)) {}
    const std::string& folder() const noexcept { return folder_; }

    using Trash::moveAt;
    support::Result<std::string, TrashError> moveAt(int parent, const std::string& parentPath,
                                                    const std::string& name) const override;

    /// The i-th name tried for an item called name: the name itself for i < 2, else "report 2.pdf",
    /// "Makefile 2", "archive.tar 2.gz".
    static std::string candidateName(const std::string& name, int i);

    friend bool operator==(const FolderTrash& a, const FolderTrash& b) { return a.folder_ == b.folder_; }

private:
    std::string folder_;
};

/// A titled group of Trash targets with an optional application to quit first.
struct TrashGroup {
    std::string id;
    std::string title;
    std::vector<TrashTarget> targets;
    std::optional<AppReference> appToQuit;

    /// The sum of the targets' sizes (zero for an empty group).
    node_model::NodeSizes sizes() const;

    friend bool operator==(const TrashGroup&, const TrashGroup&) = default;
};

std::size_t hashValue(const TrashGroup& group);

}  // namespace cleanup

template <>
struct std::hash<cleanup::TrashGroup> {
    std::size_t operator()(const cleanup::TrashGroup& v) const noexcept { return cleanup::hashValue(v); }
};
