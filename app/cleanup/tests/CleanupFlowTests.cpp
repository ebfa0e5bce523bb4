// The cleanup flow of the model: the main command per page, opening and checking reviews, runs
// with a scripted runner (progress on the manual clock, Stop, the administrator's authorization),
// the undo action and put-back refusals.

#include <gtest/gtest.h>

#include "app/applications/ApplicationsFeature.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/helper/HelperFeature.h"
#include "app/hubs/HubsFeature.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/testing/CleanupFlowRig.h"
#include "app/testing/CleanupHarness.h"
#include "helper-client/tests/FakeHelper.h"

namespace app {
namespace {

/// A hub row that stands for a node and a rule.
HubRow hubRow(std::optional<NodeID> node, std::optional<std::string> ruleID) {
    // Fields not set here keep their defaults. The tests below pass no node, so their rows are
    // known by rule ID alone.
    HubRow row;
    row.node = node;
    row.ruleID = std::move(ruleID);
    return row;
}

namespace fs = std::filesystem;
using cleanup::CleanupProblem;
using cleanup::CleanupProgress;
using testing::FlowRig;
using Phase = CleanupReview::Phase::Kind;
namespace Code = platform::AuthorizationStatusCode;

// Gives no value when no review is open, so a comparison with a phase fails cleanly instead of
// reading a review that is not there.
std::optional<Phase> phaseOf(const AppModel& model) {
    if (!model.cleanup().review()) return std::nullopt;
    return model.cleanup().review()->phase.kind;
}

// One model goes through the whole table, and a case changes only what differs from the one before
// it. The order therefore matters: a case inserted or moved must leave the state that the next one
// builds on.
TEST(CleanupCommands, TitleAndEnablingPerPage) {
    FlowRig rig;
    rig.makeHome();
    // Two rows, because the hub page's title counts the selected ones and must read "Remove 2
    // Caches".
    rig.hubRows = {hubRow(std::nullopt, "developer.pip.cache"), hubRow(std::nullopt, "developer.npm.cache")};
    auto model = rig.model();
    rig.install(*model);
    const auto& tree = model->scan().document()->scan.tree;
    const auto pip = *tree.nodeAtPath(rig.home + "/.cache/pip");
    const auto pnpm = *tree.nodeAtPath(rig.home + "/.pnpm-store");
    const auto document = *tree.nodeAtPath(rig.home + "/Documents/report.pdf");

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string title;
        bool enabled;
    };
    // Builds an arrangement that opens a page and selects a node. The inner lambda copies page and
    // selected, since they are parameters that no longer exist when the case runs, while the model
    // is a local of the test and can be held by reference.
    auto on = [&](SidebarItem page, std::optional<NodeID> selected) {
        return [&, page, selected] {
            model->setSection(page);
            model->mapTools().setSelection(selected);
        };
    };
    // For a map selection both title and state follow the rule that matches: no match gives the
    // default title, disabled; the pip cache gives the same title, enabled; the pnpm store gives
    // "Clean Up" because its tool does the work.
    const std::vector<Case> cases = {
        {"nothing selected", on(SidebarItem::overview, std::nullopt), "Move to Trash\u2026", false},
        {"the root", on(SidebarItem::overview, NodeID::root), "Move to Trash\u2026", false},
        {"a file no rule explains", on(SidebarItem::overview, document), "Move to Trash\u2026", false},
        {"an item moved to the Trash", on(SidebarItem::overview, pip), "Move to Trash\u2026", true},
        {"an item its tool cleans", on(SidebarItem::overview, pnpm), "Clean Up\u2026", true},
        {"a breakdown item row",
         [&] {
             // An item row names one node that can be reviewed. The next case stays on this page
             // and selects a rule row, which stands for no single item, so the command is
             // disabled.
             model->setSection(SidebarItem::developerData);
             model->hubs().setDeveloperSelection(BreakdownRowKey{BreakdownRowKey::Item{pip}});
         },
         "Move to Trash\u2026", true},
        {"a breakdown rule row",
         [&] { model->hubs().setDeveloperSelection(BreakdownRowKey{BreakdownRowKey::Rule{"developer.pip.cache"}}); },
         "Move to Trash\u2026", false},
        {"snapshots, none chosen", on(SidebarItem::snapshots, std::nullopt), "Delete Snapshots\u2026", false},
        {"installed, none chosen", on(SidebarItem::applications, std::nullopt), "Uninstall\u2026", false},
        {"installed, one chosen", [&] { rig.chosenApp = "org.example.Editor"; }, "Uninstall\u2026", true},
        {"installed, blocked", [&] { rig.blockedApps = {"org.example.Editor"}; }, "Uninstall\u2026", false},
        {"installed, uninstall busy",
         [&] {
             // The block from the previous case is lifted first, so that the busy uninstall alone
             // disables the command.
             rig.blockedApps.clear();
             rig.uninstallAllowed = false;
         },
         "Uninstall\u2026", false},
        {"removed tab ignores blocking",
         [&] {
             // Uninstalling is allowed again and the chosen removed application is itself on the
             // blocked list. The command is enabled all the same, so that list counts only on the
             // installed tab.
             rig.uninstallAllowed = true;
             rig.blockedApps = {"org.example.Old"};
             rig.chosenRemovedApp = "org.example.Old";
             model->applications().mutateApplicationsPage(
                 [](ApplicationsPage& page) { page.tab = ApplicationsPage::Tab::removed; });
         },
         "Review Files\u2026", true},
        {"hub page, two rows selected",
         [&] {
             // The selection supplies the 2 in the title. The next case empties hubRows but keeps
             // this selection, so the title stays the same while the command is disabled.
             rig.hubSelected = rig.hubRows;
             model->setSection(SidebarItem::caches);
         },
         "Remove 2 Caches\u2026", true},
        {"hub page, nothing to clean", [&] { rig.hubRows.clear(); }, "Remove 2 Caches\u2026", false},
        {"while the Trash is emptied",
         [&] {
             // Goes back to the pip cache, which was enabled earlier in the table. From here on, a
             // disabled command can only come from the busy state a case sets.
             on(SidebarItem::overview, pip)();
             model->cleanup().setIsEmptyingTrash(true);
         },
         "Move to Trash\u2026", false},
        {"while a put back runs",
         [&] {
             // Each of the busy cases first clears the flag of the one before, so no two overlap
             // and each is shown to be enough by itself.
             model->cleanup().setIsEmptyingTrash(false);
             model->cleanup().setIsPuttingBack(true);
         },
         "Move to Trash\u2026", false},
        {"while the item sheet moves",
         [&] {
             // The last field marks the sheet as moving its item, which blocks the command just as
             // a put back does.
             model->cleanup().setIsPuttingBack(false);
             model->itemSheet().setSheet(ItemSheet{"sheet", rig.home, std::nullopt, true});
         },
         "Move to Trash\u2026", false},
        {"while scanning",
         [&] {
             model->itemSheet().setSheet(std::nullopt);
             model->scan().setActivity(Activity::scanning);
         },
         "Move to Trash\u2026", false},
    };
    // Title and state are checked separately: the title stays meaningful while the command is
    // disabled.
    for (const auto& c : cases) {
        c.arrange();
        EXPECT_EQ(model->cleanupCommandTitle(), c.title) << c.name;
        EXPECT_EQ(model->canPerformCleanupCommand(), c.enabled) << c.name;
    }
}

TEST(CleanupCommands, PerformingReachesEachPagesOperation) {
    FlowRig rig;
    rig.makeHome();
    rig.hubRows = {hubRow(std::nullopt, "developer.pip.cache")};
    auto model = rig.model();
    rig.install(*model);

    // On the hub and applications pages the command is handed to that page's own operation, which
    // the rig records by name. The applications page picks uninstall or leftovers by its open tab.
    model->setSection(SidebarItem::caches);
    model->performCleanupCommand();
    model->setSection(SidebarItem::applications);
    rig.chosenApp = "org.example.Editor";
    model->performCleanupCommand();
    model->applications().mutateApplicationsPage(
        [](ApplicationsPage& page) { page.tab = ApplicationsPage::Tab::removed; });
    rig.chosenRemovedApp = "org.example.Old";
    model->performCleanupCommand();
    // Comparing the whole list proves the order and that no operation ran twice. None of the three
    // opened a cleanup review.
    EXPECT_EQ(rig.calls,
              (std::vector<std::string>{"hub", "uninstall:org.example.Editor", "leftovers:org.example.Old"}));
    EXPECT_FALSE(model->cleanup().review());

    // The Map page opens the review of the selected item.
    model->setSection(SidebarItem::overview);
    model->mapTools().setSelection(model->scan().document()->scan.tree.nodeAtPath(rig.home + "/.npm/_cacache"));
    model->performCleanupCommand();
    // The review is open as soon as the call returns. Its check is still waiting in the queues,
    // which this test has not run, so the phase is checking.
    ASSERT_EQ(phaseOf(*model), Phase::checking);
    // The map's lookup from node to item must give the same index the rig finds by path, or the
    // command would review a different item from the one selected.
    EXPECT_EQ(
        model->scan().removableMatch(*model->scan().document()->scan.tree.nodeAtPath(rig.home + "/.npm/_cacache")),
        rig.item(*model, ".npm/_cacache"));
}

TEST(CleanupReviewOpening, RefusalsChangeNothing) {
    FlowRig rig;
    rig.makeHome();
    auto model = rig.model();
    // A function and not a value, because the first case runs without a document and there is no
    // item to look up until that case has installed one.
    const auto pip = [&] { return rig.item(*model, ".cache/pip"); };

    // Each case sets up a state, makes a request and then restores the state, so all of them share
    // one model.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> request;
        std::function<void()> undo;
    };
    // Copies the items and parts into the returned function, which may run after the arguments are
    // gone.
    auto begin = [&](std::vector<std::int64_t> items, std::vector<cleanup::CleanupPart> parts = {}) {
        return [&, items, parts] { model->cleanup().beginCleanupReview(items, parts); };
    };
    auto nothing = [] {};
    // The first case must stay first: its last step installs the document that all later cases
    // need.
    std::vector<Case> cases = {
        {"no document", nothing, [&] { model->cleanup().beginCleanupReview({0}); }, [&] { rig.install(*model); }},
        {"scanning", [&] { model->scan().setActivity(Activity::scanning); }, [&] { begin({pip()})(); },
         [&] { model->scan().setActivity(Activity::idle); }},
        {"the scan being updated", [&] { model->scan().setIsUpdatingScan(true); }, [&] { begin({pip()})(); },
         [&] { model->scan().setIsUpdatingScan(false); }},
        {"the Trash being emptied", [&] { model->cleanup().setIsEmptyingTrash(true); }, [&] { begin({pip()})(); },
         [&] { model->cleanup().setIsEmptyingTrash(false); }},
        {"a put back running", [&] { model->cleanup().setIsPuttingBack(true); }, [&] { begin({pip()})(); },
         [&] { model->cleanup().setIsPuttingBack(false); }},
        {"an item-sheet move running",
         [&] {
             model->itemSheet().setSheet(ItemSheet{"s", rig.home, std::nullopt, true});
         },
         [&] { begin({pip()})(); }, [&] { model->itemSheet().setSheet(std::nullopt); }},
        {"a negative index", nothing, [&] { model->cleanup().beginCleanupReview({-1}); }, nothing},
        {"an index past the items", nothing,
         [&] {
             // Valid indices run from 0 to size minus 1, so the size itself is the smallest index
             // that is out of range.
             model->cleanup().beginCleanupReview(
                 {static_cast<std::int64_t>(model->scan().document()->analysis.items().size())});
         },
         nothing},
        {"one bad index among good ones", nothing,
         [&] {
             // The request is refused as a whole. The good index is not reviewed without the bad
             // one, so the user never gets a smaller review than was asked for.
             model->cleanup().beginCleanupReview({pip(), 1 << 30});
         },
         nothing},
        {"nothing asked", nothing, [&] { model->cleanup().beginCleanupReview({}, {}, {}); }, nothing},
        {"a part beyond the tree", nothing,
         [&] {
             // The item is valid here and only the node lies beyond the tree, so the part's node
             // must be checked separately from its item.
             model->cleanup().beginCleanupReview({}, {cleanup::CleanupPart{pip(), NodeID(1u << 30), "x"}});
         },
         nothing},
    };
    for (auto& c : cases) {
        c.arrange();
        c.request();
        // A check that lets the test go on, so the case's state is restored even when it fails.
        EXPECT_FALSE(model->cleanup().review()) << c.name;
        c.undo();
    }

