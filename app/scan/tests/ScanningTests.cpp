/*
 * Drives whole scans through the model, from the first call to the saved file, and then the rescan
 * of a single folder. The harness supplies an executor and a clock that the test moves by hand, so
 * a test can halt between two steps, count progress passes or stop a scan at a chosen moment. It
 * also records the scan options and the announcements. Some tests replace startScan to get hold of
 * the session and start its workers themselves. Where a scan fails or is stopped, the tests check
 * the alert, the log and that the document is left as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/applications/ApplicationsFeature.h"
#include "app/applications/UninstallReview.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/scan/ScanLocations.h"
#include "app/shell/AppModel.h"
#include "app/testing/ScanTestHarness.h"
#include "platform/Logger.h"
#include "scanner/FullDiskAccessProbe.h"
#include "support/testing/AsNobody.h"

namespace app {
namespace {

using testing::ScanHarness;

// The level must be equal, but only the start of the message is compared, so details such as an
// error text may follow it.
bool hasLog(const platform::CapturingLogSink& sink, platform::LogLevel level, std::string_view start) {
    for (const auto& record : sink.records())
        if (record.level == level && record.message.starts_with(start)) return true;
    return false;
}

// Checks one successful scan at three times: right after the call, inside the signals, and when
// the model is idle again.
TEST(ModelScan, AFolderScanFromStartToSave) {
    ScanHarness harness;
    const auto tree = harness.makeTree();
    harness.report = testing::smallReport();
    auto model = harness.model();
    std::vector<Activity> activities;
    // Starts as true, so the check below cannot pass if documentChanged never fires.
    bool savedBeforeInstall = true;
    QObject::connect(&model->scan(), &ScanFeature::activityChanged,
                     [&] { activities.push_back(model->scan().activity()); });
    // Looks for the file inside the signal. It must be missing at that moment and present at the
    // end, which proves the order of install and save.
    QObject::connect(&model->scan(), &ScanFeature::documentChanged,
                     [&] { savedBeforeInstall = std::filesystem::exists(harness.store().fileURL()); });
    // Set to unknown first, so that none() at the end shows that the scan has reset it.
    model->scan().setChanges(Changes::unknown());
    model->scan().scan(tree);
    // The live scan is there as soon as scan returns, before any queued work has run.
    ASSERT_TRUE(model->scan().live());
    EXPECT_EQ(model->scan().live()->path, tree);
    EXPECT_FALSE(model->scan().live()->expectedBytes);  // not "/"
    EXPECT_EQ(model->scan().currentScanPath(), tree);
    ASSERT_TRUE(harness.pumpUntilIdle(*model));

    EXPECT_EQ(activities, (std::vector{Activity::scanning, Activity::analyzing, Activity::idle}));
    ASSERT_TRUE(model->scan().document());
    EXPECT_FALSE(savedBeforeInstall);  // the document was installed before the save
    EXPECT_EQ(model->scan().document()->scan.info.rootPath, tree);
    // The logical sizes of the files from makeTree add up to 60, a figure the rescan test below
    // builds on.
    EXPECT_EQ(model->scan().document()->scan.tree.size(NodeID::root, SizeMode::logical), 60u);
    EXPECT_EQ(model->scan().changes(), Changes::none());
    EXPECT_FALSE(model->scan().live());
    EXPECT_TRUE(std::filesystem::exists(harness.store().fileURL()));
    ASSERT_TRUE(model->scan().meter());
    EXPECT_EQ(model->scan().meter()->volumeName, "Data");
    ASSERT_EQ(harness.announcements.size(), 1u);
    EXPECT_TRUE(harness.announcements[0].starts_with("Scan finished. "));
    EXPECT_TRUE(harness.announcements[0].ends_with(" safe to remove."));
    // Access was granted: nothing is skipped by the model.
    ASSERT_EQ(harness.scanOptions.size(), 1u);
    EXPECT_TRUE(harness.scanOptions[0].skippedFolders.empty());
    EXPECT_TRUE(harness.scanOptions[0].countsClonesOnce);
    EXPECT_FALSE(harness.scanOptions[0].allowsNetworkVolumes);
    // The live scan is gone by now, and the path is still answered.
    EXPECT_EQ(model->scan().currentScanPath(), tree);
}

// Not knowing whether access was given is enough to skip the folders. The list is made from the
// harness's home, not from the scanned path.
TEST(ModelScan, WithoutAccessTheProtectedFoldersAreSkipped) {
    ScanHarness harness;
    harness.access = FullDiskAccessStatus::unknown;
    const auto tree = harness.makeTree();
    auto model = harness.model();
    model->scan().scan(tree);
    ASSERT_TRUE(harness.pumpUntilIdle(*model));
    ASSERT_EQ(harness.scanOptions.size(), 1u);
    EXPECT_EQ(harness.scanOptions[0].skippedFolders, scanner::FullDiskAccessProbe::protectedFolders(harness.home));
}

// A progress pass comes every 0.25 seconds, and every fourth one, counted from 0, brings a new
// tree. Nine passes, 0 to 8, therefore give three trees. Their revisions rise, and the finished
// document's is higher still.
TEST(ModelScan, LiveTreesOnPassesZeroFourAndEight) {
    ScanHarness harness;
    const auto tree = harness.makeTree();
    std::shared_ptr<scanner::ScanSession> session;
    // A session whose workers start only when the test says so, so that the progress passes can be
    // counted while it runs.
    harness.startScan = [&](const std::string& path, const scanner::ScanOptions& options)
        -> support::Result<std::shared_ptr<scanner::ScanSession>, scanner::ScanError> {
        auto prepared = scanner::DiskScanner::prepareSession(path, options, std::nullopt);
        // Kept for the test, which starts the workers later. On an error it stays null and the
        // error goes on to the model.
        if (prepared) session = *prepared;
        return prepared;
    };
    auto model = harness.model();
    std::vector<std::int64_t> treeRevisions;
    std::shared_ptr<const node_model::NodeTable> lastTree;
    int passes = 0;  // each pass changes the live scan once
    QObject::connect(&model->scan(), &ScanFeature::liveChanged, [&] {
        // The signal also fires for changes that are not a pass, when there is no live scan or it
        // has no progress yet.
        if (!model->scan().live() || !model->scan().live()->progress) return;
        ++passes;
        // Passes in between keep the same tree, so a different pointer means a new one. Holding
        // the last tree in lastTree also keeps its address from being used again for the next.
        if (model->scan().live()->tree != lastTree) {
            lastTree = model->scan().live()->tree;
            treeRevisions.push_back(model->scan().live()->revision);
        }
    });
    model->scan().scan(tree);
    const std::int64_t startRevision = model->scan().live()->revision;
    for (int pass = 0; pass <= 8; ++pass) {
        ASSERT_TRUE(harness.executor->runUntil([&] { return passes == pass + 1; }));
        EXPECT_EQ(harness.clock->pendingTimerCount(), 1u);  // the pass is done and set the next one's timer
        // Advanced only once the next timer is set, or the step would have nothing to fire. Pass 8
        // gets no advance, so the count stays at 9.
        if (pass < 8) harness.clock->advance(0.25);
    }
    const int progressUpdates = passes;
    EXPECT_EQ(treeRevisions.size(), 3u);  // passes 0, 4 and 8
    for (std::size_t i = 0; i < treeRevisions.size(); ++i)
        EXPECT_GT(treeRevisions[i], i == 0 ? startRevision : treeRevisions[i - 1]);
    EXPECT_EQ(progressUpdates, 9);
    ASSERT_TRUE(session);
    // Until here no worker ran and the scan could not end; now the walk is done and the model can
    // finish.
    session->startWorkers(1);
    ASSERT_TRUE(harness.pumpUntilIdle(*model));
    ASSERT_TRUE(model->scan().document());
    EXPECT_GT(model->scan().document()->revision, treeRevisions.back());
}

// A good scan comes first, so that there is a document to lose. After each failure the model must
// still hold that same document, compared by pointer and not by content.
TEST(ModelScan, FailuresGiveTheirAlertsAndKeepTheDocument) {
    ScanHarness harness;
    const auto tree = harness.makeTree();
    std::ofstream(harness.folder.path() + "/plain") << "file";
    auto capture = std::make_shared<platform::CapturingLogSink>();
    platform::ScopedLogSink sink(capture);
    auto model = harness.model();
    model->scan().scan(tree);
    ASSERT_TRUE(harness.pumpUntilIdle(*model));
    const auto document = model->scan().document();
    ASSERT_TRUE(document);
    struct Case {
        std::string path;
        std::string message;
    };
    const std::vector<Case> cases{
        {harness.folder.path() + "/missing",
         "\u201Cmissing\u201D couldn't be opened. It may have been moved or deleted."},
        {harness.folder.path() + "/plain", "\u201Cplain\u201D isn't a folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared in each round, so an alert from the case before cannot pass for this one's.
        model->setAlert(std::nullopt);
        model->scan().scan(c.path);
        ASSERT_TRUE(harness.pumpUntilIdle(*model));
        ASSERT_TRUE(model->alert());
        EXPECT_EQ(model->alert()->title, "Couldn't Scan");
        EXPECT_EQ(model->alert()->message, c.message);
        EXPECT_EQ(model->scan().document(), document);
        EXPECT_FALSE(model->scan().live());
    }
    // The log hides the path, while the alert names the folder to the user.
    EXPECT_TRUE(hasLog(*capture, platform::LogLevel::error, "Scan failed: <private>"));

    // A catalog that cannot be loaded fails the scan with the general alert.
    ScanHarness failing;
    failing.catalogFails = true;
    auto other = failing.model();
    other->scan().scan(failing.makeTree());
    ASSERT_TRUE(failing.pumpUntilIdle(*other));
    EXPECT_EQ(other->alert(), AppAlert::scanFailureOther());
}

// Permission bits do not hold back root, who may be running the tests, so the scan runs as the
// user nobody. The outcome comes back as a number: 0 for the right alert, 2 if the model did not
// go idle, gave no alert or has a document, and 3 for another message.
TEST(ModelScan, FoldersTheUserMayNotOpen) {
    ScanHarness harness;
    const auto locked = harness.folder.path() + "/locked";
    std::filesystem::create_directories(locked + "/inside");
    // The outer folder has to be open to others, or nobody could not get as far as "locked". Mode
    // 0700 then shuts out everyone but the owner at that one folder.
    ASSERT_EQ(::chmod(harness.folder.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0700), 0);
    // The folder itself cannot be read, and one inside it cannot even be reached.
    for (const std::string name : {"locked", "inside"}) {
        SCOPED_TRACE(name);
        const std::string path = name == "locked" ? locked : locked + "/inside";
        const int code = support::testing::exitCodeAsNobody([&] {
            auto model = harness.model();
            model->scan().scan(path);
            if (!harness.pumpUntilIdle(*model) || !model->alert() || model->scan().document()) return 2;
            return model->alert()->message == "The system didn't allow the app to open \u201C" + name + "\u201D." ? 0
                                                                                                                  : 3;
        });
        EXPECT_EQ(code, 0);
    }
}

// Goes through four saves: two that fail, one that works and one that fails again. Each scan still
// installs its document, but the alert comes with the first and the last failure only, because a
// save that worked makes the next failure news again.
TEST(ModelScan, ASaveFailureKeepsTheDocumentAndTellsTheUserOnce) {
    ScanHarness harness;
    const auto tree = harness.makeTree();
    // A file where the store's folder belongs: no user, root included, can save there.
    std::ofstream(harness.store().directory) << "a file where the store's folder belongs";
    auto capture = std::make_shared<platform::CapturingLogSink>();
    platform::ScopedLogSink sink(capture);
    auto model = harness.model();
    model->scan().scan(tree);
    ASSERT_TRUE(harness.pumpUntilIdle(*model));
    EXPECT_TRUE(model->scan().document());
    EXPECT_TRUE(hasLog(*capture, platform::LogLevel::error, "Couldn't save the scan: "));
    ASSERT_TRUE(model->alert());
    EXPECT_EQ(model->alert()->title, "Couldn't Save the Scan");
    // The text in brackets is the store's own error and goes on with details, so just the start is
    // compared.
    EXPECT_TRUE(
        model->alert()->message.starts_with("The scan stays shown, but the next launch will have to scan "
                                            "again (Couldn't create the folder "))
        << model->alert()->message;

    // The same failure again: logged, not shown again.
    model->setAlert(std::nullopt);
    model->scan().scan(tree);
    ASSERT_TRUE(harness.pumpUntilIdle(*model));
    EXPECT_FALSE(model->alert());

    // Once a save worked, a new failure is shown again.
    std::filesystem::remove(harness.store().directory);
    model->scan().scan(tree);
    ASSERT_TRUE(harness.pumpUntilIdle(*model));
    EXPECT_FALSE(model->alert());
    EXPECT_TRUE(std::filesystem::exists(harness.store().fileURL()));
    // The path is now a folder with the saved scan in it, so it needs remove_all; above, it was a
    // plain file and remove was enough.
    std::filesystem::remove_all(harness.store().directory);
    std::ofstream(harness.store().directory) << "again";
    model->scan().scan(tree);
    ASSERT_TRUE(harness.pumpUntilIdle(*model));
    ASSERT_TRUE(model->alert());
    EXPECT_EQ(model->alert()->title, "Couldn't Save the Scan");
}

// A stop can come before there is a session, after it was made but before the model knows it, or
// once the model holds it. Each has to end alike: no alert, the document unchanged, no live scan
// and "Scan cancelled" in the log.
TEST(ModelScan, StopAtEveryMomentOfTheScan) {
    enum class Moment { beforeTheMatcher, beforeTheSessionIsStored, duringTheSession };
    for (auto moment : {Moment::beforeTheMatcher, Moment::beforeTheSessionIsStored, Moment::duringTheSession}) {
        SCOPED_TRACE(static_cast<int>(moment));
        ScanHarness harness;
        const auto tree = harness.makeTree();
        auto capture = std::make_shared<platform::CapturingLogSink>();
        platform::ScopedLogSink sink(capture);
        std::shared_ptr<scanner::ScanSession> session;
        harness.startScan = [&](const std::string& path, const scanner::ScanOptions& options)
            -> support::Result<std::shared_ptr<scanner::ScanSession>, scanner::ScanError> {
            auto prepared = scanner::DiskScanner::prepareSession(path, options, std::nullopt);
            if (prepared) session = *prepared;
            return prepared;
        };
        auto model = harness.model();
        model->scan().scan(tree);
        // Compared again at the end, since a stopped scan must not install anything.
        const auto old = model->scan().document();
        EXPECT_TRUE(model->scan().canStopScan());
        switch (moment) {
            case Moment::beforeTheMatcher:
                model->scan().stopScan();
                break;
            // The loop runs one closure at a time and so halts right after the session was made.
            // It also ends when no work is left, and the check for a session further down then
            // fails.
            case Moment::beforeTheSessionIsStored:
                // The session exists; the closure that stores it waits on the main thread.
                while (!session && harness.executor->runOne()) {
                }
                model->scan().stopScan();
                break;
            case Moment::duringTheSession:
                ASSERT_TRUE(harness.executor->runUntil([&] { return session != nullptr; }));
                // Lets the closure that stores the session run too; this is the difference from
                // the case above.
                harness.pump();
                model->scan().stopScan();
                break;
        }
        harness.pump();
        if (moment == Moment::beforeTheMatcher) {
            EXPECT_FALSE(session);  // no walk was started at all
        } else {
            ASSERT_TRUE(session);
            EXPECT_TRUE(session->isCancelled());
            // Even a cancelled session has to have its workers run, so that it can finish and the
            // model can go idle.
            session->startWorkers(1);
        }
        ASSERT_TRUE(harness.pumpUntilIdle(*model));
        EXPECT_FALSE(model->alert());
        EXPECT_EQ(model->scan().document(), old);
        EXPECT_FALSE(model->scan().live());
        EXPECT_TRUE(hasLog(*capture, platform::LogLevel::info, "Scan cancelled"));
        EXPECT_FALSE(model->scan().canStopScan());
    }
}

// Each case makes a new model, so the busy states do not add up. The harness is shared, so its
// list of scan options must stay empty through all of them.
TEST(ModelScan, RefusedWhileBusy) {
    ScanHarness harness;
    const auto tree = harness.makeTree();
    struct Case {
        const char* name;
        std::function<void(AppModel&)> busy;
    };
    const std::vector<Case> cases{
        {"loading", [](AppCore& m) { m.scan().setActivity(Activity::loading); }},
        {"analyzing", [](AppCore& m) { m.scan().setActivity(Activity::analyzing); }},
        {"a cleanup review", [](AppCore& m) { m.cleanup().setReview(CleanupReview{}); }},
        {"an uninstall review", [](AppCore& m) { m.applications().setUninstallReview(UninstallReview{}); }},
        {"a scan update", [](AppCore& m) { m.scan().setIsUpdatingScan(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = harness.model();
        c.busy(*model);
        EXPECT_FALSE(model->scan().canScan());
        // The call is made although canScan said no: scan has to refuse by itself and not rely on
        // its callers to ask first.
        model->scan().scan(tree);
        harness.pump();
        EXPECT_FALSE(model->scan().live());
        EXPECT_TRUE(harness.scanOptions.empty());
    }
}

// A total to expect exists for "/" alone and is read from the space meter. The small report has
// 600 not available, which is the answer unless the report names a used capacity: with 550 given,
// 550 wins. A result below 1 counts as unknown.
TEST(ModelScan, ExpectedBytes) {
    ScanHarness harness;
    auto model = harness.model();
    EXPECT_FALSE(model->scan().expectedScanBytes("/"));  // no meter
    auto full = testing::smallReport();
    full.availableCapacity = 1000;
    auto reserving = testing::smallReport();
    reserving.usedCapacity = 550;  // 50 of the 600 not available are kept back
    struct Case {
        std::string path;
        space_accounting::SpaceReport report;
        std::optional<std::int64_t> expected;
    };
    const std::vector<Case> cases{
        {"/", testing::smallReport(), 600},
        {"/home", testing::smallReport(), std::nullopt},
        {"/", full, std::nullopt},  // nothing used: below 1
        {"/", reserving, 550},
    };
    for (const auto& c : cases) {
        // The expected size comes from the meter, so the meter has to be brought up to date after
        // each new report.
        model->scan().setSpaceReport(c.report);
        model->updateMeter();
        EXPECT_EQ(model->scan().expectedScanBytes(c.path), c.expected) << c.path;
    }
}

// ---- rescanning one folder ----

struct RescanFixture {
    // Declared first, since the tree is written through it and the model is made from it. It is
    // also destroyed last.
    ScanHarness harness;
    std::string tree = harness.makeTree("home-scan");
    std::unique_ptr<AppModel> model;

    // The home path is set before the model is made, so that the scanned tree counts as the home
    // folder and its root reads "~". The scan is run to its end here, because node needs the
    // document it leaves.
    RescanFixture() {
        harness.home = tree;  // a scan of the home folder
        model = harness.model();
        model->scan().scan(tree);
        harness.pumpUntilIdle(*model);
    }
    // Looks the path up in the current document, so call it again after a rescan. The path must be
    // in the tree, as the result is dereferenced unchecked; an empty string gives the root.
    NodeID node(const std::string& relative) const {
        return *model->scan().document()->scan.tree.nodeAtPath(relative.empty() ? tree : tree + "/" + relative);
    }
};

// The busy cases all ask about the folder from the first case, which can be rescanned when idle,
// so a false there comes from the state alone.
TEST(ModelRescan, WhenAFolderCanBeRescanned) {
    RescanFixture fixture;
    auto& model = *fixture.model;
    ASSERT_TRUE(model.scan().document());
    const NodeID folder = fixture.node("a");
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<void()> reset;
        NodeID node;
        bool expected;
    };
    // The id 100000 lies far past the end of this small tree. It has to give false and must not be
    // used to read a node.
    const std::vector<Case> cases{
        {"a folder", [] {}, [] {}, folder, true},
        {"the root", [] {}, [] {}, NodeID::root, true},
        {"a file", [] {}, [] {}, fixture.node("a/one"), false},
        {"beyond the tree", [] {}, [] {}, NodeID(100000), false},
        {"while scanning", [&] { model.scan().setActivity(Activity::scanning); },
         [&] { model.scan().setActivity(Activity::idle); }, folder, false},
        {"while loading", [&] { model.scan().setActivity(Activity::loading); },
         [&] { model.scan().setActivity(Activity::idle); }, folder, false},
        {"a cleanup review", [&] { model.cleanup().setReview(CleanupReview{}); },
         [&] { model.cleanup().setReview(std::nullopt); }, folder, false},
        {"an uninstall review", [&] { model.applications().setUninstallReview(UninstallReview{}); },
         [&] { model.applications().setUninstallReview(std::nullopt); }, folder, false},
        {"another rescan", [&] { model.scan().setIsUpdatingScan(true); },
         [&] { model.scan().setIsUpdatingScan(false); }, folder, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_EQ(model.scan().canRescanFolder(c.node), c.expected);
        // Undone at once, because the cases share one model and a state left behind would turn the
        // later ones false for the wrong reason.
        c.reset();
    }
}

// Only "b" is scanned again, yet the sizes above it must follow: 60 bytes from the first scan and
// 40 from the new file give 100 at the root.
TEST(ModelRescan, AChangedSubfolderIsSplicedIn) {
    RescanFixture fixture;
    auto& model = *fixture.model;
    std::ofstream(fixture.tree + "/b/more") << std::string(40, 'y');
    model.scan().rescanFolder(fixture.node("b"));
    // The flag is up as soon as the call returns, before any queued work, and it keeps a full scan
    // from starting meanwhile.
    EXPECT_TRUE(model.scan().isUpdatingScan());
    EXPECT_FALSE(model.scan().canScan());
    // The end of a rescan is seen by the flag going down, whereas a full scan is waited for with
    // pumpUntilIdle.
    ASSERT_TRUE(fixture.harness.executor->runUntil([&] { return !model.scan().isUpdatingScan(); }));
    EXPECT_EQ(model.scan().document()->scan.tree.size(NodeID::root, SizeMode::logical), 100u);
    EXPECT_EQ(fixture.harness.announcements.back(), "Scanned b again.");
    // The root of a home scan reads "~".
    model.scan().rescanFolder(NodeID::root);
    ASSERT_TRUE(fixture.harness.executor->runUntil([&] { return !model.scan().isUpdatingScan(); }));
    EXPECT_EQ(fixture.harness.announcements.back(), "Scanned ~ again.");
}

// A stopped rescan leaves no trace, not even the log line that a stopped full scan writes. A
// failed one gives an alert and an error in the log. Both keep the document.
TEST(ModelRescan, CancelIsSilentAndFailureAlerts) {
    RescanFixture fixture;
    auto& model = *fixture.model;
    auto capture = std::make_shared<platform::CapturingLogSink>();
    // Set after the fixture has finished its own scan, so the empty record list below speaks for
    // the rescan alone.
    platform::ScopedLogSink sink(capture);
    const auto document = model.scan().document();
    const auto announced = fixture.harness.announcements.size();
    model.scan().rescanFolder(fixture.node("a"));
    EXPECT_TRUE(model.scan().canStopScan());
    model.scan().stopScan();
    ASSERT_TRUE(fixture.harness.executor->runUntil([&] { return !model.scan().isUpdatingScan(); }));
    EXPECT_FALSE(model.alert());
    EXPECT_EQ(model.scan().document(), document);
    EXPECT_EQ(fixture.harness.announcements.size(), announced);
    EXPECT_TRUE(capture->records().empty());

    // The folder is gone from the disk but still in the document, so node finds it and the rescan
    // is what fails.
    std::filesystem::remove_all(fixture.tree + "/a");
    model.scan().rescanFolder(fixture.node("a"));
    ASSERT_TRUE(fixture.harness.executor->runUntil([&] { return !model.scan().isUpdatingScan(); }));
    ASSERT_TRUE(model.alert());
    EXPECT_EQ(model.alert()->title, "Couldn't Scan");
    // The document keeps showing the folder: a rescan that fails takes nothing out of the tree.
    EXPECT_EQ(model.scan().document(), document);
    EXPECT_TRUE(hasLog(*capture, platform::LogLevel::error, "Couldn't rescan a folder: <private>"));
}

}  // namespace
}  // namespace app
