/*
 * Lays out a folder tree while its scan is still running, so that finished items keep their place
 * from one layout to the next. ScanCompletion works out which folders are fully read, and
 * summarizeLive carries that over to the reduced tree together with the scanned node behind each
 * reduced node. The two layoutLive functions then hand this and the previous layout to a builder,
 * which copies the settled elements, gives newly finished children a fixed share of the open space
 * and redraws the growing ones in the rest. Completion has to be updated before the tree is
 * summarized, and a previous layout must come with the facts it was built from, because its node
 * ids are matched through their source ids.
 */
#include "visualizer/LiveMap.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace visualizer {

using node_model::NodeFlags;
using node_model::NodeKind;

// ---- completion ----

void ScanCompletion::update(const NodeTable& table) {
    // Walks the unfinished folders depth first with its own stack, so deep trees cannot exhaust
    // the call stack. A folder is marked once its directory children are all marked; files never
    // hold it back. Marks from earlier calls are kept, so each call resumes from what is already
    // known.
    const std::size_t count = table.count();
    if (count == 0) return;
    // One bit per node in 64-bit words, rounded up: 65 nodes need (65 + 63) / 64 = 2 words.
    // Resizing keeps the earlier marks and adds cleared ones.
    if (done_.size() * 64 < count) done_.resize((count + 63) / 64, 0);
    if (marked(NodeID::root.value)) return;
    const auto& c = table.columns();
    constexpr std::uint8_t directory = node_model::value(NodeKind::directory);
    constexpr std::uint8_t skipped = NodeFlags::notEntered.value | NodeFlags::unreadable.value;
    // A root that is not a directory has nothing to wait for.
    if (c.kinds[0] != directory) {
        mark(NodeID::root.value);
        return;
    }
    struct Frame {
        std::uint32_t node;
        std::uint32_t next;
        std::uint32_t end;
        // Stays true until a child folder turns out to be unfinished.
        bool whole;
    };
    std::vector<Frame> stack;
    // A folder whose children were never appended is unread, unless it is never to be entered.
    auto enter = [&](std::uint32_t folder) {
        // Index 0 is the root, which is nobody's child, so a first child of 0 with a count of 0
        // means that no children were recorded. A folder with a non-zero first child and a count
        // of 0 gets an empty frame instead and is marked when that frame is popped.
        if (c.firstChildren[folder] == 0 && c.childCounts[folder] == 0) {
            if ((c.flagBits[folder] & skipped) != 0) mark(folder);
            return;
        }
        const std::uint32_t first = c.firstChildren[folder];
        stack.push_back(Frame{folder, first, first + c.childCounts[folder], true});
    };
    enter(NodeID::root.value);
    if (stack.empty() && !marked(NodeID::root.value)) return;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.end) {
            // The cursor moves on before enter() runs: enter() may push onto the stack and
            // reallocate it, after which the frame reference must not be used.
            const std::uint32_t child = frame.next++;
            // Marked folders are skipped with all they hold, so repeated updates do not walk
            // finished subtrees again.
            if (c.kinds[child] != directory || marked(child)) continue;
            const std::size_t depth = stack.size();
            enter(child);
            // An unchanged depth means enter() pushed no frame. If the child was not marked
            // either, it is still unread, and the folder on top, its parent, cannot be whole in
            // this pass.
            if (stack.size() == depth && !marked(child)) stack.back().whole = false;
            continue;
        }
        // Copied because pop_back destroys the frame. An unfinished folder passes its state up one
        // level here, and so step by step to the root.
        const Frame done = frame;
        stack.pop_back();
        if (done.whole)
            mark(done.node);
        else if (!stack.empty())
            stack.back().whole = false;
    }
}

bool ScanCompletion::isComplete(const NodeTable& table, NodeID node) const {
    // A node beyond the table counts as unfinished, while anything other than a directory is
    // complete as soon as it is in the table.
    if (node.value >= table.count()) return false;
    return table.kind(node) != NodeKind::directory || marked(node.value);
}

