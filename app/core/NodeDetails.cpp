/*
 * Collects what is known about one node of a scan document, in two steps. The `NodeDetails`
 * constructor looks up names, sizes and the cleanup item containing the node, then settles on one
 * status. `NodeEvidence::load` walks the whole subtree and climbs from the cleanup items, so it
 * takes a stop token and can return partly filled evidence.
 */
#include "app/core/NodeDetails.h"

#include <algorithm>

namespace app {

NodeDetails::NodeDetails(const ScanDocument& document, NodeID n) : node(n) {
    const auto& tree = document.scan.tree;
    name = n == NodeID::root ? tree.rootPath() : tree.name(n);
    displayPath = document.matcher.context().abbreviate(tree.path(n));
    kind = tree.kind(n);
    sizes = tree.sizes(n);
    const std::uint64_t rootSize = tree.size(NodeID::root, SizeMode::allocated);
    // The share goes by allocated size: 25 GB of a 100 GB root gives 0.25, and an empty root gives
    // 0 instead of a division by zero.
    share = rootSize == 0 ? 0 : static_cast<double>(sizes.allocated) / static_cast<double>(rootSize);
    flags = tree.flags(n);
    issue = document.issueForNode(n);
    itemIndex = document.itemContaining(n);
    const auto& denylist = document.matcher.denylist();
    // Outside any cleanup item, the denylist alone can change the status, and the item fields keep
    // their defaults.
    if (!itemIndex) {
        if (denylist.neverRemoves(displayPath)) status = Status::neverRemoved;
        return;
    }
    item = document.analysis.items()[static_cast<std::size_t>(*itemIndex)];
    isItem = item->node == n;
    containsStricterItems = document.analysis.nestedNeedsMoreCare(*itemIndex);
    // The first test that holds decides, so the order is the precedence; `needsChoice` is left for
    // removable items that none of the earlier tests claimed.
    if (item->isPreselected)
        status = Status::preselected;
    else if (denylist.neverRemoves(item->logicalPath))
        status = Status::neverRemoved;
    else if (!item->isRemovable)
        status = Status::explainOnly;
    else if (denylist.isInUserFolder(item->logicalPath))
        status = Status::insideUserFolder;
    else
        status = Status::needsChoice;
}

NodeEvidence NodeEvidence::load(const ScanDocument& document, NodeID node, std::stop_token stop,
                                const LastOpenedLookup& lastOpened) {
    NodeEvidence evidence;
    const auto& tree = document.scan.tree;
    if (node.value >= tree.count()) return evidence;
    const auto& columns = tree.columns();
    const std::uint32_t* times = columns.modifiedTimes.data();
    const std::uint8_t* kinds = columns.kinds.data();
    constexpr auto directory = static_cast<std::uint8_t>(node_model::NodeKind::directory);

    std::uint32_t newest = times[node.value];
    // An explicit stack keeps deeply nested folders from using up the call stack. Children's times
    // are read while their folder is visited, so only directories need pushing.
    std::vector<NodeID> stack{node};
    std::uint64_t taken = 0;
    bool stopped = false;
    while (!stack.empty()) {
        const NodeID current = stack.back();
        stack.pop_back();
        // Counts folders visited, not entries, and looks at the token every 65,536 of them.
        if ((++taken & 0xFFFF) == 0 && stop.stop_requested()) {
            stopped = true;
            break;
        }
        for (auto child : tree.children(current)) {
            newest = std::max(newest, times[child.value]);
            if (kinds[child.value] == directory) stack.push_back(child);
        }
    }
    // A time of 0 counts as unknown. After a stop, this is the newest time among the entries
    // reached so far.
    if (newest != 0) evidence.newestModification = support::Date::fromUnix(static_cast<double>(newest));
    // The token is asked again because a small subtree never reaches the check inside the loop.
    if (stopped || stop.stop_requested()) return evidence;

    if (lastOpened) evidence.lastOpened = lastOpened(tree.path(node));
    if (document.itemContaining(node)) return evidence;

    const auto& items = document.analysis.items();
    const std::uint32_t* parents = columns.parents.data();
    std::vector<std::int64_t> inside;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::uint32_t current = items[i].node.value;
        if (current == node.value || current >= tree.count()) continue;
        // Climb from the item's parent: the node itself counts before the root ends the climb.
        current = parents[current];
        while (true) {
            if (current == node.value) {
                inside.push_back(static_cast<std::int64_t>(i));
                break;
            }
            // Relies on parents having lower numbers than their children. For node 40, an item
            // whose parents are 52 then 40 counts as inside; one whose parent is 12 ends the climb
            // at once, as 12 is already below 40.
            if (current == node_model::NodeID::none.value || current < node.value) break;
            current = parents[current];
        }
    }
    evidence.explainedInsideCount = static_cast<std::int64_t>(inside.size());
    for (auto index : inside) {
        const auto& sizes = items[static_cast<std::size_t>(index)].sizes;
        evidence.explainedInsideSizes.allocated += sizes.allocated;
        evidence.explainedInsideSizes.logical += sizes.logical;
        evidence.explainedInsideSizes.freeable += sizes.freeable;
    }
    // Each size mode gets its own top five, with ties left in the analysis order; the count and
    // sums above cover all the items inside.
    for (auto mode : node_model::allSizeModes) {
        auto list = inside;
        std::stable_sort(list.begin(), list.end(), [&](std::int64_t a, std::int64_t b) {
            return items[static_cast<std::size_t>(a)].sizes.value(mode) >
                   items[static_cast<std::size_t>(b)].sizes.value(mode);
        });
        if (list.size() > 5) list.resize(5);
        evidence.explainedInside[mode] = std::move(list);
    }
    return evidence;
}

}  // namespace app
