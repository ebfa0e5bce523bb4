/*
 * Builds the hub pages from a scanned document: it turns items of the rule analysis into rows,
 * selects them by group or rule, orders them by size and gathers them under group rows. buildPages
 * makes a builder for one document and size mode, and pages then runs the page methods in turn and
 * stamps the document's revision on the results. Rows for items, single or in bulk, go through
 * fillItemRow, while gatherItems supplies the size and index pairs behind both itemIndices and
 * itemsByGroup. Without a document the selections are empty and the revision is 0. fillHubBuilder
 * plugs the whole build into the environment as a background job.
 */
#include "app/hubs/HubBuilder.h"

#include <algorithm>
#include <array>
#include <span>

#include "app/core/ModelAsync.h"
#include "app/hubs/HubsFeature.h"
#include "platform/Logger.h"
#include "support/NumberFormat.h"
#include "support/Paths.h"
#include "support/SideBySide.h"
#include "support/Translation.h"

namespace app {

namespace {

using Safety = rules::Rule::Safety;

/// Whether a pattern's last name (after the last "/") has a "*".
bool endsInWildcardName(const std::string& pattern) {
    const auto slash = pattern.rfind('/');
    const std::string_view name =
        slash == std::string::npos ? std::string_view(pattern) : std::string_view(pattern).substr(slash + 1);
    return name.find('*') != std::string_view::npos;
}

}  // namespace

std::string itemCountText(std::int64_t count) {
    return support::trFormat("Hubs", "{0, plural, one {# item} other {# items}}")(count);
}

// Cached by the rule's address, not its ID, so an entry holds for as long as the rule object stays
// where it is. Many rows share a rule, and each rule's title is translated once for one RowTexts.
const std::string& HubBuilder::RowTexts::title(const rules::Rule& rule) {
    auto found = titles_.find(&rule);
    if (found == titles_.end()) found = titles_.emplace(&rule, support::translated("Rules", rule.title)).first;
    return found->second;
}

const std::string& HubBuilder::RowTexts::unreadable() {
    if (!unreadable_) unreadable_ = support::translated("Hubs", unreadableNote);
    return *unreadable_;
}

const std::string& HubBuilder::RowTexts::partial() {
    if (!partial_) partial_ = support::trText("Hubs", "The tool removes only what nothing uses: up to this size.");
    return *partial_;
}

// The checked way from an index to an item: null without a document, for a negative index and for
// one past the end. The sign is tested before the cast, which would turn a negative number into a
// huge one. The pointer leads into the document's own list, so it must not outlive the document.
const rules::RuleAnalysis::Item* HubBuilder::item(std::int64_t index) const {
    if (!document) return nullptr;
    const auto& items = document->analysis.items();
    if (index < 0 || static_cast<std::uint64_t>(index) >= items.size()) return nullptr;
    return &items[static_cast<std::size_t>(index)];
}

// Uses fresh texts for a single row; itemRows shares one RowTexts among all its rows, so use that
// for long lists.
std::optional<HubRow> HubBuilder::itemRow(std::int64_t index, bool namedByPattern, std::optional<std::string> title,
                                          std::optional<std::string> detail) const {
    HubRow row;
    RowTexts texts;
    if (!fillItemRow(row, index, namedByPattern, std::move(title), std::move(detail), texts)) return std::nullopt;
    return row;
}

// Fills a row in place and says whether it could. On false the row is untouched and the caller has
// to drop it. A title or detail passed in wins over the derived ones. The row is expected to be
// new: fields such as the note and the removal are only set when they apply, not cleared.
bool HubBuilder::fillItemRow(HubRow& row, std::int64_t index, bool namedByPattern, std::optional<std::string> title,
                             std::optional<std::string> detail, RowTexts& texts) const {
    const auto* found = item(index);
    if (!found) {
        platform::Logger(logSubsystem, "hubs").error("No row for item {}: the analysis has no such item", index);
        return false;
    }
    const rules::Rule& rule = found->rule.get();
    // One wildcard pattern among the rule's paths is enough. Such a rule matches many things that
    // would share its title, so the matched name becomes the title and the rule's title moves to
    // the detail; otherwise the rule's title comes first and the shortened path second.
    const bool byPattern = namedByPattern && std::any_of(rule.paths.begin(), rule.paths.end(), endsInWildcardName);

    row.id = "item:" + std::to_string(index);
    if (title)
        row.title = std::move(*title);
    else
        row.title = byPattern ? support::lastPathComponent(found->path) : texts.title(rule);
    if (detail)
        row.detail = std::move(*detail);
    else
        row.detail = byPattern ? texts.title(rule) : context.abbreviate(found->path);
    row.date = document->scan.tree.modifiedDate(found->node);
    row.bytes = itemBytes(*found);
    row.safety = rule.safety;
    // An item that isn't removable still gets its row, only without a removal; usesCommand below
    // is held to the same condition.
    if (found->isRemovable) row.removal = HubRemoval{HubRemoval::Items{{index}}};
    row.node = found->node;
    row.ruleID = rule.id;
    row.unreadable = document->scan.tree.flags(found->node).contains(node_model::NodeFlags::unreadable);
    // Only one note fits, and being unreadable comes before the remark on partial removal.
    if (row.unreadable)
        row.note = texts.unreadable();
    else if (rule.removal.partial)
        row.note = texts.partial();
    row.usesCommand = found->isRemovable && rule.removal.method == rules::RuleRemoval::Method::command;
    return true;
}

// A stable radix sort on the inverted size (a byte at a time, lowest first) gives the order in
// linear time; bytes above the largest size are the same for every pair and are skipped.
std::vector<std::int64_t> HubBuilder::largestFirst(SizedItems kept) {
    // Combines the bits of all sizes, which shows how many byte passes are needed. Sizes 300 and 5
    // give 301, which fits in two bytes, so the loop runs for shifts 0 and 8 and stops. If all
    // sizes are 0 it doesn't run and the order stays as it was.
    std::uint64_t widest = 0;
    for (const auto& entry : kept) widest |= entry.first;
    SizedItems sorted(kept.size());
    for (unsigned shift = 0; shift < 64 && (widest >> shift) != 0; shift += 8) {
        // Each byte value is counted one slot further on, hence 257 slots: after the running sum,
        // starts[d] is the first position for digit d. Inverting makes larger bytes come first.
        // For 300 and 5 the low bytes 44 and 5 become 211 and 250, and the next bytes 1 and 0
        // become 254 and 255, so 300 leads after both passes.
        std::array<std::size_t, 257> starts{};
        for (const auto& entry : kept) ++starts[((~entry.first >> shift) & 0xFF) + 1];
        for (std::size_t digit = 1; digit < starts.size(); ++digit) starts[digit] += starts[digit - 1];
        // Goes through the entries in their present order, so equal digits keep it. The later
        // passes depend on this to preserve what the lower bytes decided, and equal sizes end up
        // in the order they came in.
        for (const auto& entry : kept) sorted[starts[(~entry.first >> shift) & 0xFF]++] = entry;
        // Puts the result back into kept, the input of the next pass and the list read at the end.
        kept.swap(sorted);
    }
    std::vector<std::int64_t> indices;
    indices.reserve(kept.size());
    for (const auto& entry : kept) indices.push_back(entry.second);
    return indices;
}

// Adds the size and index of each accepted item between begin and end to the list that listOf
// picks for its rule. The end is clamped to the number of items, so callers may pass a rounded-up
// range. Items of size 0 are left out. The order within a list is that of the analysis; sorting is
// left to the caller.
template <class ListOf>
void HubBuilder::gatherItems(const std::set<std::string, std::less<>>& groups,
                             const std::set<std::string, std::less<>>& leftOutRules,
                             const std::function<bool(const rules::Rule&)>& accepts, ListOf listOf, std::size_t begin,
                             std::size_t end) const {
    if (groups.empty() || !document) return;
    const auto& items = document->analysis.items();
    end = std::min(end, items.size());
    // One pass in analysis order (memory read in sequence): the tests of a rule are made once for
    // each run of items that share its rule object, then the size; the sorts work on small pairs.
    const rules::Rule* lastRule = nullptr;
    SizedItems* lastList = nullptr;
    for (std::size_t i = begin; i < end; ++i) {
        const rules::Rule* rule = &items[i].rule.get();
        // A rule that turns up again after another one is tested again, so listOf can be called
        // several times for the same rule. The list it returned must stay in place until the run
        // ends.
        if (rule != lastRule) {
            lastRule = rule;
            // An empty set of left-out rules and an empty accepts function both let everything
            // through.
            const bool passes = groups.contains(rule->group) &&
                                (leftOutRules.empty() || !leftOutRules.contains(rule->id)) &&
                                (!accepts || accepts(*rule));
            lastList = passes ? listOf(*rule) : nullptr;
        }
        if (!lastList) continue;
        const std::uint64_t bytes = itemBytes(items[i]);
        if (bytes != 0) lastList->emplace_back(bytes, static_cast<std::int64_t>(i));
    }
}

std::vector<std::int64_t> HubBuilder::itemIndices(const std::set<std::string, std::less<>>& groups,
                                                  const std::set<std::string, std::less<>>& leftOutRules,
                                                  const std::function<bool(const rules::Rule&)>& accepts) const {
    // All accepted rules share one list. It is filled in analysis order and largestFirst is
    // stable, so of two items with equal size the one with the lower index comes first.
    SizedItems kept;
    gatherItems(groups, leftOutRules, accepts, [&](const rules::Rule&) { return &kept; });
    return largestFirst(std::move(kept));
}

// Result slot i belongs to groups[i], and its pairs are in analysis order, not yet by size. The
// rules met are appended to rulesSeen, where a rule can appear more than once, because each
// stretch and each new run of its items reports it again.
std::vector<HubBuilder::SizedItems> HubBuilder::itemsByGroup(const std::vector<std::string>& groups,
                                                             std::vector<const rules::Rule*>& rulesSeen,
                                                             std::size_t threads) const {
    std::vector<SizedItems> kept(groups.size());
    if (!document) return kept;
    const std::set<std::string, std::less<>> wanted(groups.begin(), groups.end());
    // The analysis in stretches side by side, each gathering into lists of its own, which are then
    // joined in the stretches' order: each group's list stays in analysis order.
    const std::size_t count = document->analysis.items().size();
    // Each stretch should be worth its thread, so there is one for every full 16,384 items, up to
    // the number of threads and at least one. For 100,000 items and 8 threads that is 6 stretches
    // of 16,667; the last would end at 100,002 and gatherItems cuts it to 100,000.
    const std::size_t stretches = std::max<std::size_t>(1, std::min(threads, count / 16'384));
    const std::size_t length = (count + stretches - 1) / stretches;
    // Sized in full before the work starts. Each stretch then writes only to its own entry here
    // and in seen, so the threads need no lock and no outer vector moves under them.
    std::vector<std::vector<SizedItems>> lists(stretches, std::vector<SizedItems>(groups.size()));
    std::vector<std::vector<const rules::Rule*>> seen(stretches);
    support::sideBySide(stretches, stretches, [&](std::size_t stretch) {
        const auto listOf = [&](const rules::Rule& rule) {
            seen[stretch].push_back(&rule);
            // The search can't miss, because gatherItems calls listOf only for rules whose group
            // is in the set made from the same names. If a name is given twice, only its first
            // slot is filled.
            const auto slot = std::find(groups.begin(), groups.end(), rule.group) - groups.begin();
            return &lists[stretch][static_cast<std::size_t>(slot)];
        };
        gatherItems(wanted, {}, {}, listOf, stretch * length, (stretch + 1) * length);
    });
    for (std::size_t group = 0; group < groups.size(); ++group) {
        std::size_t total = 0;
        for (const auto& stretch : lists) total += stretch[group].size();
        kept[group].reserve(total);
        for (const auto& stretch : lists)
            kept[group].insert(kept[group].end(), stretch[group].begin(), stretch[group].end());
    }
    for (const auto& stretch : seen) rulesSeen.insert(rulesSeen.end(), stretch.begin(), stretch.end());
    return kept;
}

std::optional<std::string> HubBuilder::removalText(std::int64_t index) const {
    const auto* found = item(index);
    if (!found) return std::nullopt;
    return removalText(found->rule->removal);
}

// The words are for display only. A command is shown with its arguments joined by spaces, so
// "tool", "cache" and "clean" read as "Runs tool cache clean". A command rule without arguments
// gives none, as do manual rules and those without a removal method.
std::optional<std::string> HubBuilder::removalText(const rules::RuleRemoval& removal) {
    switch (removal.method) {
        case rules::RuleRemoval::Method::trash:
            return support::trText("Hubs", "Moves to the Trash");
        case rules::RuleRemoval::Method::command: {
            if (!removal.argv) return std::nullopt;
            std::string joined;
            for (const auto& argument : *removal.argv) {
                if (!joined.empty()) joined += ' ';
                joined += argument;
            }
            return support::trFormat("Hubs", "Runs {0}")(joined);
        }
        case rules::RuleRemoval::Method::manual:
        case rules::RuleRemoval::Method::none:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<rules::Rule::Safety> HubBuilder::combinedSafety(const std::vector<std::int64_t>& indices) const {
    std::set<Safety> present;
    for (const auto index : indices)
        if (const auto* found = item(index)) present.insert(found->rule->safety);
    // The order of this list is the ranking: review wins over caveat, then managed, then safe.
    // Items that are safe and caveat together are shown as caveat. Indices without an item are
    // skipped, and if nothing is left there is no label.
    for (const Safety safety : {Safety::review, Safety::caveat, Safety::managed, Safety::safe})
        if (present.contains(safety)) return safety;
    return std::nullopt;
}

// Unlike pageGroup, this makes a row even without items: it has an empty list of children, size 0
// and a count of 0. The count and the size come from the rows that were made, so an index without
// an item adds to neither. A group the catalog doesn't know, or a missing document, shows its
// plain identifier as the title.
HubRow HubBuilder::groupRow(const std::string& group, const std::vector<std::int64_t>& indices,
                            const DetailOf& detail) const {
    HubRow row;
    row.id = "group:" + group;
    std::optional<rules::RuleGroup> found;
    if (document) found = document->analysis.catalog().group(group);
    row.title = found ? support::translated("Rules", found->title) : group;
    row.children = itemRows(indices, detail);
    for (const auto& child : *row.children) row.bytes += child.bytes;
    row.detail = itemCountText(static_cast<std::int64_t>(row.children->size()));
    return row;
}

std::vector<HubRow> HubBuilder::itemRows(std::span<const std::int64_t> indices, const DetailOf& detail) const {
    std::vector<HubRow> rows;
    rows.reserve(indices.size());
    RowTexts texts;
    // Each row made in place: a page may hold a hundred thousand of them. The items come largest first, so from all over the analysis: each
    // is asked for ahead of its turn, its path and its node's columns a little later, so that none
    // waits for memory when its row is made.
    const auto ahead = [&](std::size_t at) { return at < indices.size() ? item(indices[at]) : nullptr; };
    for (std::size_t at = 0; at < indices.size(); ++at) {
        // The item 32 rows ahead is requested first, with the 64 bytes after its start, so that 16
        // rows later its path pointer and node can be read without a wait to request what they
        // lead to. These requests are hints: they change the speed and not the rows. Past the end
        // ahead gives null and nothing is requested.
        if (const auto* later = ahead(at + 32)) {
            __builtin_prefetch(later);
            __builtin_prefetch(reinterpret_cast<const char*>(later) + 64);
        }
        if (const auto* soon = ahead(at + 16)) {
            __builtin_prefetch(soon->path.data());
            document->scan.tree.prefetchTimeAndFlags(soon->node);
        }
        const auto index = indices[at];
        // The row is appended first and filled in place, and taken off again when its index has no
        // item, so the list holds only finished rows and may be shorter than the indices.
        if (!fillItemRow(rows.emplace_back(), index, false, std::nullopt, detail ? detail(index) : std::nullopt, texts))
            rows.pop_back();
    }
    return rows;
}

// None for an empty group, which appendGroup then skips. The size is the sum of the children, so a
// caller that lists only some of its members has to set the bytes itself, as attachmentKindRow
// does. The default count and the sum are both taken before the children are moved into the row.
std::optional<HubRow> HubBuilder::pageGroup(std::string id, std::string title, std::vector<HubRow> children,
                                            std::optional<std::string> detail) {
    if (children.empty()) return std::nullopt;
    HubRow group;
    group.id = std::move(id);
    group.title = std::move(title);
    group.detail = detail ? std::move(*detail) : itemCountText(static_cast<std::int64_t>(children.size()));
    for (const auto& child : children) group.bytes += child.bytes;
    group.children = std::move(children);
    return group;
}

// Puts a middle dot between facts, so "A" and "B" become "A · B"; no facts give an empty text.
std::string HubBuilder::joinedFacts(const std::vector<std::string>& facts) {
    std::string text;
    for (const auto& fact : facts) {
        if (!text.empty()) text += " \u00B7 ";
        text += fact;
    }
    return text;
}

// Keeps the order of the document's own list for the rule and drops items of size 0, as
// gatherItems does for groups.
std::vector<std::int64_t> HubBuilder::itemsOfRule(std::string_view ruleID) const {
    std::vector<std::int64_t> indices;
    if (!document) return indices;
    for (const auto index : document->itemsForRule(std::string(ruleID), mode))
        if (const auto* found = item(index); found && itemBytes(*found) != 0) indices.push_back(index);
    return indices;
}

HubBuilder::Pages HubBuilder::buildPages(std::shared_ptr<const ScanDocument> document, const HubLive& live,
                                         const AppleDataInputs& inputs, const rules::PathContext& context,
                                         SizeMode mode, std::string logSubsystem) {
    return HubBuilder{document, context, mode, std::move(logSubsystem)}.pages(live, inputs);
}

// Takes everything from one bundle and also passes on its data home, which the other overload has
// no parameter for.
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
    // Set in one place after the pages are built, so the page methods needn't deal with it and all
    // pages of one build carry the same number.
    const std::int64_t revision = document ? document->revision : 0;
    for (auto& [section, page] : pages) page.revision = revision;
    return pages;
}

void fillHubBuilder(HubsEnvironment& hubs) {
    hubs.buildHubPages = [](FeatureServices& services, HubBuildInputs inputs, std::function<void(HubPages)> done) {
        // The background step owns the inputs and a copy of the logger's subsystem, both captured
        // by value, so it doesn't reach into the services while it runs. The finished pages are
        // moved on to done.
        inBackground(
            &services,
            [inputs = std::move(inputs), subsystem = services.logger().subsystem()] {
                return HubBuilder::buildPages(inputs, subsystem);
            },
            [done = std::move(done)](HubPages pages) { done(std::move(pages)); });
    };
}

}  // namespace app