    // A review that is open, in any phase, refuses the next; a finished one too.
    model->cleanup().beginCleanupReview({pip()});
    ASSERT_EQ(phaseOf(*model), Phase::checking);
    const auto first = model->cleanup().review()->id;
    // The review remembers the revision of the document it was made for; confirming it after a new
    // scan does nothing.
    EXPECT_EQ(model->cleanup().review()->revision, model->scan().document()->revision);
    model->cleanup().beginCleanupReview({rig.item(*model, ".npm/_cacache")});
    EXPECT_EQ(model->cleanup().review()->id, first);
    // The phase is set by hand, without a run, to show that a finished review also holds its place
    // until it is closed.
    model->cleanup().mutateReview([](auto& review) { review->phase = CleanupReview::Phase::finished({}); });
    model->cleanup().beginCleanupReview({rig.item(*model, ".npm/_cacache")});
    EXPECT_EQ(model->cleanup().review()->id, first);
}

TEST(CleanupChecking, AnnouncesTheReadyCount) {
    struct Case {
        const char* name;
        std::vector<const char*> items;
        std::function<void(FlowRig&)> arrange;
        const char* announced;
    };
    // The arrangements change the disk after the scan, so the count must come from the check. A
    // file changed 10 seconds before the rig's present time makes its item count as in use, and a
    // deleted item is no longer ready: both bring 2 down to 1. The pnpm store needs its tool, so
    // without one the count is 0.
    const std::vector<Case> cases = {
        {"two clear items", {".cache/pip", ".npm/_cacache"}, [](FlowRig&) {}, "Checked. 2 items ready."},
        {"one of them in use",
         {".cache/pip", ".npm/_cacache"},
         [](FlowRig& rig) { testing::backdate(rig.home + "/.npm/_cacache/b", rig.clock->now().unixTime() - 10); },
         "Checked. 1 item ready."},
        {"one gone since the scan",
         {".cache/pip", ".npm/_cacache"},
         [](FlowRig& rig) { fs::remove_all(rig.home + "/.cache/pip"); },
         "Checked. 1 item ready."},
        {"a tool this machine lacks", {".pnpm-store"}, [](FlowRig&) {}, "Checked. 0 items ready."},
        {"its tool in ~/.local/bin",
         {".pnpm-store"},
         [](FlowRig& rig) {
             // The tool appears only after the scan is installed, so it must be looked for during
             // the check. Its contents do not matter because nothing runs it here; it only has to
             // be executable.
             testing::writeFile(rig.home + "/.local/bin/pnpm", 10);
             fs::permissions(rig.home + "/.local/bin/pnpm", fs::perms::owner_all);
         },
         "Checked. 1 item ready."},
    };
    for (const auto& c : cases) {
        // A new rig for each case, since an open review would refuse the next one and the
        // announcements would add up.
        FlowRig rig;
        rig.makeHome();
        auto model = rig.model();
        rig.install(*model);
        std::vector<std::int64_t> items;
        for (auto path : c.items) items.push_back(rig.item(*model, path));
        c.arrange(rig);
        model->cleanup().beginCleanupReview(items);
        rig.runAll();
        ASSERT_EQ(phaseOf(*model), Phase::ready) << c.name;
        // The full list is compared, so a second announcement would fail the test too.
        EXPECT_EQ(rig.announcements, std::vector<std::string>{c.announced}) << c.name;
    }
}

