#include <gtest/gtest.h>

#include "app/core/SpaceMeter.h"
#include "rules/tests/TestSupport.h"

namespace app {
namespace {

using MeterKind = SpaceMeter::Kind;
using Segments = std::vector<SpaceMeter::Segment>;

space_accounting::APFSVolume volume(std::string name, std::string role, std::int64_t inUse) {
    space_accounting::APFSVolume v;
    v.name = std::move(name);
    v.roles = {space_accounting::APFSVolume::Role{std::move(role)}};
    v.capacityInUse = inUse;
    return v;
}

// A container of 1000 bytes: data 300, system 100, VM swap 50, another volume 20, 30 bytes of
// bookkeeping (used 500 in all), 500 free.
space_accounting::SpaceReport containerReport() {
    space_accounting::SpaceReport report;
    report.volumeName = "Macintosh HD";
    report.totalCapacity = 1000;
    report.availableCapacity = 500;
    report.availableForImportantUsage = 650;
    space_accounting::APFSContainer container;
    container.capacity = 1000;
    container.free = 500;
    container.volumes = {volume("Data", "Data", 300), volume("System", "System", 100), volume("VM", "VM", 50),
                         volume("Other", "", 20)};
    report.container = container;
    return report;
}

node_model::DiskScan scanOf(const std::string& root, std::uint64_t bytes) {
    using namespace rules::testing;
    node_model::DiskScan scan{buildTree(root, {file("f", bytes)}), {}};
    scan.info.rootPath = root;
    return scan;
}

TEST(SpaceMeter, SegmentsWithAndWithoutAScan) {
    auto plainVolume = [](std::int64_t total, std::int64_t available, std::optional<std::int64_t> used) {
        space_accounting::SpaceReport report;
        report.volumeName = "disk";
        report.totalCapacity = total;
        report.availableCapacity = available;
        report.availableForImportantUsage = available;
        report.usedCapacity = used;
        return report;
    };
    const auto small = scanOf("/", 200);
    const auto large = scanOf("/", 5000);
    struct Case {
        const char* name;
        space_accounting::SpaceReport report;
        const node_model::DiskScan* scan;
        Segments expected;
    };
    const std::vector<Case> cases{
        {"container, no scan: user data and system first",
         containerReport(),
         nullptr,
         {{MeterKind::userData, 300},
          {MeterKind::macOS, 100},
          {MeterKind::swap, 50},
          {MeterKind::otherVolumes, 20},
          {MeterKind::bookkeeping, 30},
          {MeterKind::free, 500}}},
        {"container, a scan of the root: found and not seen of data and system",
         containerReport(),
         &small,
         {{MeterKind::found, 200},
          {MeterKind::notSeen, 200},
          {MeterKind::swap, 50},
          {MeterKind::otherVolumes, 20},
          {MeterKind::bookkeeping, 30},
          {MeterKind::free, 500}}},
        {"a scan that found more than is used: no not-seen segment",
         containerReport(),
         &large,
         {{MeterKind::found, 400},
          {MeterKind::swap, 50},
          {MeterKind::otherVolumes, 20},
          {MeterKind::bookkeeping, 30},
          {MeterKind::free, 500}}},
        {"a full volume keeps free last at 0",
         plainVolume(1000, 0, std::nullopt),
         nullptr,
         {{MeterKind::userData, 1000}, {MeterKind::free, 0}}},
        {"space kept back by the file system fills the capacity",
         plainVolume(1000, 300, 600),
         nullptr,
         {{MeterKind::userData, 600}, {MeterKind::reserved, 100}, {MeterKind::free, 300}}},
        {"a plain volume with a scan",
         plainVolume(1000, 300, 600),
         &small,
         {{MeterKind::found, 200}, {MeterKind::notSeen, 400}, {MeterKind::reserved, 100}, {MeterKind::free, 300}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SpaceMeter meter(c.report, c.scan);
        EXPECT_EQ(meter.segments, c.expected);
        std::int64_t sum = 0;
        for (const auto& segment : meter.segments) sum += segment.bytes;
        EXPECT_EQ(sum, meter.capacity);
    }
}

TEST(SpaceMeter, CopiesTheReportsFactsAndCountsSnapshots) {
    auto report = containerReport();
    report.snapshots = {{"com.apple.TimeMachine.2026-01-01-000000.local", {}, {}},
                        {"com.apple.TimeMachine.2026-01-02-000000.local", {}, {}},
                        {"com.apple.timemachine.2026-01-03-000000.local", {}, {}}};
    report.snapshotError = "listing failed";
    const SpaceMeter meter(report, nullptr);
    EXPECT_EQ(meter.volumeName, "Macintosh HD");
    EXPECT_EQ(meter.capacity, 1000);
    EXPECT_EQ(meter.purgeable, 150);
    EXPECT_EQ(meter.availableForImportantUsage, 650);
    EXPECT_EQ(meter.snapshotCount, 3);
    EXPECT_EQ(meter.timeMachineSnapshotCount, 2);
    EXPECT_EQ(meter.snapshotError, std::optional<std::string>("listing failed"));
    EXPECT_FALSE(meter.coverage.has_value());
}

}  // namespace
}  // namespace app
