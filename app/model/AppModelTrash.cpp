// The Trash as the model keeps it (its summary, emptying it), the cleanup history, settling the moves
// that interrupted runs left, and the titles of rule identifiers.

#include <unordered_set>

#include "app/model/ApplicationsFeature.h"
#include "app/model/CleanupServices.h"
#include "app/model/HelperFeature.h"
#include "cleanup/restore/CleanupRecovery.h"
#include "cleanup/restore/UserTrash.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/volumes/VolumeFacts.h"
#include "support/Paths.h"

namespace app {

using Status = helper_client::HelperDaemon::Status;

void fillCleanupServices(AppModelEnvironment& environment) {
    environment.availableSpace = []() -> std::optional<std::int64_t> {
        auto reading = platform::readCapacity("/");
        if (!reading) return std::nullopt;
        return platform::capacitiesOf(*reading).available;
    };
    environment.loadSpaceReport = [](const std::string& path) { return space_accounting::SpaceReport::load(path); };
    const auto& bundle = platform::BundleInfo::main();
    environment.journalSource = bundle.string("CFBundleName").value_or("Pardle") + " " +
                                bundle.string("CFBundleShortVersionString").value_or("");
}

std::string AppModel::journalFolder() const {
    return (environment_.places.supportFolder / "Cleanups").string();
}

void AppModel::refreshTrashSummary(const AppPlaces& places, Done done) {
    auto folders = places.trashFolders();
    auto journals = (places.supportFolder / "Cleanups").string();
    inBackground(
        this,
        [folders, journals] {
            TrashSummary summary;
            summary.summary = cleanup::UserTrash::summary(folders);
            for (const auto& run : HistoryRun::loadAll(journals))
                for (const auto& item : run.itemsStillInTrash()) {
                    ++summary.ownItems;
                    if (item.byAdministrator.value_or(false)) ++summary.administratorItems;
                }
            return summary;
        },
        [this, done](TrashSummary summary) {
            cleanup_->setTrashSummary(std::move(summary));
            run(done);
        });
}

void AppModel::startTrashSummaryRefresh() {
    onMain(this, [this] { refreshTrashSummary(environment_.places); });
}

bool AppModel::canEmptyTrash() const {
    return cleanup_->trashSummary_ && cleanup_->trashSummary_->summary.itemCount > 0 &&
           scan_->activity_ == Activity::idle && !cleanup_->review_ && !applications().uninstallReview() &&
           !cleanup_->isEmptyingTrash_ && !cleanup_->isPuttingBack_ && !scan_->isUpdatingScan_ &&
           (!itemSheet_->sheet_ || !itemSheet_->sheet_->isMoving);
}

void AppModel::emptyTrash() {
    if (!canEmptyTrash()) return;
    cleanup_->setIsEmptyingTrash(true);
    const bool needsAdministrator = privilegedHelper_ && helper().helperState().status == Status::enabled &&
                                    cleanup_->trashSummary_->administratorItems > 0;
    // The items the confirmation counted are the items erased.
    onMain(this, [this, needsAdministrator, counted = cleanup_->trashSummary_->summary.itemPaths] {
        runEmptyTrash(needsAdministrator, environment_.places, environment_.journalSource, {}, counted);
    });
}

void AppModel::runEmptyTrash(bool needsAdministrator, const AppPlaces& places, const std::string& source, Done done,
                             std::optional<std::vector<std::string>> counted) {
    auto empty = [this, places, source, done, counted](bool withAdministrator) {
        auto folders = places.trashFolders();
        const auto home = places.context.home();
        cleanup::CleanupJournal journal{(places.supportFolder / "Cleanups").string()};
        std::shared_ptr<cleanup::AdministratorTrash> administrator;
        if (withAdministrator && privilegedHelper_ && helper().helperState().status == Status::enabled)
            administrator = std::make_shared<helper_client::HelperClient>(privilegedHelper_->client);
        auto clock = environment_.clock;
        const bool isFixture = places.fixtureRoot.has_value();
        inLane(
            this, Lane::trash,
            [folders, home, journal, source, administrator, clock, isFixture, counted] {
                // A fixture's Trash is not among the user's own Trash folders: accept it as given.
                if (isFixture)
                    return cleanup::UserTrash::emptyAmong(folders, folders, home, journal, source, administrator.get(),
                                                          *clock, counted);
                return cleanup::UserTrash::empty(folders, home, journal, source, administrator.get(), *clock, counted);
            },
            [this, folders, done, counted](cleanup::UserTrash::EmptyResult result) {
                auto& services = cleanupServices();
                services.cleanupLog.info("Emptied the Trash: {} items, {} left", result.removedCount,
                                         result.failedPaths.size());
                cleanup_->setEmptyTrashResult(result);
                if (environment_.announce)
                    environment_.announce("Emptied the Trash: " + countedNoun(result.removedCount, "item", "items") +
                                          ".");
                if (environment_.usageStatisticsOn && environment_.usageStatisticsOn() && environment_.sendUsageEvent)
                    environment_.sendUsageEvent(
                        "trash_emptied",
                        support::json::Json{{"removed", result.removedCount}, {"failed", result.failedPaths.size()}});
                auto finish = [this, done] {
                    refreshSpaceReport([this, done] {
                        startTrashSummaryRefresh();
                        reloadCleanupHistory();
                        cleanup_->setIsEmptyingTrash(false);
                        run(done);
                    });
                };
                if (!scan_->document_) {
                    finish();
                    return;
                }
                std::unordered_set<std::string> failed(result.failedPaths.begin(), result.failedPaths.end());
                std::optional<std::unordered_set<std::string>> erased;
                if (counted) erased.emplace(counted->begin(), counted->end());
                editScan(
                    [folders, failed, erased](const ScanDocument& document) {
                        const auto& tree = document.scan.tree;
                        node_model::NodeRelocations relocations;
                        for (const auto& folder : folders) {
                            // A desktop Trash keeps its items in "files" and their records in "info".
                            auto files = tree.nodeAtPath(support::appendingPathComponent(folder, "files"));
                            auto info = tree.nodeAtPath(support::appendingPathComponent(folder, "info"));
                            auto items = files ? files : tree.nodeAtPath(folder);
                            if (!items) continue;
                            for (auto child : tree.children(*items)) {
                                if (failed.count(tree.path(child))) continue;
                                if (erased && files && !erased->count(tree.path(child))) continue;
                                relocations[child] = node_model::NodeRelocation::remove();
                                if (!files || !info) continue;
                                auto record = tree.nodeAtPath(support::appendingPathComponent(
                                    tree.path(*info), std::string(tree.nameBytes(child)) + ".trashinfo"));
                                if (record) relocations[*record] = node_model::NodeRelocation::remove();
                            }
                        }
                        return relocations;
                    },
                    finish);
            });
    };
    if (!needsAdministrator) {
        empty(false);
        return;
    }
    authorizeAdministrator(std::nullopt, [this, empty, done](bool granted) {
        if (!granted) {
            cleanup_->setIsEmptyingTrash(false);
            run(done);
            return;
        }
        empty(true);
    });
}

void AppModel::reloadCleanupHistory(Done done) {
    inBackground(
        this, [folder = journalFolder()] { return HistoryRun::loadAll(folder); },
        [this, done](std::vector<HistoryRun> runs) {
            cleanup_->setHistory(std::move(runs));
            run(done);
        });
}

void AppModel::settleInterruptedCleanups(Done done) {
    const auto folder = journalFolder();
    auto trashFolders = environment_.places.trashFolders();
    auto clock = environment_.clock;
    inBackground(
        this, [folder, trashFolders, clock] { return cleanup::CleanupRecovery::recover(folder, trashFolders, *clock); },
        [this, done](cleanup::CleanupRecovery::Outcome outcome) {
            if (!outcome.isEmpty())
                cleanupServices().cleanupLog.info(
                    "Settled interrupted moves: {} found in the Trash, {} never moved, {} not found",
                    outcome.recovered.size(), outcome.notMoved.size(), outcome.unresolved.size());
            recoveredMoves_.insert(recoveredMoves_.end(), outcome.recovered.begin(), outcome.recovered.end());
            relocateRecoveredMoves(done);
        });
}

void AppModel::relocateRecoveredMoves(Done done) {
    if (!scan_->document_ || recoveredMoves_.empty()) {
        run(done);
        return;
    }
    cleanup::CleanupReport report;
    report.trashed = std::move(recoveredMoves_);
    recoveredMoves_.clear();
    const node_model::NodeID unknown{static_cast<std::uint32_t>(scan_->document_->scan.tree.count())};
    for (const auto& item : report.trashed) report.moved.push_back({unknown, item.trashPath});
    relocateMovedItems(report, {}, std::move(done));
}

std::string AppModel::ruleTitle(const std::string& ruleID) const {
    if (ruleID == "chosen") return "Chosen by you";
    const rules::RuleCatalog* catalog = nullptr;
    if (scan_->document_) {
        catalog = &scan_->document_->analysis.catalog();
    } else {
        // One try per process, shared by every model.
        static const std::optional<rules::RuleCatalog> bundled = []() -> std::optional<rules::RuleCatalog> {
            auto loaded = rules::RuleCatalog::loadBundled();
            if (!loaded) return std::nullopt;
            return std::move(loaded).value();
        }();
        if (bundled) catalog = &*bundled;
    }
    if (catalog)
        if (auto rule = catalog->rule(ruleID)) return rule->title;
    return ruleID;
}

}  // namespace app
