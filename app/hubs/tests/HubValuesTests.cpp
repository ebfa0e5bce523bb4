// The hub pages' values: flattening and removals of a row tree, sort dates and sorted children,
// equality over whole subtrees, the large-file limits as stored, the live values' start, the
// chosen rows of a page; and what the shared controls show (the bar, notices, pickers, name cells).

#include <gtest/gtest.h>

#include "app/hubs/HubControlsPresenter.h"
#include "app/hubs/HubValues.h"
#include "app/hubs/HubsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/HubPageActions.h"
#include "app/testing/ModelFixture.h"

namespace app {
namespace {

// Builds a row whose title is its id, so an order by title can be read off the ids. Leaving out
// the children gives nullopt, which the tests keep apart from an empty list: the first is a plain
// leaf, the second a row that has a child list with nothing in it.
HubRow row(std::string id, std::optional<std::vector<HubRow>> children = std::nullopt) {
    HubRow r;
    r.id = id;
    r.title = id;
    r.children = std::move(children);
    return r;
}

// A removable row: its removal holds a single item index. The index is passed apart from the id,
// so two rows can share an id or an index as a test needs.
HubRow itemRow(std::string id, std::uint64_t bytes, std::int64_t index) {
    HubRow r = row(std::move(id));
    r.bytes = bytes;
    r.removal = HubRemoval{HubRemoval::Items{{index}}};
    return r;
}

// A row removed by a tool's command. The row's own bytes and the command's bytes are separate
// arguments, so a test can give them different values and see which of the two a total uses.
HubRow toolRow(std::string id, std::uint64_t rowBytes, std::uint64_t commandBytes) {
    HubRow r = row(std::move(id));
    r.bytes = rowBytes;
    dev_data::ToolAction action;
    action.argv = {"docker", "image", "prune"};
    action.bytes = commandBytes;
    r.removal = HubRemoval{action};
    r.usesCommand = true;
    return r;
}

// Reduces rows to their ids in the order given, so a failed comparison prints a readable list. The
// overload below does the same for functions that return pointers to rows.
std::vector<std::string> ids(const std::vector<HubRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}
std::vector<std::string> ids(const std::vector<const HubRow*>& rows) {
    std::vector<std::string> out;
    for (const auto* r : rows) out.push_back(r->id);
    return out;
}
// The pointers lead into the caller's vector, so it must outlive the result and must not grow or
// shrink while they are in use.
std::vector<const HubRow*> pointers(const std::vector<HubRow>& rows) {
    std::vector<const HubRow*> out;
    for (const auto& r : rows) out.push_back(&r);
    return out;
}

TEST(HubRows, FlattenRemovalsAndEquality) {
    using V = std::vector<std::string>;
    EXPECT_TRUE(HubRow::flattenAll({}).empty());
    EXPECT_EQ(ids(HubRow::flattened(row("leaf"))), V{"leaf"});
    // An empty child list adds nothing: the row still yields just itself, like the leaf above.
    EXPECT_EQ(ids(HubRow::flattened(row("empty", std::vector<HubRow>{}))), V{"empty"});
    // The walk is depth first with a parent before its children: A, then B and B's child C, and
    // only then B's sibling D. E follows because flattenAll finishes one root before it starts the
    // next.
    const HubRow tree = row("A", std::vector{row("B", std::vector{row("C")}), row("D")});
    EXPECT_EQ(ids(HubRow::flattenAll({tree, row("E")})), (V{"A", "B", "C", "D", "E"}));

    // Removals: the removable rows in tree order, no group row; a row reached twice is listed twice.
    const HubRow group = row("group:g", std::vector{itemRow("item:1", 1, 1), itemRow("item:2", 2, 2),
                                                    row("group:tools", std::vector{toolRow("docker:images", 0, 5)})});
    // The docker row sits one group deeper than the two items and is still found, so the search
    // goes below nested groups.
    EXPECT_EQ(ids(HubRow::removals(group)), (V{"item:1", "item:2", "docker:images"}));
    const HubRow twice = row("group:t", std::vector{itemRow("item:1", 1, 1), itemRow("item:1", 1, 1)});
    EXPECT_EQ(ids(HubRow::removals(twice)), (V{"item:1", "item:1"}));
    // The starting row counts too: a leaf with a removal of its own is its own single result,
    // while a leaf without one gives an empty list.
    EXPECT_EQ(ids(HubRow::removals(itemRow("item:9", 1, 9))), V{"item:9"});
    EXPECT_TRUE(HubRow::removals(row("plain")).empty());

    // Equality covers the children and their order.
    const HubRow reordered = row("A", std::vector{row("D"), row("B", std::vector{row("C")})});
    // Both trees hold the same four rows with the same nesting under B; just the order of B and D
    // differs. A comparison of the root's own fields alone would call them equal.
    EXPECT_NE(tree, reordered);
    EXPECT_EQ(tree, row("A", std::vector{row("B", std::vector{row("C")}), row("D")}));
}

TEST(HubRows, SortDatesAndSortedChildrenAtEveryDepth) {
    HubRow dated = row("d");
    dated.date = support::Date{1000};
    EXPECT_EQ(HubRow::sortDate(dated), support::Date{1000});
    // An undated row gets distantPast in place of a date. It lies before the Unix epoch, so in
    // ascending order undated rows come ahead of rows dated 1970 or later, and no caller has to
    // handle a row without a date.
    EXPECT_EQ(HubRow::sortDate(row("u")), distantPast);
    EXPECT_LT(HubRow::sortDate(row("u")), support::Date::fromUnix(0));

    auto sized = [](std::string id, std::uint64_t bytes, std::optional<std::vector<HubRow>> children = std::nullopt) {
        HubRow r = row(std::move(id), std::move(children));
        r.bytes = bytes;
        return r;
    };
    // Two keys in order of weight: bytes ascending, then title with the arguments swapped, which
    // makes it descending. The second key decides only when sizes are equal, as for "a" and "b" at
    // 2 bytes each, where "b" comes first.
    const std::vector<HubRow::Comparison> bySizeThenTitle = {
        [](const HubRow& a, const HubRow& b) { return a.bytes <=> b.bytes; },
        [](const HubRow& a, const HubRow& b) { return std::weak_order(b.title, a.title); }};
    // The sizes at the first level are x 3, b 2, a 2 and e 1, and x has children of 9 and 1 bytes.
    // Both levels start out of order, so a sort that stopped at the first level would show.
    const HubRow top = sized("top", 0,
                             std::vector{sized("x", 3, std::vector{sized("x2", 9), sized("x1", 1)}), sized("b", 2),
                                         sized("a", 2), sized("e", 1, std::vector<HubRow>{})});
    const HubRow sorted = HubRow::sortingChildren(top, bySizeThenTitle);
    // By size: e (1), then the tie of b and a (2) with the higher title first, then x (3). Within
    // x the same keys put x1 (1) before x2 (9).
    EXPECT_EQ(ids(*sorted.children), (std::vector<std::string>{"e", "b", "a", "x"}));
    EXPECT_EQ(ids(*sorted.children->back().children), (std::vector<std::string>{"x1", "x2"}));
    // Sorting keeps the difference between an empty child list and none: "e" still has its empty
    // list, and "b", now at index 1, still has no list at all.
    EXPECT_TRUE(sorted.children->front().children->empty());
    EXPECT_FALSE((*sorted.children)[1].children.has_value());
    EXPECT_EQ(HubRow::sortingChildren(sized("leaf", 1), bySizeThenTitle), sized("leaf", 1));
}

TEST(LargeFileLimits, StoredValuesOfAnotherValueOrTypeReadAsDefaults) {
    support::testing::TempFolder folder;
    using platform::PlistValue;
    using Store = std::function<void(platform::UserDefaults&)>;
    // Returns a function that stores both values later, once a case has its own defaults. The
    // values are captured by copy because the parameters are gone by then. The inner lambda
    // returns nothing, which ASSERT_TRUE requires, since it leaves its function with a bare
    // return.
    auto stored = [](PlistValue size, PlistValue years) -> Store {
        return [=](platform::UserDefaults& defaults) {
            ASSERT_TRUE(defaults.set(LargeFileLimits::minSizeKey, size));
            ASSERT_TRUE(defaults.set(LargeFileLimits::yearsKey, years));
        };
    };
    // Each case pairs what is stored with the bytes and years expected back. A number counts only
    // if it is one of the offered choices: 3'000'000'000 bytes and 4 years are whole numbers but
    // still give the defaults, 500'000'000 and 1. A floating-point value passes when it equals a
    // choice, so 1e10 and 3.0 are read, while 1.5e9 and 2.5 are not. Text is refused even when its
    // digits spell a choice.
    const std::vector<std::pair<Store, LargeFileLimits>> cases = {
        {stored(PlistValue{std::int64_t(2'000'000'000)}, PlistValue{std::int64_t(5)}), {2'000'000'000, 5}},
        {stored(PlistValue{std::int64_t(3'000'000'000)}, PlistValue{std::int64_t(4)}), {500'000'000, 1}},
        {stored(PlistValue{std::int64_t(500'000'000)}, PlistValue{std::int64_t(0)}), {500'000'000, 1}},
        {stored(PlistValue{std::string("2000000000")}, PlistValue{std::string("2")}), {500'000'000, 1}},
        {[](platform::UserDefaults&) {}, {500'000'000, 1}},
        {stored(PlistValue{1e10}, PlistValue{3.0}), {10'000'000'000, 3}},
        {stored(PlistValue{1.5e9}, PlistValue{2.5}), {500'000'000, 1}},
        {stored(PlistValue{true}, PlistValue{-1.0}), {500'000'000, 1}},
    };
    int n = 0;
    for (const auto& [store, expected] : cases) {
        // Each case gets a suite of its own, so no value of an earlier case can be read by a later
        // one. The counter is raised here, so the number printed on a failure is one more than the
        // number in the suite's name.
        auto defaults = *platform::UserDefaults::suite("org.example.Limits" + std::to_string(n++), folder.path());
        store(defaults);
        EXPECT_EQ(LargeFileLimits::load(defaults), expected) << n;
        // The live values read the limits from the same defaults, so a refused value must not
        // reach them either. Everything the tools report starts unset and not loading, which lets
        // a page tell "not asked yet" from "asked and found nothing".
        const HubLive live = HubLive::initial(defaults);
        EXPECT_EQ(live.largeFiles, expected);
        EXPECT_EQ(live.revision, 0);
        EXPECT_FALSE(live.simulators.value || live.simulators.failure || live.simulators.isLoading ||
                     live.simulators.hasLoaded);
        EXPECT_FALSE(live.docker.value || live.docker.isLoading || live.docker.hasLoaded);
        EXPECT_FALSE(live.ollama || live.ollamaRunning || live.isLoadingOllama);
    }
    auto defaults = *platform::UserDefaults::suite("org.example.Saved", folder.path());
    std::map<std::string, PlistValue> written;
    // save hands its values to a callback and does not take the defaults itself, so the test
    // collects them first and then stores them. The key arrives as a string_view and is copied
    // into the map's own string.
    LargeFileLimits::save([&](std::string_view key, const PlistValue& value) { written.emplace(key, value); },
                          5'000'000'000, 2);
    for (const auto& [key, value] : written) ASSERT_TRUE(defaults.set(key, value));
    defaults.reload();
    EXPECT_EQ(LargeFileLimits::load(defaults), (LargeFileLimits{5'000'000'000, 2}));
}

TEST(HubsFeature, LimitsChosenRowsAndPagesOfTheCurrentDocument) {
    testing::ModelFixture fixture;
    auto model = fixture.model();
    auto& hubs = model->hubs();
    EXPECT_EQ(hubs.hubLive().largeFiles, LargeFileLimits{});
    // These are the default limits, so nothing changes and the revision stays at 0. The next call
    // changes the size alone, which raises the revision to 1 and also writes the limits to the
    // defaults.
    hubs.setLargeFileLimits(500'000'000, 1);
    EXPECT_EQ(hubs.hubLive().revision, 0);
    hubs.setLargeFileLimits(2'000'000'000, 1);
    EXPECT_EQ(hubs.hubLive().revision, 1);
    EXPECT_EQ(LargeFileLimits::load(fixture.defaults()), (LargeFileLimits{2'000'000'000, 1}));

    // "item:1" is in both groups on purpose: choices are kept by id, so the two rows are chosen
    // and left out together.
    HubPage page;
    page.revision = 3;
    page.rows = {row("group:a", std::vector{itemRow("item:1", 10, 1), itemRow("item:2", 20, 2)}),
                 row("group:b", std::vector{itemRow("item:1", 10, 1), toolRow("docker:x", 1, 30)})};
    hubs.setHubPages({{SidebarItem::docker, page}});
    // A page is handed out only for the revision it was built from. The stored page has revision
    // 3, so asking with no revision or with 4 gives nothing.
    EXPECT_FALSE(hubs.currentPage(SidebarItem::docker, std::nullopt));
    EXPECT_FALSE(hubs.currentPage(SidebarItem::docker, 4));
    ASSERT_TRUE(hubs.currentPage(SidebarItem::docker, 3));
    EXPECT_TRUE(hubs.chosenHubRows(SidebarItem::docker, 3).empty());

    // Choosing a group chooses its removable members; a repeated id is chosen, and listed, once.
    hubs.setHubRowsChosen({page.rows[0], page.rows[1]}, true, SidebarItem::docker);
    EXPECT_EQ(hubs.hubChosen().at(SidebarItem::docker), (std::set<std::string>{"item:1", "item:2", "docker:x"}));
    // The list follows the page's order, not the order of the set of ids, which would put
    // "docker:x" first.
    EXPECT_EQ(ids(hubs.chosenHubRows(SidebarItem::docker, 3)),
              (std::vector<std::string>{"item:1", "item:2", "docker:x"}));
    // The chosen ids are still held, but no page matches revision 4, so there are no rows to
    // return for them.
    EXPECT_TRUE(hubs.chosenHubRows(SidebarItem::docker, 4).empty());
    // Leaving out the second group drops "docker:x" and "item:1". The first group loses its
    // "item:1" as well, because both rows share the id, so "item:2" is what remains.
    hubs.setHubRowsChosen({page.rows[1]}, false, SidebarItem::docker);
    EXPECT_EQ(ids(hubs.chosenHubRows(SidebarItem::docker, 3)), (std::vector<std::string>{"item:2"}));
}

TEST(HubBarContent, TextsAndWhenReviewCanRun) {
    struct Case {
        std::vector<HubRow> chosen;
        std::string headline;
        std::optional<std::string> caption;
    };
    const std::string none = "Check what you no longer need, then review it. Nothing here starts checked.";
    // In the mixed case the headline counts both rows but sums the item's bytes alone,
    // 1'000'000'000, and the tool's 2'000'000'000 goes into the caption as "up to". With tool rows
    // alone that amount moves to the headline. A chosen item of 0 bytes still counts as one item.
    const Case cases[] = {
        {{}, "Nothing chosen", none},
        {{itemRow("item:1", 1'000'000'000, 1), itemRow("item:2", 500'000'000, 2)},
         "2 items chosen: " + formatBytes(1'500'000'000),
         std::nullopt},
        // A tool row counts its command's bytes, not its own.
        {{toolRow("docker:a", 7, 2'000'000'000)},
         "1 item chosen: up to " + formatBytes(2'000'000'000),
         "The tools' own commands do this, and it can't be put back."},
        {{itemRow("item:1", 1'000'000'000, 1), toolRow("docker:a", 7, 2'000'000'000)},
         "2 items chosen: " + formatBytes(1'000'000'000),
         "Plus up to " + formatBytes(2'000'000'000) + " with the tools' own commands, which can't be put back."},
        {{itemRow("item:0", 0, 0)}, "1 item chosen: " + formatBytes(0), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto content = HubControlsPresenter::bar(pointers(c.chosen), false);
        EXPECT_EQ(content.headline, c.headline);
        EXPECT_EQ(content.caption, c.caption) << c.headline;
        EXPECT_EQ(content.canReview, !c.chosen.empty());
        // The second argument blocks the review whatever is chosen; without it, one chosen row is
        // enough.
        EXPECT_FALSE(HubControlsPresenter::bar(pointers(c.chosen), true).canReview);
    }
    // The same id twice is one row of the review and of the bar.
    const std::vector<HubRow> rows = {
        row("group:g", std::vector{itemRow("item:1", 100, 1), itemRow("item:1", 100, 1)})};
    // One id is given and two rows carry it. The result has a single row, so the bar says 1 item
    // and 100 bytes, not 200.
    const auto chosen = HubControlsPresenter::chosenRows(rows, {"item:1"});
    EXPECT_EQ(HubControlsPresenter::bar(chosen, false).headline, "1 item chosen: " + formatBytes(100));

    // The model's states that disable "Review…".
    testing::ModelFixture fixture;
    auto model = fixture.model();
    // The document's revision has to equal the page's, 3. Otherwise the page is not the current
    // one and the bar finds no chosen rows, which would turn the button off for another reason
    // than the one under test.
    testing::ModelFixture::install(*model, testing::homeDocument(3));
    HubPage page;
    page.revision = 3;
    page.rows = rows;
    model->hubs().setHubPages({{SidebarItem::caches, page}});
    model->hubs().setHubRowsChosen(rows, true, SidebarItem::caches);
    EXPECT_TRUE(HubControlsPresenter::bar(hubPageContext(*model), SidebarItem::caches).canReview);
    model->scan().setActivity(Activity::scanning);
    EXPECT_FALSE(HubControlsPresenter::bar(hubPageContext(*model), SidebarItem::caches).canReview);
    // Back to idle before the update flag is set, so each of the two states is seen to disable the
    // button by itself.
    model->scan().setActivity(Activity::idle);
    model->scan().setIsUpdatingScan(true);
    EXPECT_FALSE(HubControlsPresenter::bar(hubPageContext(*model), SidebarItem::caches).canReview);
    model->scan().setIsUpdatingScan(false);
    EXPECT_TRUE(HubControlsPresenter::bar(hubPageContext(*model), SidebarItem::caches).canReview);
}

TEST(HubControls, NoticeButtonsPickerTitlesAndNameCells) {
    std::vector<std::string> opened;
    testing::ModelFixture fixture;
    auto environment = fixture.environment();
    // Only one application can be opened here. The notice naming another one therefore shows no
    // button, and running it leaves the list of opened applications untouched.
    environment.hubs.canOpenApplication = [](const std::string& id) { return id == "org.example.Tool"; };
    environment.hubs.openApplication = [&](const std::string& id) { opened.push_back(id); };
    AppModel model(SnapshotStore{fixture.folder.path() + "/Scans"}, fixture.defaults(), std::nullopt, environment);

    const HubNotice plain{"n1", "Just so you know.", std::nullopt, "info.circle"};
    const HubNotice openTool{"n2", "Open it.", HubNotice::OpenApp{"org.example.Tool", "Open Tool"}, "info.circle"};
    const HubNotice openMissing{"n3", "Open it.", HubNotice::OpenApp{"com.apple.MobileSMS", "Open Messages"}, "x"};
    const HubNotice access{"n4", "Needs access.", HubNotice::FullDiskAccess{}, "lock"};
    EXPECT_FALSE(HubControlsPresenter::noticeButton(model.hubs(), model.settings(), plain));
    EXPECT_EQ(HubControlsPresenter::noticeButton(model.hubs(), model.settings(), openTool), "Open Tool");
    EXPECT_FALSE(HubControlsPresenter::noticeButton(model.hubs(), model.settings(), openMissing));
    EXPECT_FALSE(HubControlsPresenter::noticeButton(model.hubs(), model.settings(), access));  // no settings pane here
    HubControlsPresenter::runNotice(model.hubs(), model.settings(), openMissing);
    HubControlsPresenter::runNotice(model.hubs(), model.settings(), openTool);
    EXPECT_EQ(opened, std::vector<std::string>{"org.example.Tool"});

    std::vector<std::string> settings;
    // A second environment that can open settings addresses. That ability alone makes the access
    // notice offer its button; the same notice had none in the model above.
    auto withSettings = fixture.environment();
    withSettings.settings.openSettingsURL = [&](const std::string& url) {
        settings.push_back(url);
        return true;
    };
    AppModel mac(SnapshotStore{fixture.folder.path() + "/Scans"}, fixture.defaults(), std::nullopt, withSettings);
    EXPECT_EQ(HubControlsPresenter::noticeButton(mac.hubs(), mac.settings(), access), "Allow Access\u2026");
    HubControlsPresenter::runNotice(mac.hubs(), mac.settings(), access);
    EXPECT_FALSE(settings.empty());

    EXPECT_EQ(HubControlsPresenter::yearChoiceTitles(),
              (std::vector<std::string>{"1 Year", "2 Years", "3 Years", "5 Years"}));
    EXPECT_EQ(HubControlsPresenter::sizeChoiceTitles().size(), 5u);

    // Neither this row nor the one it is compared with has children, so being a group is read here
    // from the row itself, not from what it contains.
    HubRow named = row("group:old");
    EXPECT_TRUE(HubControlsPresenter::isGroup(named));
    EXPECT_FALSE(HubControlsPresenter::isGroup(row("item:1")));
    EXPECT_EQ(HubControlsPresenter::nameTooltip(named), "group:old");
    // The tooltip joins title, detail and note with line breaks. An empty detail is skipped and
    // leaves no blank line between the other two.
    named.detail = "";
    named.note = "Only what nothing uses.";
    EXPECT_EQ(HubControlsPresenter::nameTooltip(named), "group:old\nOnly what nothing uses.");
    named.detail = "3 items";
    EXPECT_EQ(HubControlsPresenter::nameTooltip(named), "group:old\n3 items\nOnly what nothing uses.");
}

}  // namespace
}  // namespace app
