// The helper's books of connections with made-up connections, and the server's turns across users
// with its one worker held at the first request.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "helper-protocol/HelperFrame.h"
#include "helper-protocol/HelperMessages.h"
#include "helper/core/ConnectionAccounts.h"
#include "helper/core/HelperServer.h"
#include "platform/Logger.h"
#include "platform/services/UnixSocket.h"
#include "support/Clock.h"
#include "support/testing/TempFolder.h"

namespace {

using helper::ConnectionAccounts;
using namespace std::chrono_literals;

/// An instant some seconds after an arbitrary start.
support::SteadyTime at(int seconds) {
    return support::SteadyTime{} + std::chrono::seconds(seconds);
}

TEST(ConnectionAccounts, OneUsersManyIdentifiersShareItsLimitAndTheLongestWaitingGivesWay) {
    // Forty peers of one namespace all count against its owner (1000), each holding part of a frame
    // (waiting, as far as the books go); a peer of another user is let in beside them.
    ConnectionAccounts books({16, 512, 2});
    std::vector<ConnectionAccounts::ID> dropped;
    for (ConnectionAccounts::ID id = 0; id < 40; ++id) {
        const auto admission = books.admit(id, 1000, at(static_cast<int>(id)));
        ASSERT_TRUE(admission.admitted) << id;
        dropped.insert(dropped.end(), admission.dropped.begin(), admission.dropped.end());
    }
    EXPECT_EQ(books.count(1000), 16u);
    std::vector<ConnectionAccounts::ID> first24;
    for (ConnectionAccounts::ID id = 0; id < 24; ++id) first24.push_back(id);
    EXPECT_EQ(dropped, first24) << "the one that has waited longest goes first";
    const auto victim = books.admit(100, 2000, at(41));
    EXPECT_TRUE(victim.admitted);
    EXPECT_TRUE(victim.dropped.empty());

    // A reply starts a connection's wait afresh: 24, answered at 50, now waits the shortest.
    books.frameWaiting(24);
    ASSERT_EQ(books.takeNext(), 24u);
    books.served(24, false, at(50));
    EXPECT_EQ(books.admit(101, 1000, at(51)).dropped, std::vector<ConnectionAccounts::ID>{25});

    // Whole frames in line, in service or being closed never give way: with none waiting the new
    // connection is refused and nothing is dropped.
    for (ConnectionAccounts::ID id = 24; id <= 39; ++id) books.frameWaiting(id);
    books.frameWaiting(101);
    ASSERT_TRUE(books.takeNext());
    books.closing(26);
    const auto refused = books.admit(102, 1000, at(52));
    EXPECT_FALSE(refused.admitted);
    EXPECT_TRUE(refused.dropped.empty());
    EXPECT_EQ(books.count(1000), 16u);
    EXPECT_EQ(books.count(), 17u);
}

TEST(ConnectionAccounts, PastTheTotalTheUserHoldingTheMostGivesWayAndUnknownPeersHaveALimitOfTheirOwn) {
    ConnectionAccounts books({4, 6, 1});
    ConnectionAccounts::ID id = 0;
    for (const ConnectionAccounts::Account account : {1u, 1u, 1u, 2u, 2u, 3u}) {
        ASSERT_TRUE(books.admit(id, account, at(static_cast<int>(id))).admitted);
        ++id;
    }
    // The total is reached: user 1's longest waiting (0) gives way, though user 3's waited as long.
    EXPECT_EQ(books.admit(6, 4, at(10)).dropped, std::vector<ConnectionAccounts::ID>{0});
    // With user 1's all in line, of those with one waiting the user who holds the most: user 2.
    books.frameWaiting(1);
    books.frameWaiting(2);
    EXPECT_EQ(books.longestWaiting(), 3u);
    EXPECT_EQ(books.longestWaiting(1), std::nullopt);
    EXPECT_EQ(books.admit(7, 5, at(11)).dropped, std::vector<ConnectionAccounts::ID>{3});
    EXPECT_EQ(books.count(), 6u);

    // Peers whose user could not be told share one account, with the same limit.
    ConnectionAccounts open({2, 100, 1});
    EXPECT_TRUE(open.admit(1, ConnectionAccounts::unknown, at(1)).admitted);
    EXPECT_TRUE(open.admit(2, ConnectionAccounts::unknown, at(2)).admitted);
    EXPECT_EQ(open.admit(3, ConnectionAccounts::unknown, at(3)).dropped, std::vector<ConnectionAccounts::ID>{1});
    EXPECT_TRUE(open.admit(4, 1000, at(4)).dropped.empty());
    EXPECT_EQ(open.accountOf(3), ConnectionAccounts::unknown);
    EXPECT_EQ(open.accountOf(1), std::nullopt);
}

TEST(ConnectionAccounts, UsersAreServedInTurnAndEachUsersFramesInTheirOrder) {
    // Frames arrive: three of user 10, one of 20, two of 30; one worker serves them.
    ConnectionAccounts books({16, 512, 1});
    ConnectionAccounts::ID id = 0;
    std::vector<std::pair<ConnectionAccounts::Account, const char*>> arrivals{{10, "a1"}, {10, "a2"}, {10, "a3"},
                                                                              {20, "b1"}, {30, "c1"}, {30, "c2"}};
    std::vector<std::string> names;
    for (const auto& [account, name] : arrivals) {
        ASSERT_TRUE(books.admit(id, account, at(0)).admitted);
        books.frameWaiting(id++);
        names.emplace_back(name);
    }
    std::vector<std::string> served;
    while (auto next = books.takeNext()) {
        served.push_back(names[*next]);
        books.served(*next, false, at(1));
    }
    EXPECT_EQ(served, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2", "a3"}));

    // A user's second frame in service waits while the first is (one at a time per user); a
    // connection with more frames lines up behind its user's others.
    ASSERT_TRUE(books.admit(10, 40, at(2)).admitted);
    ASSERT_TRUE(books.admit(11, 40, at(2)).admitted);
    books.frameWaiting(10);
    books.frameWaiting(11);
    EXPECT_EQ(books.takeNext(), 10u);
    EXPECT_EQ(books.takeNext(), std::nullopt) << "user 40 has one in service";
    books.served(10, true, at(3));
    EXPECT_EQ(books.takeNext(), 11u);
    books.served(11, false, at(3));
    EXPECT_EQ(books.takeNext(), 10u);
}

/// A connection to the socket made as another user: only this thread's effective user is switched
/// (the raw call changes the calling thread's credentials alone), and the socket records the
/// credentials it connected with as its peer's.
std::optional<platform::UnixStream> connectAs(uid_t uid, const std::string& path) {
    if (::syscall(SYS_setresuid, -1, uid, -1) != 0) return std::nullopt;
    auto stream = platform::UnixStream::connect(path);
    if (::syscall(SYS_setresuid, -1, 0, -1) != 0) std::abort();
    if (!stream) return std::nullopt;
    return std::move(stream).value();
}

TEST(HelperServer, WaitingRequestsAreServedInTurnAcrossUsers) {
    if (::geteuid() != 0) GTEST_SKIP() << "connecting as other users needs root";
    support::testing::TempFolder sockets{"pardle-helper-turns"};
    ::chmod(sockets.path().c_str(), 0755);
    const std::string path = sockets.file("socket");
    auto listener = platform::UnixListener::listen(path, 0666);
    ASSERT_TRUE(listener);

    // The one worker is held inside the first request's administrator check until the test lets
    // go; every check notes whose request it is, in the order they are served.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint32_t> served;
    bool held = false;
    bool released = false;
    int waiting = 0;
    auto awaitState = [&](const std::function<bool()>& reached) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, reached);  // a safety net, never a measure
    };

