/*
 * Checks the values a sidebar displays: its location rows, disk gauge, safe-to-remove figure and
 * Trash line. Expected texts are written out or built with formatBytes, so the tests follow that
 * function's wording. The gauge tests run in two stages, from a space report to a SpaceMeter and
 * from there to the strings diskGauge returns, while the safe-to-remove tests feed a scan document
 * to safeToRemoveSize. The tests share only the constant location list, and each can run alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/shell/ModelCommands.h"
#include "app/shell/SidebarRows.h"
#include "app/testing/WindowModelHarness.h"
#include "platform/volumes/VolumeFacts.h"
#include "space-accounting/SpaceReport.h"
#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

using node_model::SizeMode;

// LocationRows looks rows up by position, so the order here matters. The two volumes differ in
// their flag because that flag selects the symbol.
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
    // The path "/home/bob" matches row 1, which becomes the current one and has no help text. Row
    // 0 is not current, so it carries the sentence that offers to scan it.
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
    EXPECT_TRUE(rows[0].enabled);
    // Starts at 1 because row 0, the location being scanned, stays enabled.
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_FALSE(rows[i].enabled) << i;
}

TEST(SidebarRows, ChoosingALocation) {
    testing::WindowModelHarness harness;
    auto model = harness.model();
    // Moves away from the overview first, so that the check below can pass only if chooseLocation
    // switches the section.
    model->setSection(SidebarItem::whatChanged);
    chooseLocation(*model, {ScanLocation::Folder{}, "/elsewhere", "elsewhere"});
    EXPECT_EQ(model->section(), SidebarItem::overview);

    const auto shown = ModelCommands::scanLocations(*model);
    // Stops the test here if the list is too short, since the lines below index its first two
    // entries.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0].path, ModelCommands::scanRoot(*model));
    EXPECT_EQ(shown[0].name, "System Disk");
    EXPECT_EQ(shown[1].path, model->environment().places.context.home());
}

// Covers the inputs where a plain division would mislead: 0 and 0 must give 0 rather than divide
// by zero, and a negative figure must still leave the fraction between 0 and 1. Rounding goes
// upwards, so 1 used of 1000 is 0.1 % and comes out as 0.01, not 0.
TEST(SidebarRows, GaugeEdges) {
    struct Case {
        std::int64_t used;
        std::int64_t available;
        double fraction;
    };
    // As df: used over used + available, rounded up to a whole percent.
    const Case cases[] = {
        {0, 0, 0}, {0, 50, 0}, {75, 25, 0.75}, {-20, 100, 0}, {100, -20, 1}, {1, 999, 0.01}, {38, 62, 0.38},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(usedFraction(c.used, c.available), c.fraction) << c.used << " " << c.available;
    }
    // A meter with no figures still yields readable text: zero sizes and "0%". Only the reserved
    // line is an empty string.
    SpaceMeter empty;
    empty.volumeName = "Disk";
    auto gauge = diskGauge(empty, "en_US");
    EXPECT_EQ(gauge.percentText, "0%");
    EXPECT_EQ(gauge.total, formatBytes(0));
    EXPECT_EQ(gauge.used, gauge.total);
    EXPECT_EQ(gauge.reserved, "");
    EXPECT_EQ(gauge.accessibilityLabel, "Disk used");
}

// Builds a report with the same number in both available fields, so a result cannot depend on
// which of them the meter reads. Passing no value for used stands for a volume that gives no such
// figure.
space_accounting::SpaceReport volumeReport(std::int64_t total, std::int64_t available,
                                           std::optional<std::int64_t> used) {
    space_accounting::SpaceReport report;
    report.volumeName = "Disk";
    report.totalCapacity = total;
    report.availableCapacity = available;
    report.availableForImportantUsage = available;
    report.usedCapacity = used;
    return report;
}

// A volume that keeps 5 % of its blocks back, like ext4 by default: Used and Available are df's,
// the reserved blocks are a line of their own, and the percentage is df's "Use%".
TEST(SidebarRows, TheGaugeShowsUsedAndAvailableAsDfWithTheReservedBlocksApart) {
    struct Case {
        const char* name;
        space_accounting::SpaceReport report;
        std::int64_t used, available, reserved;
        const char* percent;
    };
    // Reserved is what used and available leave of the total: 1000 − 380 − 570 = 50 million. The
    // percentage leaves that part out, so the first case is 380 ÷ 950 = 40 %, not 38 %. Without a
    // used figure, used is total minus available, 1000 − 250 = 750, and nothing counts as
    // reserved. In the last case 950 ÷ 950 gives 100 % although 50 million bytes are still held
    // back.
    const Case cases[] = {
        {"reserved blocks", volumeReport(1'000'000'000, 570'000'000, 380'000'000), 380'000'000, 570'000'000, 50'000'000,
         "40%"},
        {"none reserved", volumeReport(1'000'000'000, 620'000'000, 380'000'000), 380'000'000, 620'000'000, 0, "38%"},
        {"no used figure", volumeReport(1'000'000'000, 250'000'000, std::nullopt), 750'000'000, 250'000'000, 0, "75%"},
        {"full to the reserve", volumeReport(1'000'000'000, 0, 950'000'000), 950'000'000, 0, 50'000'000, "100%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SpaceMeter meter(c.report, nullptr);
        EXPECT_EQ(meter.used, c.used);
        EXPECT_EQ(meter.available, c.available);
        EXPECT_EQ(meter.reservedBySystem, c.reserved);
        const auto gauge = diskGauge(meter, "en_US");
        EXPECT_EQ(gauge.total, formatBytes(1'000'000'000));
        EXPECT_EQ(gauge.used, formatBytes(static_cast<std::uint64_t>(c.used)));
        EXPECT_EQ(gauge.available, formatBytes(static_cast<std::uint64_t>(c.available)));
        // With nothing reserved the text is empty rather than a formatted zero.
        EXPECT_EQ(gauge.reserved, c.reserved > 0 ? formatBytes(static_cast<std::uint64_t>(c.reserved)) : "");
        EXPECT_EQ(gauge.percentText, c.percent);
    }
}

// The figures of a real volume, read once through the platform's reader, come out as df counts
// them: used = blocks − free, available = blocks open to a user, the rest of the free blocks kept
// back, and Use% = used ÷ (used + available) rounded up.
TEST(SidebarRows, TheGaugeOfARealVolumeHasDfsFigures) {
    support::testing::TempFolder folder{"pardle-volume"};
    const auto reading = platform::readCapacity(folder.path());
    ASSERT_TRUE(reading);
    space_accounting::SpaceReportEnvironment environment;
    // Hands back the reading taken above instead of asking the volume again. Free space can change
    // between two reads, and the exact comparisons below would then fail at random.
    environment.resourceValues = [&](const std::string& path) {
        return platform::volumeResourceValues(path, [&](const std::string&) {
            return support::Result<platform::CapacityReading, platform::SystemError>(*reading);
        });
    };
    // A fixed type keeps the result independent of the file system that happens to hold the
    // temporary folder.
    environment.fileSystemType = [](const std::string&) { return std::string("ext4"); };
    const auto report = space_accounting::SpaceReport::load(folder.path(), environment);
    ASSERT_TRUE(report) << space_accounting::describe(report.error());
    const SpaceMeter meter(*report, nullptr);

    const auto unit = static_cast<std::int64_t>(reading->fragmentSize);
    const auto dfUsed = static_cast<std::int64_t>(reading->blocks - reading->blocksFree) * unit;
    const auto dfAvailable = static_cast<std::int64_t>(reading->blocksAvailable) * unit;
    const auto kept = static_cast<std::int64_t>(reading->blocksFree - reading->blocksAvailable) * unit;
    EXPECT_EQ(meter.capacity, static_cast<std::int64_t>(reading->blocks) * unit);
    EXPECT_EQ(meter.used, dfUsed);
    EXPECT_EQ(meter.available, dfAvailable);
    EXPECT_EQ(meter.reservedBySystem, kept);
    const std::uint64_t whole = reading->blocks - reading->blocksFree + reading->blocksAvailable;
    // Adding whole − 1 before the integer division rounds up: 1 used block of 3 gives (100 + 2) ÷
    // 3 = 34. A volume without blocks gives 0 instead of dividing by zero.
    const std::uint64_t percent = whole == 0 ? 0 : ((reading->blocks - reading->blocksFree) * 100 + whole - 1) / whole;
    EXPECT_EQ(diskGauge(meter, "en_US").percentText, std::to_string(percent) + "%");
}

TEST(SidebarRows, SafeToRemove) {
    const auto document = testing::WindowModelHarness::document();
    const auto size = safeToRemoveSize(Activity::idle, document.get(), SizeMode::allocated);
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, document->analysis.tiers().preselected.allocated);
    EXPECT_EQ(safeToRemoveTitle(4096), formatBytes(4096) + " safe to remove");
    // A figure needs both an idle activity and a document; lacking either, there is no value at
    // all, which is different from a size of 0.
    EXPECT_FALSE(safeToRemoveSize(Activity::scanning, document.get(), SizeMode::allocated));
    EXPECT_FALSE(safeToRemoveSize(Activity::idle, nullptr, SizeMode::allocated));
    // Nothing pre-selected in a size mode: no button there.
    EXPECT_FALSE(safeToRemoveSize(Activity::idle, document.get(), SizeMode::freeable));
}

TEST(SidebarRows, SafeToRemoveCountsACommandOnlyWhereThisUserCanRunIt) {
    // Packages a tool cleans in a cache folder of root's, and a file moved to the Trash beside them.
    support::testing::TempFolder top("sidebar-safe");
    // Lets other users enter and list the folder without writing to it, so the second run of
    // figure, under another user, can still reach the files.
    ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
    const std::string root = top.path();
    std::filesystem::create_directories(root + "/archives");
    for (const char* name : {"archives/a.deb", "archives/old.log"}) std::ofstream(root + "/" + name) << "x";
    auto packages = rules::testing::makeRule("packages", {root + "/archives/*.deb"}, rules::Rule::Safety::safe,
                                             rules::RuleRemoval::Method::command);
    packages.removal.argv = std::vector<std::string>{"pkg", "clean"};
    const auto logs = rules::testing::makeRule("logs", {root + "/archives/*.log"});
    const auto matcher = rules::testing::makeMatcher({packages, logs}, rules::PathContext("/", "/nonexistent-home"));
    // Builds a new document on each call, so whatever depends on the current user is worked out
    // again for whoever is calling. The sizes come from the tree made here, 1000 and 7, not from
    // the one-byte files on disk.
    auto figure = [&] {
        node_model::DiskScan scan{rules::testing::buildTree(root, {rules::testing::file("archives/a.deb", 1000),
                                                                   rules::testing::file("archives/old.log", 7)}),
                                  {}};
        scan.info.rootPath = root;
        const auto document = ScanDocument::make(std::move(scan), matcher, 1, support::Date{});
        return safeToRemoveSize(Activity::idle, &document, SizeMode::allocated).value_or(0);
    };
    EXPECT_EQ(figure(), 1007u);
    // The first call counts both files, 1000 + 7 = 1007. As nobody the package command drops out
    // and only the 7 of the log remains; the comparison is passed back as an exit code, 0 for a
    // match.
    EXPECT_EQ(support::testing::exitCodeAsNobody([&] { return figure() == 7 ? 0 : 1; }), 0);
}

TEST(SidebarRows, TrashLines) {
    const auto summary = [](std::int64_t items, std::vector<std::string> unreadable) {
        TrashSummary trash;
        trash.summary.itemCount = items;
        // Allocated and logical sizes differ on purpose, so a line that used the wrong size mode
        // would show the wrong number.
        trash.summary.sizes = {2048, 1000, 0};
        trash.summary.unreadableFolders = std::move(unreadable);
        return std::optional<TrashSummary>(trash);
    };
    // No summary yet gives an empty text, unlike a summary with zero items, which reads "Empty".
    EXPECT_EQ(trashSummaryText(std::nullopt, SizeMode::allocated), "");
    EXPECT_EQ(trashSymbol(std::nullopt), "trash");
    EXPECT_EQ(trashSummaryText(summary(1, {}), SizeMode::allocated), "1 item \u00b7 " + formatBytes(2048));
    EXPECT_EQ(trashSummaryText(summary(3, {"/x"}), SizeMode::logical), "3 items \u00b7 " + formatBytes(1000));
    EXPECT_EQ(trashSymbol(summary(1, {})), "trash.fill");
    // Unreadable folders change the text only when no items were counted; with 3 items and one
    // such folder, the count and size are still shown.
    EXPECT_EQ(trashSummaryText(summary(0, {"/media/x/.Trash-0"}), SizeMode::allocated), "Needs permission to read");
    EXPECT_EQ(trashSummaryText(summary(0, {}), SizeMode::allocated), "Empty");
    EXPECT_EQ(trashSymbol(summary(0, {})), "trash");
    EXPECT_EQ(emptyTrashTitle(true), "Emptying\u2026");
    EXPECT_EQ(emptyTrashTitle(false), "Empty\u2026");
}

}  // namespace
}  // namespace app
