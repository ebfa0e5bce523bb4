#pragma once
// The helper program as the tests and benchmarks start it: a root-owned fixture application bundle
// around the test build of the program (the real catalog, with extra rules where asked), started
// as the service manager starts it (a listening socket inherited as descriptor 3,
// LISTEN_FDS/LISTEN_PID) with a clock the caller moves, and the application's own client.

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "helper-client/HelperClient.h"
#include "helper/testing/UnitConfinement.h"
#include "platform/services/AdminAuthority.h"
#include "platform/services/UnixSocket.h"
#include "support/testing/TempFolder.h"

namespace helper::testing {

namespace fs = std::filesystem;
using support::testing::TempFolder;

constexpr const char* appID = "org.pardle.fixture";
constexpr const char* teamID = "AB12CD34EF";

inline void writeFile(const fs::path& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
}

inline std::string infoPlist(const std::string& identifier, const std::string& version) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>" +
           identifier +
           "</string>"
           "<key>CFBundleShortVersionString</key><string>" +
           version +
           "</string>"
           "<key>CFBundleVersion</key><string>45</string></dict></plist>\n";
}

/// A root-owned application bundle with the helper inside it.
struct FixtureBundle {
    TempFolder folder{"pardle-helper"};
    fs::path app;
    fs::path program;
    std::size_t ruleCount = 0;

    /// `extraRules`: rule files (name, JSON) added to the catalog.
    explicit FixtureBundle(bool withIdentity = true, const std::string& bundleID = appID,
                           const std::vector<std::pair<std::string, std::string>>& extraRules = {}) {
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
        for (const auto& [name, json] : extraRules) {
            writeFile(resources / "rules" / name, json);
            ++ruleCount;
        }
        writeFile(app / "Contents/Info.plist", infoPlist(bundleID, "1.2.3"));
        program = app / "Contents/MacOS/PardleHelper";
        fs::copy_file(PARDLE_HELPER_TESTING_PROGRAM, program);
        ::chmod(program.c_str(), 0755);
        if (withIdentity)
            writeFile(program.string() + ".identity", std::string("{\"identifier\": \"") + appID +
                                                          ".helper\", \"teamIdentifier\": \"" + teamID + "\"}");
        for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
            if (entry.is_directory()) ::chmod(entry.path().c_str(), 0755);
    }
};

struct Exit {
    int status = -1;
    std::string output;
};

