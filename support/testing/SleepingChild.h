#pragma once
// Real processes for tests that look at running programs: a forked child that executes a small
// program which sleeps for five minutes, ended (SIGKILL) and reaped when the test leaves it.

#include <grp.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/testing/AsNobody.h"

namespace support::testing {

/// The system's sleep program (copy it elsewhere to run it under another name).
inline std::string sleepProgram() {
    for (const char* path : {"/usr/bin/sleep", "/bin/sleep"})
        if (std::filesystem::exists(path)) return path;
    return "sleep";
}

/// A child running `program 300` with exactly `environment`; one that `ignoresTerm` lives on
/// through SIGTERM; one `asNobody` runs as the user nobody.
struct SleepingChild {
    pid_t pid = -1;

    SleepingChild(const std::string& program, std::vector<std::string> environment, bool ignoresTerm = false,
                  bool asNobody = false) {
        pid = ::fork();
        if (pid == 0) {
            if (ignoresTerm) ::signal(SIGTERM, SIG_IGN);
            if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
                ::_exit(100);
            std::vector<char*> env;
            for (auto& e : environment) env.push_back(e.data());
            env.push_back(nullptr);
            std::string seconds = "300";
            char* argv[] = {const_cast<char*>(program.c_str()), seconds.data(), nullptr};
            ::execve(program.c_str(), argv, env.data());
            ::_exit(127);
        }
    }
    ~SleepingChild() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    SleepingChild(const SleepingChild&) = delete;
    SleepingChild& operator=(const SleepingChild&) = delete;

    /// Waits for the child to end; the signal that ended it, or 0.
    int waitForEnd() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
};

}  // namespace support::testing
