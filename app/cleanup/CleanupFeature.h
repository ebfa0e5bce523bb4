#pragma once
// The cleanup feature of the model: the review and its run, the put back, the Trash, the history of
// runs, and the running and quitting applications, with the operations of each: the pages' main
// command, opening, checking, running and stopping a review, putting a run back, emptying the
// Trash, reloading the history and settling interrupted runs.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "app/cleanup/CleanupEnvironment.h"
#include "app/cleanup/CleanupReview.h"
#include "app/core/AppPlaces.h"
#include "app/core/CoreEnvironment.h"
#include "app/core/ModelTypes.h"
#include "app/core/ObservedModel.h"
#include "app/core/UndoManager.h"
#include "app/snapshots/SnapshotPage.h"
#include "cleanup/restore/PutBack.h"
#include "cleanup/restore/UserTrash.h"
#include "cleanup/run/CleanupRun.h"
#include "dev-data/ToolAction.h"
#include "node-model/NodeRelocation.h"
#include "platform/Logger.h"

namespace app {

class FeatureServices;
class HelperFeature;
class ScanFeature;

// The observed properties of the cleanup feature's model, in declaration order, numbered from 300 (see
// ObservedModel.h).
// clang-format off
#define PARDLE_CLEANUP_PROPERTIES(PROPERTY) \
    PROPERTY(review) \
    PROPERTY(cleanupProgress) \
    PROPERTY(isPuttingBack) \
    PROPERTY(isEmptyingTrash) \
    PROPERTY(quittingApps) \
    PROPERTY(trashSummary) \
    PROPERTY(showsEmptyTrashConfirmation) \
    PROPERTY(emptyTrashResult) \
    PROPERTY(history) \
    PROPERTY(runningApps)
// clang-format on

class CleanupFeature final : public ObservedModel {
    Q_OBJECT
    PARDLE_OBSERVED_PROPERTIES(PARDLE_CLEANUP_PROPERTIES, 300)

public:
    /// The feature takes the application's services, its environment, and the features below it
    /// that it reads: the scan (its document, whether it is busy or held for an edit) and the
    /// helper (its state).
    CleanupFeature(FeatureServices& services, const CleanupEnvironment& environment, const ScanFeature& scan,
                   const HelperFeature& helper);
    /// What the feature takes from its surroundings.
    const CleanupEnvironment& environment() const { return environment_; }

    /// An edit of the scan's tree: the relocations against the document current when the edit's turn comes.
    using RelocationBuilder = std::function<node_model::NodeRelocations(const ScanDocument&)>;

    /// What the cleanup asks of the features beside it and of the model. The shell fills it
    /// (`app/shell/FeatureWiring.cpp`); a question left empty reads as no, a request left empty
    /// does nothing and calls its `done` at once.
    struct Neighbours {
        /// Whether the item sheet moves its item now.
        std::function<bool()> sheetMovesItem;
        /// Whether an uninstall review is open, and whether its run is running.
        std::function<bool()> uninstallOpen;
        std::function<bool()> uninstallRuns;
        /// Loads the space report of "/" again and rebuilds the meter, then `done` on the main thread.
        std::function<void(std::function<void()> done)> refreshSpaceReport;
        /// Asks for the administrator's right with the prompt given or the default one; `answer`
        /// is told on the main thread whether it was granted (empty: never granted).
        std::function<void(std::optional<std::string> prompt, std::function<void(bool granted)> answer)>
            requestAdministratorRight;
        /// Scans a folder of the current scan again while the scan is held for an edit, then `done`.
        std::function<void(NodeID folder, const scanner::ScanOptions& options, std::function<void()> done)>
            rescanFolderHeld;
        /// The main window's undo manager, with which a run that moved items offers its put back
        /// (none: no undo action is offered).
        std::function<std::shared_ptr<UndoManager>()> windowUndoManager;
        /// Keeps the undo target of a run by its identifier while its undo action may be asked for
        /// (empty: no undo action is offered), and takes it back (none when none is kept).
        std::function<void(const std::string& runID, std::shared_ptr<CleanupUndoTarget> target)> keepUndoTarget;
        std::function<std::shared_ptr<CleanupUndoTarget>(const std::string& runID)> takeUndoTarget;
    };
    void setNeighbours(Neighbours neighbours) { neighbours_ = std::move(neighbours); }

