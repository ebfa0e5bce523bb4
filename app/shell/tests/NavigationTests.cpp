/*
 * Drives an AppModel through a scanned folder tree and checks which tree and colours the map
 * receives, how selection and map focus affect one another, and what a node's menu, reveal, copy
 * and preview do. The model tests install a document before they look up nodes by path, because a
 * node id has meaning only within one document's tree. The fixture's revealed and copied lists
 * record what reached the file manager and the clipboard. Two tests edit the environment before
 * building the model, to capture a callback or to take services away. Steps within a test share
 * one model, so later expectations depend on the state earlier ones left.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/item-sheet/ItemSheetFeature.h"
#include "app/testing/ModelFixture.h"

namespace app {
namespace {

using testing::ModelFixture;
using testing::nodeAt;
using visualizer::MapInput;

TEST(Navigation, MapModelWhileScanningAndIdle) {
    ModelFixture fixture;
    auto model = fixture.model();
    EXPECT_FALSE(model->mapTools().mapModel().has_value());  // idle, no document

    // Scanning: no live tree yet gives no map; the live tree is drawn from its root with key 0.
    model->scan().setActivity(Activity::scanning);
    // The third field is the live tree; while it is null there is nothing to draw, even though a
    // scan is running. The 7 returns as the first part of the map's key below.
    model->scan().setLive(LiveScan{"/home/bob", std::nullopt, nullptr, 7, std::nullopt, nullptr});
    EXPECT_FALSE(model->mapTools().mapModel().has_value());
    auto live = std::make_shared<const node_model::NodeTable>(rules::testing::buildTree("/home/bob", {}));
    model->scan().setLive(LiveScan{"/home/bob", std::nullopt, live, 7, std::nullopt, nullptr});
    // A document, a focus and a colouring are set in mid-scan to show that the live map ignores
    // them: its key keeps 7 rather than the document's 3, the root rather than node 2, and colour
    // number 0 rather than 2.
    ModelFixture::install(*model, testing::homeDocument(3));
    model->mapTools().setMapFocus(NodeID(2));
    model->mapTools().setMapColoring(MapColoring::safety);
    auto scanning = model->mapTools().mapModel();
    ASSERT_TRUE(scanning.has_value());
    // Compares pointers, so the map must share the live tree itself, not an equal copy.
    EXPECT_EQ(scanning->tree, live);
    EXPECT_TRUE(scanning->colors.keys.empty());
    EXPECT_EQ(scanning->key,
              (MapInput::Key{7, NodeID::root, visualizer::MapStyle::treemap, node_model::SizeMode::allocated, 0}));

    // Idle: the document's tree from the focus, the colours of the colouring.
    model->scan().setActivity(Activity::idle);
    // Bound by reference, because the cases below point into this document's colours and the tree
    // is compared by address. The model has to keep the same document for the whole loop.
    const auto& document = *model->scan().document();
    struct Case {
        MapColoring coloring;
        const visualizer::NodeColorKeys* colors;
        std::int64_t key;
    };
    // Kind and growth both expect the colours in paint.kinds, yet their numbers, 0 and 3, give
    // them different keys.
    for (const auto& c :
         {Case{MapColoring::kind, &document.paint.kinds, 0}, Case{MapColoring::category, &document.index.colors, 1},
          Case{MapColoring::safety, &document.paint.safety, 2}, Case{MapColoring::growth, &document.paint.kinds, 3}}) {
        model->mapTools().setMapColoring(c.coloring);
        auto input = model->mapTools().mapModel();
        ASSERT_TRUE(input.has_value());
        EXPECT_EQ(input->tree.get(), &document.scan.tree);
        EXPECT_EQ(input->colors.keys, c.colors->keys) << toString(c.coloring);
        // The root is node 2, the focus stored during the scan: it was kept then and takes effect
        // once the model is idle. The leading 3 is the number passed to homeDocument.
        EXPECT_EQ(input->key,
                  (MapInput::Key{3, NodeID(2), visualizer::MapStyle::treemap, node_model::SizeMode::allocated, c.key}));
    }
    // A stored focus outside the document is the root.
    model->mapTools().setMapFocus(NodeID(100000));
    // The map's root and the focus path must fall back together, or the path would describe a
    // folder other than the one drawn.
    EXPECT_EQ(model->mapTools().mapModel()->key.root, NodeID::root);
    EXPECT_EQ(model->mapTools().focusPath(), std::vector<NodeID>{NodeID::root});
}

TEST(Navigation, SelectAndFocus) {
    ModelFixture fixture;
    auto model = fixture.model();
    ModelFixture::install(*model, testing::homeDocument(1));
    const NodeID proj = nodeAt(*model, "proj");
    const NodeID modules = nodeAt(*model, "proj/node_modules");
    const NodeID index = nodeAt(*model, "proj/node_modules/x/index.js");
    const NodeID docs = nodeAt(*model, "Documents");
    const NodeID report = nodeAt(*model, "Documents/report.pdf");

    // Inside the focused folder the focus stays; outside it moves to the node's parent.
    model->mapTools().select(index);
    // The focus is the root, which contains this file three folders down, so the selection leaves
    // it alone instead of jumping to the file's parent, x.
    EXPECT_EQ(model->mapTools().selection(), index);
    EXPECT_EQ(model->mapTools().mapFocus(), NodeID::root);
    model->mapTools().focusFolder(modules);
    EXPECT_EQ(model->mapTools().mapFocus(), modules);
    EXPECT_EQ(model->mapTools().selection(), modules);
    // The path runs from the root down to the focus, both ends included.
    EXPECT_EQ(model->mapTools().focusPath(), (std::vector<NodeID>{NodeID::root, proj, modules}));
    // The report lies outside node_modules, so the focus moves to Documents, the folder that holds
    // it.
    model->mapTools().select(report);
    EXPECT_EQ(model->mapTools().mapFocus(), docs);
    // The root has no parent to move to, so it becomes the focus itself.
    model->mapTools().select(NodeID::root);
    EXPECT_EQ(model->mapTools().mapFocus(), NodeID::root);

    // Ids beyond the tree, files and no node.
    const auto count = static_cast<std::uint32_t>(model->scan().document()->scan.tree.count());
    // An id equal to the node count is the first one past the tree, the boundary case. It is
    // ignored and the earlier selection stays; only nullopt clears it.
    model->mapTools().select(NodeID(count));
    EXPECT_EQ(model->mapTools().selection(), NodeID::root);
    // A file cannot be the map's root, so the request changes nothing.
    model->mapTools().focusFolder(report);
    EXPECT_EQ(model->mapTools().mapFocus(), NodeID::root);
    model->mapTools().focusFolder(NodeID(count + 5));
    EXPECT_EQ(model->mapTools().mapFocus(), NodeID::root);
    // The spy counts signals from its construction on, so the focus changes above are left out and
    // the zero belongs to clearing the selection alone.
    QSignalSpy focusChanges(&model->mapTools(), &MapToolsFeature::mapFocusChanged);
    model->mapTools().select(std::nullopt);
    EXPECT_FALSE(model->mapTools().selection().has_value());
    EXPECT_EQ(focusChanges.count(), 0);

    // Zooming out selects the folder left; at the root nothing happens.
    model->mapTools().focusFolder(modules);
    EXPECT_TRUE(model->mapTools().canFocusParent());
    model->mapTools().focusParent();
    EXPECT_EQ(model->mapTools().mapFocus(), proj);
    EXPECT_EQ(model->mapTools().selection(), modules);
    // Takes the same single step as focusParent: from proj to the root, with proj selected.
    model->mapTools().zoomOut();
    EXPECT_EQ(model->mapTools().mapFocus(), NodeID::root);
    EXPECT_EQ(model->mapTools().selection(), proj);
    EXPECT_FALSE(model->mapTools().canFocusParent());
    // With no parent to go to, the selection is left alone too: proj stays selected and is not
    // replaced by the root.
    model->mapTools().focusParent();
    EXPECT_EQ(model->mapTools().selection(), proj);

    // Enabling.
    EXPECT_TRUE(model->mapTools().canFocusSelection());
    model->mapTools().select(report);
    EXPECT_FALSE(model->mapTools().canFocusSelection());  // a file
    model->mapTools().focusFolder(docs);
    EXPECT_FALSE(model->mapTools().canFocusSelection());  // already the focus
    // Selecting proj from Documents moves the focus to the root, leaving a selected folder that is
    // not the focus. That was enough to enable focusing it above, so the refusal below comes from
    // the scan.
    model->mapTools().select(proj);
    model->scan().setActivity(Activity::scanning);
    EXPECT_FALSE(model->mapTools().canFocusSelection());
    EXPECT_FALSE(model->mapTools().canFocusParent());
}

// File names are bytes, not text. A lone E9 is not valid UTF-8, so converting the name to text and
// back would lose it; the percent-encoded URL carries it as %E9.
TEST(Navigation, NodeActionsUseTheFileSystemsBytes) {
    ModelFixture fixture;
    auto model = fixture.model();
    ModelFixture::install(*model, testing::homeDocument(1));
    const NodeID latin1 = nodeAt(*model, "Documents/caf\xE9.txt");
    const NodeID docs = nodeAt(*model, "Documents");
    const NodeID cloud = nodeAt(*model, "Documents/cloud.key");

    model->revealInFileManager(latin1);
    model->revealInFileManager(docs);
    // The folder's URL ends in a slash, the file's does not.
    EXPECT_EQ(fixture.revealed,
              (std::vector<std::string>{"file:///home/bob/Documents/caf%E9.txt", "file:///home/bob/Documents/"}));
    model->copyPath(docs);
    model->copyPath(latin1);
    // A path that is valid UTF-8 is copied plainly; the one with the stray byte is copied as its
    // file URL, which keeps that byte.
    EXPECT_EQ(fixture.copied,
              (std::vector<std::string>{"/home/bob/Documents", "file:///home/bob/Documents/caf%E9.txt"}));

    // Preview: a fresh request every time, none for a dataless file.
    model->mapTools().quickLook(latin1);
    ASSERT_TRUE(model->mapTools().quickLookRequest().has_value());
    const auto first = *model->mapTools().quickLookRequest();
    EXPECT_EQ(first.url, "file:///home/bob/Documents/caf%E9.txt");
    model->mapTools().quickLook(latin1);
    // The URL is the same both times, so only a new id lets a second request for one file be told
    // from the first.
    EXPECT_NE(model->mapTools().quickLookRequest()->id, first.id);
    const auto before = model->mapTools().quickLookRequest();
    model->mapTools().quickLook(cloud);
    // The refused request leaves the previous one in place instead of clearing it. Revealing the
    // same file still works, as the third entry below shows.
    EXPECT_EQ(model->mapTools().quickLookRequest(), before);
    model->revealInFileManager(cloud);
    EXPECT_EQ(fixture.revealed.size(), 3u);

    // Outside the tree, or a seam that throws: nothing happens.
    model->revealInFileManager(NodeID(1u << 30));
    model->copyPath(NodeID(1u << 30));
    // From here the seams throw. The exception must not leave the model's method, and the counts
    // stay at the three reveals and two copies made before.
    fixture.seamsThrow = true;
    model->revealInFileManager(docs);
    EXPECT_EQ(fixture.revealed.size(), 3u);
    EXPECT_EQ(fixture.copied.size(), 2u);
}

TEST(Navigation, ARevealNothingCouldShowIsShownAsAnAlert) {
    ModelFixture fixture;
    auto environment = fixture.environment();
    std::function<void(const std::string&)> failed;
    // The model hands over its callback while it is being constructed. Keeping it lets the test
    // report a failed reveal whenever it likes.
    environment.watchRevealFailures = [&](std::function<void(const std::string&)> watcher) {
        failed = std::move(watcher);
    };
    auto model = std::make_unique<AppModel>(SnapshotStore{fixture.folder.path() + "/Scans"}, fixture.defaults(),
                                            std::nullopt, environment);
    ASSERT_TRUE(failed);
    EXPECT_FALSE(model->alert());
    failed("file:///home/bob/Documents/caf%E9.txt");
    ASSERT_TRUE(model->alert());
    // The URL is decoded and split into a name and its folder. Byte E9 cannot be shown as text, so
    // it appears as the replacement character U+FFFD.
    EXPECT_EQ(*model->alert(), (AppAlert{"Couldn't Show in Files",
                                         "No file manager could show \u201Ccaf\uFFFD.txt\u201D. It is in the folder "
                                         "/home/bob/Documents."}));
    // A watcher that outlives the model does nothing.
    model.reset();
    // The callback is still held here after the model's destruction, so it must notice that the
    // model is gone. Passing means returning without touching it.
    failed("file:///home/bob/a");
}

// Encoding works byte by byte: the two bytes of a UTF-8 é become %C3%A9, and invalid bytes pass
// the same way. A folder gains a final slash unless it already ends in one, so "/" gives three
// slashes and not four.
TEST(Navigation, FileURLsPercentEncodeBytes) {
    const std::vector<std::tuple<std::string, bool, std::string>> cases = {
        {"/", true, "file:///"},
        {"/a b/c#d?e%", false, "file:///a%20b/c%23d%3Fe%25"},
        {"/caf\xC3\xA9", true, "file:///caf%C3%A9/"},
        {"/x\xFF\xFEy", false, "file:///x%FF%FEy"},
        {"/A-Z_a.z~0", false, "file:///A-Z_a.z~0"},
    };
    for (const auto& [path, folder, url] : cases) EXPECT_EQ(fileURL(path, folder), url) << path;
}

TEST(Navigation, ContextMenuRowsPerNode) {
    ModelFixture fixture;
    auto model = fixture.model();
    ModelFixture::install(*model, testing::homeDocument(1));
    fixture.runAll();
    const NodeID pip = nodeAt(*model, ".cache/pip");
    const auto pipItem = model->scan().removableMatch(pip);
    ASSERT_TRUE(pipItem.has_value()) << "the pip cache is removable";
    const NodeID report = nodeAt(*model, "Documents/report.pdf");
    const NodeID docs = nodeAt(*model, "Documents");
    using Titles = std::vector<std::string>;
    // A "-" stands for a separator. The root's menu has no details row, and a file's has neither
    // Show in Map nor Rescan This Folder.
    const Titles root = {"Show in Files", "Preview", "Rescan This Folder", "-", "Copy Path"};
    const Titles file = {"Show Details\u2026", "-", "Show in Files", "Preview", "-", "Copy Path"};
    const Titles folder = {"Show Details\u2026", "-", "Show in Files", "Preview", "Show in Map",
                           "Rescan This Folder", "-", "Copy Path"};
    const Titles removable = {"Show Details\u2026", "-", "Show in Files", "Preview", "Show in Map",
                              "Rescan This Folder", "-", "Copy Path",     "-",       "Move to Trash\u2026",
                              "Add to Cleanup Tray"};
    EXPECT_EQ(model->contextMenu(NodeID::root).titles(), root);
    EXPECT_EQ(model->contextMenu(report).titles(), file);
    EXPECT_EQ(model->contextMenu(docs).titles(), folder);
    EXPECT_EQ(model->contextMenu(pip).titles(), removable);
    model->mapTools().focusFolder(docs);
    auto focused = folder;
    // Index 4 is Show in Map, which goes once the folder is already the map's focus.
    focused.erase(focused.begin() + 4);
    EXPECT_EQ(model->contextMenu(docs).titles(), focused);
    EXPECT_TRUE(model->contextMenu(NodeID(1u << 30)).rows.empty());

    // The actions run their operations; the tray row's title follows the tray.
    auto menu = model->contextMenu(pip);
    // Runs the first row with the title. A missing title fails the test, since otherwise a step
    // that did nothing could pass unnoticed.
    auto run = [&](const MenuSpec& spec, const std::string& title) {
        for (const auto& row : spec.rows)
            if (row.title == title) return row.run();
        ADD_FAILURE() << "no row " << title;
    };
    run(menu, "Add to Cleanup Tray");
    EXPECT_TRUE(model->mapTools().isInTray(pip));
    // Titles are fixed when a menu is built, so a fresh menu is needed to see the changed one.
    EXPECT_EQ(model->contextMenu(pip).titles().back(), "Remove from Cleanup Tray");
    run(menu, "Show Details\u2026");
    EXPECT_EQ(model->itemSheet().itemSheetNode(), pip);
    model->itemSheet().setSheet(std::nullopt);
    run(menu, "Rescan This Folder");
    EXPECT_TRUE(model->scan().isUpdatingScan());
    fixture.runAll();  // the fixture scans nothing: the rescan ends
    EXPECT_FALSE(model->scan().isUpdatingScan());
    model->setAlert(std::nullopt);
    run(menu, "Move to Trash\u2026");
    // The row trashes nothing by itself: it leads to a review holding the pip item, which is there
    // once the queued work has run.
    fixture.runAll();
    EXPECT_EQ(testing::reviewedItems(*model), std::vector<std::int64_t>{*pipItem});
    model->cleanup().setReview(std::nullopt);
    run(menu, "Show in Map");
    EXPECT_EQ(model->mapTools().mapFocus(), pip);

    // A menu built before a new document does nothing; so does one whose model is gone.
    auto stale = model->contextMenu(report);
    // Node ids from the first document could name other nodes in the second, so rows of both older
    // menus must do nothing.
    ModelFixture::install(*model, testing::homeDocument(2));
    run(stale, "Copy Path");
    run(menu, "Show Details\u2026");
    EXPECT_FALSE(model->itemSheet().sheet());
    EXPECT_TRUE(fixture.copied.empty());
    auto orphan = model->contextMenu(report);
    model.reset();
    run(orphan, "Copy Path");
    EXPECT_TRUE(fixture.copied.empty());
}

TEST(Navigation, MenuLeavesOutRowsOfAbsentServices) {
    ModelFixture fixture;
    auto environment = fixture.environment();
    // An empty function means the service is absent. Its row is left out, and the separator that
    // set Copy Path apart goes with it, so no two separators meet.
    environment.revealInFileManager = nullptr;
    environment.copyToClipboard = nullptr;
    AppModel model(SnapshotStore{fixture.folder.path() + "/Scans"}, fixture.defaults(), std::nullopt, environment);
    ModelFixture::install(model, testing::homeDocument(1));
    const NodeID pip = nodeAt(model, ".cache/pip");
    EXPECT_EQ(model.contextMenu(pip).titles(),
              (std::vector<std::string>{"Show Details\u2026", "-", "Preview", "Show in Map", "Rescan This Folder", "-",
                                        "Move to Trash\u2026", "Add to Cleanup Tray"}));
}

TEST(Navigation, MenuOffersCleanupOnlyForWhatTheRulesRemove) {
    ModelFixture fixture;
    auto model = fixture.model();
    ModelFixture::install(*model, testing::homeDocument(1, testing::unofferedEntries()));
    // What each place's menu offers after Copy Path: the rules' own answer.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {".cache/pip", {"Copy Path", "-", "Move to Trash\u2026", "Add to Cleanup Tray"}},
        {"proj/node_modules", {"Copy Path", "-", "Move to Trash\u2026", "Add to Cleanup Tray"}},
        {"Documents", {"Copy Path"}},                   // no rule explains it
        {".ollama/models", {"Copy Path"}},              // explained, removed with ollama rm
        {"OneDrive/site/node_modules", {"Copy Path"}},  // removable kind, in a place never removed
    };
    for (const auto& [path, tail] : cases) {
        const auto node = nodeAt(*model, path);
        auto titles = model->contextMenu(node).titles();
        const auto copy = std::find(titles.begin(), titles.end(), "Copy Path");
        // Only the part from Copy Path on is compared. If that row were missing, the range would
        // be empty and fail the comparison.
        EXPECT_EQ(std::vector<std::string>(copy, titles.end()), tail) << path;
        // Ties the menu to the rules: a tail of four entries needs a match, a tail of Copy Path
        // alone needs none.
        EXPECT_EQ(model->scan().removableMatch(node).has_value(), tail.size() > 1) << path;
    }
    // A scan in progress offers none.
    model->scan().setActivity(Activity::scanning);
    // The same folder was removable in the loop above; only the activity has changed.
    EXPECT_FALSE(model->scan().removableMatch(nodeAt(*model, ".cache/pip")));
}

}  // namespace
}  // namespace app
