/*
 * Turns short lists of paths and rules into the real tables, catalogs and matchers that tests run
 * against. Entry values go through buildTree into a NodeTable, while rules go through makeRule and
 * makeCatalog into a matcher whose default home is /Users/bob. matchesByPath joins the two and
 * reports paths and rule ids, so expectations don't depend on node ids or rule indexes.
 */
#pragma once
// Small trees and catalogs built in code for the rules tests.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "node-model/NodeBatch.h"
#include "node-model/NodeTable.h"
#include "rules/RuleCatalog.h"
#include "rules/RuleMatcher.h"

namespace rules::testing {

using node_model::NodeFlags;
using node_model::NodeKind;
using node_model::NodeSizes;

/// One entry of a tree, by its path relative to the root ("Library/Caches/x"). Folders on the way
/// that are not listed are made with no size of their own.
struct Entry {
    std::string path;
    NodeKind kind = NodeKind::file;
    std::uint64_t size = 0;
    std::uint32_t modified = 0;
    NodeFlags flags{};
    std::uint64_t freeable = 0;
};

inline Entry dir(std::string path, std::uint64_t size = 0, std::uint32_t modified = 0) {
    return {std::move(path), NodeKind::directory, size, modified, {}};
}
inline Entry file(std::string path, std::uint64_t size = 0, std::uint32_t modified = 0) {
    return {std::move(path), NodeKind::file, size, modified, {}};
}

/// A table rooted at `root`, children in the order given, sizes rolled up.
inline node_model::NodeTable buildTree(const std::string& root, const std::vector<Entry>& entries) {
    // Temporary form of the tree: the map finds a child by name, and order keeps the sequence of
    // first mention, which the sorted map would lose.
    struct Node {
        Entry entry;
        std::vector<std::string> order;
        std::map<std::string, std::unique_ptr<Node>> children;
    };
    Node top;
    top.entry = dir(root);
    for (const auto& e : entries) {
        Node* node = &top;
        std::size_t start = 0;
        // Each name up to the next slash goes one level down, so "Library/Caches/x" makes or
        // reuses Library and Caches and then x. A leading or trailing slash would make a child
        // with an empty name.
        while (true) {
            auto slash = e.path.find('/', start);
            std::string name = e.path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            auto& child = node->children[name];
            if (!child) {
                child = std::make_unique<Node>();
                child->entry = dir(name);
                node->order.push_back(name);
            }
            node = child.get();
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        auto last = e.path.substr(e.path.rfind('/') == std::string::npos ? 0 : e.path.rfind('/') + 1);
        // Replaces the entry but not the children, so a folder may be listed after its contents.
        // Of two equal paths the later one stands.
        node->entry = e;
        node->entry.path = last;
    }
    node_model::NodeTable table(root, NodeKind::directory, NodeSizes{}, top.entry.modified, true);
    // Goes level by level, since a folder needs its own id before children can be appended to it.
    std::vector<std::pair<Node*, node_model::NodeID>> queue{{&top, node_model::NodeID::root}};
    for (std::size_t i = 0; i < queue.size(); ++i) {
        // The pair is copied because the push_back below may move the queue's storage and leave a
        // reference dangling.
        auto [node, id] = queue[i];
        if (node->order.empty()) continue;
        node_model::NodeBatch batch;
        for (const auto& name : node->order) {
            const Entry& e = node->children[name]->entry;
            batch.append(name, e.kind, e.flags, NodeSizes{e.size, e.size, e.freeable}, e.modified);
        }
        // The returned range is indexed from startIndex and not from 0. The loop below has to walk
        // the same order list as the batch, or nodes would be paired with the wrong ids.
        auto ids = table.appendChildren(batch, id);
        std::size_t k = 0;
        for (const auto& name : node->order)
            queue.push_back({node->children[name].get(), ids[static_cast<std::int64_t>(k++) + ids.startIndex]});
    }
    // Has to come after the last append, as a folder's total depends on everything below it.
    table.rollUpSizes();
    return table;
}

/// A rule with the given id and paths, in group "g", safe and removed to the Trash.
inline Rule makeRule(std::string id, std::vector<std::string> paths, Rule::Safety safety = Rule::Safety::safe,
                     RuleRemoval::Method method = RuleRemoval::Method::trash) {
    // Fields not set here, such as match and owner, keep their defaults, so the rule has no
    // conditions.
    Rule rule;
    rule.id = std::move(id);
    rule.slug = rule.id;
    rule.title = rule.id;
    rule.category = Rule::Category::other;
    rule.group = "g";
    rule.settingsCategory = Rule::SettingsCategory::systemData;
    rule.paths = std::move(paths);
    rule.safety = safety;
    rule.regenerable = true;
    rule.removal.method = method;
    rule.lastVerified = "2026-01-01";
    return rule;
}

inline RuleCatalog makeCatalog(std::vector<Rule> rules, std::vector<RuleGroup> groups = {}) {
    // Derived groups come in the order in which the rules first use them, and the first rule of a
    // group supplies its category.
    if (groups.empty()) {
        std::vector<std::string> seen;
        for (const auto& rule : rules) {
            if (std::find(seen.begin(), seen.end(), rule.group) != seen.end()) continue;
            seen.push_back(rule.group);
            groups.push_back(RuleGroup{rule.group, "Group " + rule.group, rule.category});
        }
    }
    auto catalog = RuleCatalog::assemble(std::move(rules), std::move(groups));
    PARDLE_PRECONDITION(catalog.has_value());
    return std::move(catalog).value();
}

inline const PathContext bob("/", "/Users/bob");

inline RuleMatcher makeMatcher(std::vector<Rule> rules, PathContext context = bob, support::Date now = {}) {
    return RuleMatcher(makeCatalog(std::move(rules)), std::move(context), Denylist::builtIn(), now);
}

/// The ids of the matched rules by node path, for readable expectations.
inline std::map<std::string, std::string> matchesByPath(const RuleMatcher& matcher,
                                                        const node_model::NodeTable& table) {
    // Holds one rule per path; a second match on the same node would overwrite the first.
    std::map<std::string, std::string> result;
    for (const auto& match : matcher.matchTree(table))
        result[table.path(match.node)] = matcher.catalog().rules()[static_cast<std::size_t>(match.ruleIndex)].id;
    return result;
}

}  // namespace rules::testing
