/*
 * Runs DiskMapController against a fake host, from new input and bounds through layout to mouse,
 * keys, menus, accessibility and colours. When the controller needs a layout it queues a
 * LayoutRequest in the host; the test computes it with computeLayout and hands it back through
 * finishLayout. Until that happens isCurrent() is false and the map refuses to act. The fixture
 * does this once for a 400 by 300 map of six nodes, so each of its tests starts with a current
 * layout and an empty queue. User actions come back through callbacks, which the recorder turns
 * into strings that keep their order.
 */
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "visualizer/DiskMapController.h"
#include "visualizer/tests/MapFixtures.h"

namespace visualizer {
namespace {

using node_model::NodeID;
using testing::Row;

/// Records what the controller asks of its view; layout tasks wait until the test runs them.
struct FakeHost : DiskMapHost {
    // Requests stay here in order of arrival. A cancel is only counted and removes nothing, so a
    // test can still finish a request that a newer one has replaced.
    std::deque<LayoutRequest> pending;
    int cancels = 0;
    int redraws = 0;
    std::vector<Rect> dirty;
    std::optional<std::string> toolTip;
    int clickReportsScheduled = 0;
    int clickReportsCancelled = 0;
    int beeps = 0;
    bool reduce = false;
    int fades = 0;
    int layoutChanged = 0;
    int selectedChanged = 0;
    std::vector<std::pair<NodeID, Point>> menus;
    // The answer popUpMenu() gives. The attempt is recorded in menus even when this is false.
    bool menuAvailable = true;

    void cancelLayoutTask() override { ++cancels; }
    void startLayoutTask(LayoutRequest request) override { pending.push_back(std::move(request)); }
    void redrawAll() override { ++redraws; }
    void redrawRect(Rect r) override { dirty.push_back(r); }
    void setToolTip(std::optional<std::string> text) override { toolTip = std::move(text); }
    void scheduleClickReport() override { ++clickReportsScheduled; }
    void cancelClickReport() override { ++clickReportsCancelled; }
    void beep() override { ++beeps; }
    bool reduceMotion() const override { return reduce; }
    void fadeTransition() override { ++fades; }
    void postLayoutChanged() override { ++layoutChanged; }
    void postSelectedChildrenChanged() override { ++selectedChanged; }
    bool popUpMenu(NodeID node, Point at) override {
        menus.emplace_back(node, at);
        return menuAvailable;
    }

    /// Runs the oldest pending task to completion and hands its result back, as the view does.
    void runOne(DiskMapController& c, bool cancelled = false) {
        // Needs at least one pending request. It is moved out and popped before finishLayout(), so
        // anything the controller queues from inside that call lands in a consistent queue.
        LayoutRequest r = std::move(pending.front());
        pending.pop_front();
        c.finishLayout(r.generation, cancelled, computeLayout(r), r.input, r.animated);
    }
};

/// root(0): a(1) folder [x(4) 400, y(5) 300], b(2) file 200, c(3) file 100
std::shared_ptr<const node_model::NodeTable> sampleTree() {
    // Each row gives its parent's row number, -1 for the root, then name, folder flag and size.
    // The row number is also the NodeID used in the tests. Folder a holds 400 + 300 = 700 of the
    // 1000 bytes.
    return testing::buildTree({{-1, "/root", true, 0},
                               {0, "a", true, 0},
                               {0, "b", false, 200},
                               {0, "c", false, 100},
                               {1, "x", false, 400},
                               {1, "y", false, 300}});
}

struct Recorder {
    std::vector<std::string> events;
    // The callbacks keep a pointer to this recorder, so it must stay at its address for as long as
    // the controller may call them.
    void attach(DiskMapController& c) {
        c.onSelect = [this](NodeID n) { events.push_back("select " + std::to_string(n.value)); };
        c.onClick = [this](NodeID n) { events.push_back("click " + std::to_string(n.value)); };
        c.onOpen = [this](NodeID n) { events.push_back("open " + std::to_string(n.value)); };
        c.onZoomOut = [this] { events.push_back("zoom out"); };
        c.onQuickLook = [this](NodeID n) { events.push_back("quick look " + std::to_string(n.value)); };
    }
};

class DiskMapControllerTest : public ::testing::Test {
protected:
    // Bounds come before input, so only the input queues a layout and one runOne() empties the
    // queue.
    void SetUp() override {
        recorder.attach(controller);
        controller.setBounds(Rect{0, 0, 400, 300});
        controller.setInput(testing::makeInput(tree));
        host.runOne(controller);
        ASSERT_TRUE(controller.isCurrent());
    }
    /// A point inside the cell of a node.
    Point centerOf(NodeID node) {
        // The node must have a cell in the layout shown, since the index is dereferenced
        // unchecked. In an open folder the centre may lie over a child, so tests that aim at the
        // folder itself use its header.
        const auto index = controller.layoutResult()->indexOf(node);
        const Rect r = controller.layoutResult()->outlineRect(*index);
        return Point{r.midX(), r.midY()};
    }

