/*
 * Turns the items of a scanned document into the rows and pages that the hub views show. A builder
 * holds the document, the path context and the size mode; itemIndices and itemsOfRule choose which
 * analysis items a page lists, fillItemRow turns one of them into a row, and groupRow or pageGroup
 * gathers rows under a heading with a summed size. The page builders run in turn and their results
 * are stamped with the document's revision, by which HubsFeature tells a current page from a stale
 * one. fillHubBuilder offers that work to the app as a background job.
 */
#include "app/model/HubBuilder.h"

#include <algorithm>
#include <array>

#include "app/model/AppModel.h"
#include "app/model/ModelAsync.h"
#include "platform/Logger.h"
#include "support/NumberFormat.h"
#include "support/Paths.h"

namespace app {

namespace {

using Safety = rules::Rule::Safety;

/// Whether a pattern's last name (after the last "/") has a "*".
bool endsInWildcardName(const std::string& pattern) {
    const auto slash = pattern.rfind('/');
    // The view is made before substr is called: substr on the string itself would return a
    // temporary, and the view would outlive it.
    const std::string_view name =
        slash == std::string::npos ? std::string_view(pattern) : std::string_view(pattern).substr(slash + 1);
    return name.find('*') != std::string_view::npos;
}

}  // namespace

std::string itemCountText(std::int64_t count) {
    return support::countedNoun(count, "item", "items");
}

// The pointer leads into the document's analysis and is valid only as long as that document. A
// null answer covers both a missing document and an index out of range, so a non-null one also
// proves that there is a document.
const rules::RuleAnalysis::Item* HubBuilder::item(std::int64_t index) const {
    if (!document) return nullptr;
    const auto& items = document->analysis.items();
    if (index < 0 || static_cast<std::uint64_t>(index) >= items.size()) return nullptr;
    return &items[static_cast<std::size_t>(index)];
}

std::optional<HubRow> HubBuilder::itemRow(std::int64_t index, bool namedByPattern, std::optional<std::string> title,
                                          std::optional<std::string> detail) const {
    HubRow row;
    if (!fillItemRow(row, index, namedByPattern, std::move(title), std::move(detail))) return std::nullopt;
    return row;
}

// Expects a fresh row: removal and note are set only when they apply and are not cleared
// otherwise. When the index has no item, the row is left untouched and the answer is false.
bool HubBuilder::fillItemRow(HubRow& row, std::int64_t index, bool namedByPattern, std::optional<std::string> title,
                             std::optional<std::string> detail) const {
    const auto* found = item(index);
    if (!found) {
        platform::Logger(logSubsystem, "hubs").error("No row for item {}: the analysis has no such item", index);
        return false;
    }
    const rules::Rule& rule = found->rule.get();
    const bool byPattern = namedByPattern && std::any_of(rule.paths.begin(), rule.paths.end(), endsInWildcardName);

    // The id is the item's position in this analysis, so it has a meaning only together with this
    // document.
    row.id = "item:" + std::to_string(index);
    if (title)
        row.title = std::move(*title);
    else
        row.title = byPattern ? support::lastPathComponent(found->path) : rule.title;
    if (detail)
        row.detail = std::move(*detail);
    else
        row.detail = byPattern ? rule.title : context.abbreviate(found->path);
    // No check of the document is needed here, because item found something in it.
    row.date = document->scan.tree.modifiedDate(found->node);
    row.bytes = itemBytes(*found);
    row.safety = rule.safety;
    // A row without a removal is still listed, but HubsFeature leaves it out of the chosen rows.
    if (found->isRemovable) row.removal = HubRemoval{HubRemoval::Items{{index}}};
    row.node = found->node;
    row.ruleID = rule.id;
    row.unreadable = document->scan.tree.flags(found->node).contains(node_model::NodeFlags::unreadable);
    // A row has room for one note, and being unreadable takes precedence over a partial removal.
    if (row.unreadable)
        row.note = std::string(unreadableNote);
    else if (rule.removal.partial)
        row.note = "The tool removes only what nothing uses: up to this size.";
    row.usesCommand = found->isRemovable && rule.removal.method == rules::RuleRemoval::Method::command;
    return true;
}

// An empty set of groups selects nothing, while an empty leftOutRules or an unset accepts filters
// nothing out. Items that take no space are dropped.
std::vector<std::int64_t> HubBuilder::itemIndices(const std::set<std::string, std::less<>>& groups,
                                                  const std::set<std::string, std::less<>>& leftOutRules,
                                                  const std::function<bool(const rules::Rule&)>& accepts) const {
    std::vector<std::int64_t> indices;
    if (groups.empty() || !document) return indices;
    const auto& items = document->analysis.items();
    // One pass in analysis order (memory read in sequence): the tests of a rule are made once for
    // each run of items that share its rule object, then the size; the sort works on small pairs.
    std::vector<std::pair<std::uint64_t, std::int64_t>> kept;
    // The address of a rule is never null, so the first item always has its rule tested.
    const rules::Rule* lastRule = nullptr;
    bool lastPasses = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const rules::Rule* rule = &items[i].rule.get();
        if (rule != lastRule) {
            lastRule = rule;
            lastPasses = groups.contains(rule->group) && (leftOutRules.empty() || !leftOutRules.contains(rule->id)) &&
                         (!accepts || accepts(*rule));
        }
        if (!lastPasses) continue;
        const std::uint64_t bytes = itemBytes(items[i]);
        if (bytes != 0) kept.emplace_back(bytes, static_cast<std::int64_t>(i));
    }
    // Largest first; equal sizes in analysis order. The pairs were gathered in analysis order, so a
    // stable radix sort on the inverted size (a byte at a time, lowest first) gives that order in
    // linear time; bytes above the largest size are the same for every pair and are skipped.
    std::uint64_t widest = 0;
    // The highest bit set in any size is also the highest bit of this value, which is all the loop
    // needs to know when to stop.
    for (const auto& entry : kept) widest |= entry.first;
    std::vector<std::pair<std::uint64_t, std::int64_t>> sorted(kept.size());
    // Sizes 200 and 300 give a widest of 492, so there are two passes. The low bytes, inverted to
    // 0x37 and 0xD3, put 200 first; the next bytes, inverted to 0xFF and 0xFE, then put 300 first.
    // The limit of 64 is tested before the shift, since shifting by the full width is undefined.
    for (unsigned shift = 0; shift < 64 && (widest >> shift) != 0; shift += 8) {
        // Digits are counted one slot higher than their value, so that after the running sum
        // starts[d] is the number of entries with a smaller digit, which is the first place for
        // digit d.
        std::array<std::size_t, 257> starts{};
        for (const auto& entry : kept) ++starts[((~entry.first >> shift) & 0xFF) + 1];
        for (std::size_t digit = 1; digit < starts.size(); ++digit) starts[digit] += starts[digit - 1];
        // Entries with the same digit keep their order, and so the work of the earlier passes
        // survives.
        for (const auto& entry : kept) sorted[starts[(~entry.first >> shift) & 0xFF]++] = entry;
        // After the swap the latest result is in kept, whether the number of passes is odd or
        // even.
        kept.swap(sorted);
    }
    indices.reserve(kept.size());
    for (const auto& entry : kept) indices.push_back(entry.second);
    return indices;
}

