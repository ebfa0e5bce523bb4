/*
 * Builds a cleanup plan in three passes over one step list: whole items, then parts of items, then
 * ready-made extra steps. An item or part is checked, its nested items are looked up, and the
 * nodes left to move become trash targets; for items, the rule's command can be the step instead.
 * What cannot be done ends as a refusal. Command steps are merged after the items are planned and
 * before parts are added, because the merge rebuilds the list whose ids are viewed in place
 * afterwards. The helpers rely on plan() having checked that item indexes are in range.
 */
#include "cleanup/CleanupPlanner.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <variant>

namespace cleanup::CleanupPlanner {

namespace {

using node_model::NodeID;
using Refusal = CleanupPlan::Refusal;
using rules::RuleRemoval;

/// A step, a refusal, or neither.
using Outcome = std::variant<std::monostate, CleanupStep, Refusal>;

std::vector<NodeID> nestedNodes(const ScanView& scan, std::int64_t item) {
    std::vector<NodeID> nodes;
    const auto& nested = scan.nestedByItem[static_cast<std::size_t>(item)];
    nodes.reserve(nested.size());
    for (std::int64_t index : nested) nodes.push_back(scan.items[static_cast<std::size_t>(index)].node);
    return nodes;
}

/// Targets for the nodes; none when one of them may never be removed.
std::optional<std::vector<TrashTarget>> makeTargets(const ScanView& scan, const std::vector<NodeID>& nodes,
                                                    NodeID conditionsNode,
                                                    const std::optional<rules::RuleMatchOptions>& conditions) {
    std::vector<TrashTarget> targets;
    targets.reserve(nodes.size());
    for (NodeID node : nodes) {
        TrashTarget target;
        target.node = node;
        target.path = scan.tree.path(node);
        target.logicalPath = scan.context.abbreviate(target.path);
        // A single denied path gives up the whole list, so no step moves some of its nodes while
        // silently leaving a denied one behind.
        if (scan.denylist.neverRemoves(target.logicalPath)) return std::nullopt;
        target.kind = scan.tree.kind(node);
        target.sizes = scan.tree.sizes(node);
        // Conditions describe the item itself, so they travel only with its own node. When the
        // item's children are moved in its place, no target matches and none carries conditions;
        // planPart passes NodeID::none to the same effect.
        if (node == conditionsNode) target.conditions = conditions;
        targets.push_back(std::move(target));
    }
    return targets;
}

Outcome planItem(const ScanView& scan, std::int64_t index) {
    const auto& item = scan.items[static_cast<std::size_t>(index)];
    const rules::Rule& rule = item.rule;
    const auto& removal = rule.removal;
    if (scan.denylist.neverRemoves(item.logicalPath)) return Refusal::protected_;
    if (!item.isRemovable) return Refusal::notRemovable;
    if (item.node == NodeID::root) return Refusal::scanRoot;
    if (removal.method == RuleRemoval::Method::manual || removal.method == RuleRemoval::Method::none) {
        return Refusal::notRemovable;
    }
    std::vector<NodeID> nested = nestedNodes(scan, index);
    CleanupStep::Action action;
    if (removal.method == RuleRemoval::Method::command) {
        if (!removal.argv || removal.argv->empty()) return Refusal::notRemovable;
        action = CleanupStep::Command{*removal.argv, removal.partial};
    } else {
        auto nodes = nodesToTrash(scan.tree, item.node, nested, removal.contentsOnly);
        // Nothing is left to move when a contents-only folder has no children, or when nested
        // items account for all of them. That is neither a step nor a refusal.
        if (nodes.empty()) return std::monostate{};
        std::optional<rules::RuleMatchOptions> conditions;
        if (rule.match.hasSizeOrAgeCondition()) conditions = rule.match;
        auto targets = makeTargets(scan, nodes, item.node, conditions);
        if (!targets) return Refusal::protected_;
        action = CleanupStep::Trash{std::move(*targets)};
    }
    return CleanupStep::item(index, item.rule, item.node, item.path, item.logicalPath, item.sizes, std::move(action),
                             static_cast<std::int64_t>(nested.size()));
}

bool isStrictlyInside(const node_model::NodeTable& tree, NodeID node, NodeID ancestor) {
    for (auto parent = tree.parent(node); parent; parent = tree.parent(*parent)) {
        if (*parent == ancestor) return true;
    }
    return false;
}

Outcome planPart(const ScanView& scan, const CleanupPart& part) {
    const auto& item = scan.items[static_cast<std::size_t>(part.itemIndex)];
    const rules::Rule& rule = item.rule;
    const auto& removal = rule.removal;
    if (!item.isRemovable || removal.method != RuleRemoval::Method::trash || removal.contentsOnly) {
        return Refusal::notRemovable;
    }
    if (part.node.value >= scan.tree.count() || part.node == item.node) return Refusal::notPartOfItem;

    std::vector<NodeID> nested = nestedNodes(scan, part.itemIndex);
    std::unordered_set<NodeID> nestedSet(nested.begin(), nested.end());
    // Climbs from the part towards the item. Meeting a nested item on the way means the part
    // belongs to that item instead, and running out of parents means it lies elsewhere. With item
    // 1, nested item 4 below it and part 6 inside 4, the climb goes 6, 4 and is refused.
    for (NodeID at = part.node;;) {
        if (nestedSet.contains(at)) return Refusal::notPartOfItem;
        auto parent = scan.tree.parent(at);
        if (!parent) return Refusal::notPartOfItem;
        if (*parent == item.node) break;
        at = *parent;
    }

    std::vector<NodeID> kept;
    for (NodeID node : nested) {
        if (isStrictlyInside(scan.tree, node, part.node)) kept.push_back(node);
    }
    auto nodes = nodesToTrash(scan.tree, part.node, kept, false);
    auto targets = makeTargets(scan, nodes, NodeID::none, std::nullopt);
    if (!targets) return Refusal::protected_;
    if (targets->empty()) return std::monostate{};

    CleanupStep step;
    step.id = partStepID(part.itemIndex, part.node);
    step.itemIndex = part.itemIndex;
    step.rule = item.rule;
    step.node = part.node;
    step.path = scan.tree.path(part.node);
    step.logicalPath = scan.context.abbreviate(step.path);
    // The size is summed from the targets, so what the kept nested items hold is left out. Two
    // targets of 30 and 12 give 42, even if a kept folder beside them holds 100.
    step.sizes = node_model::NodeSizes::zero;
    for (const auto& target : *targets) step.sizes += target.sizes;
    step.action = CleanupStep::Trash{std::move(*targets)};
    step.keptNestedItems = static_cast<std::int64_t>(kept.size());
    step.title = part.title;
    step.measurePath = step.path;
    return step;
}

/// What makes item command steps one command: the rule, the command and the folder of the items.
struct CommandKey {
    std::string_view ruleID;
    const std::vector<std::string>* argv;
    std::string_view folder;
    bool operator==(const CommandKey& other) const {
        return ruleID == other.ruleID && *argv == *other.argv && folder == other.folder;
    }
};

// Gives the folder without a trailing slash, except for the root: "/a/b" gives "/a", "/a" gives
// "/", and a path with no slash gives an empty view. The result points into the argument.
std::string_view folderOf(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash == 0 ? 1 : slash);
}

/// A command runs once for all the items it acts on: item command steps of one rule, command and
/// folder become the first of them, which frees what every item of that kind in the scan holds
/// (chosen or not: the command empties them all) and is measured at the folder. So does one item
/// chosen alone whose command empties other items of its folder too ("apt-get clean" for one
/// package empties them all).
void mergeCommandSteps(const ScanView& scan, std::vector<CleanupStep>& steps) {
    std::vector<std::size_t> firsts;  // the first step of each key, by index into steps
    std::vector<CommandKey> keys;
    std::vector<bool> merged(steps.size(), false);
    bool any = false;
    // The first pass only groups: the first step of a key stands for it and later ones are marked.
    // Nothing is moved yet, because the keys point into the steps.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto* command = std::get_if<CleanupStep::Command>(&steps[i].action);
        if (!command || !steps[i].itemIndex) continue;
        CommandKey key{steps[i].rule->id, &command->argv, folderOf(steps[i].path)};
        auto found = std::find(keys.begin(), keys.end(), key);
        if (found == keys.end()) {
            keys.push_back(key);
            firsts.push_back(i);
        } else {
            merged[i] = true;
            any = true;
        }
    }
    if (keys.empty()) return;
    // The second pass looks at the scan rather than at the chosen steps. If /c/x and /c/y share a
    // rule and command and hold 10 and 20, choosing x alone gives a step of 30 measured at /c.
    for (std::size_t k = 0; k < keys.size(); ++k) {
        auto& step = steps[firsts[k]];
        bool shared = false;
        node_model::NodeSizes whole = node_model::NodeSizes::zero;
        for (const auto& item : scan.items) {
            const rules::Rule& rule = item.rule;
            const auto& removal = rule.removal;
            if (removal.method != RuleRemoval::Method::command || !removal.argv) continue;
            if (rule.id != keys[k].ruleID || folderOf(item.path) != keys[k].folder || *removal.argv != *keys[k].argv)
                continue;
            whole += item.sizes;
            // An item at another path shows that the command reaches beyond this step. Without
            // one, the step keeps its own size and measure path.
            if (item.path != step.path) shared = true;
        }
        if (!shared) continue;
        step.sizes = whole;
        step.measurePath = std::string(keys[k].folder);
    }
    if (!any) return;
    // The keys view the steps' strings: they are dropped only now.
    std::vector<CleanupStep> kept;
    kept.reserve(steps.capacity());  // parts and extra steps are added in place after these
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (!merged[i]) kept.push_back(std::move(steps[i]));
    // The assignment takes over the new buffer together with its reserved capacity, on which
    // plan() depends when it adds parts.
    steps = std::move(kept);
}