    const std::optional<CleanupReview>& review() const { return review_; }
    void setReview(std::optional<CleanupReview> value) {
        assign<false>(Property::review, review_, std::move(value), &CleanupFeature::reviewChanged);
    }
    template <class F>
    void mutateReview(F&& change) {
        mutate(Property::review, review_, std::forward<F>(change), &CleanupFeature::reviewChanged);
    }
    const std::optional<cleanup::CleanupProgress>& cleanupProgress() const { return cleanupProgress_; }
    void setCleanupProgress(std::optional<cleanup::CleanupProgress> value) {
        assign<true>(Property::cleanupProgress, cleanupProgress_, std::move(value),
                     &CleanupFeature::cleanupProgressChanged);
    }
    template <class F>
    void mutateCleanupProgress(F&& change) {
        mutate(Property::cleanupProgress, cleanupProgress_, std::forward<F>(change),
               &CleanupFeature::cleanupProgressChanged);
    }
    const bool& isPuttingBack() const { return isPuttingBack_; }
    void setIsPuttingBack(bool value) {
        assign<true>(Property::isPuttingBack, isPuttingBack_, std::move(value), &CleanupFeature::isPuttingBackChanged);
    }
    template <class F>
    void mutateIsPuttingBack(F&& change) {
        mutate(Property::isPuttingBack, isPuttingBack_, std::forward<F>(change), &CleanupFeature::isPuttingBackChanged);
    }
    const bool& isEmptyingTrash() const { return isEmptyingTrash_; }
    void setIsEmptyingTrash(bool value) {
        assign<true>(Property::isEmptyingTrash, isEmptyingTrash_, std::move(value),
                     &CleanupFeature::isEmptyingTrashChanged);
    }
    template <class F>
    void mutateIsEmptyingTrash(F&& change) {
        mutate(Property::isEmptyingTrash, isEmptyingTrash_, std::forward<F>(change),
               &CleanupFeature::isEmptyingTrashChanged);
    }
    const std::set<std::string>& quittingApps() const { return quittingApps_; }
    void setQuittingApps(std::set<std::string> value) {
        assign<true>(Property::quittingApps, quittingApps_, std::move(value), &CleanupFeature::quittingAppsChanged);
    }
    template <class F>
    void mutateQuittingApps(F&& change) {
        mutate(Property::quittingApps, quittingApps_, std::forward<F>(change), &CleanupFeature::quittingAppsChanged);
    }
    const std::optional<TrashSummary>& trashSummary() const { return trashSummary_; }
    void setTrashSummary(std::optional<TrashSummary> value) {
        assign<true>(Property::trashSummary, trashSummary_, std::move(value), &CleanupFeature::trashSummaryChanged);
    }
    template <class F>
    void mutateTrashSummary(F&& change) {
        mutate(Property::trashSummary, trashSummary_, std::forward<F>(change), &CleanupFeature::trashSummaryChanged);
    }
    const bool& showsEmptyTrashConfirmation() const { return showsEmptyTrashConfirmation_; }
    void setShowsEmptyTrashConfirmation(bool value) {
        assign<true>(Property::showsEmptyTrashConfirmation, showsEmptyTrashConfirmation_, std::move(value),
                     &CleanupFeature::showsEmptyTrashConfirmationChanged);
    }
    template <class F>
    void mutateShowsEmptyTrashConfirmation(F&& change) {
        mutate(Property::showsEmptyTrashConfirmation, showsEmptyTrashConfirmation_, std::forward<F>(change),
               &CleanupFeature::showsEmptyTrashConfirmationChanged);
    }
    const std::optional<cleanup::UserTrash::EmptyResult>& emptyTrashResult() const { return emptyTrashResult_; }
    void setEmptyTrashResult(std::optional<cleanup::UserTrash::EmptyResult> value) {
        assign<true>(Property::emptyTrashResult, emptyTrashResult_, std::move(value),
                     &CleanupFeature::emptyTrashResultChanged);
    }
    template <class F>
    void mutateEmptyTrashResult(F&& change) {
        mutate(Property::emptyTrashResult, emptyTrashResult_, std::forward<F>(change),
               &CleanupFeature::emptyTrashResultChanged);
    }
    const std::vector<HistoryRun>& history() const { return history_; }
    void setHistory(std::vector<HistoryRun> value) {
        assign<false>(Property::history, history_, std::move(value), &CleanupFeature::historyChanged);
    }
    template <class F>
    void mutateHistory(F&& change) {
        mutate(Property::history, history_, std::forward<F>(change), &CleanupFeature::historyChanged);
    }
    const std::set<std::string>& runningApps() const { return runningApps_; }
    void setRunningApps(std::set<std::string> value) {
        assign<true>(Property::runningApps, runningApps_, std::move(value), &CleanupFeature::runningAppsChanged);
    }
    template <class F>
    void mutateRunningApps(F&& change) {
        mutate(Property::runningApps, runningApps_, std::forward<F>(change), &CleanupFeature::runningAppsChanged);
    }
    using Done = std::function<void()>;

