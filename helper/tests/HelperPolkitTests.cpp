// The installed helper program with the real administrator authority: polkit on the system bus.
// Where no system bus or polkitd runs (no service manager on these machines), the test starts them
// as root, authorises the test user for the helper's administrator action with a rules file, and
// stops and removes everything it started or wrote when done. It is skipped where they cannot start.
//
// Each runs with all of root's capabilities and as the generated service unit confines the
// installed helper (helper/testing/UnitConfinement.h).
//
// Also: the service manager's own checks of the generated unit files (valid, and the service's
// exposure at most 3.0), where systemd-analyze is installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cleanup/CleanupPlan.h"
#include "cleanup/values/CleanupProblem.h"
#include "helper-protocol/HelperIdentity.h"
#include "helper/testing/RunningHelper.h"
#include "helper/testing/SetUserIDAttack.h"
#include "helper/testing/UnitConfinement.h"
#include "platform/services/UnixSocket.h"
#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace helper::testing;
using Deadline = std::chrono::steady_clock::time_point;

constexpr const char* busSocket = "/run/dbus/system_bus_socket";
constexpr const char* busPidFile = "/run/dbus/pid";
constexpr const char* polkitName = "org.freedesktop.PolicyKit1";

std::string readText(const fs::path& path) {
    std::ifstream input(path, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

bool deadlinePassed(Deadline deadline) {
    return std::chrono::steady_clock::now() >= deadline;
}

/// A short pause between two looks at an outside daemon (bounded by the caller's deadline).
void pauseBriefly() {
    ::poll(nullptr, 0, 20);
}

/// Runs a program to its end (no environment but PATH); its exit status and standard output.
Exit capture(const std::vector<std::string>& arguments) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    std::vector<std::string> all = arguments;
    std::vector<char*> argv;
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char* envp[] = {path, nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::execve(argv[0], argv.data(), envp);
        ::_exit(127);
    }
    ::close(ends[1]);
    Exit result;
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(ends[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<std::size_t>(count));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::optional<std::string> findProgram(const std::vector<std::string>& candidates) {
    for (const auto& candidate : candidates)
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    return std::nullopt;
}

bool busAnswers() {
    return platform::UnixStream::connect(busSocket).has_value();
}

bool polkitOnBus(const std::string& dbusSend) {
    auto result =
        capture({dbusSend, "--system", "--print-reply", "--reply-timeout=1000", "--dest=org.freedesktop.DBus",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", std::string("string:") + polkitName});
    return result.status == 0 && result.output.find("boolean true") != std::string::npos;
}

/// Starts a daemon as a child of this process that dies with it, output to /dev/null.
pid_t startDaemon(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = arguments;
    std::vector<char*> argv;
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char* envp[] = {path, nullptr};
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(126);
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execve(argv[0], argv.data(), envp);
        ::_exit(127);
    }
    return child;
}

/// Stops a daemon this process started: politely, then for certain.
void stopDaemon(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (::waitpid(pid, nullptr, WNOHANG) == 0) {
        if (deadlinePassed(deadline)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            break;
        }
        pauseBriefly();
    }
    pid = -1;
}

/// Undoes what the test started and wrote should the test process end abruptly (an abort, a
/// crash): a child that waits for the test's end of a pipe to close. The daemons change their
/// user, which clears any parent-death signal, so they cannot be left to die with the test.
class Reaper {
public:
    Reaper() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ends[1]);
            ::signal(SIGINT, SIG_IGN);
            // Lines: "k<pid>" to kill, "f<path>" to remove, "d" when the test undid everything itself.
            static char text[16384];
            std::size_t length = 0;
            ssize_t count;
            while (length < sizeof text - 1 && (count = ::read(ends[0], text + length, sizeof text - 1 - length)) > 0)
                length += static_cast<std::size_t>(count);
            text[length] = '\0';
            for (char* line = text; *line != '\0';) {
                char* end = line;
                while (*end != '\0' && *end != '\n') ++end;
                const bool last = *end == '\0';
                *end = '\0';
                if (line[0] == 'd') ::_exit(0);
                line = last ? end : end + 1;
            }
            for (char* line = text; line < text + length; line += std::strlen(line) + 1) {
                if (line[0] == 'k') {
                    const pid_t pid = static_cast<pid_t>(std::atoi(line + 1));
                    if (pid > 0) ::kill(pid, SIGKILL);
                }
            }
            for (char* line = text; line < text + length; line += std::strlen(line) + 1)
                if (line[0] == 'f') ::unlink(line + 1);
            ::_exit(0);
        }
        ::close(ends[0]);
        if (pid_ > 0)
            write_ = ends[1];
        else
            ::close(ends[1]);
    }
    ~Reaper() {
        if (write_ < 0) return;
        say("d");
        ::close(write_);
        ::waitpid(pid_, nullptr, 0);
    }
    Reaper(const Reaper&) = delete;
    Reaper& operator=(const Reaper&) = delete;
    void kill(pid_t pid) { say("k" + std::to_string(pid)); }
    void remove(const std::string& path) { say("f" + path); }

private:
    void say(const std::string& line) {
        const std::string text = line + "\n";
        if (write_ >= 0 && ::write(write_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        }
    }
    pid_t pid_ = -1;
    int write_ = -1;
};

/// The system bus and polkitd, started here where they are not running, with the helper's
/// administrator action installed and a rule that grants it to one user. Everything it started or
/// wrote goes away with it, whatever the test's outcome.
class SystemPolkit {
public:
    SystemPolkit(const std::string& appIdentifier, const std::string& grantedUser) {
        if (::geteuid() != 0) {
            skipReason_ = "not root: the system bus and polkitd can only be started as root";
            return;
        }
        const auto dbusDaemon = findProgram({"/usr/bin/dbus-daemon", "/bin/dbus-daemon"});
        const auto dbusSend = findProgram({"/usr/bin/dbus-send", "/bin/dbus-send"});
        const auto polkitd =
            findProgram({"/usr/lib/polkit-1/polkitd", "/usr/libexec/polkitd", "/usr/libexec/polkit-1/polkitd"});
        const auto pkcheck = findProgram({"/usr/bin/pkcheck"});
        if (!dbusDaemon || !dbusSend) {
            skipReason_ = "dbus-daemon or dbus-send is not installed";
            return;
        }
        if (!polkitd || !pkcheck) {
            skipReason_ = "polkitd or pkcheck is not installed";
            return;
        }
        // One such test at a time on this machine: the system bus is shared.
        lock_ = ::open("/run/lock/pardle-helper-polkit-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock_ < 0) lock_ = ::open("/tmp/pardle-helper-polkit-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const Deadline lockDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (lock_ >= 0 && ::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
            if (deadlinePassed(lockDeadline)) {
                skipReason_ = "another run of this test held the system bus for a minute";
                return;
            }
            pauseBriefly();
        }

        const std::string helperID = appIdentifier + ".helper";
        const std::string actionID = helper_protocol::HelperIdentity::administratorActionID(appIdentifier);
        // The action as the installer writes it, and the rule an administrator would add.
        actionFile_ = "/usr/share/polkit-1/actions/" + helperID + ".policy";
        std::string policy = readText(fs::path(PARDLE_HELPER_INSTALL_FOLDER) / "helper.policy.in");
        for (std::size_t at; (at = policy.find("@HELPER_ID@")) != std::string::npos;) policy.replace(at, 11, helperID);
        rulesFile_ = "/etc/polkit-1/rules.d/49-pardle-helper-test-" + std::to_string(::getpid()) + ".rules";
        const std::string rules =
            "polkit.addRule(function(action, subject) {\n"
            "    if (action.id == \"" +
            actionID + "\" && subject.user == \"" + grantedUser +
            "\")\n"
            "        return polkit.Result.YES;\n"
            "});\n";
        std::error_code error;
        fs::create_directories("/usr/share/polkit-1/actions", error);
        fs::create_directories("/etc/polkit-1/rules.d", error);
        wroteAction_ = !fs::exists(actionFile_);
        if (wroteAction_) reaper_.remove(actionFile_);
        reaper_.remove(rulesFile_);
        if (wroteAction_) writeFile(actionFile_, policy);
        writeFile(rulesFile_, rules);
        wroteRules_ = true;

        if (!busAnswers()) {
            if (!fs::exists("/run/dbus")) {
                madeBusFolder_ = fs::create_directories("/run/dbus", error);
                ::chmod("/run/dbus", 0755);
            }
            // What a bus that died without cleaning up left behind.
            ::unlink(busPidFile);
            ::unlink(busSocket);
            reaper_.remove(busPidFile);
            reaper_.remove(busSocket);
            bus_ = startDaemon({*dbusDaemon, "--system", "--nofork", "--nosyslog"});
            if (bus_ > 0) reaper_.kill(bus_);
            const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!busAnswers()) {
                if (::waitpid(bus_, nullptr, WNOHANG) == bus_) {
                    bus_ = -1;
                    skipReason_ = "dbus-daemon --system could not start";
                    return;
                }
                if (deadlinePassed(deadline)) {
                    skipReason_ = "dbus-daemon --system did not answer within 5 seconds";
                    return;
                }
                pauseBriefly();
            }
        }
        if (polkitOnBus(*dbusSend)) {
            // Someone else's polkitd would load the rule only when it notices the file.
            skipReason_ = "a polkitd this test did not start is running; stop it to run this test";
            return;
        }
        polkitd_ = startDaemon({*polkitd, "--no-debug"});
        if (polkitd_ > 0) reaper_.kill(polkitd_);
        const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!polkitOnBus(*dbusSend)) {
            if (::waitpid(polkitd_, nullptr, WNOHANG) == polkitd_) {
                polkitd_ = -1;
                skipReason_ = "polkitd could not start";
                return;
            }
            if (deadlinePassed(deadline)) {
                skipReason_ = "polkitd did not appear on the system bus within 5 seconds";
                return;
            }
            pauseBriefly();
        }
    }

    ~SystemPolkit() {
        stopDaemon(polkitd_);
        if (bus_ > 0) {
            stopDaemon(bus_);
            ::unlink(busPidFile);
            ::unlink(busSocket);
        }
        if (madeBusFolder_) ::rmdir("/run/dbus");
        if (wroteRules_) ::unlink(rulesFile_.c_str());
        if (wroteAction_) ::unlink(actionFile_.c_str());
        if (lock_ >= 0) ::close(lock_);
    }
    SystemPolkit(const SystemPolkit&) = delete;
    SystemPolkit& operator=(const SystemPolkit&) = delete;

    /// Why the test cannot run here (none: polkit answers on the system bus).
    const std::optional<std::string>& skipReason() const { return skipReason_; }

private:
    std::optional<std::string> skipReason_;
    int lock_ = -1;
    Reaper reaper_;
    pid_t bus_ = -1;
    pid_t polkitd_ = -1;
    std::string actionFile_;
    std::string rulesFile_;
    bool wroteAction_ = false;
    bool wroteRules_ = false;
    bool madeBusFolder_ = false;
};

/// The fixture bundle around the installed program (its authority is polkit, not the test's).
struct InstalledBundle : FixtureBundle {
    explicit InstalledBundle(const std::vector<std::pair<std::string, std::string>>& extraRules = {})
        : FixtureBundle(true, appID, extraRules) {
        fs::copy_file(PARDLE_HELPER_INSTALLED_PROGRAM, program, fs::copy_options::overwrite_existing);
        ::chmod(program.c_str(), 0755);
    }
};

/// A rule of the fixture's catalog that moves whatever lies in `folder` to the Trash.
std::string itemsRule(const std::string& folder) {
    return "{\"id\":\"test.helper-items\",\"slug\":\"test-helper-items\",\"title\":\"Test items\","
           "\"category\":\"system-data\",\"group\":\"system-caches\",\"settingsCategory\":\"system-data\","
           "\"paths\":[\"" +
           folder +
           "/*\"],\"safety\":\"SAFE\",\"regenerable\":true,\"explanation\":{\"short\":\"Test.\",\"long\":"
           "\"Test.\"},\"removal\":{\"method\":\"trash\"},\"sideEffects\":\"None.\",\"sources\":[],"
           "\"lastVerified\":\"2026-12-01\",\"examples\":{\"match\":[\"" +
           folder + "/x\"]}}";
}

/// Root's private file in a folder of root's that the rule above names, unchanged for an hour.
struct RootsItem {
    TempFolder folder{"pardle-helper-items"};
    std::string cache;
    std::string path;
    explicit RootsItem(const std::string& name) {
        ::chmod(folder.path().c_str(), 0755);
        cache = folder.file("cache");
        fs::create_directories(cache);
        path = cache + "/" + name;
        writeFile(path, "root's", 0600);
        const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), old, 0);
    }
    cleanup::TrashTarget target() const {
        return {node_model::NodeID::root, path, path, node_model::NodeKind::file, {}, std::nullopt};
    }
};

