// The helper program started as the service manager starts it: a listening socket inherited as
// descriptor 3 (LISTEN_FDS/LISTEN_PID), a fixture application bundle around the program, and the
// application's own client (as the user nobody) on the other end.
//
// Every test that involves another user's process runs twice: with all of root's capabilities, and
// as the generated service unit confines the installed helper (its capabilities, no new
// privileges, its environment, umask and file-system settings; helper/testing/UnitConfinement.h).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cleanup/run/CleanupRunner.h"
#include "helper-client/HelperClient.h"
#include "helper-protocol/HelperFrame.h"
#include "helper-protocol/HelperWire.h"
#include "helper/testing/RunningHelper.h"
#include "helper/testing/SetUserIDAttack.h"
#include "helper/testing/UnitConfinement.h"
#include "platform/services/AdminAuthority.h"
#include "platform/services/UnixSocket.h"
#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using helper_protocol::HelperFailure;
using helper_protocol::HelperFrame::Frame;
using helper_protocol::HelperFrame::Kind;
using support::testing::TempFolder;
using namespace helper::testing;

/// How a test starts the helper.
enum class Confinement { allOfRootsCapabilities, asItsUnitConfinesIt };

const UnitConfinement& serviceUnit() {
    static const auto unit = UnitConfinement::read(PARDLE_HELPER_SERVICE_UNIT);
    if (!unit) {
        std::fprintf(stderr, "%s\n", unit.error().c_str());
        std::abort();
    }
    return *unit;
}

/// The tests of the helper serving other users, once with each confinement.
class HelperServingUsers : public ::testing::TestWithParam<Confinement> {
protected:
    static HelperStart start(bool grants, const std::string& recordFolder = "", rlim_t openFiles = 0) {
        HelperStart start{grants, recordFolder, openFiles, std::nullopt};
        if (GetParam() == Confinement::asItsUnitConfinesIt) start.confinement = serviceUnit();
        return start;
    }
};

INSTANTIATE_TEST_SUITE_P(, HelperServingUsers,
                         ::testing::Values(Confinement::allOfRootsCapabilities, Confinement::asItsUnitConfinesIt),
                         [](const ::testing::TestParamInfo<Confinement>& info) {
                             return info.param == Confinement::asItsUnitConfinesIt ? "AsItsUnitConfinesIt"
                                                                                   : "WithAllOfRootsCapabilities";
                         });

/// One request frame on a fresh connection, and the reply frame (or none when the helper hung up).
std::optional<Frame> exchangeRaw(const std::string& socketPath, const Frame& request) {
    auto stream = platform::UnixStream::connect(socketPath);
    if (!stream) return std::nullopt;
    limitWaitingForReplies(*stream);
    if (!stream->writeAll(helper_protocol::HelperFrame::encode(request))) return std::nullopt;
    auto reply = helper_protocol::HelperFrame::read(*stream);
    if (!reply) return std::nullopt;
    return *reply;
}

TEST(HelperProgram, CheckModeAndIdentity) {
    FixtureBundle bundle;
    const std::string ready = "Ready: " + std::to_string(bundle.ruleCount) + " rules, version 1.2.3\n";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;
    };
    // Only the first argument selects check mode; more arguments after it are ignored.
    for (const auto& c :
         std::vector<Case>{{{"--check-configuration"}, 0, ready}, {{"--check-configuration", "extra"}, 0, ready}}) {
        auto result = runToEnd(bundle.program, c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.output, c.output);
    }

    FixtureBundle unsigned_(false);
    for (const auto& arguments : {std::vector<std::string>{"--check-configuration"}, std::vector<std::string>{}}) {
        auto result = runToEnd(unsigned_.program, arguments);
        EXPECT_EQ(result.status, 78);
        EXPECT_EQ(result.output, "");
    }
}

