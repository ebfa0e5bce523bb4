/*
 * Checks that loading a space report joins a volume's values, its file system type and, on APFS,
 * three disk-tool commands run in the order info, list, listSnapshots. Most cases inject an
 * Environment whose tool is a script with canned answers, then compare both the report and the
 * script's log of runs. The log shows where a load ended: a failed info or list stops it, while a
 * failed listSnapshots still gives a report. Other cases load with the default environment and
 * compare against statvfs and df on the running machine.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "space-accounting/SpaceBreakdown.h"
#include "space-accounting/SpaceReport.h"
#include "support/testing/AsNobody.h"

namespace {

using namespace space_accounting;
using space_accounting_tests::Answer;
using space_accounting_tests::FakeDiskutil;
using space_accounting_tests::fixture;
namespace json = support::json;

// The two available figures differ by 170000000000 - 150000000000 = 20000000000, which is the
// purgeable amount a report loaded from these values must show.
platform::VolumeResourceValues someValues() {
    platform::VolumeResourceValues values;
    values.volumeName = "Macintosh HD";
    values.totalCapacity = 494384795648;
    values.availableCapacity = 150000000000;
    values.availableForImportantUsage = 170000000000;
    values.isInternal = true;
    return values;
}

// Replaces the tool, the volume values and the file system type, so a load depends on nothing of
// the machine's own volumes. Keep the FakeDiskutil in scope until the load has run, since its
// scratch folder holds the script and the log.
SpaceReport::Environment apfsEnvironment(const FakeDiskutil& tool,
                                         platform::VolumeResourceValues values = someValues()) {
    SpaceReport::Environment environment;
    environment.diskutilPath = tool.path();
    // Captured by copy because the closure outlives the parameter. The path is ignored, so the
    // same values answer for whichever volume a case names.
    environment.resourceValues = [values](const std::string&) {
        return support::Result<platform::VolumeResourceValues, platform::SystemError>(values);
    };
    environment.fileSystemType = [](const std::string&) { return std::string("apfs"); };
    return environment;
}

// A match is the identifier itself, or the identifier followed by "s" and digits only. So
// disk3s1s12 belongs to disk3s1, but disk3s10 does not, as what follows disk3s1 there is "0". An
// empty identifier matches nothing, even though "s1" alone has the form of a snapshot suffix.
TEST(SpaceReport, VolumeMatchingTakesTheIdentifierOrASnapshotOfIt) {
    const struct {
        const char* volume;
        const char* info;
        bool matches;
    } cases[] = {
        {"disk3s1", "disk3s1", true},    {"disk3s1", "disk3s1s1", true},
        {"disk3s1", "disk3s1s12", true}, {"disk3s1", "disk3s10", false},
        {"disk3s1", "disk3s1s", false},  {"disk3s1", "disk3s1s2x", false},
        {"disk3s1", "disk3s", false},    {"", "s1", false},
        {"disk3s10", "disk3s1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(volumeMatches(c.volume, c.info), c.matches) << c.volume << " " << c.info;
}

// Both cases at / expect disk3s5, the same device as the case at /System/Volumes/Data, so the
// listing is not asked of the volume mounted at /. The disk3s10 case would go wrong if system
// volumes were recognised by a plain name prefix. A volume in no listed container still has its
// snapshots listed, under its own identifier.
TEST(SpaceReport, SnapshotsAreListedForTheRightVolume) {
    const struct {
        const char* label;
        const char* infoFixture;
        const char* path;
        std::optional<std::string> container;
        const char* snapshotDevice;
    } cases[] = {
        {"sealed system snapshot mounted at /", "info-sealed-system.plist", "/", "disk3", "disk3s5"},
        {"system volume that is no snapshot", "info-system-volume.plist", "/", "disk3", "disk3s5"},
        {"ordinary data volume", "info-data-volume.plist", "/System/Volumes/Data", "disk3", "disk3s5"},
        {"volume without roles whose name extends a system volume's", "info-extra-volume.plist", "/Volumes/Extra",
         "disk3", "disk3s10"},
        {"identifier of no listed container", "info-unlisted-volume.plist", "/Volumes/Other", std::nullopt, "disk9s2"},
    };
    for (const auto& c : cases) {
        FakeDiskutil tool({{"info", Answer::printing(fixture(c.infoFixture))},
                           {"list", Answer::printing(fixture("apfs-list.plist"))},
                           {"listSnapshots", Answer::printing(fixture("snapshots.plist"))}});
        auto report = SpaceReport::load(c.path, apfsEnvironment(tool));
        ASSERT_TRUE(report) << c.label << ": " << describe(report.error());
        // Reduces the container to its reference, so that "no container" can be compared with the
        // table's nullopt.
        EXPECT_EQ(report->container ? std::optional(report->container->reference) : std::nullopt, c.container)
            << c.label;
        // Comparing the whole log fixes the order, the arguments and the number of runs. The
        // script puts "|" before each argument, so info -plist / is logged as "|info|-plist|/".
        EXPECT_EQ(tool.runs(),
                  (std::vector<std::string>{std::string("|info|-plist|") + c.path, "|apfs|list|-plist",
                                            std::string("|apfs|listSnapshots|-plist|") + c.snapshotDevice}))
            << c.label;
        // The script prints the same snapshot fixture whatever device it is given, so the count is
        // the same in each case; only the log above tells the devices apart.
        EXPECT_EQ(report->snapshots.size(), 2u) << c.label;
        EXPECT_EQ(report->snapshotError, std::nullopt) << c.label;
        EXPECT_EQ(report->volumeName, "Macintosh HD");
        EXPECT_EQ(report->fileSystemType, "apfs");
        EXPECT_EQ(report->purgeable(), 20000000000);
    }
}

// Each kind of failure keeps its own error type: a bad exit or a signal gives a Failure with the
// arguments used, output that is no property list gives a PropertyListError, and a property list
// lacking the expected key gives a ParseError naming that key.
TEST(SpaceReport, AFailedInfoOrContainerListingFailsTheLoad) {
    const std::string info = fixture("info-data-volume.plist");
    const std::string list = fixture("apfs-list.plist");
    const struct {
        const char* label;
        Answer info, list;
        SpaceReportError error;
        // Length of the tool's log after the load: 1 when info already fails, 2 when the container
        // listing does. Neither leaves room for a listSnapshots run.
        std::size_t runs;
    } cases[] = {
        {"info exits 1", Answer::exiting(1), Answer::printing(list),
         Diskutil::Failure{{"info", "-plist", "/Volumes/No Such"}, "exited(1)"}, 1},
        {"listing killed", Answer::printing(info), Answer::killed(15),
         Diskutil::Failure{{"apfs", "list", "-plist"}, "signaled(15)"}, 2},
        {"info is no property list", Answer::printing("Could not find disk"), Answer::printing(list),
         DiskutilPlist::PropertyListError{"The data couldn't be read because it isn't in the correct format."}, 1},
        {"listing without containers", Answer::printing(info), Answer::printing(fixture("snapshots.plist")),
         DiskutilPlist::ParseError{"Containers"}, 2},
    };
    for (const auto& c : cases) {
        FakeDiskutil tool({{"info", c.info}, {"list", c.list}, {"listSnapshots", Answer::printing("")}});
        // The space in the path matters: the expected Failure holds the path as one argument, not
        // two.
        auto report = SpaceReport::load("/Volumes/No Such", apfsEnvironment(tool));
        ASSERT_FALSE(report) << c.label;
        EXPECT_EQ(report.error(), c.error) << c.label;
        EXPECT_EQ(tool.runs().size(), c.runs) << c.label;
    }
    // The texts of the errors as a caller shows them.
    EXPECT_EQ(describe(SpaceReportError{Diskutil::Failure{{"info", "-plist", "/x"}, "exited(1)"}}),
              "diskutil info -plist /x failed (exited(1))");
    EXPECT_EQ(describe(SpaceReportError{DiskutilPlist::ParseError{"Containers"}}),
              "ParseError(detail: \"Containers\")");
}

// Snapshots are an optional part of the report: the load succeeds with an empty list and keeps the
// reason as text, worded as describe words the same failure of a required command.
TEST(SpaceReport, AFailedSnapshotListingOnlySetsTheSnapshotError) {
    const struct {
        const char* label;
        Answer snapshots;
        const char* error;
    } cases[] = {
        {"exit 1", Answer::exiting(1), "diskutil apfs listSnapshots -plist disk3s5 failed (exited(1))"},
        {"signal 9", Answer::killed(9), "diskutil apfs listSnapshots -plist disk3s5 failed (signaled(9))"},
        {"no snapshot list", Answer::printing(fixture("info-data-volume.plist")), "ParseError(detail: \"Snapshots\")"},
        {"no property list", Answer::printing("garbage"),
         "The data couldn't be read because it isn't in the correct format."},
    };
    for (const auto& c : cases) {
        FakeDiskutil tool({{"info", Answer::printing(fixture("info-data-volume.plist"))},
                           {"list", Answer::printing(fixture("apfs-list.plist"))},
                           {"listSnapshots", c.snapshots}});
        auto report = SpaceReport::load("/System/Volumes/Data", apfsEnvironment(tool));
        ASSERT_TRUE(report) << c.label;
        EXPECT_TRUE(report->snapshots.empty()) << c.label;
        EXPECT_EQ(report->snapshotError, c.error) << c.label;
        // The container comes from the listing before the failed command, so it must survive that
        // failure.
        ASSERT_TRUE(report->container) << c.label;
    }
}

TEST(SpaceReport, OtherFileSystemsRunNoTool) {
    FakeDiskutil tool(
        {{"info", Answer::exiting(1)}, {"list", Answer::exiting(1)}, {"listSnapshots", Answer::exiting(1)}});
    // Default values stand for a volume that reports nothing, which brings out the fallbacks
    // checked below.
    auto environment = apfsEnvironment(tool, platform::VolumeResourceValues{});
    environment.fileSystemType = [](const std::string&) { return std::string("msdos"); };
    auto report = SpaceReport::load("/Volumes/CARD", environment);
    ASSERT_TRUE(report);
    // The script creates its log on its first run, and a missing log reads as no lines, so an
    // empty result means the tool was never started.
    EXPECT_TRUE(tool.runs().empty());
    // Absent resource values: the path as the name, not internal, capacities 0.
    EXPECT_EQ(
        *report,
        (SpaceReport{
            "/Volumes/CARD", "/Volumes/CARD", "msdos", false, 0, 0, 0, std::nullopt, {}, std::nullopt, std::nullopt}));

    // "APFS" is not "apfs": the comparison is exact.
    environment.fileSystemType = [](const std::string&) { return std::string("APFS"); };
    ASSERT_TRUE(SpaceReport::load("/Volumes/CARD", environment));
    EXPECT_TRUE(tool.runs().empty());
}

// Purgeable is the important-usage figure minus the available one, held between 0 and the largest
// int64: 150 - 200 gives 0 rather than -50, and 260 - 200 gives 60.
TEST(SpaceReport, PurgeableIsNeverNegative) {
    SpaceReport report;
    report.availableCapacity = 200;
    report.availableForImportantUsage = 150;
    EXPECT_EQ(report.purgeable(), 0);
    report.availableForImportantUsage = 260;
    EXPECT_EQ(report.purgeable(), 60);
    // The true difference here is 2^64 - 1, which no int64 can hold; a plain signed subtraction
    // would overflow.
    report.availableCapacity = std::numeric_limits<std::int64_t>::min();
    report.availableForImportantUsage = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(report.purgeable(), std::numeric_limits<std::int64_t>::max());  // saturated
}

TEST(SpaceReport, ThisSystemsVolumesAreReadWithoutTheTool) {
    auto report = SpaceReport::load("/");
    ASSERT_TRUE(report) << describe(report.error());
    struct statvfs facts {};
    ASSERT_EQ(::statvfs("/", &facts), 0);
    // statvfs counts blocks in units of f_frsize, so the product is in bytes.
    EXPECT_EQ(report->totalCapacity, static_cast<std::int64_t>(facts.f_blocks * facts.f_frsize));
    ASSERT_TRUE(report->usedCapacity);
    // Used space is taken from f_bfree, which includes blocks reserved for root, so used and
    // available need not add up to the total.
    const auto used = static_cast<double>((facts.f_blocks - facts.f_bfree) * facts.f_frsize);
    EXPECT_NEAR(static_cast<double>(*report->usedCapacity), used, used * 0.01 + 1e6);  // the volume may change
    EXPECT_GT(report->availableCapacity, 0);
    EXPECT_EQ(report->availableForImportantUsage, report->availableCapacity);
    EXPECT_EQ(report->fileSystemType, platform::fileSystemTypeName("/"));
    // Needed beside the comparison above, which would also pass if both sides were "unknown".
    EXPECT_NE(report->fileSystemType, "unknown");
    EXPECT_FALSE(report->volumeName.empty());
    EXPECT_FALSE(report->container);
    EXPECT_TRUE(report->snapshots.empty());
    EXPECT_FALSE(report->snapshotError);

    // A missing path fails in statvfs, and the error carries the call, the path and the errno.
    auto missing = SpaceReport::load("/no/such/place");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), SpaceReportError(platform::SystemError{"statvfs", "/no/such/place", ENOENT}));
    EXPECT_EQ(describe(missing.error()), "The volume of /no/such/place could not be read: No such file or directory.");
}

// Used and available agree with df on this machine, within 1% (the volume changes between the two
// readings).
TEST(SpaceReport, UsedAndAvailableAgreeWithDf) {
    auto df = platform::findExecutable("df", {"/usr/bin", "/bin"});
    if (!df) GTEST_SKIP() << "df is not installed";
    platform::ProcessRequest request;
    request.executable = *df;
    // -B1 makes df print bytes, and --output limits it to two columns, leaving one heading line
    // and one row of two numbers to parse.
    request.arguments = {"-B1", "--output=used,avail", "/"};
    request.standardOutput = platform::OutputTarget::captured(1 << 16, platform::OutputTarget::Overflow::fail);
    auto ran = platform::ProcessLauncher::run(request);
    ASSERT_TRUE(ran && ran->termination.succeeded());
    std::istringstream lines(ran->standardOutput);
    std::string headings;
    std::getline(lines, headings);
    double used = 0, available = 0;
    ASSERT_TRUE(lines >> used >> available) << ran->standardOutput;

    auto report = SpaceReport::load("/");
    ASSERT_TRUE(report) << describe(report.error());
    ASSERT_TRUE(report->usedCapacity);
    EXPECT_NEAR(static_cast<double>(*report->usedCapacity), used, used * 0.01);
    // The floor of 1e8 bytes keeps the tolerance usable on a nearly full disk: with 2 GB
    // available, 1% would be just 20 MB.
    EXPECT_NEAR(static_cast<double>(report->availableCapacity), available, std::max(available * 0.01, 1e8));
    // With nullptr as the second argument, the whole used capacity is expected in the userData
    // part, and the parts must still add up exactly to the capacity.
    const SpaceBreakdown breakdown(*report, nullptr);
    EXPECT_EQ(breakdown.bytes(SpaceBreakdown::PartKind::userData), *report->usedCapacity);
    std::int64_t sum = 0;
    for (const auto& part : breakdown.parts) sum += part.bytes;
    EXPECT_EQ(sum, breakdown.capacity);
}

TEST(SpaceReport, APathThisUserMayNotReachFailsTheLoad) {
    space_accounting_tests::TempFolder folder;  // root's, closed to others
    ASSERT_EQ(::mkdir(folder.file("inner").c_str(), 0755), 0);
    const std::string path = folder.file("inner");
    // The exit code tells the outcomes apart: 11 means the load succeeded, 12 that it failed with
    // another error, and 0 that it failed with EACCES as expected.
    EXPECT_EQ(support::testing::exitCodeAsNobody([&]() -> int {
                  auto report = SpaceReport::load(path);
                  if (report) return 11;
                  return report.error() == SpaceReportError(platform::SystemError{"statvfs", path, EACCES}) ? 0 : 12;
              }),
              0);
    EXPECT_TRUE(SpaceReport::load(path));  // root may
}

TEST(SpaceReport, JSONLeavesOutAbsentOptionals) {
    SpaceReport report{"/", "Macintosh HD", "apfs", true, 1000, 400, 500, std::nullopt, {}, std::nullopt, std::nullopt};
    // Keys come out in alphabetical order. An empty snapshot list is still written as [], while an
    // optional without a value has no key at all.
    EXPECT_EQ(*json::encode(report),
              R"({"availableCapacity":400,"availableForImportantUsage":500,"fileSystemType":"apfs",)"
              R"("isInternal":true,"path":"/","snapshots":[],"totalCapacity":1000,"volumeName":"Macintosh HD"})");
    EXPECT_EQ(*json::decode<SpaceReport>(*json::encode(report)), report);
    report.container = APFSContainer{"disk3", 1000, 400, {}};
    report.snapshots = {LocalSnapshot{"s", 1, std::nullopt}};
    report.snapshotError = "x";
    EXPECT_EQ(*json::decode<SpaceReport>(*json::encode(report)), report);
    report.usedCapacity = 321;
    EXPECT_NE(json::encode(report)->find(R"("usedCapacity":321)"), std::string::npos);
    EXPECT_EQ(*json::decode<SpaceReport>(*json::encode(report)), report);
    // Fields that are not optional must be present, so a path alone does not decode.
    EXPECT_FALSE(json::decode<SpaceReport>(R"({"path":"/"})"));
}

}  // namespace
