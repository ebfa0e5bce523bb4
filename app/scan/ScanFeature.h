#pragma once
// The scan and document feature of the model: the activity, the live scan, the document, the meter,
// the space report, the changes, the mounted volumes, the scan update and the tables; scanning,
// stopping, rescanning a folder and the places to scan; and keeping the scan in step after moves:
// the edit gate, relocations, adopting an edited scan and saving it as the last scan.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "app/core/EditedTree.h"
#include "app/core/ModelTypes.h"
#include "app/core/ObservedModel.h"
#include "app/core/ScanDocument.h"
#include "app/core/SnapshotStore.h"
#include "app/core/SpaceMeter.h"
#include "app/scan/ScanEnvironment.h"
#include "platform/Logger.h"
#include "rules/RuleCatalog.h"
#include "scanner/DiskScanner.h"
#include "scanner/change-journal/ChangeJournal.h"
#include "space-accounting/SpaceReport.h"
#include "support/Result.h"

namespace cleanup {
struct CleanupReport;
struct CleanupStep;
}  // namespace cleanup

namespace app {

class FeatureServices;

// The observed properties of the scan feature's model, in declaration order, numbered from 100 (see
// ObservedModel.h).
// clang-format off
#define PARDLE_SCAN_PROPERTIES(PROPERTY) \
    PROPERTY(activity) \
    PROPERTY(live) \
    PROPERTY(document) \
    PROPERTY(meter) \
    PROPERTY(spaceReport) \
    PROPERTY(changes) \
    PROPERTY(externalVolumes) \
    PROPERTY(isUpdatingScan) \
    PROPERTY(tables)
// clang-format on

class ScanFeature final : public ObservedModel {
    Q_OBJECT
    PARDLE_OBSERVED_PROPERTIES(PARDLE_SCAN_PROPERTIES, 100)

public:
    /// The feature takes the application's services (the lanes, the clock, the places, the log,
    /// the revision numbers) and its own environment; the rest it asks of its `Neighbours`.
    ScanFeature(FeatureServices& services, const ScanEnvironment& environment);
    /// What the feature takes from its surroundings.
    const ScanEnvironment& environment() const { return environment_; }
    /// The application's services the feature was made with (`ScanAsync.h` works on their lanes).
    FeatureServices& services() const { return services_; }

    /// What the scan asks of the features beside it and of the shell. The shell fills it
    /// (`app/shell/FeatureWiring.cpp`); a question left empty reads as nothing held, the allocated
    /// sizes, access granted, no matcher built (and none to build) and nowhere to keep the scan.
    struct Neighbours {
        /// Whether another feature holds the scan still (a cleanup or an uninstall review open):
        /// no scan and no folder rescan starts then.
        std::function<bool()> holdsScan;
        /// The sizes the map shows (the announcement of a finished scan, the edited scan's tables).
        std::function<node_model::SizeMode()> sizeMode;
        /// Whether the program may read the home's protected folders (else the scan skips them).
        std::function<bool()> hasFullDiskAccess;
        /// The rules matcher the shell built, none before (the live map's colours, every new
        /// document's matches).
        std::function<const rules::RuleMatcher*()> matcher;
        /// Builds the rules matcher when none is built yet; `next` gets the failure, if any, on the
        /// main thread. Empty: nothing is built and `next` runs at once.
        std::function<void(std::function<void(std::optional<std::string> failure)> next)> buildMatcher;
        /// Where the scan is kept for the next launch ("last.scan"); none: the scan is not kept.
        std::function<const SnapshotStore*()> store;
    };
    void setNeighbours(Neighbours neighbours) { neighbours_ = std::move(neighbours); }
    /// The rules matcher the shell built (`Neighbours::matcher`), none before.
    const rules::RuleMatcher* matcher() const { return neighbours_.matcher ? neighbours_.matcher() : nullptr; }