TEST(HelperProgram, NotReadyWhenTheBundleCannotBeTrusted) {
    {
        FixtureBundle other(true, "org.someone.else");
        auto result = runToEnd(other.program, {"--check-configuration"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "Not ready: its app's code signature didn't check out\n");
    }
    {
        FixtureBundle writable;
        const auto resources = writable.app / "Contents/Resources";
        ::chmod(resources.c_str(), 0777);
        auto result = runToEnd(writable.program, {"--check-configuration"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "Not ready: the rules catalog: " + resources.string() + ": writable by others\n");
    }
    {
        // A rule file that links elsewhere is not followed.
        FixtureBundle linked;
        const auto rules = linked.app / "Contents/Resources/Rules_RulesCatalog.bundle/rules";
        fs::create_symlink("/etc/hostname", rules / "zz-linked.json");
        auto result = runToEnd(linked.program, {"--check-configuration"});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.output.find("Not ready: the rules catalog: "), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("zz-linked.json"), std::string::npos) << result.output;
    }
}

TEST_P(HelperServingUsers, AnswersTheApplicationsClient) {
    FixtureBundle bundle;
    RunningHelper running(bundle, start(true));
    const std::string socketPath = running.socketPath();
    EXPECT_EQ(support::testing::exitCodeAsNobody([&] {
                  auto client = clientFor(socketPath);
                  auto hello = client.hello();
                  if (!hello) return 10;
                  if (hello->version != "1.2.3" || hello->build != "45" || hello->protocolVersion != 2) return 11;
                  // The snapshot tool does not exist here: the tool failure, not a crash or a hang.
                  auto deletion = client.deleteLocalSnapshots({"2024-01-05-120000"});
                  if (deletion || deletion.error().problem != cleanup::CleanupProblem::commandFailed) return 12;
                  auto invalid = client.deleteLocalSnapshots({"2024-1-05-120000"});
                  if (invalid || invalid.error() != HelperFailure::invalidRequest("dates")) return 13;
                  // The helper moved nothing for this user: past the gates, none erased, none failed.
                  if (client.eraseItemsInTrash() != cleanup::AdministratorErasure{0, {}, std::nullopt}) return 14;
                  return 0;
              }),
              0);
}

TEST_P(HelperServingUsers, RefusesBeforeLookingAtTheBody) {
    FixtureBundle bundle;
    RunningHelper running(bundle, start(true));
    const std::string socketPath = running.socketPath();
    EXPECT_EQ(
        support::testing::exitCodeAsNobody([&] {
            const std::string name(helper_protocol::selectorName(helper_protocol::Selector::moveToTrash));
            for (std::size_t length : {std::size_t{0}, std::size_t{31}, std::size_t{33}}) {
                auto reply = exchangeRaw(socketPath,
                                         Frame{Kind::request, 7, name, std::string(length, 'a'), "{not json", false});
                if (!reply || reply->requestID != 7) return 20;
                auto decoded =
                    helper_protocol::HelperWire::decode<helper_protocol::HelperReply<helper_protocol::MoveResult>>(
                        reply->body);
                if (!decoded || decoded->result() || !decoded->result().error().notAuthorized) return 21;
            }
            // With 32 bytes the gates pass and the body is read: now the decoding failure.
            auto reply = exchangeRaw(
                socketPath,
                Frame{Kind::request, 8,
                      std::string(helper_protocol::selectorName(helper_protocol::Selector::deleteLocalSnapshots)),
                      std::string(32, 'a'), "{not json", false});
            if (!reply) return 22;
            auto decoded = helper_protocol::HelperWire::decode<
                helper_protocol::HelperReply<helper_protocol::SnapshotDeletionResult>>(reply->body);
            if (!decoded || decoded->result() || decoded->result().error().notAuthorized) return 23;
            // A selector the interface does not have.
            auto unknown = exchangeRaw(socketPath, Frame{Kind::request, 9, "format:", "", "", false});
            if (!unknown || unknown->kind != Kind::unknownSelector) return 24;
            return 0;
        }),
        0);
}

TEST_P(HelperServingUsers, AuthorityThatSaysNoIsNotAuthorized) {
    FixtureBundle bundle;
    RunningHelper running(bundle, start(false));
    const std::string socketPath = running.socketPath();
    EXPECT_EQ(support::testing::exitCodeAsNobody([&] {
                  auto client = clientFor(socketPath);
                  auto result = client.thinLocalSnapshots(1000, 1);
                  return !result && result.error() == HelperFailure::notAuthorizedFailure() ? 0 : 1;
              }),
              0);
}

TEST(HelperProgram, RootIsNeverACaller) {
    FixtureBundle bundle;
    RunningHelper running(bundle, true);
    // This test runs as root: the helper hangs up without an answer.
    auto reply = exchangeRaw(running.socketPath(), Frame{Kind::request, 1, "helloWithReply:", "", "", false});
    EXPECT_FALSE(reply.has_value());
}

TEST_P(HelperServingUsers, StalledClientIsDroppedWhileOthersAreServed) {
    FixtureBundle bundle;
    RunningHelper running(bundle, start(true));
    const std::string socketPath = running.socketPath();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t staller = ::fork();
    if (staller == 0) {
        ::close(ends[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        auto stream = platform::UnixStream::connect(socketPath);
        if (!stream) ::_exit(30);
        limitWaitingForReplies(*stream);
        const std::string frame =
            helper_protocol::HelperFrame::encode(Frame{Kind::request, 1, "helloWithReply:", "", "", false});
        if (!stream->writeAll(std::string_view(frame).substr(0, 10))) ::_exit(31);
        if (::write(ends[1], "s", 1) != 1) ::_exit(32);
        char byte;
        auto read = stream->readExactly(&byte, 1);
        ::_exit(!read && read.error().endOfStream ? 0 : 33);
    }
    ::close(ends[1]);
    char signal;
    ASSERT_EQ(::read(ends[0], &signal, 1), 1);
    ::close(ends[0]);
    // Another client is served meanwhile.
    EXPECT_EQ(support::testing::exitCodeAsNobody([&] { return clientFor(socketPath).hello() ? 0 : 1; }), 0);
    // Past the frame deadline the staller is dropped: the clock moves once the watchdog waits for
    // the staller's frame beside the idle ticker.
    running.advance(31, 2);
    int status = 0;
    ASSERT_EQ(::waitpid(staller, &status, 0), staller);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

/// The number of entries in a folder of /proc (threads, descriptors); -1 when it cannot be read.
int entriesIn(const std::string& folder) {
    std::error_code error;
    int count = 0;
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); it.increment(error))
        ++count;
    return error ? -1 : count;
}

/// Waits for one byte on the pipe, with a safety net (never a measure of time); the byte or 0.
char awaitByte(int fd) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 20'000) <= 0) return 0;
    char byte = 0;
    return ::read(fd, &byte, 1) == 1 ? byte : 0;
}

TEST_P(HelperServingUsers, AFloodOfIdleConnectionsNeitherStopsNorStarvesTheHelper) {
    // A helper with few descriptors. A real user opens 300 idle connections, and twenty users
    // without an entry in the user database forty each (past each user's limit, and past the
    // descriptors the helper has); all hold them.
    auto user = testUser();
    if (!user) GTEST_SKIP() << "no test user could be made (useradd)";
    FixtureBundle bundle;
    RunningHelper running(bundle, start(true, "", 128));
    const std::string socketPath = running.socketPath();
    constexpr int users = 21;
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    std::vector<pid_t> attackers;
    for (int i = 0; i < users; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const uid_t uid = i == 0 ? user->uid : static_cast<uid_t>(52000 + i);
            const gid_t gid = i == 0 ? user->gid : static_cast<gid_t>(52000 + i);
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(100);
            std::vector<platform::UnixStream> held;
            for (int n = 0; n < (i == 0 ? 300 : 40); ++n)
                if (auto stream = platform::UnixStream::connectWithoutWaiting(socketPath))
                    held.push_back(std::move(*stream));
            if (::write(ready[1], "r", 1) != 1) ::_exit(101);
            char byte;
            (void)::read(release[0], &byte, 1);  // until the test lets go
            ::_exit(0);
        }
        ASSERT_GT(child, 0);
        attackers.push_back(child);
    }
    ::close(ready[1]);
    ::close(release[0]);
    // Whatever happens, the attackers end with the test.
    struct Ending {
        std::vector<pid_t>& children;
        int& release;
        ~Ending() {
            if (release >= 0) ::close(release);
            for (pid_t child : children) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
        }
    } ending{attackers, release[1]};
    for (int i = 0; i < users; ++i) ASSERT_EQ(awaitByte(ready[0]), 'r') << "attacker " << i;
    ::close(ready[0]);

    // Another user is answered throughout, by a helper of a few threads whatever it holds.
    auto answered = [&] {
        return support::testing::exitCodeAsNobody([&] { return clientFor(socketPath).hello() ? 0 : 1; });
    };
    EXPECT_EQ(answered(), 0) << "during the flood";
    const std::string proc = "/proc/" + std::to_string(running.pid());
    const int threads = entriesIn(proc + "/task");
    EXPECT_GT(threads, 0);
    EXPECT_LE(threads, 12) << "a thread per connection";
    EXPECT_LE(entriesIn(proc + "/fd"), 128);

    ::close(release[1]);
    release[1] = -1;
    for (pid_t attacker : attackers) ::waitpid(attacker, nullptr, 0);
    attackers.clear();
    EXPECT_EQ(answered(), 0) << "after the flood";
    EXPECT_LE(entriesIn(proc + "/task"), 12);
}

