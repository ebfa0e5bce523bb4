#pragma once
// A Unix-socket server run by the user nobody in a forked child, for tests of what a client does
// with a peer that is not root. It accepts one connection and holds it until finish().

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace platform::testing {

class ServerAsNobody {
public:
    /// Starts the server at `path` (its folder must be writable by nobody) and returns once it
    /// listens; listening() says whether it got that far.
    explicit ServerAsNobody(const std::string& path) {
        if (::pipe(ready_) != 0 || ::pipe(done_) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            // Raw calls only: the child of a threaded program.
            ::close(done_[1]);
            ::close(ready_[0]);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.c_str(), path.size());
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0)
                ::_exit(3);
            char byte = 1;
            if (::write(ready_[1], &byte, 1) != 1) ::_exit(4);
            (void)::accept(fd, nullptr, nullptr);
            (void)::read(done_[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready_[1]);
        ::close(done_[0]);
        char byte;
        listening_ = child_ > 0 && ::read(ready_[0], &byte, 1) == 1;
    }
    ~ServerAsNobody() { finish(); }
    ServerAsNobody(const ServerAsNobody&) = delete;
    ServerAsNobody& operator=(const ServerAsNobody&) = delete;

    bool listening() const { return listening_; }
    pid_t pid() const { return child_; }

    /// Lets the server end and waits for it; true when it ended without a failure of its own.
    bool finish() {
        if (child_ <= 0) return false;
        ::close(done_[1]);
        ::close(ready_[0]);
        int status = 0;
        ::waitpid(child_, &status, 0);
        child_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    int ready_[2] = {-1, -1};
    int done_[2] = {-1, -1};
    pid_t child_ = -1;
    bool listening_ = false;
};

}  // namespace platform::testing
