/*
 * Checks how a space report, with or without a disk scan, is divided into parts, and how the
 * result is written as JSON and as text. The helpers build reports and scans in memory with small
 * round numbers, so expected values can be worked out by hand. A report with a container is
 * divided by the roles of its volumes; one without is divided by its used and available figures. A
 * scan adds only the coverage, which compares what it found with the space in use.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "space-accounting/SpaceBreakdown.h"
#include "space-accounting/SpaceText.h"

namespace {

using namespace space_accounting;
using node_model::DiskScan;
using node_model::NodeID;
using node_model::ScanIssue;
using Kind = SpaceBreakdown::PartKind;
using Part = SpaceBreakdown::Part;
namespace json = support::json;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// Roles are passed as raw text, so a test can also give spellings that match no known role.
APFSVolume breakdownVolume(std::string name, std::vector<std::string> roles, std::int64_t inUse) {
    APFSVolume v{"disk3s" + name, name, {}, inUse};
    for (auto& role : roles) v.roles.push_back(APFSVolume::Role{role});
    return v;
}

// Both availability figures are set to the container's free space, so nothing counts as purgeable
// unless a test changes one of them.
SpaceReport containerReport(APFSContainer container) {
    SpaceReport report;
    report.path = "/";
    report.volumeName = "Macintosh HD";
    report.fileSystemType = "apfs";
    report.totalCapacity = container.capacity;
    report.availableCapacity = container.free;
    report.availableForImportantUsage = container.free;
    // Moved last, because the lines above still read the capacity and the free space from it.
    report.container = std::move(container);
    return report;
}

// Leaves the container and the used figure unset, so the breakdown has to derive the used space as
// total minus available.
SpaceReport plainReport(std::int64_t total, std::int64_t available) {
    SpaceReport report;
    report.path = "/";
    report.volumeName = "data";
    report.fileSystemType = "ext4";
    report.totalCapacity = total;
    report.availableCapacity = available;
    report.availableForImportantUsage = available;
    return report;
}

// The scan consists of a root directory alone, which carries the whole allocated size. The issues
// are all attached to that root, since the coverage tests look only at their reasons.
DiskScan scanOf(std::string root, std::uint64_t allocated, std::vector<ScanIssue::Reason> reasons = {}) {
    DiskScan scan{node_model::NodeTable(root, node_model::NodeKind::directory,
                                        node_model::NodeSizes{allocated, allocated, 0}, 0, false),
                  {}};
    scan.info.rootPath = root;
    for (auto reason : reasons) scan.info.issues.push_back(ScanIssue{NodeID::root, reason, std::nullopt});
    return scan;
}

// The worked example: capacity 500, free 150, six volumes with one role each.
APFSContainer workedExample() {
    // The volumes add up to 322, so the overhead is 500 - 150 - 322 = 28. System, Preboot,
    // Recovery and Update together make the 20 bytes of the macOS part.
    return APFSContainer{"disk3",
                         500,
                         150,
                         {breakdownVolume("Data", {"Data"}, 300), breakdownVolume("System", {"System"}, 12),
                          breakdownVolume("Preboot", {"Preboot"}, 6), breakdownVolume("Recovery", {"Recovery"}, 1),
                          breakdownVolume("VM", {"VM"}, 2), breakdownVolume("Update", {"Update"}, 1)}};
}

// Volumes of the same kind share one part that lists their names, and a kind without volumes gets
// no part. Overhead and free space are listed even at 0. Data wins over other roles on the same
// volume. Overhead is what capacity leaves after free space and volumes, held at 0: 500 - 150 -
// 400 would be -50.
TEST(SpaceBreakdown, ContainerPartsFollowTheRolesOfTheVolumes) {
    const struct {
        const char* label;
        APFSContainer container;
        std::vector<Part> parts;
    } cases[] = {
        {"the worked example",
         workedExample(),
         {{Kind::userData, 300, {"Data"}},
          {Kind::macOS, 20, {"System", "Preboot", "Recovery", "Update"}},
          {Kind::swap, 2, {"VM"}},
          {Kind::fileSystemOverhead, 28, {}},
          {Kind::free, 150, {}}}},
        {"Data and VM on one volume is user data; no roles is another volume",
         APFSContainer{
             "disk3", 500, 150, {breakdownVolume("Both", {"VM", "Data"}, 100), breakdownVolume("Bare", {}, 50)}},
         {{Kind::userData, 100, {"Both"}},
          {Kind::otherVolumes, 50, {"Bare"}},
          {Kind::fileSystemOverhead, 200, {}},
          {Kind::free, 150, {}}}},
        {"volumes reporting more than is used leave an overhead of 0",
         APFSContainer{"disk3", 500, 150, {breakdownVolume("Data", {"Data"}, 400)}},
         {{Kind::userData, 400, {"Data"}}, {Kind::fileSystemOverhead, 0, {}}, {Kind::free, 150, {}}}},
        {"no volumes at all",
         APFSContainer{"disk3", 500, 500, {}},
         {{Kind::fileSystemOverhead, 0, {}}, {Kind::free, 500, {}}}},
        {"roles compare exactly",
         APFSContainer{"disk3", 100, 0, {breakdownVolume("lower", {"data", "system"}, 10)}},
         {{Kind::otherVolumes, 10, {"lower"}}, {Kind::fileSystemOverhead, 90, {}}, {Kind::free, 0, {}}}},
        {"sums saturate instead of overflowing",
         APFSContainer{"disk3",
                       kInt64Max,
                       0,
                       {breakdownVolume("A", {"Data"}, kInt64Max), breakdownVolume("B", {"Data"}, kInt64Max)}},
         {{Kind::userData, kInt64Max, {"A", "B"}}, {Kind::fileSystemOverhead, 0, {}}, {Kind::free, 0, {}}}},
    };
    for (const auto& c : cases) {
        // Without a scan there is no coverage, whatever the container holds.
        const SpaceBreakdown breakdown(containerReport(c.container), nullptr);
        EXPECT_EQ(breakdown.capacity, c.container.capacity) << c.label;
        EXPECT_EQ(breakdown.parts, c.parts) << c.label;
        EXPECT_EQ(breakdown.scanCoverage, std::nullopt) << c.label;
    }
}

TEST(SpaceBreakdown, WithoutAContainerTheVolumeIsUserDataAndFree) {
    // More available than the total would give 1000 - 1200 = -200 used, which is held at 0, while
    // the free part keeps the reported 1200.
    const SpaceBreakdown breakdown(plainReport(1000, 1200), nullptr);
    EXPECT_EQ(breakdown.capacity, 1000);
    EXPECT_EQ(breakdown.parts, (std::vector<Part>{{Kind::userData, 0, {"data"}}, {Kind::free, 1200, {}}}));
    // Asking for a kind that has no part gives 0.
    EXPECT_EQ(breakdown.bytes(Kind::swap), 0);
    EXPECT_EQ(breakdown.bytes(Kind::free), 1200);
    EXPECT_EQ(breakdown.scanCoverage, std::nullopt);

    // The largest value minus the smallest is 2^64 - 1, far outside the signed range, so the
    // subtraction has to be limited.
    const SpaceBreakdown extreme(plainReport(kInt64Max, std::numeric_limits<std::int64_t>::min()), nullptr);
    EXPECT_EQ(extreme.bytes(Kind::userData), kInt64Max);  // saturated, not wrapped
}

// Where the report says how much is used (as df counts it), the blocks the file system keeps back
// are their own part, so that user data is what is really used and the parts add up to the total.
TEST(SpaceBreakdown, BlocksKeptBackForTheSystemAreTheirOwnPart) {
    // Adds the used figure to a plain report, which is what makes a reserved part possible.
    const auto withUsed = [](std::int64_t total, std::int64_t available, std::int64_t used) {
        SpaceReport report = plainReport(total, available);
        report.usedCapacity = used;
        return report;
    };
    // Reserved is total minus used minus available, and the part appears only when that is above
    // 0: 1000 - 200 - 750 leaves 50, but 1000 - 200 - 900 leaves none. The used figure is first
    // brought into the range from 0 to the total, so 5000 counts as 1000 and -5 as 0.
    const struct {
        const char* label;
        SpaceReport report;
        std::vector<Part> parts;
        std::int64_t comparedWith;
    } cases[] = {
        {"an ext4 volume with 5% kept back",
         withUsed(1000, 750, 200),
         {{Kind::userData, 200, {"data"}}, {Kind::reserved, 50, {}}, {Kind::free, 750, {}}},
         200},
        {"nothing kept back", withUsed(1000, 600, 400), {{Kind::userData, 400, {"data"}}, {Kind::free, 600, {}}}, 400},
        {"more available than the rest leaves no reserved part",
         withUsed(1000, 900, 200),
         {{Kind::userData, 200, {"data"}}, {Kind::free, 900, {}}},
         200},
        {"used beyond the total is the total",
         withUsed(1000, 0, 5000),
         {{Kind::userData, 1000, {"data"}}, {Kind::free, 0, {}}},
         1000},
        {"negative used is none",
         withUsed(1000, 100, -5),
         {{Kind::userData, 0, {"data"}}, {Kind::reserved, 900, {}}, {Kind::free, 100, {}}},
         0},
        {"no used figure: total minus available",
         plainReport(1000, 750),
         {{Kind::userData, 250, {"data"}}, {Kind::free, 750, {}}},
         250},
    };
    // Without a container a scan of any folder is compared, so this one gives each row a coverage
    // to check.
    const auto homeScan = scanOf("/home/ada", 90);
    for (const auto& c : cases) {
        const SpaceBreakdown breakdown(c.report, &homeScan);
        EXPECT_EQ(breakdown.parts, c.parts) << c.label;
        // The coverage is compared with the user data alone, so reserved blocks do not count as
        // space the scan missed.
        EXPECT_EQ(breakdown.scanCoverage->comparedWith, c.comparedWith) << c.label;
    }
    // The parts add up to the capacity.
    const SpaceBreakdown breakdown(withUsed(1000, 750, 200), nullptr);
    // The sum is 200 + 50 + 750 = 1000. This does not hold for all inputs: in the row with 900
    // available the parts come to 1100.
    std::int64_t sum = 0;
    for (const auto& part : breakdown.parts) sum += part.bytes;
    EXPECT_EQ(sum, breakdown.capacity);
    const std::string text = spaceSummary(withUsed(1000, 750, 200), breakdown);
    EXPECT_NE(text.find("  used       200 bytes"), std::string::npos) << text;
    // This label fills the 22 characters to which shorter labels are padded, so a single space
    // parts it from the amount.
    EXPECT_NE(text.find("  Reserved by the system 50 bytes\n"), std::string::npos) << text;
    // Amounts of a kilobyte and more in the file style, then exactly.
    const std::int64_t tera = 1'000'000'000'000;
    // The units are decimal: 1250000000 bytes are 1.25 GB.
    const SpaceBreakdown large(withUsed(2 * tera, 1'250'000'000, tera), nullptr);
    const std::string largeText = spaceSummary(withUsed(2 * tera, 1'250'000'000, tera), large);
    EXPECT_NE(largeText.find("  total      2 TB (2000000000000 bytes)\n"), std::string::npos) << largeText;
    EXPECT_NE(largeText.find("  available  1.25 GB (1250000000 bytes)"), std::string::npos) << largeText;
    // A container's breakdown has no reserved part.
    SpaceReport apfs = containerReport(workedExample());
    // The used figure is set on purpose to show that it brings no reserved part once a container
    // is present.
    apfs.usedCapacity = 100;
    EXPECT_EQ(SpaceBreakdown(apfs, nullptr).bytes(Kind::reserved), 0);
}

// Purgeable is the space available for important use minus the space available now, never below 0:
// 100 - 150 gives 0 and 190 - 150 gives 40.
TEST(SpaceBreakdown, PurgeableAndSnapshotCountComeFromTheReport) {
    SpaceReport report = containerReport(workedExample());
    report.availableCapacity = 150;
    report.availableForImportantUsage = 100;
    report.snapshots = {LocalSnapshot{"a", {}, {}}, LocalSnapshot{"com.apple.TimeMachine.x", {}, {}}};
    SpaceBreakdown breakdown(report, nullptr);
    EXPECT_EQ(breakdown.purgeable, 0);
    // Both snapshots count, whether or not the name is one of Time Machine's.
    EXPECT_EQ(breakdown.snapshotCount, 2);
    report.availableForImportantUsage = 190;
    // The breakdown is built anew because the earlier one keeps the figures computed when it was
    // constructed.
    EXPECT_EQ(SpaceBreakdown(report, nullptr).purgeable, 40);
}

// With a container, only a scan of / is compared, against user data plus macOS: 300 + 20 = 320,
// without swap or overhead. Without one, any scanned folder is compared with the user data, here
// 1000 - 600 = 400.
TEST(ScanCoverage, ComparesTheScanWithTheUsedSpace) {
    using R = ScanIssue::Reason;
    const auto homeScan = scanOf("/home/ada", 90);
    // Only the three denied permissions and the one read error count as unreadable, which gives 4.
    // Mount points, firmlink duplicates and folders managed by macOS are left out of that count.
    const auto rootScan = scanOf("/", 310,
                                 {R::permissionDenied, R::mountPoint, R::permissionDenied, R::readError,
                                  R::firmlinkDuplicate, R::permissionDenied, R::mountPoint, R::managedByMacOS});
    const struct {
        const char* label;
        SpaceReport report;
        const DiskScan* scan;
        std::optional<ScanCoverage> coverage;
    } cases[] = {
        {"a scan of / against user data and macOS", containerReport(workedExample()), &rootScan,
         ScanCoverage{"/", 310, 320, 4}},
        {"a scan of a home folder with a container", containerReport(workedExample()), &homeScan, std::nullopt},
        {"a scan of a home folder without a container", plainReport(1000, 600), &homeScan,
         ScanCoverage{"/home/ada", 90, 400, 0}},
        {"no scan", plainReport(1000, 600), nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpaceBreakdown(c.report, c.scan).scanCoverage, c.coverage) << c.label;
    }
    EXPECT_EQ((ScanCoverage{"/", 310, 320, 0}.notSeenBytes()), 10);
    // Finding more than the used space, here 330 against 320, means nothing is missing, so the
    // difference does not go negative.
    EXPECT_EQ((ScanCoverage{"/", 330, 320, 0}.notSeenBytes()), 0);

    // A root larger than the signed range is capped.
    const auto huge = scanOf("/", std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(SpaceBreakdown(plainReport(1000, 0), &huge).scanCoverage->foundBytes, kInt64Max);
    EXPECT_EQ(SpaceBreakdown(plainReport(1000, 0), &huge).scanCoverage->notSeenBytes(), 0);
}

TEST(SpaceBreakdown, KindsAndJSON) {
    std::vector<std::string> names;
    // The names are compared as an ordered list, so a kind that is added, renamed or moved makes
    // this check fail.
    for (auto kind : SpaceBreakdown::allPartKinds) names.emplace_back(toString(kind));
    EXPECT_EQ(names, (std::vector<std::string>{"userData", "macOS", "swap", "otherVolumes", "fileSystemOverhead",
                                               "reserved", "free"}));
    EXPECT_EQ(partKindFromString("reserved"), Kind::reserved);
    EXPECT_EQ(partKindFromString("macOS"), Kind::macOS);
    // The lookup is case-sensitive, and an unknown name gives nullopt.
    EXPECT_EQ(partKindFromString("macos"), std::nullopt);

    const auto rootScan = scanOf("/", 310);
    const SpaceBreakdown breakdown(containerReport(workedExample()), &rootScan);
    auto text = json::encode(breakdown);
    ASSERT_TRUE(text);
    // The round trip includes a scan coverage, so that optional field is written and read back
    // too.
    EXPECT_EQ(*json::decode<SpaceBreakdown>(*text), breakdown);
    // Equal values must hash alike, and the decoded copy shows that the hash depends on content
    // alone.
    EXPECT_EQ(std::hash<SpaceBreakdown>{}(*json::decode<SpaceBreakdown>(*text)),
              std::hash<SpaceBreakdown>{}(breakdown));

    const SpaceBreakdown plain(plainReport(1000, 600), nullptr);
    // The exact text fixes the order of the keys and shows that an absent coverage is left out
    // rather than written as null.
    EXPECT_EQ(*json::encode(plain),
              R"({"capacity":1000,"parts":[{"bytes":400,"kind":"userData","volumeNames":["data"]},)"
              R"({"bytes":600,"kind":"free","volumeNames":[]}],"purgeable":0,"snapshotCount":0})");
    // "Free" differs from "free" only in case, and one unknown kind fails the whole document
    // instead of being skipped.
    EXPECT_FALSE(json::decode<SpaceBreakdown>(
        R"({"capacity":1,"parts":[{"bytes":1,"kind":"Free","volumeNames":[]}],"purgeable":0,"snapshotCount":0})"));
}

}  // namespace

namespace {

TEST(SpaceBreakdown, SummaryNamesTheVolumeAndEveryPart) {
    SpaceReport report = containerReport(workedExample());
    // An error in listing snapshots gets its own line next to the count of 0, so a reader can tell
    // a failed listing from an empty one.
    report.snapshotError = "diskutil apfs listSnapshots -plist disk3s5 failed (exited(1))";
    const auto rootScan = scanOf("/", 310, {ScanIssue::Reason::readError});
    const std::string text = spaceSummary(report, SpaceBreakdown(report, &rootScan));
    // The whole text is compared, so spacing and line order count as well. No used line appears
    // because the report has no used figure, and the single read error puts "folder" in the
    // singular.
    EXPECT_EQ(text,
              "Space of the volume holding /\n"
              "  volume     Macintosh HD (apfs, not internal)\n"
              "  total      500 bytes\n"
              "  available  150 bytes, for important use 150 bytes\n"
              "  container  disk3: capacity 500 bytes, free 150 bytes, 6 volumes\n"
              "  snapshots  0\n"
              "  snapshots could not be listed: diskutil apfs listSnapshots -plist disk3s5 failed (exited(1))\n"
              "Breakdown of 500 bytes\n"
              "  user data             300 bytes  [Data]\n"
              "  system                20 bytes  [System, Preboot, Recovery, Update]\n"
              "  swap                  2 bytes  [VM]\n"
              "  file-system overhead  28 bytes\n"
              "  free                  150 bytes\n"
              "  purgeable             0 bytes\n"
              "  local snapshots       0\n"
              "  scan of / found 310 bytes of 320 bytes used; not seen 10 bytes; "
              "1 folder could not be read\n");

    // Names as the terminal shows them on one line, and counts in the program's words.
    report.volumeName = "USB\nstick\x1b[2J";
    // Cutting the list to one volume and the total to 1 exercises the singular words "volume" and
    // "byte".
    report.container->volumes.resize(1);
    report.totalCapacity = 1;
    // A scan without issues replaces the count of unreadable folders with a sentence.
    const auto cleanScan = scanOf("/", 310);
    const std::string named = spaceSummary(report, SpaceBreakdown(report, &cleanScan));
    // The line break and the escape character appear as visible escapes, so a volume name can
    // neither break the line nor send a command to the terminal.
    EXPECT_NE(named.find("  volume     USB\\nstick\\x1b[2J (apfs, not internal)\n"), std::string::npos) << named;
    EXPECT_NE(named.find("  total      1 byte\n"), std::string::npos) << named;
    EXPECT_NE(named.find(", 1 volume\n"), std::string::npos) << named;
    EXPECT_NE(named.find("; every folder could be read\n"), std::string::npos) << named;
}

}  // namespace
