/*
 * Groups matched rule items by the project they belong to and reports each project's total size
 * and latest activity. projects filters the items by group and pattern, then projectRoot climbs
 * from each item's parent toward a folder with ".git", and the parent itself stands in when the
 * climb finds none. All climbs in one call share a memo, valid only for that tree and home folder.
 * lastActivity then dates a project while staying out of the items' contents, so a rebuild deep
 * inside an output folder does not make the project look active.
 */
#include "dev-data/ProjectInventory.h"

#include <algorithm>
#include <unordered_map>

#include "support/Unicode.h"

namespace dev_data::ProjectInventory {

using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeTable;

namespace {

/// The memo of the upward search: a folder to its project folder, or to none.
using Memo = std::unordered_map<std::uint32_t, std::optional<NodeID>>;

bool holdsGit(NodeID folder, const NodeTable& tree) {
    for (auto child : tree.children(folder))
        if (tree.nameBytes(child) == ".git") return true;
    return false;
}

// Returns the nearest folder with ".git", starting with start itself, or none.
std::optional<NodeID> projectRoot(NodeID start, const NodeTable& tree, std::optional<NodeID> home, Memo& memo) {
    std::vector<std::uint32_t> visited;
    std::optional<NodeID> result;
    std::optional<NodeID> at = start;
    while (at) {
        // Home and the root are left before holdsGit is asked, so a ".git" directly in the home
        // folder does not make one project of everything below it.
        if ((home && *at == *home) || *at == NodeID::root) break;
        if (auto known = memo.find(at->value); known != memo.end()) {
            result = known->second;
            break;
        }
        visited.push_back(at->value);
        if (holdsGit(*at, tree)) {
            result = at;
            break;
        }
        at = tree.parent(*at);
    }
    // Each folder passed on the way up has the same answer, so all are remembered, also when the
    // answer is none. Later items below them stop at the first known folder.
    for (auto folder : visited) memo.emplace(folder, result);
    return result;
}

std::uint32_t lastActivity(NodeID project, const NodeTable& tree, const std::vector<bool>& isItem) {
    std::uint32_t newest = tree.modifiedTime(project);
    std::vector<NodeID> stack{project};
    while (!stack.empty()) {
        NodeID folder = stack.back();
        stack.pop_back();
        for (auto child : tree.children(folder)) {
            // Taken before the checks below, so an item folder's own time counts even though its
            // contents do not.
            newest = std::max(newest, tree.modifiedTime(child));
            if (tree.kind(child) != NodeKind::directory) continue;
            if (isItem[child.value]) continue;
            if (tree.nameBytes(child) == ".git") {
                // Looks at the direct entries of ".git" only; its subfolders are not walked.
                for (auto entry : tree.children(child)) newest = std::max(newest, tree.modifiedTime(entry));
                continue;
            }
            stack.push_back(child);
        }
    }
    return newest;
}

bool hasAnyDepthPattern(const rules::Rule& rule) {
    return std::any_of(rule.paths.begin(), rule.paths.end(),
                       [](const std::string& path) { return path.find("/**/") != std::string::npos; });
}

}  // namespace

std::vector<DevProject> projects(const rules::RuleAnalysis& analysis, const NodeTable& tree,
                                 const rules::PathContext& context) {
    const std::optional<NodeID> home = tree.nodeAtPath(context.home());
    const auto& items = analysis.items();

    Memo memo;
    // The map has no dependable order, so this list carries it and also ensures that each project
    // is built once.
    std::vector<NodeID> order;  // project folders in the order first met
    std::unordered_map<std::uint32_t, std::vector<std::int64_t>> itemsOfProject;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const rules::Rule& rule = items[i].rule;
        if (std::find(itemGroups.begin(), itemGroups.end(), rule.group) == itemGroups.end()) continue;
        if (!hasAnyDepthPattern(rule)) continue;
        auto parent = tree.parent(items[i].node);
        if (!parent) continue;
        NodeID project = projectRoot(*parent, tree, home, memo).value_or(*parent);
        auto [entry, added] = itemsOfProject.try_emplace(project.value);
        if (added) order.push_back(project);
        entry->second.push_back(static_cast<std::int64_t>(i));
    }
    if (order.empty()) return {};

    std::vector<bool> isItem(tree.count(), false);
    // Marks the items of all rules, not just those grouped above. lastActivity indexes this by
    // node value, hence one flag for each node of the tree.
    for (const auto& item : items) isItem[item.node.value] = true;

    std::vector<DevProject> result;
    result.reserve(order.size());
    for (NodeID folder : order) {
        DevProject project;
        project.node = folder;
        project.items = std::move(itemsOfProject[folder.value]);
        std::stable_sort(project.items.begin(), project.items.end(), [&](std::int64_t a, std::int64_t b) {
            return items[static_cast<std::size_t>(a)].sizes.allocated >
                   items[static_cast<std::size_t>(b)].sizes.allocated;
        });
        project.sizes = node_model::NodeSizes::zero;
        for (auto index : project.items) project.sizes += items[static_cast<std::size_t>(index)].sizes;
        project.path = tree.path(folder);
        project.name = tree.name(folder);
        // A lone item directly in home makes home its project; dating it would mean walking the
        // whole home folder.
        if (!(home && folder == *home) && folder != NodeID::root) {
            if (auto newest = lastActivity(folder, tree, isItem); newest != 0)
                project.lastActivity = support::Date::fromUnix(static_cast<double>(newest));
        }
        result.push_back(std::move(project));
    }
    std::stable_sort(result.begin(), result.end(), [](const DevProject& a, const DevProject& b) {
        // Paths settle ties, so projects of equal size do not depend on the order of the items.
        if (a.sizes.allocated != b.sizes.allocated) return a.sizes.allocated > b.sizes.allocated;
        return support::compareUnicode(a.path, b.path) < 0;
    });
    return result;
}

}  // namespace dev_data::ProjectInventory