// Completion is looked up in the full table through sourceIds, not in the reduced tree, whose
// nodes have numbers of their own. The complete list runs parallel to sourceIds: entry k describes
// node k of the reduced tree.
LiveTree summarizeLive(const NodeTable& table, const ScanCompletion& completion, std::int64_t budget, SizeMode mode,
                       double share, std::uint64_t expectedRootSize) {
    LiveMapFacts facts;
    NodeTable tree = TreeSummary::summarize(table, budget, mode, share, &facts.sourceIds);
    facts.complete.resize(facts.sourceIds.size());
    for (std::size_t k = 0; k < facts.sourceIds.size(); ++k)
        facts.complete[k] = completion.isComplete(table, NodeID(facts.sourceIds[k])) ? 1 : 0;
    facts.expectedRootSize = expectedRootSize;
    return LiveTree{std::move(tree), std::move(facts)};
}

namespace {

using Pick = ChildPicker::Pick;

std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) {
    // Unsigned addition wraps, so a sum below one of its operands has overflowed: UINT64_MAX - 1
    // plus 3 gives 1 and is returned as UINT64_MAX.
    return a + b < a ? UINT64_MAX : a + b;
}

std::uint64_t sizeOf(const std::vector<Pick>& picks) {
    std::uint64_t sum = 0;
    for (const auto& p : picks) sum = saturatingSum(sum, p.size);
    return sum;
}

/// What both live builders take from the previous layout: its nodes by the scanned node they
/// stand for, and the children of each of its elements.
struct Earlier {
    std::unordered_map<std::uint32_t, std::uint32_t> nodeBySource;  ///< in the new tree
    std::unordered_map<std::uint32_t, std::int64_t> indexBySource;  ///< folders of the previous layout
    std::vector<std::vector<std::int64_t>> children;                ///< of the previous layout

    template <class Element>
    void prepare(const LiveMapFacts& facts, const std::vector<Element>& elements, const LiveMapFacts& before) {
        // Source ids are the link between the two trees, since the same folder may have another
        // number in each reduced tree.
        nodeBySource.reserve(facts.sourceIds.size());
        for (std::size_t k = 0; k < facts.sourceIds.size(); ++k)
            nodeBySource.emplace(facts.sourceIds[k], static_cast<std::uint32_t>(k));
        children.resize(elements.size());
        indexBySource.reserve(elements.size());
        for (std::size_t k = 0; k < elements.size(); ++k) {
            const auto& element = elements[k];
            // Elements are visited in index order, so each child list keeps the order in which the
            // children were added before.
            if (element.parent >= 0) children[static_cast<std::size_t>(element.parent)].push_back(std::int64_t(k));
            // A smaller-items element carries the node of its folder, so it is left out to keep
            // the lookup on the folder itself. Files do get in, which is why the builders check
            // the kind of what they find.
            if (element.kind != MapCellKind::smallerItems)
                indexBySource.emplace(before.source(element.node), static_cast<std::int64_t>(k));
        }
    }
};

/// The children of a folder being laid out: those kept from before are already placed; the others
/// split into the finished ones and those still growing.
struct Split {
    std::vector<Pick> finished;
    std::vector<Pick> growing;
    std::uint64_t kept = 0;  ///< the size of the children kept in place
    // Filled in by the picker; a smaller-items element is drawn only when this is above zero.
    std::int64_t hidden = 0;
};

// Sorts the picked children by whether their place may become permanent. Children already copied
// are dropped so that they do not appear twice. In a whole folder everything counts as finished,
// so growing stays empty.
Split splitChildren(const NodeTable& tree, const LiveMapFacts& facts, NodeID folder, SizeMode mode,
                    std::uint64_t minimum, std::int64_t budget, const std::unordered_set<std::uint32_t>& kept,
                    bool whole) {
    Split split;
    auto picks = ChildPicker::pick(tree, folder, mode, minimum, budget, split.hidden);
    for (const auto& p : picks) {
        if (kept.contains(p.node.value)) continue;
        (whole || facts.isComplete(p.node) ? split.finished : split.growing).push_back(p);
    }
    return split;
}

// Builds the treemap cells. The vectors cells, openRects and settled run parallel and grow through
// add(). Cell 0 is the root, and a parent comes before its children. The queue holds the folders
// still to be opened, ranked by area.
struct LiveTreemapBuilder {
    const NodeTable& tree;
    const NodeColorKeys& colors;
    const LiveMapFacts& facts;
    SizeMode mode;
    Rect bounds;
    const Treemap::Options& options;
    const TreemapLayout* previous;
    const LiveMapFacts* previousFacts;
    Earlier earlier;
    std::vector<TreemapLayout::Cell> cells;
    std::vector<Rect> openRects;
    std::vector<std::uint8_t> settled;
    MaxHeap queue;

