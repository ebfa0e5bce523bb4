#pragma once
// Test helpers of the app model: every test program points HOME and the XDG folders at a private
// temporary folder before any test runs, and runs checks of process-wide state in a child process.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace app::testing {

/// The temporary home of this test program (HOME, XDG_DATA_HOME, XDG_CACHE_HOME and
/// XDG_CONFIG_HOME lie inside it).
const std::string& testHome();

/// Runs the check in a forked child and gives its answer; a child that dies gives false.
inline bool inChildProcess(const std::function<bool()>& check) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(check() ? 0 : 1);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace app::testing
