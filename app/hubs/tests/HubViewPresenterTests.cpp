// What a hub page shows without widgets: the header's title, the content in place of rows, the
// empty states, the sort order a header click makes, expansion, checkboxes and date help texts.

#include <gtest/gtest.h>

#include "app/hubs/HubViewPresenter.h"

namespace app::hub_presenter_tests {
namespace {

// The date lies in the middle of a year, so its year reads 2024 in every time zone. The flag says
// whether the date is one of use or merely of a change, which picks the wording of the tooltip.
HubRow dated(bool isUse) {
    HubRow row;
    row.id = "item:1";
    row.date = support::parseISO8601("2024-05-01T10:00:00Z");
    row.dateIsUse = isUse;
    return row;
}

TEST(HubViewPresenter, TitleContentAndEmptyStates) {
    HubPage page;
    HubRow a, b;
    a.bytes = 1'500'000'000;
    b.bytes = 500'000'000;
    page.rows = {a, b};
    // The title adds up the rows: 1'500'000'000 and 500'000'000 bytes make 2 GB in decimal units.
    EXPECT_EQ(HubViewPresenter::headerTitle(SidebarItem::docker, page), "2 GB in Docker & VMs");
    // The second argument says that tools are still being asked. Rows already there win over it,
    // so the table stays visible during a query.
    EXPECT_EQ(HubViewPresenter::content(page, true), HubContent::table);
    page.needsAccess = "Allow it.";
    // With access needed the title is the section's name alone, even though the page still has
    // rows: a sum over what could be read would look complete.
    EXPECT_EQ(HubViewPresenter::headerTitle(SidebarItem::mail, page), "Mail");
    page.rows.clear();
    // Without rows, a running query comes before the access request; the request shows once the
    // query is over.
    EXPECT_EQ(HubViewPresenter::content(page, true), HubContent::askingTools);
    EXPECT_EQ(HubViewPresenter::content(page, false), HubContent::needsAccess);
    EXPECT_EQ(HubViewPresenter::emptyContent(page, SidebarItem::mail, false),
              (HubEmptyContent{"lock", "Full Disk Access Needed", "Allow it.", std::nullopt}));
    EXPECT_EQ(HubViewPresenter::emptyContent(page, SidebarItem::mail, true).button, "Allow Access\u2026");
    page.needsAccess.reset();
    EXPECT_EQ(HubViewPresenter::content(page, false), HubContent::empty);
    // The last argument allows a button, but it takes effect only when the page needs access. This
    // page is merely empty, so it gets none.
    EXPECT_EQ(HubViewPresenter::emptyContent(page, SidebarItem::caches, true),
              (HubEmptyContent{"archivebox", "Nothing Found",
                               "The last scan didn't find anything for this section on your computer.", std::nullopt}));
    page.emptyTitle = "No Models";
    page.emptyText = "None here.";
    EXPECT_EQ(HubViewPresenter::emptyContent(page, SidebarItem::aiModels, false).title, "No Models");
    EXPECT_EQ(HubViewPresenter::emptyContent(page, SidebarItem::aiModels, false).text, "None here.");
}

TEST(HubTablePresenter, HeaderClicksMakeTheFirstKey) {
    using C = HubSortKey::Column;
    using V = std::vector<HubSortKey>;
    auto order = HubTablePresenter::clicked({}, C::size);
    // The first key decides the order and older keys break ties. Size starts with its flag false,
    // name with true, and a second click on the first column flips its flag.
    EXPECT_EQ(order, (V{{C::size, false}}));
    order = HubTablePresenter::clicked(order, C::size);
    EXPECT_EQ(order, (V{{C::size, true}}));
    order = HubTablePresenter::clicked(order, C::name);
    EXPECT_EQ(order, (V{{C::name, true}, {C::size, true}}));
    order = HubTablePresenter::clicked(order, C::size);
    // Size was the second key with its flag at true. Clicking it moves it to the front with its
    // starting flag, false, and removes the old entry, so a column is in the list once.
    EXPECT_EQ(order, (V{{C::size, false}, {C::name, true}}));
}

TEST(HubTablePresenter, ExpansionCheckboxesAndDates) {
    std::set<std::string> toggled;
    // Top rows start open and deeper rows closed. The set holds only rows that differ from that
    // start, so one empty set describes a fresh table.
    EXPECT_TRUE(HubTablePresenter::isExpanded(0, "top", toggled));
    EXPECT_FALSE(HubTablePresenter::isExpanded(1, "second", toggled));
    HubTablePresenter::noteExpansion(0, "top", false, toggled);
    HubTablePresenter::noteExpansion(1, "second", true, toggled);
    EXPECT_EQ(toggled, (std::set<std::string>{"top", "second"}));
    EXPECT_FALSE(HubTablePresenter::isExpanded(0, "top", toggled));
    EXPECT_TRUE(HubTablePresenter::isExpanded(1, "second", toggled));
    // Opening the top row again returns it to its start state, so its id leaves the set.
    HubTablePresenter::noteExpansion(0, "top", true, toggled);
    EXPECT_EQ(toggled, (std::set<std::string>{"second"}));

    // The arguments are the number of removable rows and how many of them are chosen. With none
    // removable there is no box at all, as opposed to an unchecked one.
    EXPECT_EQ(HubTablePresenter::check(0, 0), HubCheck::hidden);
    EXPECT_EQ(HubTablePresenter::check(3, 0), HubCheck::off);
    EXPECT_EQ(HubTablePresenter::check(3, 1), HubCheck::mixed);
    EXPECT_EQ(HubTablePresenter::check(3, 3), HubCheck::on);

    EXPECT_EQ(HubTablePresenter::dateColumnTitle(HubPage::UseDate::backedUp), "Last Backup");
    EXPECT_EQ(HubTablePresenter::dateColumnTitle(HubPage::UseDate::opened), "Last Activity");
    struct Case {
        bool isUse;
        HubPage::UseDate useDate;
        std::string prefix;
    };
    // A date that is not one of use reads "Last changed" whatever the page's kind of date is; the
    // kind matters only for the other three.
    const Case cases[] = {{false, HubPage::UseDate::backedUp, "Last changed "},
                          {true, HubPage::UseDate::used, "Last used "},
                          {true, HubPage::UseDate::backedUp, "Last backed up "},
                          {true, HubPage::UseDate::opened, "Last opened "}};
    for (const auto& c : cases) {
        const auto text = HubTablePresenter::dateTooltip(dated(c.isUse), c.useDate);
        EXPECT_TRUE(text.starts_with(c.prefix)) << text;
        EXPECT_NE(text.find("2024"), std::string::npos) << text;
    }
    EXPECT_EQ(HubTablePresenter::dateTooltip(HubRow{}, HubPage::UseDate::used), "");
    // The present moment is passed in, so the result does not depend on the clock: 86400 seconds
    // are one day, and 21 times that three weeks.
    const support::Date now{1'000'000};
    EXPECT_EQ(HubTablePresenter::relativeDate(now.adding(-86400), now), "yesterday");
    EXPECT_EQ(HubTablePresenter::relativeDate(now.adding(-21 * 86400), now), "3 weeks ago");
}

}  // namespace
}  // namespace app::hub_presenter_tests