/// Appends the outcome for the index to the steps or the refusals.
void record(Outcome outcome, std::int64_t index, std::vector<CleanupStep>& steps,
            std::vector<CleanupPlan::Refused>& refused) {
    if (auto* step = std::get_if<CleanupStep>(&outcome)) {
        steps.push_back(std::move(*step));
    } else if (auto* reason = std::get_if<Refusal>(&outcome)) {
        refused.push_back({index, *reason});
    }
}

}  // namespace

std::vector<NodeID> nodesToTrash(const node_model::NodeTable& tree, NodeID node, const std::vector<NodeID>& keep,
                                 bool contentsOnly) {
    if ((!contentsOnly && keep.empty()) || tree.kind(node) != node_model::NodeKind::directory) return {node};

    std::unordered_set<NodeID> kept(keep.begin(), keep.end());
    std::unordered_set<NodeID> between;
    // Collects the folders between the node and what is kept. These have to stay, so they are
    // opened up below instead of being moved. For node 1 with children 2 and 5, where 2 holds 3
    // and 4 and 4 is kept, the set is {2} and the result is 3 and 5.
    for (NodeID k : keep) {
        for (auto parent = tree.parent(k); parent && *parent != node; parent = tree.parent(*parent)) {
            if (!between.insert(*parent).second) break;  // the chain above is already in
        }
    }

    std::vector<NodeID> result;
    std::vector<NodeID> stack{node};
    while (!stack.empty()) {
        NodeID folder = stack.back();
        stack.pop_back();
        for (NodeID child : tree.children(folder)) {
            // Tested before the in-between set, because a kept node can also be the parent of
            // another kept node; it then stays whole and is not opened.
            if (kept.contains(child)) continue;
            if (between.contains(child)) {
                stack.push_back(child);
            } else {
                result.push_back(child);
            }
        }
    }
    // In-between folders are opened after their siblings are listed, so nodes can be found out of
    // order.
    std::sort(result.begin(), result.end());
    return result;
}

