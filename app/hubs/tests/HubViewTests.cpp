// The hub page view over a model whose build seam keeps real built pages (or pages a test gives it)
// and counts its calls: the view's states, the header's title, layouts and enabling, and the table
// driven by clicks and keys (sorting, expansion, the include checkboxes, Space, double-click, the
// row menu). Runs under AddressSanitizer too.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/cleanup/CleanupFeature.h"
#include "app/core/EmptyState.h"
#include "app/core/OfferedPages.h"
#include "app/core/ViewFactories.h"
#include "app/hubs/HubBuilder.h"
#include "app/hubs/HubControls.h"
#include "app/hubs/HubTable.h"
#include "app/hubs/HubView.h"
#include "app/hubs/HubsFeature.h"
#include "app/hubs/NoScanView.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "app/shell/HubPageActions.h"
#include "app/testing/ModelFixture.h"
#include "app/testing/ViewsHarness.h"

namespace app::hub_view_tests {
namespace {

using testing::processEvents;

/// A model whose build seam answers with real pages, or with the test's, or holds the answer.
struct Hub {
    // Counts the calls of the build seam, including those whose answer is held back.
    int builds = 0;
    std::optional<HubPages> given;
    bool hold = false;
    // The latest answer held back while "hold" is set. A test calls it to deliver the pages at a
    // moment of its choice.
    std::function<void()> held;
    std::vector<std::string> copied;
    // Declared after the members its callbacks write to, so those exist before the model is made
    // and outlive it. The callbacks capture this, so a Hub must stay where it was created.
    testing::ModelHarness harness{[this](AppModelEnvironment& env) {
        env.hubs.buildHubPages = [this](FeatureServices&, HubBuildInputs inputs, std::function<void(HubPages)> done) {
            ++builds;
            HubPages pages = given ? *given : HubBuilder::buildPages(inputs);
            // The pages get the revision of the document they were asked for. Pages given by a
            // test carry no matching revision of their own, and the view would not take them as
            // current.
            for (auto& [section, page] : pages) page.revision = inputs.document->revision;
            if (hold)
                held = [done, pages] { done(pages); };
            else
                done(std::move(pages));
        };
        env.copyToClipboard = [this](const std::string& text) { copied.push_back(text); };
    }};
    AppModel& model() { return *harness.model; }

    void install(std::int64_t revision = 1) {
        testing::ModelFixture::install(model(), testing::homeDocument(revision));
    }
    NodeID node(const std::string& relative) { return testing::nodeAt(model(), relative); }
};

// Without an item index the row has no removal, so it gets no checkbox and cannot be chosen.
HubRow row(std::string id, std::string title, std::uint64_t bytes, std::optional<std::int64_t> item = std::nullopt) {
    HubRow r;
    r.id = std::move(id);
    r.title = std::move(title);
    r.bytes = bytes;
    if (item) r.removal = HubRemoval{HubRemoval::Items{{*item}}};
    return r;
}

/// Three levels under "group:g1", a plain top row, one without a removal.
HubPage treePage(Hub& hub, bool offersRemoval) {
    // The titles "File 10" and "file 9" differ in case and in digit count, so a plain text
    // comparison would order them differently from a numeric one that ignores case. The nodes are
    // looked up in the model's document, so the hub must have one installed before this runs.
    HubRow a = row("item:a", "File 10", 100, 0);
    a.date = support::Date{1000};
    a.node = hub.node(".cache/pip");
    HubRow b = row("item:b", "file 9", 300, 1);
    b.node = hub.node(".npm");
    HubRow c = row("item:c", "Sub item", 200, 2);
    // A fourth level, one deeper than the table goes. The tests use it to see that "item:c" is
    // shown as a row without children.
    c.children = std::vector<HubRow>{row("deep", "Deep", 1)};
    HubRow sub = row("group:sub", "Sub", 200);
    sub.children = std::vector<HubRow>{c};
    // The group's 600 bytes are the sum of its members: 100, 300 and 200.
    HubRow g1 = row("group:g1", "Group", 600);
    g1.children = std::vector<HubRow>{a, b, sub};
    HubRow top2 = row("item:top2", "Alpha", 50, 3);
    top2.node = hub.node("proj");
    HubRow plain = row("plain:x", "Zed", 10);
    plain.node = hub.node("Documents");
    HubPage page;
    page.rows = {g1, top2, plain};
    page.summary = "What the caches hold.";
    page.offersRemoval = offersRemoval;
    if (!offersRemoval) {
        // Takes the removal off a row and everything below it. It is a std::function because a
        // plain lambda cannot call itself by name. The removals have to go from the nested rows
        // too, or a page that offers no removal would still hold removable ones.
        std::function<void(HubRow&)> strip = [&](HubRow& r) {
            r.removal.reset();
            if (r.children)
                for (auto& child : *r.children) strip(child);
        };
        for (auto& r : page.rows) strip(r);
    }
    return page;
}

HubPages only(SidebarItem section, HubPage page) {
    HubPages pages;
    pages[section] = std::move(page);
    return pages;
}

struct Shown {
    HubView view;
    // Showing the view and handling the pending events lets it ask for its pages and lay itself
    // out before a test looks at it. Declare it after the Hub, so that the view is destroyed
    // before the model it works on.
    Shown(AppModel& model, SidebarItem section, QSize size = {900, 600}) : view(hubPageContext(model), section) {
        view.resize(size);
        view.show();
        processEvents();
    }
};

// Reads the children in the model's current order, so the same call shows the effect of a sort. An
// invalid index stands for the top level.
std::vector<std::string> childIDs(HubTreeModel* table, const QModelIndex& parent) {
    std::vector<std::string> ids;
    for (int i = 0; i < table->rowCount(parent); ++i) ids.push_back(table->row(table->index(i, 0, parent))->id);
    return ids;
}

// Clicks the middle of the column, away from the edges, where a press would start a resize. The
// position comes from the header's viewport and so allows for scrolling.
void clickHeader(HubTable* table, int column) {
    QHeaderView* header = table->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, 5));
    processEvents();
}

