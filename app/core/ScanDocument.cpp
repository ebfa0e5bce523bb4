/*
 * Turns a scan into the document the pages read and answers look-ups on it. The builder cleans the
 * issues, runs a stamped matcher and derives the analysis, and from that the node index, the paint
 * and the item lists per rule. The look-ups rest on what is set there: issues sorted by node for a
 * binary search, and positions in the analysis as the item numbers shared by the index and the
 * lists. Category keys are filled in one walk that relies on parents having lower numbers than
 * their children.
 */
#include "app/core/ScanDocument.h"

#include <algorithm>

#include "cleanup/Preflight.h"
#include "platform/Logger.h"
#include "scanner/Walker.h"
#include "visualizer/Sunburst.h"

namespace app {

// Downloads and the catch-all category share one map category, which also answers for a value
// outside the enumeration.
MapCategory mapCategory(rules::Rule::Category category) {
    using C = rules::Rule::Category;
    switch (category) {
        case C::systemData:
            return MapCategory::systemData;
        case C::developer:
            return MapCategory::developer;
        case C::aiModels:
            return MapCategory::aiModels;
        case C::appleApps:
            return MapCategory::appleApps;
        case C::apps:
            return MapCategory::appData;
        case C::browsers:
            return MapCategory::browsers;
        case C::cloud:
            return MapCategory::cloud;
        case C::downloads:
        case C::other:
            return MapCategory::downloadsAndTrash;
    }
    return MapCategory::downloadsAndTrash;
}

NodeIndex::NodeIndex(const node_model::DiskScan& scan, const rules::RuleAnalysis& analysis) {
    const auto& items = analysis.items();
    itemByNode.reserve(items.size());
    std::vector<NodeCategory> pairs;
    pairs.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The stored number is the item's position in the analysis, the same number the lists per
        // rule hold.
        itemByNode.insert_or_assign(items[i].node, static_cast<std::int64_t>(i));
        pairs.push_back({items[i].node.value, mapCategory(items[i].rule->category)});
    }
    // `mapCategories` passes over the pairs once with a cursor that never goes back, so they must
    // ascend by node.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const NodeCategory& a, const NodeCategory& b) { return a.node < b.node; });
    std::vector<std::uint8_t> keys;
    const std::uint32_t present = mapCategories(scan.tree, pairs, keys);
    colors.keys = std::move(keys);
    for (auto category : allMapCategories)
        if (present & (1u << static_cast<std::uint8_t>(category))) presentCategories.push_back(category);
}

// A node's own item decides its key first, then the key of its parent; system folders and bundles
// count where nothing was inherited. In a "/" scan without items there, /usr gets macOS,
// /usr/local falls back to everythingElse, and /usr/local/X.app becomes applications together with
// its contents.
std::uint32_t mapCategories(const node_model::NodeTable& table, const std::vector<NodeCategory>& pairs,
                            std::vector<std::uint8_t>& keys) {
    const std::size_t count = table.count();
    // The system folders of a whole-disk scan.
    std::vector<std::uint32_t> systemRoots;
    std::vector<std::uint32_t> exceptions;
    // For a scan rooted elsewhere both lists stay empty, so no node becomes macOS by its path.
    // Paths the table does not hold are skipped.
    if (count > 0 && table.rootPath() == "/") {
        for (const char* path : {"/System", "/usr", "/bin", "/sbin"})
            if (auto node = table.nodeAtPath(path)) systemRoots.push_back(node->value);
        for (const char* path : {"/usr/local", "/System/Volumes/Data"})
            if (auto node = table.nodeAtPath(path)) exceptions.push_back(node->value);
    }
    auto contains = [](const std::vector<std::uint32_t>& set, std::uint32_t node) {
        return std::find(set.begin(), set.end(), node) != set.end();
    };

    const auto& columns = table.columns();
    const std::uint32_t* parents = columns.parents.data();
    const std::uint8_t* kinds = columns.kinds.data();
    const std::uint32_t* nameOffsets = columns.nameOffsets.data();
    const std::uint16_t* nameLengths = columns.nameLengths.data();
    const std::uint8_t* names = columns.names.data();
    constexpr auto raw = [](MapCategory c) { return static_cast<std::uint8_t>(c); };
    // Zero also means that nothing was passed down, so the children of such a node are tested for
    // system folders and bundles again.
    constexpr std::uint8_t everythingElse = 0;
    constexpr std::uint8_t macOS = static_cast<std::uint8_t>(MapCategory::macOS);
    constexpr std::uint8_t applications = static_cast<std::uint8_t>(MapCategory::applications);

    keys.assign(count, 0);
    std::uint32_t present = 0;
    std::size_t cursor = 0;
    for (std::size_t n = 0; n < count; ++n) {
        const auto node = static_cast<std::uint32_t>(n);
        while (cursor < pairs.size() && pairs[cursor].node < node) ++cursor;
        std::uint8_t key;
        if (cursor < pairs.size() && pairs[cursor].node == node) {
            key = raw(pairs[cursor].category);
            while (cursor < pairs.size() && pairs[cursor].node == node) ++cursor;
        } else if (parents[n] == node_model::NodeID::none.value) {
            key = everythingElse;
        } else {
            const std::uint32_t parent = parents[n];
            // The parent's key must be final by now, which holds when its number is lower than the
            // child's; otherwise this would read the initial 0.
            const std::uint8_t inherited = keys[parent];
            if (inherited == everythingElse) {
                // The listed system folders lie directly under the root, node 0, so the list is
                // searched for the root's children alone.
                if (parent == 0 && !systemRoots.empty() && contains(systemRoots, node)) {
                    key = macOS;
                } else {
                    const std::uint16_t length = nameLengths[n];
                    const std::uint8_t* name = names + nameOffsets[n];
                    // The name's last four bytes are compared in place and in exact case. A length
                    // over 4 keeps the reads inside the name and rejects a folder called just
                    // ".app".
                    const bool isApp = kinds[n] == static_cast<std::uint8_t>(node_model::NodeKind::directory) &&
                                       length > 4 && name[length - 4] == '.' && name[length - 3] == 'a' &&
                                       name[length - 2] == 'p' && name[length - 1] == 'p';
                    key = isApp ? applications : everythingElse;
                }
            } else if (inherited == macOS) {
                // The exceptions end the macOS inheritance, so bundles below them are recognised
                // again; other inherited categories pass down unchanged.
                key = contains(exceptions, node) ? everythingElse : macOS;
            } else {
                key = inherited;
            }
        }
        keys[n] = key;
        // One bit per key, so key values must stay below 32; `NodeIndex` reads the bits back to
        // list the categories present.
        present |= 1u << key;
    }
    return present;
}

