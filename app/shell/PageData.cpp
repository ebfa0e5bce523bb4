// The data the pages of only some computers need: a page without an entry needs nothing beyond
// its view. A new page with data only some computers hold adds its condition here.

#include <algorithm>
#include <string_view>

#include "app/hubs/BreakdownPresenter.h"
#include "app/hubs/HubsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"

namespace app {

namespace {

/// Whether the scan found an item of a rule in one of the groups.
PageDataCondition foundGroups(std::initializer_list<std::string_view> groups) {
    return [groups = std::vector<std::string_view>(groups)](const AppCore& model) {
        const auto& document = model.scan().document();
        if (!document) return false;
        const auto& rules = document->analysis.catalog().rules();
        return std::any_of(rules.begin(), rules.end(), [&](const rules::Rule& rule) {
            return std::find(groups.begin(), groups.end(), rule.group) != groups.end() &&
                   !document->itemsForRule(rule.id, SizeMode::allocated).empty();
        });
    };
}

}  // namespace

const std::map<SidebarItem, PageDataCondition>& pageDataConditions() {
    static const std::map<SidebarItem, PageDataCondition> conditions = {
        // The local snapshots the space report lists, or its error listing them (a Mac's report only).
        {SidebarItem::snapshots,
         [](const AppCore& model) {
             const auto& report = model.scan().spaceReport();
             return report && (!report->snapshots.empty() || report->snapshotError.has_value());
         }},
        {SidebarItem::xcode, foundGroups({"xcode", "simulators"})},
        {SidebarItem::appleData, [](const AppCore& model) { return BreakdownPresenter::hasAppleData(model.scan()); }},
        {SidebarItem::backups, foundGroups({"iphone-ipad"})},
        {SidebarItem::messages, foundGroups({"messages"})},
        {SidebarItem::mail, foundGroups({"mail"})},
    };
    return conditions;
}

bool AppModel::holdsPageData(SidebarItem page) const {
    // The hub pages show what their builder made: none is offered while nothing builds them.
    if (isHub(page) && !hubs().environment().buildHubPages) return false;
    const auto& conditions = pageDataConditions();
    const auto condition = conditions.find(page);
    return condition == conditions.end() || condition->second(*this);
}

}  // namespace app
