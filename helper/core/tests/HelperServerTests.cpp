// The helper's books of connections with made-up connections, and the server's turns across users
// with its one worker held at the first request (with all of root's capabilities, and as the
// helper's service unit confines it).
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "helper-protocol/HelperFrame.h"
#include "helper-protocol/HelperMessages.h"
#include "helper/core/ConnectionAccounts.h"
#include "helper/core/HelperServer.h"
#include "helper/testing/UnitConfinement.h"
#include "platform/Logger.h"
#include "platform/services/UnixSocket.h"
#include "support/Clock.h"
#include "support/testing/TempFolder.h"

namespace {

using helper::ConnectionAccounts;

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

TEST(ConnectionAccounts, PastTheTotalTheUserHoldingTheMostGivesWay) {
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

    // Below the total, a user's limit is its own: its longest waiting gives way, another user's none.
    ConnectionAccounts open({2, 100, 1});
    EXPECT_TRUE(open.admit(1, 52001, at(1)).admitted);
    EXPECT_TRUE(open.admit(2, 52001, at(2)).admitted);
    EXPECT_EQ(open.admit(3, 52001, at(3)).dropped, std::vector<ConnectionAccounts::ID>{1});
    EXPECT_TRUE(open.admit(4, 1000, at(4)).dropped.empty());
    EXPECT_EQ(open.accountOf(3), 52001u);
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

/// Reads exactly `size` bytes from a pipe, with a safety net (never a measure of time).
bool readFully(int fd, void* buffer, std::size_t size) {
    auto* cursor = static_cast<char*>(buffer);
    while (size > 0) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 20'000) <= 0) return false;
        const ssize_t count = ::read(fd, cursor, size);
        if (count <= 0) return false;
        cursor += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

enum class Confinement { allOfRootsCapabilities, asItsUnitConfinesIt };

class HelperServerTurns : public ::testing::TestWithParam<Confinement> {};

INSTANTIATE_TEST_SUITE_P(, HelperServerTurns,
                         ::testing::Values(Confinement::allOfRootsCapabilities, Confinement::asItsUnitConfinesIt),
                         [](const ::testing::TestParamInfo<Confinement>& info) {
                             return info.param == Confinement::asItsUnitConfinesIt ? "AsItsUnitConfinesIt"
                                                                                   : "WithAllOfRootsCapabilities";
                         });

TEST_P(HelperServerTurns, WaitingRequestsAreServedInTurnAcrossUsers) {
    if (::geteuid() != 0) GTEST_SKIP() << "connecting as other users needs root";
    support::testing::TempFolder sockets{"pardle-helper-turns"};
    ::chmod(sockets.path().c_str(), 0755);
    const std::string path = sockets.file("socket");
    auto listener = platform::UnixListener::listen(path, 0666);
    ASSERT_TRUE(listener);
    std::optional<helper::testing::ChildConfinement> confinement;
    if (GetParam() == Confinement::asItsUnitConfinesIt) {
        const auto unit = helper::testing::UnitConfinement::read(PARDLE_HELPER_SERVICE_UNIT);
        ASSERT_TRUE(unit) << unit.error();
        confinement.emplace(*unit, std::vector<std::string>{sockets.path()});
        ASSERT_FALSE(confinement->problem()) << *confinement->problem();
    }

    // The server runs in a child (confined as the unit says, where asked), with its one worker held
    // inside the first request's administrator check until the test lets go; every check sends
    // whose request it is, in the order they are served, and every frame set to wait a byte.
    int served[2], waiting[2], release[2], stop[2];
    ASSERT_EQ(::pipe(served), 0);
    ASSERT_EQ(::pipe(waiting), 0);
    ASSERT_EQ(::pipe(release), 0);
    ASSERT_EQ(::pipe(stop), 0);
    const pid_t server = ::fork();
    if (server == 0) {
        ::close(served[0]);
        ::close(waiting[0]);
        ::close(release[1]);
        ::close(stop[1]);
        if (confinement && !confinement->apply()) ::_exit(125);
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
        bool first = true;
        options.isAdministrator = [&](const platform::PeerProcess& peer) {
            const std::uint32_t uid = peer.credentials().uid;
            if (::write(served[1], &uid, sizeof uid) != sizeof uid) ::_exit(120);
            char byte;
            if (std::exchange(first, false) && ::read(release[0], &byte, 1) != 1) ::_exit(121);
            return false;
        };
        options.frameWaiting = [&] {
            if (::write(waiting[1], "w", 1) != 1) ::_exit(122);
        };
        helper::HelperServer helperServer(std::move(listener).value(), std::move(options));
        std::thread running([&] { helperServer.run(); });
        char byte;
        (void)::read(stop[0], &byte, 1);  // until the test is done
        helperServer.stop();
        running.join();
        ::_exit(0);
    }
    ASSERT_GT(server, 0);
    ::close(served[1]);
    ::close(waiting[1]);
    ::close(release[0]);
    ::close(stop[0]);
    struct Ending {
        pid_t server;
        int stop;
        ~Ending() {
            ::close(stop);
            ::waitpid(server, nullptr, 0);
        }
    } ending{server, stop[1]};

    using helper_protocol::HelperFrame::Frame;
    using helper_protocol::HelperFrame::Kind;
    const std::string request = helper_protocol::HelperFrame::encode(Frame{
        Kind::request, 1, std::string(helper_protocol::selectorName(helper_protocol::Selector::thinLocalSnapshots)),
        std::string(32, 'a'), "{}", false});
    // Each request comes from a process of its user, which waits for the reply.
    std::vector<pid_t> clients;
    auto send = [&](uid_t uid) {
        const pid_t client = ::fork();
        if (client == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(100);
            auto stream = platform::UnixStream::connect(path);
            if (!stream || !stream->writeAll(request)) ::_exit(101);
            // A safety net for a server that never answers, never a measure of time.
            const timeval limit{30, 0};
            (void)::setsockopt(stream->descriptor(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            ::_exit(helper_protocol::HelperFrame::read(*stream) ? 0 : 102);
        }
        if (client < 0) return false;
        clients.push_back(client);
        char byte;
        return readFully(waiting[0], &byte, 1);
    };
    std::vector<std::uint32_t> order;
    auto nextServed = [&] {
        std::uint32_t uid = 0;
        if (!readFully(served[0], &uid, sizeof uid)) return false;
        order.push_back(uid);
        return true;
    };

    // The first user's request holds the worker; then three more of it, three of each of the next
    // three users, and last one request of a fifth user.
    const std::vector<uid_t> users{52001, 52002, 52003, 52004, 52005};
    ASSERT_TRUE(send(users[0]));
    ASSERT_TRUE(nextServed());
    for (std::size_t user = 0; user < 4; ++user)
        for (int n = 0; n < 3; ++n) ASSERT_TRUE(send(users[user]));
    ASSERT_TRUE(send(users[4]));
    ASSERT_EQ(::write(release[1], "r", 1), 1);
    for (const pid_t client : clients) {
        int status = 0;
        EXPECT_EQ(::waitpid(client, &status, 0), client);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the client was not answered: " << status;
    }
    while (order.size() < clients.size() && nextServed()) {
    }

    // One request of each user in turn: the last user's comes within the first round.
    const std::vector<std::uint32_t> expected{52001, 52002, 52003, 52004, 52005, 52001, 52002,
                                              52003, 52004, 52001, 52002, 52003, 52004, 52001};
    EXPECT_EQ(order, expected);
}

}  // namespace
