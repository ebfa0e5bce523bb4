/*
 * Reads a /proc tree through one descriptor held on its folder. open makes that descriptor and the
 * instance methods work through it, so the stored path serves only for error messages. processIds
 * lists the pids; read opens a file for a single reading, while openFile hands out a descriptor
 * that readAgain can take as often as wanted. A process may end between any two of these calls, so
 * a failure for a pid just listed is ordinary. The free functions at the end ask the system for
 * units and limits and fall back to fixed values.
 */
#include "platform/processes/ProcessFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>

namespace platform {

namespace {

// The name of a process's file below the folder: "<pid>/<name>".
std::string entryName(std::int32_t pid, std::string_view name) {
    std::string path = std::to_string(pid);
    path += '/';
    path += name;
    return path;
}

}  // namespace

support::Result<ProcessFolders, SystemError> ProcessFolders::open(std::string_view root) {
    // Trailing slashes go before "/proc" is added: "/" becomes "" and opens "/proc", "/tmp/x/"
    // opens "/tmp/x/proc".
    std::string path(root);
    while (!path.empty() && path.back() == '/') path.pop_back();
    path += "/proc";
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return support::unexpected(SystemError::fromErrno("open", path));
    return ProcessFolders(UniqueFd(fd), std::move(path));
}

support::Result<std::vector<std::int32_t>, SystemError> ProcessFolders::processIds() const {
    std::vector<std::int32_t> ids;
    // The folder's entries from its start: getdents64 on the descriptor kept open, rewound each time.
    if (::lseek(folder_.get(), 0, SEEK_SET) < 0) return support::unexpected(SystemError::fromErrno("lseek", path_));
    // The kernel packs records of varying length in here, each with 64-bit fields, hence the
    // alignment.
    alignas(8) char buffer[32768];
    for (;;) {
        const long count = ::syscall(SYS_getdents64, folder_.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return support::unexpected(SystemError::fromErrno("getdents64", path_));
        }
        if (count == 0) break;
        // count is in bytes, not entries. d_reclen leads to the next record and is added before
        // any continue, or a skipped entry would be looked at forever.
        for (long offset = 0; offset < count;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
            offset += entry->d_reclen;
            const std::string_view name(entry->d_name);
            // The first character rules out "self", "0" and "07"; the parse below rules out "12x",
            // which it doesn't read to the end, and numbers too large for 32 bits.
            if (name.empty() || name.front() < '1' || name.front() > '9') continue;
            std::int32_t pid = 0;
            const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
            if (error == std::errc() && end == name.data() + name.size() && pid > 0) ids.push_back(pid);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

support::Result<std::string_view, SystemError> ProcessFolders::read(std::int32_t pid, std::string_view name,
                                                                    std::span<char> buffer) const {
    const std::string relative = entryName(pid, name);
    // O_NOFOLLOW makes the open fail when the file itself is a link; the target of a link is asked
    // for with link.
    const int fd = ::openat(folder_.get(), relative.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return support::unexpected(SystemError::fromErrno("open", path_ + "/" + relative));
    UniqueFd file(fd);
    std::size_t filled = 0;
    // A read may return less than asked, so this goes on until the end of the file or a full
    // buffer. A file that exactly fills the buffer looks the same as one cut to fit. The view
    // returned points into the caller's buffer.
    while (filled < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return support::unexpected(SystemError::fromErrno("read", path_ + "/" + relative));
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return std::string_view(buffer.data(), filled);
}

support::Result<UniqueFd, SystemError> ProcessFolders::openFile(std::int32_t pid, std::string_view name) const {
    const std::string relative = entryName(pid, name);
    const int fd = ::openat(folder_.get(), relative.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return support::unexpected(SystemError::fromErrno("open", path_ + "/" + relative));
    return UniqueFd(fd);
}

support::Result<std::string_view, SystemError> ProcessFolders::readAgain(int descriptor, std::span<char> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        // pread takes its own offset, 0 at the start of each call, so the descriptor's position is
        // neither used nor moved and no rewind is needed.
        const ssize_t got =
            ::pread(descriptor, buffer.data() + filled, buffer.size() - filled, static_cast<off_t>(filled));
        if (got < 0) {
            if (errno == EINTR) continue;
            return support::unexpected(SystemError::fromErrno("read"));
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return std::string_view(buffer.data(), filled);
}

support::Result<std::string, SystemError> ProcessFolders::link(std::int32_t pid, std::string_view name) const {
    const std::string relative = entryName(pid, name);
    std::string target(4096, '\0');
    const ssize_t length = ::readlinkat(folder_.get(), relative.c_str(), target.data(), target.size());
    if (length < 0) return support::unexpected(SystemError::fromErrno("readlink", path_ + "/" + relative));
    // readlinkat writes no terminating null; its return value alone tells where the target ends.
    target.resize(static_cast<std::size_t>(length));
    return target;
}

std::int64_t processClockTicksPerSecond() noexcept {
    // Asked once, on the first call, then kept; 100 is used when sysconf gives no positive answer.
    static const std::int64_t ticks = [] {
        const long value = ::sysconf(_SC_CLK_TCK);
        return value > 0 ? static_cast<std::int64_t>(value) : std::int64_t{100};
    }();
    return ticks;
}

std::uint64_t memoryPageSize() noexcept {
    static const std::uint64_t size = [] {
        const long value = ::sysconf(_SC_PAGESIZE);
        return value > 0 ? static_cast<std::uint64_t>(value) : std::uint64_t{4096};
    }();
    return size;
}

std::size_t openFileLimit() noexcept {
    rlimit limit{};
    // An unlimited or unreadable limit gives 1024, so callers get a finite number they can divide
    // up.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1024;
    return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace platform