/// The first of a user's subordinate identifiers in /etc/subuid or /etc/subgid, given to it here
/// when it has none; none when it cannot have any.
std::optional<unsigned long> subordinateStart(const std::string& user, const char* file) {
    auto find = [&]() -> std::optional<unsigned long> {
        std::ifstream lines(file);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind(user + ":", 0) != 0) continue;
            unsigned long start = 0, count = 0;
            if (std::sscanf(line.c_str() + user.size() + 1, "%lu:%lu", &start, &count) == 2 && count >= 40)
                return start;
        }
        return std::nullopt;
    };
    if (auto start = find()) return start;
    const std::string command =
        "usermod --add-subuids 3000000-3065535 --add-subgids 3000000-3065535 " + user + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return find();
}

TEST_P(HelperServingUsers, OneUsersSubordinateIdentifiersLockNoOtherUserOut) {
    // A user maps forty of its subordinate identifiers into a user namespace of its own (newuidmap)
    // and, from each, holds connections with half a frame sent: far more than one user's limit and
    // than the helper's total. Another user is still answered. With all of root's capabilities the
    // helper reads the peers' namespace and counts the forty as that user's; as its unit confines
    // it (no ptrace access to another user's process) each counts as a user of its own, and past
    // the total the users holding the most give way.
    if (::access("/usr/bin/newuidmap", X_OK) != 0 || ::access("/usr/bin/newgidmap", X_OK) != 0)
        GTEST_SKIP() << "newuidmap and newgidmap are not installed (Debian's package uidmap)";
    auto user = testUser();
    if (!user) GTEST_SKIP() << "no test user could be made (useradd)";
    const std::string name = ::getpwuid(user->uid)->pw_name;
    const auto uids = subordinateStart(name, "/etc/subuid");
    const auto gids = subordinateStart(name, "/etc/subgid");
    if (!uids || !gids) GTEST_SKIP() << "the test user has no subordinate identifiers (usermod)";
    FixtureBundle bundle;
    RunningHelper running(bundle, start(true));
    const std::string socketPath = running.socketPath();
    const std::string halfFrame =
        helper_protocol::HelperFrame::encode(Frame{Kind::request, 1, "helloWithReply:", "", "", false}).substr(0, 10);
    constexpr int identifiers = 40;
    int ready[2], release[2], mapped[2], made[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    ASSERT_EQ(::pipe(mapped), 0);
    ASSERT_EQ(::pipe(made), 0);
    const pid_t attacker = ::fork();
    if (attacker == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0) ::_exit(100);
        const pid_t inside = ::fork();
        if (inside == 0) {
            ::close(made[0]);
            ::close(mapped[1]);
            char byte;
            // A process with more than one thread (a sanitizer's own) can make no user namespace.
            if (::unshare(CLONE_NEWUSER) != 0) {
                (void)!::write(made[1], "u", 1);
                ::_exit(101);
            }
            if (::write(made[1], "n", 1) != 1 || ::read(mapped[0], &byte, 1) != 1 || byte != 'm') ::_exit(102);
            // Root of the namespace now: one process for each of its identifiers.
            std::vector<pid_t> holders;
            for (int id = 0; id < identifiers; ++id) {
                const pid_t holder = ::fork();
                if (holder == 0) {
                    if (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(id)) != 0 ||
                        ::setuid(static_cast<uid_t>(id)) != 0)
                        ::_exit(103);
                    std::vector<platform::UnixStream> held;
                    for (int n = 0; n < 16; ++n) {
                        auto stream = platform::UnixStream::connect(socketPath);
                        if (stream && stream->writeAll(halfFrame)) held.push_back(std::move(*stream));
                    }
                    if (::write(ready[1], "r", 1) != 1) ::_exit(104);
                    (void)::read(release[0], &byte, 1);  // until the test lets go
                    ::_exit(0);
                }
                holders.push_back(holder);
            }
            for (pid_t holder : holders) ::waitpid(holder, nullptr, 0);
            ::_exit(0);
        }
        ::close(made[1]);
        ::close(mapped[0]);
        char byte = 0;
        if (inside < 0 || ::read(made[0], &byte, 1) != 1 || byte != 'n') {
            (void)!::write(ready[1], "u", 1);  // no namespace: the test is skipped
            ::_exit(105);
        }
        const std::string map = " 0 ";
        const std::string uidMap = "newuidmap " + std::to_string(inside) + map + std::to_string(*uids) + " " +
                                   std::to_string(identifiers) + " >/dev/null 2>&1";
        const std::string gidMap = "newgidmap " + std::to_string(inside) + map + std::to_string(*gids) + " " +
                                   std::to_string(identifiers) + " >/dev/null 2>&1";
        const bool mappedAll = std::system(uidMap.c_str()) == 0 && std::system(gidMap.c_str()) == 0;
        if (::write(mapped[1], mappedAll ? "m" : "x", 1) != 1 || !mappedAll) {
            (void)!::write(ready[1], "x", 1);
            ::_exit(106);
        }
        int status = 0;
        ::waitpid(inside, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 107);
    }
    ASSERT_GT(attacker, 0);
    ::close(ready[1]);
    ::close(release[0]);
    for (int fd : {made[0], made[1], mapped[0], mapped[1]}) ::close(fd);
    struct Ending {
        pid_t attacker;
        int& release;
        ~Ending() {
            if (release >= 0) ::close(release);
            ::waitpid(attacker, nullptr, 0);
        }
    } ending{attacker, release[1]};
    for (int id = 0; id < identifiers; ++id) {
        const char byte = awaitByte(ready[0]);
        if (byte == 'r') continue;
        if (byte == 0) ::kill(attacker, SIGKILL);
        int status = 0;
        ::waitpid(attacker, &status, 0);
        ::close(ready[0]);
        if (byte == 'u') GTEST_SKIP() << "a child of this test could make no user namespace (unshare)";
        FAIL() << (byte == 'x' ? "newuidmap or newgidmap refused the test user's identifiers"
                               : "identifier " + std::to_string(id) + " never held its connections")
               << " (status " << status << ")";
    }
    ::close(ready[0]);

    // Whoever the forty count as, another user's greetings are all answered.
    for (int attempt = 0; attempt < 8; ++attempt)
        EXPECT_EQ(support::testing::exitCodeAsNobody([&] { return clientFor(socketPath).hello() ? 0 : 1; }), 0)
            << "greeting " << attempt;
}