    std::shared_ptr<const node_model::NodeTable> tree = sampleTree();
    // Members are built in declaration order, so the host has to come before the controller that
    // is constructed from it.
    FakeHost host;
    DiskMapController controller{host};
    Recorder recorder;
};

TEST_F(DiskMapControllerTest, FirstInputIsAnimatedAndOnlyKeyChangesRelayout) {
    EXPECT_EQ(host.fades, 1);
    EXPECT_EQ(host.layoutChanged, 1);
    // The root counts as a cell too: root, a, b, c, x and y.
    EXPECT_EQ(controller.layoutResult()->count(), 6);
    const auto generation = controller.generation();
    controller.setInput(testing::makeInput(sampleTree()));  // same key, other tree: ignored
    EXPECT_EQ(controller.generation(), generation);
    EXPECT_TRUE(host.pending.empty());

    // A colouring change still needs a layout pass, as isCurrent() turning false shows. Installing
    // it neither fades nor notifies accessibility, so both counters stay at 1.
    MapInput coloring = testing::makeInput(tree);
    coloring.key.coloring = 9;
    controller.setInput(coloring);
    EXPECT_FALSE(controller.isCurrent());
    host.runOne(controller);
    EXPECT_EQ(host.fades, 1) << "a colouring change alone is not animated";
    EXPECT_EQ(host.layoutChanged, 1);

    host.reduce = true;
    controller.setInput(testing::makeInput(tree, MapStyle::sunburst));
    host.runOne(controller);
    EXPECT_EQ(host.fades, 1) << "reduce motion skips the fade";
    EXPECT_EQ(host.layoutChanged, 2) << "but still tells accessibility";
    EXPECT_TRUE(controller.layoutResult()->sunburst());
}

TEST_F(DiskMapControllerTest, AScansNextLiveInputIsLaidOutFromTheLayoutShown) {
    // Builds the input of a running scan. Both vectors in the facts have one entry per table row,
    // and the revision makes the keys differ so that setInput() does not ignore the second call.
    auto live = [&](std::int64_t revision) {
        MapInput input = testing::makeInput(tree, MapStyle::treemap, revision);
        auto facts = std::make_shared<LiveMapFacts>();
        for (std::uint32_t k = 0; k < tree->count(); ++k) facts->sourceIds.push_back(k);
        facts->complete = {0, 1, 1, 1, 1, 1};  // the root is still being read
        input.live = std::move(facts);
        return input;
    };
    controller.setInput(live(2));
    ASSERT_EQ(host.pending.size(), 1u);
    EXPECT_FALSE(host.pending.front().previous) << "the document's layout is no scan's";
    host.runOne(controller);
    // This is a copy, because the next install replaces the layout the controller holds, and the
    // comparisons below need the old one.
    const auto shown = *controller.layoutResult()->treemap();
    EXPECT_EQ(shown.settled.size(), shown.cells.size());

    controller.setInput(live(3));
    ASSERT_EQ(host.pending.size(), 1u);
    const auto& request = host.pending.front();
    ASSERT_TRUE(request.previous && request.previous->treemap());
    EXPECT_EQ(request.previous->treemap()->cells, shown.cells);
    // The earlier layout travels with the facts it was made from, not with those of the new input.
    EXPECT_EQ(request.previousFacts, controller.layoutInput()->live);
    host.runOne(controller);
    // The finished folders stay where they were (the kept ones are listed first).
    auto byNode = [](const TreemapLayout& layout) {
        // Keyed by node because the order of cells may differ between the two layouts; only the
        // rectangles have to agree.
        std::map<std::uint32_t, Rect> rects;
        for (const auto& cell : layout.cells) rects[cell.node.value] = cell.rect;
        return rects;
    };
    EXPECT_EQ(byNode(*controller.layoutResult()->treemap()), byNode(shown));

    controller.setInput(testing::makeInput(tree, MapStyle::treemap, 4));
    EXPECT_FALSE(host.pending.front().previous) << "the finished scan's document is laid out afresh";
}

// A result is installed only if it carries the current generation and was not cancelled. Two
// requests are finished here, but the version rises by just one.
TEST_F(DiskMapControllerTest, OnlyTheNewestOfTwoRequestsInstalls) {
    const auto version = controller.layoutVersion();
    controller.setInput(testing::makeInput(tree, MapStyle::sunburst, 2));
    controller.setInput(testing::makeInput(tree, MapStyle::treemap, 3));
    ASSERT_EQ(host.pending.size(), 2u);
    host.runOne(controller);  // the first finishes anyway, even uncancelled: dropped
    EXPECT_EQ(controller.layoutVersion(), version);
    EXPECT_EQ(controller.layoutInput()->key.revision, 1);
    host.runOne(controller);
    EXPECT_EQ(controller.layoutVersion(), version + 1);
    EXPECT_EQ(controller.layoutInput()->key.revision, 3);
    // A cancelled task of the current generation installs nothing either.
    controller.setBounds(Rect{0, 0, 200, 100});
    host.runOne(controller, true);
    // A result keeps the bounds it was computed for, so the old size shows that the cancelled
    // layout for 200 by 100 was dropped.
    EXPECT_EQ(controller.layoutResult()->bounds(), (Rect{0, 0, 400, 300}));
}

TEST_F(DiskMapControllerTest, ClearingTheInputOrShrinkingDropsTheLayout) {
    controller.mouseMoved(centerOf(NodeID(2)));
    ASSERT_TRUE(controller.hoverIndex());
    const auto version = controller.layoutVersion();
    // Half a unit of width is too little for a map. The layout is dropped at once, without waiting
    // for a task, and the hover and tooltip that pointed into it go too.
    controller.setBounds(Rect{0, 0, 0.5, 300});
    EXPECT_FALSE(controller.layoutResult());
    EXPECT_FALSE(controller.hoverIndex());
    EXPECT_FALSE(host.toolTip);
    // Dropping a layout also advances the version, so indices remembered from it can be recognised
    // as out of date.
    EXPECT_EQ(controller.layoutVersion(), version + 1);
    controller.setBounds(Rect{0, 0, 400, 300});
    host.runOne(controller);
    controller.setInput(std::nullopt);
    EXPECT_FALSE(controller.layoutResult());
    // Without an input there is nothing to lay out, so no request may be queued.
    EXPECT_TRUE(host.pending.empty());
}

// The first click selects immediately and leaves a report pending; a second click withdraws that
// report and opens the item instead. A third click adds nothing, so a triple click gives the same
// events as a double click.
TEST_F(DiskMapControllerTest, ClicksSelectAtOnceReportLaterAndOpenOnDoubleClick) {
    const Point onB = centerOf(NodeID(2));
    struct Case {
        const char* what;
        std::vector<int> clickCounts;
        Point at;
        std::vector<std::string> events;
        bool reportsPending;
    };
    const Case cases[] = {
        {"single", {1}, onB, {"select 2"}, true},
        {"double on a file", {1, 2}, onB, {"select 2", "quick look 2"}, false},
        {"triple", {1, 2, 3}, onB, {"select 2", "quick look 2"}, false},
        {"double on a file in a folder", {1, 2}, centerOf(NodeID(4)), {"select 4", "quick look 4"}, false},
    };
    for (const Case& c : cases) {
        recorder.events.clear();
        for (int count : c.clickCounts) controller.mouseDown(c.at, count);
        EXPECT_EQ(recorder.events, c.events) << c.what;
        EXPECT_EQ(controller.clickedNode().has_value(), c.reportsPending) << c.what;
        // Plays the delayed report that the host was asked to schedule. Only the single click on b
        // still has one pending, which is why the expected event can name node 2.
        controller.clickedOnce();
        if (c.reportsPending) {
            EXPECT_EQ(recorder.events.back(), "click 2") << c.what;
        }
    }
    // Opening the folder itself: double click in its header area selects the folder and opens it.
    recorder.events.clear();
    const auto folder = controller.layoutResult()->treemap()->cells[1];
    ASSERT_EQ(folder.node, NodeID(1));
    // An empty header would put the point below on no header area at all, so the clicks could hit
    // something other than the folder.
    ASSERT_FALSE(folder.headerRect.isEmpty());
    const Point header{folder.headerRect.midX(), folder.headerRect.midY()};
    controller.mouseDown(header, 1);
    controller.mouseDown(header, 2);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"select 1", "open 1"}));
}

