/*
 * Builds the coloured map of a scan that is still running, in two steps. The first reads the
 * growing table, reduces it and carries the rule matches over to the reduced tree's node numbers;
 * the second needs only that result, and turns it into shared, constant data with one key per node
 * for each colouring. Completion is remembered from pass to pass, so one builder serves one scan.
 */
#include "app/core/LiveScanMap.h"

#include <algorithm>
#include <unordered_map>

namespace app {

const visualizer::NodeColorKeys& LiveScanMap::colors(MapColoring coloring) const {
    switch (coloring) {
        case MapColoring::category:
            return categories;
        case MapColoring::safety:
            return safety;
        case MapColoring::kind:
        case MapColoring::growth:
            break;
    }
    return kinds;
}

LiveMapBuilder::LiveMapBuilder(std::optional<rules::RuleMatcher> matcher, std::uint64_t expectedRootSize)
    : matcher_(std::move(matcher)), expectedRootSize_(expectedRootSize) {}

LiveMapBuilder::Taken LiveMapBuilder::take(const node_model::NodeTable& table) {
    // Brought up to date first, because the summary below reads it to tell which folders are
    // complete.
    completion_.update(table);
    Taken taken{
        visualizer::summarizeLive(table, completion_, 20000, SizeMode::allocated, 2e-5, expectedRootSize_), {}, {}};
    if (!matcher_) return taken;
    // The whole table is matched, so that a rule that looks at a folder's small files finds them.
    const auto matches = matcher_->matchTree(table);
    if (matches.empty()) return taken;
    const auto& sources = taken.live.facts.sourceIds;
    // From a node's number in the whole table to its number in the reduced tree: with source ids
    // 0, 7, 42, node 42 is found as 2.
    std::unordered_map<std::uint32_t, std::uint32_t> shown;
    shown.reserve(sources.size());
    for (std::size_t k = 0; k < sources.size(); ++k) shown.emplace(sources[k], static_cast<std::uint32_t>(k));
    const auto& rules = matcher_->catalog().rules();
    for (const auto& match : matches) {
        const auto found = shown.find(match.node.value);
        // The matched node was left out of the reduced tree, so there is nothing to colour for it.
        if (found == shown.end()) continue;
        const auto& rule = rules[static_cast<std::size_t>(match.ruleIndex)];
        taken.categories.push_back({found->second, mapCategory(rule.category)});
        // Shifted by one, since key 0 is the neutral grey.
        taken.safety.push_back({found->second, static_cast<std::uint8_t>(static_cast<unsigned>(rule.safety) + 1)});
    }
    // Stable, so that several matches on one node keep the order in which the matcher gave them.
    std::stable_sort(taken.categories.begin(), taken.categories.end(),
                     [](const NodeCategory& a, const NodeCategory& b) { return a.node < b.node; });
    std::stable_sort(taken.safety.begin(), taken.safety.end(),
                     [](const NodeKey& a, const NodeKey& b) { return a.node < b.node; });
    return taken;
}

LiveScanMap LiveMapBuilder::finish(Taken taken) {
    LiveScanMap map;
    auto tree = std::make_shared<const node_model::NodeTable>(std::move(taken.live.tree));
    auto facts = std::make_shared<const visualizer::LiveMapFacts>(std::move(taken.live.facts));
    // What is still being read keeps the neutral key until it is complete.
    auto masked = [&](std::vector<std::uint8_t> keys) {
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (!facts->isComplete(NodeID(static_cast<std::uint32_t>(k)))) keys[k] = 0;
        return visualizer::NodeColorKeys{std::move(keys)};
    };
    map.kinds = masked(fileKinds(*tree));
    std::vector<std::uint8_t> keys;
    mapCategories(*tree, taken.categories, keys);
    map.categories = masked(std::move(keys));
    inheritedKeys(*tree, taken.safety, keys);
    map.safety = masked(std::move(keys));
    map.tree = std::move(tree);
    map.facts = std::move(facts);
    return map;
}

}  // namespace app
