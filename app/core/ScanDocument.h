#pragma once
// One analysed scan as an immutable value, the value every page reads: the scanned tree with its
// facts, the rule analysis of that tree, the matcher that produced it, the per-node index of items
// and map categories, the per-node paint keys and, per size mode, each rule's items largest first.
// The model builds a new one off the main thread and replaces the old one whole; `revision` lets
// pages and pending work tell which document they were computed from.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/Labels.h"
#include "node-model/DiskScan.h"
#include "rules/RuleAnalysis.h"
#include "rules/RuleMatcher.h"
#include "support/Date.h"
#include "visualizer/MapModel.h"

namespace scanner {
struct TreeState;
}

namespace app {

using node_model::NodeID;
struct SearchResult;
using node_model::SizeMode;

/// The map category of a rule category.
MapCategory mapCategory(rules::Rule::Category category);

/// An item's node and the map category of its rule.
struct NodeCategory {
    std::uint32_t node;
    MapCategory category;
};
/// The map category of every node of the table into `keys`: an item's category passes to everything
/// inside it; elsewhere the system folders of a "/" scan and application bundles have their own.
/// `items` are sorted by node. Answers the categories present, one bit each.
std::uint32_t mapCategories(const node_model::NodeTable& table, const std::vector<NodeCategory>& items,
                            std::vector<std::uint8_t>& keys);

/// Per node: which item it is and which map category it shows.
struct NodeIndex {
    std::unordered_map<NodeID, std::int64_t> itemByNode;
    visualizer::NodeColorKeys colors;
    std::vector<MapCategory> presentCategories;

    /// Only ScanDocument's builder calls it.
    NodeIndex(const node_model::DiskScan& scan, const rules::RuleAnalysis& analysis);
    NodeIndex() = default;
};

/// The file-kind and safety colour keys of every node, made by the map's paint builder.
struct NodePaint {
    visualizer::NodeColorKeys kinds;
    visualizer::NodeColorKeys safety;
    std::vector<std::uint8_t> presentKinds;
    std::vector<std::uint8_t> presentSafety;
};

/// Makes the paint of a scan from its analysis; the default answers an empty paint until the
/// map's paint builder is installed.
using NodePaintBuilder = std::function<NodePaint(const node_model::DiskScan&, const rules::RuleAnalysis&)>;

/// Item indexes per rule identifier.
using ItemsOfRules = std::unordered_map<std::string, std::vector<std::int64_t>>;

struct ScanDocument {
    node_model::DiskScan scan;
    rules::RuleAnalysis analysis;
    rules::RuleMatcher matcher;
    NodeIndex index;
    NodePaint paint;
    std::int64_t revision = 0;
    /// One entry per size mode (allocated, logical, freeable).
    std::array<ItemsOfRules, 3> itemsByRule;

    /// Analyses the scan with a copy of the matcher stamped `now`; a command this user cannot run
    /// is asked about as the cleanup's last look asks. The scan's issues are sorted by node (stable)
    /// and those of nodes outside the tree are dropped and logged, so that every look-up by node can
    /// trust them. Pure apart from the log and those questions; run it off the main thread.
    static ScanDocument make(node_model::DiskScan scan, const rules::RuleMatcher& matcher, std::int64_t revision,
                             support::Date now, const NodePaintBuilder& paint = {});

    /// Each rule's items, sorted per size mode by the items' own sizes, largest first (stable).
    static std::array<ItemsOfRules, 3> groupItemsByRule(const rules::RuleAnalysis& analysis);

    /// The items of the rule in the order of the mode; empty when the rule has none.
    const std::vector<std::int64_t>& itemsForRule(const std::string& ruleID, SizeMode mode) const;
    /// The innermost item covering the node (the node itself or an ancestor), or none.
    std::optional<std::int64_t> itemContaining(NodeID node) const;
    /// The issue recorded for the node (the first, when several), or none.
    std::optional<node_model::ScanIssue> issueForNode(NodeID node) const;

    /// At most `limit` items whose name contains the query (trimmed; ASCII letters folded for an
    /// ASCII query, the localized test otherwise), or whose rule title contains it, largest first
    /// in `mode`, equal sizes by node. Empty for a blank query, a limit below 1, or when `stop` is
    /// requested while the names are walked. Defined in NameSearch.cpp.
    std::vector<SearchResult> searchNames(std::string_view query, SizeMode mode, std::int64_t limit,
                                          std::stop_token stop = {}) const;

    /// The marks that light the items up (3 plus the rule's safety on an item and inside it, 1 on
    /// the folders above it, 0 elsewhere), with the revision unchanged. Indexes outside the
    /// analysis are skipped. Defined in HighlightOptions.cpp.
    visualizer::MapEmphasis highlightMarks(const std::vector<std::int64_t>& items, std::int64_t revision) const;
};

/// The issues sorted by node (stable), without those of nodes outside a table of `count` nodes;
/// `dropped` receives how many were left out.
std::vector<node_model::ScanIssue> sortedIssues(std::vector<node_model::ScanIssue> issues, std::size_t count,
                                                std::size_t* dropped = nullptr);

/// The reduced tree the map shows while a scan runs: at most 20000 nodes, allocated sizes,
/// children of at least 0.002 % of the root's size. Runs under the scanner's lock.
node_model::NodeTable liveMapTree(const scanner::TreeState& state);
/// The same reduction of a running scan's table (what `ScanSession::withTree` hands over).
node_model::NodeTable liveMapTree(const node_model::NodeTable& table);

}  // namespace app