TEST_P(HelperServingUsers, ConnectionsThatSayNothingAreClosedOnItsClock) {
    for (bool greeted : {false, true}) {
        SCOPED_TRACE(greeted ? "idle after a reply" : "no first frame");
        FixtureBundle bundle;
        RunningHelper running(bundle, start(true));
        const std::string socketPath = running.socketPath();
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ends[0]);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
            auto stream = platform::UnixStream::connect(socketPath);
            if (!stream) ::_exit(30);
            limitWaitingForReplies(*stream);
            if (greeted) {
                const std::string frame =
                    helper_protocol::HelperFrame::encode(Frame{Kind::request, 1, "helloWithReply:", "", "", false});
                if (!stream->writeAll(frame) || !helper_protocol::HelperFrame::read(*stream)) ::_exit(31);
            }
            if (::write(ends[1], "s", 1) != 1) ::_exit(32);
            char byte;
            auto read = stream->readExactly(&byte, 1);
            (void)!::write(ends[1], !read && read.error().endOfStream ? "e" : "x", 1);
            ::_exit(0);
        }
        ::close(ends[1]);
        ASSERT_EQ(awaitByte(ends[0]), 's');
        // The clock moves once the deadline's watchdog waits beside the idle ticker.
        running.advance(greeted ? 61 : 11, 2);
        EXPECT_EQ(awaitByte(ends[0]), 'e') << "the connection was not closed";
        ::close(ends[0]);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
}

