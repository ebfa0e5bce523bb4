/*
 * Checks how a CleanupReview is divided into steps that can run, steps that wait for an app and
 * problems, how progress values are held back, how journals on disk become HistoryRun objects, and
 * what the snapshot messages say. Small builders make rules, targets and steps, and ReviewSummary
 * combines such a plan with the running apps, a size mode and the helper's status. The history
 * tests work in a temporary folder: they write journals, create or leave out the trashed files,
 * then compare what loadAll answers with the disk. Paths, step ids and bundle identifiers tie
 * these inputs together, so builder and expectation must agree on them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/cleanup/CleanupReview.h"
#include "app/snapshots/SnapshotPage.h"
#include "cleanup/run/CleanupJournal.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

using cleanup::CleanupProblem;
using cleanup::CleanupStep;
using cleanup::TrashTarget;
using node_model::NodeID;
using node_model::NodeSizes;
using node_model::SizeMode;
using Status = helper_client::HelperDaemon::Status;

// Two calls with the same id give two separate rule objects, so a test that expects their steps in
// one group also shows that grouping goes by id and not by pointer. An owner brings
// removal.quitApp with it, which lets a step wait while that app runs.
rules::SharedRule ruleOf(const std::string& id, std::optional<rules::RuleOwner> owner = std::nullopt) {
    auto rule = rules::testing::makeRule(id, {"/x"});
    if (owner) {
        rule.owner = owner;
        rule.removal.quitApp = true;
    }
    return rules::SharedRule(std::make_shared<const rules::Rule>(std::move(rule)));
}

// The logical size is half the allocated one, in whole numbers (11 gives 5), so a sum taken in the
// wrong size mode shows up. The node is the same for each target, which leaves the path as the key
// that tells targets apart.
TrashTarget target(const std::string& path, std::uint64_t bytes) {
    TrashTarget t;
    t.node = NodeID(1);
    t.path = path;
    t.logicalPath = "~" + path;
    t.sizes = NodeSizes{bytes, bytes / 2, 0};
    return t;
}

// The step takes its path from its first target and its sizes from the sum of its targets. Without
// targets it gets "/none" and zero sizes, which is the case of a step with nothing to do.
CleanupStep trashStep(const std::string& id, rules::SharedRule rule, std::vector<TrashTarget> targets) {
    CleanupStep step;
    step.id = id;
    step.rule = std::move(rule);
    step.path = targets.empty() ? "/none" : targets.front().path;
    step.logicalPath = "~" + step.path;
    for (const auto& t : targets) {
        step.sizes.allocated += t.sizes.allocated;
        step.sizes.logical += t.sizes.logical;
    }
    // The move comes last because the path and the sums above are read from the same vector, which
    // may be empty after it.
    step.action = CleanupStep::Trash{std::move(targets)};
    return step;
}

// Both size modes get the same number, so a command's share of a sum doesn't depend on the mode.
// With partial set, the bytes are an upper bound and are counted in upToBytes instead of
// commandBytes.
CleanupStep commandStep(const std::string& id, rules::SharedRule rule, std::optional<std::string> title, bool partial,
                        std::uint64_t bytes) {
    CleanupStep step;
    step.id = id;
    step.rule = std::move(rule);
    step.title = std::move(title);
    step.path = "/tool/" + id;
    step.logicalPath = "~/tool/" + id;
    step.sizes = NodeSizes{bytes, bytes, 0};
    step.action = CleanupStep::Command{{"/usr/bin/tool", id}, partial};
    return step;
}

// Comparing ids instead of steps keeps the expectations short, lets a failure print readable names
// and checks the order of the steps as well.
std::vector<std::string> ids(const std::vector<CleanupReview::StepRef>& steps) {
    std::vector<std::string> out;
    for (auto s : steps) out.push_back(s->id);
    return out;
}

// One review that exercises every path of the summary: a clear step, one with a locked and a clear
// target, one that needs an administrator, a command without a problem, a partial one, one whose
// tool is missing (with and without a title), a step waiting for a running app, a step whose
// running app has no bundle id, and a Trash step without targets.
CleanupReview sampleReview() {
    CleanupReview review;
    auto editor = ruleOf("editor", rules::RuleOwner{"Editor", "org.example.Editor"});
    // Without a bundle identifier there is nothing to look up among the running apps, so item:4
    // counts as ready and adds its 11 bytes even though its rule asks for the app to quit.
    auto nameless = ruleOf("nameless", rules::RuleOwner{"Viewer", std::nullopt});
    review.plan.steps = {
        trashStep("item:0", ruleOf("a"), {target("/a", 100)}),
        trashStep("item:1", ruleOf("b"), {target("/b1", 40), target("/b2", 60)}),
        trashStep("item:2", ruleOf("c"), {target("/c", 500)}),
        commandStep("tool:whole", ruleOf("t"), "Whole", false, 30),
        commandStep("tool:part", ruleOf("t"), std::nullopt, true, 70),
        commandStep("tool:gone", ruleOf("t"), "Gone", false, 5),
        commandStep("tool:gone2", ruleOf("t"), std::nullopt, false, 5),
        trashStep("item:3", editor, {target("/e", 9)}),
        trashStep("item:4", nameless, {target("/v", 11)}),
        trashStep("item:5", ruleOf("a"), {}),
    };
    // A target's problem is keyed by the target's path, a command's by its step id. "/b1"
    // therefore blocks one target of item:1 and leaves "/b2", while "tool:gone" blocks a whole
    // step.
    review.problems = {{"/b1", CleanupProblem::locked},
                       {"/c", CleanupProblem::needsAdministrator},
                       {"tool:gone", CleanupProblem::toolNotFound},
                       {"tool:gone2", CleanupProblem::toolNotFound}};
    return review;
}

// The same plan is summed up under four helper statuses. Only the fate of "/c", the target that
// needs an administrator, may change between them; the commands, the locked target and the waiting
// app must come out the same.
TEST(ReviewSummary, ByHelperStatus) {
    const auto review = sampleReview();
    const std::set<std::string> running = {"org.example.Editor"};
    struct Case {
        Status status;
        std::vector<std::string> ready;
        std::uint64_t trashBytes;
        std::vector<std::string> administratorPaths;
        std::uint64_t administratorBytes;
        std::vector<std::string> problemNames;
    };
    // The ready steps when the helper can't act, in plan order. Left out are item:2 (needs an
    // administrator), both commands without their tool, item:3 (its app is running) and item:5 (no
    // targets).
    const std::vector<std::string> base = {"item:0", "item:1", "tool:whole", "tool:part", "item:4"};
    // Enabled, the helper's 500 bytes join the sum: 100 + 60 + 500 + 11 = 671, where 60 is "/b2"
    // alone. In the next two statuses the sum is 171, but "/c" is still listed for the
    // administrator. Unavailable means no helper could be set up for it, so "/c" moves to the
    // ordinary problems and the administrator's list and bytes are empty.
    const std::vector<Case> cases = {
        {Status::enabled,
         {"item:0", "item:1", "item:2", "tool:whole", "tool:part", "item:4"},
         100 + 60 + 500 + 11,
         {"~/c"},
         500,
         {"locked", "toolNotFound"}},
        {Status::waitingForApproval, base, 100 + 60 + 11, {"~/c"}, 500, {"locked", "toolNotFound"}},
        {Status::notRegistered, base, 100 + 60 + 11, {"~/c"}, 500, {"locked", "toolNotFound"}},
        {Status::unavailable, base, 100 + 60 + 11, {}, 0, {"locked", "needsAdministrator", "toolNotFound"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(helper_client::toString(c.status)));
        ReviewSummary summary(review, running, SizeMode::allocated, c.status);
        EXPECT_EQ(ids(summary.ready), c.ready);
        EXPECT_EQ(summary.trashBytes, c.trashBytes);
        // This is "tool:whole" alone. The two commands whose tool is missing have 5 bytes each and
        // must not be counted, and the partial command's 70 bytes go to upToBytes.
        EXPECT_EQ(summary.commandBytes, 30u);
        EXPECT_EQ(summary.upToBytes, 70u);
        EXPECT_EQ(summary.administratorPaths, c.administratorPaths);
        EXPECT_EQ(summary.administratorBytes, c.administratorBytes);
        EXPECT_EQ(summary.helper, c.status);
        std::vector<std::string> names;
        for (const auto& [problem, paths] : summary.problems) names.emplace_back(cleanup::toString(problem));
        EXPECT_EQ(names, c.problemNames);
        // An ASSERT, because the next lines index the first entry and would read past the end of
        // an empty list.
        ASSERT_EQ(summary.waiting.size(), 1u);
        EXPECT_EQ(summary.waiting[0].first.name, "Editor");
        EXPECT_EQ(ids(summary.waiting[0].second), std::vector<std::string>{"item:3"});
    }
    // The texts of the listed paths: a command with a title shows it before its path.
    ReviewSummary summary(review, running, SizeMode::allocated, Status::unavailable);
    // These fixed indexes hold for the unavailable status, where the groups are locked,
    // needsAdministrator and toolNotFound in this order. Under another status the second group
    // would be a different one.
    EXPECT_EQ(summary.problems[0].second, std::vector<std::string>{"~/b1"});
    EXPECT_EQ(summary.problems[1].second, std::vector<std::string>{"~/c"});
    EXPECT_EQ(summary.problems[2].second, (std::vector<std::string>{"Gone (~/tool/tool:gone)", "~/tool/tool:gone2"}));
    // Sizes follow the size mode.
    ReviewSummary logical(review, running, SizeMode::logical, Status::unavailable);
    // Half of 100, of 60 and of 11, the last rounded down to 5. "/b1" stays out here too, so its
    // 20 logical bytes are missing from the sum.
    EXPECT_EQ(logical.trashBytes, 50u + 30u + 5u);
}

// With the problems cleared and no app running, the missing tools, the administrator's item and
// the editor's item are ready too. This shows that they were held back by the problem map and the
// running set, not by anything stored in the steps.
TEST(ReviewSummary, NothingWaitsWithoutProblems) {
    auto review = sampleReview();
    review.problems.clear();
    // The empty set means that no app is running, so item:3 doesn't wait although its rule has an
    // owner.
    ReviewSummary summary(review, {}, SizeMode::allocated, Status::enabled);
    // The whole plan but the Trash step without targets.
    EXPECT_EQ(summary.ready.size(), review.plan.steps.size() - 1);
    EXPECT_TRUE(summary.problems.empty());
    EXPECT_TRUE(summary.waiting.empty());
}

// The two targets add up to more than 64 bits hold: UINT64_MAX + 10 would wrap around to 9. The
// sum has to stop at the largest value instead, or a huge cleanup would be shown as a tiny one.
TEST(ReviewSummary, SumsSaturate) {
    CleanupReview review;
    review.plan.steps = {trashStep("item:0", ruleOf("a"), {target("/a", UINT64_MAX), target("/b", 10)})};
    ReviewSummary summary(review, {}, SizeMode::allocated, Status::enabled);
    EXPECT_EQ(summary.trashBytes, UINT64_MAX);
    EXPECT_EQ(ReviewSummary::groupByRule(summary.ready, SizeMode::allocated).size(), 1u);
}

// Fixes the order of three lists, so that the same plan gives the same screen each time. Each plan
// is written in an order that differs from the expected one, so a list left in plan order would
// fail.
TEST(CleanupReview, OrderOfGroups) {
    // Applications by name (upper case first), equal names by bundle identifier.
    CleanupReview review;
    // The bundle identifier doubles as the rule id, so item:0 and item:4 share both their app and
    // their rule.
    auto app = [](std::string name, std::string bundle) {
        return ruleOf(bundle, rules::RuleOwner{std::move(name), bundle});
    };
    review.plan.steps = {
        trashStep("item:0", app("zed", "z.one"), {target("/0", 1)}),
        trashStep("item:1", app("Zed", "z.two"), {target("/1", 1)}),
        trashStep("item:2", app("Mail", "m.b"), {target("/2", 1)}),
        trashStep("item:3", app("Mail", "m.a"), {target("/3", 1)}),
        trashStep("item:4", app("zed", "z.one"), {target("/4", 1)}),
    };
    auto groups = review.appsToQuit({"z.one", "z.two", "m.a", "m.b"});
    std::vector<std::string> order;
    for (const auto& [reference, steps] : groups) order.push_back(reference.name + "/" + *reference.bundleID);
    // The comparison is by bytes: 'Z' sorts before 'z', so "Zed" precedes "zed" although "z.two"
    // comes after "z.one". The identifier decides only between the two apps named "Mail".
    EXPECT_EQ(order, (std::vector<std::string>{"Mail/m.a", "Mail/m.b", "Zed/z.two", "zed/z.one"}));
    // Both steps of one app land in a single group and keep their plan order.
    EXPECT_EQ(ids(groups.back().second), (std::vector<std::string>{"item:0", "item:4"}));

    // Problems by their string values: noLongerMatches before notAllowed.
    CleanupReview problems;
    problems.plan.steps = {trashStep("item:0", ruleOf("a"), {target("/a", 1), target("/b", 1), target("/c", 1)})};
    problems.problems = {{"/a", CleanupProblem::notAllowed},
                         {"/b", CleanupProblem::noLongerMatches},
                         {"/c", CleanupProblem::appRunning}};
    // The third letter decides between two of the names: the capital 'L' of noLongerMatches is a
    // smaller byte than the 't' of notAllowed.
    std::vector<std::string> names;
    for (const auto& [problem, paths] : problems.problemGroups({}, {})) names.emplace_back(cleanup::toString(problem));
    EXPECT_EQ(names, (std::vector<std::string>{"appRunning", "noLongerMatches", "notAllowed"}));

    // Rules by their sums, larger first, equal sums by rule id; inside a group larger first. Here
    // every rule sums to 10 and one more rule sums to 12.
    CleanupReview rules;
    // The sums are a: 3 + 7, b: 5 + 5, c: 10 and d: 12. The steps of a and b are not neighbours by
    // rule in the plan, so grouping has to collect them and can't rely on runs of equal rules.
    rules.plan.steps = {
        trashStep("item:0", ruleOf("b"), {target("/0", 5)}), trashStep("item:1", ruleOf("a"), {target("/1", 3)}),
        trashStep("item:2", ruleOf("a"), {target("/2", 7)}), trashStep("item:3", ruleOf("c"), {target("/3", 10)}),
        trashStep("item:4", ruleOf("b"), {target("/4", 5)}), trashStep("item:5", ruleOf("d"), {target("/5", 12)}),
    };
    auto steps = rules.readySteps({}, false);
    std::vector<std::vector<std::string>> grouped;
    for (const auto& group : ReviewSummary::groupByRule(steps, SizeMode::allocated)) grouped.push_back(ids(group));
    // Rule d leads with 12, then a, b and c tie at 10 and follow by id. Inside a, the 7 bytes of
    // item:2 precede the 3 of item:1; inside b both have 5 and appear in plan order.
    EXPECT_EQ(grouped, (std::vector<std::vector<std::string>>{
                           {"item:5"}, {"item:2", "item:1"}, {"item:0", "item:4"}, {"item:3"}}));
}

// One throttle sees the whole sequence, so the rows depend on each other and can't be reordered. A
// value is let through when it is the first, when it is final (complete and without a current
// path), or when more than 0.1 s have passed since the last one let through.
TEST(ProgressThrottle, OnTheManualClock) {
    support::ManualClock clock;
    ProgressThrottle throttle(clock);
    auto progress = [](std::int64_t completed, std::int64_t total, std::optional<std::string> path) {
        return cleanup::CleanupProgress{completed, total, 0, std::move(path)};
    };
    struct Step {
        // Seconds to add to the clock before the value is offered, counted from the row before and
        // not from the start.
        double advance;
        cleanup::CleanupProgress value;
        bool published;
        const char* what;
    };
    // The final value at 0.05 s also restarts the interval. The fourth row comes at 0.15 s, which
    // is 0.15 s after the first value but exactly 0.1 s after the final one, so it is held back;
    // at 0.151 s the limit is passed.
    const std::vector<Step> steps = {
        {0, progress(1, 10, "/a"), true, "the first value"},
        {0.05, progress(2, 10, "/b"), false, "0.05 s later"},
        {0, progress(10, 10, std::nullopt), true, "a final value"},
        {0.1, progress(10, 10, "/c"), false, "exactly 0.1 s later, complete but with a current path"},
        {0.001, progress(10, 10, "/d"), true, "just over 0.1 s"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        clock.advance(step.advance);
        EXPECT_EQ(throttle.shouldPublish(step.value), step.published);
    }
}

// Journals as the engine writes them, read back as history runs.
struct Journals {
    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order of their declaration.
    support::testing::TempFolder folder{"pardle-history"};
    std::string journals = folder.path() + "/Cleanups";
    std::string trash = folder.path() + "/Trash";

    // Makes the record alone, without a file at trashPath. A test chooses the item's state by
    // creating something there or leaving it out.
    cleanup::TrashedItem item(const std::string& name, bool byAdministrator = false) const {
        cleanup::TrashedItem item;
        item.path = "/home/u/" + name;
        item.logicalPath = "~/" + name;
        item.trashPath = trash + "/" + name;
        item.ruleID = "chosen";
        item.bytes = 10;
        if (byAdministrator) item.byAdministrator = true;
        return item;
    }
    // Writes one run with exactly the given lines after its start and returns its id. The replaced
    // id generator makes the id begin with the given date, such as "20260101-000000-ABCDEF", which
    // the tests use to recognise a run and check the order.
    std::string write(const std::vector<cleanup::JournalLine>& lines, std::string date) const {
        cleanup::CleanupJournal journal{journals};
        journal.newRunID = [date](support::Date) { return date + "-000000-ABCDEF"; };
        cleanup::JournalLine::Start start;
        start.source = "Pardle test";
        auto writer = journal.begin(start, support::Date{});
        // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and so can't
        // be used in a function that returns a string.
        EXPECT_TRUE(writer.has_value());
        for (const auto& line : lines) EXPECT_TRUE((*writer)->write(line).has_value());
        return (*writer)->runID();
    }
};

cleanup::JournalLine trashedLine(const cleanup::TrashedItem& item) {
    auto line = cleanup::JournalLine::make(cleanup::JournalLine::Event::trashed, support::Date{});
    line.trashed = item;
    return line;
}

// Covers a folder that doesn't exist yet, two runs, a file that is no journal, and the three item
// states. The state comes from two sources, the journal's put-back lines and the disk, and the
// journal wins.
TEST(HistoryRun, LoadsWhatTheEngineWrote) {
    Journals j;
    EXPECT_TRUE(HistoryRun::loadAll(j.journals).empty());  // no folder

    // The trash folder has to exist first, because an ofstream doesn't create missing folders and
    // would fail without a message.
    std::filesystem::create_directories(j.trash);
    auto present = j.item("present"), gone = j.item("gone"), link = j.item("link", true), back = j.item("back");
    std::ofstream(present.trashPath) << "x";
    std::filesystem::create_symlink(j.trash + "/nowhere", link.trashPath);  // dangling, still present
    std::ofstream(back.trashPath) << "a new file of that name";
    auto restore = cleanup::JournalLine::make(cleanup::JournalLine::Event::putBack, support::Date{});
    restore.restore = cleanup::JournalLine::Restore{back.trashPath, back.path, cleanup::PutBackOutcome::restored};
    j.write({trashedLine(present), trashedLine(gone)}, "20260101");
    j.write({trashedLine(link), trashedLine(back), restore}, "20260202");
    // A file with a journal's extension but no readable content must be passed over: the run count
    // below stays 2.
    std::ofstream(j.journals + "/garbage.jsonl") << "not a journal\n";

    auto runs = HistoryRun::loadAll(j.journals);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[0].id().starts_with("20260202"));  // newest first
    // The file at back.trashPath exists too, but it is left out because the journal says that the
    // item was restored from there.
    EXPECT_EQ(runs[0].stillInTrash, std::set<std::string>{link.trashPath});
    EXPECT_EQ(runs[0].itemState(link), HistoryRun::ItemState::inTrash);
    EXPECT_EQ(runs[0].itemState(back), HistoryRun::ItemState::putBack);  // restored beats present
    EXPECT_EQ(runs[1].itemState(present), HistoryRun::ItemState::inTrash);
    EXPECT_EQ(runs[1].itemState(gone), HistoryRun::ItemState::noLongerInTrash);
    // Compares whole items, so the fields that take part in the comparison must survive being
    // written and read back.
    EXPECT_EQ(runs[1].itemsStillInTrash(), std::vector<cleanup::TrashedItem>{present});
}

// A history of many runs is decoded on several threads the first time and from what was read
// afterwards: either way it is the journal store's own reading, newest first, and a run whose
// journal changed or went away is read as it now is.
TEST(HistoryRun, ManyRunsReadAsTheJournalStoreReadsThem) {
    Journals j;
    std::filesystem::create_directories(j.trash);
    std::vector<std::string> ids;
    for (int run = 0; run < 40; ++run) {
        char date[16];
        // Gives 40 different dates that rise with the run: run 0 is "20260101", run 19 "20260120",
        // run 20 "20260201" and run 39 "20260220".
        std::snprintf(date, sizeof date, "2026%02d%02d", run / 20 + 1, run % 20 + 1);
        std::vector<cleanup::JournalLine> lines;
        // Runs hold one to five items in turn, so records mixed up between runs would differ in
        // length as well as in names.
        for (int i = 0; i <= run % 5; ++i)
            lines.push_back(trashedLine(j.item("r" + std::to_string(run) + "-" + std::to_string(i))));
        ids.push_back(j.write(lines, date));
    }
    // Takes the records out of the runs, since the journal store knows nothing of what is still in
    // the Trash.
    auto recordsOfRuns = [](const std::vector<HistoryRun>& runs) {
        std::vector<cleanup::CleanupRecord> records;
        for (const auto& run : runs) records.push_back(run.record);
        return records;
    };
    const cleanup::CleanupJournal journal{j.journals};
    EXPECT_EQ(recordsOfRuns(HistoryRun::loadAll(j.journals)), journal.records());  // decoded
    EXPECT_EQ(recordsOfRuns(HistoryRun::loadAll(j.journals)), journal.records());  // as read before

    // Removes one run and, below, adds a line to another, so an answer remembered from the two
    // loads above would be wrong for both.
    std::filesystem::remove(journal.path(ids[3]));
    auto writer = journal.reopen(ids[7]);
    ASSERT_TRUE(writer.has_value());
    // The writer is still open when the history is loaded next, so the line must have reached the
    // file by the time write returns.
    ASSERT_TRUE((*writer)->write(trashedLine(j.item("added later"))).has_value());
    const auto runs = HistoryRun::loadAll(j.journals);
    EXPECT_EQ(recordsOfRuns(runs), journal.records());
    EXPECT_EQ(runs.size(), 39u);
}

// A folder that holds many of the history's items is read in one listing; the answers stay those of
// a status query of each path that does not follow links, whatever the folder lets its reader do.
TEST(HistoryRun, ManyItemsOfOneFolderAnswerAsTheirOwnQueries) {
    namespace fs = std::filesystem;
    Journals j;
    struct Folder {
        const char* name;
        // Replaces the folder's whole mode later on. The owner keeps full access in each case, so
        // the differences concern other users.
        fs::perms mode;  // for others: nobody reads the history below
    };
    const std::vector<Folder> folders = {
        {"open", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec},
        {"searchOnly", fs::perms::owner_all | fs::perms::others_exec},  // cannot be listed
        {"listOnly", fs::perms::owner_all | fs::perms::others_read},    // its items cannot be queried
    };
    std::vector<cleanup::JournalLine> lines;
    std::vector<std::string> trashPaths;
    for (const auto& folder : folders) {
        const std::string path = j.trash + "/" + folder.name;
        fs::create_directories(path + "/sub");
        // Records the path and the journal line but creates nothing, so the caller decides what is
        // on the disk.
        auto add = [&](const std::string& name) {
            auto item = j.item(std::string(folder.name) + "/" + name);
            trashPaths.push_back(item.trashPath);
            lines.push_back(trashedLine(item));
            return item;
        };
        // Of the twelve items, four are files, four are links without a target and four don't
        // exist, in turn. That is enough items in one folder to make a listing worthwhile while
        // still mixing the answers.
        for (int i = 0; i < 12; ++i) {
            const auto item = add("item " + std::to_string(i));
            if (i % 3 == 0) std::ofstream(item.trashPath) << "x";
            if (i % 3 == 1) fs::create_symlink(path + "/nowhere", item.trashPath);  // dangling: present
        }
        // The odd byte must come through the journal unchanged, or the path read back would no
        // longer match the file.
        std::ofstream(add("bad\xff name").trashPath) << "x";  // not UTF-8
        add("sub");                                           // a folder
        add("sub/inner");                                     // missing, in a folder of its own
        const auto back = add("back");
        std::ofstream(back.trashPath) << "a new file of that name";
        auto restore = cleanup::JournalLine::make(cleanup::JournalLine::Event::putBack, support::Date{});
        restore.restore = cleanup::JournalLine::Restore{back.trashPath, back.path, cleanup::PutBackOutcome::restored};
        lines.push_back(restore);
    }
    j.write(lines, "20260303");
    // Set after the files and the journal are written, so the restrictions apply to reading alone.
    for (const auto& folder : folders) fs::permissions(j.trash + "/" + folder.name, folder.mode);
    // Another user also has to get through the folders above and read the journals; otherwise the
    // load would fail before it reached the three cases.
    for (const auto& path : {j.folder.path(), j.trash, j.journals})
        fs::permissions(path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    for (const auto& entry : fs::directory_iterator(j.journals))
        fs::permissions(entry.path(), fs::perms::others_read, fs::perm_options::add);

    // What one query of each remaining path tells this reader.
    auto expected = [&] {
        std::set<std::string> present;
        for (const auto& path : trashPaths) {
            std::error_code error;
            // The overload with an error code doesn't throw when a folder refuses the query; such
            // an item counts as not present. "back" is left out by name, since the disk would
            // report the new file while the journal says restored.
            if (!path.ends_with("/back") && fs::exists(fs::symlink_status(path, error))) present.insert(path);
        }
        return present;
    };
    auto loaded = [&] {
        auto runs = HistoryRun::loadAll(j.journals);
        // The text can't be equal to a trash path, so a failed load shows as a difference and
        // can't pass for an empty Trash.
        return runs.size() == 1 ? runs[0].stillInTrash : std::set<std::string>{"no run"};
    };
    const auto asRoot = loaded();
    EXPECT_EQ(asRoot, expected());
    EXPECT_EQ(asRoot.size(), 3u * (4 + 4 + 1 + 1));  // files, links, the odd name, the folder
    // Nobody may list "listOnly" but not query its items, and query "searchOnly" but not list it.
    EXPECT_EQ(support::testing::exitCodeAsNobody([&] {
                  const auto seen = loaded();
                  const auto wanted = expected();
                  // Guards the comparison itself: 20 present items are expected from "open" and
                  // "searchOnly" and none from "listOnly". Exit code 2 says that the permissions
                  // didn't work as planned, 1 that the two answers differ.
                  if (wanted.size() != 2u * (4 + 4 + 1 + 1)) return 2;
                  return seen == wanted ? 0 : 1;
              }),
              0);
}

TEST(SnapshotPage, DateStampsAndTexts) {
    struct Case {
        std::string name;
        bool valid;
    };
    // The accepted names have the full prefix and stamp, with or without ".local". The others each
    // break one thing: a digit short, a slash for a hyphen, a full-width digit that is not ASCII,
    // another prefix, or none.
    for (const auto& c : std::vector<Case>{{"com.apple.TimeMachine.2026-01-02-030405", true},
                                           {"com.apple.TimeMachine.2026-01-02-030405.local", true},
                                           {"com.apple.TimeMachine.2026-01-02-03040", false},
                                           {"com.apple.TimeMachine.2026/01-02-030405", false},
                                           {"com.apple.TimeMachine.２026-01-02-030405", false},
                                           {"com.apple.os.update-2026-01-02-030405", false},
                                           {"2026-01-02-030405", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SnapshotPage::dateStamp(c.name).has_value(), c.valid);
    }

    using helper_protocol::HelperFailure;
    // Two names were deleted and one was not. The title counts the first list, and the second gets
    // a paragraph of its own in the message.
    helper_protocol::SnapshotDeletionResult deleted{{"a", "b"}, {"c"}, ""};
    auto shown = SnapshotPage::deletionMessage(deleted, 2000000, false);
    EXPECT_EQ(shown.title, "Deleted 2 Local Snapshots");
    EXPECT_NE(shown.message.find("went up by about"), std::string::npos);
    EXPECT_NE(shown.message.find("\n\nNot deleted: 1 snapshot,"), std::string::npos);
    // An empty result is no error, yet nothing was deleted, so the title has to be the one for
    // failure.
    EXPECT_EQ(SnapshotPage::deletionMessage(helper_protocol::SnapshotDeletionResult{}, 0, true).title,
              "Snapshots Weren't Deleted");
    EXPECT_EQ(
        SnapshotPage::deletionMessage(support::unexpected(HelperFailure::notAuthorizedFailure()), 0, false).message,
        "An administrator's name and password are needed. Nothing was deleted.");
    auto garbage = SnapshotPage::thinningMessage(support::unexpected(HelperFailure::invalidRequest("x")), 0, false);
    EXPECT_EQ(garbage.title, "Snapshots Weren't Changed");
    // The lists are the snapshots before and after, and what is missing from the second was
    // removed: here "a", so one. Equal lists, as in the next check, mean that nothing was removed.
    EXPECT_EQ(SnapshotPage::thinningMessage(helper_protocol::ThinningResult{{"a", "b"}, {"b"}, ""}, 0, true).title,
              "Time Machine Removed 1 Snapshot");
    EXPECT_EQ(SnapshotPage::thinningMessage(helper_protocol::ThinningResult{{"a"}, {"a"}, ""}, 0, true).title,
              "Time Machine Kept Its Snapshots");
}

}  // namespace
}  // namespace app
