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

// Fills in the environment's real services. The space reading is taken afresh at each call and is
// empty when the volume can't be read, so callers choose their own fallback.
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

// The summary and the emptying build this same path from the places they are given. The folder's
// name has to change in all of them together, or they would read and write different journals.
std::string CleanupFeature::journalFolder() const {
    return (model_.environment_.places.supportFolder / "Cleanups").string();
}

// Joins two sources in the background: what the Trash folders hold, and which items the journals
// say are still there. The administrator's items are a part of the own items, so the two counts
// must not be added up.
void CleanupFeature::refreshTrashSummary(const AppPlaces& places, Done done) {
    auto folders = places.trashFolders();
    auto journals = (places.supportFolder / "Cleanups").string();
    inBackground(
        &model_,
        [folders, journals] {
            TrashSummary summary;
            summary.summary = cleanup::UserTrash::summary(folders);
            for (const auto& run : HistoryRun::loadAll(journals))
                for (const auto& item : run.itemsStillInTrash()) {
                    ++summary.ownItems;
                    // An item with no record of who moved it counts as moved without the
                    // administrator. This count later decides whether emptying asks for a
                    // password.
                    if (item.byAdministrator.value_or(false)) ++summary.administratorItems;
                }
            return summary;
        },
        [this, done](TrashSummary summary) {
            setTrashSummary(std::move(summary));
            run(done);
        });
}

void CleanupFeature::startTrashSummaryRefresh() {
    onMain(&model_, [this] { refreshTrashSummary(model_.environment_.places); });
}

// A summary must have been loaded and must count at least one item, so the Trash can't be emptied
// before its first refresh. An open item sheet is no obstacle unless it is moving something.
bool CleanupFeature::canEmptyTrash() const {
    return trashSummary_ && trashSummary_->summary.itemCount > 0 && model_.scan().activity() == Activity::idle &&
           !review_ && !model_.applications().uninstallReview() && !isEmptyingTrash_ && !isPuttingBack_ &&
           !model_.scan().isUpdatingScan() && (!model_.itemSheet().sheet() || !model_.itemSheet().sheet()->isMoving);
}

void CleanupFeature::emptyTrash() {
    if (!canEmptyTrash()) return;
    // Set before the work is handed on, so a second call is turned away by the check above. Each
    // path through the run has to clear it again.
    setIsEmptyingTrash(true);
    // The administrator is asked for only when the summary counts items that an administrator
    // moved and the helper is enabled to erase them.
    const bool needsAdministrator = model_.privilegedHelper_ &&
                                    model_.helper().helperState().status == Status::enabled &&
                                    trashSummary_->administratorItems > 0;
    // The items the confirmation counted are the items erased.
    onMain(&model_, [this, needsAdministrator, counted = trashSummary_->summary.itemPaths] {
        runEmptyTrash(needsAdministrator, model_.environment_.places, model_.environment_.journalSource, {}, counted);
    });
}

