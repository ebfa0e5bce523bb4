/*
 * Drives the running main window through a fixed sequence of states and saves a picture of each.
 * The order matters: the empty, loading and failed states are taken while the history store has
 * not been seeded, then made-up records are added and the same page is shown by week, month and
 * scan. The last part compares the current scan with an altered copy of itself to colour the map.
 * A picture that fails doesn't stop the rest but turns the result false, while a missing catalog
 * or store ends the run at once.
 */
#include "app/bench/WhatChangedScreenshots.h"

#include <QToolButton>
#include <cstdio>

#include "app/bench/PictureSupport.h"
#include "app/core/Appearance.h"
#include "app/history/GrowthStore.h"
#include "app/history/SpaceHistoryFeature.h"
#include "app/history/WhatChangedView.h"
#include "app/map/MapToolsFeature.h"
#include "app/panel-agent/PanelAgentFeature.h"
#include "app/scan/ScanFeature.h"
#include "history/HistoryStore.h"
#include "support/Translation.h"

namespace app_bench {

namespace fs = std::filesystem;
using change_tracking::SizeRecord;

namespace {

constexpr std::uint64_t MB = 1'000'000;
constexpr std::uint64_t GB = 1'000'000'000;

/// Up to two rules of each of the first groups that have two, from the catalog.
std::vector<std::string> someRules(const rules::RuleCatalog& catalog) {
    std::map<std::string, std::vector<std::string>> byGroup;
    for (const auto& rule : catalog.rules()) byGroup[rule.group].push_back(rule.id);
    std::vector<std::string> chosen;
    // Follows the catalog's order of groups, not the map's sorted one. Looking up a group without
    // rules adds an empty list, which the size check skips. Pairs are added whole, so the result
    // holds at most six rules, from three groups.
    for (const auto& group : catalog.groups()) {
        const auto& ids = byGroup[group.id];
        if (ids.size() < 2) continue;
        chosen.push_back(ids[0]);
        chosen.push_back(ids[1]);
        if (chosen.size() >= 6) break;
    }
    return chosen;
}

// Makes one record whose sizes depend only on the step, so two records with the same step show no
// change between them and a larger gap in steps shows a larger change.
SizeRecord record(const std::string& root, support::Date date, SizeRecord::Source source,
                  const std::vector<std::string>& rules, int step, std::optional<std::int64_t> available) {
    SizeRecord made;
    made.date = date;
    made.source = source;
    made.root = root;
    made.catalog = "pictures";
    made.fullDiskAccess = true;
    // Rules grow or shrink at their own pace; a quiet day every so often.
    const std::int64_t growth[] = {180, -40, 60, 25, -120, 8};
    for (std::size_t i = 0; i < rules.size(); ++i) {
        // Sizes are in MB and signed, because a shrinking rule can pass zero. At step 10 the first
        // rule has 4000 + 180 * 10 = 5800 and the second 3600. The fifth comes to 4000 - 120 * 34
        // = -80 at step 34, and the floor of 100 below keeps that from wrapping to a huge unsigned
        // number.
        const std::int64_t size = 4'000 + growth[i % 6] * step;
        made.rules[rules[i]] = {static_cast<std::uint64_t>(std::max<std::int64_t>(size, 100)) * MB,
                                static_cast<std::uint64_t>(std::max<std::int64_t>(size, 100)) * MB * 9 / 10, 100};
    }
    if (available) made.space = SizeRecord::Space{1'000 * static_cast<std::int64_t>(GB), *available};
    return made;
}

}  // namespace

bool writeWhatChangedScreenshots(app::AppModel& model, app::MainWindow& window, const fs::path& home,
                                 const fs::path& out) {
    fs::create_directories(out);
    bool written = true;
    // Takes the light picture first, so leaving after one pass gives only that one. Light is
    // restored at the end, so each later state is set up in the same look.
    const auto shoot = [&](const std::string& name, bool bothLooks = true, Waiting waiting = Waiting::notShown) {
        for (const auto appearance : {app::AppAppearance::light, app::AppAppearance::dark}) {
            app::applyAppearance(appearance);
            settle(150);
            // This form of "and" has no short circuit: the picture is still saved after an earlier
            // one has failed.
            written &= save(window, out, name + (appearance == app::AppAppearance::light ? "-light.png" : "-dark.png"),
                            waiting);
            if (!bothLooks) break;
        }
        app::applyAppearance(app::AppAppearance::light);
    };
    auto& history = model.spaceHistory();
    const auto setRange = [&](app::HistoryPage::Range range) {
        history.setRange(range);
        settle(300);
    };
    // Writes the status straight into the feature's state, so each agent state can be pictured
    // without an agent being in it. The pause inside shoot gives the page time to follow.
    const auto setAgent = [&](app::AgentState::Status status) {
        model.panelAgent().mutateAgent([status](app::AgentState& agent) { agent.status = status; });
    };

    // Without history: the empty states.
    model.setSection(app::SidebarItem::whatChanged);
    settle(300);
    setAgent(app::AgentState::Status::off);
    shoot("what-changed-off");
    setAgent(app::AgentState::Status::running);
    shoot("what-changed-starts-today");
    setAgent(app::AgentState::Status::needsApproval);
    shoot("what-changed-waiting");
    // This range stays in force for the loading and unavailable pictures too.
    setRange(app::HistoryPage::Range::sinceLastScan);
    shoot("what-changed-scan-again");
    setAgent(app::AgentState::Status::running);
    // Loading and a history that can't be read.
    history.mutateHistoryPage([](app::HistoryPage& page) { page.isLoaded = false; });
    shoot("what-changed-loading", false, Waiting::shown);
    history.mutateHistoryPage([](app::HistoryPage& page) {
        page.isLoaded = true;
        page.problem = support::trFormat("History", "The history couldn't be read. Quit and reopen {0} to try again.")(
            support::applicationDisplayName());
    });
    shoot("what-changed-unavailable");

    // A month of daily measurements and two scans.
    auto catalog = rules::RuleCatalog::loadBundled();
    auto store = history::HistoryStore::open(model.environment().places.supportFolder / "History");
    if (!catalog || !store) {
        std::fprintf(stderr, "The history pictures need the catalog and a store\n");
        return false;
    }
    const auto rules = someRules(*catalog);
    const auto root = model.environment().places.context.root();
    const auto calendar = model.spaceHistory().calendar();
    const auto now = model.environment().clock->now();
    // Days are counted with the calendar and not in steps of 86,400 seconds, so a clock change in
    // the period can't move a record to a neighbouring day.
    const auto today = *calendar.startOfDay(now);
    std::int64_t available = 400 * static_cast<std::int64_t>(GB);
    const std::int64_t walk[] = {-2100, 800, -600, -1500, 0, 2400, -900};
    // The step is 34 - k, and it advances on the skipped day as well: the record of day 10 has
    // step 24, that of day 8 step 26, so two days of growth lie across the gap. In all, 34 records
    // are made for 35 days.
    for (int k = 34, step = 0; k >= 0; --k, ++step) {
        if (k == 9) continue;  // the agent did not run that day
        const auto day = *calendar.addingDays(today, -k);
        // The seven changes repeat by k % 7 and add up to -1900 MB a round. The first day takes
        // -900 and has 399,100 MB free; the last ends at 391,100 MB, as the skipped day's change
        // is left out.
        available += walk[k % 7] * static_cast<std::int64_t>(MB);
        // Day 3 before today measured the same sizes as the day before.
        const int measured = k == 3 ? step - 1 : step;
        (void)(*store)->addSizeRecord(
            record(root, day.adding(9 * 3600), SizeRecord::Source::locations, rules, measured, available));
    }
    // The two scans are steps 0 and 6, so the first rule goes from 4000 to 5080 MB and the second
    // from 4000 to 3760. Free space falls by 9 GB, the same amount by which the home folder grows
    // in the lists below.
    auto earlier =
        record(root, now.adding(-2 * 86400), SizeRecord::Source::scan, rules, 0, 380 * static_cast<std::int64_t>(GB));
    auto later =
        record(root, now.adding(-3600), SizeRecord::Source::scan, rules, 6, 371 * static_cast<std::int64_t>(GB));
    earlier.folderThreshold = later.folderThreshold = SizeRecord::defaultFolderThreshold;
    const auto folder = [&](const char* path) { return (home / path).string(); };
    // Folder sizes include what is nested in them: of the 5 GB that Projects gains by the later
    // scan, 3 GB are in node_modules.
    earlier.folders = {{home.string(), 60 * GB},
                       {folder("Projects"), 12 * GB},
                       {folder("Projects/site/node_modules"), 2 * GB},
                       {folder("Videos"), 20 * GB},
                       {folder(".cache"), 3 * GB}};
    // Here Projects/tool/target appears for the first time, giving a folder with no earlier size,
    // and .cache is the one that shrinks.
    later.folders = {{home.string(), 69 * GB},
                     {folder("Projects"), 17 * GB},
                     {folder("Projects/site/node_modules"), 5 * GB},
                     {folder("Projects/tool/target"), 900 * MB},
                     {folder("Videos"), 24 * GB},
                     {folder(".cache"), 2 * GB}};
    (void)(*store)->addSizeRecord(earlier);
    (void)(*store)->addSizeRecord(later);

    setRange(app::HistoryPage::Range::week);
    history.selectDay(model, *calendar.addingDays(today, -1));
    settle(200);
    shoot("what-changed-week-day");
    // The day that repeats its predecessor's sizes, made above for this picture.
    history.selectDay(model, *calendar.addingDays(today, -3));
    settle(200);
    shoot("what-changed-nothing-much");
    // Clears the chosen day so that the next picture is of the month as a whole.
    history.selectDay(model, std::nullopt);
    setRange(app::HistoryPage::Range::month);
    shoot("what-changed-month");
    setRange(app::HistoryPage::Range::sinceLastScan);
    shoot("what-changed-since-scan-kind");
    if (auto* view = window.findChild<app::WhatChangedView*>()) {
        view->byFolder()->click();
        settle(150);
        shoot("what-changed-since-scan-folder");
        // Goes back to the grouping by kind, so the folder view doesn't carry over into later
        // states.
        view->byKind()->click();
    } else {
        std::fprintf(stderr, "The What Changed page didn't show\n");
        written = false;
    }
    setRange(app::HistoryPage::Range::week);

    // The map coloured by growth after a second scan: the growth store saw the home once without
    // its Downloads folder, and judges the current scan against that.
    const auto& document = model.scan().document();
    // Without a scanned document or either of the two growth functions, the map picture is skipped
    // and the result stays as it is.
    if (document && model.environment().loadGrowthBaseline && model.environment().classifyGrowth) {
        const auto& tree = document->scan.tree;
        auto baseline = app::makeGrowthBaseline(tree, document->scan.info.startedAt.adding(-86400));
        // The baseline is a copy of the current tree dated a day earlier, so taking entries out is
        // what makes a difference. Matching the text anywhere in the path removes the contents of
        // Downloads along with the folder, and both size modes must lose the same entries.
        for (auto* sizes : {&baseline.allocated, &baseline.logical})
            std::erase_if(*sizes,
                          [&](const auto& entry) { return entry.first.find("/Downloads") != std::string::npos; });
        const app::GrowthStore growth(model.environment().places.cache() / "Scans");
        (void)growth.save(baseline);
        // Reads the baseline back through the model's own function instead of using the one in
        // memory, so the picture depends on the save and the load both working.
        auto found = model.environment().loadGrowthBaseline(tree, document->scan.info.startedAt);
        if (found) {
            std::map<node_model::SizeMode, visualizer::NodeColorKeys> keys;
            for (auto mode : {node_model::SizeMode::allocated, node_model::SizeMode::logical})
                keys[mode] = visualizer::NodeColorKeys{model.environment().classifyGrowth(tree, mode, *found)};
            // Date, keys and revision are set in one change, so they always belong together; the
            // revision ties the keys to the document they were computed from. The map is switched
            // to growth colours only after this.
            model.mapTools().mutateState([&](app::MapToolsState& tools) {
                tools.growthBaselineDate = found->date;
                tools.growthKeys = std::move(keys);
                tools.growthRevision = document->revision;
            });
            model.setSection(app::SidebarItem::overview);
            model.mapTools().setMapColoring(app::MapColoring::growth);
            settleMap(window);
            shoot("map-growth");
            model.mapTools().setMapColoring(app::MapColoring::kind);
        } else {
            std::fprintf(stderr, "The growth store gave no baseline\n");
            written = false;
        }
    }
    // Leaves the window on the overview whether or not the growth picture was taken.
    model.setSection(app::SidebarItem::overview);
    settleMap(window);
    return written;
}

}  // namespace app_bench
