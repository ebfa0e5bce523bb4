/*
 * Builds the context through which hub and breakdown pages reach the model, and registers a
 * factory for each such page in viewFactories(). When a factory runs, it makes a fresh context for
 * the model it is given, constructs the view, and ties the view's no-scan part to the model's
 * status signal.
 */
#include "app/shell/HubPageActions.h"

#include "app/cleanup/CleanupFeature.h"
#include "app/core/AppCore.h"
#include "app/core/ViewFactories.h"
#include "app/hubs/BreakdownView.h"
#include "app/hubs/HubView.h"
#include "app/hubs/HubsFeature.h"
#include "app/hubs/NoScanView.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"

namespace app {

HubPageContext hubPageContext(AppCore& model) {
    HubPageRequests requests;
    // The requests capture the model by reference and ask it at each call, so the model must
    // outlive the pages that hold them.
    requests.buildPages = [&model] { model.hubs().buildHubPages(); };
    requests.loadTools = [&model](SidebarItem section, bool force) { model.hubs().loadHubTools(section, force); };
    requests.refreshTools = [&model] { model.hubs().refreshHubTools(); };
    // Does nothing when the hubs' environment has no reviewHubRows; the rows are then dropped.
    requests.reviewRows = [&model](SidebarItem section, std::vector<HubRow> rows) {
        if (const auto& review = model.hubs().environment().reviewHubRows)
            review(model.hubs(), section, std::move(rows));
    };
    requests.statusText = [&model] { return model.statusText(); };
    requests.breakdownTable = [&model](SidebarItem section) { return model.breakdownTable(section); };
    // The values are matched by position, so their order must follow the members of
    // HubPageContext.
    return HubPageContext{model.scan(), model.hubs(), model.settings(),   model.mapTools(), model.cleanup(),
                          model,        model,        std::move(requests)};
}

void registerHubPages() {
    // The page is captured by value because the factory runs after this loop has ended.
    for (SidebarItem page : builtHubPages())
        viewFactories().pages[page] = [page](AppCore& model, QWidget* parent) -> QWidget* {
            auto* view = new HubView(hubPageContext(model), page, parent);
            QObject::connect(&model, &AppCore::statusChanged, view->noScanView(), &NoScanView::refresh);
            return view;
        };
}

void registerBreakdownPages() {
    for (SidebarItem page : {SidebarItem::systemData, SidebarItem::developerData, SidebarItem::appleData})
        viewFactories().pages[page] = [page](AppCore& model, QWidget* parent) -> QWidget* {
            auto* view = new BreakdownView(hubPageContext(model), page, parent);
            // With the no-scan view as receiver, Qt drops the connection when that view is
            // destroyed, even if the model lives on.
            QObject::connect(&model, &AppCore::statusChanged, view->noScan(), &NoScanView::refresh);
            return view;
        };
}

}  // namespace app