// The ready count is announced for the applications that run when the check ends, also when one
// starts or quits while the check is under way.
TEST(CleanupChecking, AnnouncesTheCountForTheApplicationsRunningAtTheEnd) {
    struct Case {
        const char* name;
        std::set<std::string> atStart;
        std::set<std::string> atEnd;
        const char* announced;
    };
    const std::string chrome = "com.google.Chrome";  // the browser cache waits for it
    // The review holds two items, pip and the browser cache. Chrome running at the end leaves 1
    // ready and Chrome gone leaves 2, whatever was running at the start.
    const std::vector<Case> cases = {
        {"quits during the check", {chrome}, {}, "Checked. 2 items ready."},
        {"starts during the check", {}, {chrome}, "Checked. 1 item ready."},
        {"runs throughout", {chrome}, {chrome}, "Checked. 1 item ready."},
    };
    for (const auto& c : cases) {
        FlowRig rig;
        rig.makeHome();
        testing::writeFile(rig.home + "/.cache/google-chrome/Default/Cache/data_0", 1000);
        // The cache file was just written; without this it could count as in use and lower the
        // count for the wrong reason.
        testing::backdate(rig.home);
        auto model = rig.model();
        rig.install(*model);
        const auto browser = rig.item(*model, ".cache/google-chrome");
        // A negative index would have the whole request refused, and the test would then read a
        // review that is not open.
        ASSERT_GE(browser, 0);
        rig.running = c.atStart;
        model->cleanup().beginCleanupReview({rig.item(*model, ".cache/pip"), browser});
        // The running applications are read when the review opens, so the check really begins with
        // the starting set.
        ASSERT_EQ(model->cleanup().runningApps(), c.atStart) << c.name;
        // Plan, and stop while the preflight is under way.
        while (model->cleanup().review()->plan.steps.empty() && (rig.background->runAll() + rig.main->runOne()) > 0) {
        }
        // The loop above hands over one main-thread task at a time and stops once the plan has
        // arrived, or when nothing is left to run. Both steps are planned, but the check has not
        // reported yet.
        ASSERT_EQ(model->cleanup().review()->plan.steps.size(), 2u) << c.name;
        ASSERT_EQ(phaseOf(*model), Phase::checking) << c.name;
        // The change falls between plan and result. The model learns of it through
        // refreshRunningApps, and the announcement must use this set, not the one read at the
        // start.
        rig.running = c.atEnd;
        model->cleanup().refreshRunningApps();
        rig.runAll();
        ASSERT_EQ(phaseOf(*model), Phase::ready) << c.name;
        EXPECT_EQ(rig.announcements, std::vector<std::string>{c.announced}) << c.name;
    }
}