TEST(HelperProgram, QuitsWhenIdleOnItsClock) {
    FixtureBundle bundle;
    RunningHelper running(bundle, true);
    running.advance(61, 1);
    EXPECT_EQ(running.waitForExit(), 0);
}

}  // namespace

namespace {

/// What `trash-list` shows for the user (empty when the tool is missing).
std::string trashListOf(const TestUser& user) {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], 1);
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) ::_exit(100);
        std::string home = "HOME=" + user.home;
        char path[] = "PATH=/usr/bin:/bin";
        char* argv[] = {const_cast<char*>("trash-list"), nullptr};
        char* envp[] = {home.data(), path, nullptr};
        ::execve("/usr/bin/trash-list", argv, envp);
        ::_exit(127);
    }
    ::close(ends[1]);
    std::string output;
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(ends[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(count));
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);
    return output;
}

std::string ruleFile(const std::string& id, const std::string& pattern) {
    return "{\"id\":\"" + id + "\",\"slug\":\"" + id +
           "\",\"title\":\"Test items\",\"category\":\"system-data\","
           "\"group\":\"system-caches\",\"settingsCategory\":\"system-data\",\"paths\":[\"" +
           pattern +
           "\"],"
           "\"safety\":\"SAFE\",\"regenerable\":true,\"explanation\":{\"short\":\"Test.\",\"long\":\"Test.\"},"
           "\"removal\":{\"method\":\"trash\"},\"sideEffects\":\"None.\",\"sources\":[],\"lastVerified\":\"2026-12-"
           "01\","
           "\"examples\":{\"match\":[\"" +
           pattern.substr(0, pattern.size() - 1) + "x\"]}}";
}

