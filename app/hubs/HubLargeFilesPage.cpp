// The Large & Old Files page: the user's own files of at least the chosen size that have been
// neither changed nor opened for the chosen number of years, grouped by the folder of the home
// folder they lie in. Its rule decides which files those are, also where a more specific rule
// explains a file. Files opened in that time are left out and counted in a notice.

#include <algorithm>
#include <map>
#include <string_view>

#include "app/core/Labels.h"
#include "app/history/HistoryCalendar.h"
#include "app/hubs/HubBuilder.h"
#include "support/NumberFormat.h"
#include "support/Paths.h"
#include "support/Translation.h"

namespace app {

namespace {

constexpr const char* largeFilesRule = "other.files.large-and-old";
/// The key of the group of files directly in the home folder (its title is translated).
constexpr const char* homeFolderKey = "Home Folder";
/// The average length of a Gregorian year.
constexpr double averageYear = 365.2425 * 86'400;

}  // namespace

support::Date HubBuilder::largeFileCut(support::Date now, std::int64_t years,
                                       std::optional<support::Date> calendarCut) {
    if (calendarCut) return *calendarCut;
    return now.adding(-static_cast<double>(years) * averageYear);
}

std::string HubBuilder::largeFileGroupKey(std::string_view logicalPath) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= logicalPath.size()) {
        const std::size_t end = std::min(logicalPath.find('/', start), logicalPath.size());
        if (end > start) parts.push_back(logicalPath.substr(start, end - start));
        start = end + 1;
    }
    if (parts.size() > 2 && parts.front() == "~") return std::string(parts[1]);
    return homeFolderKey;
}

HubRow HubBuilder::folderGroupRow(const std::string& key, std::vector<HubRow> rows) {
    HubRow::sortLargestFirst(rows);
    HubRow group;
    group.id = "group:folder:" + key;
    group.title = key == homeFolderKey ? support::trText("Hubs", "Home Folder") : key;
    group.detail = itemCountText(static_cast<std::int64_t>(rows.size()));
    for (const auto& row : rows) group.bytes += row.bytes;
    group.children = std::move(rows);
    return group;
}

std::vector<std::int64_t> HubBuilder::largeFileCandidates(std::uint64_t minSize, support::Date cut) const {
    std::vector<std::int64_t> result;
    if (!document) return result;
    const auto& own = document->itemsForRule(largeFilesRule, mode);
    result = own;
    const auto& catalog = document->matcher.catalog();
    const auto rule = catalog.rulesByID().find(largeFilesRule);
    if (rule == catalog.rulesByID().end()) return result;
    // A file a more specific rule explains ("Archives in Downloads") is still one of the user's large
    // files when this page's rule would take it: the rule decides what the page lists, not which
    // rule won the file. A file inside another rule's item goes with that item: the rule never
    // reaches it.
    const auto& tree = document->scan.tree;
    const auto& items = document->analysis.items();
    const std::size_t ownCount = result.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& candidate = items[i];
        if (candidate.rule->id == largeFilesRule) continue;
        if (tree.kind(candidate.node) != node_model::NodeKind::file) continue;
        if (tree.size(candidate.node, SizeMode::logical) < minSize) continue;
        const auto changed = tree.modifiedDate(candidate.node);
        if (!changed || *changed > cut) continue;
        if (document->matcher.ruleTakes(rule->second, candidate.node, tree))
            result.push_back(static_cast<std::int64_t>(i));
    }
    // Largest first in the page's mode, as the rule's own items are; equal sizes keep their order.
    if (result.size() > ownCount)
        std::stable_sort(result.begin(), result.end(), [&](std::int64_t a, std::int64_t b) {
            return items[static_cast<std::size_t>(a)].sizes.value(mode) >
                   items[static_cast<std::size_t>(b)].sizes.value(mode);
        });
    return result;
}

HubPage HubBuilder::largeFilesPage(const AppleDataInputs& inputs) const {
    const std::uint64_t minSize = inputs.largeFiles.minSize;
    const std::int64_t years = inputs.largeFiles.years;
    const support::Date cut =
        largeFileCut(inputs.now, years, HistoryCalendar::current().addingYears(inputs.now, -static_cast<int>(years)));

    HubPage page;
    page.summary = support::trFormat(
        "Hubs",
        "Files of {0} or more that you haven't opened or changed {1, plural, one {in the last year} other {in the "
        "last # years}}, outside app data and cloud storage folders. They may be the only copy of something you "
        "want to keep.")(formatBytes(minSize), years);
    page.offersRemoval = true;
    page.emptyText =
        support::trText("Hubs", "The last scan found no files this large that have gone unused this long.");
    page.useDate = HubPage::UseDate::opened;
    if (!document) return page;

    const auto& tree = document->scan.tree;
    std::int64_t leftOut = 0;
    // By key, so that groups of equal size stand in the order of their keys.
    std::map<std::string, std::vector<HubRow>> byFolder;
    const std::string homeFolder = support::trText("Hubs", "Home folder");
    for (const auto index : largeFileCandidates(minSize, cut)) {
        const auto* found = item(index);
        if (!found) continue;
        // The tests on the scan come first; the desktop is asked only about files that pass them.
        if (tree.size(found->node, SizeMode::logical) < minSize) continue;
        const auto changed = tree.modifiedDate(found->node);
        if (!changed || *changed > cut) continue;
        const std::optional<support::Date> opened = inputs.lastOpened ? inputs.lastOpened(found->path) : std::nullopt;
        if (opened && *opened > cut) {
            ++leftOut;
            continue;
        }
        const std::string_view path = found->path;
        const std::size_t slash = path.rfind('/');
        std::string folder = context.abbreviate(slash == std::string_view::npos ? path
                                                : slash == 0                    ? path.substr(0, 1)
                                                                                : path.substr(0, slash));
        if (folder == "~") folder = homeFolder;
        auto row = itemRow(index, false, support::lastPathComponent(found->path), std::move(folder));
        if (!row) continue;
        const bool openedLater = opened && *opened >= *changed;
        row->date = openedLater ? *opened : *changed;
        row->dateIsUse = openedLater;
        byFolder[largeFileGroupKey(found->logicalPath)].push_back(std::move(*row));
    }
    for (auto& [key, rows] : byFolder) page.rows.push_back(folderGroupRow(key, std::move(rows)));
    HubRow::sortLargestFirst(page.rows);

    if (leftOut > 0)
        page.notices.push_back(HubNotice{
            "opened",
            support::trFormat("Hubs",
                              "Left out: {0, plural, one {# file} other {# files}} you opened in that time.")(leftOut),
            std::nullopt, "info.circle"});
    return page;
}

}  // namespace app
