#pragma once
// The item sheet's feature of the model: the sheet shown, which this feature calls `sheet()` (the
// model's `itemSheet` property), and its operations: opening it, following another node, moving
// its item to the Trash and putting it back.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/ModelTypes.h"
#include "app/core/ObservedModel.h"
#include "app/item-sheet/ItemSheetTexts.h"
#include "cleanup/CleanupPlan.h"
#include "cleanup/restore/PutBack.h"
#include "cleanup/run/CleanupRun.h"

namespace app {

class ApplicationsFeature;
class CleanupFeature;
class FeatureServices;
class MapToolsFeature;
class ScanFeature;
class SettingsFeature;

// The observed properties of the item sheet feature's model, in declaration order, numbered from 400 (see
// ObservedModel.h).
// clang-format off
#define PARDLE_ITEM_SHEET_PROPERTIES(PROPERTY) \
    PROPERTY(itemSheet)
// clang-format on

class ItemSheetFeature final : public ObservedModel {
    Q_OBJECT
    PARDLE_OBSERVED_PROPERTIES(PARDLE_ITEM_SHEET_PROPERTIES, 400)

public:
    /// The feature takes the application's services and reads the features below it: the scan's
    /// document and activity, the cleanup's state and engine, the map's size mode, the settings'
    /// sheets and the applications' uninstall review.
    ItemSheetFeature(FeatureServices& services, const ScanFeature& scan, const CleanupFeature& cleanup,
                     const MapToolsFeature& mapTools, const SettingsFeature& settings,
                     const ApplicationsFeature& applications)
        : services_(services),
          scan_(scan),
          cleanup_(cleanup),
          mapTools_(mapTools),
          settings_(settings),
          applications_(applications) {}

    /// What the item sheet asks of the application around it. The shell fills it
    /// (`app/shell/FeatureWiring.cpp`); a question left empty reads as nothing.
    struct Neighbours {
        /// The applications running now, read again (the cleanup's list of them); none when empty.
        std::function<std::set<std::string>()> runningApps;
        /// Reads the space report of "/" again and rebuilds the meter, then `done` on the main
        /// thread; empty: `done` at once.
        std::function<void(std::function<void()> done)> refreshSpaceReport;
    };
    void setNeighbours(Neighbours neighbours) { neighbours_ = std::move(neighbours); }

    const std::optional<ItemSheet>& sheet() const { return sheet_; }
    void setSheet(std::optional<ItemSheet> value) {
        assign<true>(Property::itemSheet, sheet_, std::move(value), &ItemSheetFeature::sheetChanged);
    }
    template <class F>
    void mutateSheet(F&& change) {
        mutate(Property::itemSheet, sheet_, std::forward<F>(change), &ItemSheetFeature::sheetChanged);
    }

    using Done = std::function<void()>;

    /// Opens the item sheet on a node of the document, unless a sheet, a review, an uninstall
    /// review, the onboarding or the access issues are shown.
    void openItemSheet(NodeID node);
    /// The sheet's node in the current document (looked up by the sheet's path), or none.
    std::optional<NodeID> itemSheetNode() const;
    /// Points the open sheet at another node (same sheet, same last move); nothing while it moves.
    void showInItemSheet(NodeID node);
    /// Whether the sheet's move buttons wait: its item moves, the model loads, scans or analyses,
    /// or the scan is being updated.
    bool isItemSheetBusy() const;
    /// Whether the node is a rule item removed by its tool's own command ("Clean Up…").
    bool itemSheetRunsCommand(NodeID node) const;
    /// The commands that remove the node's item, or the items of a folder, each offered once (see
    /// `sheetCommands`), with whether each needs an administrator.
    std::vector<SheetCommand> itemSheetCommands(NodeID node) const;
    /// Whether this user can run the command step alone (the environment's check, else the engine's).
    bool canRunCommand(const cleanup::CleanupStep& step) const;
    /// Moves the node to the Trash (or runs its tool's command) for the open sheet, when the
    /// revision is the document's and nothing else moves, puts back, empties the Trash or updates
    /// the scan. A command this user can't run alone runs with an administrator's rights (the
    /// confirmation said so). Silent when refused.
    void moveItemSheetItemToTrash(NodeID node, std::int64_t revision);
    /// Whether the sheet's last move can be put back now.
    bool canPutBackItemSheetMove() const;
    /// Puts the sheet's last move back when `canPutBackItemSheetMove`; the move is marked put back
    /// only when the put back ran.
    void putBackItemSheetMove();
    /// The cleanup environment of a move from the sheet: the Trash, the tools and the journal of a
    /// cleanup run, never an administrator.
    cleanup::CleanupEnvironment makeItemCleanupEnvironment(const std::set<std::string>& runningApps) const;
    /// Ends a move: undo action, scan update through the edit gate, the sheet's record (only for the
    /// sheet the move started from, which then climbs to a folder still in the scan, with the
    /// planner's refusal when it gave the item no step), the announcement, the usage event and the
    /// refreshes (the hubs' tool rows when a command step ran). `done` runs when all of it has.
    void finishItemSheetMove(cleanup::CleanupReport report, std::vector<cleanup::CleanupStep> steps, std::string name,
                             std::string sheetID, std::int64_t revision,
                             std::optional<cleanup::CleanupPlan::Refusal> refusal = std::nullopt, Done done = {});

Q_SIGNALS:
    /// Items moved (the sheet's item): the scan follows them
    /// through its edit gate while its document is still the one of `revision` (none: it does not),
    /// then `then` runs. The shell connects it to `ScanFeature::relocateMovedItems`.
    void itemsMoved(const cleanup::CleanupReport& report, const std::vector<cleanup::CleanupStep>& steps,
                    std::optional<std::int64_t> revision, std::function<void()> then);
    /// Put Back of a run this feature made: the shell hands it to `CleanupFeature::putBackRun`,
    /// which answers on the main thread: refused (nothing was put back), or one result per item.
    void putBackRequested(std::vector<cleanup::TrashedItem> items, std::string runID,
                          std::function<void(bool refused, std::vector<cleanup::PutBack::Result> results)> answer);
    void sheetChanged();
    /// A move of the sheet's item ran a tool's own command (the hubs' tool rows change then).
    void toolCommandsRan();
    /// A move of the sheet's item ended: the shell offers its Put Back as the window's undo action
    /// named `actionName` (none for a run that moved nothing into the Trash).
    void putBackUndoOffered(const cleanup::CleanupReport& report, const std::string& actionName);
    /// A move of the sheet's item ended, after the space report was read again: the Trash's summary
    /// and the cleanup history are read again.
    void trashChanged();

private:
    /// Whether the node is one of the current document's.
    bool isInsideDocument(NodeID node) const;

    FeatureServices& services_;
    const ScanFeature& scan_;
    const CleanupFeature& cleanup_;
    const MapToolsFeature& mapTools_;
    const SettingsFeature& settings_;
    const ApplicationsFeature& applications_;
    Neighbours neighbours_;
    std::optional<ItemSheet> sheet_;
};

}  // namespace app
