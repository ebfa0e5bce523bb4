/*
 * Expands the page table into a constant array of facts and answers questions about a page from
 * it. The enum, the facts and allSidebarItems come from the same macro list, so a page's enum
 * value is also its row's index. The page lists are filtered from the parent column on first use
 * and then kept, so the references returned stay valid. The map from rule groups to pages is
 * written by hand and has to be kept in step with the groups.
 */
#include "app/core/SidebarItem.h"

namespace app {

namespace {

enum class PageKind { page, hub };

struct PageFacts {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
    std::optional<SidebarItem> parent;
    PageKind kind;
};

/// The table's rows, read where its words (`none`, `page`, `hub` and the pages) are names.
struct SidebarTable {
    using enum SidebarItem;
    using enum PageKind;
    static constexpr std::optional<SidebarItem> none = std::nullopt;
    // `#name` makes the raw value out of the case name: the snapshots row lands at index 7 with
    // the raw value "snapshots" and the parent systemData.
    static constexpr std::array<PageFacts, sidebarItemCount> pages = {{
#define PARDLE_SIDEBAR_ITEM_FACTS(name, title, symbol, parent, kind) {#name, title, symbol, parent, kind},
        PARDLE_SIDEBAR_ITEMS(PARDLE_SIDEBAR_ITEM_FACTS)
#undef PARDLE_SIDEBAR_ITEM_FACTS
    }};
};
constexpr const auto& kPages = SidebarTable::pages;

// The index is not checked, so the item must be one of the declared values, not just any number
// cast to the enum.
const PageFacts& facts(SidebarItem item) {
    return kPages[static_cast<std::size_t>(item)];
}

/// The pages whose parent in the table is `parent` (none: the pages of their own), in order.
std::vector<SidebarItem> pagesUnder(std::optional<SidebarItem> parent) {
    std::vector<SidebarItem> pages;
    // Two empty optionals compare equal, so an empty parent picks the rows with `none`, while
    // systemData picks just snapshots.
    for (std::size_t index = 0; index < kPages.size(); ++index)
        if (kPages[index].parent == parent) pages.push_back(static_cast<SidebarItem>(index));
    return pages;
}

}  // namespace

const std::array<SidebarItem, sidebarItemCount> allSidebarItems = {
#define PARDLE_SIDEBAR_ITEM_CASE(name, title, symbol, parent, kind) SidebarItem::name,
    PARDLE_SIDEBAR_ITEMS(PARDLE_SIDEBAR_ITEM_CASE)
#undef PARDLE_SIDEBAR_ITEM_CASE
};

std::string_view rawValue(SidebarItem item) {
    return facts(item).raw;
}
std::string title(SidebarItem item) {
    return support::translated("Core", facts(item).title);
}
std::string_view symbol(SidebarItem item) {
    return facts(item).symbol;
}

std::optional<SidebarItem> sidebarItemFromRawValue(std::string_view raw) {
    for (auto item : allSidebarItems) {
        if (rawValue(item) == raw) return item;
    }
    return std::nullopt;
}

bool isHub(SidebarItem item) {
    return facts(item).kind == PageKind::hub;
}

const std::vector<SidebarItem>& primarySidebarItems() {
    static const std::vector<SidebarItem> items = pagesUnder(std::nullopt);
    return items;
}

const std::vector<SidebarItem>& toolSidebarItems() {
    // Drops the first primary page by position, so overview has to stay the first row without a
    // parent in the table.
    static const std::vector<SidebarItem> items(primarySidebarItems().begin() + 1, primarySidebarItems().end());
    return items;
}

const std::vector<SidebarItem>& subpages(SidebarItem item) {
    // Builds the lists of all pages in one go; a page that is no row's parent, such as xcode,
    // keeps an empty list.
    static const auto byParent = [] {
        std::array<std::vector<SidebarItem>, sidebarItemCount> pages;
        for (auto parent : allSidebarItems) pages[static_cast<std::size_t>(parent)] = pagesUnder(parent);
        return pages;
    }();
    return byParent[static_cast<std::size_t>(item)];
}

const std::map<std::string, SidebarItem, std::less<>>& pageForGroup() {
    // Several groups may share a page, as "xcode" and "simulators" do. std::less<> lets find take
    // a string_view without building a std::string.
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