TEST_P(HelperServingUsers, MovesPutsBackAndErasesForTheCallingUser) {
    auto user = testUser();
    if (!user) GTEST_SKIP() << "no test user could be made (useradd)";
    // Root's folder of items that a rule of the catalog moves to the Trash.
    TempFolder items("pardle-helper-items");
    ::chmod(items.path().c_str(), 0755);
    const std::string cache = items.file("cache");
    fs::create_directories(cache);
    FixtureBundle bundle(true, appID, {{"zz-test.helper-items.json", ruleFile("test.helper-items", cache + "/*")}});
    ASSERT_EQ(runToEnd(bundle.program, {"--check-configuration"}).output.substr(0, 6), "Ready:");
    TempFolder record("pardle-helper-record");
    RunningHelper running(bundle, start(true, record.file("journal")));
    const std::string socketPath = running.socketPath();
    const std::string name = "item-" + std::to_string(::getpid());
    const std::string item = cache + "/" + name;
    auto makeItem = [&] {
        fs::create_directories(item + "/inner");
        writeFile(item + "/inner/data", "root's");
        const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
        for (const auto& path : {item + "/inner/data", item + "/inner", item})
            ::utimensat(AT_FDCWD, path.c_str(), old, 0);
    };
    makeItem();
    const std::string trashPath = user->home + "/.local/share/Trash/files/" + name;
    const cleanup::TrashTarget target{node_model::NodeID::root,        item, item,
                                      node_model::NodeKind::directory, {},   std::nullopt};
    const std::string journal = record.file("moved");

    // The cleanup engine finds that the item needs an administrator and hands it to the helper.
    EXPECT_EQ(
        exitCodeAs(
            *user,
            [&] {
                cleanup::Preflight preflight{rules::Denylist::builtIn(), 300, 20000};
                cleanup::FolderTrash unused(user->home);
                auto attempt = cleanup::CleanupRunner::trashItem(preflight, target, "test.helper-items", true, nullptr,
                                                                 unused, support::SystemClock::shared().now());
                if (!std::holds_alternative<cleanup::CleanupRunner::TrashAttempt::NeedsAdministrator>(attempt.value))
                    return 10;
                auto client = clientFor(socketPath);
                attempt = cleanup::CleanupRunner::moveByAdministrator(target, "test.helper-items", client, nullptr);
                auto* trashed = std::get_if<cleanup::CleanupRunner::TrashAttempt::Trashed>(&attempt.value);
                if (!trashed) return 11;
                return trashed->item.trashPath == trashPath && trashed->item.identity ? 0 : 12;
            }),
        0);
    EXPECT_FALSE(fs::exists(item));
    EXPECT_TRUE(fs::exists(trashPath + "/inner/data"));
    const std::string listed = trashListOf(*user);
    EXPECT_NE(listed.find(item), std::string::npos) << listed;

    // Put back restores it with its owner.
    EXPECT_EQ(exitCodeAs(*user,
                         [&] {
                             auto client = clientFor(socketPath);
                             cleanup::TrashedItem trashed{item, item, trashPath,    "test.helper-items",
                                                          0,    0,    std::nullopt, true};
                             return client.putBack(trashed) == cleanup::PutBackOutcome::restored ? 0 : 20;
                         }),
              0);
    struct stat status {};
    ASSERT_EQ(::lstat(item.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_FALSE(fs::exists(trashPath));
    EXPECT_EQ(trashListOf(*user).find(item), std::string::npos);

    // Moved again, then erased.
    EXPECT_EQ(exitCodeAs(*user,
                         [&] {
                             auto client = clientFor(socketPath);
                             auto moved = client.moveToTrash(target, "test.helper-items");
                             if (!moved) return 30;
                             auto erased = client.eraseItemsInTrash();
                             return erased.erasedCount == 1 && erased.failedPaths.empty() && !erased.failure ? 0 : 31;
                         }),
              0);
    EXPECT_FALSE(fs::exists(item));
    EXPECT_FALSE(fs::exists(trashPath));
    EXPECT_EQ(trashListOf(*user).find(item), std::string::npos);

    // A move the catalog does not allow is refused by the helper itself.
    makeItem();
    EXPECT_EQ(exitCodeAs(*user,
                         [&] {
                             auto client = clientFor(socketPath);
                             auto moved = client.moveToTrash(target, "some.other-rule");
                             return !moved && moved.error().detail == "another rule matches it: test.helper-items" ? 0
                                                                                                                   : 40;
                         }),
              0);
    EXPECT_TRUE(fs::exists(item + "/inner/data"));
}

TEST_P(HelperServingUsers, OneUsersFloodOfHalfFramesLeavesAnotherUsersGreetingsAnswered) {
    // Six processes of one user open connection after connection, each with half a frame sent,
    // keeping their newest sixteen; meanwhile another user greets the helper twenty times. The
    // flood's connections give way to one another within their user's limit, never the other
    // user's.
    auto user = testUser();
    if (!user) GTEST_SKIP() << "no test user could be made (useradd)";
    FixtureBundle bundle;
    RunningHelper running(bundle, start(true));
    const std::string socketPath = running.socketPath();
    const std::string halfFrame =
        helper_protocol::HelperFrame::encode(Frame{Kind::request, 1, "helloWithReply:", "", "", false}).substr(0, 10);
    constexpr int flooders = 6;
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < flooders; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0) ::_exit(100);
            std::deque<platform::UnixStream> held;
            bool said = false;
            pollfd stop{release[0], POLLIN, 0};
            while (::poll(&stop, 1, 0) == 0) {
                // Waits in the kernel while the helper's queue is full, as fast as the helper takes them.
                auto stream = platform::UnixStream::connect(socketPath);
                if (stream && stream->writeAll(halfFrame)) held.push_back(std::move(*stream));
                if (held.size() > 16) held.pop_front();
                if (!said && held.size() == 16) said = ::write(ready[1], "r", 1) == 1;
            }
            ::_exit(0);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    ::close(ready[1]);
    ::close(release[0]);
    struct Ending {
        std::vector<pid_t>& children;
        int& release;
        ~Ending() {
            if (release >= 0) ::close(release);
            for (pid_t child : children) ::waitpid(child, nullptr, 0);
        }
    } ending{children, release[1]};
    for (int i = 0; i < flooders; ++i) ASSERT_EQ(awaitByte(ready[0]), 'r') << "flooder " << i;
    ::close(ready[0]);

    // Each greeting waits for its place in the queue among the flood's as the flood does.
    const Frame hello{Kind::request, 1, "helloWithReply:", "", "", false};
    EXPECT_EQ(support::testing::exitCodeAsNobody([&] {
                  int answered = 0;
                  for (int greeting = 0; greeting < 20; ++greeting)
                      if (auto reply = exchangeRaw(socketPath, hello); reply && reply->kind == Kind::reply) ++answered;
                  return answered;
              }),
              20);
}

TEST_P(HelperServingUsers, ASetUserIDProgramLendsTheConnectionNoRights) {
    // The attacker connects, and its child asks for the move of root's private file while the
    // process that connected runs a set-user-ID root program. The authority grants every request
    // here: only the helper's own check stands between the attacker and root's file.
    auto attacker = testUser();
    if (!attacker) GTEST_SKIP() << "no test user could be made (useradd)";
    auto waiter = SetUserIDWaiter::make();
    if (!waiter) GTEST_SKIP() << "no temporary folder here honours set-user-ID bits";
    TempFolder items("pardle-helper-items");
    ::chmod(items.path().c_str(), 0755);
    const std::string cache = items.file("cache");
    fs::create_directories(cache);
    const std::string name = "private-" + std::to_string(::getpid());
    const std::string item = cache + "/" + name;
    writeFile(item, "root's", 0600);
    const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, item.c_str(), old, 0);
    FixtureBundle bundle(true, appID, {{"zz-test.helper-items.json", ruleFile("test.helper-items", cache + "/*")}});
    TempFolder record("pardle-helper-record");
    RunningHelper running(bundle, start(true, record.file("journal")));
    const cleanup::TrashTarget target{node_model::NodeID::root,   item, item,
                                      node_model::NodeKind::file, {},   std::nullopt};

    const auto outcome =
        moveAfterSetUserIDExec(*attacker, running.socketPath(), waiter->program(), target, "test.helper-items");
    if (outcome.kind == AttackOutcome::Kind::noRoot)
        GTEST_SKIP() << "the set-user-ID program did not run as root here (no new privileges?)";
    EXPECT_EQ(outcome.kind, AttackOutcome::Kind::notAuthorized) << outcome.detail;
    EXPECT_TRUE(fs::exists(item));
    const std::string stolen = attacker->home + "/.local/share/Trash/files/" + name;
    EXPECT_FALSE(fs::exists(stolen));
    std::error_code ignored;
    fs::remove(stolen, ignored);
    fs::remove(attacker->home + "/.local/share/Trash/info/" + name + ".trashinfo", ignored);
    const std::string log = running.log();
    EXPECT_NE(log.find("Refused an administrator request of user " + std::to_string(attacker->uid) + ": its process "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("now runs as user " + std::to_string(attacker->uid) + " with effective user 0"),
              std::string::npos)
        << log;
}

}  // namespace

