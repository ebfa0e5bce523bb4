// Putting a run back (from the undo action, the finished review, the history, the item sheet and
// the uninstall pages), the predicates that keep moves apart, and the running applications with
// the re-check of a ready review.

#include "app/model/CleanupFlow.h"
#include "app/model/CleanupServices.h"
#include "app/model/SnapshotPage.h"
#include "support/Paths.h"

namespace app {

using Phase = CleanupReview::Phase::Kind;
using cleanup::CleanupProblem;
using cleanup::CleanupStep;
using cleanup::PutBackOutcome;

// ---- the predicates ----

bool AppModel::isMovingItems() const {
    return (review_ && review_->phase.kind == Phase::running) || (uninstallReview_ && uninstallReview_->isRunning) ||
           (itemSheet_ && itemSheet_->isMoving);
}

bool AppModel::hasPendingReview() const {
    return review_ && (review_->phase.kind == Phase::checking || review_->phase.kind == Phase::ready);
}

// ---- putting back ----

void AppModel::putBackRun(std::vector<cleanup::TrashedItem> items, std::string runID,
                          std::function<void(PutBackAnswer)> answer) {
    auto& flow = cleanupFlow();
    if (isUpdatingScan_) {
        // Wait for the scan's edit gate: the next time nothing holds isUpdatingScan.
        flow.waitingForGate.push_back([this, items = std::move(items), runID = std::move(runID),
                                       answer = std::move(answer)]() mutable {
            putBackRun(std::move(items), std::move(runID), std::move(answer));
        });
        if (!flow.gateConnected) {
            flow.gateConnected = true;
            connect(this, &AppModel::isUpdatingScanChanged, this, [this] {
                if (isUpdatingScan_) return;
                auto waiting = std::move(cleanupFlow().waitingForGate);
                cleanupFlow().waitingForGate.clear();
                for (auto& retry : waiting) retry();
            });
        }
        return;
    }
    putBackNow(std::move(items), std::move(runID), std::move(answer));
}

void AppModel::putBackNow(std::vector<cleanup::TrashedItem> items, std::string runID,
                          std::function<void(PutBackAnswer)> answer) {
    if (isMovingItems() || isPuttingBack_ || isEmptyingTrash_ || hasPendingReview()) {
        if (answer) answer(PutBackAnswer{});
        return;
    }
    setIsPuttingBack(true);
    std::shared_ptr<cleanup::AdministratorTrash> administrator;
    if (privilegedHelper_ && helperState_.status == helper_client::HelperDaemon::Status::enabled)
        administrator = std::make_shared<helper_client::HelperClient>(privilegedHelper_->client);
    cleanup::CleanupJournal journal{journalFolder()};
    auto clock = environment_.clock;
    inBackground(
        this,
        [items, runID, journal, administrator, clock] {
            return cleanup::PutBack::run(items, runID, journal, administrator.get(), *clock);
        },
        [this, runID, answer = std::move(answer)](std::vector<cleanup::PutBack::Result> results) mutable {
            // The run's "Move to Trash" undo action goes, whichever way the put back was asked for.
            if (auto found = undoTargets.find(runID); found != undoTargets.end()) {
                auto target = found->second;
                undoTargets.erase(found);
                if (auto manager = windowUndoManager.lock()) manager->removeAllActions(target.get());
            }
            std::int64_t restored = 0;
            struct Back {
                std::string trashPath;
                std::string path;
            };
            std::vector<Back> back;
            bool appCameBack = false;
            for (const auto& result : results) {
                if (result.outcome != PutBackOutcome::restored) continue;
                ++restored;
                back.push_back({result.item.trashPath, result.item.path});
                if (result.item.ruleID.rfind("app:", 0) == 0) appCameBack = true;
            }
            if (environment_.announce)
                environment_.announce("Put back " + countedNoun(restored, "item", "items") + ".");

            auto finish = [this, results, appCameBack, answer = std::move(answer)]() mutable {
                refreshSpaceReport([this, results = std::move(results), appCameBack,
                                    answer = std::move(answer)]() mutable {
                    startTrashSummaryRefresh();
                    reloadCleanupHistory();
                    if (!results.empty() && appCameBack &&
                        applicationsPage_.phase != ApplicationsPage::Phase::notLoaded &&
                        environment_.reloadApplications)
                        environment_.reloadApplications(*this);
                    setIsPuttingBack(false);
                    if (answer) answer(PutBackAnswer{false, std::move(results)});
                });
            };
            if (!document_ || back.empty()) {
                finish();
                return;
            }
            // The items return to their folders in the tree, through the scan's edit gate, against
            // the document current when the edit's turn comes.
            editScan(
                [back = std::move(back)](const ScanDocument& document) {
                    const auto& tree = document.scan.tree;
                    node_model::NodeRelocations relocations;
                    for (const auto& item : back) {
                        auto node = tree.nodeAtPath(item.trashPath);
                        if (!node) continue;
                        auto folder = tree.nodeAtPath(support::deletingLastPathComponent(item.path));
                        if (!folder) continue;
                        relocations[*node] =
                            node_model::NodeRelocation::move(*folder, support::lastPathComponent(item.path));
                    }
                    return relocations;
                },
                std::move(finish));
        });
}

void AppModel::putBackReview() {
    if (!review_ || review_->phase.kind != Phase::finished || !review_->phase.report ||
        !review_->phase.report->runID)
        return;
    if (isPuttingBack_) return;
    const auto report = review_->phase.report;
    const auto id = review_->id;
    putBackRun(report->trashed, *report->runID, [this, id](PutBackAnswer answer) {
        // A refused put back leaves the review without results, so its Put Back stays offered.
        if (answer.refused || !review_ || review_->id != id) return;
        mutateReview([&](std::optional<CleanupReview>& open) { open->putBack = std::move(answer.results); });
    });
}

// ---- running applications ----

void AppModel::refreshRunningApps() {
    std::set<std::string> now;
    if (environment_.runningApplications) now = environment_.runningApplications();
    std::set<std::string> stopped;
    std::set_difference(runningApps_.begin(), runningApps_.end(), now.begin(), now.end(),
                        std::inserter(stopped, stopped.end()));
    std::set<std::string> quitting;
    std::set_intersection(quittingApps_.begin(), quittingApps_.end(), now.begin(), now.end(),
                          std::inserter(quitting, quitting.end()));
    setRunningApps(std::move(now));
    setQuittingApps(std::move(quitting));
    recheckReview(stopped);
}

void AppModel::startObservingApps() {
    refreshRunningApps();
    auto& flow = cleanupFlow();
    if (flow.appsTimer || !environment_.runningApplications) return;
    QPointer<AppModel> guard(this);
    auto main = environment_.mainExecutor;
    auto clock = std::const_pointer_cast<support::Clock>(environment_.clock);
    flow.appsTimer = std::make_unique<std::jthread>([guard, main, clock](std::stop_token stop) {
        // Once a second on the model's clock: a refresh that changes only what changed.
        while (clock->sleepFor(std::chrono::seconds(1), stop) != support::WaitResult::stopped)
            main->post([guard] {
                if (guard) guard->refreshRunningApps();
            });
    });
    workspaceTasks.push_back(flow.appsTimer->get_stop_source());
}

void AppModel::recheckReview(const std::set<std::string>& stopped) {
    if (!review_ || review_->phase.kind != Phase::ready || stopped.empty()) return;
    std::vector<CleanupStep> selected;
    for (const auto& step : review_->plan.steps) {
        const auto& app = step.appToQuit();
        if (app && app->bundleID && stopped.count(*app->bundleID)) selected.push_back(step);
    }
    if (selected.empty()) return;
    const auto id = review_->id;
    const auto places = environment_.places;
    auto clock = environment_.clock;
    inBackground(
        this,
        [selected, places, clock] {
            auto tools = applicationTools(places);
            auto found = applicationPreflight(places).checkPlan(selected, &tools, clock->now());
            return std::map<std::string, CleanupProblem>(found.begin(), found.end());
        },
        [this, id, selected](std::map<std::string, CleanupProblem> found) {
            if (!review_ || review_->id != id) return;
            mutateReview([&](std::optional<CleanupReview>& open) {
                auto& problems = open->problems;
                for (const auto& step : selected) {
                    problems.erase(step.path);
                    // A command step's finding stands under its id: it is replaced too.
                    const auto* trash = std::get_if<CleanupStep::Trash>(&step.action);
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