// Two separate reasons to refuse an action: the map is not selectable, or its layout is not
// current. Hover tells them apart, as it survives the first but not the second.
TEST_F(DiskMapControllerTest, NothingActsOnAStaleLayoutOrWhenNotSelectable) {
    controller.mouseDown(centerOf(NodeID(2)), 1);
    ASSERT_TRUE(controller.clickedNode());
    controller.setSelectable(false);
    EXPECT_FALSE(controller.clickedNode()) << "a pending click is never reported";
    // Cleared once for both halves, so the empty check at the end covers every refused click, key
    // and menu from here on.
    recorder.events.clear();
    controller.mouseDown(centerOf(NodeID(2)), 1);
    EXPECT_FALSE(controller.keyDown(MapKey::escape, false));
    EXPECT_FALSE(controller.menuRequest(centerOf(NodeID(2))));
    controller.mouseMoved(centerOf(NodeID(2)));
    EXPECT_TRUE(controller.hoverIndex()) << "hover still works";
    controller.setSelectable(true);

    // A new input is being laid out: the old one is still drawn but nothing acts on it.
    controller.setInput(testing::makeInput(tree, MapStyle::treemap, 2));
    // The old layout is still installed, so this version matches. showMenu() therefore has to
    // refuse because the layout is stale, not because of a version mismatch.
    const auto version = controller.layoutVersion();
    controller.mouseDown(centerOf(NodeID(2)), 1);
    EXPECT_FALSE(controller.menuRequest(centerOf(NodeID(2))));
    EXPECT_FALSE(controller.keyDown(MapKey::down, false));
    EXPECT_FALSE(controller.showMenu(1, version));
    controller.mouseMoved(centerOf(NodeID(3)));
    EXPECT_FALSE(controller.hoverIndex());
    EXPECT_FALSE(host.toolTip);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(host.menus.empty());
}