std::vector<node_model::ScanIssue> sortedIssues(std::vector<node_model::ScanIssue> issues, std::size_t count,
                                                std::size_t* dropped) {
    const auto before = issues.size();
    std::erase_if(issues, [count](const node_model::ScanIssue& issue) { return issue.node.value >= count; });
    if (dropped) *dropped = before - issues.size();
    // Input already in order skips the sort. Stability keeps several issues of one node in their
    // recorded order, which `issueForNode` needs to return the first.
    if (!std::is_sorted(issues.begin(), issues.end(),
                        [](const auto& a, const auto& b) { return a.node.value < b.node.value; }))
        std::stable_sort(issues.begin(), issues.end(),
                         [](const auto& a, const auto& b) { return a.node.value < b.node.value; });
    return issues;
}

std::array<ItemsOfRules, 3> ScanDocument::groupItemsByRule(const rules::RuleAnalysis& analysis) {
    const auto& items = analysis.items();
    // The group of every item by its rule's identifier; items of one rule mostly share one rule
    // object, so the identifier is hashed once per rule object, not once per item.
    std::vector<std::uint32_t> groupOf(items.size());
    std::vector<const std::string*> ids;
    std::unordered_map<const rules::Rule*, std::uint32_t> byObject;
    std::unordered_map<std::string_view, std::uint32_t> byID;
    std::vector<std::size_t> counts;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const rules::Rule* rule = &items[i].rule.get();
        auto known = byObject.find(rule);
        if (known == byObject.end()) {
            // Distinct rule objects with the same identifier get the same group number. The views
            // and pointers refer to strings in the analysis's rules, which outlive this call.
            auto [named, added] = byID.try_emplace(rule->id, static_cast<std::uint32_t>(ids.size()));
            if (added) {
                ids.push_back(&rule->id);
                counts.push_back(0);
            }
            known = byObject.emplace(rule, named->second).first;
        }
        groupOf[i] = known->second;
        ++counts[known->second];
    }
    // Per mode: a stable radix sort of all items by size, largest first (ties keep ascending
    // index order), then a stable distribution into the rules' lists.
    std::vector<node_model::NodeSizes> sizes(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) sizes[i] = items[i].sizes;
    struct Keyed {
        std::uint64_t key;  ///< the size's complement, so that ascending keys are descending sizes
        std::uint32_t index;
    };
    std::vector<Keyed> keyed(items.size());
    std::vector<Keyed> scratch(items.size());
    std::array<ItemsOfRules, 3> result;
    for (std::size_t m = 0; m < 3; ++m) {
        const auto mode = node_model::allSizeModes[m];
        // All eight histograms are counted in one pass before sorting, since moving entries does
        // not change how often a byte value occurs.
        std::array<std::array<std::uint32_t, 256>, 8> histogram{};
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::uint64_t key = ~sizes[i].value(mode);
            // Each mode starts again in index order; the order left by the mode before would
            // otherwise decide the ties.
            keyed[i] = {key, static_cast<std::uint32_t>(i)};
            for (unsigned byte = 0; byte < 8; ++byte) ++histogram[byte][(key >> (8 * byte)) & 0xFF];
        }
        for (unsigned byte = 0; byte < 8; ++byte) {
            auto& byteCounts = histogram[byte];
            // A byte that is the same in every key cannot change the order, so its pass is
            // skipped. Sizes 5, 9, 5 give keys ending in FA, F6, FA with FF in the other seven
            // bytes, so one pass runs.
            if (items.empty() || byteCounts[(keyed[0].key >> (8 * byte)) & 0xFF] == items.size()) continue;
            // Turns counts into start positions: in that example F6 occurs once and FA twice, so
            // F6 starts at 0 and FA at 1, and the indexes come out as 1, 0, 2.
            std::uint32_t offset = 0;
            for (auto& count : byteCounts) {
                const std::uint32_t here = count;
                count = offset;
                offset += here;
            }
            for (const auto& entry : keyed) scratch[byteCounts[(entry.key >> (8 * byte)) & 0xFF]++] = entry;
            // After the swap `keyed` holds the newest order, whatever the number of passes run.
            keyed.swap(scratch);
        }
        std::vector<std::vector<std::int64_t>> lists(ids.size());
        for (std::size_t g = 0; g < ids.size(); ++g) lists[g].reserve(counts[g]);
        // Appending in sorted order leaves each rule's list sorted too, without a sort per rule.
        for (const auto& entry : keyed) lists[groupOf[entry.index]].push_back(entry.index);
        auto& byRule = result[m];
        byRule.reserve(ids.size());
        for (std::size_t g = 0; g < ids.size(); ++g) byRule.emplace(*ids[g], std::move(lists[g]));
    }
    return result;
}