    bool full() const { return static_cast<std::int64_t>(cells.size()) >= options.maxCells; }

    void add(const TreemapLayout::Cell& cell, Rect open, bool isSettled) {
        cells.push_back(cell);
        openRects.push_back(open);
        settled.push_back(isSettled ? 1 : 0);
    }

    /// Copies a kept child with everything drawn inside it; a node the reduced tree no longer
    /// holds is left out with what it holds.
    void copy(std::int64_t from, std::int64_t parent) {
        // Rectangle and size are taken over as they were; node, parent and colour key are renewed,
        // since they refer to the new tree and the new cell list. Copied cells do not enter the
        // queue, so nothing inside them is laid out again.
        const auto& old = previous->cells[static_cast<std::size_t>(from)];
        const auto found = earlier.nodeBySource.find(previousFacts->source(old.node));
        if (found == earlier.nodeBySource.end() || full()) return;
        TreemapLayout::Cell cell = old;
        cell.node = NodeID(found->second);
        cell.parent = parent;
        cell.colorKey = colors.key(cell.node);
        add(cell, previous->openRects[static_cast<std::size_t>(from)], true);
        const auto index = static_cast<std::int64_t>(cells.size()) - 1;
        for (auto child : earlier.children[static_cast<std::size_t>(from)]) copy(child, index);
    }

