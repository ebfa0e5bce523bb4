#pragma once
// The child-process launcher: runs a program from its path with an argument vector (never
// through a shell), waits for it, and reports how it ended together with what it wrote.
//
//     platform::ProcessRequest request;
//     request.executable = "/usr/sbin/diskutil";
//     request.arguments = {"info", "-plist", path};
//     request.standardOutput = platform::OutputTarget::captured(16 << 20, platform::OutputTarget::Overflow::fail);
//     auto result = platform::ProcessLauncher::run(request, stopToken);
//
// The child:
// - is started with posix_spawn (no search of PATH: the path is used as given), with argv[0] set to
//   the executable's path and the arguments passed byte for byte;
// - reads standard input from /dev/null;
// - inherits the program's environment, with the request's variables set over it (replaced when
//   present, added when absent), or, with `inheritsEnvironment` false, gets the request's variables
//   alone; and the program's working directory unless one is given;
// - inherits no descriptor but 0, 1 and 2 (and 3, the program's own, when it is run by descriptor),
//   default signal dispositions and an empty signal mask
//   (so a program that ignores SIGPIPE does not pass that on);
// - leads a process group of its own, so that everything it starts can be stopped with it (and,
//   with `endsGroupOnExit`, carries a mark that finds what it started in a session of its own).
//
// Output: each of standard output and standard error can be discarded (/dev/null), captured into
// memory up to a byte limit, written to a descriptor of the caller (borrowed: the launcher never
// closes it), or, for standard error, merged into standard output. Past the limit of a capture the
// launcher either keeps draining the pipe and throws the rest away (`Overflow::truncate`: the child
// runs to its end undisturbed, the result says the capture was truncated), or kills the child's
// group at once and fails with `outputLimitExceeded` (`Overflow::fail`).
//
// Ending early: when the time-out passes or the stop token is triggered, the launcher stops the
// child's whole process group: with SIGTERM first when a grace period is set, then, when the child
// has not ended within it, with SIGKILL; without a grace period with SIGKILL at once. Once the
// child ends during that teardown the rest of its group receives SIGKILL too. A timed-out run
// returns its result with `timedOut` set; a stopped run fails with `cancelled`.
//
// The child is always reaped before `run` returns. When the child ends by itself, what it wrote up
// to its end is read; members of its group that outlive it are left alone and whatever they write
// later is not read (a lingering grandchild holding the pipe open cannot hold up the caller).
//
// `run` blocks the calling thread; run it on a worker thread with a stop token to make it
// asynchronous. Calls may overlap. The process must not ignore SIGCHLD or reap children it did not
// start with waitpid(-1, ...).

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SystemError.h"
#include "support/Result.h"

namespace platform {

struct OutputTarget {
    enum class Kind { discard, capture, descriptor, standardOutput };
    enum class Overflow { truncate, fail };

    Kind kind = Kind::discard;
    std::size_t limit = 0;                   // capture: the most bytes kept
    Overflow overflow = Overflow::truncate;  // capture: what happens past the limit
    int descriptor = -1;                     // descriptor: where the output goes

