/*
 * Finds the manifest beside the running executable, checks the opened file's status, and only then
 * reads and parses it.
 */
#include "platform/services/IdentityManifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/UniqueFd.h"

namespace platform {

std::optional<support::json::Json> readIdentityManifest(const std::string& path) {
    constexpr off_t limit = 64 * 1024;
    // The checks below use this descriptor and not the path, so the file examined is the file read
    // even if the path is replaced meanwhile.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!file.valid()) return std::nullopt;
    const int fd = file.get();
    struct stat status {};
    std::string text;
    bool trusted = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == 0 &&
                   (status.st_mode & (S_IWGRP | S_IWOTH)) == 0 && status.st_size <= limit;
    if (trusted) {
        text.resize(static_cast<std::size_t>(status.st_size));
        std::size_t done = 0;
        // read may return less than asked. If the file ends early or a read fails, the text is cut
        // to the bytes that arrived.
        while (done < text.size()) {
            ssize_t got = ::read(fd, text.data() + done, text.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        text.resize(done);
    }
    file.reset();
    if (!trusted) return std::nullopt;
    auto parsed = support::json::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return std::move(parsed).value();
}

std::optional<std::string> ownIdentityManifestPath() {
    char buffer[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminating zero and silently cuts a long path, so a result that fills the
    // buffer counts as cut.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(length)) + ".identity";
}

std::optional<support::json::Json> ownSigningInformation() {
    auto path = ownIdentityManifestPath();
    if (!path) return std::nullopt;
    return readIdentityManifest(*path);
}

}  // namespace platform