TEST(CleanupChecking, ClosingAndReopeningDropsTheFirstCheck) {
    FlowRig rig;
    rig.makeHome();
    auto model = rig.model();
    rig.install(*model);
    // The item is deleted after the scan, so it can still be requested. If the first check's
    // result reached the second review, it would show there as a problem.
    fs::remove_all(rig.home + "/.cache/pip");  // the first review's item would get a problem

    model->cleanup().beginCleanupReview({rig.item(*model, ".cache/pip")});
    // The first check has planned; its preflight is held back in the background queue.
    while (rig.background->pendingCount() > 0 || rig.main->pendingCount() > 0) {
        // Runs the background work, then a single main-thread task, and leaves the loop as soon as
        // the plan is in. The main queue is not run again until the second review is open, so what
        // the first check still delivers arrives then.
        rig.background->runAll();
        if (model->cleanup().review()->plan.steps.empty())
            rig.main->runOne();
        else
            break;
    }
    ASSERT_EQ(model->cleanup().review()->plan.steps.size(), 1u);
    model->cleanup().closeCleanupReview();
    EXPECT_FALSE(model->cleanup().review());

    model->cleanup().beginCleanupReview({rig.item(*model, ".npm/_cacache")});
    // The ID tells the two reviews apart when the late result comes in.
    const auto second = model->cleanup().review()->id;
    // Runs what is left of the first check together with the second.
    rig.runAll();
    ASSERT_EQ(model->cleanup().review()->id, second);
    ASSERT_EQ(phaseOf(*model), Phase::ready);
    ASSERT_EQ(model->cleanup().review()->plan.steps.size(), 1u);
    // The plan, the empty problem list and the single announcement all belong to the npm item.
    // Nothing of the closed review has leaked in.
    EXPECT_EQ(model->cleanup().review()->plan.steps[0].path, rig.home + "/.npm/_cacache");
    EXPECT_TRUE(model->cleanup().review()->problems.empty());
    EXPECT_EQ(rig.announcements, std::vector<std::string>{"Checked. 1 item ready."});
}

