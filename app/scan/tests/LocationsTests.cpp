/*
 * Checks which places the app offers for scanning, and when a scan may start. Most of the tests
 * write a mount table to the harness's file, ask the model to watch its volumes, and pump the
 * harness before they read the result, since the volume list arrives through queued closures. The
 * harness counts the reads of the table and keeps the callback that reports a change to it. One
 * test puts in an executor of its own to turn the order of two answers round.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/applications/ApplicationsFeature.h"
#include "app/applications/UninstallReview.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/scan/ScanLocations.h"
#include "app/shell/AppModel.h"
#include "app/testing/ScanTestHarness.h"

namespace app {
namespace {

using testing::ScanHarness;

// A mount table: the root, the system's own places, a bind mount of the root's disk, two disks
// named by number, a network share and a removable stick.
constexpr const char* mountInfo =
    "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
    "21 27 0:20 / /proc rw - proc proc rw\n"
    "23 27 0:6 / /dev rw - devtmpfs devtmpfs rw\n"
    "30 27 8:1 / /boot rw - ext4 /dev/sda1 rw\n"
    "31 27 254:0 /etc/hosts /etc/hosts rw - ext4 /dev/vda rw\n"
    "32 27 8:17 / /mnt/Disk\\04010 rw - ext4 /dev/sdb1 rw\n"
    "33 27 8:33 / /mnt/Disk\\0402 rw - xfs /dev/sdc1 rw\n"
    "34 27 0:50 / /mnt/share rw - nfs4 host:/export rw\n"
    "35 27 8:49 / /media/stick rw - vfat /dev/sdd1 rw\n"
    "36 27 8:65 / /run/user/0/x rw - ext4 /dev/sde1 rw\n"
    "37 27 8:81 / /snap/core/1 ro - squashfs /dev/loop0 ro\n";

using LocationKind = decltype(ScanLocation::kind);

// Of the eleven mounts three are left. The table names Disk 10 before Disk 2, and the result has
// them the other way round, so names are ordered by number and not by character. In the table \040
// stands for a space: "Disk\04010" reads as "Disk 10".
TEST(ScanLocations, MountedVolumesOfAMountTable) {
    ScanHarness harness;
    std::ofstream(harness.mountInfoPath) << mountInfo;
    const auto environment = harness.environment();
    const auto volumes = environment.scan.mountedVolumes();
    EXPECT_EQ(volumes, (std::vector<ScanLocation>{
                           {ScanLocation::Volume{false}, "/mnt/Disk 2", "Disk 2"},
                           {ScanLocation::Volume{false}, "/mnt/Disk 10", "Disk 10"},
                           {ScanLocation::Volume{true}, "/media/stick", "stick"},
                       }));
}

TEST(ScanLocations, ThePickersList) {
    ScanHarness harness;
    std::ofstream(harness.mountInfoPath) << mountInfo;
    auto model = harness.model();
    const std::string homeName = std::filesystem::path(harness.home).filename().string();
    // Before the volumes are watched, the list has just its two fixed entries. The home entry is
    // named after the last part of its path.
    EXPECT_EQ(model->scan().scanLocations(),
              (std::vector<ScanLocation>{{ScanLocation::StartupDisk{}, "/", "System Disk"},
                                         {ScanLocation::Home{}, harness.home, homeName}}));
    model->scan().watchMountedVolumes();
    harness.pump();
    model->scan().setSpaceReport(testing::smallReport("System Disk"));
    model->updateMeter();
    auto locations = model->scan().scanLocations();
    // Startup disk, home and three volumes make 5. The volumes come after the fixed entries, so
    // index 2 is the first of them.
    ASSERT_EQ(locations.size(), 5u);
    EXPECT_EQ(locations[0].name, "System Disk");
    EXPECT_EQ(locations[2].path, "/mnt/Disk 2");

    // A document of another folder adds it at the end; one of the home folder does not.
    using namespace rules::testing;
    auto matcher = makeMatcher({makeRule("r", {"/nowhere"})});
    for (const std::string& root : {std::string("/srv/projects"), harness.home}) {
        node_model::DiskScan scan{buildTree(root, {file("x", 1)}), {}};
        // The tree and the scan's info hold the root path separately, so it is set here as well.
        scan.info.rootPath = root;
        model->installDocument(std::make_shared<const ScanDocument>(ScanDocument::make(scan, matcher, 1, {})), true);
        locations = model->scan().scanLocations();
        if (root == harness.home) {
            // Home is listed already, so the count falls from 6 back to 5: the extra entry follows
            // the current document, and "/srv/projects" from the round before does not linger.
            EXPECT_EQ(locations.size(), 5u);
        } else {
            ASSERT_EQ(locations.size(), 6u);
            EXPECT_EQ(locations.back(), (ScanLocation{ScanLocation::Folder{}, root, "projects"}));
        }
    }
}

TEST(ScanLocations, FixtureModeOffersTwoEntries) {
    ScanHarness harness;
    std::ofstream(harness.mountInfoPath) << mountInfo;
    auto environment = harness.environment();
    environment.places.fixtureRoot = harness.folder.path();
    AppModel model(harness.store(), harness.defaults(), std::nullopt, environment);
    model.scan().watchMountedVolumes();
    harness.pump();
    // The volumes are still read and kept in fixture mode; it is the base list that leaves them
    // out.
    EXPECT_EQ(model.scan().externalVolumes().size(), 3u);
    EXPECT_EQ(model.scan().baseScanLocations().size(), 2u);
}

TEST(ScanLocations, OneRefreshForAMountTableChangeAndTheNewestAnswerWins) {
    ScanHarness harness;
    std::ofstream(harness.mountInfoPath) << mountInfo;
    auto model = harness.model();
    int changes = 0;
    QObject::connect(&model->scan(), &ScanFeature::externalVolumesChanged, [&] { ++changes; });
    model->scan().watchMountedVolumes();
    harness.pump();
    EXPECT_EQ(harness.volumeReads, 1);
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(harness.mountTableChanged);

    // Appending keeps the earlier rows, so the new disk brings the count from 3 to 4.
    std::ofstream(harness.mountInfoPath, std::ios::app) << "38 27 8:97 / /media/other rw - ext4 /dev/sdg1 rw\n";
    harness.mountTableChanged();
    harness.pump();
    EXPECT_EQ(harness.volumeReads, 2);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(model->scan().externalVolumes().size(), 4u);
}

// Runs the newest closure first, so that an older refresh answers after a newer one.
class NewestFirstExecutor final : public support::Executor {
public:
    void post(support::Closure work) override { pending.push_back(std::move(work)); }
    void runAll() {
        while (!pending.empty()) {
            // The closure is moved out and popped before it runs, because it may post again, and
            // the vector could then reallocate while the closure is still in use.
            auto next = std::move(pending.back());
            pending.pop_back();
            next();
        }
    }
    std::vector<support::Closure> pending;
};

TEST(ScanLocations, AnOlderVolumeListDoesNotWin) {
    ScanHarness harness;
    auto environment = harness.environment();
    auto background = std::make_shared<NewestFirstExecutor>();
    environment.backgroundExecutor = background;
    int reads = 0;
    // The n-th read finds n volumes.
    environment.scan.mountedVolumes = [&reads] {
        ++reads;
        std::vector<ScanLocation> volumes;
        for (int i = 0; i < reads; ++i)
            volumes.push_back({ScanLocation::Volume{false}, "/mnt/" + std::to_string(i), std::to_string(i)});
        return volumes;
    };
    AppModel model(harness.store(), harness.defaults(), std::nullopt, environment);
    model.scan().refreshExternalVolumes();
    model.scan().refreshExternalVolumes();
    background->runAll();  // the newer request reads first (1 volume), the older one later (2)
    harness.pump();
    // One volume means that the order of the requests decides, and not the order in which the
    // reads happened to finish.
    EXPECT_EQ(model.scan().externalVolumes().size(), 1u);
}

TEST(ScanLocations, CanScanFollowsTheModelsWork) {
    ScanHarness harness;
    auto model = harness.model();
    EXPECT_TRUE(model->scan().canScan());
    for (auto activity : {Activity::loading, Activity::scanning, Activity::analyzing}) {
        model->scan().setActivity(activity);
        EXPECT_FALSE(model->scan().canScan());
    }
    model->scan().setActivity(Activity::idle);
    // The activity is idle again, so the open review alone must block the scan.
    model->cleanup().setReview(CleanupReview{});
    EXPECT_FALSE(model->scan().canScan());
    // Cleared first, so that the uninstall review is the one reason left for a refusal.
    model->cleanup().setReview(std::nullopt);
    model->applications().setUninstallReview(UninstallReview{});
    EXPECT_FALSE(model->scan().canScan());
}

}  // namespace
}  // namespace app
