#pragma once
// The pages the main window's detail column can show, in their fixed order, with their raw
// values (the case names), titles, symbols and grouping.

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/Translation.h"

namespace app {

// Every page, declared once, in the fixed order: its case name (also its raw value, the page's
// name in usage statistics and in the menus' object names), its title, its symbol, the breakdown
// page from whose menu it opens (`none`: a page of its own in the sidebar and the toolbar, with a
// keyboard shortcut in this order) and its kind (`hub`: a page the hub builder makes from the scan
// and the developer tools; `page`: a page with a view of its own). Adding a line here adds the
// enum value, its facts, and its place in `allSidebarItems`, `primarySidebarItems` and `subpages`.
// The titles are English texts of the catalog, translated where `title` reads them.
// clang-format off
#define PARDLE_SIDEBAR_ITEMS(ITEM)                                                                                             \
    ITEM(overview,      PARDLE_TR_NOOP("Core", "Map"),                     "internaldrive",               none,          page) \
    ITEM(systemData,    PARDLE_TR_NOOP("Core", "System Data"),             "gearshape.2",                 none,          page) \
    ITEM(developerData, PARDLE_TR_NOOP("Core", "Developer Data"),          "hammer",                      none,          page) \
    ITEM(appleData,     PARDLE_TR_NOOP("Core", "Your Files"),              "rectangle.stack.person.crop", none,          page) \
    ITEM(whatChanged,   PARDLE_TR_NOOP("Core", "What Changed"),            "chart.line.uptrend.xyaxis",   none,          page) \
    ITEM(applications,  PARDLE_TR_NOOP("Core", "Applications"),            "square.grid.2x2",             none,          page) \
    ITEM(systemMonitor, PARDLE_TR_NOOP("Core", "System Monitor"),          "waveform.path.ecg",           none,          page) \
    ITEM(snapshots, PARDLE_TR_NOOP("Core", "Local Snapshots"), "clock.arrow.trianglehead.counterclockwise.rotate.90", systemData, page) \
    ITEM(xcode,         PARDLE_TR_NOOP("Core", "Xcode & Simulators"),      "iphone",                      developerData, hub)  \
    ITEM(docker,        PARDLE_TR_NOOP("Core", "Docker & VMs"),            "shippingbox",                 developerData, hub)  \
    ITEM(android,       PARDLE_TR_NOOP("Core", "Android"),                 "rectangle.portrait",          developerData, hub)  \
    ITEM(caches,        PARDLE_TR_NOOP("Core", "Caches & Toolchains"),     "archivebox",                  developerData, hub)  \
    ITEM(projects,      PARDLE_TR_NOOP("Core", "Project Build Folders"),   "folder",                      developerData, hub)  \
    ITEM(aiModels,      PARDLE_TR_NOOP("Core", "AI Models"),               "cpu",                         developerData, hub)  \
    ITEM(backups,       PARDLE_TR_NOOP("Core", "iPhone & iPad Backups"),   "ipad.and.iphone",             appleData,     hub)  \
    ITEM(messages,      PARDLE_TR_NOOP("Core", "Messages"),                "message",                     appleData,     hub)  \
    ITEM(mail,          PARDLE_TR_NOOP("Core", "Mail"),                    "envelope",                    appleData,     hub)  \
    ITEM(installers,    PARDLE_TR_NOOP("Core", "Installers"),              "arrow.down.app",              appleData,     hub)  \
    ITEM(largeFiles,    PARDLE_TR_NOOP("Core", "Large & Old Files"),       "doc.badge.clock",             appleData,     hub)
// clang-format on

enum class SidebarItem {
#define PARDLE_SIDEBAR_ITEM_VALUE(name, title, symbol, parent, kind) name,
    PARDLE_SIDEBAR_ITEMS(PARDLE_SIDEBAR_ITEM_VALUE)
#undef PARDLE_SIDEBAR_ITEM_VALUE
};

/// How many pages the table declares.
inline constexpr std::size_t sidebarItemCount = 0
#define PARDLE_SIDEBAR_ITEM_COUNT(name, title, symbol, parent, kind) +1
    PARDLE_SIDEBAR_ITEMS(PARDLE_SIDEBAR_ITEM_COUNT)
#undef PARDLE_SIDEBAR_ITEM_COUNT
    ;

/// Every page, in order.
extern const std::array<SidebarItem, sidebarItemCount> allSidebarItems;

std::string_view rawValue(SidebarItem item);
/// Exactly the raw values of the table; nothing for any other string.
std::optional<SidebarItem> sidebarItemFromRawValue(std::string_view raw);
/// The page's title in the user's language.
std::string title(SidebarItem item);
/// The symbol name of the page's icon.
std::string_view symbol(SidebarItem item);
/// The pages of kind `hub` (`xcode` to `largeFiles`).
bool isHub(SidebarItem item);

/// The pages of their own (`none` in the table), in order: the seven with the keyboard shortcuts
/// 1 to 7.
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
