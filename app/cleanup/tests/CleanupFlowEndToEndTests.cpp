// The cleanup flow end to end on a temporary home (HOME and XDG_DATA_HOME pointed at it, no
// fixture root): a real scan, the desktop's Trash, a tool command, Undo, and a run killed halfway.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/cleanup/CleanupFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/testing/CleanupFlowRig.h"
#include "app/testing/KilledCleanupRun.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing::FlowRig;
using testing::HomeVariables;
using testing::treeShape;
using Phase = CleanupReview::Phase::Kind;

/// The home of these tests: the usual items, the desktop Trash's folders, and a "pnpm" in
/// ~/.local/bin that empties the store it is run for.
void makeHomeWithTool(FlowRig& rig) {
    // The two Trash folders are made before the rest of the home, so the first run finds an
    // existing desktop Trash and the scan already holds its folders as nodes.
    fs::create_directories(rig.home + "/.local/share/Trash/files");
    fs::create_directories(rig.home + "/.local/share/Trash/info");
    rig.makeHome();
    const std::string tool = rig.home + "/.local/bin/pnpm";
    fs::create_directories(rig.home + "/.local/bin");
    // The script works out the home from its own location: `$0` is ~/.local/bin/pnpm, so two
    // levels above its folder is the home, and only .pnpm-store/v3 below it is removed. It ignores
    // its arguments. The temporary stream is closed at the end of the statement, so the script is
    // complete on disk before its permissions change.
    std::ofstream(tool) << "#!/bin/sh\nrm -rf \"$(dirname \"$0\")/../../.pnpm-store/v3\"\n";
    fs::permissions(tool, fs::perms::owner_all);
    // This comes last because each file and folder made above has a fresh modification time, and a
    // recently changed item counts as in use when a review checks it.
    testing::backdate(rig.home);
}

