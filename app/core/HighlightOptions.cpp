/*
 * Gathers the cleanup items of a scan into lists that can be highlighted together, and marks the
 * tree nodes they cover. makeOptions collects item indexes by pre-selection, by project age and by
 * rule group, and optionOf totals and sorts each list; one item can be in several options. Project
 * age rests on newestModification, which finds the latest time of each subtree in a single
 * backward pass. highlightMarks turns a list of item indexes into one byte per node. Both tree
 * passes need a parent's index to be lower than its children's.
 */
#include "app/core/HighlightOptions.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "support/Translation.h"

namespace app {

// The two fixed options hash to their variant index, 0 and 1; a group also mixes in its
// identifier. Equal IDs give equal hashes, as an unordered container requires.
std::size_t HighlightIDHash::operator()(const HighlightID& id) const noexcept {
    std::size_t hash = id.value.index();
    if (const auto* group = std::get_if<HighlightID::Group>(&id.value))
        hash = hash * 1000003u ^ std::hash<std::string>{}(group->id);
    return hash;
}

bool isStaleProjectGroup(const std::string& group) {
    return group == "project-dependencies" || group == "build-output";
}

std::vector<std::uint32_t> newestModification(const node_model::NodeTable& table) {
    const std::size_t n = table.count();
    std::vector<std::uint32_t> newest(n, 0);
    const auto& columns = table.columns();
    const std::uint32_t* parents = columns.parents.data();
    const std::uint32_t* times = columns.modifiedTimes.data();
    // Counting down means a node has its whole subtree's maximum before it passes it to its
    // parent. If node 5 has time 300 and its parent 2 has 100, newest[2] is already 300 when the
    // loop reaches 2, and max keeps it.
    for (std::size_t i = n; i-- > 0;) {
        newest[i] = std::max(newest[i], times[i]);
        const std::uint32_t parent = parents[i];
        if (parent != node_model::NodeID::none.value && newest[parent] < newest[i]) newest[parent] = newest[i];
    }
    return newest;
}

std::vector<std::int64_t> staleProjectItems(const ScanDocument& document, support::Date now) {
    const auto& items = document.analysis.items();
    std::vector<std::int64_t> candidates;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (isStaleProjectGroup(items[i].rule->group)) candidates.push_back(static_cast<std::int64_t>(i));
    if (candidates.empty()) return {};
    const auto& table = document.scan.tree;
    const auto newest = newestModification(table);
    // Clamped before the cast, since converting a double outside the 32-bit range is undefined. A
    // clock of 1,700,000,000 gives a cutoff of 1,692,224,000.
    const double seconds = std::floor(now.unixTime()) - static_cast<double>(staleProjectAge);
    const std::uint32_t cutoff = seconds <= 0              ? 0
                                 : seconds >= 4294967295.0 ? 4294967295u
                                                           : static_cast<std::uint32_t>(seconds);
    std::vector<std::int64_t> old;
    for (auto index : candidates) {
        const NodeID node = items[static_cast<std::size_t>(index)].node;
        if (node.value >= table.count()) continue;
        const auto parent = table.parent(node);
        if (!parent) continue;
        std::uint32_t time = 0;
        // The item's parent folder stands for the project, judged by what lies beside the item.
        // The item itself is skipped, or a recent build would make an abandoned project look
        // fresh.
        for (auto child : table.children(*parent)) {
            if (child == node) continue;
            time = std::max(time, newest[child.value]);
        }
        // Falls back to the folder's own time when nothing beside the item has one. A time that is
        // still 0 is unknown, and unknown doesn't count as old.
        if (time == 0) time = table.modifiedTime(*parent);
        if (time != 0 && time < cutoff) old.push_back(index);
    }
    return old;
}

namespace {

HighlightOption optionOf(HighlightID id, std::string title, std::vector<std::int64_t> indexes,
                         const rules::RuleAnalysis& analysis) {
    const auto& items = analysis.items();
    HighlightOption option{std::move(id), std::move(title), std::move(indexes), node_model::NodeSizes::zero,
                           node_model::NodeSizes::zero};
    for (auto index : option.items) {
        const auto& item = items[static_cast<std::size_t>(index)];
        option.sizes.allocated += item.sizes.allocated;
        option.sizes.logical += item.sizes.logical;
        option.sizes.freeable += item.sizes.freeable;
        if (item.isPreselected && !item.rule->removal.partial) {
            option.safeSizes.allocated += item.sizes.allocated;
            option.safeSizes.logical += item.sizes.logical;
            option.safeSizes.freeable += item.sizes.freeable;
        }
    }
    // The callers pass ascending indexes, so a stable sort is what keeps equal sizes in index
    // order.
    std::stable_sort(option.items.begin(), option.items.end(), [&](std::int64_t a, std::int64_t b) {
        return items[static_cast<std::size_t>(a)].sizes.allocated > items[static_cast<std::size_t>(b)].sizes.allocated;
    });
    return option;
}

}  // namespace

std::vector<HighlightOption> makeOptions(const ScanDocument& document, support::Date now) {
    const auto& analysis = document.analysis;
    const auto& items = analysis.items();
    std::vector<HighlightOption> options;

    std::vector<std::int64_t> preselected;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].isPreselected) preselected.push_back(static_cast<std::int64_t>(i));
    if (!preselected.empty())
        options.push_back(optionOf(HighlightID::safeToRemove(), support::trText("Core", "Safe to Remove"),
                                   std::move(preselected), analysis));

    auto stale = staleProjectItems(document, now);
    if (!stale.empty())
        options.push_back(optionOf(HighlightID::staleProjects(), support::trText("Core", "Old Projects' Build Files"),
                                   std::move(stale), analysis));

    std::map<std::string, std::vector<std::int64_t>> byGroup;
    for (std::size_t i = 0; i < items.size(); ++i)
        byGroup[items[i].rule->group].push_back(static_cast<std::int64_t>(i));
    std::vector<HighlightOption> groups;
    const auto& catalog = document.matcher.catalog();
    for (auto& [id, indexes] : byGroup) {
        auto group = catalog.group(id);
        auto option = optionOf(HighlightID::group(id), group ? support::translated("Rules", group->title) : id,
                               std::move(indexes), analysis);
        // Both sizes must be zero: a group with a logical size but nothing allocated stays.
        if (option.sizes.allocated == 0 && option.sizes.logical == 0) continue;
        groups.push_back(std::move(option));
    }
    // Equal sizes keep the identifiers' order (the map is ordered by identifier).
    std::stable_sort(groups.begin(), groups.end(), [](const HighlightOption& a, const HighlightOption& b) {
        return a.sizes.allocated > b.sizes.allocated;
    });
    for (auto& option : groups) options.push_back(std::move(option));
    return options;
}