TEST_F(DiskMapControllerTest, ClickOnTheRootAreaSelectsTheFocusWithoutAReport) {
    // The root's remainder area: none here, so use a point outside every child: the tree fills the
    // bounds, so switch to a sunburst and click outside the rings.
    controller.setInput(testing::makeInput(tree, MapStyle::sunburst));
    host.runOne(controller);
    recorder.events.clear();
    // A ring that fits into 400 by 300 has a radius of at most 150, while this point is about 249
    // from the centre. A click outside the cells counts as one on the focus, here the root.
    controller.mouseDown(Point{1, 1}, 1);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"select 0"}));
    EXPECT_FALSE(controller.clickedNode());
    // On the focus a double click zooms out, where on another folder it would open it.
    controller.mouseDown(Point{1, 1}, 2);
    EXPECT_EQ(recorder.events.back(), "zoom out");
}

TEST_F(DiskMapControllerTest, KeysMoveAmongDrawnCells) {
    // Sets the selection directly, so each row starts from its own node and does not depend on the
    // key pressed before it.
    auto select = [&](std::optional<NodeID> n) { controller.setSelectedNode(n); };
    struct Case {
        const char* what;
        std::optional<NodeID> selected;
        MapKey key;
        std::string event;  // empty: a beep
    };
    const Case cases[] = {
        {"nothing selected, any arrow", std::nullopt, MapKey::left, "select 1"},
        {"down into a folder", NodeID(1), MapKey::down, "select 4"},
        {"down on a file beeps", NodeID(2), MapKey::down, ""},
        {"up to the parent", NodeID(4), MapKey::up, "select 1"},
        {"up on the root beeps", NodeID(0), MapKey::up, ""},
        {"right to the next sibling", NodeID(1), MapKey::right, "select 2"},
        {"right on the last beeps", NodeID(3), MapKey::right, ""},
        {"left on the first beeps", NodeID(1), MapKey::left, ""},
        {"left", NodeID(5), MapKey::left, "select 4"},
    };
    for (const Case& c : cases) {
        select(c.selected);
        recorder.events.clear();
        const int beeps = host.beeps;
        // A move that leads nowhere still returns true: the key was handled and answered with a
        // beep. False is kept for keys that the controller passes on.
        EXPECT_TRUE(controller.keyDown(c.key, false)) << c.what;
        if (c.event.empty()) {
            EXPECT_EQ(host.beeps, beeps + 1) << c.what;
            EXPECT_TRUE(recorder.events.empty()) << c.what;
        } else {
            EXPECT_EQ(recorder.events, std::vector<std::string>{c.event}) << c.what;
        }
    }
    EXPECT_FALSE(controller.keyDown(MapKey::left, true)) << "command+arrow is passed on";
    EXPECT_FALSE(controller.keyDown(MapKey::other, false));
    select(NodeID(2));
    recorder.events.clear();
    EXPECT_TRUE(controller.keyDown(MapKey::returnKey, false));
    EXPECT_TRUE(controller.keyDown(MapKey::space, false));
    EXPECT_TRUE(controller.keyDown(MapKey::escape, false));
    // Return and space on a file show a quick look, but enter on the root zooms out, as escape did
    // with the file selected.
    select(NodeID(0));
    EXPECT_TRUE(controller.keyDown(MapKey::enter, false));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"quick look 2", "quick look 2", "zoom out", "zoom out"}));
}

