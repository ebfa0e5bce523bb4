/*
 * Fixes the sidebar's tables: the raw text of each page, the order and nesting of pages, and the
 * page that a rule group leads to. A changed page or group has to be changed here as well.
 */
#include <gtest/gtest.h>

#include "app/core/SidebarItem.h"

namespace app {
namespace {

// Reading is exact: case and a trailing space matter. The title is not the raw value, so "Map"
// does not read although overview is shown under that name.
TEST(SidebarItemTest, RawValuesRoundTripAndNothingElseReads) {
    for (auto item : allSidebarItems) EXPECT_EQ(sidebarItemFromRawValue(rawValue(item)), item) << rawValue(item);
    EXPECT_EQ(sidebarItemFromRawValue("overview"), SidebarItem::overview);
    EXPECT_EQ(title(SidebarItem::overview), "Map");
    for (const char* raw : {"Overview", "Map", "", "largefiles", "overview "}) {
        EXPECT_EQ(sidebarItemFromRawValue(raw), std::nullopt) << raw;
    }
}

TEST(SidebarItemTest, GroupingOfPages) {
    using S = SidebarItem;
    EXPECT_EQ(primarySidebarItems(), (std::vector<S>{S::overview, S::systemData, S::developerData, S::appleData,
                                                     S::whatChanged, S::applications, S::systemMonitor}));
    // The same pages in the same order as the primary list, without overview.
    EXPECT_EQ(toolSidebarItems(), (std::vector<S>{S::systemData, S::developerData, S::appleData, S::whatChanged,
                                                  S::applications, S::systemMonitor}));
    EXPECT_EQ(subpages(S::systemData), (std::vector<S>{S::snapshots}));
    EXPECT_EQ(subpages(S::developerData),
              (std::vector<S>{S::xcode, S::docker, S::android, S::caches, S::projects, S::aiModels}));
    EXPECT_EQ(subpages(S::appleData), (std::vector<S>{S::backups, S::messages, S::mail, S::installers, S::largeFiles}));
    EXPECT_TRUE(subpages(S::overview).empty());
    // Being a subpage does not settle whether a page is a hub: snapshots and xcode are both
    // subpages, yet only xcode is one.
    int hubs = 0;
    for (auto item : allSidebarItems) hubs += isHub(item) ? 1 : 0;
    EXPECT_EQ(hubs, 11);
    EXPECT_FALSE(isHub(S::snapshots));
    EXPECT_TRUE(isHub(S::xcode));
}

TEST(SidebarItemTest, PageForGroup) {
    const struct {
        const char* group;
        std::optional<SidebarItem> page;
    } cases[] = {
        {"editors", SidebarItem::caches},
        {"simulators", SidebarItem::xcode},
        {"snapshots", SidebarItem::snapshots},
        {"macos-installers", SidebarItem::installers},
        {"large-files", SidebarItem::largeFiles},
        {"browsers", std::nullopt},
        {"Editors", std::nullopt},
    };
    for (const auto& c : cases) {
        // A group without a page is absent from the map, which the next line turns into nullopt to
        // compare with the table.
        const auto found = pageForGroup().find(std::string_view(c.group));
        const auto page = found == pageForGroup().end() ? std::nullopt : std::optional(found->second);
        EXPECT_EQ(page, c.page) << c.group;
    }
    // The cases name five of the groups, so the total catches one added or removed elsewhere.
    EXPECT_EQ(pageForGroup().size(), 20u);
}

}  // namespace
}  // namespace app