visualizer::MapEmphasis ScanDocument::highlightMarks(const std::vector<std::int64_t>& indexes,
                                                     std::int64_t marksRevision) const {
    const auto& table = scan.tree;
    const auto& items = analysis.items();
    const std::size_t n = table.count();
    // In the marks, 0 is a node outside the highlight, 1 a folder on the way to a highlighted
    // item, and 3 or more an item's safety value plus 3, shared by what lies inside it.
    visualizer::MapEmphasis emphasis{std::vector<std::uint8_t>(n, 0), marksRevision};
    auto& marks = emphasis.keys;
    auto valid = [&](std::int64_t itemIndex) {
        return itemIndex >= 0 && static_cast<std::size_t>(itemIndex) < items.size() &&
               items[static_cast<std::size_t>(itemIndex)].node.value < n;
    };
    for (auto itemIndex : indexes) {
        if (!valid(itemIndex)) continue;
        const auto& item = items[static_cast<std::size_t>(itemIndex)];
        marks[item.node.value] = static_cast<std::uint8_t>(3 + static_cast<unsigned>(item.rule->safety));
    }
    const std::uint32_t* parents = table.columns().parents.data();
    // Must run before the upward walk. With item A holding folder B holding item C, B takes A's
    // mark here and C keeps its own; had the walk from C come first, B would hold 1 and never take
    // A's mark.
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t parent = parents[i];
        if (marks[i] == 0 && parent != node_model::NodeID::none.value && marks[parent] >= 2) marks[i] = marks[parent];
    }
    for (auto itemIndex : indexes) {
        if (!valid(itemIndex)) continue;
        std::uint32_t current = items[static_cast<std::size_t>(itemIndex)].node.value;
        while (parents[current] != node_model::NodeID::none.value) {
            const std::uint32_t parent = parents[current];
            // A marked parent ends the walk because the folders above it are marked by the walk
            // that reached it or by the item it lies in. No folder is marked twice, so many items
            // under one folder stay cheap.
            if (marks[parent] != 0) break;
            marks[parent] = 1;
            current = parent;
        }
    }
    return emphasis;
}

}  // namespace app
