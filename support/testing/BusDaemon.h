#pragma once
// A message bus of a test's own: a dbus-daemon with the session bus's rules, started for the test
// and stopped at its end. Stands in for a second session bus, or for the system bus where a test
// serves fake system services. The daemon ends with the test program, even one that is killed.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace support::testing {

class BusDaemon {
public:
    BusDaemon() {
        int pipe[2];
        if (::pipe(pipe) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(pipe[0]);
            ::dup2(pipe[1], 3);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipe[1]);
        char buffer[512];
        std::string line;
        ssize_t got;
        while (line.find('\n') == std::string::npos && (got = ::read(pipe[0], buffer, sizeof buffer)) > 0)
            line.append(buffer, static_cast<std::size_t>(got));
        ::close(pipe[0]);
        if (auto end = line.find('\n'); end != std::string::npos) address_ = line.substr(0, end);
    }
    ~BusDaemon() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    BusDaemon(const BusDaemon&) = delete;
    BusDaemon& operator=(const BusDaemon&) = delete;

    /// The bus's address; empty when the daemon did not start.
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

}  // namespace support::testing
