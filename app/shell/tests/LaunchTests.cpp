/*
 * Takes AppModel through launches and checks what happens in which order: the cleanups are
 * settled, the watchers start, the last scan is reloaded or the root scanned, the change journal
 * is asked and the onboarding pages are chosen. ScanHarness supplies the store, the defaults and
 * an environment that records calls and gives preset answers. Its executor holds background work
 * until a test runs it, so state can be checked or changed between two steps. Whatever a launch
 * should find, such as a stored scan, an access status or a seen flag, has to be set up before
 * start().
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <thread>

#include "app/cleanup/CleanupFeature.h"
#include "app/scan/ScanLocations.h"
#include "app/settings/SettingsFeature.h"
#include "app/shell/AppModel.h"
#include "app/testing/ScanTestHarness.h"
#include "platform/Logger.h"
#include "platform/events/LinuxEventHistory.h"

namespace app {
namespace {

using testing::ScanHarness;
using Rescan = scanner::ChangeJournal::RescanReason;

// A stored last scan of a small tree, with or without a change-journal marker.
void storeLastScan(ScanHarness& harness, bool withMarker) {
    using namespace rules::testing;
    node_model::DiskScan scan{buildTree(harness.home, {file("cache/x", 5), file("y", 7)}), {}};
    scan.info.rootPath = harness.home;
    // Volume and marker carry the same UUID. Without this block the stored scan has no marker, and
    // the launch has nothing to ask the journal about.
    if (withMarker) {
        scan.info.volume = node_model::VolumeIdentity{1, "ext4", std::string("UUID"), true};
        scan.info.journal = node_model::JournalMarker{42, std::string("UUID")};
    }
    // A failed ASSERT leaves just this helper. The calling test goes on without a stored scan and
    // fails at its own checks.
    ASSERT_TRUE(harness.store().save(scan).has_value());
}

TEST(ModelLaunch, RunsOnceAndNeverUnderATestRun) {
    {
        ScanHarness harness;
        auto environment = harness.environment();
        // With this applied, start() still reports completion, but the model stays unstarted and
        // makes no call into the environment.
        leaveOutUnderTestHost(environment);
        AppModel model(harness.store(), harness.defaults(), std::nullopt, environment);
        bool done = false;
        model.start([&] { done = true; });
        harness.pump();
        EXPECT_TRUE(done);
        EXPECT_FALSE(model.hasStarted);
        EXPECT_EQ(model.scan().activity(), Activity::idle);
        EXPECT_TRUE(harness.calls.empty());
    }
    ScanHarness harness;
    // Access is denied so that no scan of the root follows, which granted access without a stored
    // scan would bring about.
    harness.access = FullDiskAccessStatus::denied;
    auto model = harness.model();
    int launches = 0;
    model->start([&] { ++launches; });
    harness.pump();
    model->start([&] { ++launches; });
    harness.pump();
    // This counts callbacks, not launches: the second start() reports completion too, while the
    // counts below show that the watchers were registered once.
    EXPECT_EQ(launches, 2);
    EXPECT_EQ(std::count(harness.calls.begin(), harness.calls.end(), "watchAppActivation"), 1);
    EXPECT_EQ(std::count(harness.calls.begin(), harness.calls.end(), "observeWorkspaceApps"), 1);
}

TEST(ModelLaunch, WatchersStartOnlyOnceTheCleanupsAreSettled) {
    ScanHarness harness;
    harness.access = FullDiskAccessStatus::denied;
    auto model = harness.model();
    bool done = false;
    model->start([&] { done = true; });
    // The settling runs in the background; until it is done nothing else of the launch happens.
    EXPECT_TRUE(harness.calls.empty());
    EXPECT_EQ(model->scan().activity(), Activity::idle);
    // Runs exactly one task, so the settling is separated from the rest of the launch, which
    // pump() then carries out.
    ASSERT_TRUE(harness.executor->runOne());  // the settling
    harness.pump();
    EXPECT_TRUE(done);
    // The comparison covers the whole list, so an additional, missing or reordered call fails as
    // well.
    EXPECT_EQ(harness.calls,
              (std::vector<std::string>{"watchAppActivation", "observeWorkspaceApps", "watchMountTable"}));
    EXPECT_EQ(model->scan().activity(), Activity::idle);
    EXPECT_TRUE(model->cleanup().trashSummary());  // measured once the launch was done
}

TEST(ModelLaunch, AScanStartedWhileSettlingKeepsItsState) {
    ScanHarness harness;
    const auto tree = harness.makeTree();
    storeLastScan(harness, false);
    auto model = harness.model();
    std::vector<Activity> activities;
    // Records each change from before start() on, so that a short-lived state, such as a reload
    // that begins and ends within one pump, would show up in the list.
    QObject::connect(&model->scan(), &ScanFeature::activityChanged,
                     [&] { activities.push_back(model->scan().activity()); });
    model->start();
    model->scan().scan(tree);  // while the settling waits in the background
    EXPECT_EQ(model->scan().activity(), Activity::scanning);
    ASSERT_TRUE(harness.executor->runOne());                  // the settling; the launch goes on meanwhile
    EXPECT_EQ(model->scan().activity(), Activity::scanning);  // the launch does not overwrite it
    EXPECT_FALSE(model->scan().canScan());                    // and no second scan may start
    ASSERT_TRUE(harness.pumpUntilIdle(*model));
    harness.pump();
    // No loading entry appears: the launch skipped the reload of the stored scan because a scan
    // was already under way.
    EXPECT_EQ(activities, (std::vector{Activity::scanning, Activity::analyzing, Activity::idle}));
    ASSERT_TRUE(model->scan().document());
    EXPECT_EQ(model->scan().document()->scan.info.rootPath, tree);  // the old scan was not reloaded over it
    EXPECT_EQ(harness.scanOptions.size(), 1u);
}

// "Pardle ~/Downloads": the folder handed over while the launch reloads the last scan is scanned
// once the reload is done, not refused for the reload's sake; handed over before or after, it is
// scanned at once.
TEST(ModelLaunch, AFolderHandedOverWhileTheLastScanReloadsIsScannedAfterIt) {
    for (const bool duringReload : {true, false}) {
        SCOPED_TRACE(duringReload ? "during the reload" : "after the launch");
        ScanHarness harness;
        const auto tree = harness.makeTree();
        storeLastScan(harness, false);
        auto model = harness.model();
        model->start();
        if (duringReload) {
            // The folder arrives as soon as the launch, once the settling is done, reloads the last scan.
            bool handed = false;
            // The slot runs inside the signal that announces the loading state, which places the
            // handover in the middle of the reload. The flag keeps a later change back to loading
            // from handing the folder over twice.
            const auto handing = QObject::connect(&model->scan(), &ScanFeature::activityChanged, [&] {
                if (handed || model->scan().activity() != Activity::loading) return;
                handed = true;
                model->scanHandedOver(tree);
                EXPECT_EQ(model->scan().activity(), Activity::loading);  // it waits for the reload
            });
            harness.pump();
            QObject::disconnect(handing);  // `handed` ends with this block
            // Without this check the case would prove nothing if the launch had not gone through a
            // loading state at all.
            ASSERT_TRUE(handed);
        } else {
            harness.pump();
            ASSERT_TRUE(model->scan().document());  // the last scan, reloaded
            ASSERT_EQ(model->scan().activity(), Activity::idle);
            model->scanHandedOver(tree);
            // Checked before any pumping: with the model idle, the scan begins within the call
            // itself.
            EXPECT_EQ(model->scan().activity(), Activity::scanning);
        }
        ASSERT_TRUE(harness.pumpUntilIdle(*model));
        harness.pump();
        ASSERT_TRUE(model->scan().document());
        EXPECT_EQ(model->scan().document()->scan.info.rootPath, tree);
        // Without a queued folder the first case would end with no scan, and a folder scanned both
        // at once and after the reload would give two.
        EXPECT_EQ(harness.scanOptions.size(), 1u);  // one scan: the folder's
    }
}

TEST(ModelLaunch, AFailingCatalogGivesOneAlertAndNoReload) {
    ScanHarness harness;
    harness.catalogFails = true;
    harness.access = FullDiskAccessStatus::denied;  // no scan of the root follows
    // A readable scan is stored on purpose, so the missing document below comes from the failed
    // catalog and not from an empty store.
    storeLastScan(harness, false);
    auto capture = std::make_shared<platform::CapturingLogSink>();
    platform::ScopedLogSink sink(capture);
    auto model = harness.model();
    int alerts = 0;
    // Counts changes of the alert rather than looking at its final value, so a second alert
    // replacing the first would be noticed.
    QObject::connect(model.get(), &AppModel::alertChanged, [&] { ++alerts; });
    model->start();
    harness.pump();
    EXPECT_EQ(alerts, 1);
    ASSERT_TRUE(model->alert());
    EXPECT_EQ(model->alert()->title, "Explanations Aren't Available");
    EXPECT_EQ(model->alert()->message,
              "The app's list of what files are couldn't be read. Reinstalling the app should fix this.");
    // No matcher exists without the catalog. ScanDocument::make takes one, as the other tests
    // show, so the stored scan is left alone.
    EXPECT_FALSE(model->matcher);
    EXPECT_FALSE(model->scan().document());
    EXPECT_EQ(model->scan().activity(), Activity::idle);
    // The alert gives the user general advice, while the cause, "no catalog here", goes to the
    // log.
    const auto messages = capture->messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Couldn't load the rules catalog: no catalog here"),
              messages.end());
}

TEST(ModelLaunch, ACorruptSnapshotIsKeptAsideAndTheRootIsScanned) {
    ScanHarness harness;
    std::filesystem::create_directories(harness.store().directory);
    // The file stands where the store looks for its snapshot but can't be decoded, so the reload
    // starts and then fails, unlike a launch with no file.
    std::ofstream(harness.store().fileURL()) << "not a snapshot";
    // The scan of the scan root is observed at its start; it is stopped before it walks "/".
    harness.startScan =
        [](const std::string& path,
           const scanner::ScanOptions&) -> support::Result<std::shared_ptr<scanner::ScanSession>, scanner::ScanError> {
        return support::unexpected(scanner::ScanError::cannotOpen({"open", path, ENOENT}));
    };
    auto capture = std::make_shared<platform::CapturingLogSink>();
    platform::ScopedLogSink sink(capture);
    auto model = harness.model();
    std::vector<Activity> activities;
    QObject::connect(&model->scan(), &ScanFeature::activityChanged,
                     [&] { activities.push_back(model->scan().activity()); });
    std::optional<std::string> alertBeforeScan;
    model->start();
    harness.pump();
    // The first pair is the reload that fails on the damaged file, the second the root scan that
    // the replaced startScan refuses at once.
    EXPECT_EQ(activities,
              (std::vector<Activity>{Activity::loading, Activity::idle, Activity::scanning, Activity::idle}));
    ASSERT_EQ(harness.scanOptions.size(), 1u);
    // The snapshot was renamed and not copied: the ".bad" file is there and the original name is
    // free for the next save.
    EXPECT_TRUE(std::filesystem::exists(harness.store().fileURL().string() + ".bad"));
    EXPECT_FALSE(std::filesystem::exists(harness.store().fileURL()));
    bool logged = false;
    for (const auto& record : capture->records())
        logged = logged || (record.level == platform::LogLevel::error &&
                            record.message.starts_with("Couldn't reload the last scan"));
    EXPECT_TRUE(logged);
    // The only alert is the failed scan's; the set-aside snapshot has its line in the status line
    // until the next document.
    ASSERT_TRUE(model->alert());
    EXPECT_EQ(model->alert()->title, "Couldn't Scan");
    const std::string notice = "The last scan couldn't be read and was set aside as \u201Clast.scan.bad\u201D";
    EXPECT_NE(model->statusText().find(notice), std::string::npos) << model->statusText();
    // The activity is set by hand to see the status line during a scan without running one. The
    // notice is joined to the activity's own text and does not give way to it.
    model->scan().setActivity(Activity::scanning);
    EXPECT_EQ(model->statusText(), "Scanning\u2026 \u00B7 " + notice);
    model->scan().setActivity(Activity::idle);
    using namespace rules::testing;
    node_model::DiskScan scan{buildTree("/data", {file("x", 1)}), {}};
    // Installing any document is enough to clear the notice, so a small one built in memory does,
    // with a rule whose path matches nothing in it.
    model->installDocument(std::make_shared<const ScanDocument>(ScanDocument::make(
                               scan, makeMatcher({makeRule("r", {"/nowhere"})}), model->nextRevision(), {})),
                           true);
    EXPECT_EQ(model->statusText().find(notice), std::string::npos) << model->statusText();
}

TEST(ModelLaunch, ChangeJournalAnswers) {
    struct Case {
        const char* name;
        bool withMarker;
        std::optional<scanner::ChangeJournal::Changes> answer;
        Changes expected;
        int questions;
    };
    // An empty list and a missing answer are different results: none means the journal was asked
    // and reported nothing, unknown means that it can't tell. A list is reduced to its length, so
    // "/a" and "/b" give changed(2). The last column shows whether the journal was asked at all.
    const std::vector<Case> cases{
        {"no marker: unknown without asking", false, std::nullopt, Changes::unknown(), 0},
        {"an empty list: none", true, scanner::ChangeJournal::Changed{{}, 50}, Changes::none(), 1},
        {"two folders", true, scanner::ChangeJournal::Changed{{"/a", "/b"}, 50}, Changes::changed(2), 1},
        {"a reset journal: unknown", true, scanner::ChangeJournal::FullRescanNeeded{Rescan::journalReset},
         Changes::unknown(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanHarness harness;
        // Keeps the launch to reloading the stored scan and asking about it.
        harness.access = FullDiskAccessStatus::denied;
        harness.journalAnswer = c.answer;
        storeLastScan(harness, c.withMarker);
        auto model = harness.model();
        model->start();
        harness.pump();
        ASSERT_TRUE(model->scan().document());
        EXPECT_EQ(model->scan().changes(), c.expected);
        EXPECT_EQ(harness.journalQuestions, c.questions);
    }
}

TEST(ModelLaunch, TheAppsOwnFoldersAreNoChangeSinceTheScan) {
    struct Case {
        const char* name;
        std::vector<std::string> changed;
        Changes expected;
    };
    // This harness lends nothing but its paths, so that the table can be written before each case
    // creates a harness with a temporary folder of its own.
    ScanHarness probe;
    const std::string support = probe.folder.path() + "/support";
    const std::string settings = probe.folder.path() + "/defaults";
    // The support folder is left out together with what lies below it, the settings folder only by
    // itself, so "defaults/other" counts. Paths are compared by whole components: "supportx"
    // begins with the same letters as "support" but is another folder and counts too, which makes
    // two in the last case.
    const std::vector<Case> cases{
        {"the scans and the settings file only: none", {support, support + "/Scans", settings}, Changes::none()},
        {"a user's folder beside them counts alone",
         {support + "/Scans", settings, probe.home + "/Documents"},
         Changes::changed(1)},
        {"a folder inside the settings folder is the user's",
         {settings + "/other", support + "x"},
         Changes::changed(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanHarness harness;
        std::set<std::string> changed;
        for (auto folder : c.changed) {
            // Moves the path from the probe's folder to this case's. The replacement goes by
            // length and does not look at the text, so each path in the table must begin with the
            // probe's folder.
            folder.replace(0, probe.folder.path().size(), harness.folder.path());
            changed.insert(folder);
        }
        harness.journalAnswer = scanner::ChangeJournal::Changed{changed, 50};
        storeLastScan(harness, true);
        auto model = harness.model();
        model->start();
        harness.pump();
        ASSERT_TRUE(model->scan().document());
        EXPECT_EQ(model->scan().changes(), c.expected);
    }
}

TEST(ModelLaunch, ALateJournalAnswerIsDropped) {
    ScanHarness harness;
    // If this answer were taken over, the model would show changed(1), which the last check tells
    // apart from none.
    harness.journalAnswer = scanner::ChangeJournal::Changed{{"/a"}, 50};
    auto model = harness.model();
    using namespace rules::testing;
    node_model::DiskScan scan{buildTree("/data", {file("x", 1)}), {}};
    // The marker is needed here: without one the model would answer unknown by itself and there
    // would be no late answer to drop.
    scan.info.volume = node_model::VolumeIdentity{1, "ext4", std::string("UUID"), true};
    scan.info.journal = node_model::JournalMarker{42, std::string("UUID")};
    auto matcher = makeMatcher({makeRule("r", {"/nowhere"})});
    // Both documents come from the same scan and matcher and differ in their revision, 1 and 2, so
    // the paths and the marker can't tell them apart.
    auto first = std::make_shared<const ScanDocument>(ScanDocument::make(scan, matcher, 1, {}));
    auto second = std::make_shared<const ScanDocument>(ScanDocument::make(scan, matcher, 2, {}));
    model->installDocument(first, true);
    model->detectChanges(*first);
    model->installDocument(second, true);  // a new scan arrived before the answer
    harness.pump();
    // The question did go out, so the unchanged result below is due to the answer being dropped
    // and not to its never being asked for.
    EXPECT_EQ(harness.journalQuestions, 1);
    EXPECT_EQ(model->scan().changes(), Changes::none());
}

TEST(ModelLaunch, TheRealJournalSeesAFileAddedAfterTheScan) {
    ScanHarness harness;
    const auto tree = harness.makeTree();
    auto environment = harness.environment();
    // The model asks the system's journal here instead of getting the harness's preset answer.
    environment.scan.changeJournal = [](const node_model::JournalMarker& marker, const std::string& root,
                                        std::int32_t device, support::Duration timeout) {
        return scanner::ChangeJournal::changes(marker, root, device, timeout);
    };
    // Folders made just before a scan may carry change times after its marker on a busy machine
    // (a fine-grained stamp runs ahead of the coarse clock the marker is read from): the scan
    // starts once the coarse clock has passed the tree's newest change time, so that only the
    // folder changed below counts.
    std::uint64_t newest = 0;
    for (const char* folder : {"", "/a", "/b", "/cache"}) {
        struct stat st {};
        ASSERT_EQ(::stat((tree + folder).c_str(), &st), 0);
        // Seconds and nanoseconds are joined into one count of nanoseconds, the unit the clock
        // below is compared in: 2 s and 5 ns give 2000000005.
        newest = std::max(newest, static_cast<std::uint64_t>(st.st_ctim.tv_sec) * 1000000000u +
                                      static_cast<std::uint64_t>(st.st_ctim.tv_nsec));
    }
    // The number of rounds is limited, so a clock that stands still can't hang the test. The loop
    // then gives up and the scan starts anyway.
    for (int spin = 0; spin < 10000000 && platform::coarseWallClock() <= newest; ++spin) std::this_thread::yield();
    {
        // The first model lives in this block alone. It is gone before the second one is created,
        // which has to get the scan and its marker from the store, as a new launch would.
        AppModel model(harness.store(), harness.defaults(), std::nullopt, environment);
        model.scan().scan(tree);
        ASSERT_TRUE(harness.pumpUntilIdle(model));
        ASSERT_TRUE(model.scan().document());
        const auto& info = model.scan().document()->scan.info;
        // Without a volume identifier the marker can't be tied to this volume later, so the test
        // is skipped and not failed.
        if (!info.journal || !info.journal->deviceUUID) GTEST_SKIP() << "this volume has no identifier";
        // A file added to one folder; its folder's change time must pass the scan's marker (the
        // file system's time stamps may lag the clock by a tick, so it is touched until it does).
        for (int attempt = 0; attempt < 100000; ++attempt) {
            // Each round uses a new name, because adding an entry updates the folder's change
            // time, while rewriting an existing file would leave it as it was.
            std::ofstream(tree + "/a/added-" + std::to_string(attempt)) << "new";
            struct stat st {};
            ::stat((tree + "/a").c_str(), &st);
            const auto changed = static_cast<std::uint64_t>(st.st_ctim.tv_sec) * 1000000000u +
                                 static_cast<std::uint64_t>(st.st_ctim.tv_nsec);
            // A stamp equal to the marker is enough, so the journal must count a change at the
            // marker's own time as later than the scan.
            if (changed >= info.journal->eventID) break;
        }
    }
    AppModel model(harness.store(), harness.defaults(), std::nullopt, environment);
    model.start();
    // Waits for any answer other than the initial none. An unknown would end the wait as well and
    // then fail the exact check below.
    ASSERT_TRUE(harness.executor->runUntil([&] { return model.scan().changes() != Changes::none(); }));
    // Only "/a" gained entries. However many files the loop added, they count as one folder, and
    // the parent's change time is not touched by them.
    EXPECT_EQ(model.scan().changes(), Changes::changed(1));
}

TEST(ModelLaunch, OnboardingPages) {
    using Page = OnboardingPage;
    struct Case {
        const char* name;
        bool lastScan;
        FullDiskAccessStatus access;
        bool accessSeen;
        bool offersMenuBar;
        bool menuBarSeen;
        std::vector<Page> pages;
    };
    const auto denied = FullDiskAccessStatus::denied;
    const auto unknown = FullDiskAccessStatus::unknown;
    const auto granted = FullDiskAccessStatus::granted;
    // The access page needs three things: access not granted, the page not seen yet and no stored
    // scan. The menu bar page needs the offer and its own flag unset, whatever the access. When
    // both apply, access comes first.
    const std::vector<Case> cases{
        {"first launch without access", false, denied, false, true, false, {Page::fullDiskAccess, Page::menuBar}},
        {"unknown counts as denied", false, unknown, false, false, false, {Page::fullDiskAccess}},
        {"both seen", false, denied, true, true, true, {}},
        {"a reloaded scan never asks for access", true, denied, false, true, false, {Page::menuBar}},
        {"granted access, no scan", false, granted, false, true, false, {Page::menuBar}},
        {"a build without the agent", false, granted, false, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanHarness harness;
        harness.access = c.access;
        harness.offersMenuBarPage = c.offersMenuBar;
        // Two of the cases start a root scan on their own. Refusing it here still lets the harness
        // record the attempt, without walking the file system.
        harness.startScan = [](const std::string& path, const scanner::ScanOptions&)
            -> support::Result<std::shared_ptr<scanner::ScanSession>, scanner::ScanError> {
            return support::unexpected(scanner::ScanError::cannotOpen({"open", path, ENOENT}));
        };
        if (c.lastScan) storeLastScan(harness, false);
        // The flags are written before the model is created, as if an earlier launch had left
        // them.
        auto defaults = harness.defaults();
        if (c.accessSeen) {
            ASSERT_TRUE(defaults.set("onboardingSeen", platform::PlistValue{true}).has_value());
        }
        if (c.menuBarSeen) {
            ASSERT_TRUE(defaults.set("menuBarOnboardingSeen", platform::PlistValue{true}).has_value());
        }
        auto model = harness.model();
        model->start();
        harness.pump();
        EXPECT_EQ(model->settings().onboardingPages(), c.pages);
        EXPECT_EQ(model->settings().showsOnboarding(), !c.pages.empty());
        // With access and no scan the root scan started on its own.
        EXPECT_EQ(harness.scanOptions.size(), !c.lastScan && c.access == granted ? 1u : 0u);
    }
}

TEST(ModelLaunch, CompletingTheOnboardingPages) {
    ScanHarness harness;
    harness.access = FullDiskAccessStatus::denied;
    harness.offersMenuBarPage = true;
    auto model = harness.model();
    model->start();
    harness.pump();
    ASSERT_EQ(model->settings().onboardingPages(),
              (std::vector{OnboardingPage::fullDiskAccess, OnboardingPage::menuBar}));
    // Finishing one page takes that page alone off the list, and the sheet stays open for the
    // other.
    model->settings().completeAccessOnboarding(false);
    EXPECT_EQ(model->settings().onboardingPages(), std::vector{OnboardingPage::menuBar});
    EXPECT_TRUE(model->settings().showsOnboarding());
    // Read through a new defaults object, which shows that the flag was stored and is not merely
    // held by the model.
    EXPECT_EQ(harness.defaults().boolValue("onboardingSeen"), std::optional<bool>(true));
    model->settings().finishMenuBarOnboarding();
    EXPECT_TRUE(model->settings().onboardingPages().empty());
    EXPECT_FALSE(model->settings().showsOnboarding());
    EXPECT_EQ(harness.defaults().boolValue("menuBarOnboardingSeen"), std::optional<bool>(true));

    // A later launch shows no sheet.
    auto again = harness.model();
    // The second model shares the harness, and access is still denied, so the stored flags are
    // what keeps both pages away.
    again->start();
    harness.pump();
    EXPECT_FALSE(again->settings().showsOnboarding());
}

TEST(ModelLaunch, AccessFollowsActivationsAndTheSettingsLinkFallsBack) {
    ScanHarness harness;
    harness.access = FullDiskAccessStatus::denied;
    harness.withOpener = true;
    auto model = harness.model();
    model->start();
    harness.pump();
    EXPECT_EQ(model->settings().access(), FullDiskAccessStatus::denied);
    int accessChanges = 0;
    // Connected after the launch, so the status set during it is not counted.
    QObject::connect(&model->settings(), &SettingsFeature::accessChanged, [&] { ++accessChanges; });
    // This is the callback the model registered during the launch. Calling it stands for the app
    // being activated, and the model then reads the access status again.
    ASSERT_TRUE(harness.activated);
    harness.activated();
    EXPECT_EQ(accessChanges, 0);  // unchanged: nobody is told
    harness.access = FullDiskAccessStatus::granted;
    harness.activated();
    EXPECT_EQ(model->settings().access(), FullDiskAccessStatus::granted);
    EXPECT_EQ(accessChanges, 1);

    model->settings().openFullDiskAccessSettings();
    EXPECT_EQ(harness.openedURLs.size(), 2u);  // the first address failed: the general page follows
    // Cleared so that the next count covers the second call alone: once the opener succeeds, the
    // first address is enough and no fallback follows.
    harness.openedURLs.clear();
    harness.openerSucceeds = true;
    model->settings().openFullDiskAccessSettings();
    EXPECT_EQ(harness.openedURLs.size(), 1u);
}

}  // namespace
}  // namespace app