enum class Confinement { allOfRootsCapabilities, asItsUnitConfinesIt };

class HelperWithPolkit : public ::testing::TestWithParam<Confinement> {
protected:
    static HelperStart start() {
        HelperStart start;
        if (GetParam() == Confinement::asItsUnitConfinesIt) {
            auto unit = UnitConfinement::read(PARDLE_HELPER_SERVICE_UNIT);
            if (!unit) {
                std::fprintf(stderr, "%s\n", unit.error().c_str());
                std::abort();
            }
            start.confinement = std::move(unit).value();
        }
        return start;
    }
};

INSTANTIATE_TEST_SUITE_P(, HelperWithPolkit,
                         ::testing::Values(Confinement::allOfRootsCapabilities, Confinement::asItsUnitConfinesIt),
                         [](const ::testing::TestParamInfo<Confinement>& info) {
                             return info.param == Confinement::asItsUnitConfinesIt ? "AsItsUnitConfinesIt"
                                                                                   : "WithAllOfRootsCapabilities";
                         });

TEST_P(HelperWithPolkit, GrantsTheAuthorisedUserAndRefusesOthers) {
    auto user = testUser();
    if (!user) GTEST_SKIP() << "no test user could be made (useradd)";
    ASSERT_NE(user->uid, 65534u);
    const passwd* entry = ::getpwuid(user->uid);
    ASSERT_NE(entry, nullptr);
    SystemPolkit polkit(appID, entry->pw_name);
    if (polkit.skipReason()) GTEST_SKIP() << "real polkit is not available: " << *polkit.skipReason();

    const RootsItem item("granted-" + std::to_string(::getpid()));
    InstalledBundle bundle({{"zz-test.helper-items.json", itemsRule(item.cache)}});
    ASSERT_EQ(runToEnd(bundle.program, {"--check-configuration"}).output.substr(0, 6), "Ready:");
    TempFolder record("pardle-helper-record");
    HelperStart started = start();
    started.recordFolder = record.file("journal");
    RunningHelper running(bundle, started);
    const std::string socketPath = running.socketPath();

    // The authorised user's administrator request passes polkit: it then fails only because the
    // snapshot tool does not exist on this system.
    EXPECT_EQ(exitCodeAs(*user,
                         [&] {
                             auto client = clientFor(socketPath);
                             auto deletion = client.deleteLocalSnapshots({"2024-01-05-120000"});
                             if (deletion) return 10;
                             if (deletion.error().notAuthorized) return 11;
                             return deletion.error().problem == cleanup::CleanupProblem::commandFailed ? 0 : 12;
                         }),
              0);
    // Another user (nobody) asks the same: polkit refuses, without asking anyone for a password.
    EXPECT_EQ(support::testing::exitCodeAsNobody([&] {
                  auto client = clientFor(socketPath);
                  auto deletion = client.deleteLocalSnapshots({"2024-01-05-120000"});
                  if (deletion) return 20;
                  auto move = client.moveToTrash(item.target(), "test.helper-items");
                  if (move || move.error().problem != cleanup::CleanupProblem::needsAdministrator) return 22;
                  return deletion.error() == helper_protocol::HelperFailure::notAuthorizedFailure() ? 0 : 21;
              }),
              0);
    EXPECT_TRUE(fs::exists(item.path));
    // The authorised user's move of root's file goes through, into that user's Trash.
    const std::string trashPath = user->home + "/.local/share/Trash/files/" + fs::path(item.path).filename().string();
    EXPECT_EQ(exitCodeAs(*user,
                         [&] {
                             auto moved = clientFor(socketPath).moveToTrash(item.target(), "test.helper-items");
                             return moved && moved->trashPath == trashPath ? 0 : 30;
                         }),
              0)
        << running.log();
    EXPECT_FALSE(fs::exists(item.path));
    EXPECT_TRUE(fs::exists(trashPath));
    std::error_code ignored;
    fs::remove(trashPath, ignored);
    fs::remove(user->home + "/.local/share/Trash/info/" + fs::path(item.path).filename().string() + ".trashinfo",
               ignored);
}