    /// "<support folder>/Cleanups".
    std::string journalFolder() const;
    /// Reads the Trash folders and the history in the background and stores the summary.
    void refreshTrashSummary(const AppPlaces& places, Done done = {});
    void startTrashSummaryRefresh();
    bool canEmptyTrash() const;
    /// Starts emptying the Trash when allowed.
    void emptyTrash();
    /// `counted`, when given, is what the confirmation counted: only those items are erased.
    void runEmptyTrash(bool needsAdministrator, const AppPlaces& places, const std::string& source, Done done = {},
                       std::optional<std::vector<std::string>> counted = std::nullopt);
    /// Reloads `history` in the background.
    void reloadCleanupHistory(Done done = {});
    /// Settles the moves that interrupted runs left without an outcome; `done` on the main thread.
    /// The items it finds in the Trash are kept for relocateRecoveredMoves.
    void settleInterruptedCleanups(Done done = {});
    /// Moves the items that settling found in the Trash out of their old places in the scan (the
    /// scan reloaded from disk was saved before they moved), once; nothing without a document.
    void relocateRecoveredMoves(Done done = {});
    /// "Chosen by you" for "chosen", else the rule's title, else the identifier.
    std::string ruleTitle(const std::string& ruleID) const;

    /// "Clean Up…" for an item removed by its tool's command, else "Move to Trash…".
    std::string cleanupActionTitle(std::int64_t item) const;
    /// Why a review cannot open now, none when it can (no document, a review open, busy, the scan
    /// being updated, the Trash being emptied, a put back or an item-sheet move running).
    bool canBeginCleanupReview() const;
    /// Opens a review of the items, parts and tool actions and checks it in the background; bad or
    /// empty requests and refused ones change nothing.
    /// `notes` are what the review shows beside the rows with those keys.
    void beginCleanupReview(std::vector<std::int64_t> items, std::vector<cleanup::CleanupPart> parts = {},
                            std::vector<dev_data::ToolAction> tools = {},
                            std::map<std::string, std::string> notes = {});
    /// Closes the review unless it runs (closing while it is checked cancels the check).
    void closeCleanupReview();
    void cancelCleanupReview() { closeCleanupReview(); }
    /// Runs the ready review (asking for the administrator first when items need the helper).
    void confirmCleanup();
    /// Asks the running cleanup to stop; it finishes with what it did.
    void stopCleanup();
    /// The stop source of the run that runs or ran last (none before the first run), which Stop
    /// asks to stop; a run's worker sets it, a test may hand one over in place of a run.
    const std::optional<std::stop_source>& cleanupTask() const { return cleanupTask_; }
    void setCleanupTask(std::optional<std::stop_source> task) { cleanupTask_ = std::move(task); }
    /// Asks the running cleanup and the running applications' refresh to stop (the model's end).
    void stopWork();
    /// The engine's environment of a run for the running applications given.
    cleanup::CleanupEnvironment makeCleanupEnvironment(const std::set<std::string>& running) const;
    /// Stores a progress value of the run of the review `reviewID`; others are dropped.
    void applyCleanupProgress(const cleanup::CleanupProgress& progress, const std::string& reviewID);
    /// Asks the applications with the identifier to quit; none does nothing.
    void quitApps(const std::optional<std::string>& bundleID);
    /// Records that an application was asked to quit elsewhere (an uninstall), so that it is shown
    /// quitting until it ends.
    void noteQuitting(const std::string& bundleID) {
        mutateQuittingApps([&](std::set<std::string>& apps) { apps.insert(bundleID); });
    }

    /// What a put back answers: refused (something else moves, a put back runs, the Trash is being
    /// emptied, a review waits) or one result per item.
    struct PutBackAnswer {
        bool refused = true;
        std::vector<cleanup::PutBack::Result> results;
    };
    /// Puts a run's trashed items back, after the scan updates in progress; `answer` on the main thread.
    void putBackRun(std::vector<cleanup::TrashedItem> items, std::string runID,
                    std::function<void(PutBackAnswer)> answer = {});
    /// Puts back the run the finished review shows and stores the results in the review.
    void putBackReview();
    /// Offers the put back of a finished run that moved items into the Trash as the window's undo
    /// action named `actionName`; the action goes when the run is put back. A run that moved
    /// nothing offers none.
    void offerPutBackUndo(const cleanup::CleanupReport& report, const std::string& actionName);
    /// Something is moving to the Trash: a cleanup or uninstall run, an item-sheet move.
    bool isMovingItems() const;
    /// A cleanup review (or else an uninstall review) waits to be checked or confirmed.
    bool hasPendingReview() const;