/// A ready review of the pip cache with the scripted runner.
struct ReadyReview {
    // The rig is declared before the model, so the model is destroyed first and never outlives the
    // queues, clock and runner it works with.
    FlowRig rig;
    std::unique_ptr<AppModel> model;

    // The optional function runs when the home exists but the model does not, so it can change
    // files or the rig in time for the scan. Without a helper argument the model is built with
    // none.
    explicit ReadyReview(std::function<void(FlowRig&)> before = {}, std::optional<PrivilegedHelper> helper = {}) {
        // The runner is set before rig.model() is called. It plays back a report instead of moving
        // files, so the caches stay on disk in these tests.
        rig.runner = std::make_shared<testing::ScriptedRunner>();
        rig.makeHome();
        if (before) before(rig);
        model = rig.model(std::move(helper));
        rig.install(*model);
        model->cleanup().beginCleanupReview({rig.item(*model, ".cache/pip"), rig.item(*model, ".npm/_cacache")});
        rig.runAll();
        // Drops the "Checked" announcement, so that tests can compare the whole list with what the
        // run itself says.
        rig.announcements.clear();
    }
};

TEST(CleanupRun, ProgressIsThrottledOnTheClockAndLateValuesAreDropped) {
    ReadyReview ready;
    auto& rig = ready.rig;
    auto& model = *ready.model;
    ASSERT_EQ(phaseOf(model), Phase::ready);
    // The values come at 0, 0.05, 0.10 and 0.11 seconds. The interval is measured from the last
    // value that passed, not the last one offered, and must be more than 0.1 seconds, so "a" and
    // "d" pass. The two values after "d" come at the same instant: only the one with a full count
    // and no path is let through as final.
    rig.runner->script = [&rig](const auto& progress) {
        progress(CleanupProgress{1, 4, 10, "a"});  // the first passes
        rig.clock->advance(0.05);
        progress(CleanupProgress{2, 4, 20, "b"});  // 0.05 s later: dropped
        rig.clock->advance(0.05);
        progress(CleanupProgress{3, 4, 30, "c"});  // exactly 0.1 s after the first: dropped
        rig.clock->advance(0.01);
        progress(CleanupProgress{3, 4, 35, "d"});           // past 0.1 s: passes
        progress(CleanupProgress{4, 4, 40, "e"});           // final count but a path: dropped
        progress(CleanupProgress{4, 4, 40, std::nullopt});  // final: passes
    };
    rig.runner->report.runID = "run-1";
    std::vector<std::int64_t> seen;
    // Each value is packed into one number, completed times 100 plus bytes, so {3, 4, 35} becomes
    // 335. The signal also fires when progress is cleared, which the condition skips.
    QObject::connect(&model.cleanup(), &CleanupFeature::cleanupProgressChanged, [&] {
        if (model.cleanup().cleanupProgress())
            seen.push_back(model.cleanup().cleanupProgress()->completed * 100 +
                           static_cast<std::int64_t>(model.cleanup().cleanupProgress()->trashedBytes));
    });
    model.cleanup().confirmCleanup();
    EXPECT_EQ(phaseOf(model), Phase::running);
    // Progress starts at zero of two steps as soon as the run is confirmed, before the runner has
    // reported anything.
    EXPECT_EQ(model.cleanup().cleanupProgress(), (CleanupProgress{0, 2, 0, std::nullopt}));
    model.cleanup().confirmCleanup();      // a second confirmation is ignored
    model.cleanup().closeCleanupReview();  // and so is closing a running review
    ASSERT_TRUE(rig.runUntil([&] { return phaseOf(model) == Phase::finished; }));
    EXPECT_EQ(rig.runner->calls, 1);
    // The leading 0 is that starting value; 110, 335 and 440 are "a", "d" and the final one. The
    // three dropped values left no trace.
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 110, 335, 440}));
    EXPECT_FALSE(model.cleanup().cleanupProgress());

    // The ID is that of the review still open, so the value is dropped because the run has ended
    // and not because it belongs to another review.
    model.cleanup().applyCleanupProgress(CleanupProgress{1, 2, 1, "late"}, model.cleanup().review()->id);
    EXPECT_FALSE(model.cleanup().cleanupProgress());
    // The scripted report lists no moved items. The run is still announced and logged once, but it
    // leaves nothing to undo.
    EXPECT_EQ(rig.announcements, std::vector<std::string>{"Cleanup finished. Moved 0 items to the Trash."});
    ASSERT_EQ(rig.events.size(), 1u);
    EXPECT_EQ(rig.events[0].first, "cleanup_finished");
    // No item moved: no undo action.
    EXPECT_FALSE(rig.undo->canUndo());
    EXPECT_EQ(model.undoTargetCount(), 0u);
}