// Returns what the trash-list command prints, read in chunks of up to 512 bytes. The child process
// inherits HOME and XDG_DATA_HOME, so it lists the temporary Trash. Error output is discarded:
// where the command is not installed the result is an empty string, and the searches for the moved
// paths fail.
std::string trashList() {
    std::string out;
    if (FILE* pipe = ::popen("trash-list 2>/dev/null", "r")) {
        char buffer[512];
        while (auto n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// True when no scan edit, put back or run progress is pending. A review can reach its finished
// phase while the tree is still being updated, so the waits below ask for both before they look at
// the tree.
bool settled(const AppModel& model) {
    return !model.scan().isUpdatingScan() && !model.cleanup().isPuttingBack() && !model.cleanup().cleanupProgress();
}

TEST(CleanupEndToEnd, RunIntoTheDesktopTrashThenUndo) {
    FlowRig rig;
    HomeVariables variables(rig.home);
    makeHomeWithTool(rig);
    const std::string trash = rig.home + "/.local/share/Trash";
    auto model = rig.model();
    rig.install(*model);

    // Two ways of cleaning meet in one review: the pip and npm caches are moved to the Trash,
    // while the pnpm store is emptied by its tool. All three count as ready because the script
    // stands in ~/.local/bin.
    model->cleanup().beginCleanupReview(
        {rig.item(*model, ".cache/pip"), rig.item(*model, ".npm/_cacache"), rig.item(*model, ".pnpm-store")});
    rig.runAll();
    ASSERT_EQ(model->cleanup().review()->phase.kind, Phase::ready);
    EXPECT_EQ(rig.announcements.back(), "Checked. 3 items ready.");

    model->cleanup().confirmCleanup();
    ASSERT_TRUE(
        rig.runUntil([&] { return model->cleanup().review()->phase.kind == Phase::finished && settled(*model); }));
    rig.runAll();
    const auto& report = *model->cleanup().review()->phase.report;
    // The three ready items split into two moves and one command. These are assertions that stop
    // the test, since commands[0] is read next.
    ASSERT_EQ(report.trashed.size(), 2u) << "skipped: " << report.skipped.size();
    ASSERT_EQ(report.commands.size(), 1u);
    EXPECT_FALSE(report.commands[0].problem.has_value());
    // The announcement counts moved items only, so it says 2 although three steps ran.
    EXPECT_EQ(rig.announcements.back(), "Cleanup finished. Moved 2 items to the Trash.");

    // In the Trash with their records, as the desktop's own tools list them.
    EXPECT_FALSE(fs::exists(rig.home + "/.cache/pip"));
    EXPECT_FALSE(fs::exists(rig.home + "/.npm/_cacache"));
    // The folder is moved whole under its own name, so its contents are found below files/pip,
    // with a matching record in info.
    EXPECT_TRUE(fs::exists(trash + "/files/pip/http/a"));
    EXPECT_TRUE(fs::exists(trash + "/info/pip.trashinfo"));
    EXPECT_TRUE(fs::exists(trash + "/info/_cacache.trashinfo"));
    const auto listed = trashList();
    EXPECT_NE(listed.find(rig.home + "/.cache/pip"), std::string::npos) << listed;
    EXPECT_NE(listed.find(rig.home + "/.npm/_cacache"), std::string::npos) << listed;
    // The tool emptied its store; the tree collapsed it.
    EXPECT_FALSE(fs::exists(rig.home + "/.pnpm-store/v3"));
    // The tree edited in place is held against a new scan of the same disk. Any node that the move
    // or the tool's command left behind, or failed to add under the Trash, shows up as a
    // difference.
    EXPECT_EQ(treeShape(model->scan().document()->scan.tree, trash + "/info"),
              treeShape(rig.scanHome(0)->scan.tree, trash + "/info"));
    EXPECT_EQ(rig.calls, std::vector<std::string>{"hubTools"});
    EXPECT_EQ(model->cleanup().history().size(), 1u);
    ASSERT_EQ(rig.undo->undoActionName(), "Move to Trash");

    // Undo puts both back; the records go, the tree follows, and no undo is left.
    model->cleanup().closeCleanupReview();
    rig.undo->undo();
    // Undo only starts the put back. The wait ends when the work is done and the run's undo target
    // has been released, which the last checks rely on.
    ASSERT_TRUE(rig.runUntil([&] { return settled(*model) && model->undoTargetCount() == 0; }));
    rig.runAll();
    EXPECT_TRUE(fs::exists(rig.home + "/.cache/pip/http/a"));
    EXPECT_TRUE(fs::exists(rig.home + "/.npm/_cacache/b"));
    EXPECT_FALSE(fs::exists(trash + "/info/pip.trashinfo"));
    EXPECT_FALSE(fs::exists(trash + "/info/_cacache.trashinfo"));
    EXPECT_EQ(treeShape(model->scan().document()->scan.tree), treeShape(rig.scanHome(0)->scan.tree));
    EXPECT_FALSE(rig.undo->canUndo());
    EXPECT_EQ(rig.announcements.back(), "Put back 2 items.");
}

// Here the put back starts from the open review instead of the undo action, so its results are
// stored in the review, one for each item.
TEST(CleanupEndToEnd, PutBackOfTheReviewedRunStoresItsResults) {
    FlowRig rig;
    HomeVariables variables(rig.home);
    makeHomeWithTool(rig);
    // A name that is not UTF-8 goes and comes back by its bytes.
    const std::string odd = rig.home + "/.cache/pip/caf\xE9";
    // The byte E9 at the end of a name starts a UTF-8 sequence that never continues, so a path
    // that passes through a text conversion on its way would no longer match this file.
    testing::writeFile(odd, 100);
    // The new file has a fresh time, so the home is backdated a second time; otherwise the pip
    // cache could count as in use.
    testing::backdate(rig.home);
    auto model = rig.model();
    rig.install(*model);
    model->cleanup().beginCleanupReview({rig.item(*model, ".cache/pip")});
    rig.runAll();
    model->cleanup().confirmCleanup();
    ASSERT_TRUE(
        rig.runUntil([&] { return model->cleanup().review()->phase.kind == Phase::finished && settled(*model); }));
    ASSERT_FALSE(fs::exists(odd));

    model->cleanup().putBackReview();
    ASSERT_TRUE(rig.runUntil([&] { return model->cleanup().review()->putBack.has_value() && settled(*model); }));
    ASSERT_EQ(model->cleanup().review()->putBack->size(), 1u);
    EXPECT_EQ(model->cleanup().review()->putBack->at(0).outcome, cleanup::PutBackOutcome::restored);
    EXPECT_TRUE(fs::exists(odd));
    // The lookup uses the same raw bytes, so it also proves that the tree kept the name unchanged.
    EXPECT_TRUE(model->scan().document()->scan.tree.nodeAtPath(odd).has_value());
    // Putting the run back from the review uses up its undo action as well, so the same items
    // cannot be put back twice.
    EXPECT_FALSE(rig.undo->canUndo());
}

TEST(CleanupEndToEnd, ItemsPutBackFromATrashOutsideTheScanReturnToTheTree) {
    FlowRig rig;
    HomeVariables variables(rig.home);
    // The desktop Trash lies outside the scanned home: moved items leave the tree.
    ::setenv("XDG_DATA_HOME", (rig.folder.path() + "/data").c_str(), 1);
    // XDG_DATA_HOME is overridden after HomeVariables has set it and before the model is built, so
    // the run uses the outside Trash. This test needs no tool, hence the plain home.
    rig.makeHome();
    // With the Trash outside the scan, a restored item has no node left anywhere in the tree that
    // could be moved back. Its folder has to be read from disk again, so the real scanner is
    // plugged in here, before rig.model() is called.
    rig.adjust = [](AppModelEnvironment& environment) {
        environment.scan.rescanScannedFolder = [](const node_model::DiskScan& scan, NodeID folder,
                                                  const scanner::ScanOptions& options, std::stop_token stop) {
            return scanner::DiskScanner::rescanFolder(scan, folder, options, std::move(stop));
        };
    };
    auto model = rig.model();
    rig.install(*model);
    model->cleanup().beginCleanupReview({rig.item(*model, ".cache/pip")});
    rig.runAll();
    model->cleanup().confirmCleanup();
    ASSERT_TRUE(
        rig.runUntil([&] { return model->cleanup().review()->phase.kind == Phase::finished && settled(*model); }));
    ASSERT_EQ(model->cleanup().review()->phase.report->trashed.size(), 1u);
    EXPECT_FALSE(model->scan().document()->scan.tree.nodeAtPath(rig.home + "/.cache/pip").has_value());

    model->cleanup().putBackReview();
    ASSERT_TRUE(rig.runUntil([&] { return model->cleanup().review()->putBack.has_value() && settled(*model); }));
    rig.runAll();
    // Looking for a file deep inside the item shows that its contents were scanned again, not just
    // the folder's own node.
    EXPECT_TRUE(model->scan().document()->scan.tree.nodeAtPath(rig.home + "/.cache/pip/http/a").has_value());
    EXPECT_EQ(treeShape(model->scan().document()->scan.tree), treeShape(rig.scanHome(0)->scan.tree));
}

TEST(CleanupEndToEnd, AJournalThatCannotBeOpenedMovesNothing) {
    FlowRig rig;
    HomeVariables variables(rig.home);
    makeHomeWithTool(rig);
    testing::writeFile(rig.folder.path() + "/Support/Cleanups", 1);  // a file where the journals' folder goes
    auto model = rig.model();
    rig.install(*model);
    model->cleanup().beginCleanupReview({rig.item(*model, ".cache/pip")});
    rig.runAll();
    model->cleanup().confirmCleanup();
    ASSERT_TRUE(
        rig.runUntil([&] { return model->cleanup().review()->phase.kind == Phase::finished && settled(*model); }));
    // The run still reaches its finished phase, but with no moved items and no run ID: without a
    // journal nothing could be settled after a crash, so nothing is moved.
    EXPECT_TRUE(model->cleanup().review()->phase.report->trashed.empty());
    EXPECT_FALSE(model->cleanup().review()->phase.report->runID.has_value());
    EXPECT_TRUE(fs::exists(rig.home + "/.cache/pip/http/a"));
    EXPECT_FALSE(rig.undo->canUndo());
    EXPECT_TRUE(model->undoTargetCount() == 0);
}

// ---- a run killed right after its first move ----

TEST(CleanupEndToEndChild, RunUntilKilled) {
    // The body of the child process. The tests below start it by its full name and expect SIGKILL
    // to end it, so a renamed suite or test needs the same change in those strings.
    testing::runCleanupUntilKilled();
}

TEST(CleanupEndToEnd, KilledRunIsSettledAndPutBack) {
    FlowRig rig;
    HomeVariables variables(rig.home);
    makeHomeWithTool(rig);
    // The scan saved before the run.
    auto before = rig.scanHome(1);
    // The scan is saved where the model's own store looks for it, as model->store().load() shows
    // further down.
    SnapshotStore store{rig.folder.path() + "/Support/Scans"};
    ASSERT_TRUE(store.save(before->scan));

    const int status = testing::runKilledChild(rig.home, "CleanupEndToEndChild.RunUntilKilled");
    // WTERMSIG means something only when WIFSIGNALED holds, so the order matters. SIGKILL cannot
    // be caught, so the child had no chance to tidy up its journal.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const bool pipMoved = !fs::exists(rig.home + "/.cache/pip");
    const bool npmMoved = !fs::exists(rig.home + "/.npm/_cacache");
    // The test does not assume which item goes first. Two unequal flags mean that one was moved
    // and the other was not.
    ASSERT_NE(pipMoved, npmMoved) << "exactly one item was moved";

    auto model = rig.model();
    bool settledDone = false;
    // Settling comes before the saved scan is used as a document, and reports its end through the
    // callback.
    model->cleanup().settleInterruptedCleanups([&] { settledDone = true; });
    ASSERT_TRUE(rig.runUntil([&] { return settledDone; }));
    auto loaded = model->store().load();
    ASSERT_TRUE(loaded && *loaded);
    // Settling leaves the saved scan as it was, so it still shows the item at its old place.
    // Bringing the tree up to date is the separate step below.
    EXPECT_EQ(treeShape((*loaded)->tree), treeShape(before->scan.tree));

    // The saved scan, once it is the document again, no longer holds the item that did move.
    const std::string movedPath = rig.home + (pipMoved ? "/.cache/pip" : "/.npm/_cacache");
    const std::string keptPath = rig.home + (pipMoved ? "/.npm/_cacache" : "/.cache/pip");
    model->scan().setDocument(before);
    // The old path must be present first, or its absence after relocating would prove nothing.
    ASSERT_TRUE(model->scan().document()->scan.tree.nodeAtPath(movedPath).has_value());
    bool relocated = false;
    model->cleanup().relocateRecoveredMoves([&] { relocated = true; });
    ASSERT_TRUE(rig.runUntil([&] { return relocated; }));
    EXPECT_FALSE(model->scan().document()->scan.tree.nodeAtPath(movedPath).has_value());
    EXPECT_TRUE(model->scan().document()->scan.tree.nodeAtPath(keptPath).has_value());

    bool reloaded = false;
    model->cleanup().reloadCleanupHistory([&] { reloaded = true; });
    ASSERT_TRUE(rig.runUntil([&] { return reloaded; }));
    ASSERT_EQ(model->cleanup().history().size(), 1u);
    const auto& run = model->cleanup().history()[0];
    const auto items = run.itemsStillInTrash();
    // The process died right after the move, yet the settled history lists that item as still in
    // the Trash, so it can be put back.
    ASSERT_EQ(items.size(), 1u);
    std::optional<CleanupFeature::PutBackAnswer> answer;
    model->cleanup().putBackRun(items, run.id(), [&](CleanupFeature::PutBackAnswer a) { answer = std::move(a); });
    ASSERT_TRUE(rig.runUntil([&] { return answer.has_value(); }));
    ASSERT_FALSE(answer->refused);
    EXPECT_EQ(answer->results.at(0).outcome, cleanup::PutBackOutcome::restored);
    // Both files must exist whichever item was moved: one has been restored and the other never
    // left.
    EXPECT_TRUE(fs::exists(rig.home + "/.cache/pip/http/a"));
    EXPECT_TRUE(fs::exists(rig.home + "/.npm/_cacache/b"));
}

// ---- a run killed after one move was recorded as done ----

TEST(CleanupEndToEnd, WhatAKilledRunMovedLeavesTheMapWithoutARescan) {
    FlowRig rig;
    HomeVariables variables(rig.home);
    makeHomeWithTool(rig);
    auto before = rig.scanHome(1);
    SnapshotStore store{rig.folder.path() + "/Support/Scans"};
    ASSERT_TRUE(store.save(before->scan));
    // The size offered for removal before the run, kept to show that the analysis follows the
    // tree.
    const auto safeBefore = before->analysis.tiers().preselected.value(node_model::SizeMode::allocated);

    // Killed after its second move: the first is recorded as done, the second is under way.
    ::setenv(testing::killAfterMovesVariable, "2", 1);
    // The child inherits the variable set above. It is unset straight after the call so that later
    // children are killed at their usual point.
    const int status = testing::runKilledChild(rig.home, "CleanupEndToEndChild.RunUntilKilled");
    ::unsetenv(testing::killAfterMovesVariable);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_FALSE(fs::exists(rig.home + "/.cache/pip"));
    ASSERT_FALSE(fs::exists(rig.home + "/.npm/_cacache"));

    // The next launch: the interrupted runs settle, then the saved scan comes back as the document.
    auto model = rig.model();
    // The order is settle, set the document, relocate: relocating edits the current document and
    // needs the moves that settling recovered.
    bool settledDone = false;
    model->cleanup().settleInterruptedCleanups([&] { settledDone = true; });
    ASSERT_TRUE(rig.runUntil([&] { return settledDone; }));
    model->scan().setDocument(before);
    bool relocated = false;
    model->cleanup().relocateRecoveredMoves([&] { relocated = true; });
    ASSERT_TRUE(rig.runUntil([&] { return relocated; }));
    const auto& document = *model->scan().document();
    EXPECT_FALSE(document.scan.tree.nodeAtPath(rig.home + "/.cache/pip").has_value());
    EXPECT_FALSE(document.scan.tree.nodeAtPath(rig.home + "/.npm/_cacache").has_value());
    // Nor are they counted as safe to remove any more.
    EXPECT_LT(document.analysis.tiers().preselected.value(node_model::SizeMode::allocated), safeBefore);
    for (const auto& item : document.analysis.items())
        EXPECT_TRUE(item.path.find("/.cache/pip") == std::string::npos &&
                    item.path.find("/.npm/_cacache") == std::string::npos)
            << item.path;
}

}  // namespace
}  // namespace app
