/*
 * Builds the nested rows, group over rule over item, that break a scanned document's sizes down
 * for three pages. makeTables calls systemDataTable and groupTable; each works out one reference
 * size, hands it with its groups to groupRows, and gets back sorted rows whose children come from
 * ruleRow. The document is only read, while the group lists are taken by value so that they can be
 * sorted in place. Sums saturate instead of wrapping, and the code that subtracts from them allows
 * for that.
 */
#include "app/hubs/Breakdown.h"

#include <algorithm>

#include "app/core/SpaceMeter.h"
#include "cleanup/run/CleanupRun.h"
#include "support/Translation.h"

namespace app {

namespace {

using GroupTotal = rules::RuleAnalysis::GroupTotal;
using RuleTotal = rules::RuleAnalysis::RuleTotal;
using cleanup::saturatingAdd;

std::uint64_t groupsSum(const std::vector<GroupTotal>& groups, SizeMode mode) {
    std::uint64_t sum = 0;
    for (const auto& group : groups) sum = saturatingAdd(sum, group.sizes.value(mode));
    return sum;
}

BreakdownRow ruleRow(const RuleTotal& total, const ScanDocument& document, SizeMode mode, std::uint64_t reference) {
    const auto& items = document.analysis.items();
    // The indexes point into this item list. Rows keep the order of the indexes, as nothing is
    // sorted here, so that order also decides which items fall beyond the limit.
    const auto& indexes = document.itemsForRule(total.rule.id, mode);
    std::vector<BreakdownRow> children;
    const std::size_t shown = std::min(indexes.size(), Breakdown::itemRowLimit);
    // One place more than the rows shown, for the closing row that stands for the remaining items.
    children.reserve(shown + 1);
    // Every item row of the rule carries its title: translated once for them all.
    const std::string title = support::translated("Rules", total.rule.title);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& item = items[static_cast<std::size_t>(indexes[i])];
        const std::uint64_t bytes = item.sizes.value(mode);
        // An item can carry a rule whose title differs from this one's; only then is its title
        // translated separately. The safety also comes from the item's own rule.
        children.push_back(
            BreakdownRow{BreakdownRowKey{BreakdownRowKey::Item{item.node}}, item.logicalPath,
                         item.rule->title == total.rule.title ? title : support::translated("Rules", item.rule->title),
                         bytes, Breakdown::share(bytes, reference), item.rule->safety, std::nullopt});
    }
    if (indexes.size() > shown) {
        // The rule's total less the rows shown, unless the total saturated: then the rest is summed.
        std::uint64_t shownBytes = 0;
        for (const BreakdownRow& row : children) shownBytes = saturatingAdd(shownBytes, row.bytes);
        const std::uint64_t ruleBytes = total.sizes.value(mode);
        // The min keeps the unsigned subtraction from wrapping: a rule of 100 bytes with 70 shown
        // leaves 30, and with 120 shown leaves 0 rather than a huge number.
        std::uint64_t rest = ruleBytes - std::min(ruleBytes, shownBytes);
        // A capped total is smaller than the true sum, so subtracting from it would understate the
        // rest. Only this case pays for walking the hidden items.
        if (ruleBytes == UINT64_MAX) {
            rest = 0;
            for (std::size_t i = shown; i < indexes.size(); ++i)
                rest = saturatingAdd(rest, items[static_cast<std::size_t>(indexes[i])].sizes.value(mode));
        }
        const auto more = static_cast<std::int64_t>(indexes.size() - shown);
        children.push_back(
            BreakdownRow{BreakdownRowKey{BreakdownRowKey::More{total.rule.id}},
                         support::trFormat("Hubs", "{0, plural, one {# more item} other {# more items}}")(more),
                         std::nullopt, rest, Breakdown::share(rest, reference), std::nullopt, std::nullopt});
    }
    const std::uint64_t bytes = total.sizes.value(mode);
    // The count comes from the rule's total, not from the children, which stop at the row limit. A
    // rule without items gets an empty list of children, while item rows have none at all.
    return BreakdownRow{BreakdownRowKey{BreakdownRowKey::Rule{total.rule.id}},
                        title,
                        support::trFormat("Hubs", "{0, plural, one {# item} other {# items}}")(total.itemCount),
                        bytes,
                        Breakdown::share(bytes, reference),
                        total.rule.safety,
                        std::move(children)};
}

}  // namespace

double Breakdown::share(std::uint64_t bytes, std::uint64_t referenceTotal) {
    // Avoids dividing by zero when the table holds no bytes. Otherwise 25 of 100 gives 0.25, and
    // 150 of 100 is held at 1.
    if (referenceTotal == 0) return 0;
    return std::min(1.0, static_cast<double>(bytes) / static_cast<double>(referenceTotal));
}

