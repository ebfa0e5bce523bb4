/*
 * Tests how the map is drawn while a scan is still running. GrowingTable imitates the scan by
 * listing folders one at a time, ScanCompletion works out which folders are finished, and
 * summarizeLive reduces the table to a tree for drawing plus facts that lead back to the scanned
 * nodes. LiveScanRig chains these steps into one MapInput per stage. Each live layout is given the
 * previous layout together with the input it was made from; the two must match, as that is how
 * finished folders keep their cells. Stages are compared by path, because a node's id in the
 * reduced tree may differ from one stage to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "visualizer/LiveMap.h"
#include "visualizer/MapLayout.h"

namespace visualizer {
namespace {

using node_model::NodeBatch;
using node_model::NodeFlags;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;

/// A table grown the way a scan grows it: a folder's listing is appended at once and its sizes are
/// added to the folders above it; folders not listed yet have no children.
class GrowingTable {
public:
    // Starts with the root alone, not yet listed, with a size of 4096 of its own.
    GrowingTable() : table_("/scan", NodeKind::directory, NodeSizes{4096, 4096, 0}, 0, false) {}

    // One entry of a listing. The size is used for the first two size values alike, so these two
    // cannot tell apart in a result.
    struct Entry {
        std::string name;
        bool folder = false;
        std::uint64_t size = 0;
        NodeFlags flags{};
    };
    /// Lists a folder (by path below the root, "" for the root); its entries get ids in order.
    void list(const std::string& folder, const std::vector<Entry>& entries) {
        // The folder must have appeared in an earlier listing of its parent, since looking up an
        // unknown path throws. An empty list of entries is still passed on and counts as a
        // listing.
        NodeBatch batch;
        for (const auto& e : entries)
            batch.append(e.name, e.folder ? NodeKind::directory : NodeKind::file, e.flags, NodeSizes{e.size, e.size, 0},
                         0);
        const NodeID parent = folder.empty() ? NodeID::root : ids_.at(folder);
        // The batch gets consecutive ids: with a start index of s, entry k becomes node s + k.
        const auto added = table_.appendChildren(batch, parent);
        // Adds the batch's total to the parent and to every folder above it, so the sizes up to
        // the root are right after each listing.
        table_.addToAncestors(batch.totalSizes(), parent);
        for (std::size_t k = 0; k < entries.size(); ++k)
            ids_[(folder.empty() ? "" : folder + "/") + entries[k].name] =
                NodeID(static_cast<std::uint32_t>(added.startIndex + static_cast<std::int64_t>(k)));
    }
    // Throws for a path that has not been listed.
    NodeID id(const std::string& path) const { return path.empty() ? NodeID::root : ids_.at(path); }
    const node_model::NodeTable& table() const { return table_; }

private:
    node_model::NodeTable table_;
    // Paths are relative to the root, such as "a/a1". The root has no entry and is asked for with
    // an empty string.
    std::map<std::string, NodeID> ids_;
};

TEST(ScanCompletion, AFolderIsCompleteOnceEverythingBelowItIsRead) {
    GrowingTable scan;
    ScanCompletion completion;
    // Has to be called after the table has grown and before asking, as each step of these tests
    // does.
    completion.update(scan.table());
    EXPECT_FALSE(completion.isComplete(scan.table(), NodeID::root)) << "the root is not listed yet";

    scan.list("", {{"a", true, 4096},
                   {"empty", true, 4096},
                   {"mnt", true, 0, NodeFlags::notEntered},
                   {"locked", true, 0, NodeFlags::unreadable},
                   {"file", false, 100}});
    scan.list("a", {{"a1", true, 4096}, {"big", false, 1 << 20}});
    // An empty listing is what sets this folder apart from one that has not been read yet.
    scan.list("empty", {});
    // One update takes in all the listings made since the last one.
    completion.update(scan.table());
    const auto& t = scan.table();
    EXPECT_TRUE(completion.isComplete(t, scan.id("empty"))) << "listed, even with nothing in it";
    EXPECT_TRUE(completion.isComplete(t, scan.id("mnt"))) << "never entered";
    EXPECT_TRUE(completion.isComplete(t, scan.id("locked"))) << "could not be read";
    EXPECT_TRUE(completion.isComplete(t, scan.id("file")));
    EXPECT_FALSE(completion.isComplete(t, scan.id("a/a1")));
    EXPECT_FALSE(completion.isComplete(t, scan.id("a"))) << "a1 is not read yet";
    EXPECT_FALSE(completion.isComplete(t, NodeID::root));

    // The listing holds only a file, so a1 is finished, which finishes a. The root's other
    // children were complete already, so the root follows.
    scan.list("a/a1", {{"x", false, 10}});
    completion.update(scan.table());
    EXPECT_TRUE(completion.isComplete(scan.table(), scan.id("a")));
    EXPECT_TRUE(completion.isComplete(scan.table(), NodeID::root));
    EXPECT_FALSE(completion.isComplete(scan.table(), NodeID(999))) << "outside the table";
}

TEST(ScanCompletion, TheReducedTreeCarriesTheScannedNodesAndTheirCompleteness) {
    GrowingTable scan;
    // The root sums to 4096 + 10 + 4096 + 4096 + 5000 = 17298, so one percent is about 173. The
    // file of 10 falls below that, which leaves the root, done, busy and f.
    scan.list("", {{"small", false, 10}, {"done", true, 4096}, {"busy", true, 4096}});
    scan.list("done", {{"f", false, 5000}});
    ScanCompletion completion;
    completion.update(scan.table());
    const auto live = summarizeLive(scan.table(), completion, 100, SizeMode::allocated, 0.01, 123456);
    ASSERT_EQ(live.facts.sourceIds.size(), live.tree.count());
    EXPECT_EQ(live.facts.expectedRootSize, 123456u);
    for (std::uint32_t k = 0; k < live.tree.count(); ++k) {
        // Leads from an id in the reduced tree to the id in the scanned table. The two differ as
        // soon as a node has been left out.
        const NodeID source(live.facts.sourceIds[k]);
        EXPECT_EQ(live.tree.path(NodeID(k)), scan.table().path(source));
        // Covers both answers: done and f are complete, while busy, and with it the root, is not.
        EXPECT_EQ(live.facts.isComplete(NodeID(k)), completion.isComplete(scan.table(), source)) << k;
    }
    EXPECT_EQ(live.tree.count(), 4u) << "the small file is below 1 % of the root";
}

/// The successive live inputs of one scan, each reduced from the growing table.
struct LiveScanRig {
    GrowingTable scan;
    ScanCompletion completion;
    std::int64_t revision = 0;

    // Brings the completion up to date first, because the reduction copies it into the facts.
    // Every call gives a new revision, starting at 1.
    MapInput input(MapStyle style, std::uint64_t expected = 0) {
        completion.update(scan.table());
        auto live = summarizeLive(scan.table(), completion, 20000, SizeMode::allocated, 2e-5, expected);
        MapInput result;
        // The reduced tree moves into an object of its own, so an earlier input stays unchanged
        // while the scan goes on and can still serve as the previous one.
        result.tree = std::make_shared<const node_model::NodeTable>(std::move(live.tree));
        result.live = std::make_shared<const LiveMapFacts>(std::move(live.facts));
        // Colour keys: the scanned node's id, so that a kept cell shows whether it took the new key.
        std::vector<std::uint8_t> keys;
        // Keys run from 1 to 200, so they fit in a byte and never equal 0; id 205 would get key 6.
        // The ids in these tests stay below 200, so every node has its own key.
        for (auto source : result.live->sourceIds) keys.push_back(static_cast<std::uint8_t>(source % 200 + 1));
        result.colors.keys = std::move(keys);
        result.key = MapInput::Key{++revision, NodeID::root, style, SizeMode::allocated, 1};
        return result;
    }
};

/// Every drawn element by the scanned node it stands for (smaller items cells by their folder's,
/// marked), with its outline.
std::map<std::string, MapOutline> outlinesBySource(const MapLayout& layout, const MapInput& input) {
    std::map<std::string, MapOutline> result;
    // Works on layout indexes; the hit at an index gives the node in the reduced tree, and its
    // path names the element across stages.
    for (std::int64_t i = 0; i < layout.count(); ++i) {
        const auto hit = layout.hitAt(i);
        // A smaller items cell carries the node of its folder. Without the suffix it would
        // overwrite the folder's own outline in the map.
        const std::string name = input.tree->path(hit.node) +
                                 (hit.kind == MapCellKind::smallerItems ? std::string(" (smaller)") : std::string());
        result[name] = layout.pathAt(i);
    }
    return result;
}

// The previous layout and the input it was made from belong together: both are given or both are
// null, the latter for the first stage of a scan.
MapLayout liveLayout(const MapInput& input, Rect bounds, const MapLayout* previous, const MapInput* before) {
    // The old facts say which scanned nodes the previous layout's ids stood for and which were
    // finished then.
    const LiveMapFacts* facts = before ? before->live.get() : nullptr;
    if (input.key.style == MapStyle::treemap)
        return MapLayout{
            Treemap::layoutLive(input, Treemap::Options{}, bounds, previous ? previous->treemap() : nullptr, facts)};
    return MapLayout{
        Sunburst::layoutLive(input, Sunburst::Options{}, bounds, previous ? previous->sunburst() : nullptr, facts)};
}

TEST(LiveLayout, FinishedFoldersKeepTheirCellsWhileTheRestOfTheScanGrows) {
    // The same scan is run from the start for each style, as both have to keep finished parts in
    // place.
    for (auto style : allMapStyles) {
        SCOPED_TRACE(std::string(toString(style)));
        LiveScanRig rig;
        const Rect bounds{0, 0, 800, 500};
        rig.scan.list("", {{"docs", true, 4096}, {"src", true, 4096}, {"media", true, 4096}, {"top", false, 90000}});
        rig.scan.list("docs", {{"a.txt", false, 300000}, {"b.txt", false, 200000}, {"old", true, 4096}});
        rig.scan.list("docs/old", {{"c.txt", false, 150000}});
        rig.scan.list("src", {{"lib", true, 4096}, {"main.c", false, 120000}});
        // At this stage docs and top are finished, src still waits for lib, and media is not
        // listed at all. The expected size of 8,000,000 stays above the scan's final total of
        // 5,388,672, so it is never outgrown.
        const auto first = rig.input(style, 8'000'000);
        ASSERT_TRUE(first.live->isComplete(NodeID::root) == false);
        const auto firstLayout = liveLayout(first, bounds, nullptr, nullptr);

        // The scan goes on: src grows, media is read to the end, a folder appears in src.
        rig.scan.list("src/lib", {{"util.c", false, 400000}, {"gen", true, 4096}});
        rig.scan.list("media", {{"film.mkv", false, 2'500'000}, {"song.mp3", false, 700000}});
        const auto second = rig.input(style, 8'000'000);
        // Passes the first layout with the first input, and the next stage passes the second pair.
        // Skipping a stage would lose what was kept in between.
        const auto secondLayout = liveLayout(second, bounds, &firstLayout, &first);

        rig.scan.list("src/lib/gen", {{"out.o", false, 900000}});
        const auto third = rig.input(style, 8'000'000);
        const auto thirdLayout = liveLayout(third, bounds, &secondLayout, &second);

        const auto one = outlinesBySource(firstLayout, first);
        const auto two = outlinesBySource(secondLayout, second);
        const auto three = outlinesBySource(thirdLayout, third);
        // Everything here was complete in the first input, so its outline has to be exactly equal
        // in all three layouts, with no tolerance.
        for (const char* path : {"/scan/docs", "/scan/docs/a.txt", "/scan/docs/b.txt", "/scan/docs/old",
                                 "/scan/docs/old/c.txt", "/scan/top"}) {
            ASSERT_TRUE(one.contains(path)) << path;
            ASSERT_TRUE(two.contains(path)) << path;
            ASSERT_TRUE(three.contains(path)) << path;
            EXPECT_EQ(one.at(path), two.at(path)) << path << " moved while the scan went on";
            EXPECT_EQ(two.at(path), three.at(path)) << path << " moved while the scan went on";
        }
        // Media finished between the first and the second layout: from then on it stays.
        for (const char* path : {"/scan/media", "/scan/media/film.mkv"}) {
            // Compared only from the second layout on, since in the first one media had not been
            // read.
            ASSERT_TRUE(two.contains(path) && three.contains(path)) << path;
            EXPECT_EQ(two.at(path), three.at(path)) << path;
        }
        // What is still being read may move: src grew from 120 kB to 1.4 MB.
        ASSERT_TRUE(one.contains("/scan/src") && three.contains("/scan/src"));
        // In numbers, src goes from 4096 + 4096 + 120000 = 128,192 to 1,432,288 once util.c, gen
        // and out.o are added. This also shows that the equal outlines above do not come from a
        // layout that never changes.
        EXPECT_NE(one.at("/scan/src"), three.at("/scan/src"));

        // A kept cell shows the node of the new tree, with its colour key and name.
        const auto& layout = thirdLayout;
        for (std::int64_t i = 0; i < layout.count(); ++i) {
            const auto hit = layout.hitAt(i);
            // A cell kept from an older stage must have its node translated to the new tree. A
            // leftover old id could lie outside the tree or name another node, which the colour
            // key below would reveal.
            ASSERT_LT(hit.node.value, third.tree->count());
            EXPECT_EQ(hit.colorKey, third.colors.key(hit.node)) << third.tree->path(hit.node);
        }
    }
}

TEST(LiveLayout, TheCellsOfOneFolderNeverOverlap) {
    LiveScanRig rig;
    const Rect bounds{0, 0, 640, 400};
    std::vector<GrowingTable::Entry> top;
    for (int k = 0; k < 12; ++k) top.push_back({"d" + std::to_string(k), true, 4096});
    rig.scan.list("", top);
    // No expected size is given here, so it is 0.
    auto input = rig.input(MapStyle::treemap);
    auto layout = liveLayout(input, bounds, nullptr, nullptr);
    // The folders are read one after the other, each to the end, as a scan's workers do.
    for (int k = 0; k < 12; ++k) {
        // Sizes go round from 100,000 to 500,000: d0 gets 100,000, d4 gets 500,000 and d5 starts
        // again at 100,000. Each step therefore changes the shares of the folders.
        rig.scan.list("d" + std::to_string(k), {{"f", false, std::uint64_t(100000) * (k % 5 + 1)}});
        auto next = rig.input(MapStyle::treemap);
        auto nextLayout = liveLayout(next, bounds, &layout, &input);
        const auto* treemap = nextLayout.treemap();
        for (std::size_t a = 0; a < treemap->cells.size(); ++a) {
            const auto& cell = treemap->cells[a];
            // The allowance of 1e-9 is for rounding in the floating point sums.
            EXPECT_TRUE(cell.rect.x >= -1e-9 && cell.rect.y >= -1e-9 && cell.rect.maxX() <= 640 + 1e-9 &&
                        cell.rect.maxY() <= 400 + 1e-9);
            for (std::size_t b = a + 1; b < treemap->cells.size(); ++b) {
                const auto& other = treemap->cells[b];
                // Only cells with the same parent are compared, since a child is meant to lie on
                // top of its folder.
                if (other.parent != cell.parent || cell.parent < 0) continue;
                // Width and height of the common part, negative when the cells are apart. Two
                // cells that meet at x = 100 give a width of 0 and pass; an overlap needs both
                // values above 1e-6.
                const double w = std::min(cell.rect.maxX(), other.rect.maxX()) - std::max(cell.rect.x, other.rect.x);
                const double h = std::min(cell.rect.maxY(), other.rect.maxY()) - std::max(cell.rect.y, other.rect.y);
                EXPECT_TRUE(w <= 1e-6 || h <= 1e-6) << a << " and " << b << " after folder " << k;
            }
        }
        // Input and layout move on together, after the new layout has been made from the old pair,
        // so the next round again gets two that match.
        input = std::move(next);
        layout = std::move(nextLayout);
    }
    // At the end every folder is finished, and the whole scan is drawn.
    double area = 0;
    // Only the folders directly below the root are added up, as deeper cells would count the same
    // area twice. Together they have to fill 640 * 400 = 256,000.
    for (const auto& cell : layout.treemap()->cells)
        if (cell.depth == 1) area += cell.rect.width * cell.rect.height;
    EXPECT_NEAR(area, 640.0 * 400.0, 1.0);
}

TEST(LiveLayout, WithoutLiveFactsTheOrdinaryLayoutIsMade) {
    GrowingTable scan;
    scan.list("", {{"a", false, 100}, {"b", false, 50}});
    MapInput input;
    // Copies the table instead of reducing it, and leaves the input's live facts unset.
    input.tree = std::make_shared<const node_model::NodeTable>(scan.table());
    input.key = MapInput::Key{1, NodeID::root, MapStyle::treemap, SizeMode::allocated, 0};
    const Rect bounds{0, 0, 300, 200};
    EXPECT_EQ(Treemap::layoutLive(input, Treemap::Options{}, bounds, nullptr, nullptr).cells,
              Treemap::layout(input, Treemap::Options{}, bounds).cells);
    // The key still names the treemap style, but the sunburst functions are called directly here,
    // so the style does not choose the layout.
    EXPECT_EQ(Sunburst::layoutLive(input, Sunburst::Options{}, bounds, nullptr, nullptr).segments,
              Sunburst::layout(input, Sunburst::Options{}, bounds).segments);
}

}  // namespace
}  // namespace visualizer