    static OutputTarget discarded() { return {}; }
    static OutputTarget captured(std::size_t limit, Overflow overflow = Overflow::truncate) {
        return OutputTarget{Kind::capture, limit, overflow, -1};
    }
    // The descriptor stays the caller's; it must be open for writing and not 0.
    static OutputTarget toDescriptor(int descriptor) {
        return OutputTarget{Kind::descriptor, 0, Overflow::truncate, descriptor};
    }
    // For standard error only: into wherever standard output goes.
    static OutputTarget mergedWithStandardOutput() {
        return OutputTarget{Kind::standardOutput, 0, Overflow::truncate, -1};
    }
};

struct EnvironmentVariable {
    std::string name;
    std::string value;
};

struct ProcessRequest {
    std::string executable;  // the program's path, used as given
    // An open, readable descriptor of the program (borrowed: the launcher never closes it): the
    // child runs that very file, as fexecve does, instead of looking `executable` up again, so what
    // the caller checked is what runs. The child holds it as descriptor 3 (a "#!" script's
    // interpreter reads the script through it); `executable` stays argv[0] and names it in errors.
    int executableDescriptor = -1;
    std::vector<std::string> arguments;            // without the program name
    std::vector<EnvironmentVariable> environment;  // set over the inherited environment
    bool inheritsEnvironment = true;               // false: the child gets `environment` alone
    std::optional<std::string> workingDirectory;   // absent: the program's own
    OutputTarget standardOutput = OutputTarget::discarded();
    OutputTarget standardError = OutputTarget::discarded();
    std::optional<std::chrono::milliseconds> timeout;  // absent: no time-out
    std::chrono::milliseconds terminationGrace{0};     // 0: SIGKILL without SIGTERM first
    // When the child ends by itself, what it left running in its process group gets SIGKILL too,
    // and so does every process it started that left the group (setsid): those carry the run's
    // mark, the variable PARDLE_TOOL_RUN, in their environment, and every signal to the group
    // reaches them as well.
    bool endsGroupOnExit = false;
};

// How the child ended: exited with a status, or ended by a signal.
struct Termination {
    enum class Kind { exited, signaled };
    Kind kind = Kind::exited;
    int value = 0;  // the exit status or the signal number

    static Termination exited(int status) { return {Kind::exited, status}; }
    static Termination signaled(int signal) { return {Kind::signaled, signal}; }
    bool succeeded() const { return kind == Kind::exited && value == 0; }
    // "exited(1)" or "signaled(15)".
    std::string description() const;

    friend bool operator==(const Termination&, const Termination&) = default;
};

struct ProcessResult {
    Termination termination;
    bool timedOut = false;       // the time-out ended the child
    std::string standardOutput;  // captured bytes (empty unless captured)
    bool standardOutputTruncated = false;
    std::string standardError;  // captured bytes (empty unless captured)
    bool standardErrorTruncated = false;
};

enum class LaunchErrorKind {
    notFound,             // no file at the executable's path (ENOENT, ENOTDIR)
    notExecutable,        // a file that cannot be executed (EACCES, ENOEXEC, EPERM, ...)
    invalidRequest,       // an empty path, a NUL byte in an argument, a bad variable name
    startFailed,          // any other failure before the child ran (with the call and errno)
    readFailed,           // the child's output could not be read
    outputLimitExceeded,  // a capture with `Overflow::fail` went past its limit
    cancelled,            // the stop token was triggered
};

// "notFound", "notExecutable", ...
std::string_view toString(LaunchErrorKind kind);

// The platform's error with the launcher's own reason: `path` is the executable, `operation` the
// failed call ("posix_spawn", "pipe2", "chdir", "read"...) if any, `code` its errno (0 when none).
struct LaunchError : SystemError {
    LaunchErrorKind kind = LaunchErrorKind::startFailed;

    // An English sentence naming the program and what went wrong.
    std::string description() const;

    friend bool operator==(const LaunchError&, const LaunchError&) = default;
};

namespace ProcessLauncher {

support::Result<ProcessResult, LaunchError> run(const ProcessRequest& request, std::stop_token stop = {});

}  // namespace ProcessLauncher

// The fixed environment of a system tool started by a library: PATH=/usr/bin:/bin:/usr/sbin:/sbin and
// LC_ALL=C, plus the named variables of this program's environment that are set (the few a tool
// needs to reach the user's session, such as XDG_RUNTIME_DIR), nothing else. Use it with
// `inheritsEnvironment = false`.
std::vector<EnvironmentVariable> minimalEnvironment(const std::vector<std::string>& passedThrough = {});

// Whether `path` names a regular file (symbolic links followed) that this process may execute.
bool isExecutableFile(const std::string& path);

// The first folder of `folders` that holds an executable file `name`, joined with it; none when
// no folder does. `name` must be a bare name (no "/").
std::optional<std::string> findExecutable(std::string_view name, const std::vector<std::string>& folders);

}  // namespace platform