    const Activity& activity() const { return activity_; }
    void setActivity(Activity value) {
        assign<true>(Property::activity, activity_, std::move(value), &ScanFeature::activityChanged);
    }
    template <class F>
    void mutateActivity(F&& change) {
        mutate(Property::activity, activity_, std::forward<F>(change), &ScanFeature::activityChanged);
    }
    const std::optional<LiveScan>& live() const { return live_; }
    void setLive(std::optional<LiveScan> value) {
        assign<false>(Property::live, live_, std::move(value), &ScanFeature::liveChanged);
    }
    template <class F>
    void mutateLive(F&& change) {
        mutate(Property::live, live_, std::forward<F>(change), &ScanFeature::liveChanged);
    }
    const std::shared_ptr<const ScanDocument>& document() const { return document_; }
    void setDocument(std::shared_ptr<const ScanDocument> value) {
        assign<false>(Property::document, document_, std::move(value), &ScanFeature::documentChanged);
    }
    template <class F>
    void mutateDocument(F&& change) {
        mutate(Property::document, document_, std::forward<F>(change), &ScanFeature::documentChanged);
    }
    /// The folders the current scan could not read (none without a document).
    std::int64_t problemCount() const;
    const std::optional<SpaceMeter>& meter() const { return meter_; }
    void setMeter(std::optional<SpaceMeter> value) {
        assign<false>(Property::meter, meter_, std::move(value), &ScanFeature::meterChanged);
    }
    template <class F>
    void mutateMeter(F&& change) {
        mutate(Property::meter, meter_, std::forward<F>(change), &ScanFeature::meterChanged);
    }
    const std::optional<space_accounting::SpaceReport>& spaceReport() const { return spaceReport_; }
    void setSpaceReport(std::optional<space_accounting::SpaceReport> value) {
        assign<true>(Property::spaceReport, spaceReport_, std::move(value), &ScanFeature::spaceReportChanged);
    }
    template <class F>
    void mutateSpaceReport(F&& change) {
        mutate(Property::spaceReport, spaceReport_, std::forward<F>(change), &ScanFeature::spaceReportChanged);
    }
    /// Numbers a new read of the space report; it is the newest until the next one starts.
    std::uint64_t beginSpaceReportRead() { return ++spaceReportReads_; }
    /// Whether no read started after this one.
    bool isNewestSpaceReportRead(std::uint64_t read) const { return read == spaceReportReads_; }

    const Changes& changes() const { return changes_; }
    void setChanges(Changes value) {
        assign<true>(Property::changes, changes_, std::move(value), &ScanFeature::changesChanged);
    }
    template <class F>
    void mutateChanges(F&& change) {
        mutate(Property::changes, changes_, std::forward<F>(change), &ScanFeature::changesChanged);
    }
    const std::vector<ScanLocation>& externalVolumes() const { return externalVolumes_; }
    void setExternalVolumes(std::vector<ScanLocation> value) {
        assign<true>(Property::externalVolumes, externalVolumes_, std::move(value),
                     &ScanFeature::externalVolumesChanged);
    }
    template <class F>
    void mutateExternalVolumes(F&& change) {
        mutate(Property::externalVolumes, externalVolumes_, std::forward<F>(change),
               &ScanFeature::externalVolumesChanged);
    }
    const bool& isUpdatingScan() const { return isUpdatingScan_; }
    void setIsUpdatingScan(bool value) {
        assign<true>(Property::isUpdatingScan, isUpdatingScan_, std::move(value), &ScanFeature::isUpdatingScanChanged);
    }
    template <class F>
    void mutateIsUpdatingScan(F&& change) {
        mutate(Property::isUpdatingScan, isUpdatingScan_, std::forward<F>(change), &ScanFeature::isUpdatingScanChanged);
    }
    const BreakdownTables& tables() const { return tables_; }
    void setTables(BreakdownTables value) {
        assign<false>(Property::tables, tables_, std::move(value), &ScanFeature::tablesChanged);
    }
    template <class F>
    void mutateTables(F&& change) {
        mutate(Property::tables, tables_, std::forward<F>(change), &ScanFeature::tablesChanged);
    }

