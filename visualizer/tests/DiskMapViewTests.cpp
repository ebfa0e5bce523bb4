/*
 * Drives a shown DiskMapView on Qt's offscreen platform and checks what it reports, draws and
 * offers to accessibility clients. The fixture writes the controller's callbacks and the menu
 * requests into one list of strings, so a test compares both what happened and in which order.
 * Setting an input or resizing starts a layout on a worker; until settle() has run the event loop,
 * the view still holds the previous layout, and several tests look at exactly that state. The
 * callbacks only record, so a reported selection takes effect only where a test calls
 * setSelectedNode itself. The lifetime test makes its own view because it has to destroy it.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <thread>

#include "platform/qt/AppearanceSettings.h"
#include "visualizer/DiskMapAccessibility.h"
#include "visualizer/DiskMapView.h"
#include "visualizer/tests/MapFixtures.h"

namespace visualizer {
namespace {

using node_model::NodeID;

/// root(0): a(1) folder [x(4) 400, y(5) 300], b(2) file 200, c(3) file 100
std::shared_ptr<const node_model::NodeTable> sampleTree() {
    // Each entry names its parent by position in this list, with -1 for the root, and the position
    // is also the node's id. That is why the tests can write NodeID(4) for x.
    return testing::buildTree({{-1, "/root", true, 0},
                               {0, "a", true, 0},
                               {0, "b", false, 200},
                               {0, "c", false, 100},
                               {1, "x", false, 400},
                               {1, "y", false, 300}});
}

/// Lets the layout workers finish, then delivers their results through the event loop.
void settle(DiskMapView& view) {
    while (view.isLayoutRunning()) std::this_thread::yield();
    // A finished worker has not installed anything yet: that happens here, on the test's thread.
    // The second pass picks up events queued by handlers of the first.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Gives each test a shown view of 400 by 300 with the sample tree laid out and an empty log of
// events.
class DiskMapViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(400, 300);
        view.show();  // a hidden widget gets its resize event only when shown
        QCoreApplication::processEvents();
        auto& c = view.controller();
        c.onSelect = [this](NodeID n) { events.push_back("select " + std::to_string(n.value)); };
        c.onClick = [this](NodeID n) { events.push_back("click " + std::to_string(n.value)); };
        c.onOpen = [this](NodeID n) { events.push_back("open " + std::to_string(n.value)); };
        c.onZoomOut = [this] { events.push_back("zoom out"); };
        c.onQuickLook = [this](NodeID n) { events.push_back("quick look " + std::to_string(n.value)); };
        // The menu is made a child of the view, so it is destroyed with the view at the latest.
        // The log entry shows that a menu was asked for, and for which node.
        view.menuProvider = [this](NodeID n) -> QMenu* {
            events.push_back("menu " + std::to_string(n.value));
            auto* menu = new QMenu(&view);
            menu->addAction("Reveal");
            return menu;
        };
        view.setInput(input(1));
        settle(view);
        // Stops a test at once if the first layout did not install, since centerOf() and the
        // clicks need a current one.
        ASSERT_TRUE(view.controller().isCurrent());
    }
    MapInput input(std::int64_t revision, MapStyle style = MapStyle::treemap) {
        MapInput in = testing::makeInput(tree, style, revision);
        // One key per node id: a and x share key 1, b and y share key 2, c has 3, and the root
        // keeps 0.
        in.colors.keys = {0, 1, 2, 3, 1, 2};
        return in;
    }
    // Goes from node id to layout index to outline, as the two numberings need not agree. The node
    // must be part of the layout, because the result of indexOf is dereferenced without a check.
    // The centre of an open folder may lie on one of its children.
    QPointF centerOf(NodeID node) {
        const auto& layout = *view.controller().layoutResult();
        const Rect r = layout.outlineRect(*layout.indexOf(node));
        return QPointF(r.midX(), r.midY());
    }
    // Sends a whole click, press and release, straight to the view. Qt's own detection of double
    // clicks is not involved, so the caller passes the event type and the time in milliseconds.
    void press(QPointF at, QEvent::Type type = QEvent::MouseButtonPress, ulong timestamp = 1000) {
        QMouseEvent e(type, at, view.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        e.setTimestamp(timestamp);
        QApplication::sendEvent(&view, &e);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        release.setTimestamp(timestamp + 1);
        QApplication::sendEvent(&view, &release);
    }

    std::shared_ptr<const node_model::NodeTable> tree = sampleTree();
    DiskMapView view;
    // What the view reported, in order; tests clear it between steps.
    std::vector<std::string> events;
};

TEST_F(DiskMapViewTest, ClicksDoubleClicksAndTripleClicks) {
    // The selection is reported on the press itself, while the click report waits, because a
    // second click may still follow.
    press(centerOf(NodeID(2)));
    EXPECT_EQ(events, (std::vector<std::string>{"select 2"}));
    EXPECT_TRUE(view.isClickReportPending());
    view.controller().clickedOnce();  // what the timer does once the interval has passed
    EXPECT_EQ(events.back(), "click 2");

    events.clear();
    // Three clicks 100 ms apart. The first selects, the double click cancels the waiting report
    // and asks for a quick look, as x is a file, and the third adds nothing to the log.
    press(centerOf(NodeID(4)), QEvent::MouseButtonPress, 2000);
    press(centerOf(NodeID(4)), QEvent::MouseButtonDblClick, 2100);
    EXPECT_FALSE(view.isClickReportPending()) << "the second click cancels the report";
    press(centerOf(NodeID(4)), QEvent::MouseButtonPress, 2200);  // third click of a triple click
    EXPECT_EQ(events, (std::vector<std::string>{"select 4", "quick look 4"}));
    EXPECT_FALSE(view.isClickReportPending());

    // A later, separate click is a first click again.
    events.clear();
    // Far beyond any double click interval after the click at 2200, so it selects again.
    press(centerOf(NodeID(3)), QEvent::MouseButtonPress, 9000);
    EXPECT_EQ(events, (std::vector<std::string>{"select 3"}));
    view.setSelectable(false);
    EXPECT_FALSE(view.isClickReportPending()) << "turning selection off drops the pending report";
}

TEST_F(DiskMapViewTest, KeysReturnSpaceEscapeAndArrows) {
    view.setSelectedNode(NodeID(1));
    // From the open folder a, Down goes to its first child, x.
    QTest::keyClick(&view, Qt::Key_Down);
    view.setSelectedNode(NodeID(4));
    QTest::keyClick(&view, Qt::Key_Right);
    // Right has reported y, but nothing has applied that selection, so Space and Return still act
    // on x. Both mean a quick look for a file.
    QTest::keyClick(&view, Qt::Key_Space);
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Escape);
    view.setSelectedNode(NodeID(1));
    // The same kind of key on a folder opens it instead.
    QTest::keyClick(&view, Qt::Key_Enter);
    QTest::keyClick(&view, Qt::Key_Left, Qt::ControlModifier);  // passed on
    EXPECT_EQ(events,
              (std::vector<std::string>{"select 4", "select 5", "quick look 4", "quick look 4", "zoom out", "open 1"}));
}

TEST_F(DiskMapViewTest, MenusOnlyOnACurrentLayout) {
    // The position is worked out once, on the first layout. It still fits after the later input,
    // which has the same tree, style and size.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, centerOf(NodeID(2)).toPoint(),
                           view.mapToGlobal(centerOf(NodeID(2)).toPoint()));
    QApplication::sendEvent(&view, &menu);
    EXPECT_EQ(events, (std::vector<std::string>{"select 2", "menu 2"}));
    events.clear();
    view.setInput(input(2));  // laid out but not yet installed: the shown layout is stale
    QApplication::sendEvent(&view, &menu);
    // Keys and clicks are held back as well while the layout is stale. centerOf() keeps working,
    // since the old layout is still there.
    QTest::keyClick(&view, Qt::Key_Escape);
    press(centerOf(NodeID(2)));
    EXPECT_TRUE(events.empty());
    settle(view);
    QApplication::sendEvent(&view, &menu);
    EXPECT_EQ(events, (std::vector<std::string>{"select 2", "menu 2"}));
}

TEST_F(DiskMapViewTest, OnlyTheSecondOfTwoInputsInARowInstalls) {
    // Created after SetUp, so the first layout's signal is not counted.
    QSignalSpy installed(&view, &DiskMapView::layoutInstalled);
    view.setInput(input(2, MapStyle::sunburst));
    view.setInput(input(3, MapStyle::treemap));
    settle(view);
    EXPECT_EQ(installed.count(), 1);
    // The style is checked along with the revision: had the first of the two inputs won, this
    // would be revision 2 and a sunburst.
    EXPECT_EQ(view.controller().layoutInput()->key.revision, 3);
    EXPECT_TRUE(view.controller().layoutResult()->treemap());
}

TEST_F(DiskMapViewTest, ResizeStretchesTheOldLayoutUntilTheNewOneArrives) {
    const QPointF c = centerOf(NodeID(3));
    view.resize(800, 600);
    // The resize has been handled, but the layout still has its old bounds.
    EXPECT_EQ(view.controller().layoutResult()->bounds(), (Rect{0, 0, 400, 300}));
    // The view is twice as large in both directions, so a doubled point must be scaled back to the
    // old layout and hit the same cell.
    EXPECT_EQ(view.controller().hitTest(Point{c.x() * 2, c.y() * 2}),
              view.controller().layoutResult()->indexOf(NodeID(3)));
    settle(view);
    EXPECT_EQ(view.controller().layoutResult()->bounds(), (Rect{0, 0, 800, 600}));
}

TEST_F(DiskMapViewTest, PixelsAtCellCentresShowTheResolvedFills) {
    MapPalette palette;
    palette.colors = {{1, Rgba{0.8, 0.2, 0.2, 1}}, {2, Rgba{0.2, 0.6, 0.9, 1}}, {3, Rgba{0.3, 0.7, 0.3, 1}}};
    view.setPalette(palette);
    const QImage image = view.grab().toImage();
    const auto& layout = *view.controller().layoutResult()->treemap();
    int checked = 0;
    for (const auto& cell : layout.cells) {
        // The root and open folders are covered by their children, so the pixel there would belong
        // to another cell.
        if (cell.kind == MapCellKind::root || cell.kind == MapCellKind::openFolder) continue;
        const auto resolved = view.controller().cellColors(
            cell.colorKey,
            cell.kind == MapCellKind::file ? MapColorResolver::Variant::file : MapColorResolver::Variant::closedFolder,
            cell.depth, cell.node);
        // Below the labels, inside the edge line.
        const QPoint at(int(cell.rect.midX()), int(cell.rect.maxY() - 6));
        const QColor pixel = image.pixelColor(at);
        // A tolerance of 0.01 allows two steps of 255, enough for rounding to 8 bits.
        EXPECT_NEAR(pixel.redF(), resolved.fill.red, 0.01) << cell.node.value;
        EXPECT_NEAR(pixel.greenF(), resolved.fill.green, 0.01) << cell.node.value;
        EXPECT_NEAR(pixel.blueF(), resolved.fill.blue, 0.01) << cell.node.value;
        ++checked;
    }
    // b, c, x and y; the folder a is open and therefore skipped.
    EXPECT_EQ(checked, 4);
}

TEST_F(DiskMapViewTest, AccessibilityElementsActAndGoStale) {
    view.controller().accessibilityMapLabel = "Disk map";
    QAccessibleInterface* map = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->role(), QAccessible::Grouping);
    EXPECT_EQ(map->text(QAccessible::Name), "Disk map");
    // The root is not among the children: the map itself stands for it.
    ASSERT_EQ(map->childCount(), 5);  // a, b, c, then x, y
    QAccessibleInterface* b = map->child(1);
    EXPECT_EQ(b->text(QAccessible::Name), "b, 200 bytes");
    EXPECT_EQ(b->role(), QAccessible::Button);
    EXPECT_EQ(b->parent(), map);
    EXPECT_EQ(map->indexOfChild(b), 1);
    const QPointF c = centerOf(NodeID(2));
    // Accessibility frames are in screen coordinates, hence the mapping.
    EXPECT_TRUE(b->rect().contains(view.mapToGlobal(c.toPoint())));
    auto* element = static_cast<MapElement*>(b);
    EXPECT_TRUE(b->actionInterface()->actionNames().contains("Quick Look"));
    // The three actions log what the mouse does: a press selects, the custom action of a file is a
    // quick look, and a menu selects its node first.
    EXPECT_TRUE(element->performPress());
    EXPECT_TRUE(element->performCustomAction());
    EXPECT_TRUE(element->performShowMenu());
    EXPECT_EQ(events, (std::vector<std::string>{"select 2", "quick look 2", "select 2", "menu 2"}));
    // The press above only reported its selection; the element's state follows the selection set
    // here.
    view.setSelectedNode(NodeID(2));
    EXPECT_TRUE(b->state().selected);
    ASSERT_EQ(view.selectedAccessibleElements().size(), 1u);
    EXPECT_EQ(view.selectedAccessibleElements()[0], b);
    EXPECT_TRUE(static_cast<MapElement*>(map->child(0))->customActionName() == "Open");

    // A new layout: the kept element is stale, its frame is empty and its actions report failure.
    view.setInput(input(2, MapStyle::sunburst));
    settle(view);
    events.clear();
    EXPECT_TRUE(b->rect().isEmpty());
    EXPECT_FALSE(b->state().selected);
    EXPECT_FALSE(element->performPress());
    EXPECT_FALSE(element->performCustomAction());
    EXPECT_FALSE(element->performShowMenu());
    EXPECT_TRUE(events.empty());
    // The same place in the list now holds a different element, so the kept one is not reused for
    // the new layout.
    EXPECT_NE(map->child(1), b);
    // A sunburst element's frame is its sector's bounding box, not the whole ring.
    const QRect frame = map->child(0)->rect();
    // With r as the centre's radius the limit is 14.4 r², which is 90 percent of a square with
    // side 4r.
    EXPECT_LT(frame.width() * frame.height(), 0.9 * 2 * view.controller().layoutResult()->sunburst()->centerRadius * 2 *
                                                  view.controller().layoutResult()->sunburst()->centerRadius * 4);
    // This element belongs to the current layout, so its failure comes from selection being off
    // and not from being stale.
    view.setSelectable(false);
    EXPECT_FALSE(static_cast<MapElement*>(map->child(1))->performCustomAction());
}

TEST_F(DiskMapViewTest, DisplayOptionsReachTheColoursAtOnce) {
    auto& settings = platform::AppearanceSettings::shared();
    QSignalSpy changed(&settings, &platform::AppearanceSettings::changed);
    using V = MapColorResolver::Variant;
    EXPECT_DOUBLE_EQ(view.controller().baseColors(1, V::file, 1).secondaryText.alpha, 0.78);
    settings.setIncreaseContrast(true);
    // Setting the same value again must not signal a change, hence the count of 1.
    settings.setIncreaseContrast(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(view.controller().baseColors(1, V::file, 1).secondaryText.alpha, 1.0);
    // Also leaves the shared setting off for the tests that follow.
    settings.setIncreaseContrast(false);
    EXPECT_DOUBLE_EQ(view.controller().baseColors(1, V::file, 1).secondaryText.alpha, 0.78);

    // A dark palette is recognised from its colours and blends towards its own background.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 42));
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    // The class name is needed because DiskMapView has a setPalette of its own for map colours,
    // which hides the one of QWidget.
    view.QWidget::setPalette(dark);
    EXPECT_TRUE(view.controller().appearance().isDark);
    // 30 is the red of Base and 40 that of Window, so this also shows which of the two serves as
    // the background.
    EXPECT_NEAR(view.controller().appearance().background.red, 30.0 / 255, 1e-6);
}

TEST(DiskMapViewLifetime, ElementsOutliveTheirViewAndDoNothing) {
    // On the heap, so the test decides when the view goes away.
    auto view = std::make_unique<DiskMapView>();
    view->resize(300, 200);
    view->show();
    QCoreApplication::processEvents();
    int selections = 0;
    view->controller().onSelect = [&](NodeID) { ++selections; };
    view->setInput(testing::makeInput(sampleTree()));
    settle(*view);
    QAccessibleInterface* map = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_GT(map->childCount(), 0);
    auto* element = static_cast<MapElement*>(map->child(0));
    EXPECT_TRUE(element->performPress());
    // Kept by a client past a view that is going away: the view answers nothing more.
    QPointer<DiskMapView> weak(view.get());
    // Removing the input takes effect at once, without a settle: the elements are stale and the
    // map has no children, although the view still exists.
    view->setInput(std::nullopt);
    EXPECT_TRUE(element->rect().isEmpty());
    EXPECT_FALSE(element->performPress());
    // Only the press made while the map had an input was reported.
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(map->childCount(), 0);
    // From here on only the weak pointer is read.
    view.reset();
    EXPECT_TRUE(weak.isNull());
}

}  // namespace
}  // namespace visualizer

int main(int argc, char** argv) {
    // Has to come before the QApplication, which loads the platform plugin when it is made.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Pictures are taken without the cross-fade of a new focus (its own test is in the controller's).
    platform::AppearanceSettings::shared().setReduceMotion(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