TEST_P(HelperWithPolkit, ASetUserIDProgramLendsTheConnectionNoRights) {
    // Another user than the one polkit's rule grants connects; while the process that connected
    // runs a set-user-ID root program, its child asks for the move of root's private file.
    auto granted = testUser();
    auto attacker = testUser("pardle-helper-other");
    if (!granted || !attacker) GTEST_SKIP() << "no test users could be made (useradd)";
    auto waiter = SetUserIDWaiter::make();
    if (!waiter) GTEST_SKIP() << "no temporary folder here honours set-user-ID bits";
    SystemPolkit polkit(appID, ::getpwuid(granted->uid)->pw_name);
    if (polkit.skipReason()) GTEST_SKIP() << "real polkit is not available: " << *polkit.skipReason();

    const std::string name = "private-" + std::to_string(::getpid());
    const RootsItem item(name);
    InstalledBundle bundle({{"zz-test.helper-items.json", itemsRule(item.cache)}});
    TempFolder record("pardle-helper-record");
    HelperStart started = start();
    started.recordFolder = record.file("journal");
    RunningHelper running(bundle, started);

    const auto outcome =
        moveAfterSetUserIDExec(*attacker, running.socketPath(), waiter->program(), item.target(), "test.helper-items");
    if (outcome.kind == AttackOutcome::Kind::noRoot)
        GTEST_SKIP() << "the set-user-ID program did not run as root here (no new privileges?)";
    EXPECT_EQ(outcome.kind, AttackOutcome::Kind::notAuthorized) << outcome.detail;
    EXPECT_TRUE(fs::exists(item.path));
    const std::string stolen = attacker->home + "/.local/share/Trash/files/" + name;
    EXPECT_FALSE(fs::exists(stolen));
    std::error_code ignored;
    fs::remove(stolen, ignored);
    fs::remove(attacker->home + "/.local/share/Trash/info/" + name + ".trashinfo", ignored);
}