    // ---- scanning and the places to scan ----

    /// Starts a scan of the folder unless a scan may not start now (`canScan`).
    void scan(const std::string& path);
    /// Stops the running scan and the running folder rescan; a stop before the scanner session
    /// exists is honoured as soon as it does.
    void stopScan();
    /// Whether Stop applies: a scan is walking or a folder is being rescanned.
    bool canStopScan() const;
    /// The number of bytes a scan of the path is expected to find: only for "/" with a meter,
    /// capacity less the free segment, when at least 1.
    std::optional<std::int64_t> expectedScanBytes(const std::string& path) const;
    /// Whether a new scan may start now: idle, no scan update, and no other feature holds the scan
    /// (`Neighbours::holdsScan`).
    bool canScan() const;
    /// The analysis item of a node when it may be removed now (idle, the node in the document, its
    /// item removable).
    std::optional<std::int64_t> removableMatch(NodeID node) const;
    /// Whether the node of the current document can be rescanned now.
    bool canRescanFolder(NodeID node) const;
    /// Rescans the folder and adopts the spliced scan, when `canRescanFolder` allows it.
    void rescanFolder(NodeID node);

    /// The picker's list: the base list, and the folder being shown when it is none of them.
    std::vector<ScanLocation> scanLocations() const;
    /// The system disk, the home folder and (without a fixture root) the mounted volumes.
    std::vector<ScanLocation> baseScanLocations() const;
    /// The live scan's path, else the document's root path, else the scan root.
    std::string currentScanPath() const;
    /// Refreshes the mounted volumes now and after every change of the mount table.
    void watchMountedVolumes();
    /// Reads the mounted volumes off the main thread and stores the newest answer.
    void refreshExternalVolumes();
    /// The scanner's options for this model's places.
    scanner::ScanOptions scanOptions() const;
    /// Ends what runs for the scan: the mount table's watch, the folder rescan, the scanner session
    /// and its progress passes (when the model goes).
    void stopWork();

    // ---- keeping the scan in step after moves ----

    using Done = std::function<void()>;
    /// Makes relocations from the document current when the edit's turn comes.
    using RelocationBuilder = std::function<node_model::NodeRelocations(const ScanDocument&)>;