    support::ManualClock clock;
    const platform::Logger log("test", "helper");
    helper::HelperServer::Options options;
    auto configuration = std::make_shared<helper::HelperConfiguration>();
    configuration->version = "1.0";
    options.configuration = configuration;
    options.clock = &clock;
    options.logger = &log;
    options.workers = 1;
    options.busyPerUser = 1;
    options.snapshots = std::make_shared<helper::LocalSnapshotTool>("/nonexistent/tmutil");
    options.callerFor = [&](std::uint32_t uid) -> std::optional<helper::Caller> {
        return helper::Caller{uid, uid, sockets.path()};
    };
    options.isAdministrator = [&](const platform::PeerCredentials& peer) {
        std::unique_lock lock(mutex);
        served.push_back(peer.uid);
        if (served.size() == 1) {
            held = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        }
        return false;
    };
    options.frameWaiting = [&] {
        std::lock_guard lock(mutex);
        ++waiting;
        changed.notify_all();
    };
    helper::HelperServer server(std::move(listener).value(), std::move(options));
    std::thread running([&] { server.run(); });

    using helper_protocol::HelperFrame::Frame;
    using helper_protocol::HelperFrame::Kind;
    const std::string request = helper_protocol::HelperFrame::encode(Frame{
        Kind::request, 1, std::string(helper_protocol::selectorName(helper_protocol::Selector::thinLocalSnapshots)),
        std::string(32, 'a'), "{}", false});
    std::vector<platform::UnixStream> clients;
    auto send = [&](uid_t uid) {
        auto stream = connectAs(uid, path);
        if (!stream || !stream->writeAll(request)) return false;
        clients.push_back(std::move(*stream));
        const int count = static_cast<int>(clients.size());
        return awaitState([&] { return waiting >= count; });
    };

    // The first user's request holds the worker; then three more of it, three of each of the next
    // three users, and last one request of a fifth user.
    const std::vector<uid_t> users{52001, 52002, 52003, 52004, 52005};
    ASSERT_TRUE(send(users[0]));
    ASSERT_TRUE(awaitState([&] { return held; }));
    for (std::size_t user = 0; user < 4; ++user)
        for (int n = 0; n < 3; ++n) ASSERT_TRUE(send(users[user]));
    ASSERT_TRUE(send(users[4]));
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    for (auto& client : clients) EXPECT_TRUE(helper_protocol::HelperFrame::read(client));

    // One request of each user in turn: the last user's comes within the first round.
    const std::vector<std::uint32_t> expected{52001, 52002, 52003, 52004, 52005, 52001, 52002,
                                              52003, 52004, 52001, 52002, 52003, 52004, 52001};
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(served, expected);
    }
    server.stop();
    running.join();
}

}  // namespace
