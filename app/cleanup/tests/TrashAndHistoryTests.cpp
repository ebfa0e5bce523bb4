/*
 * Tests emptying the Trash, settling moves cut short by a kill, and the history with its rule
 * titles, using real files in the test home. moveWithEngine runs the real engine outside the
 * model, and the journals link the two: from them the model counts its own Trash items, lists runs
 * and settles moves. Model work is queued, so a test starts an action, drives it with the
 * harness's runAll or runUntil, and then checks the state. Tests that touch the Trash call
 * freshHomeTrash before anything else that writes there, and skip when it returns nothing.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/applications/ApplicationsFeature.h"
#include "app/applications/UninstallReview.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/helper/HelperFeature.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/testing/CleanupHarness.h"
#include "cleanup/restore/UserTrash.h"
#include "cleanup/run/CleanupRunner.h"
#include "helper-protocol/HelperWire.h"
#include "platform/Logger.h"
#include "rules/tests/TestSupport.h"
#include "scanner/DiskScanner.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing::CleanupHarness;
using testing::FakeHelperRig;

// Builds an engine environment without a model. The denylist is empty, no application counts as
// running and there is no administrator, so none of these holds a target back. The journals folder
// must be the one a model reads if that model is to know of the run.
cleanup::CleanupEnvironment engineEnvironment(std::shared_ptr<const cleanup::Trash> trash,
                                              const std::string& journals) {
    return cleanup::CleanupEnvironment{.trash = std::move(trash),
                                       .tools = cleanup::ToolLocator{},
                                       .preflight = cleanup::Preflight{rules::Denylist({}, {}, {}, {}), 0, 20000},
                                       .journal = cleanup::CleanupJournal{journals},
                                       .source = "Pardle test",
                                       .commandTimeout = std::chrono::seconds(60),
                                       .isAppRunning = [](const cleanup::AppReference&) { return false; },
                                       .administrator = nullptr};
}

// Takes the kind from the disk, so the item must still be at its path: a missing one would pass as
// a file. Every target gets node 1, so the node cannot tell two targets apart.
cleanup::TrashTarget targetAt(const std::string& path) {
    cleanup::TrashTarget target;
    target.node = NodeID(1);
    target.path = path;
    target.logicalPath = path;
    target.kind = fs::is_directory(path) ? node_model::NodeKind::directory : node_model::NodeKind::file;
    return target;
}

// Moves all the paths as one group in one run, so they share a run in the history. The report
// comes back directly, without the harness's queues, and the journal stays in the given folder for
// a model to read.
cleanup::CleanupReport moveWithEngine(
    const std::vector<std::string>& paths, const std::string& journals,
    std::shared_ptr<const cleanup::Trash> trash = std::make_shared<cleanup::SystemTrash>()) {
    std::vector<cleanup::TrashTarget> targets;
    for (const auto& path : paths) targets.push_back(targetAt(path));
    return cleanup::CleanupRunner::runGroups(
        {{"chosen", "Chosen", targets, std::nullopt}}, cleanup::CleanupKind::cleanup, std::nullopt,
        engineEnvironment(std::move(trash), journals), [](const cleanup::CleanupProgress&) {});
}

// The matcher's one rule points at /nowhere, so the document is complete but the rule claims
// nothing in the scanned tree.
std::shared_ptr<const ScanDocument> scanOf(const std::string& root, std::int64_t revision) {
    using namespace rules::testing;
    auto scan = scanner::DiskScanner::scan(root, {});
    EXPECT_TRUE(scan.has_value());
    return std::make_shared<const ScanDocument>(ScanDocument::make(
        std::move(scan).value(), makeMatcher({makeRule("unused", {"/nowhere"})}), revision, support::Date{}));
}

// Collects standard output until fread returns 0. The exit status is dropped, so a command that
// cannot be found looks the same as one that printed nothing.
std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (auto n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

/// The test home's desktop Trash, made afresh; none when the machine shows this user other Trash
/// folders, which a test must never empty.
std::optional<std::string> freshHomeTrash(const CleanupHarness& harness) {
    const std::string trash = cleanup::UserTrash::homeTrashFolder(testing::testHome());
    fs::remove_all(trash);
    fs::create_directories(trash + "/files");
    fs::create_directories(trash + "/info");
    // The whole list must equal this one folder: a single further Trash folder gives nullopt,
    // because emptying would reach it too. What was wiped above lies in the test home either way.
    if (harness.places.trashFolders() != std::vector<std::string>{trash}) return std::nullopt;
    return trash;
}

TEST(EmptyTrash, EndToEndOnTheDesktopTrash) {
    CleanupHarness harness;
    auto trash = freshHomeTrash(harness);
    if (!trash) GTEST_SKIP() << "this machine has other Trash folders of this user";
    const std::string home = testing::testHome();
    const std::string work = home + "/work";
    fs::create_directories(work + "/folder/inside");
    for (const char* name : {"a.log", "b.log", "stuck", "folder/inside/f"}) std::ofstream(work + "/" + name) << name;
    auto model = harness.model();

    // Two items moved by a cleanup run, one by hand into the Trash; one item cannot be removed.
    auto report = moveWithEngine({work + "/a.log", work + "/folder"}, model->cleanup().journalFolder());
    ASSERT_EQ(report.trashed.size(), 2u);
    // Moved without the engine, so no journal names it; that is what makes an item "by hand" for
    // the counts below.
    auto byHand = cleanup::SystemTrash().move(work + "/b.log");
    ASSERT_TRUE(byHand.has_value());
    auto stuck = cleanup::SystemTrash().move(work + "/stuck");
    ASSERT_TRUE(stuck.has_value());
    // Setting the immutable flag needs privileges and a file system that supports it. Where it
    // fails, the item is an ordinary one and the checks below expect all four to go.
    const bool immutable = std::system(("chattr +i '" + *stuck + "' 2>/dev/null").c_str()) == 0;

    bool done = false;
    model->cleanup().refreshTrashSummary(harness.places, [&] { done = true; });
    harness.runAll();
    ASSERT_TRUE(done && model->cleanup().trashSummary());
    // Four entries lie in the Trash: a.log, folder, b.log and stuck. The folder counts once,
    // whatever it holds, and just a.log and folder are the model's own, since they alone are in
    // its journal.
    EXPECT_EQ(model->cleanup().trashSummary()->summary.itemCount, 4);
    EXPECT_EQ(model->cleanup().trashSummary()->ownItems, 2);
    EXPECT_EQ(model->cleanup().trashSummary()->administratorItems, 0);

    // Scanned after the moves, so the tree holds the Trash entries that emptying must later take
    // out of it.
    model->scan().setDocument(scanOf(home, model->nextRevision()));
    ASSERT_TRUE(model->cleanup().canEmptyTrash());
    model->cleanup().emptyTrash();
    // The flag is set within the call, before any queued work runs, so a second request is already
    // refused while the first is waiting.
    EXPECT_TRUE(model->cleanup().isEmptyingTrash());
    EXPECT_FALSE(model->cleanup().canEmptyTrash());
    harness.runAll();
    EXPECT_FALSE(model->cleanup().isEmptyingTrash());

    ASSERT_TRUE(model->cleanup().emptyTrashResult());
    const auto& result = *model->cleanup().emptyTrashResult();
    EXPECT_EQ(result.removedCount, immutable ? 3 : 4);
    EXPECT_EQ(result.failedPaths, immutable ? std::vector<std::string>{*stuck} : std::vector<std::string>{});
    ASSERT_TRUE(result.runID);
    EXPECT_EQ(harness.announcements.back(), immutable ? "Emptied the Trash: 3 items." : "Emptied the Trash: 4 items.");

    // The journal has its "started", "emptiedTrash" and "finished" lines.
    std::ifstream journal(model->cleanup().journalFolder() + "/" + *result.runID + ".jsonl");
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string lines((std::istreambuf_iterator<char>(journal)), std::istreambuf_iterator<char>());
    for (const char* event : {"\"started\"", "\"emptiedTrash\"", "\"finished\""})
        EXPECT_NE(lines.find(event), std::string::npos) << event;
    // The history lists the emptying; the summary counts what is left.
    ASSERT_FALSE(model->cleanup().history().empty());
    EXPECT_TRUE(
        std::any_of(model->cleanup().history().begin(), model->cleanup().history().end(), [&](const HistoryRun& run) {
            return run.id() == *result.runID && run.record.kind == cleanup::CleanupKind::emptyTrash;
        }));
    EXPECT_EQ(model->cleanup().trashSummary()->summary.itemCount, immutable ? 1 : 0);
    // Zero even when one item stayed, as "stuck" was never in a journal.
    EXPECT_EQ(model->cleanup().trashSummary()->ownItems, 0);

    // The tree forgets what went, with its records; what stayed is still there.
    const auto& tree = model->scan().document()->scan.tree;
    EXPECT_FALSE(tree.nodeAtPath(*trash + "/files/a.log"));
    EXPECT_FALSE(tree.nodeAtPath(*trash + "/info/a.log.trashinfo"));
    EXPECT_FALSE(tree.nodeAtPath(*trash + "/files/folder"));
    // Both the item and its .trashinfo record must survive together: a record removed alone would
    // leave an entry that can't be put back.
    EXPECT_EQ(tree.nodeAtPath(*stuck).has_value(), immutable);
    EXPECT_EQ(tree.nodeAtPath(*trash + "/info/stuck.trashinfo").has_value(), immutable);
    EXPECT_EQ(model->mapTools().state().optionsRevision, model->scan().document()->revision);  // the map tools follow

    if (immutable) {
        // The desktop's own view of the Trash shows only the entry that stayed.
        auto listed = commandOutput("trash-list 2>/dev/null");
        EXPECT_NE(listed.find(work + "/stuck"), std::string::npos) << listed;
        EXPECT_EQ(listed.find("a.log"), std::string::npos) << listed;
        // An immutable file can't be deleted, so the flag has to go before another freshHomeTrash
        // calls remove_all on this folder.
        std::system(("chattr -i '" + *stuck + "'").c_str());
    }
    fs::remove_all(work);
}

TEST(EmptyTrash, ARefusedAuthorizationRemovesNothing) {
    CleanupHarness harness;
    auto trash = freshHomeTrash(harness);
    if (!trash) GTEST_SKIP() << "this machine has other Trash folders of this user";
    const std::string item = *trash + "/files/rootsItem";
    std::ofstream(item) << "x";
    // A run whose item the helper moved.
    {
        // The block destroys the writer before the model is made, so the model meets a journal
        // that nobody is still writing.
        cleanup::CleanupJournal journal{(harness.places.supportFolder / "Cleanups").string()};
        auto writer = journal.begin({}, support::Date{});
        ASSERT_TRUE(writer.has_value());
        auto line = cleanup::JournalLine::make(cleanup::JournalLine::Event::trashed, support::Date{});
        // The closing `true` marks the item as the administrator's; it gives the count of 1 below
        // and makes emptying ask for authorization.
        line.trashed = cleanup::TrashedItem{"/opt/rootsItem", "/opt/rootsItem", item, "r", 1, 1, std::nullopt, true};
        ASSERT_TRUE((*writer)->write(line).has_value());
    }
    FakeHelperRig rig;
    auto model = harness.model(rig.privilegedHelper());
    model->helper().refreshHelperStatus();
    model->cleanup().refreshTrashSummary(harness.places);
    harness.runAll();
    ASSERT_EQ(model->cleanup().trashSummary()->administratorItems, 1);
    // One refusal is queued, and the single copy call checked below shows that the user is not
    // asked again after cancelling.
    rig.authority->queueCopyStatuses({platform::AuthorizationStatusCode::canceled});
    model->cleanup().emptyTrash();
    ASSERT_TRUE(harness.runUntil([&] { return !model->cleanup().isEmptyingTrash(); }));
    EXPECT_TRUE(fs::exists(item));
    // A refusal leaves no result at all, rather than one with zero items removed.
    EXPECT_FALSE(model->cleanup().emptyTrashResult());
    EXPECT_EQ(rig.authority->copyCalls().size(), 1u);
    fs::remove_all(*trash);
}

TEST(EmptyTrash, WhenItIsAllowed) {
    CleanupHarness harness;
    auto model = harness.model();
    EXPECT_FALSE(model->cleanup().canEmptyTrash()) << "before the first summary";
    model->cleanup().setTrashSummary(TrashSummary{});
    EXPECT_FALSE(model->cleanup().canEmptyTrash()) << "an empty Trash";
    TrashSummary full;
    full.summary.itemCount = 1;
    model->cleanup().setTrashSummary(full);
    EXPECT_TRUE(model->cleanup().canEmptyTrash());
    // Each entry switches one state on and off again. The full summary set above stays in place,
    // so the blocker under test is the sole reason for a refusal.
    const std::vector<std::pair<const char*, std::function<void(AppModel&, bool)>>> blockers = {
        {"scanning", [](AppCore& m, bool on) { m.scan().setActivity(on ? Activity::scanning : Activity::idle); }},
        {"a review",
         [](AppCore& m, bool on) { m.cleanup().setReview(on ? std::optional(CleanupReview{}) : std::nullopt); }},
        {"an uninstall review",
         [](AppCore& m, bool on) {
             m.applications().setUninstallReview(on ? std::optional(UninstallReview{}) : std::nullopt);
         }},
        {"emptying", [](AppCore& m, bool on) { m.cleanup().setIsEmptyingTrash(on); }},
        {"putting back", [](AppCore& m, bool on) { m.cleanup().setIsPuttingBack(on); }},
        {"updating the scan", [](AppCore& m, bool on) { m.scan().setIsUpdatingScan(on); }},
        {"a moving item sheet",
         [](AppCore& m, bool on) {
             m.itemSheet().setSheet(on ? std::optional(ItemSheet{"id", "/x", std::nullopt, true}) : std::nullopt);
         }},
    };
    for (const auto& [what, set] : blockers) {
        SCOPED_TRACE(what);
        set(*model, true);
        EXPECT_FALSE(model->cleanup().canEmptyTrash());
        model->cleanup().emptyTrash();
        // Calling emptyTrash in spite of the refusal must queue nothing; checking canEmptyTrash
        // alone would miss an action that ignores it.
        EXPECT_EQ(harness.main->pendingCount(), 0u);
        set(*model, false);
        EXPECT_TRUE(model->cleanup().canEmptyTrash());
    }
}

/// A Trash that is killed around the move: before it, or right after the real move.
class KillingTrash final : public cleanup::Trash {
public:
    explicit KillingTrash(bool afterMove) : afterMove_(afterMove) {}
    support::Result<std::string, cleanup::TrashError> moveAt(int parent, const std::string& parentPath,
                                                             const std::string& name) const override {
        // SIGKILL can't be caught, so the process ends here with the item still in its place and
        // no cleanup code run.
        if (!afterMove_) ::raise(SIGKILL);
        // The item really reaches the Trash, but the process dies before the engine learns the new
        // path, so the journal can't tell how the move ended.
        auto moved = cleanup::SystemTrash().moveAt(parent, parentPath, name);
        ::raise(SIGKILL);
        return moved;
    }

private:
    bool afterMove_;
};

// Holds three lines: the work folder, the journals folder and the Trash folder. That it is set at
// all also tells a process that it is the child.
constexpr const char* childRootVariable = "PARDLE_H36_CHILD_ROOT";

/// In the child: the engine moves "<work>/item" with a Trash that kills the process.
void runKilledChild(bool afterMove) {
    // Cuts the value at its first and last newline, so "/w\n/j\n/d/Trash" gives work "/w",
    // journals "/j" and data home "/d". Pointing XDG_DATA_HOME at the Trash's parent makes the
    // child move into the parent's Trash instead of its own. The variable must be set, and no path
    // may contain a newline.
    const std::string given = std::getenv(childRootVariable);
    const auto first = given.find('\n');
    const auto second = given.rfind('\n');
    ::setenv("XDG_DATA_HOME", fs::path(given.substr(second + 1)).parent_path().c_str(), 1);
    moveWithEngine({given.substr(0, first) + "/item"}, given.substr(first + 1, second - first - 1),
                   std::make_shared<KillingTrash>(afterMove));
    // Reached if the kill did not happen; exit code 3 then fails the parent's wait for SIGKILL.
    std::_Exit(3);
}

TEST(Recovery, SettlesWhatAKilledRunLeft) {
    CleanupHarness harness;
    auto trash = freshHomeTrash(harness);
    if (!trash) GTEST_SKIP() << "this machine has other Trash folders of this user";
    // In this style the child starts the test program afresh instead of going on from a fork, so
    // it builds a harness and paths of its own. That is why the parent's paths travel through the
    // environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bool isChild = std::getenv(childRootVariable) != nullptr;
    struct Case {
        bool afterMove;
        bool locked;  // a live process holds the run's journal
        const char* expected;
    };
    const std::vector<Case> cases = {
        {false, false,
         "Settled interrupted moves: 0 found in the Trash, 1 never moved, 0 not found; 0 moved by runs that didn't "
         "finish"},
        {true, false,
         "Settled interrupted moves: 1 found in the Trash, 0 never moved, 0 not found; 0 moved by runs that didn't "
         "finish"},
        {false, true,
         "Settled interrupted moves: 0 found in the Trash, 1 never moved, 0 not found; 0 moved by runs that didn't "
         "finish"},
    };
    // Every child first: a child re-runs this test up to its own run, so nothing before may fail.
    auto workOf = [&](std::size_t i) { return testing::testHome() + "/killed" + std::to_string(i); };
    // One journals folder for each case, so every model below finds exactly one run.
    auto journalsOf = [&](std::size_t i) { return harness.folder.path() + "/Journals" + std::to_string(i); };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        fs::create_directories(workOf(i));
        std::ofstream(workOf(i) + "/item") << "item";
        // The child finds the parent's places through the environment.
        if (!isChild) ::setenv(childRootVariable, (workOf(i) + "\n" + journalsOf(i) + "\n" + *trash).c_str(), 1);
        // The child inherits the variable and must not overwrite it with its own paths, hence the
        // isChild checks on both sides.
        EXPECT_EXIT(runKilledChild(cases[i].afterMove), ::testing::KilledBySignal(SIGKILL), "");
        if (!isChild) ::unsetenv(childRootVariable);
    }

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.expected);
        auto environment = harness.environment();
        environment.places.supportFolder = environment.places.cacheFolder = journalsOf(i);
        // The engine wrote straight into the journals folder, but a model looks in "Cleanups"
        // under its support folder. A folder can't be renamed into itself, so "Journals0" goes by
        // way of "Journals0.tmp" to "Journals0/Cleanups".
        fs::rename(journalsOf(i), journalsOf(i) + ".tmp");
        fs::create_directories(journalsOf(i));
        fs::rename(journalsOf(i) + ".tmp", journalsOf(i) + "/Cleanups");
        pid_t holder = -1;
        int ready[2] = {-1, -1};
        if (c.locked) {
            std::string journal;
            for (const auto& entry : fs::directory_iterator(journalsOf(i) + "/Cleanups")) journal = entry.path();
            ASSERT_EQ(::pipe(ready), 0);
            holder = ::fork();
            if (holder == 0) {
                // Opened in the holder itself, so the lock belongs to that process and ends with
                // it.
                const int fd = ::open(journal.c_str(), O_RDWR);
                if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
                (void)!::write(ready[1], "r", 1);
                ::pause();
                ::_exit(0);
            }
            char byte = 0;
            // Waits for the holder's byte, which is sent after the lock is taken; without it the
            // model could settle the run before the journal is held.
            ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        }
        auto sink = std::make_shared<platform::CapturingLogSink>();
        platform::ScopedLogSink scoped(sink);
        auto model = harness.model(std::nullopt, environment);
        bool settled = false;
        model->cleanup().settleInterruptedCleanups([&] { settled = true; });
        model->cleanup().reloadCleanupHistory();
        harness.runAll();
        ASSERT_TRUE(settled);
        ASSERT_EQ(model->cleanup().history().size(), 1u);
        // The run was killed in the middle, so the history lists it without a finish.
        EXPECT_FALSE(model->cleanup().history()[0].record.isFinished());
        if (c.locked) {
            EXPECT_TRUE(sink->messages().empty()) << "left alone while its journal is held";
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
            ::close(ready[0]);
            ::close(ready[1]);
            // The holder has been killed and reaped by now, which releases its lock, so this
            // second attempt can settle the run.
            model->cleanup().settleInterruptedCleanups();
            harness.runAll();
        }
        // Exactly one message, also in the locked case, where the first attempt logged nothing.
        // The last number is 0 because the run's one move was itself interrupted.
        EXPECT_EQ(sink->messages(), std::vector<std::string>{c.expected});
        fs::remove_all(workOf(i));
    }
    fs::remove_all(*trash + "/files");
}

TEST(History, EmptyWithoutJournalsAndRuleTitles) {
    CleanupHarness harness;
    auto sink = std::make_shared<platform::CapturingLogSink>();
    platform::ScopedLogSink scoped(sink);
    auto model = harness.model();
    // A made-up run goes in first, so an empty history afterwards proves that reloading replaces
    // the list.
    model->cleanup().setHistory({HistoryRun{}});
    model->cleanup().reloadCleanupHistory();
    model->cleanup().settleInterruptedCleanups();
    harness.runAll();
    EXPECT_TRUE(model->cleanup().history().empty());
    EXPECT_TRUE(sink->messages().empty());

    using namespace rules::testing;
    auto rule = makeRule("caches", {"/nowhere"});
    rule.title = "App Caches";
    node_model::DiskScan scan{buildTree("/data", {file("a", 1)}), {}};
    model->scan().setDocument(std::make_shared<const ScanDocument>(
        ScanDocument::make(std::move(scan), makeMatcher({rule}), 1, support::Date{})));
    struct Case {
        std::string id, title;
    };
    // Covers the three ways to a title: the fixed text for "chosen", the title of a rule in the
    // document, and the id itself when no rule has it.
    for (const auto& c : std::vector<Case>{{"chosen", "Chosen by you"}, {"caches", "App Caches"}, {"other", "other"}})
        EXPECT_EQ(model->cleanup().ruleTitle(c.id), c.title);
    // Without a document there are no rules to search, yet "chosen" keeps its text and other ids
    // come back unchanged.
    model->scan().setDocument(nullptr);
    EXPECT_EQ(model->cleanup().ruleTitle("chosen"), "Chosen by you");
    EXPECT_EQ(model->cleanup().ruleTitle("no.such.rule"), "no.such.rule");
}

}  // namespace
}  // namespace app
