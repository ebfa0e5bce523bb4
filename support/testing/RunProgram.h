#pragma once
// Runs a program to its end as a person runs it from a terminal (without one: its standard input is
// empty and its output goes to pipes), and gives back its exit status and both outputs.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace support::testing {

struct ProgramRun {
    /// The exit status; -1 when the program was ended by a signal (`signal` says which).
    int status = -1;
    int signal = 0;
    std::string output;
    std::string errors;
};

struct ProgramOptions {
    /// "NAME=value" entries, the whole environment of the program.
    std::vector<std::string> environment;
    /// Run as this user and group (the child drops to them first); root's own when negative.
    int user = -1;
    /// The working folder; the caller's when empty.
    std::string folder;
};

inline ProgramRun runProgram(const std::vector<std::string>& arguments, const ProgramOptions& options = {}) {
    ProgramRun run;
    int out[2], err[2];
    if (arguments.empty() || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return run;
    std::vector<std::string> argumentCopies = arguments;
    std::vector<std::string> environmentCopies = options.environment;
    std::vector<char*> argv, envp;
    for (auto& argument : argumentCopies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (auto& entry : environmentCopies) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int input = ::open("/dev/null", O_RDONLY);
        if (input < 0 || ::dup2(input, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0) ::_exit(126);
        if (!options.folder.empty() && ::chdir(options.folder.c_str()) != 0) ::_exit(126);
        if (options.user >= 0) {
            const auto id = static_cast<uid_t>(options.user);
            if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (child < 0) {
        ::close(out[0]);
        ::close(err[0]);
        return run;
    }
    pollfd ends[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.output, &run.errors};
    int open = 2;
    while (open > 0) {
        if (::poll(ends, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (ends[i].fd < 0 || ends[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t count = ::read(ends[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(count));
            } else {
                ::close(ends[i].fd);
                ends[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

}  // namespace support::testing