    /// The relocations of a finished run (moved items, re-measured command folders), applied through
    /// the edit gate.
    void relocateMovedItems(const cleanup::CleanupReport& report, const std::vector<cleanup::CleanupStep>& steps,
                            Done done = {});
    /// The one way tree edits enter: waits (on the model's change signal) until nothing holds
    /// `isUpdatingScan`, holds it while the edit's relocations are built and applied, then releases
    /// it and runs `done`. Edits run one after another in the order they came.
    void editScan(RelocationBuilder build, Done done = {});
    /// Applies the relocations to the current scan and adopts the result; nothing without a
    /// document or relocations.
    void applyRelocations(node_model::NodeRelocations relocations, Done done = {});
    /// Makes and installs the document of an edited scan, carries focus and selections over, and
    /// saves the scan; dropped when the document changed meanwhile.
    void adoptUpdatedScan(std::shared_ptr<node_model::DiskScan> scan, node_model::NodeIDMap map,
                          std::shared_ptr<const ScanDocument> old, std::set<NodeID> moved, Done done = {});
    /// Rescans a folder of the current document holding `isUpdatingScan`, adopts what it finds (a
    /// failed rescan adopts nothing), then releases the hold and runs `done`. For a caller that found
    /// the gate free and has the environment's rescan.
    void rescanFolderHeld(NodeID node, const scanner::ScanOptions& options, Done done);
    /// Saves the document's scan as "last.scan" in the background, in revision order: a revision
    /// older than the last saved one is skipped. A failure is logged and reported.
    void saveUpdatedScan(std::shared_ptr<const ScanDocument> document);

Q_SIGNALS:
    /// A scan was analysed into a new document: the shell makes it current (the scan's document,
    /// the map tools', the hubs' and the tables' state for it, focus and selections reset).
    void documentMade(std::shared_ptr<const ScanDocument> document);
    /// An edited scan (items moved, a folder rescanned) was analysed into a document with its
    /// tables: the shell makes it current and carries focus and selections over from the old tree.
    void documentEdited(std::shared_ptr<const ScanDocument> document, app::BreakdownTables tables,
                        const app::EditedTree& edited);
    /// The space report was read again after a scan: the shell rebuilds the meter and the tables.
    void meterUpdateRequested();
    /// A scan is about to start: whether the program may read the home's protected folders is read
    /// again first (`Neighbours::hasFullDiskAccess` answers with it).
    void accessRefreshRequested();
    /// A scan or a folder rescan failed for a reason the user is shown.
    void alertRaised(app::AppAlert alert);
    /// How a write of "last.scan" went: a failure's reason, or none when it was written.
    void scanSaved(std::optional<std::string> failure);
    /// A scan ended in a document, which is current now, with the space report read after it (the
    /// shell records a scan of the scan root in the space history).
    void scanCompleted(std::shared_ptr<const ScanDocument> document);
    void activityChanged();
    void liveChanged();
    void documentChanged();
    void meterChanged();
    void spaceReportChanged();
    void changesChanged();
    void externalVolumesChanged();
    void isUpdatingScanChanged();
    void tablesChanged();

private:
    std::uint64_t spaceReportReads_ = 0;
    FeatureServices& services_;
    const ScanEnvironment& environment_;
    Neighbours neighbours_;
    /// The log of the saves of an updated scan (those follow a cleanup's moves).
    platform::Logger saveLog_;

    bool heldElsewhere() const { return neighbours_.holdsScan && neighbours_.holdsScan(); }
    node_model::SizeMode shownSizeMode() const {
        return neighbours_.sizeMode ? neighbours_.sizeMode() : node_model::SizeMode::allocated;
    }
    bool hasFullDiskAccess() const { return !neighbours_.hasFullDiskAccess || neighbours_.hasFullDiskAccess(); }

    void runScan(const std::string& path);
    void scanWithMatcher(const std::string& path);
    void scanFinished(const std::string& path, scanner::ScanOutcome outcome);
    void scanFailed(const std::string& description, const std::optional<scanner::ScanError>& error);
    void startProgressTask(std::shared_ptr<scanner::ScanSession> session);
    void stopProgressTask();
    void tearDownScan();
    void reportScanFinished(const ScanDocument& document, const std::string& path);
    bool cancelRequested_ = false;
    std::shared_ptr<scanner::ScanSession> session_;
    std::shared_ptr<std::stop_source> progressStop_;
    std::optional<std::stop_source> rescanStop_;
    std::uint64_t volumeRequests_ = 0;
    std::function<void()> stopMountWatch_;

    struct PendingEdit {
        RelocationBuilder build;
        Done done;
    };
    /// Edits waiting for the gate, in arrival order.
    std::deque<PendingEdit> pendingEdits_;
    bool gateConnected_ = false;
    /// Saves of "last.scan": the newest revision written, shared with the background saves.
    struct SaveOrder {
        std::mutex mutex;
        std::int64_t lastSaved = 0;
    };
    std::shared_ptr<SaveOrder> saves_ = std::make_shared<SaveOrder>();

    Activity activity_{Activity::idle};
    std::optional<LiveScan> live_;
    std::shared_ptr<const ScanDocument> document_;
    std::optional<SpaceMeter> meter_;
    std::optional<space_accounting::SpaceReport> spaceReport_;
    Changes changes_{Changes::none()};
    std::vector<ScanLocation> externalVolumes_;
    bool isUpdatingScan_{false};
    BreakdownTables tables_;
};

}  // namespace app
