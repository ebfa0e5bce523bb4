// The scan and document feature: scanning a folder into the current document, stopping it, and
// rescanning one folder of the current scan (a scan is stopped only through its scanner session; a
// stop that arrives before the session exists is kept and honoured as soon as it does; a folder
// rescan keeps its own stop source, so Stop ends it too); the places the user can scan (the system
// disk, the home folder, the mounted volumes kept current by a watch on the mount table, and the
// folder being shown; only the newest volume request's answer is stored); and keeping the scan in
// step after moves without scanning again: edits of the tree enter through one gate, the edited
// tree is analysed into a new document, focus and selections follow, and the scan is saved in
// revision order.

#include "app/scan/ScanFeature.h"

#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "app/core/FeatureServices.h"
#include "app/core/Labels.h"
#include "app/core/LiveScanMap.h"
#include "app/core/ModelAsync.h"
#include "app/core/ModelGuard.h"
#include "app/core/UsageStatistics.h"
#include "app/scan/ScanAsync.h"
#include "app/scan/ScanLocations.h"
#include "crash-reports/CrashReporting.h"
#include "platform/ProcessResources.h"
#include "platform/volumes/MountedVolumes.h"
#include "scanner/FullDiskAccessProbe.h"
#include "support/Paths.h"
#include "support/Translation.h"
#include "support/Unicode.h"

