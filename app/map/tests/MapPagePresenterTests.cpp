/*
 * Checks the words, sizes, titles and buttons that the Map page shows, without building widgets.
 * Some functions under test take plain values and are run through tables of cases. Others read a
 * model from ModelFixture, into which a test installs a document before it changes activity,
 * focus, tray or highlights and asks again. Options, highlights and reviews are worked out in
 * queued tasks, so fixture.runAll() has to come between a change and a check of its result. Node
 * ids and item indexes belong to the document installed at the time and must be looked up anew
 * after another is installed.
 */
#include <gtest/gtest.h>

#include "app/core/OfferedPages.h"
#include "app/hubs/HubsFeature.h"
#include "app/map/MapPagePresenter.h"
#include "app/testing/ModelFixture.h"

namespace app {
namespace {

using node_model::SizeMode;
using testing::ModelFixture;
using testing::nodeAt;
using visualizer::MapCellKind;
using visualizer::MapHit;

/// A small scan of `root` under the home folder "/home/bob".
std::shared_ptr<const ScanDocument> documentAt(const std::string& root, std::int64_t revision) {
    using namespace rules::testing;
    // The tree is built with its root path and scan.info is told the same path afterwards. The two
    // must agree, as titles and lookups work from the scanned folder's path.
    node_model::DiskScan scan{buildTree(root, {file("a/b.txt", 4'000, testing::fixtureTime)}), {}};
    scan.info.rootPath = root;
    // The home stays "/home/bob" whatever the root, which is why a scan of "/home/bob/Projects"
    // can be shown as "~/Projects" and one of "/srv/data" cannot be shortened.
    rules::RuleMatcher matcher(testing::realCatalog(), rules::PathContext("/", "/home/bob"), rules::Denylist::builtIn(),
                               support::Date::fromUnix(testing::fixtureTime));
    return std::make_shared<const ScanDocument>(ScanDocument::make(
        std::move(scan), matcher, revision, support::Date::fromUnix(testing::fixtureTime), makeNodePaint));
}

// Only the volume's name is set, as that is what the titles are compared with; the other figures
// keep their defaults.
SpaceMeter meterNamed(const std::string& name) {
    SpaceMeter meter;
    meter.volumeName = name;
    return meter;
}

TEST(MapPage, MainAreaFollowsTheFirstRuleThatHolds) {
    using A = Activity;
    using M = MapPageArea;
    // Each row sets several conditions at once to show which goes first. Without a document, idle
    // gives the empty page and loading the loading page, whatever the text and the list switch
    // say. A scan gives the map. After that a search text wins over the list, and the list over
    // the map. Loading with a document present keeps showing that document.
    struct Case {
        bool document;
        A activity;
        const char* text;
        bool list;
        M area;
    } cases[] = {
        {false, A::idle, "x", true, M::empty},
        {false, A::loading, "x", true, M::loading},
        {false, A::scanning, "", false, M::map},
        {true, A::scanning, "report", true, M::map},  // a scan always shows the map
        {false, A::analyzing, "", true, M::list},
        {false, A::analyzing, "a", false, M::searchResults},
        {true, A::analyzing, "", false, M::map},
        {true, A::idle, "  \t ", true, M::list},         // only spaces and tabs: no search
        {true, A::idle, "\n", false, M::searchResults},  // a line break is text here
        {true, A::idle, " pip ", false, M::searchResults},
        {true, A::loading, "", false, M::map},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mapPageArea(c.document, c.activity, c.text, c.list), c.area)
            << c.document << " " << static_cast<int>(c.activity) << " '" << c.text << "' " << c.list;
}

TEST(MapPage, AccessBannerWordsAndButtons) {
    using F = FullDiskAccessStatus;
    // In the expected states the first flag goes with denied access and the second with a problem
    // count above zero. With denied access and no problems there is still a banner, but granted or
    // unknown access needs at least one problem to get one.
    struct Case {
        F access;
        std::int64_t problems;
        std::optional<AccessBannerState> banner;
    } cases[] = {
        {F::granted, 0, std::nullopt},
        {F::unknown, 0, std::nullopt},
        {F::denied, 0,
         AccessBannerState{"Full Disk Access is off, so scans skip the folders the system protects.", true, false}},
        {F::denied, 1, AccessBannerState{"Full Disk Access is off, so 1 folder couldn\u2019t be read.", true, true}},
        {F::granted, 1, AccessBannerState{"1 folder couldn\u2019t be read.", false, true}},
        {F::unknown, 3, AccessBannerState{"3 folders couldn\u2019t be read.", false, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(accessBanner(true, Activity::idle, c.access, c.problems), c.banner)
            << static_cast<int>(c.access) << " " << c.problems;
    // Only with a document and while idle.
    EXPECT_FALSE(accessBanner(false, Activity::idle, F::denied, 3));
    // The access is denied and there are three problems, so nothing but the activity can be
    // holding the banner back.
    for (auto busy : {Activity::loading, Activity::scanning, Activity::analyzing})
        EXPECT_FALSE(accessBanner(true, busy, F::denied, 3));
}

TEST(MapPage, ScanProgressNeverFillsTheBarAndNeedsAnExpectation) {
    using I = ScanProgressState::Indicator;
    // One entry and 2,000 bytes are the progress behind every row; the rows differ in what was
    // expected and in whether progress has arrived.
    scanner::ScanProgress progress;
    progress.entriesFound = 1;
    progress.allocatedBytesFound = 2'000;
    // Builds a live scan whose progress may be missing, the state between the start of a scan and
    // its first report.
    auto live = [&](std::optional<std::int64_t> expected, bool withProgress) {
        LiveScan scan;
        scan.path = "/";
        scan.expectedBytes = expected;
        if (withProgress) scan.progress = progress;
        return std::optional<LiveScan>(scan);
    };
    // The fraction is bytes found over bytes expected: 2,000 of 4,000 is 0.5, while 2,000 of 1,000
    // would be 2 and is held at 0.99. A missing, zero or negative expectation cannot be divided by
    // and gives the indeterminate bar, as does missing progress.
    struct Case {
        std::optional<std::int64_t> expected;
        bool withProgress;
        I indicator;
        double fraction;
    } cases[] = {
        {std::nullopt, true, I::indeterminate, 0},
        {0, true, I::indeterminate, 0},
        {-5, true, I::indeterminate, 0},
        {4'000, false, I::indeterminate, 0},
        {4'000, true, I::bar, 0.5},
        {1'000, true, I::bar, 0.99},  // overrun stops short
    };
    for (const auto& c : cases) {
        const auto state = scanProgress(Activity::scanning, live(c.expected, c.withProgress));
        EXPECT_EQ(state.indicator, c.indicator) << c.expected.value_or(-99);
        EXPECT_DOUBLE_EQ(state.fraction, c.fraction);
        EXPECT_TRUE(state.showsStop);
        // The line with the count depends on progress alone, so it is there even when no size was
        // expected.
        EXPECT_EQ(state.countLine.has_value(), c.withProgress);
    }
    EXPECT_EQ(*scanProgress(Activity::scanning, live(4'000, true)).countLine,
              "1 item found \u00B7 " + formatBytes(2'000));

    // The same live scan with progress is passed again, so the missing count and stop button come
    // from the activity and not from missing data.
    const auto analysing = scanProgress(Activity::analyzing, live(4'000, true));
    EXPECT_EQ(analysing.caption, "Sorting items into rules\u2026");
    EXPECT_FALSE(analysing.showsStop);
    EXPECT_FALSE(analysing.countLine);
    const auto nothing = scanProgress(Activity::scanning, std::nullopt);
    EXPECT_EQ(nothing.indicator, I::none);
    EXPECT_FALSE(nothing.showsStop);
}

TEST(MapPane, RootTitlesOfTheStartupDiskTheHomeFolderAndAFolderInIt) {
    ModelFixture fixture;
    auto model = fixture.model();
    // The segment is the first entry of the path above the map, and the title is the heading of
    // the page. They part for a folder inside the home, "~/Projects" against "Projects", and for
    // "/" without a volume name, where the segment is "/" and there is no title.
    struct Case {
        const char* root;
        bool meter;
        const char* segment;
        std::optional<std::string> title;
    } cases[] = {
        {"/", true, "Main Disk", "Main Disk"},
        {"/", false, "/", std::nullopt},
        {"/home/bob", true, "~", "~"},
        {"/home/bob/Projects", true, "~/Projects", "Projects"},
        {"/srv/data", false, "/srv/data", "data"},
    };
    std::int64_t revision = 1;
    for (const auto& c : cases) {
        // The meter is set or cleared anew for each row; otherwise the name from one row would
        // still be there for the next.
        model->scan().setMeter(c.meter ? std::optional(meterNamed("Main Disk")) : std::nullopt);
        ModelFixture::install(*model, documentAt(c.root, revision++));
        const auto items = pathItems(model->scan(), model->mapTools());
        // With the focus on the root the path has that one entry. The check stops the test before
        // items[0] is read from an empty list.
        ASSERT_EQ(items.size(), 1u) << c.root;
        EXPECT_EQ(items[0].title, c.segment) << c.root;
        EXPECT_EQ(rootTitle(model->scan()), c.title) << c.root;
        // The root cell names the scanned folder itself ("/" stays "/").
        const auto described =
            cellDescription(model->scan(), model->mapTools(), MapHit{NodeID::root, MapCellKind::root, 4'000, 0, 0, 0});
        // Compares only the text before the first comma, which is the name; the size follows it.
        // The expected name is not c.segment, because with a meter the segment for "/" is "Main
        // Disk" while the cell still says "/".
        EXPECT_EQ(described.substr(0, described.find(',')),
                  std::string(c.root) == "/" ? "/" : abbreviatedRoot(*model->scan().document()));
    }
    // While scanning the title is the volume's, and without a document too.
    model->scan().setMeter(meterNamed("Main Disk"));
    model->scan().setActivity(Activity::scanning);
    EXPECT_EQ(rootTitle(model->scan()), "Main Disk");
    model->scan().setActivity(Activity::idle);
    // Activity is put back to idle first, so this checks the missing document by itself and not
    // the scan again.
    model->scan().setDocument(nullptr);
    EXPECT_EQ(rootTitle(model->scan()), "Main Disk");
    EXPECT_TRUE(pathItems(model->scan(), model->mapTools()).empty());

    // A deeper focus lists every folder from the root down.
    ModelFixture::install(*model, testing::homeDocument(9));
    // The focus is two levels below the root, so the path has three entries, the root shortened to
    // "~" and the others by name alone.
    model->mapTools().focusFolder(nodeAt(*model, "proj/node_modules"));
    std::vector<std::string> titles;
    for (const auto& item : pathItems(model->scan(), model->mapTools())) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"~", "proj", "node_modules"}));

    // The live title names the volume for "/".
    LiveScan live;
    live.path = "/";
    model->scan().setLive(live);
    EXPECT_EQ(liveTitle(model->scan()), "Main Disk");
    live.path = "/home/bob";
    // The changed path has to be set again, since the model was given the earlier state. The live
    // title spells the home out in full, unlike the path entries, which shorten it to "~".
    model->scan().setLive(live);
    EXPECT_EQ(liveTitle(model->scan()), "/home/bob");
    model->scan().setLive(std::nullopt);
    EXPECT_EQ(liveTitle(model->scan()), "");
}

TEST(MapPane, CellDescriptionStepByStep) {
    ModelFixture fixture;
    auto model = fixture.model();
    const auto size = formatBytes(12'000);
    // Every hit carries 12,000 as its size, whatever the node holds in the tree, so the expected
    // texts show that the description takes the size from the hit.
    auto hit = [](NodeID node, MapCellKind kind, std::int64_t hidden = 0, std::uint8_t key = 0) {
        return MapHit{node, kind, 12'000, hidden, key, 1};
    };
    // Without a document: the size, or "Smaller items, " and the size.
    EXPECT_EQ(cellDescription(model->scan(), model->mapTools(), hit(NodeID{3}, MapCellKind::file)), size);
    EXPECT_EQ(cellDescription(model->scan(), model->mapTools(), hit(NodeID{3}, MapCellKind::smallerItems, 4)),
              "Smaller items, " + size);

    ModelFixture::install(*model, testing::homeDocument(1));
    const auto documents = nodeAt(*model, "Documents");
    const auto report = nodeAt(*model, "Documents/report.pdf");
    // These ids are looked up while the document is installed and idle, and serve for the rest of
    // the test because no other document replaces it.
    const auto pip = nodeAt(*model, ".cache/pip");
    // A node outside the tree, and any node while scanning: the size alone.
    EXPECT_EQ(cellDescription(model->scan(), model->mapTools(), hit(NodeID{100'000}, MapCellKind::file)), size);
    // The node exists this time, so it is the running scan that reduces the text to the size.
    model->scan().setActivity(Activity::scanning);
    EXPECT_EQ(cellDescription(model->scan(), model->mapTools(), hit(report, MapCellKind::file)), size);
    model->scan().setActivity(Activity::idle);

    // Smaller items agree with their count.
    EXPECT_EQ(cellDescription(model->scan(), model->mapTools(), hit(documents, MapCellKind::smallerItems, 12)),
              "12 smaller items in Documents, " + size);
    EXPECT_EQ(cellDescription(model->scan(), model->mapTools(), hit(documents, MapCellKind::smallerItems, 1)),
              "1 smaller item in Documents, " + size);
    // A matched item: its rule and safety, whatever the colour key.
    const auto pipText = cellDescription(model->scan(), model->mapTools(), hit(pip, MapCellKind::closedFolder, 0, 3));
    // The first line ends at the line break and is compared exactly. The second holds the
    // catalog's own words, so only the dot between rule and safety is looked for.
    EXPECT_EQ(pipText.substr(0, pipText.find('\n')), "pip, " + size);
    EXPECT_NE(pipText.find(" \u00B7 "), std::string::npos) << pipText;
    // An unmatched file: the legend title of its key; key 0: the first line alone.
    const auto document = static_cast<std::uint8_t>(FileKind::document);
    EXPECT_EQ(cellDescription(model->scan(), model->mapTools(), hit(report, MapCellKind::file, 0, document)),
              "report.pdf, " + size + "\n" + std::string(title(FileKind::document)));
    EXPECT_EQ(cellDescription(model->scan(), model->mapTools(), hit(report, MapCellKind::file, 0, 0)),
              "report.pdf, " + size);
    // A key that no legend entry has: the first line alone.
    EXPECT_EQ(cellDescription(model->scan(), model->mapTools(), hit(report, MapCellKind::file, 0, 200)),
              "report.pdf, " + size);
    // A name that is not UTF-8 is shown repaired.
    const auto cafe = nodeAt(*model, "Documents/caf\xE9.txt");
    EXPECT_EQ(cellDescription(model->scan(), model->mapTools(), hit(cafe, MapCellKind::file)),
              "caf\uFFFD.txt, " + size);
}

TEST(MapPane, LegendKeepsThePreviousLayoutsKeysAndGrowthWithoutClassesShowsKinds) {
    ModelFixture fixture;
    auto model = fixture.model();
    // Plays the part of the keys that the last layout reported. It stays the same through the test
    // while the colouring changes.
    const std::set<std::uint8_t> kindKeys{static_cast<std::uint8_t>(FileKind::document), 0};
    EXPECT_TRUE(
        mapLegend(model->scan(), model->mapTools(), MapPaletteStyle::standard, kindKeys).empty());  // no document
    ModelFixture::install(*model, testing::homeDocument(1));
    // Reduces the entries to their keys as plain numbers in the order shown, so that both the
    // selection and the order are compared.
    auto keysOf = [](const std::vector<MapLegendEntry>& entries) {
        std::vector<int> keys;
        for (const auto& entry : entries) keys.push_back(entry.key);
        return keys;
    };
    EXPECT_EQ(keysOf(mapLegend(model->scan(), model->mapTools(), MapPaletteStyle::standard, kindKeys)),
              (std::vector<int>{0, static_cast<int>(FileKind::document)}));
    // A new colouring filters its own entries by the keys the last layout reported.
    model->mapTools().setMapColoring(MapColoring::safety);
    // The set still holds the kind keys, and the number of FileKind::document is 4. Read as safety
    // keys, 0 and 4 pick two entries of the safety legend, although no layout with that colouring
    // has reported yet.
    EXPECT_EQ(keysOf(mapLegend(model->scan(), model->mapTools(), MapPaletteStyle::standard, kindKeys)),
              (std::vector<int>{0, 4}));
    // Growth before its classes exist: the kinds, as the map's input.
    model->mapTools().setMapColoring(MapColoring::growth);
    // The chosen colouring stays growth while the shown one falls back to kinds, so the legend
    // must ask for the shown one to match the map.
    EXPECT_EQ(shownColoring(model->scan(), model->mapTools()), MapColoring::kind);
    EXPECT_EQ(keysOf(mapLegend(model->scan(), model->mapTools(), MapPaletteStyle::standard, kindKeys)),
              (std::vector<int>{0, static_cast<int>(FileKind::document)}));
    // Nothing while scanning.
    model->scan().setActivity(Activity::scanning);
    EXPECT_TRUE(mapLegend(model->scan(), model->mapTools(), MapPaletteStyle::standard, kindKeys).empty());
}

TEST(HighlightSection, ThreeWordingsFollowTheSizeMode) {
    HighlightOption option;
    option.id = HighlightID::group("caches");
    option.items = {1, 2, 3};
    // The first figure is the allocated size and the second the logical one. Allocated, 8,000 of
    // 8,000 are safe, which gives "all of it"; logical, 3,000 of 8,000, which gives "of which".
    option.sizes = node_model::NodeSizes{8'000, 8'000, 0};
    option.safeSizes = node_model::NodeSizes{8'000, 3'000, 0};
    const auto start = "Light up 3 items on the map, ";
    EXPECT_EQ(highlightHelpText(option, SizeMode::allocated),
              start + formatBytes(8'000) + ", all of it safe to remove.");
    EXPECT_EQ(highlightHelpText(option, SizeMode::logical),
              start + formatBytes(8'000) + ", of which " + formatBytes(3'000) + " is safe to remove.");
    option.items = {1};
    // The safe allocated size is now 0, and that alone decides the wording in this mode: the 3,000
    // safe logical bytes are not mentioned.
    option.safeSizes = node_model::NodeSizes{0, 3'000, 0};
    EXPECT_EQ(highlightHelpText(option, SizeMode::allocated),
              "Light up 1 item on the map, " + formatBytes(8'000) + ". None of it is pre-selected as safe.");
}

TEST(HighlightSection, RowsShowSafeSizeForSafeToRemoveAndAPageForGroupsThatHaveOne) {
    ModelFixture fixture;
    // The environment is changed before the model is made from it, which is why the model is
    // constructed here and not taken from fixture.model().
    auto environment = fixture.environment();
    // The hub pages are offered only where something builds them.
    environment.hubs.buildHubPages = [](FeatureServices&, HubBuildInputs, std::function<void(HubPages)>) {};
    auto model = std::make_unique<AppModel>(SnapshotStore{fixture.folder.path() + "/Scans"}, fixture.defaults(),
                                            std::nullopt, environment);
    ModelFixture::install(*model, testing::homeDocument(1, testing::unofferedEntries()));
    EXPECT_TRUE(
        highlightRows(model->scan(), model->mapTools(), offeredPages(*model)).empty());  // options not built yet
    // Runs the queued work that makes the options. The check above expects no rows precisely
    // because this has not happened yet.
    fixture.runAll();
    // The lookup is set through a free function and is not part of this model, so it lasts until
    // it is set again, as happens below.
    setPageViewLookup([](SidebarItem) { return true; });  // every page offered
    const auto rows = highlightRows(model->scan(), model->mapTools(), offeredPages(*model));
    // The fixture's sizes: the pip and npm caches 30 and 20 MB, the project's node_modules 50 MB,
    // all safe; the node_modules in OneDrive 10 MB and Ollama's models 40 MB, neither safe. The
    // safe row shows what is safe; the others all they hold, largest group first.
    const auto mb = [](std::int64_t megabytes) { return formatBytes(megabytes * 1'000'000); };
    // Each row as "title | size | help | link".
    std::vector<std::string> shown;
    for (const auto& row : rows)
        shown.push_back(row.title + " | " + row.size + " | " + row.help + " | " + row.openTitle);
    // The safe row adds 30, 20 and 50 to 100. The two rows about projects hold 50 and 10, so they
    // show 60 with 50 of it safe. The package caches make 50 and the models 40. The first two rows
    // have fixed places, and the groups after them run 60, 50, 40.
    const std::vector<std::string> expected = {
        "Safe to Remove | " + mb(100) + " | Light up 3 items on the map, " + mb(100) + ", all of it safe to remove. | ",
        "Old Projects' Build Files | " + mb(60) + " | Light up 2 items on the map, " + mb(60) + ", of which " + mb(50) +
            " is safe to remove. | ",
        "Project Dependencies | " + mb(60) + " | Light up 2 items on the map, " + mb(60) + ", of which " + mb(50) +
            " is safe to remove. | Open Project Build Folders",
        "Package Manager Caches | " + mb(50) + " | Light up 2 items on the map, " + mb(50) +
            ", all of it safe to remove. | Open Caches & Toolchains",
        "Local AI Models | " + mb(40) + " | Light up 1 item on the map, " + mb(40) +
            ". None of it is pre-selected as safe. | Open AI Models",
    };
    EXPECT_EQ(shown, expected);
    // A page and the text of its link come together or not at all; a row must not offer a link
    // that leads nowhere.
    for (const auto& row : rows) EXPECT_EQ(row.page.has_value(), !row.openTitle.empty()) << row.title;
    // Without the pages' views no row leads to a page.
    setPageViewLookup({});
    for (const auto& row : highlightRows(model->scan(), model->mapTools(), offeredPages(*model)))
        EXPECT_FALSE(row.page) << row.title;
    // The row's id is what the tools toggle. The rows are asked for again afterwards, because
    // those made earlier are copies with the old state.
    model->mapTools().toggleHighlight(rows.front().id);
    EXPECT_TRUE(highlightRows(model->scan(), model->mapTools(), offeredPages(*model)).front().isOn);
    model->scan().setActivity(Activity::scanning);
    EXPECT_TRUE(highlightRows(model->scan(), model->mapTools(), offeredPages(*model)).empty());
}

TEST(MapPageBars, BarsAndTheirReviewsWhileAReviewIsOpen) {
    ModelFixture fixture;
    auto model = fixture.model();
    // A model without a document has neither bar, the same answer as the default value.
    EXPECT_EQ(mapPageBars(model->scan(), model->mapTools()), MapPageBars{});
    ModelFixture::install(*model, testing::homeDocument(1));
    // The options must exist before the safe ones can be lit, and the lighting is itself queued,
    // so the tasks are run once before and once after that call.
    fixture.runAll();
    model->mapTools().highlightSafeToRemove();
    fixture.runAll();
    const auto pip = nodeAt(*model, ".cache/pip");
    model->mapTools().toggleTrayItem(pip);
    EXPECT_EQ(mapPageBars(model->scan(), model->mapTools()), (MapPageBars{true, true}));

    const auto lit = highlightBar(model->mapTools());
    EXPECT_TRUE(lit.reviewEnabled);
    // Only the wording around the figures is checked, so the test does not depend on the fixture's
    // sizes.
    EXPECT_NE(lit.summary.find(" lit up \u00B7 "), std::string::npos);
    const auto tray = trayBar(model->scan(), model->mapTools());
    EXPECT_EQ(tray.items.size(), 1u);
    EXPECT_TRUE(tray.reviewEnabled);

    // A review open: both review buttons off and their actions do nothing.
    model->cleanup().setReview(CleanupReview{});
    EXPECT_FALSE(highlightBar(model->mapTools()).reviewEnabled);
    EXPECT_FALSE(trayBar(model->scan(), model->mapTools()).reviewEnabled);
    reviewHighlightedSafeItems(model->mapTools());
    reviewTray(model->scan(), model->mapTools());
    fixture.runAll();
    // The review must still be there before it is looked into below.
    ASSERT_TRUE(model->cleanup().review());
    EXPECT_TRUE(model->cleanup().review()->id.empty());  // still the open one
    EXPECT_TRUE(model->cleanup().review()->plan.steps.empty());
    // With the review closed, the same call that did nothing above now opens one with the tray's
    // items. This shows that the open review was what held it back.
    model->cleanup().setReview(std::nullopt);
    reviewTray(model->scan(), model->mapTools());
    fixture.runAll();
    EXPECT_EQ(testing::reviewedItems(*model), tray.items);
    model->cleanup().setReview(std::nullopt);

    // While scanning there are no bars.
    model->scan().setActivity(Activity::scanning);
    // The tray and the highlights are still filled, so it is the activity that hides both bars.
    EXPECT_EQ(mapPageBars(model->scan(), model->mapTools()), MapPageBars{});
    // Without lit items the highlight bar says none is safe and cannot review.
    model->scan().setActivity(Activity::idle);
    // The activity returns to idle first; clearing the highlights is then the only difference from
    // the enabled bar seen at the start.
    model->mapTools().clearHighlights();
    fixture.runAll();
    EXPECT_EQ(highlightBar(model->mapTools()).safeLine, "None of it is pre-selected as safe.");
    EXPECT_FALSE(highlightBar(model->mapTools()).reviewEnabled);
}

TEST(MapPageBars, TheTrayTakesOnlyWhatTheRulesRemove) {
    ModelFixture fixture;
    auto model = fixture.model();
    ModelFixture::install(*model, testing::homeDocument(1, testing::unofferedEntries()));
    const auto& document = *model->scan().document();
    // Turns a path into its item index. The lookup with at() throws if the node is not itself an
    // item, so it is used only for paths that are.
    const auto itemAt = [&](const char* path) { return document.index.itemByNode.at(nodeAt(*model, path)); };
    // Explained but removed by hand, a removable kind in a place never removed, what no rule
    // explains and a file inside an item: the tray refuses each.
    for (const char* path :
         {".ollama/models", "OneDrive/site/node_modules", "Documents", "Documents/report.pdf", ".cache/pip/http/a"}) {
        // Checked after every path, so a refusal cannot be hidden by a later toggle that takes
        // something out again.
        model->mapTools().toggleTrayItem(nodeAt(*model, path));
        EXPECT_TRUE(model->mapTools().state().trayPaths.empty()) << path;
    }
    // The first two are items of the catalog, held back by their rule and by the place.
    for (const char* path : {".ollama/models", "OneDrive/site/node_modules"})
        EXPECT_FALSE(document.analysis.items()[static_cast<std::size_t>(itemAt(path))].isRemovable) << path;
    // Nothing was accepted, so the tray is empty and no bar appears, although a document is
    // installed and the model is idle.
    EXPECT_EQ(mapPageBars(model->scan(), model->mapTools()), MapPageBars{});

    model->mapTools().toggleTrayItem(nodeAt(*model, "proj/node_modules"));
    model->mapTools().toggleTrayItem(nodeAt(*model, ".cache/pip"));
    // The tray keeps the order of adding, not the order of size or path, so the two indexes are
    // listed as they were toggled.
    const std::vector<std::int64_t> items = {itemAt("proj/node_modules"), itemAt(".cache/pip")};  // as added
    EXPECT_EQ(model->mapTools().trayItems(), items);
    const auto tray = trayBar(model->scan(), model->mapTools());
    const auto& tree = document.scan.tree;
    // Takes the expected size from the tree instead of repeating the tray's own sum. The folders
    // hold about 50 MB and 30 MB, so the lower bound of 80,000,000 makes sure the figure is not a
    // trivial one.
    const auto size = tree.sizes(nodeAt(*model, "proj/node_modules")).allocated +
                      tree.sizes(nodeAt(*model, ".cache/pip")).allocated;  // the two folders as scanned
    EXPECT_GE(size, 80'000'000);
    EXPECT_EQ(tray.size, size);
    EXPECT_EQ(tray.line, "Cleanup tray: 2 items \u00B7 " + formatBytes(size));
    reviewTray(model->scan(), model->mapTools());
    fixture.runAll();
    auto reviewed = testing::reviewedItems(*model);
    // The review may list the items in another order than the tray, so sorted lists are compared.
    // The expected one is a copy, which leaves items in the order of adding.
    std::sort(reviewed.begin(), reviewed.end());
    auto expected = items;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(reviewed, expected);
    model->cleanup().setReview(std::nullopt);

    // A tray path kept from before that the rules do not remove leaves the tray when the tools are
    // rebuilt; the others stay.
    model->mapTools().mutateState([](MapToolsState& state) { state.trayPaths.push_back("/home/bob/.ollama/models"); });
    // The rebuild is what checks the stored paths against the rules. It also has to keep the order
    // of the paths that stay.
    model->mapTools().rebuildMapTools();
    fixture.runAll();
    EXPECT_EQ(model->mapTools().state().trayPaths,
              (std::vector<std::string>{"/home/bob/proj/node_modules", "/home/bob/.cache/pip"}));
}

TEST(FileOutline, ExplanationsSharesAndColumnFits) {
    ModelFixture fixture;
    auto model = fixture.model();
    ModelFixture::install(*model, testing::homeDocument(1));
    const auto& document = *model->scan().document();
    const auto pip = nodeAt(*model, ".cache/pip");
    const auto inside = nodeAt(*model, ".cache/pip/http/a");
    const auto report = nodeAt(*model, "Documents/report.pdf");
    // The item itself shows its rule and safety, joined by a dot, with emphasis. A file inside it
    // shows just the part before the dot, without emphasis, so the covered text can be derived
    // from the item's.
    const auto itemTitle = outlineExplanation(document, pip);
    EXPECT_TRUE(itemTitle.emphasised);
    EXPECT_NE(itemTitle.text.find(" \u00B7 "), std::string::npos);
    const auto covered = outlineExplanation(document, inside);
    EXPECT_FALSE(covered.emphasised);
    EXPECT_EQ(covered.text, itemTitle.text.substr(0, itemTitle.text.find(" \u00B7 ")));
    EXPECT_EQ(outlineExplanation(document, report), OutlineExplanation{});
    // An id beyond the tree gives the same empty explanation as a file without a rule, so a row
    // that has lost its node is harmless to ask about.
    EXPECT_EQ(outlineExplanation(document, NodeID{999'999}), OutlineExplanation{});

    const auto& tree = document.scan.tree;
    // The root has no parent, so its share is 0. A parent of size 0 gives 0 as well, where a plain
    // division would be 0 by 0.
    EXPECT_DOUBLE_EQ(shareOfParent(tree, NodeID::root, SizeMode::allocated), 0);
    EXPECT_DOUBLE_EQ(shareOfParent(tree, inside, SizeMode::allocated), 1);  // the only file of its folder
    EXPECT_DOUBLE_EQ(shareOfParent(tree, inside, SizeMode::freeable), 0);   // a parent of size 0

    // From 600 the two fixed columns of 72 and 40, four gaps of 8 and another 4 are taken off, and
    // the 452 that remain are shared out as 280 and 172. In the second call 170 remain, yet the
    // columns come to 110 and 70, so the result may be wider than the room left. A width of 0
    // gives no fit at all.
    EXPECT_EQ(fitOutlineColumns(600, 72, 40, 8, 4), (OutlineColumnFit{280, 172}));
    EXPECT_EQ(fitOutlineColumns(170 + 112 + 32 + 4, 72, 40, 8, 4), (OutlineColumnFit{110, 70}));
    EXPECT_EQ(fitOutlineColumns(0, 72, 40, 8, 4), std::nullopt);
}

TEST(SearchResults, MenuAndPrimaryActionByKind) {
    ModelFixture fixture;
    auto model = fixture.model();
    ModelFixture::install(*model, testing::homeDocument(1));
    const auto folder = nodeAt(*model, "Documents");
    // A folder can be opened on the map and so gets "Show in Map"; a file does not. The "-"
    // entries are separators, which titles() lists with the rest.
    const auto file = nodeAt(*model, "Documents/report.pdf");
    EXPECT_EQ(searchResultMenu(model->scan(), model->mapTools(), *model, *model, folder).titles(),
              (std::vector<std::string>{"Show in Files", "Preview", "Show in Map", "-", "Copy Path"}));
    EXPECT_EQ(searchResultMenu(model->scan(), model->mapTools(), *model, *model, file).titles(),
              (std::vector<std::string>{"Show in Files", "Preview", "-", "Copy Path"}));
    EXPECT_TRUE(searchResultMenu(model->scan(), model->mapTools(), *model, *model, NodeID{999'999}).rows.empty());

    // Opening a folder moves the map's focus to it and selects it, whereas opening a file asks for
    // a preview.
    openSearchResult(model->scan(), model->mapTools(), folder);
    EXPECT_EQ(model->mapTools().mapFocus(), folder);
    EXPECT_EQ(model->mapTools().selection(), folder);
    openSearchResult(model->scan(), model->mapTools(), file);
    ASSERT_TRUE(model->mapTools().quickLookRequest());

    // A menu made for a replaced document does nothing.
    auto menu = searchResultMenu(model->scan(), model->mapTools(), *model, *model, file);
    ModelFixture::install(*model, testing::homeDocument(2));
    menu.rows.back().run();
    EXPECT_TRUE(fixture.copied.empty());
}

}  // namespace
}  // namespace app
