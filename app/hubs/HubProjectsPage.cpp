// The project build folders page: the development projects of the scan with their build and
// dependency folders, those nobody touched for three months first.

#include <algorithm>

#include "app/core/Labels.h"
#include "app/hubs/HubBuilder.h"
#include "dev-data/ProjectInventory.h"
#include "support/Paths.h"
#include "support/Translation.h"

namespace app {

HubPage HubBuilder::projectsPage(support::Date now) const {
    HubPage page;
    page.summary = support::trText("Hubs",
                                   "Build and dependency folders in your projects, such as node_modules, target and "
                                   ".venv. They come back when you build or install again. Projects untouched for "
                                   "three months are listed first.");
    page.offersRemoval = true;
    page.useDate = HubPage::UseDate::used;
    if (!document) return page;

    // The inventory's order (largest by allocated size, then by path) stays within each group.
    std::vector<HubRow> stale;
    std::vector<HubRow> active;
    for (const auto& project : dev_data::ProjectInventory::projects(document->analysis, document->scan.tree, context))
        (project.isStale(now) ? stale : active).push_back(projectRow(project, now));
    if (auto group = pageGroup("group:stale", support::trText("Hubs", "Not Touched in Three Months"), std::move(stale)))
        page.rows.push_back(std::move(*group));
    if (auto group = pageGroup("group:active", support::trText("Hubs", "Recently Active"), std::move(active)))
        page.rows.push_back(std::move(*group));
    return page;
}

HubRow HubBuilder::projectRow(const dev_data::DevProject& project, support::Date now) const {
    HubRow row;
    row.id = "project:" + std::to_string(project.node.value);
    row.title = project.name;
    row.children = std::vector<HubRow>{};
    std::vector<std::string> folderNames;
    const std::size_t prefix = project.path.size() + 1;
    RowTexts texts;
    for (const auto index : project.items) {
        const auto* found = item(index);
        if (!found) continue;
        const std::string& ruleTitle = texts.title(found->rule.get());
        std::string title = found->path.size() > prefix ? found->path.substr(prefix) : ruleTitle;
        auto member = itemRow(index, false, std::move(title), ruleTitle);
        if (!member) continue;
        folderNames.push_back(support::lastPathComponent(found->path));
        row.children->push_back(std::move(*member));
    }
    std::sort(folderNames.begin(), folderNames.end());
    folderNames.erase(std::unique(folderNames.begin(), folderNames.end()), folderNames.end());
    // A project without members is named by its path alone: no separator before an empty list.
    row.detail = context.abbreviate(project.path);
    if (!folderNames.empty()) *row.detail += " \u00B7 " + andList(folderNames);
    row.date = project.lastActivity;
    row.bytes = project.sizes.value(mode);
    row.safety = combinedSafety(project.items);
    row.node = project.node;
    if (project.isStale(now)) row.note = support::trText("Hubs", "Nothing in this project changed in three months.");
    return row;
}

}  // namespace app