TEST_F(DiskMapControllerTest, SelectionShowsTheNearestDrawnAncestor) {
    // Zoomed into "a": the root and its other children are above or beside the map.
    controller.setInput(testing::makeInput(tree, MapStyle::treemap, 1, NodeID(1)));
    host.runOne(controller);
    controller.setSelectedNode(NodeID(5));
    EXPECT_EQ(controller.selectionIndex(), controller.layoutResult()->indexOf(NodeID(5)));
    controller.setSelectedNode(NodeID(0));
    EXPECT_EQ(controller.selectionIndex(), std::nullopt);
    // b hangs directly under the root, which is not drawn here, so going up from it finds no cell
    // to mark.
    controller.setSelectedNode(NodeID(2));
    EXPECT_EQ(controller.selectionIndex(), std::nullopt);
    controller.setSelectedNode(NodeID(9999));  // outside the table
    EXPECT_EQ(controller.selectionIndex(), std::nullopt);
    // Each of the four changes is announced, even the last three, where the marked cell stays
    // none. Setting the same node again is not a change.
    EXPECT_EQ(host.selectedChanged, 4);
    controller.setSelectedNode(NodeID(9999));
    EXPECT_EQ(host.selectedChanged, 4);
}

TEST_F(DiskMapControllerTest, HoverTextAndResizeStretching) {
    controller.mouseMoved(centerOf(NodeID(2)));
    EXPECT_EQ(host.toolTip, "b, 200 bytes");
    // A custom describer replaces the default text of name and size. It is used for the next cell
    // the mouse enters.
    controller.describe = [](const MapHit& hit) { return "node " + std::to_string(hit.node.value); };
    controller.mouseMoved(centerOf(NodeID(3)));
    EXPECT_EQ(host.toolTip, "node 3");
    // Resized to twice the size: the old layout is stretched and hit tests follow it.
    const Point c = centerOf(NodeID(3));
    // No layout is run after this, so the one shown still measures 400 by 300. A hit test has to
    // scale the point by 400 / 800 before looking it up, which brings the doubled coordinates back
    // to c.
    controller.setBounds(Rect{0, 0, 800, 600});
    EXPECT_EQ(controller.hitTest(Point{c.x * 2, c.y * 2}), controller.layoutResult()->indexOf(NodeID(3)));
}