    /// Lays the picks (and the parts without cells) out in the rectangle, largest first.
    void place(std::int64_t i, const std::vector<Pick>& picks, std::uint64_t smaller, std::uint64_t unfound,
               std::int64_t hidden, Rect rect, bool isSettled) {
        // A copy, because add() may reallocate cells while the parent is still in use.
        const TreemapLayout::Cell parent = cells[static_cast<std::size_t>(i)];
        struct Part {
            double weight;
            std::int64_t pick;  ///< -1 smaller items, -2 not found yet
        };
        std::vector<Part> parts;
        parts.reserve(picks.size() + 2);
        for (std::size_t k = 0; k < picks.size(); ++k) parts.push_back({double(picks[k].size), std::int64_t(k)});
        if (smaller > 0) parts.push_back({double(smaller), -1});
        if (unfound > 0) parts.push_back({double(unfound), -2});
        // The sort is stable, so parts of equal weight keep their order and the same input gives
        // the same arrangement.
        std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.weight > b.weight; });
        std::vector<double> weights;
        weights.reserve(parts.size());
        double total = 0;
        for (const auto& part : parts) {
            weights.push_back(part.weight);
            total += part.weight;
        }
        const auto rects = Treemap::squarify(weights, total, rect);
        for (std::size_t k = 0; k < rects.size(); ++k) {
            const Rect& r = rects[k];
            // The part not found yet takes up its area without a cell, which leaves a gap for what
            // the scan still brings.
            if (parts[k].pick == -2) continue;
            if (parts[k].pick == -1) {
                if (hidden > 0 && r.width * r.height >= options.minCellArea)
                    add(TreemapLayout::Cell{parent.node, MapCellKind::smallerItems, parent.depth + 1, parent.colorKey,
                                            smaller, r, Rect{}, i, hidden},
                        Rect{}, isSettled);
                continue;
            }
            const auto& p = picks[static_cast<std::size_t>(parts[k].pick)];
            // Cells under half a point on either side are not added; their area stays blank.
            if (!(r.width >= 0.5 && r.height >= 0.5)) continue;
            const bool folder = tree.kind(p.node) == NodeKind::directory;
            add(TreemapLayout::Cell{p.node, folder ? MapCellKind::closedFolder : MapCellKind::file, parent.depth + 1,
                                    colors.key(p.node), p.size, r, Rect{}, i, 0},
                Rect{}, isSettled);
            // A folder is queued only if its inside, less the padding on both sides, can reach the
            // minimum side. With a minimum of 20 and a padding of 2, both sides need at least 24.
            const double side = options.minOpenSide + 2 * options.padding;
            if (folder && !tree.children(p.node).empty() && r.width >= side && r.height >= side)
                queue.push(static_cast<std::int64_t>(cells.size()) - 1, r.width * r.height);
        }
    }

    void expand(std::int64_t i) {
        // Copied because cells grows below. An early return leaves the folder closed and its
        // header empty. The size check also keeps the reference below from being zero.
        const TreemapLayout::Cell cell = cells[static_cast<std::size_t>(i)];
        Rect header;
        const auto opened = Treemap::contentRect(cell, i == 0, bounds, options, header);
        if (!opened || cell.size == 0 || cell.depth >= options.maxDepth) return;
        const Rect content = *opened;
        // For the root, the expected size can exceed what has been found. With 30 found of 100
        // expected, the children share 30 % of the content and 70 % stays open. Other folders are
        // measured by their current size.
        const std::uint64_t reference = i == 0 ? std::max(cell.size, facts.expectedRootSize) : cell.size;
        Rect open = content;
        std::uint64_t remaining = reference;
        std::unordered_set<std::uint32_t> kept;
        const std::size_t before = cells.size();
        // 1. What a previous layout of this same cell gave to finished children stays theirs.
        if (previous) {
            const auto found = earlier.indexBySource.find(facts.source(cell.node));
            if (found != earlier.indexBySource.end()) {
                const auto from = static_cast<std::size_t>(found->second);
                const auto& old = previous->cells[from];
                // Old places are reused only if the rectangle is exactly the same, since the
                // copied cells and the open rectangle hold absolute coordinates.
                if (old.rect == cell.rect && old.depth == cell.depth && isFolder(old.kind)) {
                    open = previous->openRects[from];
                    for (auto child : earlier.children[from]) {
                        // Unsettled cells are not copied; their space is still part of the old
                        // open rectangle and is divided anew.
                        if (!previous->settled[static_cast<std::size_t>(child)]) continue;
                        const auto& was = previous->cells[static_cast<std::size_t>(child)];
                        // Taken off even if the copy is left out, because the open rectangle no
                        // longer includes that child's area. The subtraction stops at zero rather
                        // than wrapping.
                        remaining = was.size < remaining ? remaining - was.size : 0;
                        const std::size_t at = cells.size();
                        copy(child, i);
                        // copy() adds the child first and its contents after it, so the cell at
                        // this index is the child. If nothing was added, the child stays available
                        // to the picker.
                        if (cells.size() > at) kept.insert(cells[at].node.value);
                    }
                }
            }
        }
        // Counted after the copying, with one place held back for the smaller-items cell: a limit
        // of 100 with 40 cells used leaves 59 children.
        const std::int64_t budget = options.maxCells - static_cast<std::int64_t>(cells.size()) - 1;
        // Turns the smallest cell area into bytes. A content of 100 by 50 for 1,000,000 bytes
        // gives 0.005 square points per byte, so a minimum area of 20 means 4,000 bytes.
        const auto minimum =
            ChildPicker::minimumBytes(options.minCellArea / (content.width * content.height / double(reference)));
        const bool whole = facts.isComplete(cell.node);
        Split split;
        if (budget > 0 && minimum) split = splitChildren(tree, facts, cell.node, mode, *minimum, budget, kept, whole);
        std::uint64_t keptSize = 0;
        // The copied range also holds deeper cells, whose bytes are already part of their parents,
        // so only direct children are added up.
        for (std::size_t k = before; k < cells.size(); ++k)
            if (cells[k].parent == i) keptSize = saturatingSum(keptSize, cells[k].size);
        const std::uint64_t finishedSize = sizeOf(split.finished);
        const std::uint64_t picked = saturatingSum(saturatingSum(keptSize, finishedSize), sizeOf(split.growing));
        const std::uint64_t smaller = cell.size > picked ? cell.size - picked : 0;
        // Cannot wrap, as the reference is at least the cell's size; it is zero for folders other
        // than the root.
        const std::uint64_t unfound = reference - cell.size;
        if (whole) {
            // Nothing here grows any more: what is open is shared as a finished folder's content.
            place(i, split.finished, smaller, unfound, split.hidden, open, true);
            // An empty open rectangle records that no space is left to give away.
            open = Rect{open.x, open.y, 0, 0};
        } else {
            // 2. Children finished since the last layout take one strip of what is open, for good.
            if (!split.finished.empty() && open.width > 0 && open.height > 0) {
                // The strip's share is measured against the bytes not yet settled. With 100
                // finished bytes of 400 remaining and an open area of 200 by 80, the strip is 50
                // wide and 150 remain for the other 300 bytes, so the scale is unchanged.
                const double share = remaining > 0 ? std::min(1.0, double(finishedSize) / double(remaining)) : 1.0;
                Rect strip = open;
                // Cutting across the longer side keeps both the strip and the remainder from
                // getting needlessly thin.
                if (open.width >= open.height) {
                    strip.width = open.width * share;
                    open.x += strip.width;
                    open.width -= strip.width;
                } else {
                    strip.height = open.height * share;
                    open.y += strip.height;
                    open.height -= strip.height;
                }
                place(i, split.finished, 0, 0, 0, strip, true);
            }
            // 3. What still grows shares the rest with the smaller items and the part not found yet.
            place(i, split.growing, smaller, unfound, split.hidden, open, false);
        }
        // Looked up again by index, since place() may have moved the cells. The root keeps its own
        // kind, and a folder that gained no cells stays closed.
        auto& stored = cells[static_cast<std::size_t>(i)];
        if (cells.size() > before && stored.kind != MapCellKind::root) stored.kind = MapCellKind::openFolder;
        stored.headerRect = header;
        // Growing children were drawn inside this rectangle but are not subtracted from it, so the
        // next layout can divide it again.
        openRects[static_cast<std::size_t>(i)] = open;
    }
};