namespace {

/// A field of /proc/<pid>/status ("CapEff", "NoNewPrivs", ...), its value as shown.
std::string statusField(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0) {
            const auto value = line.find_first_not_of(" \t", name.size() + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    return {};
}

TEST(HelperProgram, RunsConfinedAsItsServiceUnitSays) {
    const auto& unit = serviceUnit();
    FixtureBundle bundle;
    RunningHelper running(bundle, HelperStart{true, "", 0, unit});
    // Answered: the program runs (its start and its confinement are behind it).
    ASSERT_EQ(support::testing::exitCodeAsNobody([&] { return clientFor(running.socketPath()).hello() ? 0 : 1; }), 0);
    const pid_t pid = running.pid();
    std::uint64_t known = 0;
    for (int capability = 0; capability < 64 && ::prctl(PR_CAPBSET_READ, capability, 0, 0, 0) >= 0; ++capability)
        known |= std::uint64_t{1} << capability;
    // A service of root has the bounding set as its permitted and effective sets; one of another
    // user, the ambient set.
    const passwd* user = unit.user ? ::getpwnam(unit.user->c_str()) : nullptr;
    ASSERT_EQ(unit.user.has_value(), user != nullptr);
    const uid_t uid = user ? user->pw_uid : 0;
    const std::uint64_t bounding = unit.boundingSet & known;
    const std::uint64_t held = uid == 0 ? bounding : unit.ambientSet & bounding;
    EXPECT_EQ(statusField(pid, "CapBnd"), UnitConfinement::hex(bounding));
    EXPECT_EQ(statusField(pid, "CapPrm"), UnitConfinement::hex(held));
    EXPECT_EQ(statusField(pid, "CapEff"), UnitConfinement::hex(held));
    EXPECT_EQ(statusField(pid, "CapInh"), UnitConfinement::hex(uid == 0 ? 0 : held));
    EXPECT_EQ(statusField(pid, "NoNewPrivs"), unit.noNewPrivileges ? "1" : "0");
    char mask[8];
    std::snprintf(mask, sizeof mask, "%04o", static_cast<unsigned>(unit.umask));
    EXPECT_EQ(statusField(pid, "Umask"), mask);
    const std::string id = std::to_string(uid);
    EXPECT_EQ(statusField(pid, "Uid"), id + "\t" + id + "\t" + id + "\t" + id);
    // The service manager's environment and the unit's, not the test's.
    std::ifstream environ("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::vector<std::string> variables;
    for (std::string variable; std::getline(environ, variable, '\0');) variables.push_back(variable);
    auto has = [&](const std::string& prefix) {
        return std::any_of(variables.begin(), variables.end(),
                           [&](const std::string& variable) { return variable.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("LISTEN_FDNAMES=" + unit.unitName.substr(0, unit.unitName.rfind('.')) + ".socket"));
    EXPECT_TRUE(has("INVOCATION_ID="));
    for (const auto& assignment : unit.environment) EXPECT_TRUE(has(assignment)) << assignment;
    EXPECT_FALSE(has("PARDLE_TEST_RUN=")) << "the test's own environment";
    // Its /tmp is the system's unless the unit gives it one of its own.
    struct stat own {
    }, its{};
    ASSERT_EQ(::stat("/tmp", &own), 0);
    ASSERT_EQ(::stat(("/proc/" + std::to_string(pid) + "/root/tmp").c_str(), &its), 0);
    EXPECT_EQ(own.st_dev == its.st_dev && own.st_ino == its.st_ino, !unit.privateTmp);
}

TEST(HelperProgram, SaysInItsLogWhyItWontAct) {
    // The reason is the helper's own configuration: plain text, never "<private>".
    FixtureBundle other(true, "org.someone.else");
    RunningHelper running(other, true);
    // Once it answers, its configuration was read (and logged) before it listened.
    EXPECT_EQ(
        support::testing::exitCodeAsNobody([&] {
            return exchangeRaw(running.socketPath(), Frame{Kind::request, 1, "helloWithReply:", "", "", false}) ? 0 : 1;
        }),
        0);
    EXPECT_NE(running.log().find("The helper won't act: its app's code signature didn't check out"), std::string::npos)
        << running.log();
}

}  // namespace
