#pragma once
// Which pages the window offers. A page is offered when a view for it exists and, for the pages
// of data only some computers hold, when the scan found that data. The sidebar, the menus, the
// page shortcuts, the toolbar's tools, the inspector's page rows and any route that opens a page
// ask this one rule; a page that is not offered has no row, no menu item and no shortcut.

#include <functional>
#include <map>

#include "app/core/SidebarItem.h"

namespace app {

class AppCore;

/// Answers whether a view for the page exists.
using PageViewLookup = std::function<bool(SidebarItem)>;
/// The views install their look-up at start-up; the model side never includes them. Without one
/// only the Map, which the window itself hosts, has a view.
void setPageViewLookup(PageViewLookup lookup);
bool hasPageView(SidebarItem page);

/// What a page needs of the model besides its view (`AppCore::holdsPageData`, with the conditions
/// of app/shell/PageData.cpp): the data only some computers hold.
using PageDataCondition = std::function<bool(const AppCore&)>;

/// True when the page has a view and its data condition, if any, holds.
bool isPageOffered(const AppCore& model, SidebarItem page);
/// The same rule as a predicate over the model, for the presenters that take one.
PageFilter offeredPages(const AppCore& model);
/// Shows the page when it is offered; a page that is not (a stale shortcut, a route) changes
/// nothing. True when the page is shown.
bool openPage(AppCore& model, SidebarItem page);

}  // namespace app