// Builds the sunburst on the same principle with angles instead of rectangles. Settled children
// fill a folder's sweep from its start angle, and openStarts holds the angle where the unsettled
// rest begins. All four vectors run parallel.
struct LiveSunburstBuilder {
    const NodeTable& tree;
    const NodeColorKeys& colors;
    const LiveMapFacts& facts;
    SizeMode mode;
    const Sunburst::Options& options;
    const SunburstLayout* previous;
    const LiveMapFacts* previousFacts;
    Earlier earlier;
    std::vector<SunburstLayout::Segment> segments;
    std::vector<double> openStarts;
    std::vector<std::uint8_t> settled;
    std::vector<std::uint8_t> copied;
    std::int64_t deepest = 0;

    bool full() const { return static_cast<std::int64_t>(segments.size()) >= options.maxSegments; }

    void add(const SunburstLayout::Segment& segment, double openStart, bool isSettled, bool isCopied) {
        segments.push_back(segment);
        openStarts.push_back(openStart);
        settled.push_back(isSettled ? 1 : 0);
        copied.push_back(isCopied ? 1 : 0);
        deepest = std::max(deepest, segment.depth);
    }

    void copy(std::int64_t from, std::int64_t parent) {
        const auto& old = previous->segments[static_cast<std::size_t>(from)];
        const auto found = earlier.nodeBySource.find(previousFacts->source(old.node));
        if (found == earlier.nodeBySource.end() || full()) return;
        SunburstLayout::Segment segment = old;
        segment.node = NodeID(found->second);
        segment.parent = parent;
        segment.colorKey = colors.key(segment.node);
        add(segment, previous->openStarts[static_cast<std::size_t>(from)], true, true);
        const auto index = static_cast<std::int64_t>(segments.size()) - 1;
        for (auto child : earlier.children[static_cast<std::size_t>(from)]) copy(child, index);
    }