ScanDocument ScanDocument::make(node_model::DiskScan scan, const rules::RuleMatcher& matcher, std::int64_t revision,
                                support::Date now, const NodePaintBuilder& paint) {
    std::size_t dropped = 0;
    // The issues are put in order before the document exists, because `issueForNode` searches them
    // without checking.
    scan.info.issues = sortedIssues(std::move(scan.info.issues), scan.tree.count(), &dropped);
    if (dropped > 0) {
        static const platform::Logger logger{platform::processSubsystem(), "scan"};
        logger.error("Left out {} scan issues of nodes outside the scanned tree", dropped);
    }
    // The stamp goes on a copy, which the document keeps; the caller's matcher stays as it was.
    rules::RuleMatcher stamped = matcher;
    stamped.setNow(now);
    auto matches = stamped.matchTree(scan.tree);
    rules::RuleAnalysis analysis(scan.tree, matches, stamped, cleanup::userCanRunCommandIn);
    NodeIndex index(scan, analysis);
    NodePaint painted = paint ? paint(scan, analysis) : NodePaint{};
    auto byRule = groupItemsByRule(analysis);
    // The scan and the analysis are moved last, after the index, the paint and the lists have been
    // computed from them.
    return ScanDocument{std::move(scan), std::move(analysis), std::move(stamped), std::move(index), std::move(painted),
                        revision,        std::move(byRule)};
}

const std::vector<std::int64_t>& ScanDocument::itemsForRule(const std::string& ruleID, SizeMode mode) const {
    // A shared empty list lets the method return a reference in the cases without a match; a mode
    // outside the array ends there too.
    static const std::vector<std::int64_t> none;
    const auto m = static_cast<std::size_t>(mode);
    if (m >= itemsByRule.size()) return none;
    auto it = itemsByRule[m].find(ruleID);
    return it == itemsByRule[m].end() ? none : it->second;
}

std::optional<std::int64_t> ScanDocument::itemContaining(NodeID node) const {
    if (node.value >= scan.tree.count()) return std::nullopt;
    std::optional<NodeID> current = node;
    // Climbing from the node upwards makes the first hit the innermost item: with items on /a and
    // /a/b, a node in /a/b answers the latter.
    while (current) {
        if (auto it = index.itemByNode.find(*current); it != index.itemByNode.end()) return it->second;
        current = scan.tree.parent(*current);
    }
    return std::nullopt;
}

std::optional<node_model::ScanIssue> ScanDocument::issueForNode(NodeID node) const {
    const auto& issues = scan.info.issues;
    // Finds the first issue whose node is not below the wanted one, so it needs the sorted order;
    // the test after it tells a match from the next higher node.
    auto it = std::lower_bound(
        issues.begin(), issues.end(), node.value,
        [](const node_model::ScanIssue& issue, std::uint32_t value) { return issue.node.value < value; });
    if (it != issues.end() && it->node == node) return *it;
    return std::nullopt;
}

node_model::NodeTable liveMapTree(const scanner::TreeState& state) {
    return liveMapTree(state.table);
}

// The share 2e-5 is taken of the root's allocated size: for a root of 500 GB, children under 10 MB
// fall below it.
node_model::NodeTable liveMapTree(const node_model::NodeTable& table) {
    return visualizer::TreeSummary::summarize(table, 20000, SizeMode::allocated, 2e-5);
}

}  // namespace app