std::optional<std::string> HubBuilder::removalText(std::int64_t index) const {
    const auto* found = item(index);
    if (!found) return std::nullopt;
    const rules::RuleRemoval& removal = found->rule->removal;
    switch (removal.method) {
        case rules::RuleRemoval::Method::trash:
            return std::string("Moves to the Trash");
        case rules::RuleRemoval::Method::command: {
            // A command without arguments has nothing to show. With "brew" and "cleanup" the text
            // becomes "Runs brew cleanup".
            if (!removal.argv) return std::nullopt;
            std::string joined;
            for (const auto& argument : *removal.argv) {
                if (!joined.empty()) joined += ' ';
                joined += argument;
            }
            return "Runs " + joined;
        }
        case rules::RuleRemoval::Method::manual:
        case rules::RuleRemoval::Method::none:
            return std::nullopt;
    }
    return std::nullopt;
}

// The first level in the list below that occurs among the items wins, so a mix of safe and caveat
// gives caveat. Indices without an item are passed over, and nothing is returned if none is left.
std::optional<rules::Rule::Safety> HubBuilder::combinedSafety(const std::vector<std::int64_t>& indices) const {
    std::set<Safety> present;
    for (const auto index : indices)
        if (const auto* found = item(index)) present.insert(found->rule->safety);
    for (const Safety safety : {Safety::review, Safety::caveat, Safety::managed, Safety::safe})
        if (present.contains(safety)) return safety;
    return std::nullopt;
}

