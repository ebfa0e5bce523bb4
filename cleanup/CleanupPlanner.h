#pragma once
// Turns what the user chose in a scan (whole items, parts of items, and tool commands made
// elsewhere) into a cleanup plan of steps and refusals. Reads only the scan: the node table, the
// analysis, and the matcher's path context and never-remove lists. Touches no file, keeps no state,
// never fails; the same inputs always give the same plan.

#include <cstdint>
#include <span>
#include <vector>

#include "cleanup/CleanupPlan.h"
#include "node-model/NodeTable.h"
#include "rules/Denylist.h"
#include "rules/PathContext.h"
#include "rules/RuleAnalysis.h"
#include "rules/RuleMatcher.h"

namespace cleanup::CleanupPlanner {

/// What the planner reads of a scan, by reference (all must outlive the call).
struct ScanView {
    const std::vector<rules::RuleAnalysis::Item>& items;
    const std::vector<std::vector<std::int64_t>>& nestedByItem;  ///< one list per item, valid indexes
    const node_model::NodeTable& tree;
    const rules::PathContext& context;
    const rules::Denylist& denylist;
};

/// The plan for the chosen item indexes (order and repetitions do not matter; indexes outside the
/// analysis are ignored), the chosen parts (in the caller's order) and extra steps (after the
/// planner's own). Steps: items ascending, then parts, then extra steps, each id kept once (first
/// wins). Refusals: items' first, then parts'.
CleanupPlan plan(std::span<const std::int64_t> items, const std::vector<CleanupPart>& parts,
                 const std::vector<CleanupStep>& extraSteps, const rules::RuleAnalysis& analysis,
                 const node_model::NodeTable& tree, const rules::RuleMatcher& matcher);
CleanupPlan plan(std::span<const std::int64_t> items, const std::vector<CleanupPart>& parts,
                 const std::vector<CleanupStep>& extraSteps, const ScanView& scan);

/// The nodes a step moves for `node`, leaving alone the `keep` nodes (which lie inside it) and the
/// folders leading to them; with `contentsOnly` a folder's children instead of the folder. A node
/// that is not a folder, or a folder with nothing to keep and contentsOnly false, is moved alone.
/// Ascending by node.
std::vector<node_model::NodeID> nodesToTrash(const node_model::NodeTable& tree, node_model::NodeID node,
                                             const std::vector<node_model::NodeID>& keep, bool contentsOnly);

}  // namespace cleanup::CleanupPlanner