// Erases the items in the trash lane, then takes them out of the current scan, then refreshes the
// space report, the summary and the history. The caller sets the busy flag beforehand; this clears
// it at the end or when authorization is refused, and runs the callback in both cases.
void CleanupFeature::runEmptyTrash(bool needsAdministrator, const AppPlaces& places, const std::string& source,
                                   Done done, std::optional<std::vector<std::string>> counted) {
    auto empty = [this, places, source, done, counted](bool withAdministrator) {
        auto folders = places.trashFolders();
        const auto home = places.context.home();
        cleanup::CleanupJournal journal{(places.supportFolder / "Cleanups").string()};
        std::shared_ptr<cleanup::AdministratorTrash> administrator;
        // The helper is checked again because its state may have changed while the administrator
        // was being asked. If it is no longer enabled, the emptying goes on without it.
        if (withAdministrator && model_.privilegedHelper_ && model_.helper().helperState().status == Status::enabled)
            administrator = std::make_shared<helper_client::HelperClient>(model_.privilegedHelper_->client);
        auto clock = model_.environment_.clock;
        const bool isFixture = places.fixtureRoot.has_value();
        // The job holds the shared pointer, which keeps the administrator's client alive while the
        // raw pointer is in use.
        inLane(
            &model_, Lane::trash,
            [folders, home, journal, source, administrator, clock, isFixture, counted] {
                // A fixture's Trash is not among the user's own Trash folders: accept it as given.
                if (isFixture)
                    return cleanup::UserTrash::emptyAmong(folders, folders, home, journal, source, administrator.get(),
                                                          *clock, counted);
                return cleanup::UserTrash::empty(folders, home, journal, source, administrator.get(), *clock, counted);
            },
            [this, folders, done, counted](cleanup::UserTrash::EmptyResult result) {
                auto& services = model_.cleanupServices();
                services.cleanupLog.info("Emptied the Trash: {} items, {} left", result.removedCount,
                                         result.failedPaths.size());
                setEmptyTrashResult(result);
                if (model_.environment_.announce)
                    model_.environment_.announce(
                        "Emptied the Trash: " + countedNoun(result.removedCount, "item", "items") + ".");
                if (model_.environment_.usageStatisticsOn && model_.environment_.usageStatisticsOn() &&
                    model_.environment_.sendUsageEvent)
                    model_.environment_.sendUsageEvent(
                        "trash_emptied",
                        support::json::Json{{"removed", result.removedCount}, {"failed", result.failedPaths.size()}});
                // The busy flag is cleared after the space report was read again. The summary and
                // the history are merely started here, so the callback may run before their new
                // values arrive.
                auto finish = [this, done] {
                    model_.refreshSpaceReport([this, done] {
                        startTrashSummaryRefresh();
                        reloadCleanupHistory();
                        setIsEmptyingTrash(false);
                        run(done);
                    });
                };
                if (!model_.scan().document()) {
                    finish();
                    return;
                }
                // Items that couldn't be erased stay in the scan, and so do their records.
                std::unordered_set<std::string> failed(result.failedPaths.begin(), result.failedPaths.end());
                std::optional<std::unordered_set<std::string>> erased;
                if (counted) erased.emplace(counted->begin(), counted->end());
                model_.scan().editScan(
                    [folders, failed, erased](const ScanDocument& document) {
                        const auto& tree = document.scan.tree;
                        node_model::NodeRelocations relocations;
                        for (const auto& folder : folders) {
                            // A desktop Trash keeps its items in "files" and their records in "info".
                            auto files = tree.nodeAtPath(support::appendingPathComponent(folder, "files"));
                            auto info = tree.nodeAtPath(support::appendingPathComponent(folder, "info"));
                            // Without a "files" folder the items lie directly in the Trash folder.
                            // A Trash the scan doesn't hold is skipped.
                            auto items = files ? files : tree.nodeAtPath(folder);
                            if (!items) continue;
                            for (auto child : tree.children(*items)) {
                                if (failed.count(tree.path(child))) continue;
                                // In a Trash with "files", an item that wasn't among those counted
                                // stays in the scan, as it may have arrived after the
                                // confirmation.
                                if (erased && files && !erased->count(tree.path(child))) continue;
                                relocations[child] = node_model::NodeRelocation::remove();
                                if (!files || !info) continue;
                                // The record carries the item's full name plus a suffix:
                                // "files/report.txt" belongs to "info/report.txt.trashinfo".
                                // Removing both keeps the scan from showing a record without its
                                // item.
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
    model_.helper().authorizeAdministrator(std::nullopt, [this, empty, done](bool granted) {
        // Nothing was erased, so there is no result to set and no scan to edit; the flag and the
        // callback are all that is left to settle.
        if (!granted) {
            setIsEmptyingTrash(false);
            run(done);
            return;
        }
        empty(true);
    });
}

// The loaded runs replace the history held as a whole. Loading reads the journals in the history
// lane, and the list is set in the callback.
void CleanupFeature::reloadCleanupHistory(Done done) {
    inLane(
        &model_, Lane::history, [folder = journalFolder()] { return HistoryRun::loadAll(folder); },
        [this, done](std::vector<HistoryRun> runs) {
            setHistory(std::move(runs));
            run(done);
        });
}

// Looks up in the Trash what interrupted runs left open and passes the moves that did happen on to
// the scan. Items that never moved or weren't found are only logged.
void CleanupFeature::settleInterruptedCleanups(Done done) {
    const auto folder = journalFolder();
    auto trashFolders = model_.environment_.places.trashFolders();
    auto clock = model_.environment_.clock;
    inBackground(
        &model_,
        [folder, trashFolders, clock] { return cleanup::CleanupRecovery::recover(folder, trashFolders, *clock); },
        [this, done](cleanup::CleanupRecovery::Outcome outcome) {
            if (!outcome.isEmpty())
                model_.cleanupServices().cleanupLog.info(
                    "Settled interrupted moves: {} found in the Trash, {} never moved, {} not found; {} moved by "
                    "runs that didn't finish",
                    outcome.recovered.size(), outcome.notMoved.size(), outcome.unresolved.size(),
                    outcome.trashedByUnfinishedRuns.size());
            // What interrupted runs moved leaves the scan: the items found in the Trash now, and
            // those an unfinished run had moved before it stopped.
            recoveredMoves_.insert(recoveredMoves_.end(), outcome.recovered.begin(), outcome.recovered.end());
            // Both lists are added to moves still waiting from earlier, which may be there because
            // no document was open.
            recoveredMoves_.insert(recoveredMoves_.end(), outcome.trashedByUnfinishedRuns.begin(),
                                   outcome.trashedByUnfinishedRuns.end());
            relocateRecoveredMoves(done);
        });
}

// Without a document the moves stay queued and the callback runs at once, so this can be called
// again when a scan is there. With one, the callback is passed on to the relocation.
void CleanupFeature::relocateRecoveredMoves(Done done) {
    if (!model_.scan().document() || recoveredMoves_.empty()) {
        run(done);
        return;
    }
    cleanup::CleanupReport report;
    report.trashed = std::move(recoveredMoves_);
    // A moved-from vector has no promised content. Clearing it makes sure the same moves aren't
    // applied twice.
    recoveredMoves_.clear();
    // One past the last node, so it matches none: a tree of 1000 nodes has the numbers 0 to 999,
    // and this is 1000. The journals give paths, not nodes of this tree.
    const node_model::NodeID unknown{static_cast<std::uint32_t>(model_.scan().document()->scan.tree.count())};
    // Adds one entry for each trashed item, in the same order, so the two lists stay in step.
    for (const auto& item : report.trashed) report.moved.push_back({unknown, item.trashPath});
    model_.scan().relocateMovedItems(report, {}, std::move(done));
}

// The open document's own catalog comes first, so titles match the rules its analysis used; the
// bundled one serves when no document is open. A rule the catalog doesn't know, or a catalog that
// failed to load, gives back the identifier itself.
std::string CleanupFeature::ruleTitle(const std::string& ruleID) const {
    if (ruleID == "chosen") return "Chosen by you";
    const rules::RuleCatalog* catalog = nullptr;
    if (model_.scan().document()) {
        catalog = &model_.scan().document()->analysis.catalog();
    } else {
        // One try per process, shared by every model.
        static const std::optional<rules::RuleCatalog> bundled = []() -> std::optional<rules::RuleCatalog> {
            // A failed load is remembered too: the empty value stays for the life of the process.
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
