#pragma once
// Small trees built on disk for the scanner's tests, and running a check as another user.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace scanner::testing {

class TempTree {
public:
    TempTree() {
        std::string templ = "/tmp/pardle-scan-test.XXXXXX";
        std::vector<char> buffer(templ.begin(), templ.end());
        buffer.push_back('\0');
        root_ = ::mkdtemp(buffer.data());
        ::chmod(root_.c_str(), 0755);  // other users may look inside
    }
    ~TempTree() {
        std::error_code ec;
        // Folders made unreadable by a test are opened again first.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 root_, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
        }
        std::filesystem::remove_all(root_, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return relative.empty() ? root_ : root_ + "/" + relative; }

    void folder(const std::string& relative, mode_t mode = 0755) const { ::mkdir(path(relative).c_str(), mode); }
    /// A file of `size` bytes written in full.
    void file(const std::string& relative, std::size_t size = 0) const {
        int fd = ::open(path(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string bytes(size, 'x');
        if (size) (void)::write(fd, bytes.data(), size);
        ::close(fd);
    }
    /// A file `length` bytes long with only its last 4096 bytes written.
    void sparseFile(const std::string& relative, off_t length) const {
        int fd = ::open(path(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string bytes(4096, 'y');
        (void)::pwrite(fd, bytes.data(), bytes.size(), length - 4096);
        ::close(fd);
    }
    void hardLink(const std::string& target, const std::string& relative) const {
        ::link(path(target).c_str(), path(relative).c_str());
    }
    void symlink(const std::string& target, const std::string& relative) const {
        ::symlink(target.c_str(), path(relative).c_str());
    }

private:
    std::string root_;
};

/// Runs the check in a forked child as the user nobody (65534); the child's exit status, or -1.
inline int runAsNobody(const std::function<int()>& check) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
        ::_exit(check());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace scanner::testing
