/*
 * Checks that highlights, growth colours, search hits and breakdown tables are served only for the
 * document they were made for, and that the cleanup tray follows document changes. The fixture's
 * background and main queues run on demand: a test can finish the background work, swap the
 * document, and only then let the main queue deliver a result that is out of date. Results carry
 * the revision of their document, or for emphasis a token from the model's counter, and the
 * assertions compare these. Stored state and the getters that filter it by the current document
 * are often checked separately.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <functional>

#include "app/item-sheet/ItemSheetFeature.h"
#include "app/testing/ModelFixture.h"

namespace app {
namespace {

using node_model::SizeMode;
using testing::ModelFixture;
using testing::nodeAt;

/// The first option of the group the pip cache belongs to.
HighlightID pipGroup(const AppModel& model) {
    const auto& items = model.scan().document()->analysis.items();
    const auto pip = nodeAt(model, ".cache/pip");
    for (const auto& item : items)
        if (item.node == pip) return HighlightID::group(item.rule->group);
    // ADD_FAILURE records the failure but doesn't leave the function, so a value must still be
    // returned; FAIL() can't be used in a function that returns one.
    ADD_FAILURE() << "the pip cache is no item";
    return HighlightID::group("");
}

TEST(MapTools, OptionsAndActiveChoicesFollowTheDocument) {
    ModelFixture fixture;
    auto model = fixture.model();
    EXPECT_TRUE(model->mapTools().highlightOptions().empty());
    EXPECT_EQ(model->mapTools().highlightedSizes(), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));

    // The options of a document replaced before they arrive are dropped.
    ModelFixture::install(*model, testing::homeDocument(1));
    // The options of revision 1 are now computed but not yet delivered. The swap to revision 2
    // comes in between, so the main queue delivers them too late.
    fixture.background->runAll();
    model->scan().setDocument(testing::homeDocument(2));
    fixture.main->runAll();
    EXPECT_FALSE(model->mapTools().state().optionsRevision.has_value());

    // Choices made before the options arrive light up once they do; vanished ones are dropped.
    const auto pip = pipGroup(*model);
    model->mapTools().toggleHighlight(pip);
    model->mapTools().toggleHighlight(HighlightID::group("no-such-group"));
    // Both choices are already in the active set, but without options they have no items to light
    // up.
    EXPECT_TRUE(model->mapTools().highlightedItems().empty());
    model->mapTools().rebuildMapTools();
    fixture.runAll();
    EXPECT_EQ(model->mapTools().state().optionsRevision, 2);
    ASSERT_FALSE(model->mapTools().highlightOptions().empty());
    // Comparing the whole set, not just looking for pip, also proves that the unknown group was
    // dropped.
    EXPECT_EQ(model->mapTools().state().active, HighlightSet{pip});
    EXPECT_FALSE(model->mapTools().highlightedItems().empty());
    ASSERT_TRUE(model->mapTools().state().emphasis.has_value());

    // A new document serves no options until its own are built, and keeps the choices.
    ModelFixture::install(*model, testing::homeDocument(3));
    // The options of revision 2 no longer match the document, so the getter hides them until the
    // build for revision 3 has been delivered.
    EXPECT_TRUE(model->mapTools().highlightOptions().empty());
    EXPECT_TRUE(model->mapTools().highlightedItems().empty());
    fixture.runAll();
    EXPECT_EQ(model->mapTools().state().active, HighlightSet{pip});

    // Without a document the options are cleared; the choices stay.
    model->scan().setDocument(nullptr);
    // No queue is run after this call: with no document there is nothing to compute, and the state
    // is cleared before the call returns.
    model->mapTools().rebuildMapTools();
    // Reads the stored options, because highlightOptions() is also empty for outdated ones and
    // couldn't show that they were really cleared.
    EXPECT_TRUE(model->mapTools().state().options.empty());
    EXPECT_FALSE(model->mapTools().state().emphasis.has_value());
    EXPECT_EQ(model->mapTools().state().active, HighlightSet{pip});
    EXPECT_EQ(model->mapTools().highlightedSizes(), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
}

TEST(MapTools, EmphasisKeepsOnlyTheNewestComputationOfTheCurrentDocument) {
    ModelFixture fixture;
    auto model = fixture.model();
    ModelFixture::install(*model, testing::homeDocument(1));
    fixture.runAll();
    const auto options = model->mapTools().highlightOptions();
    // An ASSERT, since options[0] and options[1] are read below.
    ASSERT_GE(options.size(), 2u);

    // Two quick toggles: only the second, larger token's marks are stored.
    model->mapTools().toggleHighlight(options[0].id);
    // Each toggle takes a new token from the counter, so reading it right after the call tells
    // which token belongs to which computation.
    const auto first = model->revisionCounter;
    model->mapTools().toggleHighlight(options[1].id);
    const auto second = model->revisionCounter;
    EXPECT_GT(second, first);
    fixture.runAll();
    ASSERT_TRUE(model->mapTools().state().emphasis.has_value());
    EXPECT_EQ(model->mapTools().state().emphasis->revision, second);
    // The expected marks are built directly from the document with the same lit items and token,
    // so the stored keys can be compared exactly.
    const auto marks = model->scan().document()->highlightMarks(model->mapTools().highlightedItems(), second);
    EXPECT_EQ(model->mapTools().state().emphasis->keys, marks.keys);

    // A computation that finishes after a new document was put in place stores nothing.
    model->mapTools().toggleHighlight(options[0].id);
    // The marks are ready in the background but delivered only after the swap, so the emphasis
    // keeps the token of the second toggle.
    fixture.background->runAll();
    model->scan().setDocument(testing::homeDocument(2));
    fixture.main->runAll();
    EXPECT_EQ(model->mapTools().state().emphasis->revision, second);

    // Switching the last option off removes the emphasis at once.
    ModelFixture::install(*model, testing::homeDocument(3));
    fixture.runAll();
    // Option 0 was toggled on and off again, so option 1 is the only choice left to clear.
    model->mapTools().clearHighlights();
    EXPECT_FALSE(model->mapTools().state().emphasis.has_value());
    // Removing the emphasis needs no computation, so nothing may be waiting in the background
    // queue.
    EXPECT_EQ(fixture.background->pendingCount(), 0u);
}

TEST(MapTools, LitItemsAndTheirSizes) {
    ModelFixture fixture;
    auto model = fixture.model();
    ModelFixture::install(*model, testing::homeDocument(1));
    fixture.runAll();
    const auto options = model->mapTools().highlightOptions();
    // This refers into the model's document, so the document must not be replaced while the test
    // still uses items.
    const auto& items = model->scan().document()->analysis.items();

    // Every option on: each item once, largest first, both sums per size mode.
    for (const auto& option : options) model->mapTools().toggleHighlight(option.id);
    for (auto mode : {SizeMode::allocated, SizeMode::logical}) {
        // Order and sums must follow the new size mode without a toggle or a queue run in between.
        model->mapTools().setSizeMode(mode);
        std::vector<std::int64_t> expected;
        // An item can belong to several options, so an index is added only the first time it turns
        // up.
        for (const auto& option : options)
            for (auto index : option.items)
                if (std::find(expected.begin(), expected.end(), index) == expected.end()) expected.push_back(index);
        // Only the logical mode reads the logical size.
        auto size = [&](std::int64_t index) {
            const auto& sizes = items[static_cast<std::size_t>(index)].sizes;
            return mode == SizeMode::logical ? sizes.logical : sizes.allocated;
        };
        // The sort must be stable: items of equal size keep the order in which the options list
        // them, and the comparison below is exact, ties included.
        std::stable_sort(expected.begin(), expected.end(), [&](auto a, auto b) { return size(a) > size(b); });
        EXPECT_EQ(model->mapTools().highlightedItems(), expected);
        std::uint64_t total = 0, safe = 0;
        std::vector<std::int64_t> safeItems;
        for (auto index : expected) {
            const auto& item = items[static_cast<std::size_t>(index)];
            total += size(index);
            // The two safe results differ on purpose of the rule's partial flag. A preselected
            // item of 100 bytes whose rule removes only a part adds 100 to the total and nothing
            // to the safe sum, yet it is still listed among the safe items.
            if (item.isPreselected && !item.rule->removal.partial) safe += size(index);
            if (item.isPreselected) safeItems.push_back(index);
        }
        EXPECT_EQ(model->mapTools().highlightedSizes(), std::make_pair(total, safe));
        EXPECT_EQ(model->mapTools().highlightedSafeItems(), safeItems);
        // Keeps the comparisons above from passing merely because nothing was lit.
        EXPECT_GT(total, 0u);
    }
    // The same answer when read again (served from the cache) and after the choices change.
    const auto lit = model->mapTools().highlightedItems();
    EXPECT_EQ(model->mapTools().highlightedItems(), lit);
    model->mapTools().clearHighlights();
    EXPECT_TRUE(model->mapTools().highlightedItems().empty());
    EXPECT_EQ(model->mapTools().highlightedSizes(), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
}

TEST(MapTools, HighlightSafeToRemoveShowsTheMapAndRecomputes) {
    ModelFixture fixture;
    auto model = fixture.model();
    ModelFixture::install(*model, testing::homeDocument(1));
    fixture.runAll();
    // Starts from another section and the list view, so the two expectations after the call can
    // only hold if it switched both.
    model->setSection(SidebarItem::caches);
    model->mapTools().setShowsList(true);
    model->mapTools().highlightSafeToRemove();
    EXPECT_EQ(model->section(), SidebarItem::overview);
    EXPECT_FALSE(model->mapTools().showsList());
    fixture.runAll();
    // The second call finds the option already active. It must leave it on, unlike a toggle, and
    // still raise the counter, which shows that the marks are requested again.
    const auto token = model->revisionCounter;
    model->mapTools().setShowsList(true);
    model->mapTools().highlightSafeToRemove();
    EXPECT_FALSE(model->mapTools().showsList());
    EXPECT_EQ(model->mapTools().state().active, HighlightSet{HighlightID::safeToRemove()});
    EXPECT_GT(model->revisionCounter, token);
    // Turning an option off never changes the page.
    model->setSection(SidebarItem::caches);
    model->mapTools().toggleHighlight(HighlightID::safeToRemove());
    EXPECT_EQ(model->section(), SidebarItem::caches);
}

TEST(CleanupTray, AddRemoveAndFilter) {
    ModelFixture fixture;
    auto model = fixture.model();
    ModelFixture::install(*model, testing::homeDocument(1));
    fixture.runAll();
    const NodeID pip = nodeAt(*model, ".cache/pip");
    const NodeID npm = nodeAt(*model, ".npm/_cacache");
    const NodeID report = nodeAt(*model, "Documents/report.pdf");
    // Maps a node to the index of its item; the node must have an entry in the current document.
    auto itemOf = [&](NodeID node) { return model->scan().document()->index.itemByNode.at(node); };

    // None of these three calls may add a path: an ordinary file, the root, and the id 1 << 30 =
    // 1,073,741,824.
    model->mapTools().toggleTrayItem(report);  // not a removable item
    model->mapTools().toggleTrayItem(NodeID::root);
    model->mapTools().toggleTrayItem(NodeID(1u << 30));
    EXPECT_TRUE(model->mapTools().state().trayPaths.empty());
    model->mapTools().toggleTrayItem(pip);
    model->mapTools().toggleTrayItem(npm);
    // The tray keeps the order in which items were added; it isn't sorted by size like the lit
    // items.
    EXPECT_EQ(model->mapTools().trayItems(), (std::vector<std::int64_t>{itemOf(pip), itemOf(npm)}));
    EXPECT_TRUE(model->mapTools().isInTray(pip));
    EXPECT_FALSE(model->mapTools().isInTray(report));
    EXPECT_FALSE(model->mapTools().isInTray(NodeID(1u << 30)));

    // Toggled twice, an item in the tray moves to the end.
    model->mapTools().toggleTrayItem(pip);
    EXPECT_FALSE(model->mapTools().isInTray(pip));
    model->mapTools().toggleTrayItem(pip);
    // The order went from [pip, npm] to [npm] to [npm, pip]. The tray stores absolute paths, which
    // stay meaningful when a new document numbers its nodes differently.
    EXPECT_EQ(model->mapTools().state().trayPaths,
              (std::vector<std::string>{"/home/bob/.npm/_cacache", "/home/bob/.cache/pip"}));

    // Not idle: no items, the paths stay.
    model->scan().setActivity(Activity::scanning);
    EXPECT_TRUE(model->mapTools().trayItems().empty());
    EXPECT_EQ(model->mapTools().state().trayPaths.size(), 2u);
    model->scan().setActivity(Activity::idle);

    // A new document without the npm cache: its path leaves when the options are installed.
    auto without = *testing::homeDocument(2);
    {
        using namespace rules::testing;
        // Builds a tree whose only file lies in the pip cache. The block keeps the using-directive
        // out of the rest of the test.
        node_model::DiskScan scan{buildTree("/home/bob", {file(".cache/pip/http/a", 30'000'000)}), {}};
        // The same root as before, as the tray holds absolute paths below /home/bob.
        scan.info.rootPath = "/home/bob";
        rules::RuleMatcher matcher(testing::realCatalog(), rules::PathContext("/", "/home/bob"),
                                   rules::Denylist::builtIn(), support::Date{});
        // The scan is moved into the document and must not be used after this.
        without = ScanDocument::make(std::move(scan), matcher, 2, support::Date{}, makeNodePaint);
    }
    ModelFixture::install(*model, std::make_shared<const ScanDocument>(without));
    // Installing alone removes nothing; the paths are checked against the new document once its
    // options arrive.
    EXPECT_EQ(model->mapTools().state().trayPaths.size(), 2u);
    fixture.runAll();
    EXPECT_EQ(model->mapTools().state().trayPaths, std::vector<std::string>{"/home/bob/.cache/pip"});
    model->mapTools().emptyTray();
    EXPECT_TRUE(model->mapTools().trayItems().empty());
}

TEST(GrowthColours, StoredForTheCurrentRevisionOneTaskAtATime) {
    ModelFixture fixture;
    fixture.baseline = GrowthBaseline{"/home/bob", support::Date{}, {}, {}};
    auto model = fixture.model();
    // Chosen before the installs, so that both of them ask for growth colours.
    model->mapTools().setMapColoring(MapColoring::growth);

    // Two installs in quick succession: one growth task at a time; only the current one stores.
    ModelFixture::install(*model, testing::homeDocument(1));
    ModelFixture::install(*model, testing::homeDocument(2));
    // Runs only background work. The end of the first growth task is not delivered yet, so the
    // second can't start and the baseline has been loaded once.
    while (fixture.background->runOne()) {
    }
    EXPECT_EQ(fixture.baselineLoads, 1);
    // Now the main queue runs too: the first task's end is delivered, the second one starts, and
    // the count rises to 2.
    fixture.runAll();
    EXPECT_EQ(fixture.baselineLoads, 2);
    EXPECT_EQ(model->mapTools().state().growthRevision, 2);
    EXPECT_EQ(model->mapTools().state().growthBaselineDate, fixture.baseline->date);
    // With growth keys of revision 2 the key is 4 * 2 + 3 = 11, so it changes with the revision;
    // without any keys it is plain 3, as checked at the end.
    EXPECT_EQ(model->mapTools().mapColoringKey(), 4 * 2 + 3);
    EXPECT_EQ(model->mapTools().mapColoring(), MapColoring::growth);

    // The keys for the size mode; freeable uses the allocated ones.
    const auto count = model->scan().document()->scan.tree.count();
    // Every node gets the same key here, so the expected vector repeats one value per node: 1 for
    // allocated, 2 for logical.
    for (auto [mode, key] :
         {std::pair{SizeMode::allocated, 1}, std::pair{SizeMode::logical, 2}, std::pair{SizeMode::freeable, 1}}) {
        model->mapTools().setSizeMode(mode);
        auto input = model->mapTools().mapModel();
        ASSERT_TRUE(input.has_value());
        EXPECT_EQ(input->colors.keys, std::vector<std::uint8_t>(count, static_cast<std::uint8_t>(key)));
    }
    // Freeable has no entry of its own, which shows that mapModel() picked the allocated keys for
    // it.
    EXPECT_FALSE(model->mapTools().state().growthKeys.count(SizeMode::freeable));

    // A new document without a baseline: kind colours until then, key 3 once the keys are gone,
    // and the colouring falls back to kind, stored in the settings.
    fixture.baseline.reset();
    ModelFixture::install(*model, testing::homeDocument(3));
    // The keys of revision 2 are still stored at this point, but they don't fit the tree of
    // revision 3 and must not be served.
    EXPECT_FALSE(model->mapTools().currentGrowth(*model->scan().document()).has_value());
    EXPECT_EQ(model->mapTools().mapModel()->colors.keys, model->scan().document()->paint.kinds.keys);
    fixture.runAll();
    EXPECT_TRUE(model->mapTools().state().growthKeys.empty());
    EXPECT_EQ(model->mapTools().mapColoring(), MapColoring::kind);
    EXPECT_EQ(fixture.defaults().stringValue("mapColoring"), std::optional<std::string>("kind"));
    // Growth can be chosen again without a baseline; the key then carries no revision.
    model->mapTools().setMapColoring(MapColoring::growth);
    EXPECT_EQ(model->mapTools().mapColoringKey(), 3);
}

TEST(GrowthColours, AFailingBaselineStoresNothing) {
    ModelFixture fixture;
    auto environment = fixture.environment();
    // The exception is thrown inside the growth task and must not escape from it, or running the
    // queues would end the test.
    environment.loadGrowthBaseline = [](const node_model::NodeTable&, support::Date) -> std::optional<GrowthBaseline> {
        throw std::runtime_error("unreadable");
    };
    // Built by hand, because the changed environment has to be passed to the constructor.
    AppModel model(SnapshotStore{fixture.folder.path() + "/Scans"}, fixture.defaults(), std::nullopt, environment);
    ModelFixture::install(model, testing::homeDocument(1));
    fixture.runAll();
    EXPECT_FALSE(model.mapTools().state().growthRevision.has_value());
    ModelFixture::install(model, testing::homeDocument(2));  // the next task still runs
    fixture.runAll();
    EXPECT_EQ(model.mapTools().state().optionsRevision, 2);
}

TEST(MapTools, EveryScanEditRebuildsTheToolsForTheNewTree) {
    // Each way the scan is edited in place (the npm cache leaves the tree); the lit pip cache must be
    // marked in the new tree, with options, marks and growth of the new revision.
    using Edit = std::function<void(AppModel&)>;
    const std::string npm = "/home/bob/.npm";
    // Finds the folder in the document it is given, as node ids hold only for one tree. The folder
    // must exist there, since the lookup is dereferenced unchecked.
    auto removeNpm = [npm](const ScanDocument& document) {
        node_model::NodeRelocations relocations;
        relocations[*document.scan.tree.nodeAtPath(npm)] = node_model::NodeRelocation::remove();
        return relocations;
    };
    // Reports the folder as trashed to a place outside /home/bob, so it leaves the scanned tree
    // instead of moving within it.
    auto movedReport = [npm] {
        cleanup::CleanupReport report;
        report.runID = "run";
        report.trashed = {cleanup::TrashedItem{npm, "~/.npm", "/elsewhere/Trash/files/.npm", "npm", 1, 1, std::nullopt,
                                               std::nullopt}};
        report.moved = {{NodeID::root, "/elsewhere/Trash/files/.npm"}};
        return report;
    };
    // The lambdas take AppCore& although Edit passes an AppModel&, so an AppModel must convert to
    // it. They capture the helpers above by reference and must not outlive them.
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"a cleanup run's moves", [&](AppCore& model) { model.scan().relocateMovedItems(movedReport(), {}); }},
        {"a put back or an emptied Trash (the edit gate)", [&](AppCore& model) { model.scan().editScan(removeNpm); }},
        {"relocations applied directly",
         [&](AppCore& model) { model.scan().applyRelocations(removeNpm(*model.scan().document())); }},
        {"an item-sheet move",
         [&](AppCore& model) {
             model.itemSheet().finishItemSheetMove(movedReport(), {}, ".npm", "sheet",
                                                   model.scan().document()->revision);
         }},
        {"a folder rescan", [&](AppCore& model) { model.scan().rescanFolder(NodeID::root); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        // A new fixture and model for every edit, so each one starts with the npm folder still in
        // the tree.
        ModelFixture fixture;
        fixture.baseline = GrowthBaseline{"/home/bob", support::Date{}, {}, {}};
        auto environment = fixture.environment();
        // Stands in for reading the disk: the rescan returns the same scan without the npm folder,
        // together with the map from old to new node ids.
        environment.scan.rescanScannedFolder = [removeNpm](const node_model::DiskScan& scan, NodeID,
                                                           const scanner::ScanOptions&, std::stop_token)
            -> support::Result<std::pair<node_model::DiskScan, node_model::NodeIDMap>, scanner::ScanError> {
            return scan.applyingRelocations(
                {{*scan.tree.nodeAtPath("/home/bob/.npm"), node_model::NodeRelocation::remove()}});
        };
        AppModel model(SnapshotStore{fixture.folder.path() + "/Scans"}, fixture.defaults(), std::nullopt, environment);
        // The revision comes from the model, not a fixed number, because the edit below makes the
        // model number a document itself.
        model.installDocument(testing::homeDocument(model.nextRevision()), true);
        fixture.runAll();
        const auto pip = pipGroup(model);
        model.mapTools().toggleHighlight(pip);
        fixture.runAll();
        // Read before the edit, which replaces the document; the new revision and token are
        // compared with these.
        const auto before = model.scan().document();
        ASSERT_TRUE(model.mapTools().state().emphasis);
        const auto tokenBefore = model.mapTools().state().emphasis->revision;

        edit(model);
        // Lets edits that finish through the queues complete, along with the rebuild of options,
        // marks and growth.
        fixture.runAll();
        const auto& document = *model.scan().document();
        ASSERT_NE(document.revision, before->revision);
        // Proves that the edit took effect; without this the checks below would say nothing about
        // a changed tree.
        ASSERT_FALSE(document.scan.tree.nodeAtPath(npm));
        const auto& tools = model.mapTools().state();
        EXPECT_EQ(tools.optionsRevision, document.revision);
        EXPECT_FALSE(model.mapTools().highlightOptions().empty());
        EXPECT_EQ(tools.active, HighlightSet{pip});
        EXPECT_FALSE(model.mapTools().highlightedItems().empty());
        ASSERT_TRUE(tools.emphasis);
        EXPECT_GT(tools.emphasis->revision, tokenBefore);
        // There is one key per node. If the edit takes 3 nodes out of 20, 17 keys are expected, so
        // marks kept from the old tree would show up here.
        EXPECT_EQ(tools.emphasis->keys.size(), document.scan.tree.count());
        // The node is looked up again, as its id may have changed with the tree.
        EXPECT_TRUE(tools.emphasis->isEmphasized(nodeAt(model, ".cache/pip")));
        EXPECT_EQ(tools.growthRevision, document.revision);
    }
}

TEST(Search, OneSearchAfterThePauseAndHitsOfTheCurrentDocumentOnly) {
    ModelFixture fixture;
    auto model = fixture.model();
    ModelFixture::install(*model, testing::homeDocument(1));
    fixture.runAll();

    // Three keystrokes within 0.2 s: one search, of the last text.
    model->mapTools().setSearchText("r");
    // The clock moves 0.05 + 0.05 = 0.1 s between the first and the last text, so no pause has run
    // out before the next text replaces the one waiting.
    fixture.clock->advance(0.05);
    model->mapTools().setSearchText("re");
    fixture.clock->advance(0.05);
    model->mapTools().setSearchText("report");
    // Already true during the pause, before any search has started.
    EXPECT_TRUE(model->mapTools().isSearching());
    fixture.runAll();
    EXPECT_EQ(fixture.searches, 1);
    EXPECT_FALSE(model->mapTools().isSearching());
    ASSERT_FALSE(model->mapTools().currentSearchResults().empty());
    const auto hit = model->mapTools().currentSearchResults().front();
    EXPECT_EQ(hit.node, nodeAt(*model, "Documents/report.pdf"));
    EXPECT_EQ(hit.revision, 1);

    // After a swap the hits are not served and a click on an old one selects nothing.
    model->scan().setDocument(testing::homeDocument(2));
    EXPECT_TRUE(model->mapTools().currentSearchResults().empty());
    // The hit still carries revision 1. Its node id could mean another node in the new tree, so it
    // is refused by revision.
    model->mapTools().selectSearchResult(hit);
    EXPECT_FALSE(model->mapTools().selection().has_value());

    // Spaces and line breaks clear at once, without a task.
    model->mapTools().setSearchText(" \n\t");
    // Checks the stored hits, since currentSearchResults() was already empty after the swap.
    EXPECT_TRUE(model->mapTools().searchResults().empty());
    EXPECT_FALSE(model->mapTools().isSearching());
    EXPECT_EQ(fixture.background->pendingCount(), 0u);
}

TEST(BreakdownTables, ServedOnlyWhenBuiltForTheCurrentDocument) {
    ModelFixture fixture;
    auto model = fixture.model();
    model->scan().setDocument(testing::homeDocument(1));
    // Setting the document builds no tables by itself here; the build is asked for separately and
    // delivered by the queues.
    model->rebuildTables();
    EXPECT_FALSE(model->breakdownTable(SidebarItem::systemData).has_value());
    fixture.runAll();
    ASSERT_TRUE(model->breakdownTable(SidebarItem::systemData).has_value());
    // Being built for the current document isn't enough: a section without a table still yields
    // nothing.
    EXPECT_FALSE(model->breakdownTable(SidebarItem::appleData).has_value());

    // A new document: absent until its own build; a build that ends after a swap stores nothing.
    model->scan().setDocument(testing::homeDocument(2));
    EXPECT_FALSE(model->breakdownTable(SidebarItem::systemData).has_value());
    model->rebuildTables();
    fixture.background->runAll();
    model->scan().setDocument(testing::homeDocument(3));
    fixture.main->runAll();
    // The build for revision 2 came after the swap to 3 and was dropped, so the stored table is
    // still that of revision 1, though the getter wouldn't serve it.
    EXPECT_EQ(model->scan().tables().at(SidebarItem::systemData).revision, 1);
    model->scan().setDocument(nullptr);
    // Without a document the tables are cleared within the call, with no queue run.
    model->rebuildTables();
    EXPECT_TRUE(model->scan().tables().empty());
}

}  // namespace
}  // namespace app
