/*
 * Checks how the scan document in memory is edited after items were moved or removed, without
 * walking the disk again. A Loaded fixture installs a small tree as revision 1; a test then hands
 * the scan feature relocations, edit functions or a cleanup report, and runs the harness's queued
 * work before it looks at the new document. The cases cover the map's focus and the selections,
 * the order of edits and of saves, and what a failed save leaves behind. The last test moves a
 * real folder into the Trash and compares the edited tree with a fresh scan.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/hubs/HubsFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/testing/CleanupHarness.h"
#include "cleanup/run/CleanupRunner.h"
#include "platform/Logger.h"
#include "rules/tests/TestSupport.h"
#include "scanner/DiskScanner.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using node_model::NodeRelocation;
using node_model::NodeRelocations;
using rules::testing::dir;
using rules::testing::file;
using testing::CleanupHarness;
using testing::treeShape;

// The one rule points outside the trees used here, so rules play no part in the results. The
// caller chooses the revision, because edits and saves are checked by it.
std::shared_ptr<const ScanDocument> sharedDocumentOf(node_model::DiskScan scan, std::int64_t revision) {
    using namespace rules::testing;
    return std::make_shared<const ScanDocument>(ScanDocument::make(
        std::move(scan), makeMatcher({makeRule("unused", {"/nowhere"})}), revision, support::Date{}));
}

// A model with a hand-built tree installed as its document. The order of the members matters: the
// model and the root path are made from the harness, and the constructor's body uses both. On
// destruction the model goes before the harness.
struct Loaded {
    CleanupHarness harness;
    std::unique_ptr<AppModel> model = harness.model();
    std::string root = harness.folder.path() + "/data";

    explicit Loaded(const std::vector<rules::testing::Entry>& entries) {
        model->scan().setDocument(
            sharedDocumentOf({rules::testing::buildTree(root, entries), {}}, model->nextRevision()));
    }
    // Looks a path up in the current document; an empty string means the root. An id belongs to
    // the document it came from, so ask again after an edit. A path that is not found fails the
    // test but returns the root, so the caller runs on.
    NodeID at(const std::string& relative) const {
        auto node = model->scan().document()->scan.tree.nodeAtPath(relative.empty() ? root : root + "/" + relative);
        EXPECT_TRUE(node.has_value()) << relative;
        return node.value_or(NodeID::root);
    }
    // The reverse of at: cuts off the root and the slash after it, so root + "/Docs/d" gives
    // "Docs/d". The root gives an empty string, and a missing node gives "none".
    std::string pathOf(std::optional<NodeID> node) const {
        if (!node) return "none";
        auto path = model->scan().document()->scan.tree.path(*node);
        return path == root ? "" : path.substr(root.size() + 1);
    }
    // Unlike at, this does not fail the test when the path is missing, so it can check that
    // something is gone.
    bool has(const std::string& relative) const {
        return model->scan().document()->scan.tree.nodeAtPath(root + "/" + relative).has_value();
    }
};

const std::vector<rules::testing::Entry> sampleTree = {file("Caches/big/inner/f", 10), file("Caches/other", 5),
                                                       file(".Trash/x", 1), file("Docs/d", 3)};

// Each case edits "Caches/big". A focus inside it climbs to the nearest folder still in its old
// place, "Caches", even when the item lives on in the Trash. A selection or breakdown row inside
// it is dropped instead. References outside it must point to the same path in the new document.
TEST(ScanUpdate, FocusAndSelectionFollowTheEdit) {
    struct Case {
        bool moves;  // into the Trash as "big 2", else removed
        std::string focus, selection, breakdownItem;
        std::string focusAfter, selectionAfter, breakdownAfter;
    };
    const std::vector<Case> cases = {
        {true, "Caches/big/inner", "Caches/big/inner/f", "Caches/big", "Caches", "none", "none"},
        {true, "Docs", "Docs/d", "Docs/d", "Docs", "Docs/d", "Docs/d"},
        {true, "Caches/big", "Caches/other", "Caches/other", "Caches", "Caches/other", "Caches/other"},
        {false, "Caches/big/inner", "Caches/big", "Caches/big/inner", "Caches", "none", "none"},
        {false, "", "Docs", "Docs", "", "Docs", "Docs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus + " / " + c.selection + (c.moves ? " (moved)" : " (removed)"));
        Loaded loaded(sampleTree);
        auto& model = *loaded.model;
        model.mapTools().setMapFocus(loaded.at(c.focus));
        model.mapTools().setSelection(loaded.at(c.selection));
        model.hubs().setSystemDataSelection(BreakdownRowKey{BreakdownRowKey::Item{loaded.at(c.breakdownItem)}});
        // A group key holds a name and no node, so no edit may change it.
        model.hubs().setDeveloperSelection(BreakdownRowKey{BreakdownRowKey::Group{"g"}});
        NodeRelocations relocations;
        // Both ids are taken from the document before the edit. The Trash folder has to be in that
        // tree, since the move names it as the new parent.
        relocations[loaded.at("Caches/big")] =
            c.moves ? NodeRelocation::move(loaded.at(".Trash"), "big 2") : NodeRelocation::remove();
        bool done = false;
        // The edit finishes through queued work, so nothing can be checked until runAll has run
        // the callback.
        model.scan().applyRelocations(relocations, [&] { done = true; });
        loaded.harness.runAll();
        ASSERT_TRUE(done);
        // Loading took revision 1, so the edited document is revision 2.
        EXPECT_EQ(model.scan().document()->revision, 2);
        EXPECT_EQ(loaded.has(".Trash/big 2/inner/f"), c.moves);
        EXPECT_FALSE(loaded.has("Caches/big"));
        EXPECT_EQ(loaded.pathOf(model.mapTools().mapFocus()), c.focusAfter);
        EXPECT_EQ(loaded.pathOf(model.mapTools().selection()), c.selectionAfter);
        auto item = model.hubs().systemDataSelection();
        EXPECT_EQ(item ? loaded.pathOf(std::get<BreakdownRowKey::Item>(item->value).node) : "none", c.breakdownAfter);
        EXPECT_EQ(model.hubs().developerSelection(), (BreakdownRowKey{BreakdownRowKey::Group{"g"}}));
    }
}

// A command empties its folder in place, so the edit keeps the folder's node, drops what was below
// it and gives it the sizes measured afterwards. If the folder is gone from the disk, the node
// goes too. Without a usable measurement the document stays at revision 1.
TEST(ScanUpdate, CommandsCollapseTheirMeasuredFolders) {
    using cleanup::CleanupProblem;
    struct Case {
        std::optional<CleanupProblem> problem;
        // Unset leaves the decision to the problem: with no problem the sizes are used, with
        // toolNotFound or failed they are not. True lets even a failed or cancelled command update
        // the tree, and false stops the update although there was no problem.
        std::optional<bool> measured;
        bool folderExists;
        std::optional<std::uint64_t> logicalAfter;
        std::string expected;  // "collapsed", "removed", "unchanged"
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, true, 7, "collapsed"},
        {CleanupProblem::commandFailed, true, true, std::nullopt, "collapsed"},
        {CleanupProblem::cancelled, true, true, 7, "collapsed"},
        {CleanupProblem::toolNotFound, std::nullopt, true, 7, "unchanged"},
        {CleanupProblem::failed, std::nullopt, true, 7, "unchanged"},
        {std::nullopt, false, true, 7, "unchanged"},
        {std::nullopt, std::nullopt, false, 7, "removed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected + " " + (c.problem ? std::string(cleanup::toString(*c.problem)) : "no problem"));
        Loaded loaded(sampleTree);
        // The disk decides between "collapsed" and "removed", as the tree has the folder in each
        // case.
        if (c.folderExists) fs::create_directories(loaded.root + "/Caches/big");
        cleanup::CleanupStep step;
        step.id = "tool:tool clean";
        step.rule = rules::SharedRule(std::make_shared<const rules::Rule>(rules::testing::makeRule("t", {})));
        step.path = loaded.root + "/Caches";
        // The measured folder lies below the step's path. The edit must hit this one and not the
        // whole of "Caches".
        step.measurePath = loaded.root + "/Caches/big";
        step.action = cleanup::CleanupStep::Command{{"/usr/bin/tool", "clean"}, false};
        cleanup::CommandOutcome outcome;
        outcome.path = step.path;
        outcome.argv = {"/opt/other/tool", "clean"};  // the program itself is not compared
        outcome.bytesAfter = 4;
        outcome.logicalBytesAfter = c.logicalAfter;
        outcome.problem = c.problem;
        outcome.measured = c.measured;
        cleanup::CleanupReport report;
        report.commands = {outcome};
        loaded.model->scan().relocateMovedItems(report, {step});
        loaded.harness.runAll();
        // The gate must be open again even when there was nothing to edit.
        EXPECT_FALSE(loaded.model->scan().isUpdatingScan());
        // Fetched after the run, because an edit installs another document and the reference
        // points into the current one.
        const auto& tree = loaded.model->scan().document()->scan.tree;
        if (c.expected == "unchanged") {
            EXPECT_EQ(loaded.model->scan().document()->revision, 1);
        } else if (c.expected == "removed") {
            EXPECT_FALSE(loaded.has("Caches/big"));
        } else {
            auto big = loaded.at("Caches/big");
            // The children are a range of indexes, so equal ends mean that "inner" is gone and the
            // folder is now empty.
            EXPECT_EQ(tree.children(big).endIndex - tree.children(big).startIndex, 0);
            EXPECT_EQ(tree.sizes(big).allocated, 4u);
            // Without a logical size the allocated one takes its place: the commandFailed case
            // expects 4, while the other collapsed cases expect 7.
            EXPECT_EQ(tree.sizes(big).logical, c.logicalAfter.value_or(4));
        }
        fs::remove_all(loaded.root);
    }
}

// An edit is passed as a function and not as finished relocations, because node ids from the
// document of the moment would no longer fit once another edit or a rescan has replaced it. The
// function is called when its turn comes.
TEST(ScanUpdate, EditsWaitForTheGateAndApplyInTheOrderTheyCame) {
    Loaded loaded(sampleTree);
    auto& model = *loaded.model;
    model.scan().setIsUpdatingScan(true);  // a folder rescan holds the tree
    // Each edit is built against the tree as the edits before it left it, so their order shows:
    // "Docs" moved into "Caches", then what is at "Caches/Docs" removed, leaves neither; the other
    // way round the removal finds nothing and "Caches/Docs" stays.
    auto moving = [root = loaded.root](const ScanDocument& document) {
        NodeRelocations relocations;
        const auto& tree = document.scan.tree;
        if (auto docs = tree.nodeAtPath(root + "/Docs"))
            relocations[*docs] = NodeRelocation::move(*tree.nodeAtPath(root + "/Caches"), "Docs");
        return relocations;
    };
    auto removing = [root = loaded.root](const ScanDocument& document) {
        NodeRelocations relocations;
        if (auto node = document.scan.tree.nodeAtPath(root + "/Caches/Docs"))
            relocations[*node] = NodeRelocation::remove();
        return relocations;
    };
    std::vector<std::string> done;
    model.scan().editScan(moving, [&] { done.push_back("move"); });
    model.scan().editScan(removing, [&] { done.push_back("remove"); });
    // All queued work runs while the gate is shut, which shows that the edits wait for the flag
    // and not just for the executor.
    loaded.harness.runAll();
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(model.scan().document()->revision, 1);

    // The rescan ends with a document of its own; both edits then apply to it, oldest first.
    model.scan().setDocument(sharedDocumentOf(model.scan().document()->scan, model.nextRevision()));
    // Created after the flag was first set, so that change is not counted.
    QSignalSpy updating(&model.scan(), &ScanFeature::isUpdatingScanChanged);
    model.scan().setIsUpdatingScan(false);
    loaded.harness.runAll();
    EXPECT_EQ(done, (std::vector<std::string>{"move", "remove"}));
    EXPECT_EQ(treeShape(model.scan().document()->scan.tree),
              treeShape(rules::testing::buildTree(
                  loaded.root, {file("Caches/big/inner/f", 10), file("Caches/other", 5), file(".Trash/x", 1)})));
    EXPECT_FALSE(model.scan().isUpdatingScan());
    EXPECT_EQ(updating.count(), 5) << "released, then held and released by each edit";
}

// Revision 5 is handed over before revision 3, and the older one must not replace it in the store.
// The second half uses a store that cannot write, and checks that the edit holds in memory all the
// same.
TEST(ScanUpdate, SavesInRevisionOrder) {
    Loaded loaded(sampleTree);
    auto older = sharedDocumentOf({rules::testing::buildTree(loaded.root, {file("old", 1)}), {}}, 3);
    auto newer = sharedDocumentOf({rules::testing::buildTree(loaded.root, {file("new", 1)}), {}}, 5);
    loaded.model->scan().saveUpdatedScan(newer);
    loaded.model->scan().saveUpdatedScan(older);
    loaded.harness.runAll();
    auto stored = loaded.model->store().load();
    // The outer value says that the load worked, the inner one that it found a scan.
    ASSERT_TRUE(stored && *stored);
    EXPECT_TRUE((*stored)->tree.nodeAtPath(loaded.root + "/new").has_value());

    // A support folder that cannot be written: logged once, the document stays.
    CleanupHarness harness;
    // With a plain file of this name in the way, the folder "taken/Scans" cannot be made.
    std::ofstream(harness.folder.path() + "/taken") << "a file";
    auto model = std::make_unique<AppModel>(SnapshotStore{harness.folder.path() + "/taken/Scans"},
                                            *platform::UserDefaults::suite("org.example.Pardle", harness.folder.path()),
                                            std::nullopt, harness.environment());
    // The document is shared and const, so one made for the first model can be installed in the
    // second.
    model->scan().setDocument(older);
    auto sink = std::make_shared<platform::CapturingLogSink>();
    platform::ScopedLogSink scoped(sink);
    NodeRelocations relocations{{*older->scan.tree.nodeAtPath(loaded.root + "/old"), NodeRelocation::remove()}};
    model->scan().applyRelocations(relocations);
    harness.runAll();
    // An edit makes a new document, so a different pointer shows that it was installed although
    // its save failed.
    EXPECT_NE(model->scan().document(), older);
    int failures = 0;
    // Each match adds 1. The text after the colon comes from the error and is not compared.
    for (const auto& message : sink->messages()) failures += message.starts_with("Couldn't save the updated scan: ");
    EXPECT_EQ(failures, 1);
}

TEST(ScanUpdate, AnUpdatedScanThatCannotBeSavedIsShown) {
    Loaded loaded(sampleTree);
    auto& model = *loaded.model;
    // A file where the store's folder belongs: no user, root included, can save there.
    fs::create_directories(loaded.harness.folder.path() + "/Support");
    // The parent folder has to exist by now; otherwise the stream would fail silently and nothing
    // would block the store.
    std::ofstream(loaded.harness.folder.path() + "/Support/Scans") << "a file where the folder belongs";
    NodeRelocations relocations;
    relocations[loaded.at("Docs")] = NodeRelocation::remove();
    model.scan().applyRelocations(relocations);
    loaded.harness.runAll();
    EXPECT_FALSE(loaded.has("Docs"));  // the edit stays in memory
    ASSERT_TRUE(model.alert());
    EXPECT_EQ(model.alert()->title, "Couldn't Save the Scan");
}

// Checks the edit against the disk itself: after a real move, the edited document must have the
// same shape as a second scan. XDG_DATA_HOME puts the Trash inside the scanned home, so both the
// old and the new place of the item are in the tree.
TEST(ScanUpdate, AMoveIntoTheRealTrashMatchesARescan) {
    // A home with the desktop Trash inside it; an item of that name is in the Trash already, so the
    // moved one gets a numbered name there.
    const std::string home = testing::testHome() + "/relocation";
    const std::string trash = home + "/.local/share/Trash";
    fs::create_directories(home + "/Cache/app/sub");
    fs::create_directories(trash + "/files/app");
    fs::create_directories(trash + "/info");
    std::ofstream(home + "/Cache/app/sub/blob") << std::string(5000, 'x');
    std::ofstream(home + "/Cache/keep") << "keep";
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied into a string before setenv runs, since the pointer from getenv may not outlive a
    // change to the variable.
    const std::string previous = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);

    CleanupHarness harness;
    auto model = harness.model();
    auto scan = scanner::DiskScanner::scan(home, {});
    ASSERT_TRUE(scan.has_value());
    model->scan().setDocument(sharedDocumentOf(std::move(scan).value(), model->nextRevision()));
    // This refers to the document before the move. The ids needed from it are taken before
    // relocateMovedItems replaces that document.
    const auto& tree = model->scan().document()->scan.tree;
    // The focus is put inside the folder about to move, so at the end it must have climbed to
    // "Cache".
    model->mapTools().setMapFocus(*tree.nodeAtPath(home + "/Cache/app/sub"));

    cleanup::TrashTarget target;
    target.node = *tree.nodeAtPath(home + "/Cache/app");
    target.path = home + "/Cache/app";
    target.logicalPath = "~/Cache/app";
    target.kind = node_model::NodeKind::directory;
    // Set up so that nothing holds the move back: the denylist is empty and no app counts as
    // running. Nothing is written to a journal either.
    cleanup::CleanupEnvironment environment{.trash = std::make_shared<cleanup::SystemTrash>(),
                                            .tools = cleanup::ToolLocator{},
                                            .preflight = cleanup::Preflight{rules::Denylist({}, {}, {}, {}), 0, 20000},
                                            .journal = std::nullopt,
                                            .source = "Pardle test",
                                            .commandTimeout = std::chrono::seconds(60),
                                            .isAppRunning = [](const cleanup::AppReference&) { return false; },
                                            .administrator = nullptr};
    auto report =
        cleanup::CleanupRunner::runGroups({{"chosen", "Chosen", {target}, std::nullopt}}, cleanup::CleanupKind::cleanup,
                                          std::nullopt, environment, [](const cleanup::CleanupProgress&) {});
    ASSERT_EQ(report.moved.size(), 1u);
    // The name in the Trash is known from the report alone. The edit has to use it, as "app" there
    // is already another item.
    EXPECT_NE(fs::path(report.moved[0].trashPath).filename(), "app");

    // The steps serve to match command outcomes; this run had none, so the list is empty.
    model->scan().relocateMovedItems(report, {});
    harness.runAll();
    auto rescan = scanner::DiskScanner::scan(home, {});
    ASSERT_TRUE(rescan.has_value());
    // The Trash's records ("info") are written by the move and are not part of the edit.
    EXPECT_EQ(treeShape(model->scan().document()->scan.tree, trash + "/info"),
              treeShape(rescan->tree, trash + "/info"));
    EXPECT_EQ(model->scan().document()->scan.tree.path(model->mapTools().mapFocus()), home + "/Cache");

    ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
    fs::remove_all(home);
}

}  // namespace
}  // namespace app
