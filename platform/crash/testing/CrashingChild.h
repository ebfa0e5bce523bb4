#pragma once
// Tests of crash capture: a forked child that runs a set-up and then crashes in one of the ways a
// program can, and the reading of what it left.

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace platform::testing {

enum class CrashKind { segmentationFault, stackOverflow, abort, uncaughtException };

[[noreturn]] inline void throwReadError() {
    throw std::runtime_error("Couldn't read /home/robin/Private/plan.txt");
}

/// Leaves through a function that promises not to throw, so no handler of the caller (the test
/// framework's) can catch it.
[[noreturn]] inline void throwUncaught() noexcept {
    throwReadError();
}

/// Calls itself until the stack is used up (the flag only hides that from the compiler).
inline volatile bool keepRecursing = true;
[[gnu::noinline]] inline int recurseForever(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (!keepRecursing) return frame[0];
    return recurseForever(depth + 1) + frame[0];
}

/// Crashes: a write to a page that cannot be written (a real fault, not a sent signal), a stack used
/// up, an abort, or an exception nobody catches.
[[noreturn]] inline void crashWith(CrashKind kind) {
    switch (kind) {
        case CrashKind::segmentationFault: {
            void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile int*>(page) = 1;
            break;
        }
        case CrashKind::stackOverflow:
            recurseForever(0);
            break;
        case CrashKind::abort:
            std::abort();
        case CrashKind::uncaughtException:
            throwUncaught();
    }
    ::_exit(3);
}

/// Runs the set-up in a forked child, which then crashes; gives the signal that ended the child,
/// 0 when it exited instead (-1 when the fork failed). A set-up that returns false ends the child
/// with exit code 2.
inline int signalOfCrashingChild(const std::function<bool()>& setUp, CrashKind kind) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (!setUp()) ::_exit(2);
        crashWith(kind);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace platform::testing
