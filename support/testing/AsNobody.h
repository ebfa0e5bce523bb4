#pragma once
// Tests run as root, where most permission checks pass. A check that must fail runs here: in a
// forked child that has dropped to the user nobody (uid and gid 65534).

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace support::testing {

constexpr uid_t nobody = 65534;

/// Runs the body in a forked child as nobody and returns the child's exit code: the body's result,
/// 100 when the child could not drop to nobody, 101 when it did not exit normally.
inline int exitCodeAsNobody(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return 101;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return 101;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

}  // namespace support::testing