TEST(CleanupRun, StopFinishesWithWhatWasMovedAndRegistersItsUndo) {
    ReadyReview ready;
    auto& rig = ready.rig;
    auto& model = *ready.model;
    rig.runner->waitsForStop = true;
    // A made-up item for the report: nothing is moved on disk. The run ID set below ties it to the
    // undo target.
    cleanup::TrashedItem moved;
    moved.path = rig.home + "/.cache/pip";
    moved.trashPath = rig.folder.path() + "/Trash/files/pip";
    moved.ruleID = "developer.pip.cache";
    moved.bytes = 3000;
    rig.runner->report.runID = "run-2";
    rig.runner->report.trashed = {moved};

    model.cleanup().confirmCleanup();
    // The runner works on another thread, so its flag is read under its mutex. Stopping only after
    // it has started makes this a stop in mid-run and not one before the beginning.
    ASSERT_TRUE(rig.runUntil([&] {
        std::lock_guard lock(rig.runner->mutex);
        return rig.runner->started;
    }));
    model.cleanup().stopCleanup();
    ASSERT_TRUE(rig.runUntil([&] { return phaseOf(model) == Phase::finished; }));
    // Stopping ends in the finished phase too, with the cancelled mark in the report. What had
    // been moved by then is kept and can be undone.
    EXPECT_TRUE(model.cleanup().review()->phase.report->wasCancelled);
    EXPECT_EQ(rig.announcements, std::vector<std::string>{"Cleanup stopped. Moved 1 item to the Trash."});
    EXPECT_NE(rig.events.at(0).second.find("\"cancelled\":true"), std::string::npos);
    EXPECT_EQ(rig.undo->undoActionName(), "Move to Trash");
    ASSERT_TRUE(model.keepsUndoTarget("run-2"));

    // A put back is refused while another review waits; the undo action stays.
    model.cleanup().closeCleanupReview();
    // The finished review had to be closed first, because an open one refuses the next. This new
    // review is what blocks the put back.
    model.cleanup().beginCleanupReview({rig.item(model, ".npm/_cacache")});
    std::optional<CleanupFeature::PutBackAnswer> answer;
    model.cleanup().putBackRun({moved}, "run-2", [&](CleanupFeature::PutBackAnswer a) { answer = std::move(a); });
    // The refusal comes back within the call itself, as no queue is run in between. The caller is
    // always told, and the undo action stays for a later try.
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->refused);
    EXPECT_FALSE(model.cleanup().isPuttingBack());
    EXPECT_TRUE(rig.undo->canUndo());
}