std::vector<BreakdownRow> Breakdown::groupRows(std::vector<GroupTotal> groups, const ScanDocument& document,
                                               SizeMode mode, std::uint64_t referenceTotal) {
    // Largest first, with equal sizes ordered by ascending id. std::sort does not keep equal
    // elements in their earlier order, so without the id the rows could change places between
    // builds.
    const auto bySize = [mode](const auto& a, const auto& b, const std::string& idA, const std::string& idB) {
        const auto sizeA = a.sizes.value(mode), sizeB = b.sizes.value(mode);
        if (sizeA != sizeB) return sizeA > sizeB;
        return idA < idB;
    };
    std::sort(groups.begin(), groups.end(),
              [&](const GroupTotal& a, const GroupTotal& b) { return bySize(a, b, a.group.id, b.group.id); });
    std::vector<BreakdownRow> rows;
    rows.reserve(groups.size());
    for (auto& group : groups) {
        std::sort(group.rules.begin(), group.rules.end(),
                  [&](const RuleTotal& a, const RuleTotal& b) { return bySize(a, b, a.rule.id, b.rule.id); });
        std::vector<BreakdownRow> ruleRows;
        ruleRows.reserve(group.rules.size());
        // Rules and items get the table's reference, not their group's size: with a reference of
        // 200, a group of 100 has share 0.5 and a rule of 50 inside it 0.25.
        for (const auto& rule : group.rules) ruleRows.push_back(ruleRow(rule, document, mode, referenceTotal));
        const std::uint64_t bytes = group.sizes.value(mode);
        rows.push_back(BreakdownRow{BreakdownRowKey{BreakdownRowKey::Group{group.group.id}},
                                    support::translated("Rules", group.group.title), std::nullopt, bytes,
                                    share(bytes, referenceTotal), std::nullopt, std::move(ruleRows)});
    }
    return rows;
}

BreakdownTable Breakdown::systemDataTable(const ScanDocument& document, SizeMode mode,
                                          std::optional<std::int64_t> snapshotCount) {
    auto groups = document.analysis.systemDataGroups();
    const std::uint64_t unexplained = document.analysis.unexplainedSystemData().value(mode);
    // Must be summed before the groups are moved into groupRows below.
    const std::uint64_t explained = groupsSum(groups, mode);
    // Unexplained bytes count towards the reference, so the top-level shares cover both: 300
    // explained and 100 unexplained give 0.75 and 0.25.
    const std::uint64_t reference = saturatingAdd(explained, unexplained);
    BreakdownTable table;
    table.rows = groupRows(std::move(groups), document, mode, reference);
    // Appended after the sorting in groupRows, so this row stays below the groups however large it
    // is.
    if (unexplained > 0)
        table.rows.push_back(
            BreakdownRow{BreakdownRowKey{BreakdownRowKey::Unexplained{}}, support::trText("Hubs", "Not explained yet"),
                         support::trText("Hubs", "In ~/.cache, ~/.local/share, ~/.config, /var and /opt"), unexplained,
                         share(unexplained, reference), std::nullopt, std::nullopt});
    // An unknown count and a count of zero both leave the row out.
    if (snapshotCount && *snapshotCount > 0) {
        const auto& rules = document.analysis.catalog().rules();
        // Looked up only for its safety rating; a catalog without such a rule leaves the rating
        // none and the row still appears.
        const auto measured = std::find_if(rules.begin(), rules.end(), [](const rules::Rule& rule) {
            return rule.measure == rules::Rule::Measure::localSnapshots;
        });
        table.rows.push_back(BreakdownRow{
            BreakdownRowKey{BreakdownRowKey::Snapshots{}}, support::trText("Hubs", "Time Machine local snapshots"),
            support::trFormat("Hubs",
                              "{0, plural, one {# snapshot} other {# snapshots}}. The system doesn't "
                              "report their size.")(*snapshotCount),
            0, 0, measured != rules.end() ? std::optional(measured->safety) : std::nullopt, std::nullopt});
    }
    // The total leaves out the unexplained bytes, which are kept beside it, so it can be smaller
    // than the reference used for the shares.
    table.total = explained;
    table.unexplained = unexplained;
    return table;
}

BreakdownTable Breakdown::groupTable(const ScanDocument& document, SizeMode mode, const GroupTotals& groupTotals) {
    // The callback picks which groups the page shows. Their sum serves as both reference and
    // total, and no groups give an empty table with total 0.
    auto groups = groupTotals(document.analysis);
    const std::uint64_t total = groupsSum(groups, mode);
    BreakdownTable table;
    table.rows = groupRows(std::move(groups), document, mode, total);
    table.total = total;
    return table;
}

BreakdownTables Breakdown::makeTables(const ScanDocument& document, SizeMode mode,
                                      std::optional<std::int64_t> snapshotCount) {
    BreakdownTables tables;
    tables[SidebarItem::systemData] = systemDataTable(document, mode, snapshotCount);
    tables[SidebarItem::developerData] =
        groupTable(document, mode, [](const rules::RuleAnalysis& a) { return a.developerDataGroups(); });
    tables[SidebarItem::appleData] =
        groupTable(document, mode, [](const rules::RuleAnalysis& a) { return a.appleDataGroups(); });
    // Stamps every table in one place; a page added to the map after this loop would miss the
    // document's revision.
    for (auto& [page, table] : tables) table.revision = document.revision;
    return tables;
}

BreakdownTables Breakdown::makeTablesForMeter(const ScanDocument& document, SizeMode mode, const SpaceMeter* meter) {
    // No meter means the snapshot count is unknown, so the system data table gets no snapshot row.
    return makeTables(document, mode, meter ? std::optional(meter->snapshotCount) : std::nullopt);
}

}  // namespace app
