/*
 * Drives the model's helper and snapshots features against a fake helper rig and a harness that
 * runs their pending work on demand, so a test can check the state while a request is under way
 * and again once it has ended. A typical test builds a rig and a harness, makes a model from them,
 * and refreshes the helper status before acting, because authorization is refused while the status
 * isn't enabled. The snapshot tests also replace the environment's space readings and report
 * loading, and count those calls to show which steps ran. The fakes capture locals by reference,
 * so those locals have to outlive the work that calls back into them.
 */
#include <gtest/gtest.h>

#include "app/helper/HelperFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/snapshots/SnapshotsFeature.h"
#include "app/testing/CleanupHarness.h"
#include "helper-protocol/HelperWire.h"
#include "support/SerialQueue.h"

namespace app {
namespace {

using helper_client::HelperDaemon;
using helper_client_testing::Frame;
using helper_client_testing::Response;
using helper_protocol::HelperFailure;
using helper_protocol::HelperReply;
using testing::CleanupHarness;
using testing::FakeHelperRig;
namespace Code = platform::AuthorizationStatusCode;
using Status = HelperDaemon::Status;

// Keeps the reply of an authorization request; an empty value means "not answered yet", which
// differs from a refusal (false). The receiver holds `this`, so the Answer must stay where it is
// until the request has ended.
struct Answer {
    std::optional<bool> value;
    std::function<void(bool)> receiver() {
        return [this](bool granted) { value = granted; };
    }
};

// A model made without a helper handle must still answer an authorization request with false
// rather than leave its caller waiting, and must send no signal and make no announcement.
TEST(HelperState, WithoutAHandleNothingChanges) {
    CleanupHarness harness;
    auto model = harness.model();
    QSignalSpy changed(&model.get()->helper(), &HelperFeature::helperStateChanged);
    model->helper().refreshHelperStatus();
    model->helper().setUpHelper();
    Answer answer;
    model->helper().authorizeAdministrator(std::nullopt, answer.receiver());
    harness.runAll();
    EXPECT_EQ(answer.value, std::optional<bool>(false));
    EXPECT_EQ(model->helper().helperState(), HelperState{});
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(harness.announcements.empty());
}

TEST(HelperState, StatusAndSetUp) {
    FakeHelperRig rig;
    CleanupHarness harness;
    auto model = harness.model(rig.privilegedHelper());
    QSignalSpy changed(&model.get()->helper(), &HelperFeature::helperStateChanged);
    model->helper().refreshHelperStatus();
    harness.runAll();
    EXPECT_EQ(model->helper().helperState().status, Status::enabled);
    model->helper().refreshHelperStatus();
    harness.runAll();
    // Two refreshes, one signal: the first moves the state from its default to enabled, the second
    // reads enabled again.
    EXPECT_EQ(changed.count(), 1) << "an unchanged status notifies nobody";

    struct Case {
        std::int64_t statusAfter;
        bool registrationFails;
        Status expected;
        bool hasError;
        int settingsOpened;
    };
    // The status read after registering decides the outcome, not the registration's own result. In
    // the first row registering fails, yet the status is enabled, so no error is kept. Waiting for
    // approval isn't an error either: it opens the settings once. The last two rows leave an
    // error.
    const std::vector<Case> cases = {
        {platform::ServiceStatusCode::enabled, true, Status::enabled, false, 0},
        {platform::ServiceStatusCode::requiresApproval, false, Status::waitingForApproval, false, 1},
        {platform::ServiceStatusCode::notRegistered, false, Status::notRegistered, true, 0},
        {platform::ServiceStatusCode::noAnswer, false, Status::unavailable, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(helper_client::toString(c.expected)));
        FakeHelperRig each;
        CleanupHarness h;
        auto m = h.model(each.privilegedHelper());
        each.manager->setStatus(c.statusAfter);
        if (c.registrationFails)
            each.manager->setRegisterResult(support::unexpected(platform::ServiceError{"register", 1, "no"}));
        m->helper().setUpHelper();
        // Holds before any pending work has run, so the flag is set within the call itself; that
        // is what lets the next call be turned away.
        EXPECT_TRUE(m->helper().helperState().isSettingUp);
        m->helper().setUpHelper();  // ignored while one runs
        h.runAll();
        EXPECT_FALSE(m->helper().helperState().isSettingUp);
        EXPECT_EQ(m->helper().helperState().status, c.expected);
        EXPECT_EQ(m->helper().helperState().setupError.has_value(), c.hasError);
        EXPECT_EQ(each.manager->openSettingsCount(), c.settingsOpened);
        // Failure is what gets announced; a set-up that succeeds or waits for approval says
        // nothing.
        EXPECT_EQ(h.announcements.size(), c.hasError ? 1u : 0u);
        if (c.hasError) {
            EXPECT_EQ(m->helper().helperState().setupError->find("macOS"), std::string::npos);
        }
    }
}

TEST(HelperState, Authorization) {
    struct Case {
        platform::AuthorizationStatus status;
        bool granted;
        bool hasError;
    };
    // Cancelling the dialog is a refusal without an error text, while a denial leaves one to show.
    for (const auto& c :
         std::vector<Case>{{Code::success, true, false}, {Code::canceled, false, false}, {Code::denied, false, true}}) {
        SCOPED_TRACE(c.status);
        FakeHelperRig rig;
        CleanupHarness harness;
        auto model = harness.model(rig.privilegedHelper());
        model->helper().refreshHelperStatus();
        harness.runAll();
        rig.authority->queueCopyStatuses({c.status});
        Answer first, second;
        model->helper().authorizeAdministrator(std::nullopt, first.receiver());
        EXPECT_TRUE(model->helper().helperState().isAuthorizing);
        model->helper().authorizeAdministrator("again", second.receiver());
        // Answered at once, without running the harness, while the first request is still waiting
        // for its own reply.
        EXPECT_EQ(second.value, std::optional<bool>(false)) << "a second request during the dialog";
        ASSERT_TRUE(harness.runUntil([&] { return first.value.has_value(); }));
        EXPECT_EQ(*first.value, c.granted);
        EXPECT_FALSE(model->helper().helperState().isAuthorizing);
        EXPECT_EQ(model->helper().helperState().authorizationError.has_value(), c.hasError);
        EXPECT_EQ(rig.authority->copyCalls().size(), 1u) << "one dialog";
        // The first request passed no prompt, so the default is used; "again" from the refused
        // second request never reaches the dialog.
        EXPECT_EQ(rig.authority->copyCalls()[0].prompt, helper_client::defaultPrompt);
        EXPECT_EQ(harness.announcements.front(), "Waiting for an administrator's name and password");
        // The waiting message comes first in each case; a denial adds a second announcement for
        // its error.
        EXPECT_EQ(harness.announcements.size(), c.hasError ? 2u : 1u);
    }

    // Not enabled: false without a dialog, and the error text is left alone.
    FakeHelperRig rig;
    rig.manager->setStatus(platform::ServiceStatusCode::requiresApproval);
    CleanupHarness harness;
    auto model = harness.model(rig.privilegedHelper());
    model->helper().refreshHelperStatus();
    harness.runAll();
    // Plants an error so that the refusal below can be seen to leave it alone.
    model->helper().mutateHelperState([](HelperState& state) { state.authorizationError = "earlier"; });
    Answer answer;
    model->helper().authorizeAdministrator(std::nullopt, answer.receiver());
    EXPECT_EQ(answer.value, std::optional<bool>(false));
    EXPECT_TRUE(rig.authority->copyCalls().empty());
    EXPECT_EQ(model->helper().helperState().authorizationError, std::optional<std::string>("earlier"));
}

TEST(HelperState, TurningOffForgetsTheAuthorizationAndTheConnection) {
    // Declared before the rig because the rig's handler refers to it and must not outlive it.
    const std::string hello = helper_protocol::HelperWire::encode(
        HelperReply<helper_protocol::HelperHello>::success(helper_protocol::HelperHello{}));
    FakeHelperRig rig([&](const Frame&) { return Response::reply(hello); });
    CleanupHarness harness;
    auto handle = rig.privilegedHelper();
    // Taken before the handle is moved into the model, so the test can send requests and look at
    // the authorization after the helper is turned off.
    auto client = handle.client;
    auto model = harness.model(std::move(handle));
    model->helper().refreshHelperStatus();
    harness.runAll();
    Answer answer;
    model->helper().authorizeAdministrator(std::nullopt, answer.receiver());
    ASSERT_TRUE(harness.runUntil([&] { return answer.value.has_value(); }));
    ASSERT_TRUE(client.hello());
    // This first request opens the one connection that turning off has to drop.
    EXPECT_EQ(rig.helper.connectionCount(), 1);

    rig.manager->setStatus(platform::ServiceStatusCode::notRegistered);
    bool done = false;
    model->helper().turnOffHelper([&] { done = true; });
    ASSERT_TRUE(harness.runUntil([&] { return done; }));
    harness.runAll();
    EXPECT_EQ(model->helper().helperState().status, Status::notRegistered);
    auto frees = rig.authority->freeCalls();
    ASSERT_FALSE(frees.empty());
    // The last release must ask for the rights to be destroyed; without that flag, macOS may keep
    // shared credentials for later requests.
    EXPECT_TRUE(frees.back().flags & platform::AuthorizationFlags::destroyRights);
    EXPECT_FALSE(client.authorization()->externalForm().has_value());
    ASSERT_TRUE(client.hello());
    EXPECT_EQ(rig.helper.connectionCount(), 2) << "the next request connects afresh";
}

TEST(Snapshots, SettledAvailableSpace) {
    struct Case {
        std::vector<std::int64_t> readings;
        std::int64_t answer;
        int reads;
        const char* what;
    };
    // The starting value is 100. A reading that differs from it and equals the reading before it
    // is taken as settled: 100, 150, 150 ends at the third. If nothing moves, the third reading
    // ends it, and if the values never agree, the tenth does. The lists hold spare readings, so
    // one read too many shows up as a wrong count.
    const std::vector<Case> cases = {
        {{100, 100, 100, 100}, 100, 3, "unchanged: the third reading"},
        {{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}, 110, 10, "always changing: the tenth"},
        {{150, 150, 150}, 150, 2, "moved, then two agree"},
        {{100, 150, 150, 150}, 150, 3, "back at the start, then moved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int reads = 0, waits = 0;
        auto settled = SnapshotsFeature::settledAvailableSpace(
            100, [&] { return c.readings.at(static_cast<std::size_t>(reads++)); }, [&] { ++waits; });
        EXPECT_EQ(settled, c.answer);
        EXPECT_EQ(reads, c.reads);
        // One wait goes with each reading, including the last.
        EXPECT_EQ(waits, c.reads);
    }
}

// Builds a report for "/" from pairs of name and purgeable flag. The flag matters to the tests:
// purgeable snapshots are deleted without measuring, others make the feature measure the space.
space_accounting::SpaceReport reportWith(std::vector<std::pair<std::string, bool>> snapshots) {
    space_accounting::SpaceReport report;
    report.path = "/";
    for (auto& [name, purgeable] : snapshots) report.snapshots.push_back({name, std::nullopt, purgeable});
    return report;
}

// The one name that may be deleted: the Time Machine prefix, a full stamp with a six-digit time,
// and the ".local" ending.
const std::string valid = "com.apple.TimeMachine.2026-03-04-050607.local";
// Right prefix, but the time stops after four digits and the ending is absent.
const std::string badStamp = "com.apple.TimeMachine.2026-03-04-0506";
const std::string update = "com.apple.os.update-ABC";
// A complete stamp under a foreign prefix, so a stamp alone isn't enough.
const std::string other = "org.example.backup.2026-03-04-050607";

// Takes one model through four stages: nothing eligible chosen, a cancelled dialog, a granted
// deletion and an unreadable reply. Each stage starts from what the one before left, so their
// order matters.
TEST(Snapshots, DeletingTheChosenSnapshots) {
    std::vector<std::string> sent;
    // Keeps handler calls that overlap from writing `sent` at the same time.
    std::mutex sentMutex;
    bool garbage = false;
    FakeHelperRig rig([&](const Frame& frame) {
        if (garbage) return Response::reply("{\"nonsense\": true}");
        auto request = helper_protocol::HelperWire::decode<helper_protocol::SnapshotDeletionRequest>(frame.body);
        std::lock_guard lock(sentMutex);
        // The reply names the received dates as deleted, so the result's count follows what was
        // really sent.
        if (request) sent = request->dates;
        return Response::reply(helper_protocol::HelperWire::encode(
            HelperReply<helper_protocol::SnapshotDeletionResult>::success({sent, {}, ""})));
    });
    CleanupHarness harness;
    auto environment = harness.environment();
    int loads = 0;
    environment.loadSpaceReport =
        [&](const std::string&) -> support::Result<space_accounting::SpaceReport, space_accounting::SpaceReportError> {
        ++loads;
        // Holds one snapshot where the report set below holds four, so the size tells whether the
        // report was read again.
        return reportWith({{valid, true}});
    };
    environment.availableSpace = [] { return std::optional<std::int64_t>(1000); };
    auto model = harness.model(rig.privilegedHelper(), std::move(environment));
    model->helper().refreshHelperStatus();
    harness.runAll();
    model->scan().setSpaceReport(reportWith({{valid, true}, {badStamp, true}, {update, true}, {other, true}}));

    // Only Time Machine snapshots with a valid date stamp are ever chosen.
    model->snapshots().mutateSnapshotPage([&](SnapshotPage& page) { page.selection = {badStamp, update, other}; });
    EXPECT_TRUE(model->snapshots().snapshotsToDelete().empty());
    model->snapshots().deleteSnapshots();
    // With nothing eligible the call ends before any activity is set, so no dialog opens.
    EXPECT_FALSE(model->snapshots().snapshotPage().activity.has_value());

    model->snapshots().mutateSnapshotPage([&](SnapshotPage& page) {
        page.selection = {valid, badStamp, update, other};
    });
    ASSERT_EQ(model->snapshots().snapshotsToDelete().size(), 1u);
    EXPECT_TRUE(model->snapshots().canDeleteSnapshots());

    // A cancelled dialog: back to idle, selection kept, no result.
    rig.authority->queueCopyStatuses({Code::canceled});
    model->snapshots().deleteSnapshots();
    // Set before the dialog is answered, which also blocks a second deletion. The count is 1, not
    // 4, as ineligible names in the selection are left out.
    EXPECT_EQ(model->snapshots().snapshotPage().activity, std::optional(SnapshotActivity::deleting(1)));
    EXPECT_FALSE(model->snapshots().canDeleteSnapshots());
    ASSERT_TRUE(harness.runUntil([&] { return !model->snapshots().snapshotPage().activity; }));
    EXPECT_EQ(model->snapshots().snapshotPage().selection.size(), 4u);
    EXPECT_FALSE(model->snapshots().snapshotPage().result.has_value());
    EXPECT_EQ(loads, 0);

    // Granted, all purgeable: no measuring, the report is read again, the result shown.
    model->snapshots().deleteSnapshots();
    ASSERT_TRUE(harness.runUntil([&] { return model->snapshots().snapshotPage().result.has_value(); }));
    // The helper gets the bare stamp: the prefix and ".local" are stripped from the name.
    EXPECT_EQ(sent, std::vector<std::string>{"2026-03-04-050607"});
    EXPECT_EQ(model->snapshots().snapshotPage().result->title, "Deleted 1 Local Snapshot");
    EXPECT_TRUE(model->snapshots().snapshotPage().selection.empty());
    EXPECT_FALSE(model->snapshots().snapshotPage().activity.has_value());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(model->scan().spaceReport()->snapshots.size(), 1u);

    // A garbage reply still ends the request with a result.
    garbage = true;
    // Puts back the report and selection that the deletion used up. The old result must go too, or
    // the wait below would end at once on it.
    model->scan().setSpaceReport(reportWith({{valid, true}}));
    model->snapshots().mutateSnapshotPage([&](SnapshotPage& p) {
        p.selection = {valid};
        p.result.reset();
    });
    model->snapshots().deleteSnapshots();
    ASSERT_TRUE(harness.runUntil([&] { return model->snapshots().snapshotPage().result.has_value(); }));
    EXPECT_EQ(model->snapshots().snapshotPage().result->title, "Snapshots Weren't Changed");
    // A failed request clears the selection, unlike a cancelled dialog, which keeps it.
    EXPECT_TRUE(model->snapshots().snapshotPage().selection.empty());
}

TEST(Snapshots, ThinningAsksForTheCapacity) {
    std::vector<helper_protocol::ThinningRequest> requests;
    FakeHelperRig rig([&](const Frame& frame) {
        if (auto request = helper_protocol::HelperWire::decode<helper_protocol::ThinningRequest>(frame.body))
            requests.push_back(*request);
        return Response::reply(helper_protocol::HelperWire::encode(
            HelperReply<helper_protocol::ThinningResult>::success({{"a"}, {}, ""})));
    });
    CleanupHarness harness;
    auto environment = harness.environment();
    // The first 500 is read before thinning. Measuring then reads 500 (unchanged), 700 (moved) and
    // 700 (agrees), so it settles at 700, a gain of 200. A fifth reading would throw from `at`.
    std::vector<std::int64_t> readings = {500, 500, 700, 700};
    std::size_t next = 0;
    environment.availableSpace = [&] { return std::optional<std::int64_t>(readings.at(next++)); };
    environment.loadSpaceReport =
        [](const std::string&) -> support::Result<space_accounting::SpaceReport, space_accounting::SpaceReportError> {
        return support::unexpected(space_accounting::SpaceReportError(platform::SystemError{}));
    };
    // The measuring waits on the clock: run the background work on a thread of its own.
    auto queue = std::make_shared<support::SerialQueue>("thinning test");
    environment.backgroundExecutor = queue;
    auto model = harness.model(rig.privilegedHelper(), std::move(environment));
    model->helper().refreshHelperStatus();
    // The status now arrives from the other thread, so the test waits for the value itself.
    harness.runUntil([&] { return model->helper().helperState().status == Status::enabled; });
    // Not purgeable, which is what sends thinning through the measuring stage.
    const auto kept = reportWith({{valid, false}});
    model->scan().setSpaceReport(kept);
    model->snapshots().thinSnapshots();
    EXPECT_EQ(model->snapshots().snapshotPage().activity, std::optional(SnapshotActivity::thinning()));
    // Not purgeable: it measures, one second per reading on the manual clock.
    ASSERT_TRUE(
        harness.runUntil([&] { return model->snapshots().snapshotPage().activity == SnapshotActivity::measuring(); }));
    ASSERT_TRUE(harness.runUntil([&] {
        // Time moves on when something is waiting for it, so no second is spent before the
        // measuring has begun its wait.
        if (harness.clock->waiterCount() > 0 || harness.clock->pendingTimerCount() > 0) {
            harness.clock->advance(1.0);
        }
        return model->snapshots().snapshotPage().result.has_value();
    }));
    EXPECT_EQ(next, readings.size()) << "one reading before, three while measuring";
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bytes, 1000000000);  // no meter
    EXPECT_EQ(requests[0].urgency, 4);
    EXPECT_EQ(model->snapshots().snapshotPage().result->title, "Time Machine Removed 1 Snapshot");
    // The gain of 200 between the readings is what brings this sentence into the message.
    EXPECT_NE(model->snapshots().snapshotPage().result->message.find("went up by about"), std::string::npos);
    EXPECT_EQ(model->scan().spaceReport(), kept) << "a failed report keeps the one held";
    EXPECT_FALSE(model->snapshots().snapshotPage().activity.has_value());
}

}  // namespace
}  // namespace app
