#pragma once
// The last look at every item before anything is moved: whether it is still there and still what
// the scan saw, still meets its rule's conditions, is not locked, may be moved by this user, and is
// not being written to. Every check is made relative to an open descriptor of the item's parent
// folder, opened refusing symbolic links in every component, and examines the item without
// following a link, so folders swapped for links after the scan cannot redirect a check.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cleanup/CleanupPlan.h"
#include "cleanup/ToolLocator.h"
#include "cleanup/values/CleanupProblem.h"
#include "platform/fsops/FileOps.h"
#include "rules/Denylist.h"
#include "support/Date.h"

namespace cleanup {

/// Problems by key (a trash target's path, a command step's id); an absent key may proceed.
using ProblemMap = std::unordered_map<std::string, CleanupProblem>;
/// What more there is to say of a problem, by the same keys: why the Trash cannot take an item.
using ProblemReasons = std::unordered_map<std::string, std::string>;

/// The body of openParentFolder: (open parent descriptor, item name) → a problem or none.
using FolderBody = std::function<std::optional<CleanupProblem>(int folder, const std::string& name)>;

/// Opens the parent of an absolute path (read-only, close-on-exec, no symbolic link in any
/// component) and answers the body's result for the item's name in it; the descriptor is closed
/// before returning. "/", an empty name and a path that is not absolute are `protected` without
/// any system call; a failed open is the problem of its errno (a link in the path: `changed`).
std::optional<CleanupProblem> openParentFolder(std::string_view path, const FolderBody& body);

struct Preflight {
    rules::Denylist denylist;
    /// Seconds: an item modified less than this long ago counts as in use.
    double recentChangeWindow = 300;
    /// How many entries directly inside a folder item are examined for recent changes.
    std::int64_t childLimit = 20000;
    /// Whether a trash target's volume must have a Trash folder this user can use (the system's
    /// Trash); a run into a Trash folder of its own (a fixture's) turns it off.
    bool checksTrashFolder = true;
    /// Whether this user can run a command step itself; empty: userCanRunCommand. A step this
    /// user cannot run is `needsAdministrator`.
    std::function<bool(const CleanupStep&)> canRunCommand{};

    /// The default answer of canRunCommand: userCanRunCommandIn for the step's program and the
    /// folder the command acts on (its measured path when that is a folder, else the folder of its
    /// path).
    static bool userCanRunCommand(const CleanupStep& step);

    /// Every step of a plan, on the io queue (waits for it; not to be called from it). Command steps
    /// are checked against the never-remove lists, when tools are given for their tool, then
    /// whether this user can run them (canRunCommand); trash
    /// targets by checkTarget. Never stops early. With `reasons`, the reason of each problem that has one.
    ProblemMap checkPlan(const std::vector<CleanupStep>& steps, const ToolLocator* tools, support::Date now,
                         ProblemReasons* reasons = nullptr) const;
    /// Targets in order (groups flattened by the caller), on the io queue.
    ProblemMap checkTargets(const std::vector<TrashTarget>& targets, support::Date now,
                            ProblemReasons* reasons = nullptr) const;

    /// One target: `protected` by its logical path, else openParentFolder with checkInFolder; then,
    /// when checksTrashFolder, `failed` when its volume has no Trash folder this user can use (the
    /// home Trash's volume always has), with the reason ("No Trash folder on its volume can take it:
    /// mkdir failed for /media/usb/.Trash-1000: Permission denied.").
    std::optional<CleanupProblem> checkTarget(const TrashTarget& target, support::Date now,
                                              std::string* reason = nullptr) const;
    /// One target in a parent folder the caller opened itself.
    std::optional<CleanupProblem> checkItem(const TrashTarget& target, int folder, const std::string& name,
                                            support::Date now) const;

    /// The checks of one item, first answer wins: missing/changed (status), changed (kind),
    /// noLongerMatches (conditions), locked (immutable or append-only), the permission problem
    /// (leftForFinder in place of needsAdministrator for a target with conditions), inUse.
    static std::optional<CleanupProblem> checkInFolder(const TrashTarget& target, int folder, const std::string& name,
                                                       support::Date now, std::int64_t childLimit, double window);

    /// Whether the target's size and age conditions still hold for the item's status. A folder's
    /// size is not tested: its entry size says nothing of its contents.
    static bool conditionsHold(const TrashTarget& target, const platform::ItemStatus& status, support::Date now,
                               bool isCloudItem);
    /// Whether this user may move the item out of the folder: needsAdministrator, failed or none.
    static std::optional<CleanupProblem> permissionProblem(int folder, const std::string& name,
                                                           const platform::ItemStatus& status);
    /// Whether an entry directly inside the folder item (at most childLimit of them) was modified
    /// after the cutoff (seconds since 1970). A folder that cannot be read counts as unchanged.
    static bool changedRecently(int folder, const std::string& name, std::int64_t childLimit, double cutoff);
};

/// Whether this user can run a tool's command acting on a folder (an absolute path): when this
/// user may write to the folder, except for tools that act through a service (flatpak always;
/// docker when its socket is writable). A folder that cannot be examined counts as one the user can
/// act on: the command itself then says what went wrong. The scan's analysis asks the same.
bool userCanRunCommandIn(std::string_view tool, const std::string& folder);

/// The node kind that an item's status shows.
node_model::NodeKind nodeKind(const platform::ItemStatus& status);

}  // namespace cleanup