/// Runs a program to its end (no environment but PATH); its exit status and what it wrote to
/// standard output and standard error together.
Exit captureAll(const std::vector<std::string>& arguments) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    std::vector<std::string> all = arguments;
    std::vector<char*> argv;
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char* envp[] = {path, nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], 1);
        ::dup2(ends[1], 2);
        ::execve(argv[0], argv.data(), envp);
        ::_exit(127);
    }
    ::close(ends[1]);
    Exit result;
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(ends[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<std::size_t>(count));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

/// The build's units (the files the tests start the helper under), with this build's helper in
/// the installed one's place, in a folder of their own.
struct CheckedUnits {
    TempFolder folder{"pardle-helper-units"};
    std::string socket;
    std::string service;
    CheckedUnits() {
        socket = folder.file(fs::path(PARDLE_HELPER_SOCKET_UNIT).filename().string());
        service = folder.file(fs::path(PARDLE_HELPER_SERVICE_UNIT).filename().string());
        writeFile(socket, readText(PARDLE_HELPER_SOCKET_UNIT));
        std::string text = readText(PARDLE_HELPER_SERVICE_UNIT);
        const auto start = text.find("\nExecStart=");
        const auto end = text.find('\n', start + 1);
        text.replace(start + 1, end - start - 1, std::string("ExecStart=") + PARDLE_HELPER_INSTALLED_PROGRAM);
        writeFile(service, text);
    }
};

TEST(HelperUnits, ServiceManagerAcceptsTheUnitFiles) {
    const auto analyze = findProgram({"/usr/bin/systemd-analyze", "/bin/systemd-analyze"});
    if (!analyze) GTEST_SKIP() << "systemd-analyze is not installed";
    CheckedUnits units;
    // The manual page the service names is not installed here.
    const auto verified = captureAll({*analyze, "verify", "--man=no", units.socket, units.service});
    EXPECT_EQ(verified.status, 0) << verified.output;
}

TEST(HelperUnits, TheServiceIsConfinedToAnExposureOfAtMostThree) {
    const auto analyze = findProgram({"/usr/bin/systemd-analyze", "/bin/systemd-analyze"});
    if (!analyze) GTEST_SKIP() << "systemd-analyze is not installed";
    CheckedUnits units;
    const auto report = captureAll({*analyze, "security", "--offline=yes", "--no-pager", units.service});
    const std::string label = "Overall exposure level for ";
    const auto at = report.output.find(label);
    ASSERT_NE(at, std::string::npos) << report.output;
    const auto colon = report.output.find(": ", at);
    ASSERT_NE(colon, std::string::npos) << report.output;
    const double exposure = std::strtod(report.output.c_str() + colon + 2, nullptr);
    EXPECT_GT(exposure, 0.0) << report.output;
    EXPECT_LE(exposure, 3.0) << report.output;
}

}  // namespace