TEST(CleanupRun, MovingAnApplicationReloadsTheApplicationsPageOnceItWasLoaded) {
    // The same run with the applications page never loaded and already loaded. A page that was
    // never opened has nothing to refresh, so no reload is expected for it.
    for (const bool loaded : {false, true}) {
        ReadyReview ready;
        auto& rig = ready.rig;
        auto& model = *ready.model;
        cleanup::TrashedItem app;
        app.path = rig.home + "/Applications/Editor.app";
        app.trashPath = rig.folder.path() + "/Trash/files/Editor.app";
        // The rule ID carries the application's identifier after "app:", unlike the dotted rule
        // names of the caches.
        app.ruleID = "app:org.example.Editor";
        rig.runner->report.runID = "run-3";
        rig.runner->report.trashed = {app};
        if (loaded)
            model.applications().mutateApplicationsPage(
                [](ApplicationsPage& page) { page.phase = ApplicationsPage::Phase::loaded; });
        model.cleanup().confirmCleanup();
        ASSERT_TRUE(rig.runUntil([&] { return phaseOf(model) == Phase::finished && !model.scan().isUpdatingScan(); }));
        rig.runAll();
        // Exactly one reload when the page was loaded, so a second request for the same run would
        // fail here.
        EXPECT_EQ(std::count(rig.calls.begin(), rig.calls.end(), "applications"), loaded ? 1 : 0) << loaded;
    }
}

TEST(CleanupPutBack, WaitsForTheScansEditGateAndARefusalLeavesTheReviewWithoutResults) {
    ReadyReview ready;
    auto& rig = ready.rig;
    auto& model = *ready.model;
    // The Trash path points into a folder that does not exist, so the put back runs to its end but
    // finds nothing to restore.
    cleanup::TrashedItem gone;
    gone.path = rig.home + "/.cache/pip";
    gone.trashPath = rig.folder.path() + "/nowhere/pip";
    rig.runner->report.runID = "run-3";
    rig.runner->report.trashed = {gone};
    model.cleanup().confirmCleanup();
    ASSERT_TRUE(rig.runUntil([&] { return phaseOf(model) == Phase::finished && !model.scan().isUpdatingScan(); }));
    rig.runAll();

    // While the Trash is emptied the review's put back is refused: no results, Put Back stays.
    model.cleanup().setIsEmptyingTrash(true);
    // A refusal stores no results in the review. An empty result list would look like a put back
    // that had been done.
    model.cleanup().putBackReview();
    rig.runAll();
    EXPECT_FALSE(model.cleanup().review()->putBack.has_value());
    model.cleanup().setIsEmptyingTrash(false);

    // While the scan is being updated the put back waits, then runs.
    model.scan().setIsUpdatingScan(true);
    // Unlike the emptying of the Trash, a scan update only delays the put back. It does not count
    // as running while it waits, and it starts once the update ends, without a second request.
    model.cleanup().putBackReview();
    rig.runAll();
    EXPECT_FALSE(model.cleanup().isPuttingBack());
    EXPECT_FALSE(model.cleanup().review()->putBack.has_value());
    model.scan().setIsUpdatingScan(false);
    ASSERT_TRUE(rig.runUntil([&] { return model.cleanup().review()->putBack.has_value(); }));
    ASSERT_EQ(model.cleanup().review()->putBack->size(), 1u);
    // An item missing from the Trash is reported as an outcome of its own and not as a refusal, so
    // the count announced is 0.
    EXPECT_EQ(model.cleanup().review()->putBack->at(0).outcome, cleanup::PutBackOutcome::goneFromTrash);
    EXPECT_FALSE(model.cleanup().isPuttingBack());
    EXPECT_EQ(rig.announcements.back(), "Put back 0 items.");
    EXPECT_FALSE(rig.undo->canUndo()) << "the run's undo action went with its put back";

    // Results that arrive for a review that has since closed are dropped.
    model.cleanup().closeCleanupReview();
    std::optional<CleanupFeature::PutBackAnswer> answer;
    // With the review closed, the answer still reaches the caller through the callback, and its
    // arrival must not open or fill a review.
    model.cleanup().putBackRun({gone}, "run-3", [&](CleanupFeature::PutBackAnswer a) { answer = std::move(a); });
    ASSERT_TRUE(rig.runUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->refused);
    EXPECT_FALSE(model.cleanup().review());
}

