#pragma once
// The pages the main window's detail column can show, in their fixed order, with their raw
// values (the case names), titles, symbols and grouping.

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class SidebarItem {
    overview,
    systemData,
    developerData,
    appleData,
    whatChanged,
    applications,
    systemMonitor,
    snapshots,
    xcode,
    docker,
    android,
    caches,
    projects,
    aiModels,
    backups,
    messages,
    mail,
    installers,
    largeFiles,
};

/// Every page, in order.
extern const std::array<SidebarItem, 19> allSidebarItems;

std::string_view rawValue(SidebarItem item);
/// Exactly the nineteen raw values; nothing for any other string.
std::optional<SidebarItem> sidebarItemFromRawValue(std::string_view raw);
std::string_view title(SidebarItem item);
/// The symbol name of the page's icon.
std::string_view symbol(SidebarItem item);
/// Cases from `xcode` to `largeFiles`: the sub-pages of the breakdown pages.
bool isHub(SidebarItem item);

/// The seven pages with the keyboard shortcuts 1 to 7, in order.
const std::vector<SidebarItem>& primarySidebarItems();
/// The primary pages without `overview`.
const std::vector<SidebarItem>& toolSidebarItems();
/// The pages opened from a breakdown page's menu (empty for other pages).
const std::vector<SidebarItem>& subpages(SidebarItem item);
/// Which pages the window offers (`isPageOffered` in OfferedPages.h); an empty filter offers every page.
using PageFilter = std::function<bool(SidebarItem)>;

/// The page that shows a rule group's items, by group identifier.
const std::map<std::string, SidebarItem, std::less<>>& pageForGroup();

}  // namespace app
