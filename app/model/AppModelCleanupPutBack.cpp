// Putting a run back (from the undo action, the finished review, the history, the item sheet and
// the uninstall pages), the predicates that keep moves apart, and the running applications with
// the re-check of a ready review.

#include "app/model/ApplicationsFeature.h"
#include "app/model/CleanupFlow.h"
#include "app/model/CleanupServices.h"
#include "app/model/HelperFeature.h"
#include "app/model/SnapshotPage.h"
#include "support/Paths.h"

namespace app {

using Phase = CleanupReview::Phase::Kind;
using cleanup::CleanupProblem;
using cleanup::CleanupStep;
using cleanup::PutBackOutcome;

// ---- the predicates ----

bool CleanupFeature::isMovingItems() const {
    // True while anything is moving files: a cleanup run, an uninstall or a move from the item
    // sheet. A put back is not included, as it has its own flag; `putBackNow` tests both.
    return (review_ && review_->phase.kind == Phase::running) ||
           (model_.applications().uninstallReview() && model_.applications().uninstallReview()->isRunning()) ||
           (model_.itemSheet().sheet() && model_.itemSheet().sheet()->isMoving);
}

bool CleanupFeature::hasPendingReview() const {
    // A review being checked or waiting for confirmation is pending. Putting items back under it
    // would change the files its findings describe, so `putBackNow` refuses until it is closed or
    // has run.
    return review_ && (review_->phase.kind == Phase::checking || review_->phase.kind == Phase::ready);
}

// ---- putting back ----

namespace {

/// Runs the work the next time nothing holds `isUpdatingScan` (the scan's edit gate); in the order
/// asked. Work that finds the gate taken again waits for the next release.
void whenScanIsFree(AppModel& model, std::function<void()> work) {
    // The connection exists only after `connect` returns, yet the slot needs it to disconnect
    // itself, so both share it through a pointer that is filled in afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto shared = std::make_shared<std::function<void()>>(std::move(work));
    *connection = QObject::connect(&model, &AppModel::isUpdatingScanChanged, &model, [&model, connection, shared] {
        // The signal comes when the gate is taken as well as when it is released; only the release
        // may start the work.
        if (model.scan().isUpdatingScan()) return;
        // Disconnecting before the work runs makes it happen once. The work may itself take the
        // gate and cause the same signal again.
        QObject::disconnect(*connection);
        (*shared)();
    });
}

/// Scans the folders again, one after another, each through the edit gate, and adopts each result.
void rescanFormerFolders(AppModel& model, scanner::ScanOptions options, std::vector<std::string> folders,
                         CleanupFeature::Done done) {
    const auto& rescan = model.environment().scan.rescanScannedFolder;
    // With no folders left, no document or no rescan hook there is nothing to do, but `done` is
    // still called: the put back ends through it and would otherwise keep its flag set.
    if (folders.empty() || !model.scan().document() || !rescan) {
        run(done);
        return;
    }
    // Someone else may have taken the gate between two folders. The remaining list and `done` move
    // into the waiting work, so nothing is lost or scanned twice.
    if (model.scan().isUpdatingScan()) {
        whenScanIsFree(model, [&model, options, folders = std::move(folders), done = std::move(done)]() mutable {
            rescanFormerFolders(model, options, std::move(folders), std::move(done));
        });
        return;
    }
    // Folders are taken from the end, and the shortened list travels on through each call. For two
    // folders, the second is scanned first and the empty list after the first ends the chain.
    const auto folder = folders.back();
    folders.pop_back();
    auto document = model.scan().document();
    // The node is looked up in the current document on every turn, because adopting the previous
    // folder's result may have renumbered the tree. A folder that is gone from it, or is not a
    // directory, is skipped.
    auto node = document->scan.tree.nodeAtPath(folder);
    if (!node || document->scan.tree.kind(*node) != node_model::NodeKind::directory) {
        rescanFormerFolders(model, options, std::move(folders), std::move(done));
        return;
    }
    // The gate is held from before the background scan until `next` runs, so no other edit changes
    // the tree between reading and adopting it.
    model.scan().setIsUpdatingScan(true);
    using Rescanned = support::Result<std::pair<node_model::DiskScan, node_model::NodeIDMap>, scanner::ScanError>;
    inLane(
        &model, Lane::rescans,
        [rescan, document, node = *node, options]() -> Rescanned { return rescan(document->scan, node, options, {}); },
        [&model, document, options, folders = std::move(folders), done = std::move(done)](Rescanned rescanned) mutable {
            // The gate must be released before going on: the next call would otherwise find it
            // taken and wait for a release that only this chain could give.
            auto next = [&model, options, folders = std::move(folders), done = std::move(done)]() mutable {
                model.scan().setIsUpdatingScan(false);
                rescanFormerFolders(model, options, std::move(folders), std::move(done));
            };
            // A folder that cannot be scanned leaves the tree as it is there and does not stop the
            // others.
            if (!rescanned) {
                next();
                return;
            }
            // The result is passed with the document it was scanned from, and `next` runs as the
            // continuation once the scan has been adopted.
            model.scan().adoptUpdatedScan(std::make_shared<node_model::DiskScan>(std::move(rescanned->first)),
                                          std::move(rescanned->second), document, {}, std::move(next));
        });
}

}  // namespace

void CleanupFeature::putBackRun(std::vector<cleanup::TrashedItem> items, std::string runID,
                                std::function<void(PutBackAnswer)> answer) {
    if (model_.scan().isUpdatingScan()) {
        // Wait for the scan's edit gate: the next time nothing holds isUpdatingScan.
        whenScanIsFree(
            model_, [this, items = std::move(items), runID = std::move(runID), answer = std::move(answer)]() mutable {
                // This goes through `putBackRun` again rather than straight to `putBackNow`, so
                // the gate is tested once more when the turn comes.
                putBackRun(std::move(items), std::move(runID), std::move(answer));
            });
        return;
    }
    putBackNow(std::move(items), std::move(runID), std::move(answer));
}

void CleanupFeature::putBackNow(std::vector<cleanup::TrashedItem> items, std::string runID,
                                std::function<void(PutBackAnswer)> answer) {
    // These conditions are tested here, after any wait for the gate, because a run or a review may
    // have begun meanwhile. A refusal is answered at once, with no results, so the caller is not
    // left waiting.
    if (isMovingItems() || isPuttingBack_ || isEmptyingTrash_ || hasPendingReview()) {
        if (answer) answer(PutBackAnswer{});
        return;
    }
    // The flag stays set through the file work, the tree edit, the rescans and the space report,
    // and is cleared just before the answer. Until then no cleanup review can be opened or
    // confirmed.
    setIsPuttingBack(true);
    std::shared_ptr<cleanup::AdministratorTrash> administrator;
    if (model_.privilegedHelper_ &&
        model_.helper().helperState().status == helper_client::HelperDaemon::Status::enabled)
        administrator = std::make_shared<helper_client::HelperClient>(model_.privilegedHelper_->client);
    cleanup::CleanupJournal journal{journalFolder()};
    auto clock = model_.environment_.clock;
    inLane(
        &model_, Lane::putBack,
        [items, runID, journal, administrator, clock] {
            // The helper client is passed as a bare pointer, null when the helper is not enabled;
            // the shared pointer captured by the work keeps it alive during the call.
            return cleanup::PutBack::run(items, runID, journal, administrator.get(), *clock);
        },
        [this, runID, answer = std::move(answer)](std::vector<cleanup::PutBack::Result> results) mutable {
            // The run's "Move to Trash" undo action goes, whichever way the put back was asked for.
            if (auto found = model_.undoTargets.find(runID); found != model_.undoTargets.end()) {
                // The local copy keeps the target alive after its map entry is erased, so the
                // manager is given a pointer to an object that still exists.
                auto target = found->second;
                model_.undoTargets.erase(found);
                if (auto manager = model_.windowUndoManager.lock()) manager->removeAllActions(target.get());
            }
            std::int64_t restored = 0;
            struct Back {
                std::string trashPath;
                std::string path;
            };
            std::vector<Back> back;
            bool appCameBack = false;
            for (const auto& result : results) {
                // Only items that really came back are counted and moved in the tree. The answer
                // still carries every result, so the caller can show those that failed.
                if (result.outcome != PutBackOutcome::restored) continue;
                ++restored;
                back.push_back({result.item.trashPath, result.item.path});
                if (result.item.ruleID.rfind("app:", 0) == 0) appCameBack = true;
            }
            if (model_.environment_.announce)
                model_.environment_.announce("Put back " + countedNoun(restored, "item", "items") + ".");

            // Everything that ends the put back is gathered here, because it must run exactly once
            // whether or not the tree needs an edit. The answer comes last, after the flag is
            // cleared, so its receiver may start something new.
            auto finish = [this, results, appCameBack, answer = std::move(answer)]() mutable {
                model_.refreshSpaceReport(
                    [this, results = std::move(results), appCameBack, answer = std::move(answer)]() mutable {
                        startTrashSummaryRefresh();
                        reloadCleanupHistory();
                        if (!results.empty() && appCameBack &&
                            model_.applications().applicationsPage().phase != ApplicationsPage::Phase::notLoaded &&
                            model_.environment_.applications.reloadApplications)
                            model_.environment_.applications.reloadApplications(model_);
                        setIsPuttingBack(false);
                        if (answer) answer(PutBackAnswer{false, std::move(results)});
                    });
            };
            // Without a document, or with nothing restored, there is no tree to correct and the
            // gate is not taken.
            if (!model_.scan().document() || back.empty()) {
                finish();
                return;
            }
            // The items return to their folders in the tree, through the scan's edit gate, against
            // the document current when the edit's turn comes. An item whose Trash lies outside the
            // scan has no node to move back: its former folder is scanned again.
            auto outside = std::make_shared<std::vector<std::string>>();
            model_.scan().editScan(
                [back = std::move(back), outside](const ScanDocument& document) {
                    const auto& tree = document.scan.tree;
                    node_model::NodeRelocations relocations;
                    for (const auto& item : back) {
                        const auto parent = support::deletingLastPathComponent(item.path);
                        auto folder = tree.nodeAtPath(parent);
                        // If the former folder is not in the tree there is no node to attach the
                        // item to, and nothing to scan again either.
                        if (!folder) continue;
                        auto node = tree.nodeAtPath(item.trashPath);
                        if (!node) {
                            outside->push_back(parent);
                            continue;
                        }
                        // The node moves from its place in the Trash to its former folder under
                        // its former name. An item from /x/notes.txt goes under /x as notes.txt,
                        // even if the Trash had stored it under another name.
                        relocations[*node] =
                            node_model::NodeRelocation::move(*folder, support::lastPathComponent(item.path));
                    }
                    return relocations;
                },
                [this, outside, options = model_.scanOptions(), finish = std::move(finish)]() mutable {
                    // Each folder once, and none inside another that is scanned again.
                    auto& folders = *outside;
                    // Sorting comes first because `unique` drops only neighbouring duplicates: /a,
                    // /c, /a becomes /a, /a, /c and then /a, /c.
                    std::sort(folders.begin(), folders.end());
                    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
                    std::vector<std::string> outermost;
                    for (const auto& folder : folders)
                        if (outermost.empty() || !(folder.starts_with(outermost.back() + "/") ||
                                                   (outermost.back() == "/" && folder.starts_with("/"))))
                            outermost.push_back(folder);
                    rescanFormerFolders(model_, options, std::move(outermost), std::move(finish));
                });
        });
}

void CleanupFeature::putBackReview() {
    // Only a finished review whose report has a run id can be put back, since the id is what the
    // journal and the undo action are found by.
    if (!review_ || review_->phase.kind != Phase::finished || !review_->phase.report || !review_->phase.report->runID)
        return;
    if (isPuttingBack_) return;
    // Report and id are taken now: the put back may first wait for the scan's gate, and the review
    // can be closed or replaced before the answer arrives.
    const auto report = review_->phase.report;
    const auto id = review_->id;
    putBackRun(report->trashed, *report->runID, [this, id](PutBackAnswer answer) {
        // A refused put back leaves the review without results, so its Put Back stays offered.
        if (answer.refused || !review_ || review_->id != id) return;
        mutateReview([&](std::optional<CleanupReview>& open) { open->putBack = std::move(answer.results); });
    });
}

// ---- running applications ----

namespace {

/// Stores the applications running now; those that stopped since the last refresh leave
/// `quittingApps` and have the ready review's steps that waited for them checked again.
void applyRunningApps(AppModel& model, std::set<std::string> now) {
    // Both set operations need sorted ranges, which `std::set` gives. With a, b and c running
    // before and b and d now, a and c have stopped; if a and b were quitting, only b still is.
    std::set<std::string> stopped;
    std::set_difference(model.cleanup().runningApps().begin(), model.cleanup().runningApps().end(), now.begin(),
                        now.end(), std::inserter(stopped, stopped.end()));
    std::set<std::string> quitting;
    std::set_intersection(model.cleanup().quittingApps().begin(), model.cleanup().quittingApps().end(), now.begin(),
                          now.end(), std::inserter(quitting, quitting.end()));
    // The new set is stored after the differences are taken, since they compare against the old
    // one. The re-check comes last and returns at once when nothing stopped.
    model.cleanup().setRunningApps(std::move(now));
    model.cleanup().setQuittingApps(std::move(quitting));
    model.cleanup().recheckReview(stopped);
}

}  // namespace

void CleanupFeature::refreshRunningApps() {
    // Without a hook the set is empty, so every application counts as not running.
    applyRunningApps(model_, model_.environment_.cleanup.runningApplications
                                 ? model_.environment_.cleanup.runningApplications()
                                 : std::set<std::string>{});
}

void CleanupFeature::startObservingApps() {
    // The first reading is made directly, so the set is current before the timer's first turn a
    // second later.
    refreshRunningApps();
    auto& flow = cleanupFlow();
    // A second call only refreshes: the timer is made once, and not at all when there is no hook
    // to read with.
    if (flow.appsTimer || !model_.environment_.cleanup.runningApplications) return;
    QPointer<AppModel> guard(&model_);
    auto main = model_.environment_.mainExecutor;
    auto clock = model_.environment_.clock;
    auto read = model_.environment_.cleanup.runningApplications;
    std::weak_ptr<support::Executor> lane = model_.laneExecutor(Lane::general);
    std::stop_source stop;
    // Once a second on the model's clock, read off the GUI thread; the model notifies only what
    // changed. Each reading sets the timer for the next; the flow holds the refresh, a pending
    // timer only a weak reference to it.
    auto refresh = std::make_shared<std::function<void()>>();
    // The function needs itself to set the next timer. Capturing a strong pointer would make it
    // own itself and never be freed, so it holds a weak one.
    std::weak_ptr<std::function<void()>> weakRefresh = refresh;
    *refresh = [guard, main, clock, read, lane, token = stop.get_token(), weakRefresh] {
        // A stop is noticed at the start of a reading, which then sets no further timer; that ends
        // the chain.
        if (token.stop_requested()) return;
        auto now = read();
        main->post([guard, now = std::move(now)]() mutable {
            if (guard) applyRunningApps(*guard, std::move(now));
        });
        // The next timer is set only after the reading is done, so readings do not pile up when
        // one is slow. The time between two starts is one second plus the time a reading takes.
        clock->after(std::chrono::seconds(1), lane, [weakRefresh] {
            if (auto next = weakRefresh.lock()) (*next)();
        });
    };
    clock->after(std::chrono::seconds(1), lane, [weakRefresh] {
        if (auto next = weakRefresh.lock()) (*next)();
    });
    flow.appsTimer = std::make_unique<CleanupFlow::AppsRefresh>(CleanupFlow::AppsRefresh{refresh, stop});
    // Copies of a stop source share one state, so a request through this one or the flow's own
    // ends the same refresh.
    model_.workspaceTasks.push_back(stop);
}

void CleanupFeature::recheckReview(const std::set<std::string>& stopped) {
    // Reviews still being checked are left alone, as are running and finished ones; only a ready
    // review has findings worth renewing.
    if (!review_ || review_->phase.kind != Phase::ready || stopped.empty()) return;
    std::vector<CleanupStep> selected;
    for (const auto& step : review_->plan.steps) {
        const auto& app = step.appToQuit();
        // Only steps that were waiting for an application that has now stopped are checked again;
        // the findings of the others still stand.
        if (app && app->bundleID && stopped.count(*app->bundleID)) selected.push_back(step);
    }
    if (selected.empty()) return;
    const auto id = review_->id;
    const auto places = model_.environment_.places;
    auto clock = model_.environment_.clock;
    inBackground(
        &model_,
        [selected, places, clock] {
            auto tools = applicationTools(places);
            auto found = applicationPreflight(places).checkPlan(selected, &tools, clock->now());
            return std::map<std::string, CleanupProblem>(found.begin(), found.end());
        },
        [this, id, selected](std::map<std::string, CleanupProblem> found) {
            // The review may have been closed or replaced while the worker checked; its findings
            // would then belong to other steps.
            if (!review_ || review_->id != id) return;
            mutateReview([&](std::optional<CleanupReview>& open) {
                auto& problems = open->problems;
                for (const auto& step : selected) {
                    // Old findings are removed before new ones are stored, so a problem that has
                    // gone does not linger. The step's own path is cleared even when it is not
                    // among the targets below.
                    problems.erase(step.path);
                    // A command step's finding stands under its id: it is replaced too.
                    const auto* trash = std::get_if<CleanupStep::Trash>(&step.action);
                    // A Trash step's findings are kept by target path, those of another step by
                    // its id. For a step with targets /a and /b where only /b has a new problem,
                    // /a is cleared and /b is set.
                    const std::vector<std::string> keys =
                        trash ? [&] {
                            std::vector<std::string> paths;
                            for (const auto& target : trash->targets) paths.push_back(target.path);
                            return paths;
                        }()
                              : std::vector<std::string>{step.id};
                    for (const auto& key : keys) {
                        if (auto problem = found.find(key); problem != found.end())
                            problems[key] = problem->second;
                        else
                            problems.erase(key);
                    }
                }
            });
        });
}

}  // namespace app
