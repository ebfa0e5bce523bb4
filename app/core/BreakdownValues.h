#pragma once
// The rows and tables of the System Data, Developer Data and Apple Data pages: a tree of rule
// groups, their rules and the rules' items, keyed so that a selection names the same row after a
// rebuild for another size mode.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/core/SidebarItem.h"
#include "node-model/NodeValues.h"
#include "rules/RuleModel.h"
#include "support/Hash.h"

namespace app {

/// Identity of a breakdown row.
struct BreakdownRowKey {
    struct Group {
        std::string id;
        friend bool operator==(const Group&, const Group&) = default;
    };
    struct Rule {
        std::string id;
        friend bool operator==(const Rule&, const Rule&) = default;
    };
    struct Item {
        node_model::NodeID node;
        friend bool operator==(const Item&, const Item&) = default;
    };
    struct More {
        std::string id;
        friend bool operator==(const More&, const More&) = default;
    };
    struct Unexplained {
        friend bool operator==(const Unexplained&, const Unexplained&) = default;
    };
    struct Snapshots {
        friend bool operator==(const Snapshots&, const Snapshots&) = default;
    };
    std::variant<Group, Rule, Item, More, Unexplained, Snapshots> value;
    friend bool operator==(const BreakdownRowKey&, const BreakdownRowKey&) = default;
};

/// One line of a breakdown table.
struct BreakdownRow {
    BreakdownRowKey id;
    std::string title;
    /// A second line; absent on group and "more" rows.
    std::optional<std::string> detail;
    std::uint64_t bytes = 0;
    /// `bytes` as a fraction of the table's reference total, 0 to 1.
    double share = 0;
    /// Absent on group, "more" and unexplained rows.
    std::optional<rules::Rule::Safety> safety;
    /// Absent on leaves; an empty list is an expandable row with nothing inside.
    std::optional<std::vector<BreakdownRow>> children;
    friend bool operator==(const BreakdownRow&, const BreakdownRow&) = default;
};

/// One page's table.
struct BreakdownTable {
    /// The revision of the document the table was built from.
    std::int64_t revision = 0;
    /// The bytes that rules explain (the sum of the groups' sizes).
    std::uint64_t total = 0;
    /// System Data bytes that no rule explains; 0 in the other two tables.
    std::uint64_t unexplained = 0;
    std::vector<BreakdownRow> rows;
};
using BreakdownTables = std::map<SidebarItem, BreakdownTable>;

}  // namespace app

template <>
struct std::hash<app::BreakdownRowKey> {
    std::size_t operator()(const app::BreakdownRowKey& key) const noexcept {
        using Key = app::BreakdownRowKey;
        const std::size_t kind = key.value.index();
        if (const auto* group = std::get_if<Key::Group>(&key.value)) return support::hashValues(kind, group->id);
        if (const auto* rule = std::get_if<Key::Rule>(&key.value)) return support::hashValues(kind, rule->id);
        if (const auto* item = std::get_if<Key::Item>(&key.value)) return support::hashValues(kind, item->node);
        if (const auto* more = std::get_if<Key::More>(&key.value)) return support::hashValues(kind, more->id);
        return kind;
    }
};