// The point is in viewport coordinates. The row must be showing: for a row inside a closed parent
// the tree has no rectangle, and the click would land elsewhere.
QPoint rowCenter(HubTable* table, const std::string& id) {
    return table->visualRect(table->tableModel()->indexOf(id)).center();
}

// Asks the style where it draws the check indicator, so the click hits the box under any style.
// The option has to announce a check indicator, or the style reserves no space for one. The click
// is sent even when the row can't be checked, which lets a test show that it has no effect.
void clickCheckbox(HubTable* table, const std::string& id) {
    const QModelIndex index = table->tableModel()->indexOf(id);
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.rect = table->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect check = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, check.center());
    processEvents();
}

// Separators appear as "-", so one comparison covers the grouping of a menu as well as its
// entries.
std::vector<std::string> titles(QMenu* menu) {
    std::vector<std::string> out;
    for (QAction* action : menu->actions()) out.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return out;
}

TEST(HubView, StatesFromNoScanThroughSortingToThePage) {
    Hub hub;
    // Held answers keep the view between asking and receiving; with immediate answers the
    // "Sorting" state could not be observed.
    hub.hold = true;
    Shown shown(hub.model(), SidebarItem::xcode);
    // Before the first scan: the placeholder, and the page's tool query starts anyway.
    EXPECT_EQ(shown.view.viewState(), HubViewState::noScan);
    EXPECT_EQ(shown.view.currentWidget(), shown.view.noScanView());
    EXPECT_TRUE(hub.model().hubs().hubLive().simulators.isLoading);

    hub.install(1);
    processEvents();
    EXPECT_EQ(shown.view.viewState(), HubViewState::sorting);
    EXPECT_EQ(shown.view.sortingLabel()->text(), QStringLiteral("Sorting what this section holds\u2026"));
    // The seam must have been asked by now; calling an empty std::function would throw.
    ASSERT_TRUE(hub.held);
    hub.held();
    processEvents();
    EXPECT_EQ(shown.view.viewState(), HubViewState::page);

    // A new document: "Sorting…" again, never the previous document's page.
    hub.held = nullptr;
    hub.install(2);
    processEvents();
    EXPECT_EQ(shown.view.viewState(), HubViewState::sorting);
    hub.held();
    processEvents();
    EXPECT_EQ(shown.view.viewState(), HubViewState::page);
}

TEST(HubView, RebuildsWhenWhatPagesAreBuiltFromChangesNotOnSelection) {
    Hub hub;
    hub.install(1);
    Shown shown(hub.model(), SidebarItem::xcode);
    // How many builds the start takes is left open, so the later checks count from here.
    const int first = hub.builds;
    EXPECT_GE(first, 1);
    hub.model().mapTools().setSizeMode(node_model::SizeMode::logical);
    processEvents();
    EXPECT_EQ(hub.builds, first + 1);
    hub.model().settings().setAccess(FullDiskAccessStatus::denied);
    processEvents();
    // A new baseline after the access change, whose own number of builds is not checked.
    int builds = hub.builds;
    hub.model().settings().setAccess(FullDiskAccessStatus::granted);
    hub.model().mapTools().setSizeMode(node_model::SizeMode::allocated);
    processEvents();  // two changes, coalesced into one build
    EXPECT_EQ(hub.builds, builds + 1);
    // Raising the live revision is the signal that the tools' data changed, and it leads to one
    // more build.
    hub.model().hubs().mutateHubLive([](HubLive& live) { ++live.revision; });
    processEvents();
    EXPECT_EQ(hub.builds, builds + 2);
    // The selection is no input of a build. The count stays at the baseline plus two: one for the
    // merged changes and one for the revision.
    hub.model().hubs().mutateHubSelection([](auto& all) { all[SidebarItem::xcode] = {"x"}; });
    processEvents();
    EXPECT_EQ(hub.builds, builds + 2);
}

