/*
 * Checks the texts, symbols and enabled states that the sidebar derives from the model's values.
 * Most tests pass plain values to free functions; the one about choosing a location needs a whole
 * model from the harness, and the one about commands needs real files and a second user. Expected
 * sizes go through formatBytes, so the tests pin which number is shown and not how it is written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/model/ModelCommands.h"
#include "app/model/SidebarRows.h"
#include "app/model/tests/WindowModelHarness.h"
#include "support/testing/AsNobody.h"

namespace app {
namespace {

using node_model::SizeMode;

// The tests address these by position, so the order matters. The two volumes differ in their flag,
// which selects between the two drive symbols.
const std::vector<ScanLocation> locations{
    {ScanLocation::StartupDisk{}, "/", "Disk"},
    {ScanLocation::Home{}, "/home/bob", "bob"},
    {ScanLocation::Volume{true}, "/media/bob/USB", "USB"},
    {ScanLocation::Volume{false}, "/mnt/data", "data"},
    {ScanLocation::Folder{}, "/srv/x", "x"},
};

TEST(SidebarRows, LocationRows) {
    auto rows = locationRows(locations, "/home/bob", Activity::idle, true);
    ASSERT_EQ(rows.size(), 5u);
    // The current place has an empty hint, while a place that could be scanned explains that its
    // scan replaces the one shown.
    EXPECT_EQ(rows[1], (LocationRow{locations[1], true, false, true, "", "house"}));
    EXPECT_EQ(rows[0], (LocationRow{locations[0], false, false, true, "Scan Disk. The map shows one scan at a time.",
                                    "internaldrive"}));
    EXPECT_EQ(rows[2].symbol, "externaldrive");
    EXPECT_EQ(rows[3].symbol, "externaldrive.connected.to.line.below");
    EXPECT_EQ(rows[4].symbol, "folder");

    // During a scan the current place shows progress and the others cannot start one.
    rows = locationRows(locations, "/", Activity::scanning, false);
    EXPECT_TRUE(rows[0].isCurrent);
    EXPECT_TRUE(rows[0].isScanning);
    // The current row stays enabled during its own scan; the loop below starts at 1 to leave it
    // out.
    EXPECT_TRUE(rows[0].enabled);
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_FALSE(rows[i].enabled) << i;
}

TEST(SidebarRows, ChoosingALocation) {
    testing::WindowModelHarness harness;
    auto model = harness.model();
    // Starts on another page, so the expectation below proves that choosing a location moves to
    // the map.
    model->setSection(SidebarItem::whatChanged);
    chooseLocation(*model, {ScanLocation::Folder{}, "/elsewhere", "elsewhere"});
    EXPECT_EQ(model->section(), SidebarItem::overview);

    const auto shown = ModelCommands::scanLocations(*model);
    // The assertion stops the test before the two rows are indexed. It sets a lower bound, so
    // further locations are allowed.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0].path, ModelCommands::scanRoot(*model));
    EXPECT_EQ(shown[0].name, "Startup Disk");
    EXPECT_EQ(shown[1].path, model->environment().places.context.home());
}

TEST(SidebarRows, GaugeEdges) {
    struct Case {
        std::int64_t capacity;
        std::int64_t available;
        double fraction;
    };
    // A capacity of 0 gives 0 instead of a division by zero. The rest is used space over capacity,
    // held between 0 and 1: 150 available of 100 would be -0.5 and gives 0, and -20 available
    // would be 1.2 and gives 1.
    const Case cases[] = {
        {0, 0, 0}, {0, 50, 0}, {100, 150, 0}, {100, 25, 0.75}, {100, -20, 1}, {100, 100, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(usedFraction(c.capacity, c.available), c.fraction) << c.capacity << " " << c.available;
    }
    // Fills in the figure for important usage, which is the one the gauge's numbers below come
    // from.
    auto meterOf = [](std::int64_t capacity, std::int64_t available) {
        SpaceMeter meter;
        meter.volumeName = "Disk";
        meter.capacity = capacity;
        meter.availableForImportantUsage = available;
        return meter;
    };
    auto gauge = diskGauge(meterOf(0, 0), "en_US");
    EXPECT_EQ(gauge.percentText, "0%");
    EXPECT_EQ(gauge.total, formatBytes(0));
    EXPECT_EQ(gauge.used, gauge.total);
    EXPECT_EQ(gauge.accessibilityLabel, "Disk used");

    // More available than the capacity would make the used space negative, so it is shown as zero.
    gauge = diskGauge(meterOf(1000000000, 2000000000), "en_US");
    EXPECT_EQ(gauge.used, formatBytes(0));
    EXPECT_EQ(gauge.percentText, "0%");
    // 1,000,000,000 less 250,000,000 leaves 750,000,000 used, which is 75 percent.
    gauge = diskGauge(meterOf(1000000000, 250000000), "en_US");
    EXPECT_EQ(gauge.percentText, "75%");
    EXPECT_EQ(gauge.used, formatBytes(750000000));
    EXPECT_EQ(gauge.available, formatBytes(250000000));
}

TEST(SidebarRows, SafeToRemove) {
    const auto document = testing::WindowModelHarness::document();
    const auto size = safeToRemoveSize(Activity::idle, document.get(), SizeMode::allocated);
    // Must hold before the optional is dereferenced on the next line.
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, document->analysis.tiers().preselected.allocated);
    EXPECT_EQ(safeToRemoveTitle(4096), formatBytes(4096) + " safe to remove");
    // A running scan hides the figure even though a document is at hand, and so does having no
    // document.
    EXPECT_FALSE(safeToRemoveSize(Activity::scanning, document.get(), SizeMode::allocated));
    EXPECT_FALSE(safeToRemoveSize(Activity::idle, nullptr, SizeMode::allocated));
    // Nothing pre-selected in a size mode: no button there.
    EXPECT_FALSE(safeToRemoveSize(Activity::idle, document.get(), SizeMode::freeable));
}

// Both rules match a file, but the one whose removal method is a command counts only for a user
// able to run it. The same figure is therefore computed twice, as the current user and as nobody.
TEST(SidebarRows, SafeToRemoveCountsACommandOnlyWhereThisUserCanRunIt) {
    // Packages a tool cleans in a cache folder of root's, and a file moved to the Trash beside them.
    support::testing::TempFolder top("sidebar-safe");
    // Lets other users enter and read the folder but not write to it, so the second user differs
    // in write access and not in reaching the files.
    ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
    const std::string root = top.path();
    std::filesystem::create_directories(root + "/archives");
    // Each file holds one byte on disk. The sizes that are counted, 1000 and 7, come from the tree
    // built below.
    for (const char* name : {"archives/a.deb", "archives/old.log"}) std::ofstream(root + "/" + name) << "x";
    auto packages = rules::testing::makeRule("packages", {root + "/archives/*.deb"}, rules::Rule::Safety::safe,
                                             rules::RuleRemoval::Method::command);
    packages.removal.argv = std::vector<std::string>{"pkg", "clean"};
    const auto logs = rules::testing::makeRule("logs", {root + "/archives/*.log"});
    const auto matcher = rules::testing::makeMatcher({packages, logs}, rules::PathContext("/", "/nonexistent-home"));
    // Builds the document anew at each call, so whatever depends on the user is worked out again
    // under the second one.
    auto figure = [&] {
        node_model::DiskScan scan{rules::testing::buildTree(root, {rules::testing::file("archives/a.deb", 1000),
                                                                   rules::testing::file("archives/old.log", 7)}),
                                  {}};
        // Ties the made-up tree to the real folder, and must be set before the scan is moved into
        // the document.
        scan.info.rootPath = root;
        const auto document = ScanDocument::make(std::move(scan), matcher, 1, support::Date{});
        // No figure becomes 0, which matches neither expected sum.
        return safeToRemoveSize(Activity::idle, &document, SizeMode::allocated).value_or(0);
    };
    // The current user gets both files: 1000 + 7.
    EXPECT_EQ(figure(), 1007u);
    // The result comes back as an exit code: 0 if nobody's figure is 7, the log file alone, and 1
    // otherwise.
    EXPECT_EQ(support::testing::exitCodeAsNobody([&] { return figure() == 7 ? 0 : 1; }), 0);
}

TEST(SidebarRows, TrashLines) {
    const auto summary = [](std::int64_t items, std::vector<std::string> unreadable) {
        TrashSummary trash;
        trash.summary.itemCount = items;
        // The measures differ on purpose, so a text built from the wrong size mode fails:
        // allocated expects 2048 and logical 1000.
        trash.summary.sizes = {2048, 1000, 0};
        trash.summary.unreadableFolders = std::move(unreadable);
        return std::optional<TrashSummary>(trash);
    };
    // A Trash not yet summarized shows no text at all, unlike one known to hold nothing, which
    // says "Empty".
    EXPECT_EQ(trashSummaryText(std::nullopt, SizeMode::allocated), "");
    EXPECT_EQ(trashSymbol(std::nullopt), "trash");
    EXPECT_EQ(trashSummaryText(summary(1, {}), SizeMode::allocated, "en_US"), "1 item \u00b7 " + formatBytes(2048));
    // Readable items take precedence: the unreadable folder isn't mentioned here, while with no
    // items it decides the text.
    EXPECT_EQ(trashSummaryText(summary(3, {"/x"}), SizeMode::logical, "en_US"), "3 items \u00b7 " + formatBytes(1000));
    EXPECT_EQ(trashSymbol(summary(1, {})), "trash.fill");
    EXPECT_EQ(trashSummaryText(summary(0, {"/media/x/.Trash-0"}), SizeMode::allocated), "Needs permission to read");
    EXPECT_EQ(trashSummaryText(summary(0, {}), SizeMode::allocated), "Empty");
    // The filled symbol needs at least one item.
    EXPECT_EQ(trashSymbol(summary(0, {})), "trash");
    EXPECT_EQ(emptyTrashTitle(true), "Emptying\u2026");
    EXPECT_EQ(emptyTrashTitle(false), "Empty\u2026");
}

}  // namespace
}  // namespace app