TEST_F(DiskMapControllerTest, MenusSelectFirstAndRefuseStaleVersions) {
    recorder.events.clear();
    // The item is selected before its node is returned, so a menu applies to what the map shows as
    // selected.
    EXPECT_EQ(controller.menuRequest(centerOf(NodeID(2))), NodeID(2));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"select 2"}));
    const auto index = *controller.layoutResult()->indexOf(NodeID(2));
    EXPECT_TRUE(controller.showMenu(index, controller.layoutVersion()));
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0].second, centerOf(NodeID(2)));
    // An index means something only together with the version it was taken from. An old version is
    // refused even if the index exists now, and 99 is refused because the layout has six cells.
    EXPECT_FALSE(controller.showMenu(index, controller.layoutVersion() - 1));
    EXPECT_FALSE(controller.showMenu(99, controller.layoutVersion()));
    host.menuAvailable = false;
    EXPECT_FALSE(controller.showMenu(index, controller.layoutVersion()));
}

TEST_F(DiskMapControllerTest, AccessibilityElementsAndTheirActions) {
    // The root has a cell but is not an element, which leaves five of the six.
    const auto indices = controller.accessibilityIndices();
    // depth 1: a, b, c; depth 2: x, y.
    ASSERT_EQ(indices.size(), 5u);
    EXPECT_EQ(controller.elementLabel(indices[1]), "b, 200 bytes");
    const auto version = controller.layoutVersion();
    recorder.events.clear();
    EXPECT_TRUE(controller.performPress(indices[1], version));
    // Folder a may be drawn open or closed, and the action must name the kind that fits. The
    // second call is made only if the first is refused.
    EXPECT_TRUE(controller.performElementAction(MapCellKind::closedFolder, NodeID(1), version) ||
                controller.performElementAction(MapCellKind::openFolder, NodeID(1), version));
    EXPECT_TRUE(controller.performElementAction(MapCellKind::file, NodeID(2), version));
    EXPECT_FALSE(controller.performElementAction(MapCellKind::smallerItems, NodeID(1), version));
    controller.setSelectedNode(NodeID(2));
    EXPECT_TRUE(controller.isElementSelected(indices[1], version));
    EXPECT_EQ(controller.elementFrame(indices[1], version), controller.layoutResult()->outlineRect(indices[1]));

    // After a new layout the old elements are inert and say so.
    controller.setInput(testing::makeInput(tree, MapStyle::sunburst));
    host.runOne(controller);
    // The same index may exist in the sunburst as well, so only the version reveals that the
    // element is old. The event count proves that no callback ran.
    const auto events = recorder.events.size();
    EXPECT_FALSE(controller.performPress(indices[1], version));
    EXPECT_FALSE(controller.performElementAction(MapCellKind::file, NodeID(2), version));
    EXPECT_FALSE(controller.isElementSelected(indices[1], version));
    EXPECT_EQ(controller.elementFrame(indices[1], version), Rect{});
    EXPECT_EQ(recorder.events.size(), events);
    // Not selectable: the custom actions of current elements do nothing.
    controller.setSelectable(false);
    // The version passed is the current one, so the refusal can only come from the map not being
    // selectable.
    EXPECT_FALSE(controller.performElementAction(MapCellKind::file, NodeID(2), controller.layoutVersion()));
    // Without a current layout, there are no elements.
    controller.setInput(testing::makeInput(tree, MapStyle::sunburst, 5));
    EXPECT_TRUE(controller.accessibilityIndices().empty());
}