namespace app {

namespace {

void run(const ScanFeature::Done& done) {
    if (done) done();
}

}  // namespace

ScanFeature::ScanFeature(FeatureServices& services, const ScanEnvironment& environment)
    : services_(services), environment_(environment), saveLog_(services.environment().identifier(), "cleanup") {}

void ScanFeature::stopWork() {
    if (stopMountWatch_) stopMountWatch_();
    if (rescanStop_) rescanStop_->request_stop();
    if (session_) session_->cancel();
    stopProgressTask();
}

using node_model::NodeRelocation;
using node_model::NodeRelocations;

void ScanFeature::editScan(RelocationBuilder build, Done done) {
    pendingEdits_.push_back({std::move(build), std::move(done)});
    if (!gateConnected_) {
        gateConnected_ = true;
        // Whoever releases isUpdatingScan (an edit, a folder rescan) lets the next edit in.
        connect(this, &ScanFeature::isUpdatingScanChanged, this, [this] {
            if (!isUpdatingScan_) editScan({}, {});
        });
    }
    // An empty builder only pumps the queue.
    if (!pendingEdits_.back().build) pendingEdits_.pop_back();
    if (isUpdatingScan_ || pendingEdits_.empty()) return;
    auto edit = std::move(pendingEdits_.front());
    pendingEdits_.pop_front();
    setIsUpdatingScan(true);
    NodeRelocations relocations;
    if (document_) relocations = edit.build(*document_);
    applyRelocations(std::move(relocations), [this, done = std::move(edit.done)] {
        setIsUpdatingScan(false);
        run(done);
    });
}

namespace {

/// Finds, for each moved entry, the path the item had before the move.
struct MovedPath {
    std::string path;
    std::string trashPath;
};

}  // namespace

void ScanFeature::relocateMovedItems(const cleanup::CleanupReport& report,
                                     const std::vector<cleanup::CleanupStep>& steps, Done done) {
    if (!document_) {
        run(done);
        return;
    }
    // Remember paths, not node numbers: the edit is built against the document current when the
    // gate lets it in, which may be a newer one.
    std::vector<MovedPath> moved;
    // Where each trashed item came from, by its Trash path (the last entry of a path wins).
    std::unordered_map<std::string_view, const std::string*> fromTrashPath;
    fromTrashPath.reserve(report.trashed.size());
    for (const auto& item : report.trashed) fromTrashPath[item.trashPath] = &item.path;
    for (const auto& entry : report.moved) {
        std::optional<std::string> path;
        if (auto found = fromTrashPath.find(entry.trashPath); found != fromTrashPath.end()) path = *found->second;
        if (!path && entry.node.value < document_->scan.tree.count()) path = document_->scan.tree.path(entry.node);
        if (path) moved.push_back({*path, entry.trashPath});
    }
    struct Measured {
        std::string path;
        node_model::NodeSizes sizes;
    };
    std::vector<Measured> measured;
    for (const auto& outcome : report.commands) {
        using cleanup::CleanupProblem;
        if (outcome.problem && *outcome.problem != CleanupProblem::commandFailed &&
            *outcome.problem != CleanupProblem::cancelled)
            continue;
        if (outcome.measured == std::optional<bool>(false)) continue;
        const cleanup::CleanupStep* match = nullptr;
        for (const auto& step : steps) {
            if (step.path != outcome.path) continue;
            static const std::vector<std::string> none;
            const auto* command = std::get_if<cleanup::CleanupStep::Command>(&step.action);
            const auto& argv = command ? command->argv : none;
            auto tail = [](const std::vector<std::string>& v) {
                return v.size() <= 1 ? std::vector<std::string>{} : std::vector<std::string>(v.begin() + 1, v.end());
            };
            if (tail(argv) == tail(outcome.argv)) {
                match = &step;
                break;
            }
        }
        if (!match || !match->measurePath) continue;
        measured.push_back(
            {*match->measurePath, {outcome.bytesAfter, outcome.logicalBytesAfter.value_or(outcome.bytesAfter), 0}});
    }
    if (moved.empty() && measured.empty()) {
        run(done);
        return;
    }
    editScan(
        [moved = std::move(moved), measured = std::move(measured)](const ScanDocument& document) {
            const auto& tree = document.scan.tree;
            NodeRelocations relocations;
            for (const auto& entry : moved) {
                auto node = tree.nodeAtPath(entry.path);
                if (!node) continue;
                auto folder = tree.nodeAtPath(support::deletingLastPathComponent(entry.trashPath));
                relocations[*node] = folder ? NodeRelocation::move(*folder, support::lastPathComponent(entry.trashPath))
                                            : NodeRelocation::remove();
            }
            for (const auto& entry : measured) {
                auto node = tree.nodeAtPath(entry.path);
                if (!node) continue;
                std::error_code error;
                const bool exists = std::filesystem::exists(std::filesystem::symlink_status(entry.path, error));
                relocations[*node] = exists ? NodeRelocation::collapse(entry.sizes) : NodeRelocation::remove();
            }
            return relocations;
        },
        std::move(done));
}

void ScanFeature::applyRelocations(NodeRelocations relocations, Done done) {
    if (!document_ || relocations.empty()) {
        run(done);
        return;
    }
    auto old = document_;
    std::set<NodeID> moved;
    for (const auto& [node, relocation] : relocations)
        if (std::holds_alternative<NodeRelocation::Move>(relocation.value)) moved.insert(node);
    inLane(
        &services_, Lane::relocation,
        [old, relocations = std::move(relocations)] {
            auto [scan, map] = old->scan.applyingRelocations(relocations);
            return std::make_pair(std::make_shared<node_model::DiskScan>(std::move(scan)), std::move(map));
        },
        [this, old, moved = std::move(moved), done = std::move(done)](auto edited) mutable {
            adoptUpdatedScan(std::move(edited.first), std::move(edited.second), old, std::move(moved), std::move(done));
        });
}

void ScanFeature::adoptUpdatedScan(std::shared_ptr<node_model::DiskScan> scan, node_model::NodeIDMap map,
                                   std::shared_ptr<const ScanDocument> old, std::set<NodeID> moved, Done done) {
    if (!old) {
        run(done);
        return;
    }
    const std::int64_t revision = services_.nextRevision();
    const auto now = services_.environment().clock->now();
    auto paint = environment().paint;
    inLane(
        &services_, Lane::relocation,
        [scan = std::move(scan), old, revision, now, paint]() mutable {
            return std::make_shared<const ScanDocument>(
                ScanDocument::make(std::move(*scan), old->matcher, revision, now, paint));
        },
        [this, map = std::move(map), old, moved = std::move(moved),
         done = std::move(done)](std::shared_ptr<const ScanDocument> document) mutable {
            const auto mode = shownSizeMode();
            auto meter = meter_;
            auto builder = environment().breakdownTables;
            inLane(
                &services_, Lane::tables,
                [document, mode, meter, builder] {
                    return builder ? builder(*document, mode, meter ? &*meter : nullptr) : BreakdownTables{};
                },
                [this, document, map = std::move(map), old, moved = std::move(moved),
                 done = std::move(done)](BreakdownTables tables) mutable {
                    if (!document_ || document_->revision != old->revision) {
                        run(done);
                        return;
                    }
                    auto previous = document_;
                    Q_EMIT documentEdited(document, std::move(tables), EditedTree{old->scan.tree, map, moved});
                    // The old tree and the map are large: free them off the main thread.
                    services_.environment().backgroundExecutor->post(
                        [previous = std::move(previous), old = std::move(old), map = std::move(map)] {});

                    saveUpdatedScan(document);
                    run(done);
                });
        });
}

void ScanFeature::rescanFolderHeld(NodeID node, const scanner::ScanOptions& options, Done done) {
    const auto& rescan = environment().rescanScannedFolder;
    auto document = document_;
    setIsUpdatingScan(true);
    using Rescanned = support::Result<std::pair<node_model::DiskScan, node_model::NodeIDMap>, scanner::ScanError>;
    inLane(
        &services_, Lane::rescans,
        [rescan, document, node, options]() -> Rescanned { return rescan(document->scan, node, options, {}); },
        [this, document, done = std::move(done)](Rescanned rescanned) mutable {
            auto next = [this, done = std::move(done)] {
                setIsUpdatingScan(false);
                run(done);
            };
            if (!rescanned) {
                next();
                return;
            }
            adoptUpdatedScan(std::make_shared<node_model::DiskScan>(std::move(rescanned->first)),
                             std::move(rescanned->second), document, {}, std::move(next));
        });
}

void ScanFeature::saveUpdatedScan(std::shared_ptr<const ScanDocument> document) {
    const SnapshotStore* kept = neighbours_.store ? neighbours_.store() : nullptr;
    if (!kept) return;
    auto saves = saves_;
    auto store = *kept;
    auto log = saveLog_;
    ModelGuard<ScanFeature> self(this, services_.lifetime());
    auto main = services_.environment().mainExecutor;
    services_.laneExecutor(Lane::saving)->post([saves, store, document, log, self, main] {
        std::optional<std::string> failure;
        {
            std::lock_guard lock(saves->mutex);
            // An older tree never replaces a newer one.
            if (document->revision <= saves->lastSaved) return;
            auto saved = store.save(document->scan);
            if (saved) {
                saves->lastSaved = document->revision;
            } else {
                failure = saved.error().description();
                log.error("Couldn't save the updated scan: {}", *failure);
                crash_reports::reportAppError("Couldn't save the updated scan", *failure);
            }
        }
        main->post([self, failure] {
            if (self) Q_EMIT self->scanSaved(failure);
        });
    });
}

using platform::privateValue;

namespace {
constexpr double progressInterval = 0.25;
constexpr int passesPerTree = 4;
}  // namespace

bool ScanFeature::canScan() const {
    return activity() == Activity::idle && !heldElsewhere() && !isUpdatingScan();
}

std::optional<std::int64_t> ScanFeature::removableMatch(NodeID node) const {
    if (activity() != Activity::idle || !document()) return std::nullopt;
    if (node.value >= document()->scan.tree.count()) return std::nullopt;
    auto found = document()->index.itemByNode.find(node);
    if (found == document()->index.itemByNode.end() || node == NodeID::root) return std::nullopt;
    const auto& items = document()->analysis.items();
    if (found->second < 0 || static_cast<std::size_t>(found->second) >= items.size()) return std::nullopt;
    if (!items[static_cast<std::size_t>(found->second)].isRemovable) return std::nullopt;
    return found->second;
}

bool ScanFeature::canStopScan() const {
    return activity() == Activity::scanning || isUpdatingScan();
}

scanner::ScanOptions ScanFeature::scanOptions() const {
    scanner::ScanOptions options;
    options.tracksFreeable = false;
    options.threadCount = std::nullopt;
    options.allowsNetworkVolumes = false;
    options.countsClonesOnce = true;
    if (!hasFullDiskAccess())
        options.skippedFolders =
            scanner::FullDiskAccessProbe::protectedFolders(services_.environment().places.context.home());
    return options;
}

std::optional<std::int64_t> ScanFeature::expectedScanBytes(const std::string& path) const {
    if (path != "/" || !meter()) return std::nullopt;
    std::int64_t bytes = meter()->capacity;
    if (auto free = meter()->bytes(SpaceMeter::Kind::free)) bytes -= *free;
    // Blocks the file system keeps back hold no files the scan could find.
    bytes -= meter()->reservedBySystem;
    if (bytes < 1) return std::nullopt;
    return bytes;
}

void ScanFeature::scan(const std::string& path) {
    if (!canScan()) return;
    runScan(path);
}

void ScanFeature::runScan(const std::string& path) {
    setActivity(Activity::scanning);
    cancelRequested_ = false;
    const std::int64_t revision = services_.nextRevision();
    setLive(LiveScan{path, std::nullopt, nullptr, revision, expectedScanBytes(path), nullptr});
    auto next = [this, path](std::optional<std::string> failure) {
        if (!failure && !matcher()) failure = "The rules catalog isn't available.";
        if (failure) {
            scanFailed(*failure, std::nullopt);
            return;
        }
        scanWithMatcher(path);
    };
    if (neighbours_.buildMatcher)
        neighbours_.buildMatcher(std::move(next));
    else
        next(std::nullopt);
}

void ScanFeature::scanWithMatcher(const std::string& path) {
    if (cancelRequested_) {
        scanFailed("cancelled", scanner::ScanError::cancelled());
        return;
    }
    Q_EMIT accessRefreshRequested();
    const auto options = scanOptions();
    auto startScan = environment_.startScan;
    using Started = support::Result<std::shared_ptr<scanner::ScanSession>, scanner::ScanError>;
    inBackground(
        &services_,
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
            ModelGuard<ScanFeature> self(this, services_.lifetime());
            auto main = services_.environment().mainExecutor;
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

void ScanFeature::scanFinished(const std::string& path, scanner::ScanOutcome outcome) {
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
    services_.logger().info("Scanned {} items in {:.1f} s", outcome->info.counts.entries, outcome->info.duration);
    setActivity(Activity::analyzing);
    buildDocument(*this, std::move(*outcome), [this, path](std::shared_ptr<const ScanDocument> document) {
        Q_EMIT documentMade(document);
        // The map shows the document now: the live map of the walk is done with.
        setLive(std::nullopt);
        reportScanFinished(*document, path);
        setChanges(Changes::none());
        readSpaceReport(*this, [this, document](std::optional<space_accounting::SpaceReport> report) {
            setSpaceReport(std::move(report));
            Q_EMIT meterUpdateRequested();
            Q_EMIT scanCompleted(document);
            const SnapshotStore* kept = neighbours_.store ? neighbours_.store() : nullptr;
            if (!kept) {
                tearDownScan();
                return;
            }
            const auto store = *kept;
            inLane(
                &services_, Lane::saving,
                [store, document] {
                    auto saved = store.save(document->scan);
                    // The scan is shown and saved: what the walk, the analysis and the document it
                    // replaced freed goes back to the system.
                    platform::releaseFreeMemory();
                    return saved;
                },
                [this](support::Result<void, SnapshotStoreError> saved) {
                    if (!saved) {
                        services_.logger().error("Couldn't save the scan: {}", saved.error().description());
                        crash_reports::reportAppError("Couldn't save the scan", saved.error().description());
                        Q_EMIT scanSaved(saved.error().description());
                    } else {
                        Q_EMIT scanSaved(std::nullopt);
                    }
                    tearDownScan();
                });
        });
    });
}

void ScanFeature::scanFailed(const std::string& description, const std::optional<scanner::ScanError>& error) {
    if (error && error->kind == scanner::ScanError::Case::cancelled) {
        services_.logger().info("Scan cancelled");
    } else {
        services_.logger().error("Scan failed: {}", privateValue(description));
        crash_reports::reportAppError("Scan failed", description);
        Q_EMIT alertRaised(error ? AppAlert::scanFailure(*error) : AppAlert::scanFailureOther());
    }
    tearDownScan();
}

void ScanFeature::startProgressTask(std::shared_ptr<scanner::ScanSession> session) {
    stopProgressTask();
    auto stop = std::make_shared<std::stop_source>();
    progressStop_ = stop;
    ModelGuard<ScanFeature> self(this, services_.lifetime());
    auto main = services_.environment().mainExecutor;
    // The clock is held weakly: a pending timer of a clock must not keep that clock alive.
    std::weak_ptr<const support::Clock> weakClock = services_.environment().clock;
    const auto expected = static_cast<std::uint64_t>(live() ? live()->expectedBytes.value_or(0) : 0);
    std::optional<rules::RuleMatcher> liveMatcher;
    if (const auto* built = matcher()) liveMatcher = *built;
    auto builder = std::make_shared<LiveMapBuilder>(std::move(liveMatcher), expected);
    // Each pass runs on the progress lane and sets a timer on the model's clock for the next one;
    // no thread sleeps between passes. The pending timer holds the next pass, which holds itself
    // only weakly.
    std::weak_ptr<support::Executor> lane = services_.laneExecutor(Lane::progress);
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
            if (!self || stop->stop_requested() || !self->live()) return;
            const std::int64_t revision = map ? self->services_.nextRevision() : 0;
            self->mutateLive([&](std::optional<LiveScan>& live) {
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

void ScanFeature::stopProgressTask() {
    // A pass under way ends at its next check; no later pass starts.
    if (progressStop_) progressStop_->request_stop();
    progressStop_.reset();
}

void ScanFeature::tearDownScan() {
    stopProgressTask();
    session_.reset();
    cancelRequested_ = false;
    setLive(std::nullopt);
    if (activity() != Activity::idle) setActivity(Activity::idle);
}

void ScanFeature::stopScan() {
    if (session_) {
        session_->cancel();
    } else if (activity() == Activity::scanning) {
        cancelRequested_ = true;
    }
    if (rescanStop_) rescanStop_->request_stop();
}

void ScanFeature::reportScanFinished(const ScanDocument& document, const std::string& path) {
    const auto safe = document.analysis.tiers().preselected.value(shownSizeMode());
    const auto& env = services_.environment();
    if (env.announce) env.announce(support::trFormat("Scan", "Scan finished. {0} safe to remove.")(formatBytes(safe)));
    if (env.usageStatisticsOn && env.usageStatisticsOn() && env.sendUsageEvent) {
        const auto& info = document.scan.info;
        support::json::Json properties = support::json::Json::object();
        properties["items"] = info.counts.entries;
        properties["seconds"] = usageSeconds(info.duration);
        properties["whole_disk"] = path == env.places.scanRoot;
        properties["full_disk_access"] = hasFullDiskAccess();
        env.sendUsageEvent("scan_finished", properties);
    }
}

bool ScanFeature::canRescanFolder(NodeID node) const {
    if (!document()) return false;
    const auto& tree = document()->scan.tree;
    if (node.value >= tree.count()) return false;
    if (tree.kind(node) != node_model::NodeKind::directory) return false;
    return activity() == Activity::idle && !heldElsewhere() && !isUpdatingScan();
}

void ScanFeature::rescanFolder(NodeID node) {
    if (!canRescanFolder(node)) return;
    auto document = document_;
    const auto options = scanOptions();
    const auto& tree = document->scan.tree;
    const std::string label =
        node == NodeID::root ? document->matcher.context().abbreviate(tree.rootPath()) : tree.name(node);
    setIsUpdatingScan(true);
    std::stop_source stop;
    rescanStop_ = stop;
    auto rescan = environment_.rescanScannedFolder;
    using Rescanned = support::Result<std::pair<node_model::DiskScan, node_model::NodeIDMap>, scanner::ScanError>;
    inLane(
        &services_, Lane::rescans,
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
                setIsUpdatingScan(false);
            };
            if (!rescanned) {
                const auto& error = rescanned.error();
                if (error.kind != scanner::ScanError::Case::cancelled) {
                    services_.logger().error("Couldn't rescan a folder: {}", privateValue(error.message()));
                    crash_reports::reportAppError("Couldn't rescan a folder", error.message());
                    Q_EMIT alertRaised(AppAlert::scanFailure(error));
                }
                finished();
                return;
            }
            ModelGuard<ScanFeature> self(this, services_.lifetime());
            adoptUpdatedScan(std::make_shared<node_model::DiskScan>(std::move(rescanned->first)),
                             std::move(rescanned->second), document, {}, [self, label] {
                                 if (!self) return;
                                 if (const auto& announce = self->services_.environment().announce)
                                     announce(support::trFormat("Scan", "Scanned {0} again.")(label));
                                 self->rescanStop_.reset();
                                 self->setIsUpdatingScan(false);
                             });
        });
}

std::vector<ScanLocation> ScanFeature::baseScanLocations() const {
    const auto& places = services_.environment().places;
    std::vector<ScanLocation> locations;
    locations.push_back({ScanLocation::StartupDisk{}, places.scanRoot,
                         meter() ? meter()->volumeName : support::trText("Scan", "System Disk")});
    locations.push_back(
        {ScanLocation::Home{}, places.context.home(), support::lastPathComponent(places.context.home())});
    if (!places.fixtureRoot) locations.insert(locations.end(), externalVolumes().begin(), externalVolumes().end());
    return locations;
}

std::vector<ScanLocation> ScanFeature::scanLocations() const {
    auto locations = baseScanLocations();
    const std::string current = currentScanPath();
    const bool listed =
        std::any_of(locations.begin(), locations.end(), [&](const ScanLocation& l) { return l.path == current; });
    if (!listed) locations.push_back({ScanLocation::Folder{}, current, support::lastPathComponent(current)});
    return locations;
}

std::string ScanFeature::currentScanPath() const {
    if (live()) return live()->path;
    if (document()) return document()->scan.info.rootPath;
    return services_.environment().places.scanRoot;
}

void ScanFeature::watchMountedVolumes() {
    refreshExternalVolumes();
    if (!environment_.watchMountTable || stopMountWatch_) return;
    ModelGuard<ScanFeature> self(this, services_.lifetime());
    stopMountWatch_ = environment_.watchMountTable([self] {
        if (self) self->refreshExternalVolumes();
    });
}

void ScanFeature::refreshExternalVolumes() {
    if (!environment_.mountedVolumes) return;
    const std::uint64_t request = ++volumeRequests_;
    auto read = environment_.mountedVolumes;
    inBackground(
        &services_, [read] { return read(); },
        [this, request](std::vector<ScanLocation> volumes) {
            if (request != volumeRequests_) return;  // a newer refresh is under way
            setExternalVolumes(std::move(volumes));
        });
}

std::vector<ScanLocation> volumeLocations(const std::vector<platform::MountedVolume>& volumes) {
    std::vector<ScanLocation> locations;
    for (const auto& volume : volumes)
        locations.push_back({ScanLocation::Volume{volume.isRemovable}, volume.mountPoint, volume.name});
    std::stable_sort(locations.begin(), locations.end(), [](const ScanLocation& a, const ScanLocation& b) {
        return support::compareForDisplay(a.name, b.name) < 0;
    });
    return locations;
}

std::vector<ScanLocation> mountedVolumeLocations() {
    return volumeLocations(platform::mountedVolumes());
}

std::function<void()> watchProcessMountTable(std::function<void()> changed) {
    auto fd = std::make_shared<platform::UniqueFd>(platform::openMountTableWatch());
    if (!fd->valid()) return [] {};
    auto* notifier = new QSocketNotifier(fd->get(), QSocketNotifier::Exception);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd, changed = std::move(changed)] {
        platform::acknowledgeMountTableChange(fd->get());
        changed();
    });
    QPointer<QSocketNotifier> guard(notifier);
    return [guard, fd] {
        if (guard) guard->deleteLater();
    };
}

FullDiskAccessStatus probeFullDiskAccess(const std::string& home) {
    switch (scanner::FullDiskAccessProbe::status(home)) {
        case scanner::FullDiskAccessProbe::Status::granted:
            return FullDiskAccessStatus::granted;
        case scanner::FullDiskAccessProbe::Status::denied:
            return FullDiskAccessStatus::denied;
        case scanner::FullDiskAccessProbe::Status::unknown:
            return FullDiskAccessStatus::unknown;
    }
    return FullDiskAccessStatus::unknown;
}

void fillScanServices(ScanEnvironment& scan) {
    scan.loadCatalog = [] { return rules::RuleCatalog::loadBundled(); };
    scan.changeJournal = [](const node_model::JournalMarker& marker, const std::string& root, std::int32_t device,
                            support::Duration timeout) {
        return scanner::ChangeJournal::changes(marker, root, device, timeout);
    };
    scan.startScan = [](const std::string& path, const scanner::ScanOptions& options) {
        return scanner::DiskScanner::start(path, options);
    };
    scan.rescanScannedFolder = [](const node_model::DiskScan& scanned, NodeID folder,
                                  const scanner::ScanOptions& options, std::stop_token stop) {
        return scanner::DiskScanner::rescanFolder(scanned, folder, options, std::move(stop));
    };
    scan.mountedVolumes = mountedVolumeLocations;
    scan.watchMountTable = watchProcessMountTable;
}

std::int64_t ScanFeature::problemCount() const {
    if (!document_) return 0;
    using Reason = node_model::ScanIssue::Reason;
    std::int64_t count = 0;
    for (const auto& issue : document_->scan.info.issues)
        if (issue.reason == Reason::permissionDenied || issue.reason == Reason::hiddenOrRemoved ||
            issue.reason == Reason::readError || issue.reason == Reason::needsPermission)
            ++count;
    return count;
}

}  // namespace app

#include "moc_ScanFeature.cpp"
