/*
 * Maps each sidebar page to its texts, its group and its sub-pages. The page's enum value is the
 * index into one table, which rawValue, title and symbol read and which sidebarItemFromRawValue
 * searches in reverse. The grouping functions also count on the enum's order, taking ranges of it,
 * so moving or inserting a case means checking the table, allSidebarItems and those ranges
 * together. The lists and the group map are built at their first use and returned by reference.
 */
#include "app/model/SidebarItem.h"

namespace app {

namespace {

// The views point to string literals, so the texts handed out stay valid for the whole run.
struct PageFacts {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
};

// Rows must stand in the enum's order: snapshots has the value 7 and so reads the eighth row. A
// row too few would still compile and leave empty texts at the end.
constexpr std::array<PageFacts, 19> kPages = {{
    {"overview", "Map", "internaldrive"},
    {"systemData", "System Data", "gearshape.2"},
    {"developerData", "Developer Data", "hammer"},
    {"appleData", "Your Files", "rectangle.stack.person.crop"},
    {"whatChanged", "What Changed", "chart.line.uptrend.xyaxis"},
    {"applications", "Applications", "square.grid.2x2"},
    {"systemMonitor", "System Monitor", "waveform.path.ecg"},
    {"snapshots", "Local Snapshots", "clock.arrow.trianglehead.counterclockwise.rotate.90"},
    {"xcode", "Xcode & Simulators", "iphone"},
    {"docker", "Docker & VMs", "shippingbox"},
    {"android", "Android", "rectangle.portrait"},
    {"caches", "Caches & Toolchains", "archivebox"},
    {"projects", "Project Build Folders", "folder"},
    {"aiModels", "AI Models", "cpu"},
    {"backups", "iPhone & iPad Backups", "ipad.and.iphone"},
    {"messages", "Messages", "message"},
    {"mail", "Mail", "envelope"},
    {"installers", "Installers", "arrow.down.app"},
    {"largeFiles", "Large & Old Files", "doc.badge.clock"},
}};

// There is no range check, so the item must be a declared case and not a cast from an arbitrary
// number.
const PageFacts& facts(SidebarItem item) {
    return kPages[static_cast<std::size_t>(item)];
}

}  // namespace

const std::array<SidebarItem, 19> allSidebarItems = {
    SidebarItem::overview,    SidebarItem::systemData,   SidebarItem::developerData, SidebarItem::appleData,
    SidebarItem::whatChanged, SidebarItem::applications, SidebarItem::systemMonitor, SidebarItem::snapshots,
    SidebarItem::xcode,       SidebarItem::docker,       SidebarItem::android,       SidebarItem::caches,
    SidebarItem::projects,    SidebarItem::aiModels,     SidebarItem::backups,       SidebarItem::messages,
    SidebarItem::mail,        SidebarItem::installers,   SidebarItem::largeFiles,
};

std::string_view rawValue(SidebarItem item) {
    return facts(item).raw;
}
std::string_view title(SidebarItem item) {
    return facts(item).title;
}
std::string_view symbol(SidebarItem item) {
    return facts(item).symbol;
}

// Compares exactly, including case: "overview" gives overview, while its title "Map" and an empty
// string give nothing.
std::optional<SidebarItem> sidebarItemFromRawValue(std::string_view raw) {
    for (auto item : allSidebarItems) {
        if (rawValue(item) == raw) return item;
    }
    return std::nullopt;
}

// Compares by position: xcode is 8, so 8 to 18 are hubs. snapshots is 7 and is not one, although
// it is a sub-page of systemData.
bool isHub(SidebarItem item) {
    return static_cast<int>(item) >= static_cast<int>(SidebarItem::xcode);
}

const std::vector<SidebarItem>& primarySidebarItems() {
    // The end is exclusive: values 0 to 6, overview to systemMonitor, and not snapshots at 7.
    static const std::vector<SidebarItem> items(allSidebarItems.begin(), allSidebarItems.begin() + 7);
    return items;
}

const std::vector<SidebarItem>& toolSidebarItems() {
    // Starting at 1 skips overview and leaves six pages.
    static const std::vector<SidebarItem> items(allSidebarItems.begin() + 1, allSidebarItems.begin() + 7);
    return items;
}

// The three lists hold the twelve pages that are not primary, each once: one, six and five. A new
// page must be added to a list by hand, or no menu leads to it.
const std::vector<SidebarItem>& subpages(SidebarItem item) {
    static const std::vector<SidebarItem> none;
    static const std::vector<SidebarItem> system = {SidebarItem::snapshots};
    static const std::vector<SidebarItem> developer = {SidebarItem::xcode,    SidebarItem::docker,
                                                       SidebarItem::android,  SidebarItem::caches,
                                                       SidebarItem::projects, SidebarItem::aiModels};
    static const std::vector<SidebarItem> apple = {SidebarItem::backups, SidebarItem::messages, SidebarItem::mail,
                                                   SidebarItem::installers, SidebarItem::largeFiles};
    switch (item) {
        case SidebarItem::systemData:
            return system;
        case SidebarItem::developerData:
            return developer;
        case SidebarItem::appleData:
            return apple;
        // A page without sub-pages gets the shared empty list, so callers can loop without a test.
        default:
            return none;
    }
}

// Several groups may share a page: "homebrew" and "editors" both lead to caches. Keys are group
// identifiers, not raw values, so "docker" is not found but "containers-vms" is. Callers must
// handle an absent group. The transparent comparison lets find take a string_view without building
// a string.
const std::map<std::string, SidebarItem, std::less<>>& pageForGroup() {
    static const std::map<std::string, SidebarItem, std::less<>> pages = {
        {"xcode", SidebarItem::xcode},
        {"simulators", SidebarItem::xcode},
        {"containers-vms", SidebarItem::docker},
        {"android", SidebarItem::android},
        {"package-caches", SidebarItem::caches},
        {"homebrew", SidebarItem::caches},
        {"toolchains", SidebarItem::caches},
        {"editors", SidebarItem::caches},
        {"ai-coding-tools", SidebarItem::caches},
        {"browser-automation", SidebarItem::caches},
        {"project-dependencies", SidebarItem::projects},
        {"build-output", SidebarItem::projects},
        {"local-models", SidebarItem::aiModels},
        {"app-ai-models", SidebarItem::aiModels},
        {"iphone-ipad", SidebarItem::backups},
        {"messages", SidebarItem::messages},
        {"mail", SidebarItem::mail},
        {"macos-installers", SidebarItem::installers},
        {"large-files", SidebarItem::largeFiles},
        {"snapshots", SidebarItem::snapshots},
    };
    return pages;
}

}  // namespace app