TEST(DiskMapAccessibility, ChildrenThenTheFirst120Grandchildren) {
    std::vector<Row> rows{{-1, "/root", true, 0}};
    for (int d = 0; d < 10; ++d) rows.push_back({0, "d", true, 0});
    // The folders are rows 1 to 10, hence the parent d + 1. They hold 300 files in all, well over
    // the limit, so 10 folders and 120 files make 130 elements.
    for (int d = 0; d < 10; ++d) {
        for (int f = 0; f < 30; ++f) rows.push_back({d + 1, "f", false, 1000});
    }
    FakeHost host;
    DiskMapController controller(host);
    controller.setBounds(Rect{0, 0, 1440, 900});
    controller.setInput(testing::makeInput(testing::buildTree(rows)));
    host.runOne(controller);
    const auto indices = controller.accessibilityIndices();
    ASSERT_EQ(indices.size(), 130u);
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(controller.layoutResult()->depthOf(indices[i]), 1);
    for (std::size_t i = 10; i < 130; ++i) {
        EXPECT_EQ(controller.layoutResult()->depthOf(indices[i]), 2);
        // The rising order holds among the grandchildren. The pair at 10 is left out because it
        // crosses from the last child to the first grandchild.
        if (i > 10) {
            EXPECT_LT(indices[i - 1], indices[i]);
        }
    }

    FakeHost lonelyHost;
    DiskMapController lonely(lonelyHost);
    lonely.setBounds(Rect{0, 0, 100, 100});
    // A root without children gives no elements, since the root itself is never offered as one.
    lonely.setInput(testing::makeInput(testing::flatTree({})));
    lonelyHost.runOne(lonely);
    EXPECT_TRUE(lonely.accessibilityIndices().empty());
}

TEST_F(DiskMapControllerTest, EmphasisChoosesResolverAndRedrawsOnRevisionOnly) {
    MapPalette palette;
    palette.colors[1] = Rgba{1, 0, 0, 1};
    controller.setPalette(palette);
    MapPalette lit;
    lit.colors[2] = Rgba{0, 1, 0, 1};
    controller.setEmphasisPalette(lit);
    const int redraws = host.redraws;
    // The list holds one mark per node, by NodeID: 1 keeps the base colours, 2 is looked up as a
    // key in the emphasis palette, and 0 dims. The last number is the revision, which alone
    // decides whether to redraw.
    controller.setEmphasis(MapEmphasis{{1, 2, 0}, 7});
    EXPECT_EQ(host.redraws, redraws + 1);
    controller.setEmphasis(MapEmphasis{{0, 0, 0}, 7});
    EXPECT_EQ(host.redraws, redraws + 1) << "same revision, other keys: no redraw";
    // A new revision makes the marks 1, 2, 0 the ones in force for the checks below, whatever the
    // call before it left.
    controller.setEmphasis(MapEmphasis{{1, 2, 0}, 8});
    using V = MapColorResolver::Variant;
    const auto base = controller.baseColors(1, V::file, 1);
    EXPECT_EQ(controller.cellColors(1, V::file, 1, NodeID(0)), base);  // ancestor of a lit item
    const Rgba green{0, 1, 0, 1};
    // Key 1 is red in the base palette, but this node's mark is 2, and the emphasis palette has
    // green there.
    EXPECT_EQ(controller.cellColors(1, V::file, 1, NodeID(1)).fill,
              green.blended(0.44, controller.appearance().background));  // lit: colour by mark
    const auto dim = controller.cellColors(1, V::file, 1, NodeID(2));
    // Dimming starts from the finished base fill and blends it once more towards the background,
    // so a dimmed cell keeps a trace of its own colour.
    EXPECT_EQ(dim.fill, base.fill.blended(0.72, controller.appearance().background));
    EXPECT_EQ(controller.cellColors(1, V::file, 1, NodeID(40)), dim) << "past the marks: dimmed";
    EXPECT_TRUE(controller.isDimmed(NodeID(2)));
    EXPECT_FALSE(controller.isDimmed(NodeID(0)));
}

}  // namespace
}  // namespace visualizer