// cachesPage may run several of these calls at the same time, so this method and the detail
// function must not change shared state.
HubRow HubBuilder::groupRow(const std::string& group, const std::vector<std::int64_t>& indices,
                            const DetailOf& detail) const {
    HubRow row;
    row.id = "group:" + group;
    std::optional<rules::RuleGroup> found;
    if (document) found = document->analysis.catalog().group(group);
    row.title = found ? found->title : group;
    row.children = std::vector<HubRow>{};
    auto& children = *row.children;
    // With room for each index up front, adding a child never moves the earlier ones.
    children.reserve(indices.size());
    // Each row made in place: a page may hold a hundred thousand of them.
    for (const auto index : indices) {
        HubRow& child = children.emplace_back();
        if (!fillItemRow(child, index, false, std::nullopt, detail ? detail(index) : std::nullopt)) {
            // The child was added before it was filled, so a failed fill has to take it out again
            // or an empty row would be shown and counted.
            children.pop_back();
            continue;
        }
        row.bytes += child.bytes;
    }
    row.detail = itemCountText(static_cast<std::int64_t>(row.children->size()));
    return row;
}

std::optional<HubRow> HubBuilder::pageGroup(std::string id, std::string title, std::vector<HubRow> children,
                                            std::optional<std::string> detail) {
    // No rows means no group, so a page never shows an empty heading made here.
    if (children.empty()) return std::nullopt;
    HubRow group;
    group.id = std::move(id);
    group.title = std::move(title);
    // The count and the sum below are taken before the children are moved into the group.
    group.detail = detail ? std::move(*detail) : itemCountText(static_cast<std::int64_t>(children.size()));
    for (const auto& child : children) group.bytes += child.bytes;
    group.children = std::move(children);
    return group;
}

std::string HubBuilder::joinedFacts(const std::vector<std::string>& facts) {
    std::string text;
    for (const auto& fact : facts) {
        if (!text.empty()) text += " \u00B7 ";
        text += fact;
    }
    return text;
}

// Each index returned has been looked up here, so callers may dereference item for it without a
// test of their own. Items of size zero are left out.
std::vector<std::int64_t> HubBuilder::itemsOfRule(std::string_view ruleID) const {
    std::vector<std::int64_t> indices;
    if (!document) return indices;
    for (const auto index : document->itemsForRule(std::string(ruleID), mode))
        if (const auto* found = item(index); found && itemBytes(*found) != 0) indices.push_back(index);
    return indices;
}

// This form leaves dataHome at the builder's default; the one below passes it on from the inputs.
HubBuilder::Pages HubBuilder::buildPages(std::shared_ptr<const ScanDocument> document, const HubLive& live,
                                         const AppleDataInputs& inputs, const rules::PathContext& context,
                                         SizeMode mode, std::string logSubsystem) {
    return HubBuilder{document, context, mode, std::move(logSubsystem)}.pages(live, inputs);
}

HubBuilder::Pages HubBuilder::buildPages(const HubBuildInputs& inputs, std::string logSubsystem) {
    return HubBuilder{inputs.document, inputs.context, inputs.mode, std::move(logSubsystem), inputs.dataHome}.pages(
        inputs.live, inputs.apple);
}

HubBuilder::Pages HubBuilder::pages(const HubLive& live, const AppleDataInputs& inputs) const {
    Pages pages;
    // One after another in the sidebar's order; each page is finished before the next starts.
    pages[SidebarItem::xcode] = xcodePage(live);
    pages[SidebarItem::docker] = dockerPage(live);
    pages[SidebarItem::android] = androidPage();
    pages[SidebarItem::caches] = cachesPage();
    pages[SidebarItem::projects] = projectsPage(inputs.now);
    pages[SidebarItem::aiModels] = aiModelsPage(live);
    pages[SidebarItem::backups] = backupsPage(inputs);
    pages[SidebarItem::messages] = messagesPage(inputs);
    pages[SidebarItem::mail] = mailPage(inputs);
    pages[SidebarItem::installers] = installersPage();
    pages[SidebarItem::largeFiles] = largeFilesPage(inputs);
    // Without a document the pages get revision 0.
    const std::int64_t revision = document ? document->revision : 0;
    for (auto& [section, page] : pages) page.revision = revision;
    return pages;
}

void fillHubBuilder(AppModelEnvironment& environment) {
    environment.hubs.buildHubPages = [](AppModel& model, HubBuildInputs inputs, std::function<void(HubPages)> done) {
        // The logger's subsystem is read now, while the job is being set up, so the job itself
        // works from its own copies and doesn't reach into the model.
        inBackground(
            &model,
            [inputs = std::move(inputs), subsystem = model.logger().subsystem()] {
                return HubBuilder::buildPages(inputs, subsystem);
            },
            [done = std::move(done)](HubPages pages) { done(std::move(pages)); });
    };
}

}  // namespace app