CleanupPlan plan(std::span<const std::int64_t> items, const std::vector<CleanupPart>& parts,
                 const std::vector<CleanupStep>& extraSteps, const rules::RuleAnalysis& analysis,
                 const node_model::NodeTable& tree, const rules::RuleMatcher& matcher) {
    ScanView scan{analysis.items(), analysis.nestedByItem(), tree, matcher.context(), matcher.denylist()};
    return plan(items, parts, extraSteps, scan);
}

CleanupPlan plan(std::span<const std::int64_t> items, const std::vector<CleanupPart>& parts,
                 const std::vector<CleanupStep>& extraSteps, const ScanView& scan) {
    const auto itemCount = static_cast<std::int64_t>(scan.items.size());
    std::vector<std::int64_t> chosen(items.begin(), items.end());
    // Sorting lets duplicates be erased and is what the binary search over the chosen items needs
    // further down; 3, 1, 3 becomes 1, 3.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());

    CleanupPlan plan;
    // A chosen index, a part or an extra step adds at most one step, so this room is enough for
    // all of them and no later push reallocates.
    plan.steps.reserve(chosen.size() + parts.size() + extraSteps.size());
    std::vector<CleanupPlan::Refused> partRefusals;
    for (std::int64_t index : chosen) {
        if (index < 0 || index >= itemCount) continue;
        record(planItem(scan, index), index, plan.steps, plan.refused);
    }
    mergeCommandSteps(scan, plan.steps);
    // Item steps have distinct ids by construction; parts and extra steps may repeat any id. The
    // ids are viewed in place: the steps never move, the capacity being reserved above.
    if (parts.empty() && extraSteps.empty()) return plan;
    // A short id may be stored inside its string object, so a step that moved would leave its view
    // dangling.
    std::unordered_set<std::string_view> ids;
    ids.reserve(plan.steps.capacity());
    for (const auto& step : plan.steps) ids.insert(step.id);
    // The step is stored first so that the set views the id at its final place. On a repeat
    // nothing was inserted, so removing the step leaves no stale view.
    auto keep = [&](CleanupStep&& step) {
        plan.steps.push_back(std::move(step));
        if (!ids.insert(plan.steps.back().id).second) plan.steps.pop_back();
    };

    std::unordered_set<CleanupPart> seenParts;
    for (const auto& part : parts) {
        if (std::binary_search(chosen.begin(), chosen.end(), part.itemIndex)) continue;
        if (!seenParts.insert(part).second) continue;
        if (part.itemIndex < 0 || part.itemIndex >= itemCount) continue;
        auto outcome = planPart(scan, part);
        if (auto* step = std::get_if<CleanupStep>(&outcome)) {
            keep(std::move(*step));
        } else if (auto* reason = std::get_if<Refusal>(&outcome)) {
            partRefusals.push_back({part.itemIndex, *reason});
        }
    }
    for (const auto& step : extraSteps) {
        if (!ids.contains(step.id)) keep(CleanupStep(step));
    }
    plan.refused.insert(plan.refused.end(), partRefusals.begin(), partRefusals.end());
    return plan;
}

}  // namespace cleanup::CleanupPlanner
