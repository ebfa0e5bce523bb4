#pragma once
// Small trees built on disk for the scanner's tests, and running a check as another user.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace scanner::testing {

/// The shared temporary folder, open to other users (a check may run as nobody), with paths relative
/// to it ("" is the folder itself) and helpers for the entries the scanner's tests build.
class TempTree : public support::testing::TempFolder {
public:
    TempTree() : TempFolder("pardle-scan-test") { ::chmod(root().c_str(), 0755); }

    const std::string& root() const { return TempFolder::path(); }
    std::string path(const std::string& relative) const { return relative.empty() ? root() : root() + "/" + relative; }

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
};

/// Runs the check in a forked child as the user nobody; the child's exit status.
using support::testing::exitCodeAsNobody;

}  // namespace scanner::testing
