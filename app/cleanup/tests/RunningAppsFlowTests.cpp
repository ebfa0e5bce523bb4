// The running applications in the model with real processes: a copy of a small program inside a
// fixture "Editor.app" and one started with FLATPAK_ID that ignores the request to quit; steps
// wait for them, quitting ends one, and the re-check replaces its targets' problems.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "app/cleanup/CleanupFeature.h"
#include "app/testing/CleanupFlowRig.h"
#include "platform/apps/RunningApps.h"
#include "support/testing/SleepingChild.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using cleanup::CleanupProblem;
using testing::FlowRig;
using Phase = CleanupReview::Phase::Kind;
using Child = support::testing::SleepingChild;
using support::testing::sleepProgram;

bool executed(pid_t pid, const std::string& identifier) {
    for (int i = 0; i < 200000; ++i) {
        if (platform::applicationIdentifier(pid) == identifier) return true;
        ::sched_yield();
    }
    return false;
}

/// Makes the step wait for the application with the bundle identifier.
void waitFor(CleanupReview& review, std::size_t step, const std::string& bundleID) {
    auto& planned = review.plan.steps.at(step);
    rules::Rule rule = planned.rule.get();
    rule.removal.quitApp = true;
    rule.owner = rules::RuleOwner{};
    rule.owner->bundleId = bundleID;
    planned.rule = rules::SharedRule(std::make_shared<const rules::Rule>(rule));
}

TEST(RunningAppsFlow, QuittingEndsTheApplicationAndItsStepsAreCheckedAgain) {
    // Identifiers of this test process's own: other tests run beside it and start applications of
    // their own, which quitting by identifier must never reach.
    const std::string editorID = "com.example.Editor." + std::to_string(::getpid());
    const std::string stubbornID = "org.example.Stubborn." + std::to_string(::getpid());
    FlowRig rig;
    rig.makeHome();
    // The editor: a copy of a small program inside a bundle with its Info.plist.
    const fs::path bundle = fs::path(rig.folder.path()) / "Applications/Editor.app";
    fs::create_directories(bundle / "Contents/MacOS");
    std::ofstream(bundle / "Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>"
        << editorID << "</string></dict></plist>\n";
    const std::string editorProgram = (bundle / "Contents/MacOS/Editor").string();
    fs::copy_file(sleepProgram(), editorProgram);
    fs::permissions(editorProgram, fs::perms::owner_all);
    Child editor(editorProgram, {}, false);
    Child stubborn(sleepProgram(), {"FLATPAK_ID=" + stubbornID}, true);
    ASSERT_TRUE(executed(editor.pid, editorID));
    ASSERT_TRUE(executed(stubborn.pid, stubbornID));

    auto environment = rig.environment();
    environment.cleanup.runningApplications = [] { return platform::runningApplicationIDsOfThisUser(); };
    environment.cleanup.terminateApplications = [](const std::string& id) {
        platform::terminateApplicationsOfThisUser(id);
    };
    auto model = std::make_unique<AppModel>(SnapshotStore{rig.folder.path() + "/Support/Scans"},
                                            *platform::UserDefaults::suite("org.example.Pardle", rig.folder.path()),
                                            std::nullopt, environment);
    rig.install(*model);
    model->cleanup().beginCleanupReview({rig.item(*model, ".cache/pip"), rig.item(*model, ".npm/_cacache")});
    rig.runAll();
    ASSERT_EQ(model->cleanup().review()->phase.kind, Phase::ready);
    const std::string pipTarget =
        std::get<cleanup::CleanupStep::Trash>(model->cleanup().review()->plan.steps.at(0).action).targets.at(0).path;
    model->cleanup().mutateReview([&](std::optional<CleanupReview>& review) {
        waitFor(*review, 0, editorID);
        waitFor(*review, 1, stubbornID);
        review->problems[pipTarget] = CleanupProblem::inUse;  // found while the editor ran
    });

    model->cleanup().startObservingApps();
    EXPECT_TRUE(model->cleanup().runningApps().count(editorID));
    EXPECT_TRUE(model->cleanup().runningApps().count(stubbornID));
    EXPECT_EQ(model->cleanup().review()->appsToQuit(model->cleanup().runningApps()).size(), 2u);

    model->cleanup().quitApps(editorID);
    model->cleanup().quitApps(stubbornID);
    model->cleanup().quitApps(std::nullopt);
    EXPECT_EQ(model->cleanup().quittingApps(), (std::set<std::string>{editorID, stubbornID}));
    rig.runAll();
    EXPECT_EQ(editor.waitForEnd(), SIGTERM);

    // The next refresh, a second later on the model's clock, sees it gone.
    rig.clock->advance(1.0);
    ASSERT_TRUE(rig.runUntil([&] { return !model->cleanup().runningApps().count(editorID); }));
    ASSERT_TRUE(rig.runUntil([&] { return !model->cleanup().review()->problems.count(pipTarget); }));
    EXPECT_EQ(model->cleanup().quittingApps(), std::set<std::string>{stubbornID});
    EXPECT_EQ(model->cleanup().review()->appsToQuit(model->cleanup().runningApps()).size(), 1u);
    EXPECT_EQ(model->cleanup().review()->phase.kind, Phase::ready);

    // The one that ignores the request keeps running and stays among those being quit.
    rig.clock->advance(1.0);
    rig.runUntil([&] { return rig.main->pendingCount() == 0; });
    rig.runAll();
    EXPECT_TRUE(model->cleanup().runningApps().count(stubbornID));
    EXPECT_EQ(model->cleanup().quittingApps(), std::set<std::string>{stubbornID});
}

TEST(RunningAppsFlow, RefreshesComputeWhatStopped) {
    FlowRig rig;
    rig.makeHome();
    auto model = rig.model();
    rig.install(*model);
    // The first refresh finds nothing stopped; a launch then a quit gives one stop.
    rig.running = {"a", "b"};
    model->cleanup().refreshRunningApps();
    model->cleanup().beginCleanupReview({rig.item(*model, ".cache/pip")});
    rig.runAll();
    const std::string target =
        std::get<cleanup::CleanupStep::Trash>(model->cleanup().review()->plan.steps.at(0).action).targets.at(0).path;
    model->cleanup().mutateReview([&](std::optional<CleanupReview>& review) {
        waitFor(*review, 0, "b");
        review->problems[target] = CleanupProblem::inUse;
    });
    model->cleanup().quitApps("never-ran");
    rig.running = {"a", "b", "c"};
    model->cleanup().refreshRunningApps();
    rig.runAll();
    EXPECT_TRUE(model->cleanup().review()->problems.count(target)) << "nothing stopped: no re-check";
    EXPECT_TRUE(model->cleanup().quittingApps().empty());
    rig.running = {"a"};
    model->cleanup().refreshRunningApps();
    rig.runAll();
    EXPECT_FALSE(model->cleanup().review()->problems.count(target));
    EXPECT_EQ(rig.terminated, std::vector<std::string>{"never-ran"});
}

}  // namespace
}  // namespace app
