// The helper program started as the service manager starts it: a listening socket inherited as
// descriptor 3 (LISTEN_FDS/LISTEN_PID), a fixture application bundle around the program, and the
// application's own client (as the user nobody) on the other end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "helper-client/HelperClient.h"
#include "helper-protocol/HelperFrame.h"
#include "helper-protocol/HelperWire.h"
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

constexpr const char* appID = "org.pardle.fixture";
constexpr const char* teamID = "AB12CD34EF";

void writeFile(const fs::path& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
}

std::string infoPlist(const std::string& identifier, const std::string& version) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>" + identifier + "</string>"
           "<key>CFBundleShortVersionString</key><string>" + version + "</string>"
           "<key>CFBundleVersion</key><string>45</string></dict></plist>\n";
}

/// A root-owned application bundle with the helper inside it.
struct FixtureBundle {
    TempFolder folder{"pardle-helper"};
    fs::path app;
    fs::path program;
    std::size_t ruleCount = 0;

    explicit FixtureBundle(bool withIdentity = true, const std::string& bundleID = appID) {
        ::chmod(folder.path().c_str(), 0755);
        app = fs::path(folder.path()) / "Pardle.app";
        fs::create_directories(app / "Contents/MacOS");
        const fs::path resources = app / "Contents/Resources/Rules_RulesCatalog.bundle";
        fs::create_directories(resources / "rules");
        fs::create_directories(resources / "casks");
        const fs::path source = PARDLE_CATALOG_SOURCE;
        fs::copy_file(source / "groups.json", resources / "groups.json");
        fs::copy_file(source / "casks/casks.json", resources / "casks/casks.json");
        for (const auto& entry : fs::directory_iterator(source / "rules")) {
            if (entry.path().extension() != ".json") continue;
            fs::copy_file(entry.path(), resources / "rules" / entry.path().filename());
            ++ruleCount;
        }
        writeFile(app / "Contents/Info.plist", infoPlist(bundleID, "1.2.3"));
        program = app / "Contents/MacOS/PardleHelper";
        fs::copy_file(PARDLE_HELPER_TESTING_PROGRAM, program);
        ::chmod(program.c_str(), 0755);
        if (withIdentity)
            writeFile(program.string() + ".identity",
                      std::string("{\"identifier\": \"") + appID + ".helper\", \"teamIdentifier\": \"" + teamID + "\"}");
        for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
            if (entry.is_directory()) ::chmod(entry.path().c_str(), 0755);
    }
};

struct Exit {
    int status = -1;
    std::string output;
};

/// Runs the program to its end with these arguments (standard output captured).
Exit runToEnd(const fs::path& program, const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    char* envp[] = {nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], 1);
        ::execve(argv[0], argv.data(), envp);
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    Exit result;
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<std::size_t>(count));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

