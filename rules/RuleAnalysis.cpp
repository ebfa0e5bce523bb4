/*
 * Turns the matches found in a node table into items and sums them up. The constructor does all
 * the work in an order that matters: matches are indexed by node, nested sizes are taken out of
 * the items around them, tiers are filled from those own sizes, and the finished items are then
 * held against the system-data locations. Because a nested size leaves its enclosing item, sums
 * over items count nested space once. An item is named by its position in the match list
 * throughout, in enclosingItem as in the nesting lists. The const queries only read this stored
 * result, and the three named group queries are predicates handed to groupTotals.
 */
#include "rules/RuleAnalysis.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>

#include "support/Paths.h"
#include "support/Precondition.h"

namespace rules {

using node_model::NodeID;
using node_model::NodeSizes;
using node_model::NodeTable;

// These are logical paths: they are compared as they stand with an item's logicalPath, but must be
// expanded through the context before a node can be looked up.
const std::array<std::string, 8> RuleAnalysis::systemDataLocations{
    "~/Library", "/Library", "/private/var", "~/.cache", "~/.local/share", "~/.config", "/var", "/opt"};

namespace {

// The counts are unsigned, so a plain 3 - 5 would wrap to a huge number; here it gives 0.
std::uint64_t floored(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}

// The slash added to the prefix keeps the test on whole components: "/var" takes "/var/log" but
// not "/variant". The root already ends in its slash, and "//" would be a prefix of no ordinary
// path.
bool isAtOrBelow(const std::string& path, const std::string& location) {
    if (path == location) return true;
    std::string prefix = location == "/" ? std::string("/") : location + "/";
    return path.starts_with(prefix);
}

}  // namespace

// Default-made holders share one empty rule, so get() and the operators have an object to
// dereference, and an Item built before its rule is known costs no new Rule.
SharedRule::SharedRule() {
    static const auto empty = std::make_shared<const Rule>();
    rule_ = empty;
}

// The three counts are clamped separately: {10, 5, 7} minus {4, 8, 7} gives {6, 0, 0}.
NodeSizes subtractingFloored(NodeSizes a, const NodeSizes& b) {
    return NodeSizes{floored(a.allocated, b.allocated), floored(a.logical, b.logical), floored(a.freeable, b.freeable)};
}

RuleAnalysis::RuleAnalysis(const NodeTable& table, const RuleMatcher& matcher, const CommandAccess& canRunCommand)
    : RuleAnalysis(table, matcher.matchTree(table), matcher, canRunCommand) {}

// The matches must come from this table and from this matcher's catalog, since their nodes and
// rule indices are used directly as keys into both.
RuleAnalysis::RuleAnalysis(const NodeTable& table, const std::vector<RuleMatch>& matches, const RuleMatcher& matcher,
                           const CommandAccess& canRunCommand)
    : catalog_(matcher.catalog()) {
    const std::size_t n = matches.size();
    const auto& rules = catalog_.rules();
    const auto& context = matcher.context();
    const auto& denylist = matcher.denylist();

    // 1. Nearest enclosing items and own sizes.
    std::unordered_map<std::uint32_t, std::int64_t> itemOfNode;
    itemOfNode.reserve(n * 2);
    // Indexing is finished before any parent walk starts, so the order of the matches doesn't
    // matter. If a node came twice, emplace would keep its first position.
    for (std::size_t i = 0; i < n; ++i) itemOfNode.emplace(matches[i].node.value, static_cast<std::int64_t>(i));
    std::vector<NodeSizes> own(n);
    std::vector<std::optional<std::int64_t>> enclosing(n);
    for (std::size_t i = 0; i < n; ++i) own[i] = table.sizes(matches[i].node);
    // Each item looks upward for the nearest match and takes its total size out of that one alone.
    // With A of 100 holding B of 60 holding C of 10, C leaves B at 50 and B leaves A at 40; the
    // own sizes 40, 50 and 10 add up to 100 again. Subtracting B's own size instead of its total
    // would count C twice.
    for (std::size_t i = 0; i < n; ++i) {
        auto node = table.parent(matches[i].node);
        while (node) {
            auto found = itemOfNode.find(node->value);
            if (found != itemOfNode.end()) {
                auto j = static_cast<std::size_t>(found->second);
                enclosing[i] = found->second;
                own[j] = subtractingFloored(own[j], table.sizes(matches[i].node));
                break;
            }
            node = table.parent(*node);
        }
    }

    // Whether this user can run a command item's command, asked once per tool and folder.
    std::unordered_map<std::string, bool> commandAnswers;
    // Answers false when there is nothing to ask: no callback, another removal method, or no
    // command line. The first argument is the tool.
    auto needsAdministrator = [&](const Rule& rule, NodeID node, const std::string& path) {
        const auto& argv = rule.removal.argv;
        if (!canRunCommand || rule.removal.method != RuleRemoval::Method::command || !argv || argv->empty())
            return false;
        const std::string& tool = argv->front();
        std::string folder =
            table.kind(node) == node_model::NodeKind::directory ? path : support::deletingLastPathComponent(path);
        // The zero byte separates tool and folder, so that "ab" with "c" and "a" with "bc" stay
        // different keys.
        std::string key = tool;
        key += '\0';
        key += folder;
        auto found = commandAnswers.find(key);
        if (found == commandAnswers.end())
            found = commandAnswers.emplace(std::move(key), canRunCommand(tool, folder)).first;
        return !found->second;
    };

    // 2-4. Items, removability, pre-selection and tiers.
    items_.reserve(n);
    // One copy per matched rule, made at its first match. Items of that rule hold the same
    // pointer, which lets groupTotals recognize a rule by its address.
    std::vector<std::shared_ptr<const Rule>> shared(rules.size());
    for (std::size_t i = 0; i < n; ++i) {
        PARDLE_PRECONDITION(matches[i].ruleIndex >= 0 && static_cast<std::size_t>(matches[i].ruleIndex) < rules.size());
        Item item;
        item.node = matches[i].node;
        auto& rulePointer = shared[static_cast<std::size_t>(matches[i].ruleIndex)];
        if (!rulePointer)
            rulePointer = std::make_shared<const Rule>(rules[static_cast<std::size_t>(matches[i].ruleIndex)]);
        item.rule = SharedRule(rulePointer);
        const Rule& rule = *rulePointer;
        item.path = table.path(item.node);
        item.logicalPath = context.abbreviate(item.path);
        item.totalSizes = table.sizes(item.node);
        // The own size is final only because the subtraction loop above has run for all matches.
        item.sizes = own[i];
        item.enclosingItem = enclosing[i];
        const bool neverRemoved = denylist.neverRemoves(item.logicalPath);
        item.isRemovable = rule.removal.isAutomatic() && !neverRemoved;
        // The order of the operands matters: the callback is asked only about items that are
        // removable to begin with.
        item.needsAdministrator = item.isRemovable && needsAdministrator(rule, item.node, item.path);
        // Pre-selection asks for more than removability: a rule with a size or age condition, a
        // place in a user folder, or a command this user cannot run each leaves the item for the
        // user to choose.
        item.isPreselected = rule.safety == Rule::Safety::safe && rule.removal.isAutomatic() &&
                             !rule.match.hasSizeOrAgeCondition() && !neverRemoved &&
                             !denylist.isInUserFolder(item.logicalPath) && !item.needsAdministrator;
        matchedSizes_ += item.sizes;
        // An item that isn't removable keeps this tier whatever the safety of its rule.
        NodeSizes* tier = &tiers_.explainOnly;
        if (item.isRemovable) {
            // Partial removal is tested first, so a partial item is counted under upTo even when
            // it also needs an administrator. Managed items skip the administrator tier and reach
            // explainOnly through the switch.
            if (rule.removal.partial) {
                tier = &tiers_.upTo;
            } else if (item.needsAdministrator && rule.safety != Rule::Safety::managed) {
                tier = &tiers_.needsAdministrator;
            } else {
                switch (rule.safety) {
                    case Rule::Safety::safe:
                        // Administrator items are already gone here, so a safe item that isn't
                        // pre-selected either lies in a user folder or has a rule with a size or
                        // age condition; both kinds are counted in the second tier.
                        tier = item.isPreselected ? &tiers_.preselected : &tiers_.safeInUserFolders;
                        break;
                    case Rule::Safety::caveat:
                        tier = &tiers_.caveat;
                        break;
                    case Rule::Safety::review:
                        tier = &tiers_.review;
                        break;
                    case Rule::Safety::managed:
                        tier = &tiers_.explainOnly;
                        break;
                }
            }
        }
        *tier += item.sizes;
        // Exactly one item is appended per match, in match order, so the positions stored in
        // enclosingItem are valid indices into items_.
        items_.push_back(std::move(item));
    }

    // 5. Scanned sizes and the unexplained part of the system-data locations.
    scannedSizes_ = table.sizes(NodeID::root);
    for (const auto& location : systemDataLocations) {
        const std::string path = context.expand(location);
        auto node = table.nodeAtPath(path);
        // A location outside the scan, or one that doesn't exist, adds nothing.
        if (!node) continue;
        // A location inside another one (a home folder under /var or /opt) is counted with that one.
        bool enclosed =
            std::any_of(systemDataLocations.begin(), systemDataLocations.end(), [&](const std::string& other) {
                // The outer location must itself be in the table. If it isn't, nothing else would
                // count the inner one, so the inner one is kept.
                const std::string otherPath = context.expand(other);
                return otherPath != path && isAtOrBelow(path, otherPath) && table.nodeAtPath(otherPath);
            });
        if (enclosed) continue;
        // An item at the location or above it accounts for the whole location, so nothing there is
        // unexplained. Both sides are logical paths.
        bool explained = std::any_of(items_.begin(), items_.end(),
                                     [&](const Item& item) { return isAtOrBelow(location, item.logicalPath); });
        if (explained) continue;
        // Own sizes are summed so that nested items aren't subtracted twice. In a location of 100
        // with an item of 40 that holds another of 10, the own sizes 30 and 10 make 40, and 60
        // stay unexplained.
        NodeSizes inside;
        for (const auto& item : items_) {
            if (isAtOrBelow(item.logicalPath, location)) inside += item.sizes;
        }
        unexplainedSystemData_ += subtractingFloored(table.sizes(*node), inside);
    }

    // 6. Nesting lists.
    nestedByItem_.resize(n);
    // This inverts enclosingItem: each list names only directly nested items, in ascending
    // position.
    for (std::size_t i = 0; i < n; ++i) {
        if (items_[i].enclosingItem)
            nestedByItem_[static_cast<std::size_t>(*items_[i].enclosingItem)].push_back(static_cast<std::int64_t>(i));
    }
}

const std::vector<std::int64_t>& RuleAnalysis::nestedItems(std::int64_t item) const {
    PARDLE_PRECONDITION(item >= 0 && static_cast<std::size_t>(item) < items_.size());
    return nestedByItem_[static_cast<std::size_t>(item)];
}

// Each nested item, at any depth, is compared with the item directly around it, not with the one
// asked about. The answer is true at the first step inward that raises the safety level or goes
// from removable to not removable. The level test relies on the order in which the Safety values
// are declared.
bool RuleAnalysis::nestedNeedsMoreCare(std::int64_t item) const {
    PARDLE_PRECONDITION(item >= 0 && static_cast<std::size_t>(item) < items_.size());
    // Depth-first without recursion: nesting may be deep.
    std::vector<std::int64_t> pending{item};
    while (!pending.empty()) {
        std::int64_t current = pending.back();
        pending.pop_back();
        const Item& outer = items_[static_cast<std::size_t>(current)];
        const auto& nested = nestedByItem_[static_cast<std::size_t>(current)];
        for (auto it = nested.rbegin(); it != nested.rend(); ++it) {
            const Item& inner = items_[static_cast<std::size_t>(*it)];
            if (inner.rule->safety > outer.rule->safety) return true;
            if (outer.isRemovable && !inner.isRemovable) return true;
            pending.push_back(*it);
        }
    }
    return false;
}

namespace {
/// a + b per size, saturating at the largest count instead of wrapping.
void addSaturating(NodeSizes& a, const NodeSizes& b) {
    // The limit is tested by subtraction, which cannot wrap: with a count of UINT64_MAX - 1 and 3
    // to add, the count exceeds UINT64_MAX - 3 and becomes UINT64_MAX.
    for (auto [x, y] : {std::pair{&a.allocated, b.allocated}, {&a.logical, b.logical}, {&a.freeable, b.freeable}})
        *x = *x > UINT64_MAX - y ? UINT64_MAX : *x + y;
}
}  // namespace

// Sums own sizes per rule identifier first, then gathers the rules under their groups, and sorts
// both levels last.
std::vector<RuleAnalysis::GroupTotal> RuleAnalysis::groupTotals(
    const std::function<bool(const Rule&)>& predicate) const {
    struct Sum {
        NodeSizes sizes;
        std::int64_t count = 0;
    };
    // A std::map keeps its values in place while it grows, so the Sum pointers cached below stay
    // valid.
    std::map<std::string, Sum> byRule;
    // Items of one rule share its object: the predicate and the look-up by identifier run once
    // per rule object, not once per item.
    std::unordered_map<const Rule*, Sum*> sumOfRule;
    const Rule* lastRule = nullptr;
    Sum* lastSum = nullptr;
    for (const auto& item : items_) {
        const Rule* rule = &item.rule.get();
        if (rule != lastRule) {
            lastRule = rule;
            // A null pointer is a remembered refusal by the predicate. Later items of that rule
            // find it, and the predicate isn't asked again.
            auto [found, added] = sumOfRule.try_emplace(rule, nullptr);
            if (added && predicate(*rule)) found->second = &byRule[rule->id];
            lastSum = found->second;
        }
        if (!lastSum) continue;
        addSaturating(lastSum->sizes, item.sizes);
        ++lastSum->count;
    }
    std::map<std::string, std::vector<RuleTotal>> byGroup;
    for (const auto& [id, sum] : byRule) {
        auto rule = catalog_.rule(id);
        if (!rule) continue;
        // Rules whose items free neither allocated nor logical bytes are left out, and a group
        // with only such rules never appears.
        if (sum.sizes.allocated == 0 && sum.sizes.logical == 0) continue;
        // The group name is copied out before the rule is moved into the total on the next line.
        std::string group = rule->group;
        byGroup[group].push_back(RuleTotal{std::move(*rule), sum.sizes, sum.count});
    }
    std::vector<GroupTotal> result;
    for (auto& [groupID, totals] : byGroup) {
        // Largest allocated size first. The identifier breaks ties, so equal sizes come out in the
        // same order every time.
        std::sort(totals.begin(), totals.end(), [](const RuleTotal& a, const RuleTotal& b) {
            if (a.sizes.allocated != b.sizes.allocated) return a.sizes.allocated > b.sizes.allocated;
            return a.rule.id < b.rule.id;
        });
        GroupTotal total;
        total.group = catalog_.group(groupID).value_or(RuleGroup{groupID, groupID, Rule::Category::other});
        // The group's sum has to be taken before the rule totals are moved away.
        for (const auto& ruleTotal : totals) addSaturating(total.sizes, ruleTotal.sizes);
        total.rules = std::move(totals);
        result.push_back(std::move(total));
    }
    std::sort(result.begin(), result.end(), [](const GroupTotal& a, const GroupTotal& b) {
        if (a.sizes.allocated != b.sizes.allocated) return a.sizes.allocated > b.sizes.allocated;
        return a.group.id < b.group.id;
    });
    return result;
}

// This selection goes by the rule's settings category, while the next two go by its category, so
// one rule can appear in more than one of the three results.
std::vector<RuleAnalysis::GroupTotal> RuleAnalysis::systemDataGroups() const {
    return groupTotals([](const Rule& rule) { return rule.settingsCategory == Rule::SettingsCategory::systemData; });
}

std::vector<RuleAnalysis::GroupTotal> RuleAnalysis::developerDataGroups() const {
    return groupTotals([](const Rule& rule) {
        return rule.category == Rule::Category::developer || rule.category == Rule::Category::aiModels;
    });
}

std::vector<RuleAnalysis::GroupTotal> RuleAnalysis::appleDataGroups() const {
    return groupTotals([](const Rule& rule) { return rule.category == Rule::Category::appleApps; });
}

}  // namespace rules