TEST(HubView, ContentOfAPageWithoutRows) {
    // One page without rows and what the view should show for it. An empty header text means that
    // the title is not checked for that case.
    struct Case {
        const char* name;
        SidebarItem section;
        HubPage page;
        bool loading;
        HubContent want;
        QString title;
        QString text;
        std::size_t buttons;
        QString header;
    };
    HubPage empty;
    HubPage ownEmpty;
    ownEmpty.emptyTitle = "No Models";
    ownEmpty.emptyText = "Nothing downloaded.";
    HubPage access;
    access.needsAccess = "Mail keeps its messages in a protected folder.";
    const Case cases[] = {
        {"asking", SidebarItem::docker, empty, true, HubContent::askingTools, {}, {}, 0, {}},
        {"empty", SidebarItem::caches, empty, false, HubContent::empty, "Nothing Found",
         "The last scan didn't find anything for this section on your computer.", 0, "0 bytes in Caches & Toolchains"},
        {"own empty",
         SidebarItem::projects,
         ownEmpty,
         false,
         HubContent::empty,
         "No Models",
         "Nothing downloaded.",
         0,
         {}},
        {"access", SidebarItem::mail, access, false, HubContent::needsAccess, "Full Disk Access Needed",
         "Mail keeps its messages in a protected folder.", 0, "Mail"},
    };
    for (const auto& c : cases) {
        Hub hub;
        // The pages are set before the document is installed, so that no build can answer with
        // real ones.
        hub.given = only(c.section, c.page);
        hub.install(1);
        Shown shown(hub.model(), c.section);
        // Puts the page into the asking state directly; the test does not depend on a real tool.
        if (c.loading) hub.model().hubs().mutateHubLive([](HubLive& live) { live.docker.isLoading = true; });
        processEvents();
        ASSERT_EQ(shown.view.viewState(), HubViewState::page) << c.name;
        EXPECT_EQ(shown.view.content(), c.want) << c.name;
        if (c.want == HubContent::askingTools) {
            EXPECT_EQ(shown.view.askingLabel()->text(), QStringLiteral("Asking the tools\u2026"));
            EXPECT_TRUE(shown.view.header()->busyIndicator()->isVisibleTo(&shown.view));
            EXPECT_EQ(shown.view.header()->busyIndicator()->accessibleName(), QStringLiteral("Asking the tools"));
            // Refresh is off while a query runs, so a second one can't be started on top of it.
            EXPECT_FALSE(shown.view.header()->refreshButton()->isEnabled());
            // When the query ends, the page's own empty state.
            hub.model().hubs().mutateHubLive([](HubLive& live) { live.docker.isLoading = false; });
            processEvents();
            EXPECT_EQ(shown.view.content(), HubContent::empty);
            EXPECT_TRUE(shown.view.header()->refreshButton()->isEnabled());
            continue;
        }
        // The view has separate widgets for "access needed" and "nothing found", so the check has
        // to look at the one that belongs to the expected content.
        EmptyState* state = c.want == HubContent::needsAccess ? shown.view.accessState() : shown.view.emptyState();
        EXPECT_EQ(state->titleLabel()->text(), c.title) << c.name;
        EXPECT_EQ(state->descriptionLabel()->text(), c.text) << c.name;
        EXPECT_EQ(state->buttons().size(), c.buttons) << c.name;  // no settings page for access here
        if (!c.header.isEmpty()) {
            EXPECT_EQ(shown.view.header()->title()->text(), c.header) << c.name;
        }
        // Without removal: no bar.
        EXPECT_FALSE(shown.view.bar()->isVisibleTo(&shown.view));
    }
}