    void expand(std::size_t i) {
        // The contents of a copied segment were copied with it; expanding it would add them a
        // second time.
        if (copied[i]) return;
        const SunburstLayout::Segment seg = segments[i];
        if (!isFolder(seg.kind) || seg.depth >= options.maxRings || seg.size == 0 ||
            tree.kind(seg.node) != NodeKind::directory)
            return;
        const auto index = static_cast<std::int64_t>(i);
        const std::uint64_t reference = i == 0 ? std::max(seg.size, facts.expectedRootSize) : seg.size;
        double start = seg.startAngle;
        std::uint64_t remaining = reference;
        std::unordered_set<std::uint32_t> kept;
        const std::size_t before = segments.size();
        std::uint64_t keptSize = 0;
        if (previous) {
            const auto found = earlier.indexBySource.find(facts.source(seg.node));
            if (found != earlier.indexBySource.end()) {
                const auto from = static_cast<std::size_t>(found->second);
                const auto& old = previous->segments[from];
                if (old.startAngle == seg.startAngle && old.endAngle == seg.endAngle && old.depth == seg.depth &&
                    isFolder(old.kind)) {
                    // New children continue where the settled ones ended last time.
                    start = previous->openStarts[from];
                    for (auto child : earlier.children[from]) {
                        if (!previous->settled[static_cast<std::size_t>(child)]) continue;
                        const auto& was = previous->segments[static_cast<std::size_t>(child)];
                        remaining = was.size < remaining ? remaining - was.size : 0;
                        const std::size_t at = segments.size();
                        copy(child, index);
                        if (segments.size() > at) {
                            kept.insert(segments[at].node.value);
                            keptSize = saturatingSum(keptSize, segments[at].size);
                        }
                    }
                }
            }
        }
        const double sweep = seg.endAngle - seg.startAngle;
        // The bytes that fill the smallest angle: with a minimum of 0.01, a sweep of 2 and
        // 1,000,000 bytes, that is 5,000.
        const auto minimum = ChildPicker::minimumBytes(options.minAngle / sweep * double(reference));
        const std::int64_t budget = options.maxSegments - static_cast<std::int64_t>(segments.size()) - 1;
        const bool whole = facts.isComplete(seg.node);
        Split split;
        if (minimum && budget > 0) split = splitChildren(tree, facts, seg.node, mode, *minimum, budget, kept, whole);
        // Spreads the unsettled bytes over the unsettled angle. If 400 of 1,000 bytes hold 0.8 of
        // a sweep of 2, the other 600 get 1.2, which is still 0.002 per byte. The check avoids
        // dividing by zero.
        const double perByte = remaining > 0 ? (seg.endAngle - start) / double(remaining) : 0;
        double a = start;
        const std::int64_t depth = seg.depth + 1;
        auto put = [&](const Pick& p, bool isSettled) {
            // Clamped so that rounding cannot push a segment past its parent's end.
            const double end = std::min(seg.endAngle, a + double(p.size) * perByte);
            const bool folder = tree.kind(p.node) == NodeKind::directory;
            add(SunburstLayout::Segment{p.node, folder ? MapCellKind::closedFolder : MapCellKind::file, depth,
                                        colors.key(p.node), p.size, a, end, index, 0},
                end, isSettled, false);
            a = end;
        };
        // Finished children go first so that the settled part stays one unbroken run from the
        // start; the angle reached after them is where the next layout may begin again.
        for (const auto& p : split.finished) put(p, true);
        const double open = a;
        for (const auto& p : split.growing) put(p, false);
        const std::uint64_t picked =
            saturatingSum(saturatingSum(keptSize, sizeOf(split.finished)), sizeOf(split.growing));
        const std::uint64_t smaller = seg.size > picked ? seg.size - picked : 0;
        // Bytes expected but not found get no segment, so they show as a gap at the end of the
        // root's sweep.
        const double smallerEnd = std::min(seg.endAngle, a + double(smaller) * perByte);
        if (split.hidden > 0 && smallerEnd - a >= options.minAngle)
            add(SunburstLayout::Segment{seg.node, MapCellKind::smallerItems, depth, seg.colorKey, smaller, a,
                                        smallerEnd, index, split.hidden},
                smallerEnd, whole, false);
        if (segments.size() > before && i != 0) segments[i].kind = MapCellKind::openFolder;
        // A whole folder has nothing left to give away, so its open part starts at its end.
        openStarts[i] = whole ? seg.endAngle : open;
    }
};

}  // namespace