    /// Reads the running applications again; an application that stopped re-checks the review.
    void refreshRunningApps();
    /// Refreshes the running applications now and each second on the clock (changes only).
    void startObservingApps();
    /// Checks again the steps of the ready review that waited for applications that stopped.
    void recheckReview(const std::set<std::string>& stopped);

    /// The cleanup flow's own state (the run's worker, the apps timer).
    struct CleanupFlow;

Q_SIGNALS:
    /// Items moved (a run, a put back, a move of an interrupted run): the scan follows them
    /// through its edit gate while its document is still the one of `revision` (none: it does not),
    /// then `then` runs. The shell connects it to `ScanFeature::relocateMovedItems`.
    void itemsMoved(const cleanup::CleanupReport& report, const std::vector<cleanup::CleanupStep>& steps,
                    std::optional<std::int64_t> revision, std::function<void()> then);
    /// An edit of the scan's tree, let in by the scan's edit gate against the document current then
    /// (`ScanFeature::editScan`, which the shell connects it to), then `then`.
    void scanEditRequested(app::CleanupFeature::RelocationBuilder build, std::function<void()> then);
    /// A run or a put back ran a tool's own command (the hubs' tool rows change then).
    void toolCommandsRan();
    /// An application went to the Trash or came back from it (the Applications page reads them again).
    void applicationsMoved();
    void reviewChanged();
    void cleanupProgressChanged();
    void isPuttingBackChanged();
    void isEmptyingTrashChanged();
    void quittingAppsChanged();
    void trashSummaryChanged();
    void showsEmptyTrashConfirmationChanged();
    void emptyTrashResultChanged();
    void historyChanged();
    void runningAppsChanged();

private:
    FeatureServices& services_;
    const CleanupEnvironment& environment_;
    const ScanFeature& scan_;
    const HelperFeature& helper_;
    Neighbours neighbours_;
    platform::Logger log_;
    std::optional<std::stop_source> cleanupTask_;
    /// The running applications' refreshes, stopped with the feature's work.
    std::vector<std::stop_source> workspaceTasks_;
    bool sheetMovesItem() const { return neighbours_.sheetMovesItem && neighbours_.sheetMovesItem(); }
    CleanupFlow& cleanupFlow();
    std::shared_ptr<CleanupFlow> cleanupFlow_;
    /// Whether the helper is there and enabled, so that items may move with an administrator's rights.
    bool helperEnabled() const;
    void whenScanIsFree(std::function<void()> work);
    void rescanFormerFolders(scanner::ScanOptions options, std::vector<std::string> folders, Done done);
    void applyRunningApps(std::set<std::string> now);
    void refreshSpaceReport(Done done);
    void requestAdministratorRight(std::function<void(bool granted)> answer);
    std::shared_ptr<UndoManager> windowUndoManager() const;
    void runCleanup();
    void finishCleanup(cleanup::CleanupReport report, std::vector<cleanup::CleanupStep> steps, std::string reviewID,
                       std::int64_t revision);
    void putBackNow(std::vector<cleanup::TrashedItem> items, std::string runID,
                    std::function<void(PutBackAnswer)> answer);
    /// Items an interrupted run had moved, found in the Trash at launch, not yet taken out of the scan.
    std::vector<cleanup::TrashedItem> recoveredMoves_;
    std::optional<CleanupReview> review_;
    std::optional<cleanup::CleanupProgress> cleanupProgress_;
    bool isPuttingBack_{false};
    bool isEmptyingTrash_{false};
    std::set<std::string> quittingApps_;
    std::optional<TrashSummary> trashSummary_;
    bool showsEmptyTrashConfirmation_{false};
    std::optional<cleanup::UserTrash::EmptyResult> emptyTrashResult_;
    std::vector<HistoryRun> history_;
    std::set<std::string> runningApps_;
};

/// The cleanup services' part of the program's environment: the available space of "/" (statvfs),
/// the space report loader and the journal source ("Pardle <version>").
void fillCleanupServices(CoreEnvironment& environment);
/// The cleanup flow's part of the program's environment: the running applications from the
/// system, the engine's runner, and the map tools' seams (removable item, title, review) routed to
/// the model's own operations.
void fillCleanupFlow(CleanupEnvironment& cleanup);

/// Offers the put back of a finished run that moved items into the Trash as the window's undo
/// action named `actionName` (a cleanup's, an uninstall's, an item sheet's move); the action goes
/// when the run is put back. A run that moved nothing offers none (`CleanupFeature::offerPutBackUndo`).
void registerPutBackUndo(CleanupFeature& cleanup, const cleanup::CleanupReport& report, const std::string& actionName);

}  // namespace app
