#include "platform/ProcessLauncher.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ProcessOnClock.h"
#include "platform/UniqueFd.h"

extern char** environ;

namespace platform {

namespace {

using platform::UniqueFd;
using Clock = std::chrono::steady_clock;

LaunchError failure(LaunchErrorKind kind, const ProcessRequest& request, std::string operation = {}, int code = 0) {
    return LaunchError{{std::move(operation), request.executable, code}, kind};
}

bool containsNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

std::optional<LaunchError> validate(const ProcessRequest& request) {
    const auto invalid = [&] { return failure(LaunchErrorKind::invalidRequest, request); };
    if (request.executable.empty() || containsNul(request.executable)) return invalid();
    for (const auto& argument : request.arguments) {
        if (containsNul(argument)) return invalid();
    }
    for (const auto& variable : request.environment) {
        if (variable.name.empty() || variable.name.find('=') != std::string::npos || containsNul(variable.name) ||
            containsNul(variable.value)) {
            return invalid();
        }
    }
    if (request.workingDirectory && (request.workingDirectory->empty() || containsNul(*request.workingDirectory))) {
        return invalid();
    }
    const auto badTarget = [](const OutputTarget& target, bool isStandardError) {
        switch (target.kind) {
            case OutputTarget::Kind::discard:
                return false;
            case OutputTarget::Kind::capture:
                return false;
            case OutputTarget::Kind::descriptor:
                return target.descriptor <= 0;
            case OutputTarget::Kind::standardOutput:
                return !isStandardError;
        }
        return true;
    };
    if (badTarget(request.standardOutput, false) || badTarget(request.standardError, true)) return invalid();
    if (request.timeout && request.timeout->count() < 0) return invalid();
    if (request.terminationGrace.count() < 0) return invalid();
    return std::nullopt;
}

std::vector<std::string> buildEnvironment(const std::vector<EnvironmentVariable>& overrides, bool inherits) {
    std::vector<std::string> entries;
    for (char** entry = inherits ? environ : nullptr; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        const std::string_view name = text.substr(0, equals);
        bool replaced = false;
        for (const auto& variable : overrides) {
            if (variable.name == name) {
                replaced = true;
                break;
            }
        }
        if (!replaced) entries.emplace_back(text);
    }
    for (const auto& variable : overrides) {
        // A later entry for the same name wins.
        std::erase_if(entries, [&](const std::string& entry) {
            return entry.size() > variable.name.size() && entry.compare(0, variable.name.size(), variable.name) == 0 &&
                   entry[variable.name.size()] == '=';
        });
        entries.push_back(variable.name + "=" + variable.value);
    }
    return entries;
}

std::vector<char*> pointerVector(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (auto& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// posix_spawn's attributes and file actions, destroyed on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool actionsReady = false;
    bool attributesReady = false;

    ~SpawnSetup() {
        if (actionsReady) posix_spawn_file_actions_destroy(&actions);
        if (attributesReady) posix_spawnattr_destroy(&attributes);
    }
};

// One captured stream: the parent's end of its pipe and what was read.
struct Capture {
    UniqueFd readEnd;
    std::size_t limit = 0;
    OutputTarget::Overflow overflow = OutputTarget::Overflow::truncate;
    std::string bytes;
    bool truncated = false;
};

enum class ReadOutcome { open, ended, overflowed, failed };

// Reads what is available now (the descriptor is non-blocking).
ReadOutcome readAvailable(Capture& capture, int& readError) {
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t count = ::read(capture.readEnd.get(), buffer.data(), buffer.size());
        if (count > 0) {
            const auto received = static_cast<std::size_t>(count);
            const std::size_t room = capture.limit - capture.bytes.size();
            if (received > room) {
                capture.bytes.append(buffer.data(), room);
                capture.truncated = true;
                if (capture.overflow == OutputTarget::Overflow::fail) return ReadOutcome::overflowed;
            } else {
                capture.bytes.append(buffer.data(), received);
            }
            continue;
        }
        if (count == 0) return ReadOutcome::ended;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadOutcome::open;
        readError = errno;
        return ReadOutcome::failed;
    }
}

int openProcessHandle(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

bool childHasEnded(pid_t pid) {
    siginfo_t info{};
    info.si_pid = 0;
    int rc;
    do {
        rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (rc < 0 && errno == EINTR);
    return rc == 0 && info.si_pid == pid;
}

Termination reap(pid_t pid) {
    int status = 0;
    pid_t rc;
    do {
        rc = ::waitpid(pid, &status, 0);
    } while (rc < 0 && errno == EINTR);
    if (rc == pid && WIFSIGNALED(status)) return Termination::signaled(WTERMSIG(status));
    if (rc == pid && WIFEXITED(status)) return Termination::exited(WEXITSTATUS(status));
    // Only when someone else reaped the child; nothing better can be known.
    return Termination::signaled(SIGKILL);
}

int pollMilliseconds(std::optional<Clock::time_point> until, Clock::time_point now) {
    if (!until) return -1;
    if (*until <= now) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
    return left > 60'000 ? 60'000 : static_cast<int>(left);
}

}  // namespace

std::string Termination::description() const {
    return fmt::format("{}({})", kind == Kind::exited ? "exited" : "signaled", value);
}

std::string_view toString(LaunchErrorKind kind) {
    switch (kind) {
        case LaunchErrorKind::notFound:
            return "notFound";
        case LaunchErrorKind::notExecutable:
            return "notExecutable";
        case LaunchErrorKind::invalidRequest:
            return "invalidRequest";
        case LaunchErrorKind::startFailed:
            return "startFailed";
        case LaunchErrorKind::readFailed:
            return "readFailed";
        case LaunchErrorKind::outputLimitExceeded:
            return "outputLimitExceeded";
        case LaunchErrorKind::cancelled:
            return "cancelled";
    }
    return "startFailed";
}

std::string LaunchError::description() const {
    const auto cause = [&] {
        if (code == 0) return operation.empty() ? std::string() : fmt::format(" ({} failed)", operation);
        return fmt::format(" ({}: {}, errno {})", operation.empty() ? "error" : operation, errnoText(code), code);
    };
    switch (kind) {
        case LaunchErrorKind::notFound:
            return fmt::format("The program {} was not found.", path);
        case LaunchErrorKind::notExecutable:
            return fmt::format("The program {} cannot be executed{}.", path, cause());
        case LaunchErrorKind::invalidRequest:
            return fmt::format(
                "The program {} was not started: its path, arguments, environment or working "
                "directory are not valid.",
                path);
        case LaunchErrorKind::startFailed:
            return fmt::format("The program {} could not be started{}.", path, cause());
        case LaunchErrorKind::readFailed:
            return fmt::format("The output of the program {} could not be read{}.", path, cause());
        case LaunchErrorKind::outputLimitExceeded:
            return fmt::format("The program {} wrote more output than allowed.", path);
        case LaunchErrorKind::cancelled:
            return fmt::format("The program {} was stopped because the work was cancelled.", path);
    }
    return fmt::format("The program {} failed.", path);
}

namespace {

// The descriptor a program run by descriptor has in the child.
constexpr int programDescriptor = STDERR_FILENO + 1;

// The child's streams: the parent's captures, and the child's ends of their pipes until the spawn.
struct Streams {
    Capture captures[2];
    UniqueFd childEnds[2];
    const OutputTarget* targets[2] = {nullptr, nullptr};
};

// Checks the working directory: one that cannot be entered would otherwise look like a missing
// program.
std::optional<LaunchError> checkWorkingDirectory(const ProcessRequest& request) {
    if (!request.workingDirectory) return std::nullopt;
    struct stat info = {};
    if (::stat(request.workingDirectory->c_str(), &info) != 0)
        return failure(LaunchErrorKind::startFailed, request, "chdir", errno);
    if (!S_ISDIR(info.st_mode)) return failure(LaunchErrorKind::startFailed, request, "chdir", ENOTDIR);
    return std::nullopt;
}

// Pipes for the captured streams; only the parent's end is non-blocking, the child writes as to
// any pipe.
std::optional<LaunchError> openPipes(const ProcessRequest& request, Streams& streams) {
    streams.targets[0] = &request.standardOutput;
    streams.targets[1] = &request.standardError;
    for (int stream = 0; stream < 2; ++stream) {
        const OutputTarget& target = *streams.targets[stream];
        if (target.kind != OutputTarget::Kind::capture) continue;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return failure(LaunchErrorKind::startFailed, request, "pipe2", errno);
        Capture& capture = streams.captures[stream];
        capture.readEnd = UniqueFd(ends[0]);
        streams.childEnds[stream] = UniqueFd(ends[1]);
        capture.limit = target.limit;
        capture.overflow = target.overflow;
        const int flags = ::fcntl(ends[0], F_GETFL);
        if (flags < 0 || ::fcntl(ends[0], F_SETFL, flags | O_NONBLOCK) != 0)
            return failure(LaunchErrorKind::startFailed, request, "fcntl", errno);
    }
    return std::nullopt;
}

// The file actions and attributes of the spawn: 0, or the error number of the call that failed.
int prepareSpawn(const ProcessRequest& request, const Streams& streams, SpawnSetup& setup) {
    if (int rc = posix_spawn_file_actions_init(&setup.actions); rc != 0) return rc;
    setup.actionsReady = true;
    if (int rc = posix_spawnattr_init(&setup.attributes); rc != 0) return rc;
    setup.attributesReady = true;

    auto& actions = setup.actions;
    int rc = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    for (int stream = 0; stream < 2 && rc == 0; ++stream) {
        const int target = stream == 0 ? STDOUT_FILENO : STDERR_FILENO;
        switch (streams.targets[stream]->kind) {
            case OutputTarget::Kind::discard:
                rc = posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
                break;
            case OutputTarget::Kind::capture:
                rc = posix_spawn_file_actions_adddup2(&actions, streams.childEnds[stream].get(), target);
                break;
            case OutputTarget::Kind::descriptor:
                rc = posix_spawn_file_actions_adddup2(&actions, streams.targets[stream]->descriptor, target);
                break;
            case OutputTarget::Kind::standardOutput:
                rc = posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, target);
                break;
        }
    }
    // A program run by descriptor is descriptor 3 in the child (dup2 leaves it open across exec).
    int firstClosed = STDERR_FILENO + 1;
    if (rc == 0 && request.executableDescriptor >= 0) {
        rc = posix_spawn_file_actions_adddup2(&actions, request.executableDescriptor, programDescriptor);
        firstClosed = programDescriptor + 1;
    }
    // Nothing else of this program leaks into the child, whether or not it was opened close-on-exec.
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, firstClosed);
    if (rc == 0 && request.workingDirectory)
        rc = posix_spawn_file_actions_addchdir_np(&actions, request.workingDirectory->c_str());
    if (rc != 0) return rc;

    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    rc = posix_spawnattr_setflags(&setup.attributes,
                                  POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (rc == 0) rc = posix_spawnattr_setpgroup(&setup.attributes, 0);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&setup.attributes, &all);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&setup.attributes, &none);
    return rc;
}

// What a failed posix_spawn means for the caller.
LaunchError spawnFailure(const ProcessRequest& request, int rc) {
    LaunchErrorKind kind = LaunchErrorKind::startFailed;
    if (rc == ENOENT || rc == ENOTDIR) {
        // ENOENT also comes back when the program exists but its interpreter does not.
        struct stat info = {};
        kind =
            ::stat(request.executable.c_str(), &info) == 0 ? LaunchErrorKind::startFailed : LaunchErrorKind::notFound;
    } else if (rc == EACCES || rc == ENOEXEC || rc == EPERM || rc == EISDIR) {
        kind = LaunchErrorKind::notExecutable;
    }
    if (kind == LaunchErrorKind::notFound) return failure(kind, request);
    return failure(kind, request, "posix_spawn", rc);
}

// Starts the child with its streams wired; the child's pipe ends are closed here on every path.
support::Result<pid_t, LaunchError> spawn(const ProcessRequest& request, Streams& streams) {
    if (auto invalid = checkWorkingDirectory(request)) return support::unexpected(std::move(*invalid));
    if (auto failed = openPipes(request, streams)) return support::unexpected(std::move(*failed));
    SpawnSetup setup;
    if (int rc = prepareSpawn(request, streams, setup); rc != 0)
        return support::unexpected(failure(LaunchErrorKind::startFailed, request, "posix_spawn", rc));

    std::vector<std::string> argumentStrings;
    argumentStrings.reserve(request.arguments.size() + 1);
    argumentStrings.push_back(request.executable);
    argumentStrings.insert(argumentStrings.end(), request.arguments.begin(), request.arguments.end());
    auto argv = pointerVector(argumentStrings);
    auto environmentStrings = buildEnvironment(request.environment, request.inheritsEnvironment);
    auto envp = pointerVector(environmentStrings);

    // A program run by descriptor is started through the child's own link to that descriptor, the
    // way fexecve does it: the kernel runs the open file itself, whatever its name now holds.
    const std::string programPath =
        request.executableDescriptor >= 0 ? "/proc/self/fd/" + std::to_string(programDescriptor) : request.executable;
    pid_t pid = -1;
    const int rc =
        ::posix_spawn(&pid, programPath.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
    streams.childEnds[0].reset();
    streams.childEnds[1].reset();
    if (rc != 0) return support::unexpected(spawnFailure(request, rc));
    return pid;
}

// ---- the run's mark ----
//
// A process that leaves its group (setsid) escapes a signal to the group. Every process of a run
// that ends its group carries the run's mark in its environment, inherited by whatever it starts,
// so that a sweep of the processes of this user finds those that left the group, wherever they are
// in the process tree (reparented or not).

constexpr std::string_view runMarkName = "PARDLE_TOOL_RUN";

std::string newRunMark() {
    static std::atomic<std::uint64_t> counter{0};
    return fmt::format("{}.{}.{}", ::getpid(), ++counter, Clock::now().time_since_epoch().count());
}

enum class Environment { holds, lacks, unread };

// The process's start in clock ticks since boot (field 22 of /proc/PID/stat); 0 when unknown.
unsigned long long startTicks(pid_t pid) {
    UniqueFd file(::open(fmt::format("/proc/{}/stat", pid).c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return 0;
    char buffer[1024];
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer - 1);
    if (count <= 0) return 0;
    buffer[count] = '\0';
    // The name in parentheses may hold anything; the fields after its last ')' are plain.
    const char* at = std::strrchr(buffer, ')');
    if (at == nullptr) return 0;
    ++at;
    for (int field = 2; field < 22; ++field) {
        while (*at == ' ') ++at;
        if (*at == '\0') return 0;
        if (field == 21) return std::strtoull(at, nullptr, 10);
        while (*at != ' ' && *at != '\0') ++at;
    }
    return 0;
}

// Whether the process's environment holds exactly the entry (bytes "NAME=value"); `unread` when
// it shows none at all, as a process does for a moment while it executes a new program.
Environment environmentOf(pid_t pid, std::string_view entry) {
    UniqueFd file(::open(fmt::format("/proc/{}/environ", pid).c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return Environment::lacks;
    // A leading NUL makes every entry, the first one included, start after a NUL.
    std::string bytes(1, '\0');
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
        if (bytes.size() > (std::size_t{4} << 20)) break;
    }
    if (bytes.size() == 1) return Environment::unread;
    bytes.push_back('\0');
    std::string wanted(1, '\0');
    wanted.append(entry);
    wanted.push_back('\0');
    return bytes.find(wanted) != std::string::npos ? Environment::holds : Environment::lacks;
}

// Sends the signal to every other process of this user that carries the mark; answers how many.
// A process that started with the run or later (`since`, clock ticks since boot) and shows no
// environment may be executing a new program this moment: it is read again until it shows one
// (for at most about 100 ms), so that a marked process is not missed in the middle of an exec.
std::size_t signalMarked(std::string_view entry, int signal, unsigned long long since) {
    std::size_t signalled = 0;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return 0;
    const pid_t self = ::getpid();
    std::vector<std::pair<pid_t, UniqueFd>> unread;
    while (const dirent* found = ::readdir(proc)) {
        char* end = nullptr;
        const long number = std::strtol(found->d_name, &end, 10);
        if (end == found->d_name || *end != '\0' || number <= 0 || number == self) continue;
        const auto pid = static_cast<pid_t>(number);
        // Held by a descriptor from before the check, so that the signal reaches the process
        // checked, never one that took its number since.
        UniqueFd handle(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        if (!handle.valid()) continue;
        const Environment environment = environmentOf(pid, entry);
        if (environment == Environment::unread && since != 0 && startTicks(pid) >= since) {
            unread.emplace_back(pid, std::move(handle));
            continue;
        }
        if (environment != Environment::holds) continue;
        if (::syscall(SYS_pidfd_send_signal, handle.get(), signal, nullptr, 0) == 0) ++signalled;
    }
    ::closedir(proc);
    for (int attempt = 0; attempt < 100 && !unread.empty(); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::erase_if(unread, [&](const std::pair<pid_t, UniqueFd>& process) {
            const Environment environment = environmentOf(process.first, entry);
            if (environment == Environment::unread) return false;
            if (environment == Environment::holds &&
                ::syscall(SYS_pidfd_send_signal, process.second.get(), signal, nullptr, 0) == 0)
                ++signalled;
            return true;
        });
    }
    return signalled;
}

// How supervision ended.
struct Supervision {
    bool timedOut = false;
    bool cancelled = false;
    bool overflowed = false;
    int readError = 0;
    bool stopping = false;  // the child's group was being stopped when it ended
};

// Watches a running child until it ends: reads its captured streams, and stops its process group
// at the time-out, on cancellation, on overflow or on a read failure. The child is not reaped.
class Supervisor {
public:
    Supervisor(const ProcessRequest& request, pid_t pid, Capture (&captures)[2], int cancelEvent, std::string mark)
        : request_(request),
          mark_(std::move(mark)),
          pid_(pid),
          captures_(captures),
          cancelEvent_(cancelEvent),
          processHandle_(openProcessHandle(pid)),
          // What the run started, started no earlier than the child (not yet reaped, so readable).
          started_(mark_.empty() ? 0 : startTicks(pid)) {}

    Supervision watch() {
        const auto start = Clock::now();
        if (request_.timeout) deadline_ = start + *request_.timeout;
        bool ended = false;
        while (!ended) ended = step();
        // The child has ended but is not yet reaped, so its process group still exists and cannot
        // be confused with another: stop what is left of it when the child was being stopped.
        outcome_.stopping = phase_ != Phase::running;
        if (outcome_.stopping || request_.endsGroupOnExit) killGroup(SIGKILL);
        // What the child wrote before it ended is in the pipes now; read it without waiting for
        // anything that outlived the child.
        for (auto& capture : captures_) {
            if (capture.readEnd.valid()) readStream(capture);
        }
        return outcome_;
    }

private:
    enum class Phase { running, terminating, killed };

    void killGroup(int signal) {
        ::kill(-pid_, signal);
        if (mark_.empty()) return;
        // What left the group: once for a request to end, until none is left for SIGKILL (a
        // marked process may start another as it goes).
        for (int pass = 0; pass < 16 && signalMarked(mark_, signal, started_) > 0 && signal == SIGKILL; ++pass) {
        }
    }

    void beginTeardown(bool immediate) {
        if (phase_ == Phase::killed) return;
        if (phase_ == Phase::terminating && !immediate) return;  // already within the grace period
        if (phase_ == Phase::running && !immediate && request_.terminationGrace.count() > 0) {
            killGroup(SIGTERM);
            phase_ = Phase::terminating;
            graceDeadline_ = Clock::now() + request_.terminationGrace;
            return;
        }
        killGroup(SIGKILL);
        phase_ = Phase::killed;
    }

    void readStream(Capture& capture) {
        switch (readAvailable(capture, outcome_.readError)) {
            case ReadOutcome::open:
                return;
            case ReadOutcome::ended:
                capture.readEnd.reset();
                return;
            case ReadOutcome::overflowed:
                outcome_.overflowed = true;
                capture.readEnd.reset();
                beginTeardown(true);
                return;
            case ReadOutcome::failed:
                capture.readEnd.reset();
                beginTeardown(true);
                return;
        }
    }

    // When to wake up without an event: the next deadline, and now and then without a process
    // handle (an old kernel).
    std::optional<Clock::time_point> wakeUp(Clock::time_point now) const {
        std::optional<Clock::time_point> at;
        if (phase_ == Phase::running && deadline_) at = deadline_;
        if (phase_ == Phase::terminating) at = graceDeadline_;
        if (!processHandle_.valid()) {
            const auto soon = now + std::chrono::milliseconds(10);
            if (!at || soon < *at) at = soon;
        }
        return at;
    }

    // One wait for an event; true once the child has ended.
    bool step() {
        std::array<pollfd, 4> polled{};
        int count = 0;
        int streamSlot[2] = {-1, -1};
        for (int stream = 0; stream < 2; ++stream) {
            if (!captures_[stream].readEnd.valid()) continue;
            streamSlot[stream] = count;
            polled[static_cast<std::size_t>(count++)] = pollfd{captures_[stream].readEnd.get(), POLLIN, 0};
        }
        int handleSlot = -1;
        if (processHandle_.valid()) {
            handleSlot = count;
            polled[static_cast<std::size_t>(count++)] = pollfd{processHandle_.get(), POLLIN, 0};
        }
        int cancelSlot = -1;
        if (!outcome_.cancelled) {
            cancelSlot = count;
            polled[static_cast<std::size_t>(count++)] = pollfd{cancelEvent_, POLLIN, 0};
        }
        const auto slotReady = [&](int slot) {
            return slot >= 0 && polled[static_cast<std::size_t>(slot)].revents != 0;
        };

        const auto now = Clock::now();
        const int ready = ::poll(polled.data(), static_cast<nfds_t>(count), pollMilliseconds(wakeUp(now), now));
        if (ready < 0 && errno != EINTR) {
            outcome_.readError = errno;
            beginTeardown(true);
        }
        if (ready > 0) {
            for (int stream = 0; stream < 2; ++stream) {
                if (slotReady(streamSlot[stream]) && captures_[stream].readEnd.valid()) readStream(captures_[stream]);
            }
            if (slotReady(cancelSlot)) {
                outcome_.cancelled = true;
                beginTeardown(false);
            }
        }

        const auto after = Clock::now();
        if (phase_ == Phase::running && deadline_ && after >= *deadline_) {
            outcome_.timedOut = true;
            beginTeardown(false);
        }
        if (phase_ == Phase::terminating && graceDeadline_ && after >= *graceDeadline_) beginTeardown(true);

        if (handleSlot >= 0) return ready > 0 && slotReady(handleSlot);
        return childHasEnded(pid_);
    }

    const ProcessRequest& request_;
    std::string mark_;  ///< "NAME=value" of the run's mark; empty: none
    pid_t pid_;
    Capture (&captures_)[2];
    int cancelEvent_;
    UniqueFd processHandle_;
    unsigned long long started_;  ///< the child's start, clock ticks since boot; 0: unknown
    Phase phase_ = Phase::running;
    std::optional<Clock::time_point> deadline_;
    std::optional<Clock::time_point> graceDeadline_;
    Supervision outcome_;
};

// The result of a supervised run once the child is reaped.
support::Result<ProcessResult, LaunchError> collect(const ProcessRequest& request, const Supervision& supervision,
                                                    Termination termination, Capture (&captures)[2]) {
    if (supervision.cancelled) return support::unexpected(failure(LaunchErrorKind::cancelled, request));
    if (supervision.overflowed) return support::unexpected(failure(LaunchErrorKind::outputLimitExceeded, request));
    if (supervision.readError != 0)
        return support::unexpected(failure(LaunchErrorKind::readFailed, request, "read", supervision.readError));
    ProcessResult result;
    result.termination = termination;
    result.timedOut = supervision.timedOut;
    result.standardOutput = std::move(captures[0].bytes);
    result.standardOutputTruncated = captures[0].truncated;
    result.standardError = std::move(captures[1].bytes);
    result.standardErrorTruncated = captures[1].truncated;
    return result;
}

}  // namespace

support::Result<ProcessResult, LaunchError> ProcessLauncher::run(const ProcessRequest& request, std::stop_token stop) {
    if (auto invalid = validate(request)) return support::unexpected(std::move(*invalid));
    if (stop.stop_requested()) return support::unexpected(failure(LaunchErrorKind::cancelled, request));

    UniqueFd cancelEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!cancelEvent.valid())
        return support::unexpected(failure(LaunchErrorKind::startFailed, request, "eventfd", errno));

    // A run that ends its group also ends what left the group: its processes carry its mark.
    std::string mark;
    const ProcessRequest* spawned = &request;
    ProcessRequest marked;
    if (request.endsGroupOnExit) {
        marked = request;
        const std::string value = newRunMark();
        marked.environment.push_back({std::string(runMarkName), value});
        mark = std::string(runMarkName) + "=" + value;
        spawned = &marked;
    }

    Streams streams;
    auto pid = spawn(*spawned, streams);
    if (!pid) return support::unexpected(std::move(pid).error());

    // From here on the child exists and is reaped on every path.
    std::stop_callback onStop(stop, [fd = cancelEvent.get()] {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(fd, &one, sizeof(one));
    });
    const Supervision supervision =
        Supervisor(request, *pid, streams.captures, cancelEvent.get(), std::move(mark)).watch();
    const Termination termination = reap(*pid);
    return collect(request, supervision, termination, streams.captures);
}

ClockedProcessResult ProcessLauncher::runOnClock(const ProcessRequest& request, support::Clock& clock,
                                                 support::Duration timeout, std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool finished = false;
    std::optional<support::Result<ProcessResult, LaunchError>> outcome;
    std::stop_source launchStop;
    support::WaitResult waited;
    {
        std::jthread child([&] {
            auto result = run(request, launchStop.get_token());
            std::lock_guard lock(mutex);
            outcome.emplace(std::move(result));
            finished = true;
            changed.notify_all();
        });
        std::unique_lock lock(mutex);
        waited = clock.waitFor(lock, changed, timeout, stop, [&] { return finished; });
        lock.unlock();
        if (waited != support::WaitResult::ready) launchStop.request_stop();
    }  // joins the child's thread
    return {waited, std::move(*outcome)};
}

std::vector<EnvironmentVariable> minimalEnvironment(const std::vector<std::string>& passedThrough) {
    std::vector<EnvironmentVariable> variables{{"PATH", "/usr/bin:/bin:/usr/sbin:/sbin"}, {"LC_ALL", "C"}};
    for (const auto& name : passedThrough) {
        if (name == "PATH" || name == "LC_ALL") continue;
        if (const char* value = std::getenv(name.c_str())) variables.push_back({name, value});
    }
    return variables;
}

bool isExecutableFile(const std::string& path) {
    struct stat info = {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> findExecutable(std::string_view name, const std::vector<std::string>& folders) {
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") return std::nullopt;
    for (const auto& folder : folders) {
        if (folder.empty()) continue;
        std::string candidate = folder;
        if (candidate.back() != '/') candidate.push_back('/');
        candidate.append(name);
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace platform
