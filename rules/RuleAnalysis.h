#pragma once
// One scan summed up in terms of the rules catalog: an item per match with its own and total
// sizes, removability, pre-selection and nearest enclosing item; tiers by safety and
// removability; the unexplained part of the system-data locations; totals per rule and group.
// An item whose removal is a tool command this user cannot run is never pre-selected: only an
// administrator can free it, so it is not counted as safe to remove.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node-model/NodeTable.h"
#include "rules/RuleMatcher.h"

namespace rules {

/// A rule held by the items that name it: one full copy, shared, read like the rule itself
/// (`item.rule->id`, or `item.rule.get()`). Equality compares the rules.
class SharedRule {
public:
    SharedRule();
    explicit SharedRule(std::shared_ptr<const Rule> rule) : rule_(std::move(rule)) {}
    const Rule& get() const noexcept { return *rule_; }
    const Rule* operator->() const noexcept { return rule_.get(); }
    const Rule& operator*() const noexcept { return *rule_; }
    operator const Rule&() const noexcept { return *rule_; }
    friend bool operator==(const SharedRule& a, const SharedRule& b) {
        return a.rule_ == b.rule_ || *a.rule_ == *b.rule_;
    }

private:
    std::shared_ptr<const Rule> rule_;
};

/// Whether this user can run a tool's command (`tool`, the program its removal names) acting on a
/// folder (an absolute path). The cleanup's last look gives the same answer for the same command.
using CommandAccess = std::function<bool(std::string_view tool, const std::string& folder)>;

class RuleAnalysis {
public:
    struct Item {
        node_model::NodeID node;
        SharedRule rule;
        std::string path;
        std::string logicalPath;
        node_model::NodeSizes sizes;
        node_model::NodeSizes totalSizes;
        bool isRemovable = false;
        bool isPreselected = false;
        /// Its removal is a tool command this user cannot run alone.
        bool needsAdministrator = false;
        std::optional<std::int64_t> enclosingItem;
        friend bool operator==(const Item&, const Item&) = default;
    };

    struct RuleTotal {
        Rule rule;
        node_model::NodeSizes sizes;
        std::int64_t itemCount = 0;
        friend bool operator==(const RuleTotal&, const RuleTotal&) = default;
    };

    struct GroupTotal {
        RuleGroup group;
        node_model::NodeSizes sizes;
        std::vector<RuleTotal> rules;
        friend bool operator==(const GroupTotal&, const GroupTotal&) = default;
    };

    struct Tiers {
        node_model::NodeSizes preselected;
        node_model::NodeSizes safeInUserFolders;
        node_model::NodeSizes caveat;
        node_model::NodeSizes review;
        node_model::NodeSizes explainOnly;
        node_model::NodeSizes upTo;
        /// Removable whole, but only by a command this user cannot run.
        node_model::NodeSizes needsAdministrator;
        friend bool operator==(const Tiers&, const Tiers&) = default;
    };

    /// The folders whose unexplained space is system data: the Mac's and the Linux desktop's.
    static const std::array<std::string, 8> systemDataLocations;

    /// Builds the analysis from the matches the matcher found in this table. `canRunCommand` is
    /// asked once per tool and folder about the items whose removal is a command (the folder is a
    /// folder item's own path, else the folder it lies in); without it every command counts as one
    /// this user can run.
    RuleAnalysis(const node_model::NodeTable& table, const std::vector<RuleMatch>& matches, const RuleMatcher& matcher,
                 const CommandAccess& canRunCommand = {});
    /// Matches the table with the matcher first.
    RuleAnalysis(const node_model::NodeTable& table, const RuleMatcher& matcher,
                 const CommandAccess& canRunCommand = {});

    const RuleCatalog& catalog() const noexcept { return catalog_; }
    const std::vector<Item>& items() const noexcept { return items_; }
    const node_model::NodeSizes& scannedSizes() const noexcept { return scannedSizes_; }
    const node_model::NodeSizes& matchedSizes() const noexcept { return matchedSizes_; }
    const node_model::NodeSizes& unexplainedSystemData() const noexcept { return unexplainedSystemData_; }
    const Tiers& tiers() const noexcept { return tiers_; }
    const std::vector<std::vector<std::int64_t>>& nestedByItem() const noexcept { return nestedByItem_; }

    const std::vector<std::int64_t>& nestedItems(std::int64_t item) const;
    bool nestedNeedsMoreCare(std::int64_t item) const;

    std::vector<GroupTotal> systemDataGroups() const;
    std::vector<GroupTotal> developerDataGroups() const;
    std::vector<GroupTotal> appleDataGroups() const;
    std::vector<GroupTotal> groupTotals(const std::function<bool(const Rule&)>& predicate) const;

private:
    RuleCatalog catalog_;
    std::vector<Item> items_;
    node_model::NodeSizes scannedSizes_;
    node_model::NodeSizes matchedSizes_;
    node_model::NodeSizes unexplainedSystemData_;
    Tiers tiers_;
    std::vector<std::vector<std::int64_t>> nestedByItem_;
};

/// Each count of a minus b, 0 where b is larger.
node_model::NodeSizes subtractingFloored(node_model::NodeSizes a, const node_model::NodeSizes& b);

}  // namespace rules
