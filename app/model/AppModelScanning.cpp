// Scanning a folder into the current document, stopping it, and rescanning one folder of the
// current scan. A scan is stopped only through its scanner session; a stop that arrives before the
// session exists is kept and honoured as soon as it does. A folder rescan keeps its own stop
// source, so Stop ends it too.

#include <cmath>

#include "app/model/AppModel.h"
#include "app/model/ApplicationsFeature.h"
#include "app/model/Labels.h"
#include "app/model/LiveScanMap.h"
#include "app/model/ModelAsync.h"
#include "app/model/SpaceHistoryFeature.h"
#include "app/model/UsageStatistics.h"
#include "crash-reports/CrashReporting.h"
#include "platform/ProcessResources.h"
#include "scanner/FullDiskAccessProbe.h"

namespace app {

using platform::privateValue;

namespace {
constexpr double progressInterval = 0.25;
constexpr int passesPerTree = 4;
}  // namespace

bool AppModel::canScan() const {
    return scan_->activity_ == Activity::idle && !cleanup_->review_ && !applications().uninstallReview() &&
           !scan_->isUpdatingScan_;
}

bool AppModel::canStopScan() const {
    return scan_->activity_ == Activity::scanning || scan_->isUpdatingScan_;
}

scanner::ScanOptions AppModel::scanOptions() const {
    scanner::ScanOptions options;
    options.tracksFreeable = false;
    options.threadCount = std::nullopt;
    options.allowsNetworkVolumes = false;
    options.countsClonesOnce = true;
    if (settings_->access_ != FullDiskAccessStatus::granted)
        options.skippedFolders = scanner::FullDiskAccessProbe::protectedFolders(environment_.places.context.home());
    return options;
}

std::optional<std::int64_t> AppModel::expectedScanBytes(const std::string& path) const {
    if (path != "/" || !scan_->meter_) return std::nullopt;
    std::int64_t bytes = scan_->meter_->capacity;
    if (auto free = scan_->meter_->bytes(SpaceMeter::Kind::free)) bytes -= *free;
    // Blocks the file system keeps back hold no files the scan could find.
    bytes -= scan_->meter_->reservedBySystem;
    if (bytes < 1) return std::nullopt;
    return bytes;
}

void AppModel::scan(const std::string& path) {
    if (!canScan()) return;
    runScan(path);
}

void AppModel::runScan(const std::string& path) {
    scan_->setActivity(Activity::scanning);
    cancelRequested_ = false;
    const std::int64_t revision = nextRevision();
    scan_->setLive(LiveScan{path, std::nullopt, nullptr, revision, expectedScanBytes(path), nullptr});
    buildMatcher([this, path](std::optional<std::string> failure) {
        if (failure) {
            scanFailed(*failure, std::nullopt);
            return;
        }
        scanWithMatcher(path);
    });
}

void AppModel::scanWithMatcher(const std::string& path) {
    if (cancelRequested_) {
        scanFailed("cancelled", scanner::ScanError::cancelled());
        return;
    }
    settings_->refreshAccess();
    const auto options = scanOptions();
    auto startScan = environment_.scan.startScan;
    using Started = support::Result<std::shared_ptr<scanner::ScanSession>, scanner::ScanError>;
    inBackground(
        this,
        [startScan, path, options]() -> Started {
            if (!startScan) return support::unexpected(scanner::ScanError::cannotOpen({"scan", path, ENOSYS}));
            return startScan(path, options);
        },
        [this, path](Started started) {
            if (!started) {
                scanFailed(started.error().message(), started.error());
                return;
            }
            session_ = *started;
            if (cancelRequested_) session_->cancel();
            startProgressTask(session_);
            QPointer<AppModel> self(this);
            auto main = environment_.mainExecutor;
            auto deliver = [self, main, path](scanner::ScanOutcome outcome) {
                main->post([self, path, finished = std::move(outcome)]() mutable {
                    if (self) self->scanFinished(path, std::move(finished));
                });
            };
            // The session hands the tree over rather than keeping it: the model holds the only
            // copy. A scan that finished meanwhile is copied from the session's result, on the
            // thread that reads it, and only moved on the main thread.
            if (!session_->handOver(deliver))
                session_->result().then(
                    [deliver](const scanner::ScanOutcome& outcome) mutable { deliver(scanner::ScanOutcome(outcome)); });
        });
}

void AppModel::scanFinished(const std::string& path, scanner::ScanOutcome outcome) {
    if (!outcome) {
        scanFailed(outcome.error().message(), outcome.error());
        return;
    }
    // A folder whose own contents could not be read gives nothing to show: it fails as a folder that
    // could not be opened, and the current document stays.
    for (const auto& issue : outcome->info.issues) {
        if (issue.node != NodeID::root || issue.reason != node_model::ScanIssue::Reason::permissionDenied) continue;
        const auto error = scanner::ScanError::cannotOpen({"open", path, issue.errorCode.value_or(EACCES)});
        scanFailed(error.message(), error);
        return;
    }
    stopProgressTask();
    // The walk is over: its workers' buffers are freed before the analysis needs room.
    session_.reset();
    logger_.info("Scanned {} items in {:.1f} s", outcome->info.counts.entries, outcome->info.duration);
    scan_->setActivity(Activity::analyzing);
    buildDocument(this, std::move(*outcome), [this, path](std::shared_ptr<const ScanDocument> document) {
        installDocument(document, true);
        // The map shows the document now: the live map of the walk is done with.
        scan_->setLive(std::nullopt);
        reportScanFinished(*document, path);
        scan_->setChanges(Changes::none());
        readSpaceReport(this, [this, document](std::optional<space_accounting::SpaceReport> report) {
            scan_->setSpaceReport(std::move(report));
            updateMeter();
            if (environment_.spaceHistory.recordScanInHistory && !environment_.isRunningTests &&
                document->scan.info.rootPath == environment_.places.scanRoot)
                environment_.spaceHistory.recordScanInHistory(*this, document, scan_->spaceReport_);
            const auto store = store_;
            inLane(
                this, Lane::saving,
                [store, document] {
                    auto saved = store.save(document->scan);
                    // The scan is shown and saved: what the walk, the analysis and the document it
                    // replaced freed goes back to the system.
                    platform::releaseFreeMemory();
                    return saved;
                },
                [this](support::Result<void, SnapshotStoreError> saved) {
                    if (!saved) {
                        logger_.error("Couldn't save the scan: {}", saved.error().description());
                        crash_reports::reportAppError("Couldn't save the scan", saved.error().description());
                        noteWrite(Kept::scan, saved.error().description());
                    } else {
                        noteWrite(Kept::scan, std::nullopt);
                    }
                    tearDownScan();
                });
        });
    });
}

void AppModel::scanFailed(const std::string& description, const std::optional<scanner::ScanError>& error) {
    if (error && error->kind == scanner::ScanError::Case::cancelled) {
        logger_.info("Scan cancelled");
    } else {
        logger_.error("Scan failed: {}", privateValue(description));
        crash_reports::reportAppError("Scan failed", description);
        setAlert(error ? AppAlert::scanFailure(*error) : AppAlert::scanFailureOther());
    }
    tearDownScan();
}

void AppModel::startProgressTask(std::shared_ptr<scanner::ScanSession> session) {
    stopProgressTask();
    auto stop = std::make_shared<std::stop_source>();
    progressStop_ = stop;
    QPointer<AppModel> self(this);
    auto main = environment_.mainExecutor;
    // The clock is held weakly: a pending timer of a clock must not keep that clock alive.
    std::weak_ptr<const support::Clock> weakClock = environment_.clock;
    const auto expected = scan_->live_ ? scan_->live_->expectedBytes : std::nullopt;
    auto builder = std::make_shared<LiveMapBuilder>(matcher, static_cast<std::uint64_t>(expected.value_or(0)));
    // Each pass runs on the progress lane and sets a timer on the model's clock for the next one;
    // no thread sleeps between passes. The pending timer holds the next pass, which holds itself
    // only weakly.
    std::weak_ptr<support::Executor> lane = laneExecutor(Lane::progress);
    auto run = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weakRun = run;
    auto passes = std::make_shared<int>(0);  // the passes run one after another
    *run = [self, main, weakClock, session, stop, builder, lane, weakRun, passes] {
        if (stop->stop_requested()) return;
        const int pass = (*passes)++;
        const auto progress = session->progress();
        // Every fourth pass also brings the map of the growing tree, taken under the scanner's
        // lock and coloured here, off the main thread; a session whose walk has not reached its
        // root yet has none to show.
        std::shared_ptr<const LiveScanMap> map;
        if (pass % passesPerTree == 0) {
            auto taken =
                session->withTree([&](const node_model::NodeTable& table) -> std::optional<LiveMapBuilder::Taken> {
                    if (table.count() == 0) return std::nullopt;
                    return builder->take(table);
                });
            if (taken) map = std::make_shared<const LiveScanMap>(LiveMapBuilder::finish(std::move(*taken)));
        }
        main->post([self, stop, progress, map] {
            if (!self || stop->stop_requested() || !self->scan().live_) return;
            const std::int64_t revision = map ? self->nextRevision() : 0;
            self->scan().mutateLive([&](std::optional<LiveScan>& live) {
                live->progress = progress;
                if (map) {
                    live->tree = map->tree;
                    live->map = map;
                    live->revision = revision;
                }
            });
        });
        if (stop->stop_requested()) return;
        auto next = weakRun.lock();
        if (auto clock = weakClock.lock(); next && clock)
            clock->after(support::durationFromSeconds(progressInterval), lane, [next] { (*next)(); });
    };
    if (auto executor = lane.lock()) executor->post([run] { (*run)(); });
}

void AppModel::stopProgressTask() {
    // A pass under way ends at its next check; no later pass starts.
    if (progressStop_) progressStop_->request_stop();
    progressStop_.reset();
}

void AppModel::tearDownScan() {
    stopProgressTask();
    session_.reset();
    cancelRequested_ = false;
    scan_->setLive(std::nullopt);
    if (scan_->activity_ != Activity::idle) scan_->setActivity(Activity::idle);
}

void AppModel::stopScan() {
    if (session_) {
        session_->cancel();
    } else if (scan_->activity_ == Activity::scanning) {
        cancelRequested_ = true;
    }
    if (rescanStop_) rescanStop_->request_stop();
}

void AppModel::reportScanFinished(const ScanDocument& document, const std::string& path) {
    const auto safe = document.analysis.tiers().preselected.value(mapTools_->sizeMode_);
    if (environment_.announce) environment_.announce("Scan finished. " + formatBytes(safe) + " safe to remove.");
    if (environment_.usageStatisticsOn && environment_.usageStatisticsOn() && environment_.sendUsageEvent) {
        const auto& info = document.scan.info;
        support::json::Json properties = support::json::Json::object();
        properties["items"] = info.counts.entries;
        properties["seconds"] = usageSeconds(info.duration);
        properties["whole_disk"] = path == environment_.places.scanRoot;
        properties["full_disk_access"] = settings_->access_ == FullDiskAccessStatus::granted;
        environment_.sendUsageEvent("scan_finished", properties);
    }
}

bool AppModel::canRescanFolder(NodeID node) const {
    if (!scan_->document_) return false;
    const auto& tree = scan_->document_->scan.tree;
    if (node.value >= tree.count()) return false;
    if (tree.kind(node) != node_model::NodeKind::directory) return false;
    return scan_->activity_ == Activity::idle && !cleanup_->review_ && !applications().uninstallReview() &&
           !scan_->isUpdatingScan_;
}

void AppModel::rescanFolder(NodeID node) {
    if (!canRescanFolder(node)) return;
    auto document = scan_->document_;
    const auto options = scanOptions();
    const auto& tree = document->scan.tree;
    const std::string label =
        node == NodeID::root ? document->matcher.context().abbreviate(tree.rootPath()) : tree.name(node);
    scan_->setIsUpdatingScan(true);
    std::stop_source stop;
    rescanStop_ = stop;
    auto rescan = environment_.scan.rescanScannedFolder;
    using Rescanned = support::Result<std::pair<node_model::DiskScan, node_model::NodeIDMap>, scanner::ScanError>;
    inLane(
        this, Lane::rescans,
        [rescan, document, node, options, stop]() -> Rescanned {
            if (stop.stop_requested()) return support::unexpected(scanner::ScanError::cancelled());
            if (!rescan)
                return support::unexpected(
                    scanner::ScanError::cannotOpen({"scan", document->scan.tree.path(node), ENOSYS}));
            return rescan(document->scan, node, options, stop.get_token());
        },
        [this, document, label](Rescanned rescanned) {
            auto finished = [this] {
                rescanStop_.reset();
                scan_->setIsUpdatingScan(false);
            };
            if (!rescanned) {
                const auto& error = rescanned.error();
                if (error.kind != scanner::ScanError::Case::cancelled) {
                    logger_.error("Couldn't rescan a folder: {}", privateValue(error.message()));
                    crash_reports::reportAppError("Couldn't rescan a folder", error.message());
                    setAlert(AppAlert::scanFailure(error));
                }
                finished();
                return;
            }
            QPointer<AppModel> self(this);
            scan_->adoptUpdatedScan(std::make_shared<node_model::DiskScan>(std::move(rescanned->first)),
                                    std::move(rescanned->second), document, {}, [self, label] {
                                        if (!self) return;
                                        if (self->environment_.announce)
                                            self->environment_.announce("Scanned " + label + " again.");
                                        self->rescanStop_.reset();
                                        self->scan().setIsUpdatingScan(false);
                                    });
        });
}

}  // namespace app
