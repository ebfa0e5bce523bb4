/*
 * Runs HelperClient over a real socket against FakeHelper, with a fake authority in place of the
 * administrator dialog. A Rig joins these parts for one client. The tests then compare three
 * things: how often the user was asked, which frames reached the helper, and what the caller got
 * back. The mapping test needs no socket and calls the static conversions directly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "FakeHelper.h"
#include "helper-client/HelperClient.h"

namespace {

using namespace helper_client;
using namespace helper_client_testing;
using cleanup::CleanupProblem;
using helper_protocol::EraseResult;
using helper_protocol::HelperFailure;
using helper_protocol::HelperReply;
using helper_protocol::MoveResult;
using node_model::NodeKind;
namespace HelperWire = helper_protocol::HelperWire;
namespace Status = platform::AuthorizationStatusCode;

// Encoded once and used by many responders; the path and the identity {3, 9} are what a successful
// move must hand back.
const std::string movedReply = HelperWire::encode(
    HelperReply<MoveResult>::success(MoveResult{"/root/.local/share/Trash/files/x", FileIdentity{3, 9}}));
// A refusal marked as not authorized, which is what makes the client ask again and resend.
const std::string notAuthorizedReply =
    HelperWire::encode(HelperReply<MoveResult>::failure(HelperFailure::notAuthorizedFailure()));

// The application's side of one test. The members are initialized in this order, and authorization
// is made from authority, so the order must stay.
struct Rig {
    std::shared_ptr<platform::FakeAdminAuthority> authority = std::make_shared<platform::FakeAdminAuthority>();
    std::shared_ptr<AdministratorAuthorization> authorization = std::make_shared<AdministratorAuthorization>(authority);
    helper_client::HelperClient client;

    // A null clock makes HelperConnection use the real one; tests that control the deadline pass a
    // ManualClock.
    explicit Rig(const std::string& socketPath, support::Clock* clock = nullptr)
        : client(connectionAt(socketPath, clock), authorization) {}
    static std::shared_ptr<HelperConnection> connectionAt(const std::string& socketPath,
                                                          support::Clock* clock = nullptr) {
        // The path and clock are set here, and serverUser keeps its default of 0. The fake runs
        // inside this process, so the connection accepts it only when the tests run as root.
        HelperConnection::Options options;
        options.socketPath = socketPath;
        options.clock = clock;
        // The team identifier is given because the test program has none of its own, and make()
        // would return null without one.
        return HelperConnection::make("com.example.pardle", std::string("AB12CD34EF"), options);
    }
    // Counts each request for rights, including those a test makes itself through obtainAndWait().
    int prompts() const { return static_cast<int>(authority->copyCalls().size()); }
};

// Uses one path for both path fields. The node id is a filler that doesn't appear in the request
// bodies checked below.
TrashTarget target(const std::string& path, NodeKind kind = NodeKind::directory) {
    TrashTarget t;
    t.node = node_model::NodeID{5};
    t.path = path;
    t.logicalPath = path;
    t.kind = kind;
    return t;
}

TEST(ClientMoves, AMoveAnsweredAfterTheDeadlineHasAnUnknownOutcome) {
    // The helper carries the move out but answers only after the call's deadline: the caller must
    // not take that for a move that did not happen.
    support::ManualClock clock;
    // Leaves the request unanswered, so that the call can end only by its deadline.
    FakeHelper helper([](const Frame&) { return Response::none(); });
    Rig rig(helper.socketPath(), &clock);
    // The rights are obtained beforehand, so the move below goes out without a dialog.
    ASSERT_TRUE(rig.authorization->obtainAndWait("first"));
    // Runs on another thread, because the call blocks until this test moves the clock.
    auto pending = std::async(std::launch::async, [&] { return rig.client.moveToTrash(target("/var/cache/x"), "r"); });
    ASSERT_TRUE(helper.awaitRequests(1));
    // The request has arrived and the call is now waiting on the clock, so it is the wait for the
    // reply that runs out, not the connecting or the writing.
    ASSERT_TRUE(clock.awaitWaiters(1));
    // Exactly the default call timeout, which the Rig leaves unchanged; the remaining time drops
    // to zero.
    clock.advance(120.0);
    auto moved = pending.get();
    // By now the timeout has removed the call's entry, so the connection drops this reply even
    // though its id is right.
    helper.sendReply(helper.requests()[0].requestID, movedReply);
    ASSERT_FALSE(moved);
    EXPECT_TRUE(moved.error().outcomeUnknown);
    // A timeout is reported through unavailable(), which uses this problem.
    EXPECT_EQ(moved.error().problem, CleanupProblem::needsAdministrator);

    // A helper's own refusal, or a helper that cannot be reached, is a known outcome.
    FakeHelper refusing([](const Frame&) {
        return Response::reply(HelperWire::encode(
            HelperReply<MoveResult>::failure(HelperFailure{CleanupProblem::protected_, false, std::string("no")})));
    });
    Rig refused(refusing.socketPath());
    auto answer = refused.client.moveToTrash(target("/x"), "r");
    ASSERT_FALSE(answer);
    EXPECT_FALSE(answer.error().outcomeUnknown);
    // Nothing listens at this path, so connecting fails at once. The reason differs from a timeout
    // or a closed connection, so the request is known not to have been sent.
    Rig unreachable(helper.socketPath() + ".missing");
    auto none = unreachable.client.moveToTrash(target("/x"), "r");
    ASSERT_FALSE(none);
    EXPECT_FALSE(none.error().outcomeUnknown);
}

// Starts without a reference, so the first move has to ask before it sends.
TEST(ClientPrompting, FirstRequestAsksOnceAndSendsOnce) {
    FakeHelper helper([](const Frame&) { return Response::reply(movedReply); });
    Rig rig(helper.socketPath());
    auto moved = rig.client.moveToTrash(target("/var/cache/x"), "system-caches");
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, (AdministratorMove{"/root/.local/share/Trash/files/x", FileIdentity{3, 9}}));
    EXPECT_EQ(rig.prompts(), 1);
    ASSERT_EQ(helper.requests().size(), 1u);
    const auto request = helper.requests()[0];
    EXPECT_EQ(request.selector, "moveToTrash:authorization:reply:");
    // The body is compared as text, so key order counts: the keys are alphabetical and there are
    // no spaces. The directory kind is sent as 1.
    EXPECT_EQ(request.body, R"({"kind":1,"path":"/var/cache/x","ruleID":"system-caches"})");
    const auto form = platform::FakeAdminAuthority::formOf(1);
    // The external form of the first reference travels in the frame byte for byte.
    EXPECT_EQ(request.authorization, std::string(form.begin(), form.end()));
    const auto call = rig.authority->copyCalls()[0];
    EXPECT_EQ(call.right, "system.privilege.admin");
    EXPECT_EQ(call.flags, 19u);
    EXPECT_EQ(call.prompt, defaultPrompt);
    // A second request uses the held authorization without asking.
    ASSERT_TRUE(rig.client.moveToTrash(target("/var/cache/y"), "system-caches"));
    EXPECT_EQ(rig.prompts(), 1);
    EXPECT_EQ(helper.requests().size(), 2u);
}

// The held reference is sent and refused, the user is asked once, and the second send is refused
// too. There the client stops and returns the refusal: two requests, one new prompt.
TEST(ClientPrompting, NotAuthorizedTwiceSendsTwiceAndAsksOnce) {
    FakeHelper helper([](const Frame&) { return Response::reply(notAuthorizedReply); });
    Rig rig(helper.socketPath());
    ASSERT_TRUE(rig.authorization->obtainAndWait("first"));
    // Taken after the test's own prompt, so that only those caused by the move are counted.
    const int before = rig.prompts();
    auto moved = rig.client.moveToTrash(target("/var/cache/x"), "r");
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), (AdministratorFailure{CleanupProblem::needsAdministrator, std::string("not authorized")}));
    EXPECT_EQ(rig.prompts() - before, 1);
    EXPECT_EQ(helper.requests().size(), 2u);
}

TEST(ClientPrompting, NotAuthorizedThenAcceptedResendsOnce) {
    std::atomic<int> seen{0};
    // Refuses the first request and accepts the second. The counter is atomic because the
    // responder runs on the fake's handler thread.
    FakeHelper helper([&](const Frame&) { return Response::reply(seen++ == 0 ? notAuthorizedReply : movedReply); });
    Rig rig(helper.socketPath());
    ASSERT_TRUE(rig.authorization->obtainAndWait("first"));
    ASSERT_TRUE(rig.client.moveToTrash(target("/x"), "r"));
    // One prompt from the setup above and one after the refusal.
    EXPECT_EQ(rig.prompts(), 2);
    EXPECT_EQ(helper.requests().size(), 2u);
}

TEST(ClientPrompting, RefusedOrCancelledPromptSendsNothing) {
    const AdministratorFailure notAuthorized{CleanupProblem::needsAdministrator, std::string("not authorized")};
    for (auto status : {Status::canceled, Status::denied}) {
        FakeHelper helper([](const Frame&) { return Response::reply(movedReply); });
        // Each operation gets its own Rig, so each starts without a reference and meets its own
        // dismissed dialog.
        Rig moving(helper.socketPath()), puttingBack(helper.socketPath()), erasing(helper.socketPath());
        for (Rig* rig : {&moving, &puttingBack, &erasing}) rig->authority->queueCopyStatuses({status});
        auto moved = moving.client.moveToTrash(target("/x"), "r");
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error(), notAuthorized);
        EXPECT_EQ(puttingBack.client.putBack(TrashedItem{"/x", "/x", "/t/x", "r", 1, 1, {}, true}),
                  PutBackOutcome::needsAdministrator);
        // An erasure has no separate error result: the failure sits beside a count of 0 and an
        // empty list of paths.
        EXPECT_EQ(erasing.client.eraseItemsInTrash(), (AdministratorErasure{0, {}, notAuthorized}));
        EXPECT_EQ(helper.requests().size(), 0u);
        // The prompt comes before connecting, so after a refusal the socket is not even opened.
        EXPECT_EQ(helper.connectionCount(), 0);
        // The reference made for the dismissed dialog is kept: the next request sends it.
        EXPECT_TRUE(moving.client.moveToTrash(target("/x"), "r"));
        // Still 1 after the second move, which sent the kept reference without another dialog.
        EXPECT_EQ(moving.prompts(), 1);
    }
}

// The user agrees, but the reference can't be turned into the bytes a request carries. With
// nothing to send, the call ends as not authorized after one prompt and no request.
TEST(ClientPrompting, NoExternalFormAfterThePromptSendsNothing) {
    FakeHelper helper([](const Frame&) { return Response::reply(movedReply); });
    Rig rig(helper.socketPath());
    rig.authority->setExternalFormStatus(Status::internal);
    auto raw = rig.client.deleteLocalSnapshots({"2026-01-01-000000"});
    ASSERT_FALSE(raw);
    EXPECT_EQ(raw.error(), HelperFailure::notAuthorizedFailure());
    EXPECT_EQ(rig.prompts(), 1);
    EXPECT_EQ(helper.requests().size(), 0u);
}

TEST(ClientPrompting, UnreachableHelperFailsWithoutAPrompt) {
    TempFolder folder;
    // The folder exists but holds no such socket, so each connect fails without waiting for the
    // deadline.
    Rig rig(folder.file("absent"));
    ASSERT_TRUE(rig.authorization->obtainAndWait("first"));
    auto moved = rig.client.moveToTrash(target("/x"), "r");
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().problem, CleanupProblem::needsAdministrator);
    // rfind() with position 0 can match only at the start, so this tests the prefix and leaves the
    // system's reason open.
    EXPECT_EQ(moved.error().detail->rfind("The helper isn't available: ", 0), 0u);
    EXPECT_EQ(rig.client.putBack(TrashedItem{"/x", "/x", "/t/x", "r", 1, 1, {}, true}),
              PutBackOutcome::needsAdministrator);
    // The failure must be set as well: a count of 0 with no failed paths alone would look like an
    // empty trash.
    auto erased = rig.client.eraseItemsInTrash();
    EXPECT_EQ(erased.erasedCount, 0);
    EXPECT_TRUE(erased.failedPaths.empty());
    ASSERT_TRUE(erased.failure);
    EXPECT_EQ(erased.failure->detail->rfind("The helper isn't available: ", 0), 0u);
    EXPECT_EQ(rig.prompts(), 1);  // only the one before the requests
}

TEST(ClientSetup, AnUnsignedBuildHasNoClient) {
    // The test program has no identity manifest, so no team identifier and no helper at all.
    EXPECT_FALSE(helper_client::HelperClient::make("com.example.pardle"));
}

// Passes hand-made results to the conversions that HelperClient applies to replies.
TEST(ClientMapping, AnswersMappedForTheCleanupEngine) {
    using Moved = support::Result<MoveResult, HelperFailure>;
    // The problem and its text come through, while the notAuthorized flag has no counterpart in
    // the expected failure.
    EXPECT_EQ(helper_client::HelperClient::moveOutcome(
                  Moved(support::unexpected(
                      HelperFailure{CleanupProblem::protected_, false, std::string("on the denylist")})))
                  .error(),
              (AdministratorFailure{CleanupProblem::protected_, std::string("on the denylist")}));
    using Back = support::Result<PutBackOutcome, HelperFailure>;
    struct Case {
        Back result;
        PutBackOutcome outcome;
    };
    // An outcome from the helper passes unchanged. Among the failures, needsAdministrator keeps
    // its meaning, while a missing item and a reply that is too large both become failed.
    const Case cases[] = {
        {Back(PutBackOutcome::occupied), PutBackOutcome::occupied},
        {Back(support::unexpected(HelperFailure{CleanupProblem::needsAdministrator, false, std::string("x")})),
         PutBackOutcome::needsAdministrator},
        {Back(support::unexpected(HelperFailure{CleanupProblem::missing, false, {}})), PutBackOutcome::failed},
        {Back(support::unexpected(HelperWire::tooLarge())), PutBackOutcome::failed},
    };
    for (const auto& c : cases) EXPECT_EQ(helper_client::HelperClient::putBackOutcome(c.result), c.outcome);
    using Erase = support::Result<EraseResult, HelperFailure>;
    // A partial erasure is not a failure: the 2 erased items and the path that stayed are both
    // reported.
    EXPECT_EQ(helper_client::HelperClient::erasure(Erase(EraseResult{2, {"/a"}})),
              (AdministratorErasure{2, {"/a"}, std::nullopt}));
    EXPECT_EQ(helper_client::HelperClient::erasure(
                  Erase(support::unexpected(HelperFailure{CleanupProblem::failed, false, std::string("d")}))),
              (AdministratorErasure{0, {}, AdministratorFailure{CleanupProblem::failed, std::string("d")}}));
}

// Makes five calls in sequence over one client and then checks the recorded frames, whose index
// follows the order of the calls.
TEST(ClientRequests, BodiesAndAuthorizationPerSelector) {
    FakeHelper helper([](const Frame& frame) {
        if (frame.selector == "helloWithReply:")
            return Response::reply(
                HelperWire::encode(HelperReply<helper_protocol::HelperHello>::success({2, "1", "2"})));
        if (frame.selector == "putBack:authorization:reply:")
            return Response::reply(HelperWire::encode(HelperReply<PutBackOutcome>::success(PutBackOutcome::restored)));
        if (frame.selector == "eraseItemsInTrashWithAuthorization:reply:")
            return Response::reply(HelperWire::encode(HelperReply<EraseResult>::success({1, {}})));
        if (frame.selector == "thinLocalSnapshots:authorization:reply:")
            return Response::reply(
                HelperWire::encode(HelperReply<helper_protocol::ThinningResult>::success({{"a"}, {}, "t"})));
        // Any other selector gets the move reply; here that is the uninstall move.
        return Response::reply(movedReply);
    });
    Rig rig(helper.socketPath());
    ASSERT_TRUE(rig.client.hello());
    // The greeting needs no authorization, so it shows no dialog and its frame below carries none.
    EXPECT_EQ(rig.prompts(), 0);
    // The first call here that needs rights, and so the one that brings up the only prompt.
    EXPECT_EQ(rig.client.putBack(TrashedItem{"/L/x", "/L/x", "/t/x", "r", 1, 1, {}, true}), PutBackOutcome::restored);
    EXPECT_EQ(rig.client.eraseItemsInTrash(), (AdministratorErasure{1, {}, std::nullopt}));
    ASSERT_TRUE(rig.client.thinLocalSnapshots(1000, 4));
    UninstallAdministrator uninstall(rig.client, "/Applications/A.app", "com.a", std::string("AB12CD34EF"));
    // The rule name passed here must not reach the helper; the body checked at the end has no
    // ruleID and names the application instead.
    ASSERT_TRUE(uninstall.move(target("/Library/A", NodeKind::file), "ignored-rule"));
    const auto requests = helper.requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].authorization, "");
    EXPECT_EQ(requests[0].body, "");
    // Of the trashed item, only where it came from and where it lies now are sent.
    EXPECT_EQ(requests[1].body, R"({"path":"/L/x","trashPath":"/t/x"})");
    // The external form is 32 bytes long; the size tells a request with authorization from one
    // without.
    EXPECT_EQ(requests[1].authorization.size(), 32u);
    EXPECT_EQ(requests[2].selector, "eraseItemsInTrashWithAuthorization:reply:");
    EXPECT_EQ(requests[2].body, "");
    EXPECT_EQ(requests[2].authorization.size(), 32u);
    EXPECT_EQ(requests[3].body, R"({"bytes":1000,"urgency":4})");
    EXPECT_EQ(requests[4].selector, "moveForUninstall:authorization:reply:");
    // The file kind is sent as 2, where the directory moves above send 1. The application's path,
    // bundle and team come from the UninstallAdministrator, not from the target.
    EXPECT_EQ(
        requests[4].body,
        R"({"appPath":"/Applications/A.app","bundleID":"com.a","kind":2,"path":"/Library/A","teamID":"AB12CD34EF"})");
    // The calls after putBack() reuse its reference, so one prompt covers all four that need
    // rights.
    EXPECT_EQ(rig.prompts(), 1);
}

}  // namespace
