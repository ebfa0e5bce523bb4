/*
 * Decides which sidebar pages can be offered and opens them. A page passes when it has a view,
 * when something builds it if it is a hub, and when its data condition, if it has one, holds for
 * the model. The filter and `openPage` both go through `isPageOffered`, so they agree. The view
 * lookup is shared by the whole process and starts empty: until one is installed, only the
 * overview passes.
 */
#include "app/shell/OfferedPages.h"

#include <algorithm>
#include <string_view>

#include "app/hubs/BreakdownPresenter.h"
#include "app/shell/AppModel.h"
#include "app/snapshots/SnapshotPage.h"

namespace app {

namespace {

PageViewLookup& lookup() {
    static PageViewLookup installed;
    return installed;
}

/// Whether the scan found an item of a rule in one of the groups.
PageDataCondition foundGroups(std::initializer_list<std::string_view> groups) {
    // The names are copied into a vector because the initializer list's array ends with the call,
    // while the condition lives on in a static map. The views still point at the caller's
    // characters, so pass literals.
    return [groups = std::vector<std::string_view>(groups)](const AppModel& model) {
        const auto& document = model.scan().document();
        if (!document) return false;
        const auto& rules = document->analysis.catalog().rules();
        return std::any_of(rules.begin(), rules.end(), [&](const rules::Rule& rule) {
            // The group is compared first, so items are looked up only for rules that belong. One
            // simulators rule with a single item is enough for {"xcode", "simulators"}.
            return std::find(groups.begin(), groups.end(), rule.group) != groups.end() &&
                   !document->itemsForRule(rule.id, SizeMode::allocated).empty();
        });
    };
}

}  // namespace

void setPageViewLookup(PageViewLookup installed) {
    lookup() = std::move(installed);
}

bool hasPageView(SidebarItem page) {
    if (page == SidebarItem::overview) return true;
    const auto& installed = lookup();
    return installed && installed(page);
}

const std::map<SidebarItem, PageDataCondition>& pageDataConditions() {
    static const std::map<SidebarItem, PageDataCondition> conditions = {
        // The local snapshots the space report lists, or its error listing them (a Mac's report only).
        {SidebarItem::snapshots,
         [](const AppModel& model) {
             const auto& report = model.scan().spaceReport();
             // An empty list with an error still counts.
             return report && (!report->snapshots.empty() || report->snapshotError.has_value());
         }},
        {SidebarItem::xcode, foundGroups({"xcode", "simulators"})},
        {SidebarItem::appleData, BreakdownPresenter::hasAppleData},
        {SidebarItem::backups, foundGroups({"iphone-ipad"})},
        {SidebarItem::messages, foundGroups({"messages"})},
        {SidebarItem::mail, foundGroups({"mail"})},
    };
    return conditions;
}

bool isPageOffered(const AppModel& model, SidebarItem page) {
    if (!hasPageView(page)) return false;
    // The hub pages show what their builder made: none is offered while nothing builds them.
    if (isHub(page) && !model.environment().hubs.buildHubPages) return false;
    const auto& conditions = pageDataConditions();
    const auto condition = conditions.find(page);
    // A page without an entry needs no data, and the end test must come before the entry is read.
    return condition == conditions.end() || condition->second(model);
}

PageFilter offeredPages(const AppModel& model) {
    // Holds the model by reference, so the filter must not outlive it; each call judges the
    // model's current state.
    return [&model](SidebarItem page) { return isPageOffered(model, page); };
}

bool openPage(AppModel& model, SidebarItem page) {
    if (!isPageOffered(model, page)) return false;
    model.setSection(page);
    return true;
}

}  // namespace app
