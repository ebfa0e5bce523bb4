#pragma once
// The one open uninstall review: the application (or a removed application's leftovers) about to go
// to the Trash, what was found, what is chosen, what stands in the way of each item and how far the
// review has come, with the pure queries that decide what starts chosen, what blocks an item, what
// needs an administrator, what a run moves, and how leftovers are grouped into sections.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cleanup/restore/PutBack.h"
#include "cleanup/run/CleanupRun.h"
#include "cleanup/values/CleanupProblem.h"
#include "node-model/NodeValues.h"
#include "support/Date.h"
#include "uninstaller/Evidence.h"
#include "uninstaller/UninstallPlanner.h"

namespace helper_client {
class HelperClient;
class UninstallAdministrator;
}  // namespace helper_client

namespace app {

struct UninstallReview {
    struct Phase {
        enum class Kind { checking, ready, running, finished };
        Kind kind = Kind::checking;
        std::optional<cleanup::CleanupReport> report;  ///< for `finished`

        static Phase checking() { return {Kind::checking, std::nullopt}; }
        static Phase ready() { return {Kind::ready, std::nullopt}; }
        static Phase running() { return {Kind::running, std::nullopt}; }
        static Phase finished(cleanup::CleanupReport report) { return {Kind::finished, std::move(report)}; }
    };

    /// The groups of leftovers, in the order they are listed.
    enum class Section { background = 0, caches, settings, webData, plugIns, data, elsewhere, similar };
    static constexpr Section allSections[] = {Section::background, Section::caches,  Section::settings,
                                              Section::webData,    Section::plugIns, Section::data,
                                              Section::elsewhere,  Section::similar};
    /// The section of a raw value; none outside 0 to 7.
    static std::optional<Section> sectionFromRaw(std::int64_t raw);

    /// Why an item cannot be chosen.
    struct Block {
        enum class Kind { systemItem, recorded };
        Kind kind = Kind::systemItem;
        cleanup::CleanupProblem problem = cleanup::CleanupProblem::needsAdministrator;  ///< for `recorded`

        static Block systemItem() { return {Kind::systemItem, cleanup::CleanupProblem::needsAdministrator}; }
        static Block recorded(cleanup::CleanupProblem problem) { return {Kind::recorded, problem}; }
        friend bool operator==(const Block&, const Block&) = default;
    };

    std::string id;
    uninstaller::UninstallSubject subject;
    /// What the leftovers' evidence rests on: the installed application's identity, or the one
    /// recorded when a removed application left.
    std::optional<app_evidence::AppIdentity> identity;
    /// Whether the preselection may choose leftovers (false for an unrecorded removal).
    bool preselects = true;
    bool helperCanVouch = false;
    std::vector<uninstaller::Leftover> leftovers;
    /// The paths to move: the bundle's and leftovers' paths.
    std::unordered_set<std::string> chosen;
    /// What the check found for each path that would not move as it is.
    std::unordered_map<std::string, cleanup::CleanupProblem> problems;
    Phase phase = Phase::checking();
    /// The outcome of the last Put Back; absent until one ran (a refused Put Back stores nothing).
    std::optional<std::vector<cleanup::PutBack::Result>> putBack;
    std::optional<support::Date> quitAskedAt;

    /// The review of an application whose bundle identifier is given, checking (tests and stand-ins).
    static UninstallReview of(std::string bundleID, Phase phase = Phase::checking());

    bool isRunning() const { return phase.kind == Phase::Kind::running; }
    /// Checking or ready: waiting for the check or for the user.
    bool isWaiting() const { return phase.kind == Phase::Kind::checking || phase.kind == Phase::Kind::ready; }

    // ---- queries ----

    /// Replaces `chosen` with the default choice.
    void preselect();
    std::optional<Block> appBlock() const;
    std::optional<Block> block(const uninstaller::Leftover& leftover) const;
    bool appNeedsAdministrator() const;
    bool needsAdministrator(const uninstaller::Leftover& leftover) const;
    /// `problems` holds something other than `needsAdministrator` for the path.
    bool hasOtherProblem(const std::string& path) const;
    bool helperCanMove(const uninstaller::Leftover& leftover) const;
    /// The helper accepts administrator moves of an application with a team, not protected by the
    /// system, directly in "/Applications" or one folder below it.
    static bool canHelperVouch(const std::optional<app_evidence::AppIdentity>& identity, std::string_view logicalPath);
    std::vector<uninstaller::Leftover> chosenLeftovers() const;
    std::vector<std::string> chosenNeedingAdministrator() const;
    bool appWillMove(bool helperUsable) const;
    std::vector<uninstaller::Leftover> movableLeftovers(bool helperUsable) const;
    /// Whether a run moves the leftover: chosen, without another problem, and, when it needs an
    /// administrator, one the helper can move while it is usable.
    bool isMovable(const uninstaller::Leftover& leftover, bool helperUsable) const;
    /// Chosen items a run leaves out because they need an administrator and the helper is not usable.
    std::vector<std::string> chosenLeftOutForAdministrator(bool helperUsable) const;
    std::uint64_t bytesToMove(node_model::SizeMode mode, bool helperUsable) const;
    std::vector<uninstaller::Leftover> keptOwnWork() const;
    static Section sectionOf(const uninstaller::Leftover& leftover);
    std::vector<std::pair<Section, std::vector<uninstaller::Leftover>>> sections(node_model::SizeMode mode) const;
    /// The same sections as indexes into `leftovers`, without copying them.
    std::vector<std::pair<Section, std::vector<std::size_t>>> sectionIndexes(node_model::SizeMode mode) const;
    /// The application path, bundle identifier and team the helper is told.
    struct AdministratorFacts {
        std::string appPath;
        std::string bundleID;
        std::optional<std::string> teamID;
        friend bool operator==(const AdministratorFacts&, const AdministratorFacts&) = default;
    };
    AdministratorFacts administratorFacts() const;
    helper_client::UninstallAdministrator makeAdministrator(const helper_client::HelperClient& client) const;
};

/// A size of optional sizes in the mode; none counts 0.
inline std::uint64_t sizeIn(const std::optional<node_model::NodeSizes>& sizes, node_model::SizeMode mode) {
    return sizes ? sizes->value(mode) : 0;
}

}  // namespace app
