/*
 * Loads the history page from the shared store and applies the page's operations. A load requests
 * the store, reads and orders the records in the background, and puts them into the page in a
 * single mutation that also rebuilds it. The range can change while a load is under way, so it is
 * compared again before the result is used. The operations return early when the page already has
 * the value, which spares a mutation and a rebuild.
 */
#include "app/history/SpaceHistoryFeature.h"

#include <algorithm>

#include "app/core/AppAppearance.h"
#include "app/core/FeatureServices.h"
#include "app/core/ModelAsync.h"
#include "app/history/GrowthStore.h"
#include "app/map/MapToolsFeature.h"
#include "app/panel-agent/PanelAgentFeature.h"
#include "app/scan/ScanFeature.h"
#include "crash-reports/CrashReporting.h"
#include "history/HistoryStore.h"
#include "support/Translation.h"

namespace app {

namespace {

using change_tracking::SizeRecord;

/// What a load read, or why it could not.
struct Loaded {
    std::vector<SizeRecord> daily;
    std::vector<SizeRecord> scans;
    std::optional<rules::RuleCatalog> catalog;
    // When this is set the other fields are empty, because they are filled only after all the
    // reads have succeeded.
    std::optional<std::string> failure;
};

// Works only on what it is passed, so it can run off the main thread. The first failure ends it,
// and no partial result reaches the page. The catalog is loaded only when the caller had none to
// give.
Loaded readRecords(
    history::HistoryStore& store, std::optional<rules::RuleCatalog> catalog,
    const std::function<support::Result<rules::RuleCatalog, rules::RuleCatalog::LoadError>()>& loadCatalog,
    const std::string& root, HistoryPage::Range range, support::Date now) {
    Loaded loaded;
    if (!catalog) {
        if (!loadCatalog) {
            loaded.failure = "The rules catalog isn't available.";
            return loaded;
        }
        auto read = loadCatalog();
        if (!read) {
            loaded.failure = read.error().description();
            return loaded;
        }
        catalog = std::move(*read);
    }
    // Any range other than the month, `sinceLastScan` included, reaches back 8 days: 8 × 86,400 =
    // 691,200 seconds.
    const auto start = now.adding(
        -(range == HistoryPage::Range::month ? SpaceHistoryFeature::monthWindow : SpaceHistoryFeature::weekWindow));
    // The upper bound of the window and of the scan read, so `now` decides only where the window
    // starts.
    const support::Date distantFuture{63'113'904'000.0};
    // The same `start` bounds this read and opens the window below, so the two join into one
    // series.
    auto older = store.recentSizeRecords(SizeRecord::Source::locations, root, start, SpaceHistoryFeature::olderRecords);
    if (!older) {
        loaded.failure = older.error().description();
        return loaded;
    }
    auto window = store.sizeRecords(SizeRecord::Source::locations, root, start, distantFuture);
    if (!window) {
        loaded.failure = window.error().description();
        return loaded;
    }
    // Scans are limited by count and not by age: one from before the window's start still belongs
    // to the newest 6.
    auto scans =
        store.recentSizeRecords(SizeRecord::Source::scan, root, distantFuture, SpaceHistoryFeature::scanRecords);
    if (!scans) {
        loaded.failure = scans.error().description();
        return loaded;
    }
    // Results of `recentSizeRecords` are put in reverse, while the window keeps the store's order.
    // The older records have to go in first, since the window is appended behind them.
    loaded.daily.assign(std::make_move_iterator(older->rbegin()), std::make_move_iterator(older->rend()));
    loaded.daily.insert(loaded.daily.end(), std::make_move_iterator(window->begin()),
                        std::make_move_iterator(window->end()));
    loaded.scans.assign(std::make_move_iterator(scans->rbegin()), std::make_move_iterator(scans->rend()));
    loaded.catalog = std::move(catalog);
    return loaded;
}

}  // namespace

// Built on each call and not kept, so a replaced maker takes effect at the next use.
HistoryCalendar SpaceHistoryFeature::calendar() const {
    const auto& make = environment().calendar;
    return make ? make() : HistoryCalendar::current();
}

// The text for the user leaves out the technical cause, which `load` sends to the log and the
// crash reports.
std::string historyReadProblem(const std::string& appName) {
    return support::trFormat("History", "The history couldn't be read. Quit and reopen {0} to try again.")(appName);
}

void SpaceHistoryFeature::load(std::function<void()> done) {
    const auto finish = [done] {
        if (done) done();
    };
    // Here `done` runs before `load` returns, and `isLoaded` keeps its value.
    if (!environment().readsHistory) {
        finish();
        return;
    }
    Q_EMIT agentStateRefreshRequested();
    const auto range = historyPage_.range;
    // Marks the page as loaded as well, because the presenter's `state` tests that first and would
    // otherwise go on showing progress. Records of an earlier load stay in the page, behind the
    // problem.
    const auto fail = [this](const std::string& failure) {
        platform::Logger(services_.logger().subsystem(), "history").error("Couldn't read the history: {}", failure);
        crash_reports::reportAppError("Couldn't read the history", failure);
        mutateHistoryPage([&](HistoryPage& page) {
            page.problem = historyReadProblem(appDisplayName());
            page.isLoaded = true;
        });
    };
    panelAgent_.historyStore().request([this, range, fail, finish](const SharedHistoryStore::Opened& opened) {
        if (!opened) {
            fail(opened.error().description());
            finish();
            return;
        }
        std::optional<rules::RuleCatalog> catalog;
        if (neighbours_.catalog) catalog = neighbours_.catalog();
        // The values the read needs are captured here, so the background work doesn't touch the
        // feature. The lambda is mutable because it moves the catalog out of its capture.
        inBackground(
            &services_,
            [store = *opened, catalog = std::move(catalog), loadCatalog = scan_.environment().loadCatalog,
             root = services_.environment().places.context.root(), range,
             now = services_.environment().clock->now()]() mutable {
                return readRecords(*store, std::move(catalog), loadCatalog, root, range, now);
            },
            [this, range, fail, finish](Loaded loaded) mutable {
                // Tested before the range, so a failed read is shown even when the range has
                // changed meanwhile.
                if (loaded.failure) {
                    fail(*loaded.failure);
                    finish();
                    return;
                }
                // Records read for a month, say, must not fill a page that has since been switched
                // to another range. `setRange` doesn't call `load` itself.
                if (historyPage_.range != range) {
                    finish();
                    return;
                }
                // Calendar, clock and size mode are read after the background work, so the rebuild
                // uses their present values and not those from the start of the load.
                const auto calendar = this->calendar();
                const auto now = services_.environment().clock->now();
                const auto mode = mapTools_.sizeMode();
                const auto context = services_.environment().places.context;
                // The inputs are set before `rebuild`, which works on the page they belong to.
                // Clearing `problem` matters after an earlier failure: while it is set, the
                // presenter shows it in place of any comparison.
                mutateHistoryPage([&](HistoryPage& page) {
                    page.catalog = std::move(loaded.catalog);
                    page.context = context;
                    page.mode = mode;
                    page.daily = std::move(loaded.daily);
                    page.scans = std::move(loaded.scans);
                    page.problem.reset();
                    page.rebuild(now, calendar);
                    page.isLoaded = true;
                });
                finish();
            });
    });
}

void SpaceHistoryFeature::setRange(HistoryPage::Range range) {
    if (historyPage_.range == range) return;
    mutateHistoryPage([range](HistoryPage& page) { page.setRange(range); });
}

// No day clears the selection, and clearing it twice does nothing, as two empty optionals are
// equal.
void SpaceHistoryFeature::selectDay(const FeatureServices& services, std::optional<support::Date> day) {
    if (historyPage_.selectedDay == day) return;
    const auto calendar = this->calendar();
    const auto now = services.environment().clock->now();
    mutateHistoryPage([&](HistoryPage& page) { page.selectDay(day, now, calendar); });
}

void SpaceHistoryFeature::setMode(const FeatureServices& services, node_model::SizeMode mode) {
    if (historyPage_.mode == mode) return;
    const auto calendar = this->calendar();
    const auto now = services.environment().clock->now();
    mutateHistoryPage([&](HistoryPage& page) { page.setMode(mode, now, calendar); });
}

void SpaceHistoryFeature::select(std::optional<ChangeRowKey> key) {
    if (historyPage_.selection == key) return;
    mutateHistoryPage([&](HistoryPage& page) { page.selection = std::move(key); });
}

void fillSpaceHistoryServices(CoreEnvironment& environment) {
    // One store for every lookup, so that they run one after another on its queue; beside the last
    // scan, in the cache folder.
    auto growth = std::make_shared<GrowthStore>(environment.places.cache() / "Scans");
    // The lambda holds its own reference to the store, which therefore lives as long as this seam
    // or a copy of it.
    environment.loadGrowthBaseline = [growth](const node_model::NodeTable& table, support::Date startedAt) {
        return growth->loadBaseline(table, startedAt);
    };
    environment.classifyGrowth = [](const node_model::NodeTable& table, node_model::SizeMode mode,
                                    const GrowthBaseline& baseline) { return classifyGrowth(table, mode, baseline); };
}

}  // namespace app

#include "moc_SpaceHistoryFeature.cpp"