TEST(CleanupRun, TheAdministratorIsAskedFirstAndACancelKeepsTheReviewReady) {
    // The fake helper is declared before the review, so it is destroyed after the model that uses
    // it.
    testing::FakeHelperRig helper;
    ReadyReview ready({}, helper.privilegedHelper());
    auto& rig = ready.rig;
    auto& model = *ready.model;
    // The helper must be enabled for the run to ask for authorization.
    model.helper().mutateHelperState(
        [](HelperState& state) { state.status = helper_client::HelperDaemon::Status::enabled; });
    // One target only an administrator may move.
    const auto& step = model.cleanup().review()->plan.steps.at(0);
    // Takes the first target of the first step, which must be a move to the Trash; std::get throws
    // for any other kind of step.
    const auto target = std::get<cleanup::CleanupStep::Trash>(step.action).targets.at(0).path;
    // Problems are stored by target path. Marking one target as the administrator's is enough to
    // make the whole run wait for authorization.
    model.cleanup().mutateReview([&](auto& review) { review->problems[target] = CleanupProblem::needsAdministrator; });

    // One cancel is queued, for the first request only. The later confirmation does not meet it
    // and is granted.
    helper.authority->queueCopyStatuses({Code::canceled});
    model.cleanup().confirmCleanup();
    // The authorizing state is set within the call, and this is what makes the second confirmation
    // do nothing.
    EXPECT_TRUE(model.helper().helperState().isAuthorizing);
    model.cleanup().confirmCleanup();  // a second confirmation while the dialog is up does nothing
    ASSERT_TRUE(rig.runUntil([&] { return !model.helper().helperState().isAuthorizing; }));
    EXPECT_EQ(phaseOf(model), Phase::ready);
    // A cancel costs nothing: the runner was not called, the review is ready again, and two
    // confirmations led to a single request.
    EXPECT_EQ(rig.runner->calls, 0);
    EXPECT_EQ(helper.authority->copyCalls().size(), 1u);

    // Granted: the run starts with the administrator's items among its steps.
    model.cleanup().confirmCleanup();
    ASSERT_TRUE(rig.runUntil([&] { return phaseOf(model) == Phase::finished; }));
    // The total over all three confirmations, so neither the ignored nor the cancelled one started
    // a run.
    EXPECT_EQ(rig.runner->calls, 1);
}

TEST(CleanupRun, AStaleRevisionOrABusyTrashMovesNothing) {
    ReadyReview ready;
    auto& rig = ready.rig;
    auto& model = *ready.model;
    // Goes through both busy flags by their setters. Each is switched on, the confirmation is
    // tried, and the flag is cleared again, so the stale revision below is tested with nothing
    // else in the way.
    for (auto busy : {&CleanupFeature::setIsEmptyingTrash, &CleanupFeature::setIsPuttingBack}) {
        (model.cleanup().*busy)(true);
        model.cleanup().confirmCleanup();
        EXPECT_EQ(phaseOf(model), Phase::ready);
        (model.cleanup().*busy)(false);
    }
    // The second install gives the document a new revision while the review keeps its old one. Its
    // item and node numbers belong to the earlier scan, so running it could move the wrong files.
    rig.install(model);  // a new scan replaced the one the review was planned on
    model.cleanup().confirmCleanup();
    EXPECT_EQ(phaseOf(model), Phase::ready);
    rig.runAll();
    // Checked after the queues are empty, so a run that had merely been delayed would be caught
    // too.
    EXPECT_EQ(rig.runner->calls, 0);
}

TEST(CleanupRun, StepsWaitingForARunningApplicationAreLeftOut) {
    ReadyReview ready;
    auto& rig = ready.rig;
    auto& model = *ready.model;
    // The npm step waits for a running application.
    model.cleanup().mutateReview([](auto& review) {
        auto& step = review->plan.steps.at(1);
        // Rules are shared and constant, so the step's rule is copied, changed and put back as a
        // new one. Other holders of the original do not see the change.
        rules::Rule rule = step.rule.get();
        rule.removal.quitApp = true;
        // The owner is optional and has to be created before its bundle ID can be set. That ID is
        // matched against the running applications.
        rule.owner = rules::RuleOwner{};
        rule.owner->bundleId = "org.example.Editor";
        step.rule = rules::SharedRule(std::make_shared<const rules::Rule>(rule));
    });
    rig.running = {"org.example.Editor"};
    // The model works with its own set of running applications, so it must be refreshed before the
    // confirmation for the new one to count.
    model.cleanup().refreshRunningApps();
    model.cleanup().confirmCleanup();
    ASSERT_TRUE(rig.runUntil([&] { return phaseOf(model) == Phase::finished; }));
    // The runner was called once and got only the first step. The waiting step is left out of the
    // run and does not hold up or cancel the rest.
    ASSERT_EQ(rig.runner->stepIDs.size(), 1u);
    EXPECT_EQ(rig.runner->stepIDs[0], std::vector<std::string>{model.cleanup().review()->plan.steps.at(0).id});
}

}  // namespace
}  // namespace app
