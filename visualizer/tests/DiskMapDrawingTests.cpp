// Pixel checks of the disk map's drawing on offscreen renders: edge lines and their size limits,
// labels and their thresholds, dimmed cells, the separators of the increased contrast, the
// sunburst's centre title and ring, and the hover and selection strokes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <thread>

#include "platform/qt/AppearanceSettings.h"
#include "visualizer/DiskMapView.h"
#include "visualizer/tests/MapFixtures.h"

namespace visualizer {
namespace {

using node_model::NodeID;

// Spins until no layout worker is running, then lets the event loop take in the results. The
// second pass picks up events queued by handlers of the first. Without this wait a picture could
// still show the map as it was before the new layout.
void settle(DiskMapView& view) {
    while (view.isLayoutRunning()) std::this_thread::yield();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Channels run from 0 to 1 on both sides; the casts only narrow double to float.
QColor qcolor(const Rgba& c) {
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

// Compares each channel on its own and leaves alpha out. The default tolerance of 0.02 is about 5
// of 255 steps: 100 matches 105 (0.0196 apart) but not 106 (0.0235).
bool near(const QColor& a, const QColor& b, double tolerance = 0.02) {
    return std::abs(a.redF() - b.redF()) <= tolerance && std::abs(a.greenF() - b.greenF()) <= tolerance &&
           std::abs(a.blueF() - b.blueF()) <= tolerance;
}

/// A map of a flat folder whose files each have a colour key of their own and a palette colour.
struct Drawing {
    DiskMapView view;
    std::shared_ptr<const node_model::NodeTable> tree;

    // The view gets its size and is shown before it has an input, so the layout is made for the
    // final size, and the palette is in place when the input arrives. Settling last means a
    // finished layout exists as soon as the constructor returns, which treemap() and the tests
    // rely on.
    Drawing(const std::vector<std::uint64_t>& sizes, QSize size, MapStyle style = MapStyle::treemap) {
        view.resize(size);
        view.show();
        QCoreApplication::processEvents();
        tree = testing::flatTree(sizes);
        MapInput input = testing::makeInput(tree, style);
        input.colors.keys.resize(tree->count());
        MapPalette palette;
        // Node 0 is the root and keeps key 0; the files start at 1. File 1 gets red 0.2 + 0.6 *
        // 1/4 = 0.35, green 0.3 + 0.5 * 1/2 = 0.55 and blue 0.25 + 0.5 * 1/6 = 0.33. The cycles of
        // 5, 3 and 7 repeat together only after 105 files.
        for (std::uint32_t n = 1; n < tree->count(); ++n) {
            input.colors.keys[n] = static_cast<std::uint8_t>(n);
            palette.colors[static_cast<std::uint8_t>(n)] =
                Rgba{0.2 + 0.6 * (n % 5) / 4.0, 0.3 + 0.5 * (n % 3) / 2.0, 0.25 + 0.5 * (n % 7) / 6.0, 1};
        }
        view.setPalette(palette);
        view.setInput(input);
        settle(view);
    }
    // Dereferences without a check, so it is meant for the treemap style; the sunburst test asks
    // the controller instead.
    const TreemapLayout& treemap() const { return *view.controller().layoutResult()->treemap(); }
    // Renders the widget anew on each call, so a picture taken earlier stays as it was and can be
    // compared with a later one.
    QImage image() { return view.grab().toImage(); }
    // The variant is fixed to file, so callers filter out cells of other kinds first.
    const MapColorResolver::Resolved& colors(const TreemapLayout::Cell& cell) {
        return view.controller().cellColors(cell.colorKey, MapColorResolver::Variant::file, cell.depth, cell.node);
    }
};

/// Pixels in the rectangle that match the colour.
int countNear(const QImage& image, const QRectF& area, const QColor& color, double tolerance = 0.02) {
    int count = 0;
    // Rounds outwards to whole pixels: a 1 by 1 probe at a fractional position can cover 2 by 2
    // pixels. Clipping to the picture keeps pixelColor in range, and an empty intersection gives a
    // count of 0.
    const QRect r = area.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (near(image.pixelColor(x, y), color, tolerance)) ++count;
    return count;
}

/// Pixels in the rectangle that are neither the fill nor the edge colour: text.
int countInk(const QImage& image, const QRectF& area, const QColor& fill) {
    int count = 0;
    // Only the fill is compared, so an edge line inside the area counts as ink too. Callers
    // therefore inset the area until it is clear of the cell's border.
    const QRect r = area.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (!near(image.pixelColor(x, y), fill, 0.08)) ++count;
    return count;
}

// Takes half a point off each side, so width and height shrink by one in all: a cell 7 points wide
// measures 6 here. The size limits in the tests below apply to this inset rectangle.
QRectF inner(const Rect& rect) {
    return QRectF(rect.x, rect.y, rect.width, rect.height).adjusted(0.5, 0.5, -0.5, -0.5);
}

class DiskMapDrawing : public ::testing::Test {
protected:
    // The settings object is shared by the whole process, so the contrast is turned off after each
    // test, a failed one included; otherwise later tests would draw with it.
    void TearDown() override { platform::AppearanceSettings::shared().setIncreaseContrast(false); }
};

TEST_F(DiskMapDrawing, EdgeLinesFromSixPointsAndTinyCellsLeftOut) {
    const std::vector<std::uint64_t> sizes{4'000'000, 1'000'000, 300'000, 90'000, 30'000, 9'000};
    // Cells of 6 points and more carry an edge line; thinner ones (a map 6 high) only their fill.
    int withEdge = 0, withoutEdge = 0;
    // In the second map no cell is higher than 6, so at most 5 is left after the inset, and every
    // one falls under the limit for an edge line.
    for (QSize size : {QSize(420, 300), QSize(420, 6)}) {
        Drawing d(sizes, size);
        const QImage image = d.image();
        for (const auto& cell : d.treemap().cells) {
            if (cell.kind != MapCellKind::file) continue;
            const QRectF R = inner(cell.rect);
            const auto& colors = d.colors(cell);
            if (R.width() >= 6 && R.height() >= 6) {
                // On the line just inside the cell; rounded, antialiased cells blend it a little.
                const QRectF ring = R.adjusted(0.5, 0.5, -0.5, -0.5);
                const double tolerance = std::min(R.width(), R.height()) >= 16 ? 0.12 : 0.06;
                const QColor edge = qcolor(colors.edge);
                // Probes the middle of the left side and the middle of the top, far from the
                // rounded corners. One matching pixel at either place is enough.
                const int edgePixels = countNear(image, QRectF(ring.left(), ring.center().y(), 1, 1), edge, tolerance) +
                                       countNear(image, QRectF(ring.center().x(), ring.top(), 1, 1), edge, tolerance);
                EXPECT_GT(edgePixels, 0) << cell.node.value << " " << R.width() << "x" << R.height();
                ++withEdge;
            } else if (R.width() > 0.25 && R.height() > 0.25) {
                EXPECT_GT(countNear(image, R, qcolor(colors.fill), 0.01), 0) << cell.node.value;
                EXPECT_EQ(countNear(image, R, qcolor(colors.edge), 0.01), 0) << cell.node.value;
                ++withoutEdge;
            }
        }
    }
    // Guard against a loop that checked nothing: both branches must have been reached.
    EXPECT_GT(withEdge, 2);
    EXPECT_GT(withoutEdge, 0);

    // A map one point high: every cell is under a quarter point once inset, so nothing but the
    // background is painted.
    Drawing flat(sizes, QSize(420, 1));
    const QImage image = flat.image();
    const QColor base = flat.view.palette().color(QPalette::Base);
    // One point of height less the inset leaves 0, so every pixel must be the background, to
    // within a single step of 255.
    EXPECT_EQ(countNear(image, image.rect(), base, 0.005), image.width() * image.height());
}

TEST_F(DiskMapDrawing, NameFromFortyFourByEighteenAndSizeFromThirtyFourHigh) {
    std::vector<std::uint64_t> sizes{400'000, 200'000, 100'000, 60'000, 30'000, 15'000, 8'000, 4'000, 2'000};
    Drawing d(sizes, QSize(360, 220));
    const QImage image = d.image();
    int named = 0, sized = 0, bare = 0;
    for (const auto& cell : d.treemap().cells) {
        if (cell.kind != MapCellKind::file) continue;
        const QRectF R = inner(cell.rect);
        const QColor fill = qcolor(d.colors(cell).fill);
        // The text box the checks assume: 4 points in from the sides, 3 from top and bottom. The
        // name is looked for in its first 12 points, the size from 15 points down.
        const QRectF L = R.adjusted(4, 3, -4, -3);
        const QRectF nameBand(L.x(), L.y(), L.width(), 12);
        const QRectF sizeBand(L.x(), L.y() + 15, L.width(), std::min(10.0, L.height() - 15));
        if (R.width() >= 44 && R.height() >= 18) {
            EXPECT_GT(countInk(image, nameBand, fill), 4) << cell.node.value;
            ++named;
            // At a height of 34 the text box is 28 high, so 13 points remain below the offset of
            // 15 and the size band gets its full 10.
            if (R.height() >= 34) {
                EXPECT_GT(countInk(image, sizeBand, fill), 4) << cell.node.value;
                ++sized;
            } else if (sizeBand.height() > 2) {
                // Cells from 18 to under 34 high show a name but no size. The last point is cut
                // off because rounding outwards would otherwise take in pixels below the text box.
                // At a height of 18 the band is negative (12 - 15) and the check is skipped.
                EXPECT_EQ(countInk(image, sizeBand.adjusted(0, 0, 0, -1), fill), 0) << cell.node.value;
            }
        } else if (R.width() > 12 && R.height() > 12) {
            // Too small for a name, yet large enough that an area clear of the edge line remains:
            // 13 by 13 leaves 5 by 5.
            EXPECT_EQ(countInk(image, R.adjusted(4, 4, -4, -4), fill), 0) << cell.node.value;
            ++bare;
        }
    }
    EXPECT_GT(named, 0);
    EXPECT_GT(sized, 0);
    EXPECT_GT(bare, 0);
}

TEST_F(DiskMapDrawing, DimmedCellsKeepNoLabels) {
    Drawing d({400'000, 300'000}, QSize(360, 220));
    MapEmphasis emphasis;
    // Indexed by node id, so there must be one entry for each of the three nodes.
    emphasis.keys = {1, 0, 2};  // root, first file dimmed, second lit
    emphasis.revision = 1;
    d.view.setEmphasis(emphasis);
    // No settle in between: the emphasis has to show in the next picture without a new layout.
    const QImage image = d.image();
    for (const auto& cell : d.treemap().cells) {
        if (cell.kind != MapCellKind::file) continue;
        const QRectF R = inner(cell.rect).adjusted(4, 3, -4, -3);
        // The fill is read from the picture, near the lower right corner of the text box, so the
        // check does not depend on how dimming changes the cell's colour.
        const QColor fill = image.pixelColor(R.bottomRight().toPoint() - QPoint(2, 2));
        const int ink = countInk(image, QRectF(R.x(), R.y(), R.width(), 12), fill);
        if (cell.node == NodeID(1))
            EXPECT_EQ(ink, 0);
        else
            EXPECT_GT(ink, 4);
    }
}

TEST_F(DiskMapDrawing, IncreasedContrastDrawsSeparatorsOnEveryCell) {
    std::vector<std::uint64_t> sizes{4'000'000, 1'000'000, 300'000, 90'000, 30'000, 9'000, 3'000};
    // Turned on before the view exists, so that its first picture is already drawn with it.
    platform::AppearanceSettings::shared().setIncreaseContrast(true);
    Drawing d(sizes, QSize(420, 300));
    const QImage image = d.image();
    const QColor separator = d.view.palette().color(QPalette::Mid);
    int checked = 0;
    for (const auto& cell : d.treemap().cells) {
        if (cell.kind != MapCellKind::file) continue;
        const QRectF R = inner(cell.rect);
        if (R.width() < 3 || R.height() < 3) continue;
        // One pixel close to the separator colour anywhere in the cell is enough, whichever side
        // the line runs along.
        EXPECT_GT(countNear(image, R, separator, 0.06), 0) << cell.node.value << " " << R.width();
        ++checked;
    }
    EXPECT_GT(checked, 3);
}

TEST_F(DiskMapDrawing, SunburstCentreTitleAndAFullRingOrSectors) {
    // One child: a full ring, the same fill at the top and the bottom of its band.
    Drawing one({500}, QSize(300, 300), MapStyle::sunburst);
    const auto* ring = one.view.controller().layoutResult()->sunburst();
    ASSERT_NE(ring, nullptr);
    // Segment 0 is the root, so the only child is segment 1.
    const auto& child = ring->segments.at(1);
    // Radius of the middle of the first ring, where neither of its borders is near.
    const double mid = ring->centerRadius + ring->ringWidth / 2;
    const QColor fill = qcolor(one.view.controller()
                                   .cellColors(child.colorKey, MapColorResolver::Variant::file, child.depth, child.node)
                                   .fill);
    QImage image = one.image();
    // y grows downwards, so subtracting the radius gives the top of the ring and adding it the
    // bottom.
    EXPECT_TRUE(near(image.pixelColor(int(ring->center.x), int(ring->center.y - mid)), fill, 0.03));
    EXPECT_TRUE(near(image.pixelColor(int(ring->center.x), int(ring->center.y + mid)), fill, 0.03));

    // The centre title: the root title in place of the root's name changes the centre's ink.
    const QRect centre(int(ring->center.x - ring->centerRadius * 0.8), int(ring->center.y - 16),
                       int(ring->centerRadius * 1.6), 14);
    const QImage named = image.copy(centre);
    one.view.setRootTitle(std::string("WWWWWWWW"));
    const QImage titled = one.image().copy(centre);
    EXPECT_NE(named, titled);
    // Clearing the title must bring the root's name back, pixel for pixel.
    one.view.setRootTitle(std::nullopt);
    EXPECT_EQ(one.image().copy(centre), named);

    // Two children of equal size: two sectors, one fill at the top, the other at the bottom.
    Drawing two({500, 500}, QSize(300, 300), MapStyle::sunburst);
    const auto* sectors = two.view.controller().layoutResult()->sunburst();
    image = two.image();
    // The two points lie opposite each other through the centre, so two half rings put them in
    // different sectors. The 3 pixels sideways keep them off a border on the vertical axis. The
    // radius comes from the first map, which has the same size.
    const QColor top = image.pixelColor(int(sectors->center.x + 3), int(sectors->center.y - mid));
    const QColor bottom = image.pixelColor(int(sectors->center.x - 3), int(sectors->center.y + mid));
    EXPECT_FALSE(near(top, bottom));
}

TEST_F(DiskMapDrawing, HoverAndSelectionStrokes) {
    Drawing d({400'000, 300'000}, QSize(360, 220));
    const auto& cells = d.treemap().cells;
    const auto cell = std::find_if(cells.begin(), cells.end(), [](auto& c) { return c.node == NodeID(2); });
    ASSERT_NE(cell, cells.end());
    const QRectF R = inner(cell->rect);
    // Ten points in from the lower right corner, away from the labels at the top and from the edge
    // line.
    const QPoint inside = (R.bottomRight() - QPointF(10, 10)).toPoint();
    const QImage plain = d.image();

    // Hover: the cell is tinted; nothing else changes.
    d.view.controller().mouseMoved(Point{R.center().x(), R.center().y()});
    const QImage hovered = d.image();
    EXPECT_NE(hovered.pixelColor(inside), plain.pixelColor(inside));
    d.view.controller().mouseExited();
    EXPECT_EQ(d.image().pixelColor(inside), plain.pixelColor(inside));

    // Selection: the highlight colour runs along the cell's outline.
    d.view.setSelectedNode(NodeID(2));
    const QImage selected = d.image();
    const QColor highlight = d.view.palette().color(QPalette::Highlight);
    // A strip 5 wide across the left side at half height, which finds the stroke on either side of
    // the outline. The same strip in the plain picture must have none, so the colour can only come
    // from the selection.
    EXPECT_GT(countNear(selected, QRectF(R.left() - 2, R.center().y() - 4, 5, 8), highlight, 0.08), 0);
    EXPECT_EQ(countNear(plain, QRectF(R.left() - 2, R.center().y() - 4, 5, 8), highlight, 0.08), 0);
}

}  // namespace
}  // namespace visualizer

int main(int argc, char** argv) {
    // Must be set before the QApplication is made, since that is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Set before any view is made, so that pictures show the final state and not a step of an
    // animation.
    platform::AppearanceSettings::shared().setReduceMotion(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