TEST(HubView, AccessNeededOffersAllowAccessWhereTheSystemHasASettingsPage) {
    int opened = 0;
    testing::ModelHarness harness([&](AppModelEnvironment& env) {
        // Being able to open a settings address is what makes the view offer the button here; the
        // hub used in the test above gets none.
        env.settings.openSettingsURL = [&](const std::string&) {
            ++opened;
            return true;
        };
        env.hubs.buildHubPages = [](FeatureServices&, HubBuildInputs inputs, std::function<void(HubPages)> done) {
            HubPage page;
            page.needsAccess = "Protected.";
            // This harness has its own seam, so it must stamp the revision itself for the page to
            // count as current.
            page.revision = inputs.document->revision;
            done(only(SidebarItem::mail, page));
        };
    });
    testing::ModelFixture::install(*harness.model, testing::homeDocument(1));
    Shown shown(*harness.model, SidebarItem::mail);
    ASSERT_EQ(shown.view.content(), HubContent::needsAccess);
    // Asserted, not merely expected, because the next lines index the first button.
    ASSERT_EQ(shown.view.accessState()->buttons().size(), 1u);
    EXPECT_EQ(shown.view.accessState()->buttons()[0]->text(), QStringLiteral("Allow Access\u2026"));
    QTest::mouseClick(shown.view.accessState()->buttons()[0], Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

TEST(HubView, ANoticeThatEndsInRefreshLeavesItToTheHeader) {
    // One Refresh, not two: the header's stands for the notice's.
    Hub hub;
    hub.install(1);
    // Built after the install above, since its nodes come from the installed document. The view is
    // created later still, so the page is in place when it asks.
    HubPage page = treePage(hub, true);
    page.notices.push_back(
        HubNotice{"docker", "Docker isn't running. Start it, then Refresh.", std::nullopt, "info.circle", true});
    hub.given = only(SidebarItem::docker, page);
    Shown shown(hub.model(), SidebarItem::docker, {1200, 600});
    ASSERT_TRUE(shown.view.header()->refreshButton()->isVisibleTo(&shown.view));
    int refreshes = 0;
    // Goes through all buttons below the view and counts the visible ones by text, so a second
    // Refresh would be found wherever it was placed.
    for (auto* button : shown.view.findChildren<QAbstractButton*>())
        if (button->text() == QStringLiteral("Refresh") && button->isVisibleTo(&shown.view)) ++refreshes;
    EXPECT_EQ(refreshes, 1);
    const auto notices = shown.view.findChildren<HubNoticeRow*>();
    ASSERT_EQ(notices.size(), 1);
    // The notice has no button object at all, not one that is merely hidden.
    EXPECT_FALSE(notices.front()->refreshButton());
}

TEST(HubView, HeaderCommandLayoutsByWidthAndEnabling) {
    Hub hub;
    hub.install(1);
    HubPage page = treePage(hub, true);
    // Three long titles, so that the buttons fit at a width of 1200 but not at 420.
    for (const char* title :
         {"Clean Up Everything Old\u2026", "Move Old Things to Trash\u2026", "Remove the Rest\u2026"})
        page.actions.push_back(HubPageAction{title, "Help", {HubRemoval{HubRemoval::Items{{0}}}}, std::nullopt});
    hub.given = only(SidebarItem::docker, page);
    Shown shown(hub.model(), SidebarItem::docker, {1200, 600});
    HubHeader* header = shown.view.header();
    // The sum covers the top rows only: 600 for the group, 50 and 10. The group's bytes already
    // include its members, so adding those again would count them twice.
    EXPECT_EQ(header->title()->text(), QStringLiteral("660 bytes in Docker & VMs"));
    EXPECT_FALSE(header->isNarrow());
    ASSERT_EQ(header->actionButtons().size(), 3u);
    for (auto* button : header->actionButtons()) EXPECT_TRUE(button->isVisibleTo(&shown.view));
    EXPECT_EQ(header->actionButtons()[0]->toolTip(), QStringLiteral("Help"));
    EXPECT_TRUE(header->refreshButton()->isVisibleTo(&shown.view));
    EXPECT_EQ(header->refreshButton()->toolTip(), QStringLiteral("Ask the tools again what they store"));

    // Too narrow for the buttons: the "Clean Up" menu, the refresh group beside it.
    shown.view.resize(420, 600);
    processEvents();
    EXPECT_TRUE(header->isNarrow());
    EXPECT_TRUE(header->cleanUpMenu()->isVisibleTo(&shown.view));
    EXPECT_EQ(header->cleanUpMenu()->text(), QStringLiteral("Clean Up"));
    // The menu offers the same three actions that the wide layout shows as buttons.
    EXPECT_EQ(header->cleanUpMenu()->menu()->actions().size(), 3);
    EXPECT_TRUE(header->refreshButton()->isVisibleTo(&shown.view));
    shown.view.resize(1200, 600);
    processEvents();
    EXPECT_FALSE(header->isNarrow());

    // Actions wait during a scan, an open review and a scan update; Refresh only for a review.
    hub.model().hubs().mutateHubLive([](HubLive& live) { live.docker.isLoading = false; });
    struct Case {
        const char* name;
        // Each case undoes its own state, so the next one starts with everything enabled, which
        // the loop checks after each round.
        std::function<void(AppModel&)> set, unset;
        bool refresh;
    };
    const Case cases[] = {
        {"scanning", [](AppCore& m) { m.scan().setActivity(Activity::scanning); },
         [](AppCore& m) { m.scan().setActivity(Activity::idle); }, true},
        {"review", [](AppCore& m) { m.cleanup().setReview(CleanupReview{}); },
         [](AppCore& m) { m.cleanup().setReview(std::nullopt); }, false},
        {"updating", [](AppCore& m) { m.scan().setIsUpdatingScan(true); },
         [](AppCore& m) { m.scan().setIsUpdatingScan(false); }, true},
    };
    for (const auto& c : cases) {
        c.set(hub.model());
        processEvents();
        for (auto* button : header->actionButtons()) EXPECT_FALSE(button->isEnabled()) << c.name;
        EXPECT_EQ(header->refreshButton()->isEnabled(), c.refresh) << c.name;
        c.unset(hub.model());
        processEvents();
        for (auto* button : header->actionButtons()) EXPECT_TRUE(button->isEnabled()) << c.name;
    }

    // Refresh asks the tool again; the page's own bar is there (the page offers removal).
    QTest::mouseClick(header->refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(hub.model().hubs().hubLive().docker.isLoading);
    EXPECT_TRUE(shown.view.bar()->isVisibleTo(&shown.view));
}

TEST(HubView, NoCommandRowWithoutActionsOrToolsAndTheLimitsOnLargeFiles) {
    Hub hub;
    hub.install(1);
    // Both sections come from one answer, so two views can be shown side by side on the same
    // model.
    HubPages pages = only(SidebarItem::caches, treePage(hub, false));
    pages[SidebarItem::largeFiles] = treePage(hub, false);
    hub.given = pages;
    Shown caches(hub.model(), SidebarItem::caches);
    EXPECT_FALSE(caches.view.header()->commandRow()->isVisibleTo(&caches.view));
    // The limits exist only in the header of the large files page. Elsewhere the pointer is null,
    // so code using it has to check first.
    EXPECT_FALSE(caches.view.header()->limits());
    Shown large(hub.model(), SidebarItem::largeFiles);
    ASSERT_TRUE(large.view.header()->limits());
    EXPECT_TRUE(large.view.header()->limits()->isVisibleTo(&large.view));
}

TEST(HubTable, SortingKeepsTopRowsAndSortsChildren) {
    Hub hub;
    hub.install(1);
    hub.given = only(SidebarItem::caches, treePage(hub, true));
    Shown shown(hub.model(), SidebarItem::caches);
    HubTable* table = shown.view.table();
    HubTreeModel* rows = table->tableModel();
    using V = std::vector<std::string>;
    // The index is looked up again by id after each click, because one taken before a sort may no
    // longer lead to the same row.
    const QModelIndex g1 = rows->indexOf("group:g1");
    EXPECT_EQ(childIDs(rows, {}), (V{"group:g1", "item:top2", "plain:x"}));
    EXPECT_EQ(childIDs(rows, g1), (V{"item:a", "item:b", "group:sub"}));  // as the page gives them

    clickHeader(table, HubTreeModel::size);  // largest first
    EXPECT_EQ(childIDs(rows, {}), (V{"group:g1", "item:top2", "plain:x"}));
    // By size this is 300, 200, 100. The top rows keep the page's order under every column, which
    // the check above repeats after the click.
    EXPECT_EQ(childIDs(rows, rows->indexOf("group:g1")), (V{"item:b", "group:sub", "item:a"}));
    clickHeader(table, HubTreeModel::size);  // reversed
    EXPECT_EQ(childIDs(rows, rows->indexOf("group:g1")), (V{"item:a", "group:sub", "item:b"}));
    EXPECT_EQ(table->header()->sortIndicatorOrder(), Qt::AscendingOrder);

    clickHeader(table, HubTreeModel::name);  // numeric and case-insensitive: "file 9" before "File 10"
    // Compared as numbers, 9 comes before 10; as plain text "File 10" would come first. "Sub"
    // follows the two files.
    EXPECT_EQ(childIDs(rows, rows->indexOf("group:g1")), (V{"item:b", "item:a", "group:sub"}));

    clickHeader(table, HubTreeModel::date);
    clickHeader(table, HubTreeModel::date);  // ascending: undated rows first, ties by the name
    // Only "item:a" has a date, so the other two tie in front of it. The earlier click on the name
    // column is still the second key and puts "file 9" before "Sub".
    EXPECT_EQ(childIDs(rows, rows->indexOf("group:g1")), (V{"item:b", "group:sub", "item:a"}));
    // A row without a date shows an empty cell, not the far past date that stands in for it when
    // sorting.
    EXPECT_EQ(rows->data(rows->indexOf("item:b").siblingAtColumn(HubTreeModel::date), Qt::DisplayRole), QVariant());
    EXPECT_EQ(rows->headerData(HubTreeModel::date, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Last Activity"));
    EXPECT_TRUE(rows->data(rows->indexOf("item:a").siblingAtColumn(HubTreeModel::date), Qt::ToolTipRole)
                    .toString()
                    .startsWith(QStringLiteral("Last changed ")));

    clickHeader(table, HubTreeModel::safety);  // not sortable: nothing changes
    // The order from the date clicks is still in place, so the click neither sorted by this column
    // nor dropped the earlier keys.
    EXPECT_EQ(childIDs(rows, rows->indexOf("group:g1")), (V{"item:b", "group:sub", "item:a"}));
}

TEST(HubTable, ExpansionFollowsToggledAndShowsThreeLevels) {
    Hub hub;
    hub.install(1);
    hub.given = only(SidebarItem::caches, treePage(hub, true));
    Shown shown(hub.model(), SidebarItem::caches);
    HubTable* table = shown.view.table();
    HubTreeModel* rows = table->tableModel();
    // The start state by depth: top rows are open and the group below them is closed.
    EXPECT_TRUE(table->isExpanded(rows->indexOf("group:g1")));
    EXPECT_FALSE(table->isExpanded(rows->indexOf("group:sub")));
    // The third level has no further rows.
    const QModelIndex third = rows->indexOf("item:c");
    // The row has a child in the page, "deep", but the table stops at the third level and reports
    // none. Its index is valid although its parent is closed, because the model knows the row
    // whether or not it is showing.
    ASSERT_TRUE(third.isValid());
    EXPECT_EQ(rows->rowCount(third), 0);
    EXPECT_FALSE(rows->hasChildren(third));

    table->collapse(rows->indexOf("group:g1"));
    // The set records departures from the start state: closing a top row adds its id, and opening
    // it again takes it out.
    EXPECT_EQ(table->toggled(), (std::set<std::string>{"group:g1"}));
    table->expand(rows->indexOf("group:g1"));
    EXPECT_TRUE(table->toggled().empty());
    table->expand(rows->indexOf("group:sub"));
    EXPECT_EQ(table->toggled(), (std::set<std::string>{"group:sub"}));
    // A sort keeps what the user moved.
    clickHeader(table, HubTreeModel::size);
    // Sorting rearranges the rows, so the open state has to be restored from the ids in the set.
    EXPECT_TRUE(table->isExpanded(rows->indexOf("group:sub")));
}

TEST(HubTable, IncludeCheckboxes) {
    Hub hub;
    hub.install(1);
    hub.given = only(SidebarItem::caches, treePage(hub, true));
    Shown shown(hub.model(), SidebarItem::caches);
    HubTable* table = shown.view.table();
    HubTreeModel* rows = table->tableModel();
    auto state = [&](const std::string& id) { return rows->check(rows->indexOf(id)); };
    // Uses at(), which throws while the section has no entry, so it is first called after a click
    // has made one.
    auto chosen = [&] { return hub.model().hubs().hubChosen().at(SidebarItem::caches); };
    EXPECT_EQ(state("group:g1"), HubCheck::off);
    EXPECT_EQ(state("plain:x"), HubCheck::hidden);
    // No value at all for the check state, since any valid one would make the view draw a box.
    EXPECT_FALSE(rows->data(rows->indexOf("plain:x"), Qt::CheckStateRole).isValid());
    EXPECT_EQ(rows->data(rows->indexOf("item:a"), Qt::AccessibleTextRole).toString(),
              QStringLiteral("Include File 10"));

    clickCheckbox(table, "item:a");
    EXPECT_EQ(chosen(), (std::set<std::string>{"item:a"}));
    // The group holds three removable rows, a, b and c, and one is chosen, so its box is mixed.
    EXPECT_EQ(state("group:g1"), HubCheck::mixed);
    EXPECT_EQ(rows->data(rows->indexOf("group:g1"), Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
    // A click on the mixed box chooses the whole row; another leaves it all out.
    clickCheckbox(table, "group:g1");
    // "item:c" lies in a closed subgroup and is chosen all the same. The group rows and "deep"
    // have no removal and are not in the set.
    EXPECT_EQ(chosen(), (std::set<std::string>{"item:a", "item:b", "item:c"}));
    EXPECT_EQ(state("group:g1"), HubCheck::on);
    clickCheckbox(table, "group:g1");
    // Empty, but the section's entry is still there, which is why the lookup with at() works.
    EXPECT_TRUE(chosen().empty());

    // While a scan runs the boxes can't be used; an open review leaves them alone.
    hub.model().scan().setActivity(Activity::scanning);
    processEvents();
    // The flag is what keeps the boxes from being used during a scan; the click that follows shows
    // that the choice really stays empty.
    EXPECT_FALSE(rows->flags(rows->indexOf("item:a")) & Qt::ItemIsUserCheckable);
    clickCheckbox(table, "item:a");
    EXPECT_TRUE(chosen().empty());
    hub.model().scan().setActivity(Activity::idle);
    hub.model().cleanup().setReview(CleanupReview{});
    processEvents();
    EXPECT_TRUE(rows->flags(rows->indexOf("item:a")) & Qt::ItemIsUserCheckable);
}

TEST(HubTable, SpaceDoubleClickAndTheMenuOnAPageThatOffersRemoval) {
    Hub hub;
    hub.install(1);
    hub.given = only(SidebarItem::caches, treePage(hub, true));
    Shown shown(hub.model(), SidebarItem::caches);
    HubTable* table = shown.view.table();
    // A click on the row's middle selects it and leaves its box alone. Selected and chosen are two
    // separate sets: the key press below turns the one into the other.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowCenter(table, "item:b"));
    EXPECT_EQ(hub.model().hubs().hubSelection().at(SidebarItem::caches), (std::set<std::string>{"item:b"}));
    // Space chooses the selected rows, and again leaves them out.
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(hub.model().hubs().hubChosen().at(SidebarItem::caches), (std::set<std::string>{"item:b"}));
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_TRUE(hub.model().hubs().hubChosen().at(SidebarItem::caches).empty());

    // The menu of one row with a node and a removal.
    table->openMenuAt(rowCenter(table, "item:b"));
    ASSERT_TRUE(table->openMenu());
    using V = std::vector<std::string>;
    EXPECT_EQ(titles(table->openMenu()),
              (V{"Include", "Move to Trash\u2026", "-", "Show in Map", "Preview", "-", "Copy Path"}));
    // Entries are reached by position: 0 is the include entry, 1 the move to Trash, and the last
    // one copies the path.
    table->openMenu()->actions().at(0)->trigger();
    EXPECT_EQ(hub.model().hubs().hubChosen().at(SidebarItem::caches), (std::set<std::string>{"item:b"}));
    // Closed, with events handled, before another is opened, so that openMenu() answers with the
    // new menu.
    table->openMenu()->close();
    processEvents();
    table->openMenuAt(rowCenter(table, "item:b"));
    // The first entry follows the current choice: the row was just included, so the menu now
    // offers the reverse.
    EXPECT_EQ(titles(table->openMenu()).front(), "Leave Out");
    table->openMenu()->actions().back()->trigger();  // Copy Path
    // The copied text is the full path of the row's node, made of the home folder and the relative
    // name given in treePage.
    EXPECT_EQ(hub.copied, (V{"/home/bob/.npm"}));
    table->openMenu()->close();
    processEvents();
    // The cleanup item waits while a scan runs.
    hub.model().scan().setActivity(Activity::scanning);
    table->openMenuAt(rowCenter(table, "item:b"));
    EXPECT_FALSE(table->openMenu()->actions().at(1)->isEnabled());
    table->openMenu()->close();
    hub.model().scan().setActivity(Activity::idle);
    processEvents();
    // A menu used after the document changed does nothing.
    table->openMenuAt(rowCenter(table, "item:b"));
    // A QPointer turns null when the menu is deleted, so the test can't touch a destroyed one
    // unnoticed.
    QPointer<QMenu> stale = table->openMenu();
    ASSERT_TRUE(stale);
    hub.install(2);
    // The row is still chosen at this point, so the entry would take it out if it acted. The
    // choice staying as it was shows that the action compares its document with the current one.
    stale->actions().at(0)->trigger();  // "Leave Out" of the old document
    EXPECT_EQ(hub.model().hubs().hubChosen().at(SidebarItem::caches), (std::set<std::string>{"item:b"}));
    stale->close();
    processEvents();
}

TEST(HubTable, DoubleClickShowsTheNodeOnTheMap) {
    Hub hub;
    hub.install(1);
    hub.given = only(SidebarItem::caches, treePage(hub, true));
    Shown shown(hub.model(), SidebarItem::caches);
    // A search text is set beforehand so that its removal can be seen; left in place, it could
    // keep the shown node from view on the map.
    hub.model().mapTools().setSearchText("pip");
    HubTable* table = shown.view.table();
    // The single click comes first, as in a real double-click, and selects the row.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowCenter(table, "item:b"));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rowCenter(table, "item:b"));
    processEvents();
    // Three effects belong together here: the section changes to the map, the search is cleared
    // and the row's node is selected there.
    EXPECT_EQ(hub.model().section(), SidebarItem::overview);
    EXPECT_EQ(hub.model().mapTools().searchText(), "");
    EXPECT_EQ(hub.model().mapTools().selection(), hub.node(".npm"));
}

TEST(HubTable, SpaceDoubleClickAndMenuOnAPageWithoutRemoval) {
    Hub hub;
    hub.install(1);
    // The same rows as in the tests above, but without any removal. Space and a double-click
    // therefore preview a node, where they chose rows or opened the map before.
    hub.given = only(SidebarItem::docker, treePage(hub, false));
    Shown shown(hub.model(), SidebarItem::docker);
    HubTable* table = shown.view.table();
    EXPECT_FALSE(shown.view.bar()->isVisibleTo(&shown.view));
    // One selected row with a node: Space previews it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowCenter(table, "item:top2"));
    QTest::keyClick(table, Qt::Key_Space);
    ASSERT_TRUE(hub.model().mapTools().quickLookRequest());
    EXPECT_NE(hub.model().mapTools().quickLookRequest()->url.find("/home/bob/proj"), std::string::npos);
    // Each preview request has its own id, so comparing ids shows whether a new one was made, even
    // for the same file.
    const auto first = hub.model().mapTools().quickLookRequest()->id;
    // Two selected rows: the key is passed on (no new preview).
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCenter(table, "plain:x"));
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(hub.model().mapTools().quickLookRequest()->id, first);
    // A double-click previews too.
    const auto section = hub.model().section();
    // Clicked without the control key, so the selection of two shrinks to this row.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowCenter(table, "plain:x"));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rowCenter(table, "plain:x"));
    EXPECT_NE(hub.model().mapTools().quickLookRequest()->id, first);
    EXPECT_EQ(hub.model().section(), section);

    using V = std::vector<std::string>;
    // One row with a node and no removal: only the node items; rows without: nothing.
    table->openMenuAt(rowCenter(table, "plain:x"));
    ASSERT_TRUE(table->openMenu());
    EXPECT_EQ(titles(table->openMenu()), (V{"Show in Map", "Preview", "-", "Copy Path"}));
    table->openMenu()->close();
    table->selectionModel()->clear();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowCenter(table, "group:g1"));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCenter(table, "item:top2"));
    processEvents();
    // A point inside the selection stands for all selected rows, so the menu would be about both
    // of them.
    EXPECT_TRUE(table->idsAt(rowCenter(table, "group:g1")).size() == 2);
    table->openMenuAt(rowCenter(table, "group:g1"));
    // With two rows selected, neither of them removable, no entry is left, and no empty menu is
    // opened.
    EXPECT_FALSE(table->openMenu());
}

TEST(HubView, TheXcodePageOfARealBuild) {
    Hub hub;
    hub.install(1);
    dev_data::SimulatorDevice device;
    device.udid = "AAAAAAAA-0000-0000-0000-000000000001";
    device.name = "iPhone 15";
    device.runtimeName = "iOS 17.5";
    device.dataPath = "/home/bob/Library/Developer/CoreSimulator/Devices/AAAAAAAA-0000-0000-0000-000000000001/data";
    // 2'000 bytes, which the header's title shows as "2 KB". The device is the only thing with a
    // size on this page.
    device.dataSize = 2'000;
    // The value and the revision change in one step. The value alone would not be a sign for the
    // view to build its pages again; the raised revision is.
    hub.model().hubs().mutateHubLive([&](HubLive& live) {
        live.simulators.value = dev_data::Simulators{{device}, {}};
        ++live.revision;
    });
    Shown shown(hub.model(), SidebarItem::xcode);
    ASSERT_EQ(shown.view.content(), HubContent::table);
    EXPECT_EQ(shown.view.header()->title()->text(), QStringLiteral("2 KB in Xcode & Simulators"));
    HubTreeModel* rows = shown.view.table()->tableModel();
    EXPECT_EQ(childIDs(rows, {}), (std::vector<std::string>{"group:simulators"}));
    // "Off" and not "hidden" means that the group has something removable below it, though nothing
    // is chosen yet.
    EXPECT_EQ(rows->check(rows->indexOf("group:simulators")), HubCheck::off);
    EXPECT_EQ(rows->headerData(HubTreeModel::date, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Last Activity"));
    EXPECT_TRUE(shown.view.bar()->isVisibleTo(&shown.view));
}

TEST(HubView, TheDeveloperPagesOfAHomeAreOfferedAndChosenByClicks) {
    Hub hub;
    hub.install(1);
    // Registers the pages' views first, because the checks below also depend on a page having one.
    registerHubPages();
    for (const auto section :
         {SidebarItem::docker, SidebarItem::android, SidebarItem::caches, SidebarItem::projects, SidebarItem::aiModels})
        EXPECT_TRUE(isPageOffered(hub.model(), section)) << static_cast<int>(section);
    // The pip and npm caches of the home, then its project with node_modules, chosen by clicks.
    {
        // The inner block ends this view before the next one is made; the choice outlives it in
        // the model.
        Shown shown(hub.model(), SidebarItem::caches);
        ASSERT_EQ(shown.view.content(), HubContent::table);
        HubTreeModel* rows = shown.view.table()->tableModel();
        EXPECT_EQ(childIDs(rows, {}), std::vector<std::string>{"group:package-caches"});
        clickCheckbox(shown.view.table(), "group:package-caches");
        // The group's box chooses its two members, the pip and the npm cache. The group itself is
        // not in the set.
        EXPECT_EQ(hub.model().hubs().hubChosen().at(SidebarItem::caches).size(), 2u);
    }
    Shown projects(hub.model(), SidebarItem::projects);
    ASSERT_EQ(projects.view.content(), HubContent::table);
    HubTreeModel* rows = projects.view.table()->tableModel();
    ASSERT_EQ(rows->rowCount({}), 1);
    const QModelIndex group = rows->index(0, 0, {});
    ASSERT_EQ(rows->rowCount(group), 1);
    // Copied into a string, so it stays valid whatever happens to the row. The test relies only on
    // the start of the id.
    const std::string project = rows->row(rows->index(0, 0, group))->id;
    EXPECT_TRUE(project.starts_with("project:"));
    // The click needs a showing row, and just the top level is certain to be open, so everything
    // is expanded first.
    projects.view.table()->expandAll();
    processEvents();
    clickCheckbox(projects.view.table(), project);
    // One id is chosen, although the box clicked was the project's: the choice goes to the
    // removable row it leads to.
    EXPECT_EQ(hub.model().hubs().hubChosen().at(SidebarItem::projects).size(), 1u) << "its node_modules";
    // Nothing of Android, Docker or AI models in the home: no table (the tools may still be asked).
    for (const auto section : {SidebarItem::docker, SidebarItem::android, SidebarItem::aiModels}) {
        Shown empty(hub.model(), section);
        // Compared with "not a table" because a query may or may not still be running, and either
        // state without rows is right here.
        EXPECT_NE(empty.view.content(), HubContent::table) << static_cast<int>(section);
    }
}

TEST(HubView, OfferedWithABuilderAndARegisteredPage) {
    Hub hub;
    hub.install(1);
    registerHubPages();
    // The home of this computer holds no Xcode data: the page is not offered.
    EXPECT_FALSE(isPageOffered(hub.model(), SidebarItem::xcode));
    // Nor its backups, Messages or Mail; installers and large old files are pages of every home.
    for (const SidebarItem page : {SidebarItem::backups, SidebarItem::messages, SidebarItem::mail})
        EXPECT_FALSE(isPageOffered(hub.model(), page)) << rawValue(page);
    for (const SidebarItem page : {SidebarItem::installers, SidebarItem::largeFiles})
        EXPECT_TRUE(isPageOffered(hub.model(), page)) << rawValue(page);
    // A registered hub page without a data condition is offered only while something builds it.
    viewFactories().pages[SidebarItem::caches] = [](AppCore& model, QWidget* parent) -> QWidget* {
        return new HubView(hubPageContext(model), SidebarItem::caches, parent);
    };
    EXPECT_TRUE(isPageOffered(hub.model(), SidebarItem::caches));
    // This model has the same registered page but no builder, so the builder alone makes the
    // difference between the two answers.
    testing::ModelHarness bare([](AppModelEnvironment& environment) { environment.hubs.buildHubPages = nullptr; });
    testing::ModelFixture::install(*bare.model, testing::homeDocument(1));
    EXPECT_FALSE(isPageOffered(*bare.model, SidebarItem::caches));
    // Taken out again because the table outlives both models, and an entry left behind would still
    // be there for a later test.
    viewFactories().pages.erase(SidebarItem::caches);
}

}  // namespace
}  // namespace app::hub_view_tests
