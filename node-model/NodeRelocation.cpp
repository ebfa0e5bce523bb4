/*
 * Rebuilds a node table, and the scan around it, after nodes were removed, moved or collapsed. The
 * requests first become a plan of marks per old node. A breadth-first walk from the root then
 * copies the surviving rows into a new table and records where each old node went. The scan uses
 * that map to renumber its issues and to reduce its tallies. The old table and scan stay
 * unchanged.
 */
#include "node-model/NodeRelocation.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "node-model/DiskScan.h"
#include "node-model/NodeTable.h"
#include "support/Hash.h"
#include "support/Precondition.h"

namespace node_model {

// A count of 3 gives 0, 1, 2. The limit keeps the highest identifier at 0xFFFFFFFE, below the
// value that means none.
NodeIDMap NodeIDMap::identity(std::size_t count) {
    PARDLE_PRECONDITION(count <= 0xFFFFFFFFu);
    NodeIDMap map;
    map.newIDs.resize(count);
    std::iota(map.newIDs.begin(), map.newIDs.end(), std::uint32_t{0});
    return map;
}

namespace {

// Separate bits, because one node can carry several marks: a folder may itself move and also
// receive other nodes.
constexpr std::uint8_t markRemoved = 0x01;
constexpr std::uint8_t markCollapsed = 0x02;
constexpr std::uint8_t markIncoming = 0x04;

// A moved node under its old identifier, with the name it takes in its new folder.
struct Incoming {
    std::uint32_t node;
    std::string name;
};

// What the relocations ask for, per old node.
struct Plan {
    std::vector<std::uint8_t> marks;
    // Filled together with the collapsed mark, as incoming is with its own, so a lookup guarded by
    // the mark finds its entry.
    std::unordered_map<std::uint32_t, NodeSizes> collapses;
    std::unordered_map<std::uint32_t, std::vector<Incoming>> incoming;
};

Plan makePlan(const NodeTable& old, const NodeRelocations& relocations) {
    const auto& parents = old.columns().parents;
    const auto& kinds = old.columns().kinds;
    const std::size_t n = old.count();
    Plan plan;
    plan.marks.assign(n, 0);

    std::vector<std::pair<NodeID, const NodeRelocation*>> ordered;
    ordered.reserve(relocations.size());
    for (const auto& [id, relocation] : relocations) {
        if (const auto* move = std::get_if<NodeRelocation::Move>(&relocation.value)) {
            // Checked for every move before anything is marked. Removals and collapses outside the
            // table are passed over later instead.
            PARDLE_PRECONDITION_MSG(id.value < n && move->to.value < n, "a move names a node outside the table");
        }
        ordered.emplace_back(id, &relocation);
    }
    // The hash map has no defined order. Sorting by identifier gives nodes moved into the same
    // folder the same order on every run.
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    for (const auto& [id, relocation] : ordered) {
        const std::uint32_t x = id.value;
        if (x >= n) continue;  // a removal or collapse outside the table has no effect
        if (const auto* collapse = std::get_if<NodeRelocation::Collapse>(&relocation->value)) {
            plan.marks[x] |= markCollapsed;
            plan.collapses[x] = collapse->to;
            continue;
        }
        if (x == 0) continue;  // the root always stays
        // A move also takes the node out of its old place. The mark is set before the destination
        // is examined, so a move that is refused below acts as a removal.
        plan.marks[x] |= markRemoved;
        const auto* move = std::get_if<NodeRelocation::Move>(&relocation->value);
        if (!move) continue;
        const std::uint32_t d = move->to.value;
        if (kinds[d] != value(NodeKind::directory)) continue;
        // Refuse a move into the node itself or below it. Descendants of x have higher
        // identifiers, so the walk up from d may stop at the first identifier below x.
        bool accepted = true;
        // With x = 5 and d = 9 whose parent is 5, the walk goes 9, 5 and refuses. With d = 4 it
        // stops at once, since nothing below 5 can lie inside it.
        for (std::uint32_t i = d; i != NodeID::none.value; i = parents[i]) {
            if (i == x) {
                accepted = false;
                break;
            }
            if (i < x) break;
        }
        if (!accepted) continue;
        plan.marks[d] |= markIncoming;
        plan.incoming[d].push_back(Incoming{x, move->name});
    }
    return plan;
}

}  // namespace

std::pair<NodeTable, NodeIDMap> NodeTable::applyingRelocations(const NodeRelocations& relocations) const {
    const Plan plan = makePlan(*this, relocations);
    const std::size_t n = count();

    std::size_t incomingNameBytes = 0;
    for (const auto& [_, list] : plan.incoming)
        for (const Incoming& in : list) incomingNameBytes += in.name.size();

    // The root starts with its own sizes only, because the final roll-up adds those of its
    // descendants again.
    NodeTable table(nameBytes(NodeID::root), kind(NodeID::root), ownSizes(NodeID::root), modifiedTime(NodeID::root),
                    tracksFreeable_);
    // The constructor gives the root no flags, so they are copied separately.
    table.c_.flagBits[0] = c_.flagBits[0];
    // No old node is placed twice, so n rows are enough.
    table.reserveCapacity(n, c_.names.size() + incomingNameBytes);

    NodeIDMap map;
    // Nodes the walk never reaches keep this value. That covers everything below a removed node,
    // including what was to be moved into it.
    map.newIDs.assign(n, NodeID::none.value);
    map.newIDs[0] = 0;

    // Holds old identifiers in the order of the new rows, so queue[i] is the old node that has the
    // new identifier i.
    std::vector<std::uint32_t> queue;
    queue.reserve(n);
    queue.push_back(0);
    std::vector<std::uint32_t> rowSources;
    NodeBatch batch;

    for (std::size_t i = 0; i < queue.size(); ++i) {
        const std::uint32_t x = queue[i];
        const std::uint8_t mark = plan.marks[x];
        // Nodes moved into it are not placed either, but a child moved out of it survives through
        // its destination.
        if (mark & markCollapsed) continue;  // a collapsed node keeps no children
        batch.removeAll();
        rowSources.clear();
        const std::uint32_t first = c_.firstChildren[x];
        const std::uint32_t childCount = c_.childCounts[x];
        for (std::uint32_t k = 0; k < childCount; ++k) {
            const std::uint32_t child = first + k;
            const std::uint8_t childMark = plan.marks[child];
            if (childMark & markRemoved) continue;
            // Own sizes, not the stored totals: a folder stored as 10 with a child of 6 enters as
            // 4 and is rolled up to 10 again.
            const NodeSizes sizes = (childMark & markCollapsed) ? plan.collapses.at(child) : ownSizes(NodeID(child));
            batch.append(nameBytes(NodeID(child)), nodeKindOrOther(c_.kinds[child]), NodeFlags(c_.flagBits[child]),
                         sizes, c_.modifiedTimes[child]);
            rowSources.push_back(child);
        }
        if (mark & markIncoming) {
            // Incoming nodes follow the children that stayed.
            for (const Incoming& in : plan.incoming.at(x)) {
                const NodeID y(in.node);
                const NodeSizes sizes =
                    (plan.marks[in.node] & markCollapsed) ? plan.collapses.at(in.node) : ownSizes(y);
                batch.append(in.name, kind(y), flags(y), sizes, c_.modifiedTimes[in.node]);
                rowSources.push_back(in.node);
            }
        }
        if (batch.isEmpty()) continue;
        const NodeIDs ids = table.appendChildren(batch, NodeID(static_cast<std::uint32_t>(i)));
        for (std::size_t j = 0; j < rowSources.size(); ++j) {
            // The new rows are consecutive and in batch order: when they start at 7, the third
            // source becomes 9. Pushing the sources in the same order keeps queue positions equal
            // to new identifiers.
            map.newIDs[rowSources[j]] = static_cast<std::uint32_t>(ids.startIndex + static_cast<std::int64_t>(j));
            queue.push_back(rowSources[j]);
        }
    }

    table.rollUpSizes();
    return {std::move(table), std::move(map)};
}

std::pair<DiskScan, NodeIDMap> DiskScan::applyingRelocations(const NodeRelocations& relocations) const {
    auto [table, map] = tree.applyingRelocations(relocations);

    ScanInfo newInfo = info;
    newInfo.issues.clear();
    for (const ScanIssue& issue : info.issues) {
        // An issue whose node is gone is dropped.
        if (auto id = map.newID(issue.node)) {
            ScanIssue moved = issue;
            moved.node = *id;
            newInfo.issues.push_back(moved);
        }
    }
    // Moves can change the order of identifiers, so the issues are sorted again. The stable sort
    // keeps several issues of one node in their earlier order.
    std::stable_sort(newInfo.issues.begin(), newInfo.issues.end(),
                     [](const ScanIssue& a, const ScanIssue& b) { return a.node < b.node; });

    // Every node that left the tree leaves the tallies; a tally never goes below zero.
    ScanCounts gone;
    // The kinds come from the old table, since a node that is gone has no row in the new one.
    const auto& kinds = tree.columns().kinds;
    for (std::size_t i = 0; i < map.newIDs.size(); ++i) {
        if (map.newIDs[i] != NodeID::none.value) continue;
        ++gone.entries;
        switch (kinds[i]) {
            case 1:
                ++gone.directories;
                break;
            case 2:
                ++gone.files;
                break;
            case 3:
                ++gone.symlinks;
                break;
            default:
                ++gone.others;
                break;
        }
    }
    ScanCounts counts = newInfo.counts.subtractingClamped(gone);
    // Only these five tallies are reduced; the other fields of the counts keep the values of the
    // old scan.
    newInfo.counts.entries = counts.entries;
    newInfo.counts.directories = counts.directories;
    newInfo.counts.files = counts.files;
    newInfo.counts.symlinks = counts.symlinks;
    newInfo.counts.others = counts.others;

    return {DiskScan{std::move(table), std::move(newInfo)}, std::move(map)};
}

}  // namespace node_model

std::size_t std::hash<node_model::NodeRelocation>::operator()(const node_model::NodeRelocation& r) const noexcept {
    using node_model::NodeRelocation;
    // The alternative's index is part of the hash, so a removal, which has no fields, still
    // contributes something.
    if (const auto* move = std::get_if<NodeRelocation::Move>(&r.value))
        return support::hashValues(r.value.index(), move->to, move->name);
    if (const auto* collapse = std::get_if<NodeRelocation::Collapse>(&r.value))
        return support::hashValues(r.value.index(), collapse->to);
    return support::hashValues(r.value.index());
}
