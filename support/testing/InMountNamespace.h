#pragma once
// Tests that need a real mount (a bind mount inside a folder the program works on) run here: in a
// forked child with a mount namespace of its own, so that nothing it mounts is seen outside it or
// outlives it. Needs root (or the right to make namespaces).

#include <sched.h>
#include <sys/mount.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace support::testing {

/// The exit code that says no namespace could be made here.
constexpr int noMountNamespace = 100;

/// Runs the body in a forked child with a private mount namespace and returns the child's exit
/// code: the body's result, noMountNamespace when no namespace could be made, 101 when it did not
/// exit normally.
inline int exitCodeInMountNamespace(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return 101;
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(noMountNamespace);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return 101;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

/// Bind-mounts `source` on `target` (both folders); false when it could not.
inline bool bindMount(const char* source, const char* target) {
    return ::mount(source, target, nullptr, MS_BIND, nullptr) == 0;
}

}  // namespace support::testing
