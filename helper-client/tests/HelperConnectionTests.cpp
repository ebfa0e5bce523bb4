/*
 * Runs the client side of the helper connection against servers the tests start themselves: mostly
 * a FakeHelper whose handler picks a Response for each request frame, but also a bare socket that
 * accepts nobody and a server running as another user. A test connects to a socket path, makes a
 * greeting or put-back call, and checks the decoded value or the error. The helper's connection
 * count shows whether a failure kept the stream or led to a new one. Deadline tests run calls on
 * other threads and move a manual clock, but only once those calls are waiting on it.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "FakeHelper.h"
#include "helper-client/HelperConnection.h"
#include "platform/services/tests/ServerAsNobody.h"

namespace {

using namespace helper_client;
using namespace helper_client_testing;
using cleanup::CleanupProblem;
using cleanup::PutBackOutcome;
using helper_protocol::HelperHello;
using helper_protocol::HelperReply;
namespace HelperWire = helper_protocol::HelperWire;

// The build "7" is what later checks look for, to tell this reply from others such as the late one
// with build "0".
const std::string helloReply = HelperWire::encode(HelperReply<HelperHello>::success(HelperHello{2, "1.0", "7"}));

// The options hold the clock as a plain pointer, so a test that passes one declares it before the
// connection and thus destroys it after.
std::shared_ptr<HelperConnection> connectionTo(const std::string& socketPath, support::Clock* clock = nullptr) {
    HelperConnection::Options options;
    options.socketPath = socketPath;
    options.clock = clock;
    return HelperConnection::make("com.example.pardle", std::string("AB12CD34EF"), options);
}

// Searching backwards from position 0 can match only at the very start, so this is a prefix test.
// An absent text gives false, so an error without a detail fails the expectation.
bool startsWith(const std::optional<std::string>& text, std::string_view prefix) {
    return text && text->rfind(prefix, 0) == 0;
}

TEST(HelperConnectionSetup, NamesRequirementAndNoConnectionWithoutATeam) {
    auto connection = HelperConnection::make("com.example.pardle", std::string("AB12CD34EF"), {});
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->serviceName(), "com.example.pardle.helper");
    EXPECT_EQ(connection->socketPath(), "/run/com.example.pardle.helper/socket");
    EXPECT_EQ(connection->requirement(),
              "anchor apple generic and identifier \"com.example.pardle.helper\" and certificate "
              "leaf[field.1.2.840.113635.100.6.1.13] exists and certificate leaf[subject.OU] = \"AB12CD34EF\"");
    // Each of these calls spoils one argument of the good call above: no team, a team in lower
    // case, and an identifier with a space. Each must give a null pointer rather than a connection
    // that fails later.
    EXPECT_EQ(HelperConnection::make("com.example.pardle", std::nullopt, {}), nullptr);
    EXPECT_EQ(HelperConnection::make("com.example.pardle", std::string("ab12cd34ef"), {}), nullptr);
    EXPECT_EQ(HelperConnection::make("bad id", std::string("AB12CD34EF"), {}), nullptr);
    // The test program itself is unsigned: the application would have no helper connection.
    EXPECT_EQ(HelperConnection::make("com.example.pardle"), nullptr);
}

// Both an unreachable helper and a refusal report needsAdministrator, so the notAuthorized flag is
// what tells them apart. Here nothing listens at the path, and the flag must stay false.
TEST(HelperConnectionFailures, UnreachableHelperIsUnavailableNotUnauthorized) {
    TempFolder folder;
    auto connection = connectionTo(folder.file("no-socket"));
    auto result = connection->call<HelperHello>(Selector::hello, "", std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().problem, CleanupProblem::needsAdministrator);
    EXPECT_FALSE(result.error().notAuthorized);
    EXPECT_TRUE(startsWith(result.error().detail, "The helper isn't available: ")) << *result.error().detail;
}

// Each bad answer arrives in a well-formed frame, so it must fail only its own call. A second call
// on the same connection then has to read a good reply from the right place in the stream.
TEST(HelperConnectionFailures, RepliesThatCannotBeReadAndTheStreamStaysInStep) {
    struct Case {
        Response response;
        CleanupProblem problem;
        std::string detailPrefix;
    };
    // The third reply is 262145 bytes, one more than 256 KiB, and must be reported as too large.
    // The fourth is valid JSON but lacks fields the greeting needs.
    const std::vector<Case> cases = {
        {Response::reply("garbage"), CleanupProblem::failed, "invalid request: "},
        {Response::reply(""), CleanupProblem::failed, "invalid request: "},
        {Response::reply(std::string(262145, ' ')), CleanupProblem::failed, "invalid request: too large"},
        {Response::reply(R"({"success":{"_0":{"version":"1"}}})"), CleanupProblem::failed, "invalid request: "},
        {Response::unknownSelector(), CleanupProblem::failed, "The helper's interface didn't match"},
        {Response::reply(HelperWire::encode(
             HelperReply<HelperHello>::failure(helper_protocol::HelperFailure::notAuthorizedFailure()))),
         CleanupProblem::needsAdministrator, "not authorized"},
    };
    for (const auto& c : cases) {
        // A fresh counter, helper and connection for each case keep the counts independent. Only
        // the first request of a case gets the bad response.
        std::atomic<int> seen{0};
        FakeHelper helper([&](const Frame&) { return seen++ == 0 ? c.response : Response::reply(helloReply); });
        auto connection = connectionTo(helper.socketPath());
        auto first = connection->call<HelperHello>(Selector::hello, "", std::nullopt);
        ASSERT_FALSE(first) << c.detailPrefix;
        EXPECT_EQ(first.error().problem, c.problem);
        // The prefix doubles as the expected flag: only the row whose text is exactly "not
        // authorized" expects true, so rewording that row also changes this check.
        EXPECT_EQ(first.error().notAuthorized, c.detailPrefix == "not authorized");
        EXPECT_TRUE(startsWith(first.error().detail, c.detailPrefix)) << *first.error().detail;
        auto second = connection->call<HelperHello>(Selector::hello, "", std::nullopt);
        ASSERT_TRUE(second) << second.error().detail.value_or("");
        EXPECT_EQ(second->build, "7");
        // One connection for both calls proves that the second success did not come from
        // reconnecting.
        EXPECT_EQ(helper.connectionCount(), 1);
    }
}

// Unlike an unreadable reply, a closed stream cannot be used again. The waiting call gets the
// error and is not retried behind the caller's back; the next call opens the second connection.
TEST(HelperConnectionFailures, ClosedConnectionFailsTheCallAndTheNextCallReconnects) {
    std::atomic<int> seen{0};
    FakeHelper helper([&](const Frame&) { return seen++ == 0 ? Response::close() : Response::reply(helloReply); });
    auto connection = connectionTo(helper.socketPath());
    auto first = connection->call<HelperHello>(Selector::hello, "", std::nullopt);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().problem, CleanupProblem::needsAdministrator);
    EXPECT_TRUE(startsWith(first.error().detail, "The helper isn't available: "));
    auto second = connection->call<HelperHello>(Selector::hello, "", std::nullopt);
    ASSERT_TRUE(second) << second.error().detail.value_or("");
    EXPECT_EQ(helper.connectionCount(), 2);
}

TEST(HelperConnectionFailures, MalformedFrameFromTheHelperFailsItsCall) {
    // A frame header is 4+1+1+2+4+8 = 20 bytes, so these 24 are enough to fill one, and its marker
    // is wrong.
    FakeHelper helper([&](const Frame&) { return Response::raw("XXXXXXXXXXXXXXXXXXXXXXXX"); });
    auto connection = connectionTo(helper.socketPath());
    auto result = connection->call<HelperHello>(Selector::hello, "", std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_TRUE(startsWith(result.error().detail, "The helper isn't available: malformed frame"));
}

TEST(HelperConnectionDeadline, NoReplyWithinTheDeadlineTimesOutAndALateReplyIsDropped) {
    // The clock and the counter are used by reference from the connection and the handler, so both
    // are declared first and outlive them.
    support::ManualClock clock;
    std::atomic<int> seen{0};
    FakeHelper helper([&](const Frame&) { return seen++ == 0 ? Response::none() : Response::reply(helloReply); });
    auto connection = connectionTo(helper.socketPath(), &clock);
    auto pending = std::async(std::launch::async,
                              [&] { return connection->call<HelperHello>(Selector::hello, "", std::nullopt); });
    ASSERT_TRUE(helper.awaitRequests(1));
    // The request having arrived does not yet mean the call is waiting on the clock. Advancing
    // before it waits could make the result depend on thread timing.
    ASSERT_TRUE(clock.awaitWaiters(1));
    clock.advance(119.0);
    // This waits in real time while the manual clock stands at 119 seconds, giving a call that
    // ends too early the chance to show it. One more second makes 120, and the call must then end.
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    clock.advance(1.0);
    auto result = pending.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), HelperConnection::unavailable("timed out"));
    EXPECT_EQ(*result.error().detail, "The helper isn't available: timed out");
    // The late reply to the timed-out request changes nothing; the next call gets its own.
    helper.sendReply(helper.requests()[0].requestID,
                     HelperWire::encode(HelperReply<HelperHello>::success({2, "late", "0"})));
    // Were the late reply kept and handed to this call, the build would be "0" instead of "7".
    auto next = connection->call<HelperHello>(Selector::hello, "", std::nullopt);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->build, "7");
}

TEST(HelperConnectionDeadline, AFullListenQueueFailsTheCallAtItsDeadlineWithoutHoldingOthersUp) {
    // A peer filled the helper's queue of connections; the helper accepts nobody. A call must end at
    // its own deadline, and a second call must not wait behind the first one's connect.
    TempFolder folder;
    const std::string path = folder.file("socket");
    int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroing the whole address also ends the path with a null byte, since the copy below leaves
    // the terminator out.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The smallest backlog lets a few connections fill the queue. The test never calls accept, so
    // nothing drains it.
    ASSERT_EQ(::listen(server, 0), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 16; ++i) {
        // Non-blocking sockets make connect return EAGAIN once the queue is full, where a blocking
        // one would hang the test. The loop stops at that first refusal.
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            ::close(fd);
            break;
        }
        // The descriptors stay open until both calls have ended, because the queue has to remain
        // full throughout.
        fillers.push_back(fd);
    }

    support::ManualClock clock;
    HelperConnection::Options options;
    options.socketPath = path;
    options.clock = &clock;
    options.callTimeout = std::chrono::seconds(2);
    auto connection = HelperConnection::make("com.example.pardle", std::string("AB12CD34EF"), options);
    auto first = std::async(std::launch::async,
                            [&] { return connection->call<HelperHello>(Selector::hello, "", std::nullopt); });
    auto second = std::async(std::launch::async,
                             [&] { return connection->call<HelperHello>(Selector::hello, "", std::nullopt); });
    // Two waiters at once show that both calls have started their own wait. If the second were
    // stuck behind the first one's connect, this would not be reached.
    ASSERT_TRUE(clock.awaitWaiters(2));
    // With a timeout of 2 seconds, 1.0 leaves both calls pending, and the further 1.5 brings the
    // clock to 2.5, past both deadlines.
    clock.advance(1.0);
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    clock.advance(1.5);
    // Futures cannot be copied, so the loop goes over pointers to them.
    for (auto* pending : {&first, &second}) {
        auto result = pending->get();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), HelperConnection::unavailable("timed out"));
    }
    for (int fd : fillers) ::close(fd);
    ::close(server);
}

TEST(HelperConnectionSharing, TwoConcurrentFirstCallsShareOneConnectionAndGetTheirOwnReplies) {
    // The handler stays silent so that both requests are outstanding together and the test can
    // choose the order of the answers.
    FakeHelper helper([&](const Frame&) { return Response::none(); });
    auto connection = connectionTo(helper.socketPath());
    auto a = std::async(std::launch::async,
                        [&] { return connection->call<HelperHello>(Selector::hello, "", std::nullopt); });
    auto b = std::async(std::launch::async,
                        [&] { return connection->call<HelperHello>(Selector::hello, "", std::nullopt); });
    ASSERT_TRUE(helper.awaitRequests(2));
    auto requests = helper.requests();
    // Answer in reverse order, each with its request id as the build.
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
        helper.sendReply(
            it->requestID,
            HelperWire::encode(HelperReply<HelperHello>::success({2, "1", std::to_string(it->requestID)})));
    auto ra = a.get(), rb = b.get();
    ASSERT_TRUE(ra && rb);
    // Each reply carries its request id as the build, so different builds mean that the two calls
    // had different ids and did not receive the same reply.
    EXPECT_NE(ra->build, rb->build);
    EXPECT_EQ(helper.connectionCount(), 1);
}

TEST(HelperConnectionSharing, RepeatedReplyIsDroppedAndInvalidateReconnects) {
    FakeHelper helper([&](const Frame& frame) {
        // Two replies for every request: the second must not reach a later call.
        (void)frame;
        return Response::reply(helloReply);
    });
    auto connection = connectionTo(helper.socketPath());
    ASSERT_TRUE(connection->call<HelperHello>(Selector::hello, "", std::nullopt));
    // The first request is already answered, so this reply matches no waiting call. If it reached
    // the second call, that call would fail to decode it.
    helper.sendReply(helper.requests()[0].requestID, "garbage");
    auto second = connection->call<HelperHello>(Selector::hello, "", std::nullopt);
    ASSERT_TRUE(second);
    connection->invalidate();
    ASSERT_TRUE(connection->call<HelperHello>(Selector::hello, "", std::nullopt));
    // The calls before invalidate share the first connection; the call after it opens the second.
    EXPECT_EQ(helper.connectionCount(), 2);
}

TEST(HelperConnectionFrames, RequestCarriesSelectorAuthorizationAndBody) {
    FakeHelper helper([&](const Frame&) {
        return Response::reply(HelperWire::encode(HelperReply<PutBackOutcome>::success(PutBackOutcome::restored)));
    });
    auto connection = connectionTo(helper.socketPath());
    platform::AuthorizationExternalForm form;
    // A repeated byte with the high bit set shows that the authorization travels as raw bytes, not
    // as text. All 32 must arrive unchanged.
    form.fill(0xAB);
    auto result = connection->call<PutBackOutcome>(Selector::putBack, R"({"path":"/a","trashPath":"/b"})", form);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, PutBackOutcome::restored);
    auto request = helper.requests().at(0);
    // The wire carries the full selector text, so changing this string breaks helpers that look
    // requests up by it.
    EXPECT_EQ(request.selector, "putBack:authorization:reply:");
    EXPECT_EQ(request.authorization, std::string(32, '\xAB'));
    EXPECT_EQ(request.body, R"({"path":"/a","trashPath":"/b"})");
}

// A server that runs as another user (nobody) is refused, whatever it answers.
TEST(HelperConnectionPeer, ServerThatIsNotRootIsRefused) {
    TempFolder folder;
    // The folder is opened to everybody because the server, running as another user, has to create
    // its socket there.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    const std::string path = folder.file("socket");
    platform::testing::ServerAsNobody server(path);
    ASSERT_TRUE(server.listening());
    auto connection = connectionTo(path);
    auto result = connection->call<HelperHello>(Selector::hello, "", std::nullopt);
    // Finishing the server comes before the fatal assertion, which would leave the test early if
    // it failed.
    EXPECT_TRUE(server.finish());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), HelperConnection::unavailable("the helper isn't running as root"));
}

}  // namespace