/// Runs the program to its end with these arguments (standard output captured).
inline Exit runToEnd(const fs::path& program, const std::vector<std::string>& arguments) {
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
    while ((count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<std::size_t>(count));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

/// How the test starts the helper.
struct HelperStart {
    /// What the test build's authority answers.
    bool grants = false;
    /// The journal's folder (empty: the program's own).
    std::string recordFolder;
    /// The program's limit of open descriptors (0: the inherited one).
    rlim_t openFiles = 0;
    /// Confined as the service unit confines the installed helper; none: with all of root's
    /// capabilities, in the test's own mount namespace.
    std::optional<UnitConfinement> confinement;
};

/// The program listening on an inherited socket, with a clock the test moves. Its standard error
/// (its log) goes to a file the test reads, and to the test's own standard error when it ends.
class RunningHelper {
public:
    RunningHelper(const FixtureBundle& bundle, bool grants, const std::string& recordFolder = "", rlim_t openFiles = 0)
        : RunningHelper(bundle, HelperStart{grants, recordFolder, openFiles, std::nullopt}) {}

    RunningHelper(const FixtureBundle& bundle, const HelperStart& start) {
        ::chmod(sockets_.path().c_str(), 0755);
        socketPath_ = sockets_.file("socket");
        logPath_ = sockets_.file("log");
        auto listener = platform::UnixListener::listen(socketPath_, 0666);
        if (!listener) std::abort();
        int clockPipe[2];
        if (::pipe(clockPipe) != 0) std::abort();
        const int log = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (log < 0) std::abort();
        std::string program = bundle.program.string();
        // The test build's own settings, then what the service manager gives the service.
        std::vector<std::string> environment{
            std::string("PARDLE_HELPER_AUTHORITY=") + (start.grants ? "grant" : "deny"), "PARDLE_HELPER_CLOCK_FD=4"};
        if (!start.recordFolder.empty()) environment.push_back("PARDLE_HELPER_RECORD_FOLDER=" + start.recordFolder);
        std::optional<ChildConfinement> confinement;
        if (start.confinement) {
            std::vector<std::string> kept{bundle.folder.path(), sockets_.path()};
            if (!start.recordFolder.empty())
                kept.push_back(start.recordFolder.substr(0, start.recordFolder.find_last_of('/')));
            confinement.emplace(*start.confinement, kept);
            if (confinement->problem()) {
                std::fprintf(stderr, "The helper can't be confined as its unit says: %s\n",
                             confinement->problem()->c_str());
                std::abort();
            }
            for (const auto& variable : confinement->environment()) environment.push_back(variable);
        } else {
            environment.emplace_back("LISTEN_FDS=1");
        }
        std::vector<char*> envp;
        for (auto& variable : environment) envp.push_back(variable.data());
        char pidText[64] = "LISTEN_PID=";
        envp.push_back(pidText);
        envp.push_back(nullptr);
        const int listenFd = listener->descriptor();
        const ChildConfinement* confining = confinement ? &*confinement : nullptr;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Both are lifted above 4 first: either may itself be 3 or 4 in this process.
            const int listenCopy = ::fcntl(listenFd, F_DUPFD, 10);
            const int clockCopy = ::fcntl(clockPipe[0], F_DUPFD, 10);
            ::dup2(listenCopy, 3);
            ::dup2(clockCopy, 4);
            ::fcntl(3, F_SETFD, 0);
            ::fcntl(4, F_SETFD, 0);
            ::dup2(log, 2);
            if (confining && !confining->apply()) ::_exit(125);
            if (start.openFiles > 0) {
                const rlimit limit{start.openFiles, start.openFiles};
                if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
            }
            // LISTEN_PID is this very process: written without allocating after fork.
            char digits[32];
            int n = 0;
            for (pid_t pid = ::getpid(); pid > 0; pid /= 10) digits[n++] = static_cast<char>('0' + pid % 10);
            int at = 11;
            while (n > 0) pidText[at++] = digits[--n];
            pidText[at] = '\0';
            char* argv[] = {program.data(), nullptr};
            ::execve(argv[0], argv, envp.data());
            ::_exit(127);
        }
        ::close(log);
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
        const std::string text = log();
        if (!text.empty()) {
            [[maybe_unused]] const auto written = ::write(2, text.data(), text.size());
        }
    }
    RunningHelper(const RunningHelper&) = delete;
    RunningHelper& operator=(const RunningHelper&) = delete;

    const std::string& socketPath() const { return socketPath_; }
    pid_t pid() const { return pid_; }
    /// What the program has written to its standard error so far: its log, a line a record.
    std::string log() const {
        std::ifstream input(logPath_, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    }
    /// Moves the program's clock on once `waiters` of its threads wait on it.
    void advance(int seconds, int waiters) {
        const std::string line = std::to_string(seconds) + " " + std::to_string(waiters) + "\n";
        if (::write(clock_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
    }
    /// The program's exit status; 125 when its confinement could not be applied.
    int waitForExit() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    TempFolder sockets_{"pardle-helper-socket"};
    std::string socketPath_;
    std::string logPath_;
    platform::UnixListener listener_;
    pid_t pid_ = -1;
    int clock_ = -1;
    bool exited_ = false;
};

/// Gives up a read on the stream after half a minute: a safety net for a helper that never
/// answers (one that could not start), never a measure of time.
inline void limitWaitingForReplies(const platform::UnixStream& stream) {
    const timeval limit{30, 0};
    (void)::setsockopt(stream.descriptor(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

inline helper_client::HelperClient clientFor(const std::string& socketPath) {
    helper_client::HelperConnection::Options options;
    options.socketPath = socketPath;
    options.callTimeout = std::chrono::seconds(60);
    auto connection = helper_client::HelperConnection::make(appID, std::string(teamID), options);
    auto authority = std::make_shared<platform::FakeAdminAuthority>();
    return helper_client::HelperClient(connection,
                                       std::make_shared<helper_client::AdministratorAuthorization>(authority));
}

/// The test caller: a real user with a home of its own, made when missing. None where no user
/// can be made (then the test is skipped).
struct TestUser {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string home;
};

/// `name`: another test caller than the usual one (the polkit tests' rule grants only that one).
inline std::optional<TestUser> testUser(const std::string& name = "pardle-helper-test") {
    if (::getpwnam(name.c_str()) == nullptr) {
        const std::string command =
            "useradd -M -d /var/tmp/" + name + " -s /usr/sbin/nologin " + name + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 && ::getpwnam(name.c_str()) == nullptr) return std::nullopt;
    }
    const passwd* entry = ::getpwnam(name.c_str());
    if (entry == nullptr || entry->pw_uid == 0) return std::nullopt;
    TestUser user{entry->pw_uid, entry->pw_gid, entry->pw_dir};
    ::mkdir(user.home.c_str(), 0700);
    if (::chown(user.home.c_str(), user.uid, user.gid) != 0) return std::nullopt;
    return user;
}

/// Runs the body in a child as the user; its exit code.
inline int exitCodeAs(const TestUser& user, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

}  // namespace helper::testing
