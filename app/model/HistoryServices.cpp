/*
 * Saves a size record of a scan in the history store and fills the history page from that store.
 * Both ways get the shared store through the model, do their reading or writing in the background,
 * and come back to publish or report the outcome. A saved scan reloads the page if its section is
 * showing, and hands its done callback on to that load. Skipped, failed and successful runs alike
 * call done, if there is one.
 */
#include "app/model/HistoryServices.h"

#include <algorithm>

#include "app/model/AgentServices.h"
#include "app/model/AppAppearance.h"
#include "app/model/ModelAsync.h"
#include "app/model/PanelAgentFeature.h"
#include "app/model/SpaceHistoryFeature.h"
#include "crash-reports/CrashReporting.h"

namespace app {

namespace {

using change_tracking::SizeRecord;

constexpr double monthWindow = 2'678'400;  // 31 days
constexpr double weekWindow = 691'200;     // 8 days
constexpr std::int64_t olderDailyRecords = 7;
constexpr std::int64_t scanRecords = 6;

/// The far future of the history's reads ("the distant future").
support::Date distantFuture() {
    // An end this late also takes in records stamped after the current time, as a changed clock
    // can leave them.
    return support::Date{63'113'904'000.0};
}

struct LoadedRecords {
    std::vector<SizeRecord> daily;
    std::vector<SizeRecord> scans;
};

// Reads up to 7 daily records from before the window, those inside it, and up to 6 scans whatever
// their age. The first error ends the read, so the page never gets a partial set.
history::Result<LoadedRecords> readRecords(history::HistoryStore& store, const std::string& root,
                                           HistoryPage::Range range, support::Date now) {
    const double window = range == HistoryPage::Range::month ? monthWindow : weekWindow;
    const auto start = now.adding(-window);
    auto older = store.recentSizeRecords(SizeRecord::Source::locations, root, start, olderDailyRecords);
    if (!older) return support::unexpected(older.error());
    auto inside = store.sizeRecords(SizeRecord::Source::locations, root, start, distantFuture());
    if (!inside) return support::unexpected(inside.error());
    auto scans = store.recentSizeRecords(SizeRecord::Source::scan, root, distantFuture(), scanRecords);
    if (!scans) return support::unexpected(scans.error());
    LoadedRecords loaded;
    // Reversing puts the older records in ascending order if the store gives the newest first: 3,
    // 2, 1 becomes 1, 2, 3 and runs on into the records inside the window.
    loaded.daily.assign(std::make_move_iterator(older->rbegin()), std::make_move_iterator(older->rend()));
    loaded.daily.insert(loaded.daily.end(), std::make_move_iterator(inside->begin()),
                        std::make_move_iterator(inside->end()));
    loaded.scans.assign(std::make_move_iterator(scans->rbegin()), std::make_move_iterator(scans->rend()));
    return loaded;
}

void failRecording(const AppModel& model, const history::HistoryError& error, const std::function<void()>& done) {
    const auto description = error.description();
    agentHistoryLog(model).error("Couldn't record the scan: {}", description);
    crash_reports::reportAppError("Couldn't record the scan", description);
    if (done) done();
}

// Marks the page as loaded even though the read failed, so it shows the problem instead of
// waiting. Records from an earlier load stay in place. Unlike failRecording, this leaves calling
// done to the caller.
void failLoad(AppModel& model, const std::string& description) {
    agentHistoryLog(model).error("Couldn't read the history: {}", description);
    crash_reports::reportAppError("Couldn't read the history", description);
    model.spaceHistory().mutateHistoryPage([](HistoryPage& page) {
        page.problem = historyReadProblem(appDisplayName());
        page.isLoaded = true;
    });
}

}  // namespace

std::string historyReadProblem(const std::string& appName) {
    return "The history couldn't be read. Quit and reopen " + appName + " to try again.";
}

void recordScanInHistory(AppModel& model, std::shared_ptr<const ScanDocument> document,
                         const std::optional<space_accounting::SpaceReport>& spaceReport, std::function<void()> done) {
    const auto& environment = model.environment();
    // Only a scan of the configured root is recorded; a scan of a folder inside it has another
    // rootPath and is skipped.
    if (!document || environment.isRunningTests || document->scan.info.rootPath != environment.places.scanRoot) {
        if (done) done();
        return;
    }
    // Access is inferred from the scan itself: a single needsPermission issue makes this false,
    // while an empty issue list counts as full access.
    const bool fullDiskAccess =
        std::none_of(document->scan.info.issues.begin(), document->scan.info.issues.end(),
                     [](const auto& issue) { return issue.reason == node_model::ScanIssue::Reason::needsPermission; });
    std::optional<SizeRecord::Space> space;
    if (spaceReport) space = SizeRecord::Space{spaceReport->totalCapacity, spaceReport->availableForImportantUsage};
    // The document is shared, not copied: the record is built from it off the main thread.
    auto held = std::move(document);
    model.panelAgent().historyStore().request(
        model, [&model, held, fullDiskAccess, space, done = std::move(done)](const SharedHistoryStore::Opened& opened) {
            if (!opened) {
                failRecording(model, opened.error(), done);
                return;
            }
            auto store = *opened;
            // The clock is read before the background work starts, so that work needs nothing from
            // the model.
            const auto now = model.environment().clock->now();
            inBackground(
                &model,
                [store, held, fullDiskAccess, space, now]() -> history::Result<void> {
                    const auto record =
                        SizeRecord::initFromScan(held->scan, held->analysis, held->matcher, fullDiskAccess, space,
                                                 SizeRecord::defaultFolderThreshold);
                    // Old records are pruned only once the new one is in; an error while adding
                    // returns first and removes nothing.
                    if (auto added = store->addSizeRecord(record); !added) return added;
                    return store->prune(now);
                },
                [&model, done](history::Result<void> written) {
                    if (!written) {
                        failRecording(model, written.error(), done);
                        return;
                    }
                    // The section is checked after the write, since the user may have opened or
                    // left the page meanwhile. Passing done on makes it run after the reload, not
                    // before.
                    if (model.section() == SidebarItem::whatChanged) {
                        loadHistoryPage(model, done);
                    } else if (done) {
                        done();
                    }
                });
        });
}

void loadHistoryPage(AppModel& model, std::function<void()> done) {
    if (model.environment().isRunningTests) {
        if (done) done();
        return;
    }
    if (model.environment().panelAgent.refreshAgentState) model.environment().panelAgent.refreshAgentState(model);
    // The range is fixed here and compared again when the records arrive, because the user can
    // switch it during the read.
    const auto range = model.spaceHistory().historyPage().range;
    const std::string root = model.environment().places.context.root();
    model.panelAgent().historyStore().request(
        model, [&model, range, root, done = std::move(done)](const SharedHistoryStore::Opened& opened) {
            if (!opened) {
                failLoad(model, opened.error().description());
                if (done) done();
                return;
            }
            if (!model.matcher) {
                failLoad(model, "the rules catalog isn't available");
                if (done) done();
                return;
            }
            // A copy of the matcher, so the page's catalog doesn't depend on the model keeping its
            // own.
            auto matcher = std::make_shared<const rules::RuleMatcher>(*model.matcher);
            auto store = *opened;
            const auto now = model.environment().clock->now();
            inBackground(
                &model, [store, root, range, now] { return readRecords(*store, root, range, now); },
                [&model, range, matcher, done](history::Result<LoadedRecords> loaded) {
                    if (!loaded) {
                        // If the page went from month to week during the read, the month's records
                        // are dropped and the page is left as it is; done still runs.
                        failLoad(model, loaded.error().description());
                    } else if (model.spaceHistory().historyPage().range == range) {
                        const auto mode = model.mapTools().sizeMode();
                        auto context = model.environment().places.context;
                        model.spaceHistory().mutateHistoryPage([&](HistoryPage& page) {
                            // This shared pointer points at the catalog but owns the matcher
                            // holding it, so the matcher copy lives as long as the page uses the
                            // catalog.
                            page.catalog = std::shared_ptr<const rules::RuleCatalog>(matcher, &matcher->catalog());
                            page.context = std::move(context);
                            page.mode = mode;
                            page.daily = std::move(loaded->daily);
                            page.scans = std::move(loaded->scans);
                            // Clears the message of an earlier failed load, which would otherwise
                            // stay beside the fresh records.
                            page.problem.reset();
                            page.isLoaded = true;
                        });
                    }
                    if (done) done();
                });
        });
}

void useHistoryServices(AppModelEnvironment& environment) {
    environment.spaceHistory.recordScanInHistory = [](AppModel& model, std::shared_ptr<const ScanDocument> document,
                                                      const std::optional<space_accounting::SpaceReport>& report) {
        // No done callback is passed, so a failure on this way shows only in the log and the error
        // report.
        recordScanInHistory(model, std::move(document), report);
    };
}

}  // namespace app
