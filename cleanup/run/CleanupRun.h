#pragma once
// What a cleanup run is given (CleanupEnvironment), what it reports while it works
// (CleanupProgress), what it answers (CleanupReport), and the interface through which items that
// need an administrator are moved, put back and erased (AdministratorTrash).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cleanup/CleanupPlan.h"
#include "cleanup/Preflight.h"
#include "cleanup/ToolLocator.h"
#include "cleanup/run/CleanupJournal.h"
#include "cleanup/run/TrashMover.h"
#include "cleanup/values/CleanupProblem.h"
#include "cleanup/values/FileIdentity.h"
#include "cleanup/values/JournalLine.h"
#include "support/Clock.h"
#include "support/Hash.h"

namespace cleanup {

/// The success of an administrator move: where the helper put the item, and its identity.
struct AdministratorMove {
    std::string trashPath;
    std::optional<FileIdentity> identity;
    friend bool operator==(const AdministratorMove&, const AdministratorMove&) = default;
};

/// The failure of an administrator operation.
struct AdministratorFailure {
    CleanupProblem problem = CleanupProblem::failed;
    std::optional<std::string> detail;
    /// The request may have reached the helper and been carried out, but no answer came (the call's
    /// deadline passed, or the connection closed while waiting): what happened is not known here.
    bool outcomeUnknown = false;
    friend bool operator==(const AdministratorFailure&, const AdministratorFailure&) = default;
};

/// The result of erasing the helper's items in the Trash; a refused request has a failure, count 0
/// and no paths.
struct AdministratorErasure {
    std::int64_t erasedCount = 0;
    std::vector<std::string> failedPaths;
    std::optional<AdministratorFailure> failure;
    friend bool operator==(const AdministratorErasure&, const AdministratorErasure&) = default;
};

/// Moves, put backs and erasures that need the privileged helper. The calls may block for a long
/// time (a password may be asked for); they are never made on the io queue. None of them throws.
class AdministratorTrash {
public:
    virtual ~AdministratorTrash() = default;
    virtual support::Result<AdministratorMove, AdministratorFailure> move(const TrashTarget& target,
                                                                          const std::string& ruleID) = 0;
    virtual PutBackOutcome putBack(const TrashedItem& item) = 0;
    virtual AdministratorErasure eraseItemsInTrash() = 0;
};

struct CleanupEnvironment {
    std::shared_ptr<const Trash> trash;
    ToolLocator tools;
    Preflight preflight;
    std::optional<CleanupJournal> journal;  ///< absent: no journal at all
    std::string source;                     ///< the program's name and version
    support::Duration commandTimeout;
    /// Whether an application is running now; safe to call from any thread.
    std::function<bool(const AppReference&)> isAppRunning;
    std::shared_ptr<AdministratorTrash> administrator;  ///< null: items needing one are skipped

    // What the launcher and the clock of tool commands are (the programs use the defaults).
    /// How long a tool asked to end (SIGTERM to its process group) has before it is killed.
    support::Duration terminationGrace = std::chrono::seconds(5);
    /// The clock of the command time-out.
    support::Clock* clock = &support::SystemClock::shared();
    /// The program that runs a command with an administrator's rights after asking for them
    /// (polkit's pkexec): `<launcher> <tool> <arguments>`.
    std::string administratorLauncher = "/usr/bin/pkexec";
};

struct CleanupProgress {
    std::int64_t completed = 0;
    std::int64_t total = 0;
    std::uint64_t trashedBytes = 0;
    std::optional<std::string> currentPath;

    /// completed / total; exactly 1 when total is 0 or negative (not clamped).
    double fraction() const { return total <= 0 ? 1.0 : static_cast<double>(completed) / static_cast<double>(total); }
    friend bool operator==(const CleanupProgress&, const CleanupProgress&) = default;
};

struct CleanupReport {
    struct Moved {
        node_model::NodeID node;
        std::string trashPath;
        friend bool operator==(const Moved&, const Moved&) = default;
    };

    std::optional<std::string> runID;
    std::vector<TrashedItem> trashed;
    std::vector<Moved> moved;
    std::vector<SkippedItem> skipped;
    std::vector<CommandOutcome> commands;
    bool wasCancelled = false;
    bool journalFailed = false;

    /// The sum of bytes over `trashed` (saturating).
    std::uint64_t trashedBytes() const;
    /// The sum of each command's freed bytes (saturating).
    std::uint64_t commandFreedBytes() const;
};

/// a + b, held at the largest value instead of wrapping.
inline std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

}  // namespace cleanup

template <>
struct std::hash<cleanup::CleanupReport::Moved> {
    std::size_t operator()(const cleanup::CleanupReport::Moved& m) const noexcept {
        return support::hashValues(m.node, m.trashPath);
    }
};