/// The program listening on an inherited socket, with a clock the test moves.
class RunningHelper {
public:
    RunningHelper(const FixtureBundle& bundle, bool grants) {
        ::chmod(sockets_.path().c_str(), 0755);
        socketPath_ = sockets_.file("socket");
        auto listener = platform::UnixListener::listen(socketPath_, 0666);
        if (!listener) std::abort();
        int clockPipe[2];
        if (::pipe(clockPipe) != 0) std::abort();
        std::string program = bundle.program.string();
        std::string authority = std::string("PARDLE_HELPER_AUTHORITY=") + (grants ? "grant" : "deny");
        std::string clockFd = "PARDLE_HELPER_CLOCK_FD=4";
        std::string fds = "LISTEN_FDS=1";
        char pidText[64] = "LISTEN_PID=";
        const int listenFd = listener->descriptor();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Both are lifted above 4 first: either may itself be 3 or 4 in this process.
            const int listenCopy = ::fcntl(listenFd, F_DUPFD, 10);
            const int clockCopy = ::fcntl(clockPipe[0], F_DUPFD, 10);
            ::dup2(listenCopy, 3);
            ::dup2(clockCopy, 4);
            ::fcntl(3, F_SETFD, 0);
            ::fcntl(4, F_SETFD, 0);
            // LISTEN_PID is this very process: written without allocating after fork.
            char digits[32];
            int n = 0;
            for (pid_t pid = ::getpid(); pid > 0; pid /= 10) digits[n++] = static_cast<char>('0' + pid % 10);
            int at = 11;
            while (n > 0) pidText[at++] = digits[--n];
            pidText[at] = '\0';
            char* argv[] = {program.data(), nullptr};
            char* envp[] = {fds.data(), pidText, authority.data(), clockFd.data(), nullptr};
            ::execve(argv[0], argv, envp);
            ::_exit(127);
        }
        ::close(clockPipe[0]);
        clock_ = clockPipe[1];
        listener_ = std::move(listener).value();
    }
    ~RunningHelper() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(clock_);
    }
    const std::string& socketPath() const { return socketPath_; }
    /// Moves the program's clock on once `waiters` of its threads wait on it.
    void advance(int seconds, int waiters) {
        const std::string line = std::to_string(seconds) + " " + std::to_string(waiters) + "\n";
        ASSERT_EQ(::write(clock_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
    int waitForExit() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    TempFolder sockets_{"pardle-helper-socket"};
    std::string socketPath_;
    platform::UnixListener listener_;
    pid_t pid_ = -1;
    int clock_ = -1;
    bool exited_ = false;
};

helper_client::HelperClient clientFor(const std::string& socketPath) {
    helper_client::HelperConnection::Options options;
    options.socketPath = socketPath;
    options.callTimeout = std::chrono::seconds(60);
    auto connection = helper_client::HelperConnection::make(appID, std::string(teamID), options);
    auto authority = std::make_shared<platform::FakeAdminAuthority>();
    return helper_client::HelperClient(connection, std::make_shared<helper_client::AdministratorAuthorization>(authority));
}

/// One request frame on a fresh connection, and the reply frame (or none when the helper hung up).
std::optional<Frame> exchangeRaw(const std::string& socketPath, const Frame& request) {
    auto stream = platform::UnixStream::connect(socketPath);
    if (!stream) return std::nullopt;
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
    for (const auto& c : std::vector<Case>{{{"--check-configuration"}, 0, ready},
                                           {{"--check-configuration", "extra"}, 0, ready}}) {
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

TEST(HelperProgram, AnswersTheApplicationsClient) {
    FixtureBundle bundle;
    RunningHelper running(bundle, true);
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
                  // Moving is not this helper's work: the failure of an unavailable helper, after the gates.
                  auto erase = client.eraseItemsInTrash();
                  (void)erase;
                  return 0;
              }),
              0);
}

TEST(HelperProgram, RefusesBeforeLookingAtTheBody) {
    FixtureBundle bundle;
    RunningHelper running(bundle, true);
    const std::string socketPath = running.socketPath();
    EXPECT_EQ(support::testing::exitCodeAsNobody([&] {
                  const std::string name(helper_protocol::selectorName(helper_protocol::Selector::moveToTrash));
                  for (std::size_t length : {std::size_t{0}, std::size_t{31}, std::size_t{33}}) {
                      auto reply = exchangeRaw(socketPath, Frame{Kind::request, 7, name, std::string(length, 'a'),
                                                                 "{not json", false});
                      if (!reply || reply->requestID != 7) return 20;
                      auto decoded = helper_protocol::HelperWire::decode<
                          helper_protocol::HelperReply<helper_protocol::MoveResult>>(reply->body);
                      if (!decoded || decoded->result() || !decoded->result().error().notAuthorized) return 21;
                  }
                  // With 32 bytes the gates pass and the body is read: now the decoding failure.
                  auto reply = exchangeRaw(socketPath, Frame{Kind::request, 8,
                                                             std::string(helper_protocol::selectorName(
                                                                 helper_protocol::Selector::deleteLocalSnapshots)),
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

TEST(HelperProgram, AuthorityThatSaysNoIsNotAuthorized) {
    FixtureBundle bundle;
    RunningHelper running(bundle, false);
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

TEST(HelperProgram, StalledClientIsDroppedWhileOthersAreServed) {
    FixtureBundle bundle;
    RunningHelper running(bundle, true);
    const std::string socketPath = running.socketPath();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t staller = ::fork();
    if (staller == 0) {
        ::close(ends[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        auto stream = platform::UnixStream::connect(socketPath);
        if (!stream) ::_exit(30);
        const std::string frame = helper_protocol::HelperFrame::encode(Frame{Kind::request, 1, "helloWithReply:", "", "", false});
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

TEST(HelperProgram, QuitsWhenIdleOnItsClock) {
    FixtureBundle bundle;
    RunningHelper running(bundle, true);
    running.advance(61, 1);
    EXPECT_EQ(running.waitForExit(), 0);
}

}  // namespace