namespace Treemap {

TreemapLayout layoutLive(const MapInput& input, const Options& options, Rect bounds, const TreemapLayout* previous,
                         const LiveMapFacts* previousFacts, std::stop_token stop) {
    // Without live facts the ordinary layout applies and the previous one is ignored. A root
    // outside the tree gives a layout without cells.
    if (!input.live) return layout(input, options, bounds, stop);
    TreemapLayout result;
    result.root = input.key.root;
    result.bounds = bounds;
    if (!input.tree || input.key.root.value >= input.tree->count()) return result;
    const NodeTable& tree = *input.tree;
    const NodeID root = input.key.root;
    // The previous layout is used only for the same root and bounds, with its facts at hand and
    // its lists of equal length, because the builder indexes them in parallel. Otherwise the map
    // is laid out from scratch.
    if (previous &&
        (!previousFacts || previous->bounds != bounds || previous->root != root ||
         previous->openRects.size() != previous->cells.size() || previous->settled.size() != previous->cells.size()))
        previous = nullptr;
    LiveTreemapBuilder builder{
        tree, input.colors, *input.live, input.key.sizeMode, bounds, options, previous, previousFacts, {}, {},
        {},   {},           {}};
    if (previous) builder.earlier.prepare(*input.live, previous->cells, *previousFacts);
    // The root has to be added first: expand() recognises it by index 0.
    builder.add(TreemapLayout::Cell{root, MapCellKind::root, 0, input.colors.key(root),
                                    tree.size(root, input.key.sizeMode), bounds, Rect{}, -1, 0},
                bounds, false);
    if (bounds.width >= 1 && bounds.height >= 1) {
        if (tree.kind(root) == NodeKind::directory) builder.expand(0);
        // Opens the largest folder first, so a tight cell limit is spent where there is most room.
        // A stop request ends the loop between two folders, and what has been built so far is
        // still returned.
        while (!builder.full()) {
            const auto next = builder.queue.pop();
            if (!next || stop.stop_requested()) break;
            builder.expand(*next);
        }
    }
    result.cells = std::move(builder.cells);
    result.openRects = std::move(builder.openRects);
    result.settled = std::move(builder.settled);
    result.indexByNode.reserve(result.cells.size());
    // Smaller-items cells share their folder's node and would replace its entry here.
    for (std::size_t i = 0; i < result.cells.size(); ++i)
        if (result.cells[i].kind != MapCellKind::smallerItems)
            result.indexByNode[result.cells[i].node] = static_cast<std::int64_t>(i);
    return result;
}

}  // namespace Treemap

namespace Sunburst {

SunburstLayout layoutLive(const MapInput& input, const Options& options, Rect bounds, const SunburstLayout* previous,
                          const LiveMapFacts* previousFacts, std::stop_token stop) {
    if (!input.live) return layout(input, options, bounds, stop);
    // Same conditions as for the treemap: the angles carry over only with matching root, bounds
    // and list lengths.
    if (previous && (!previousFacts || previous->bounds != bounds || previous->root != input.key.root ||
                     previous->openStarts.size() != previous->segments.size() ||
                     previous->settled.size() != previous->segments.size()))
        previous = nullptr;
    SunburstLayout result;
    result.root = input.key.root;
    result.bounds = bounds;
    std::int64_t deepest = 1;
    if (input.tree && input.key.root.value < input.tree->count()) {
        const NodeTable& tree = *input.tree;
        const NodeID root = input.key.root;
        LiveSunburstBuilder b{
            tree, input.colors, *input.live, input.key.sizeMode, options, previous, previousFacts, {}, {}, {}, {}, {},
            0};
        if (previous) b.earlier.prepare(*input.live, previous->segments, *previousFacts);
        b.add(SunburstLayout::Segment{root, MapCellKind::root, 0, input.colors.key(root),
                                      tree.size(root, input.key.sizeMode), 0, fullCircle, -1, 0},
              0, false, false);
        if (options.maxSegments > 1) {
            // The size is read anew on each pass because expand() appends segments. Going through
            // them in index order opens a folder after its parent, without a separate queue.
            for (std::size_t i = 0; i < b.segments.size(); ++i) {
                if (stop.stop_requested() || b.full()) break;
                b.expand(i);
            }
        }
        result.segments = std::move(b.segments);
        result.openStarts = std::move(b.openStarts);
        result.settled = std::move(b.settled);
        deepest = b.deepest;
    }
    // All the rings from the start, so that their radii never change while the scan goes deeper.
    finish(result, std::max(deepest, options.maxRings));
    return result;
}

}  // namespace Sunburst

}  // namespace visualizer
