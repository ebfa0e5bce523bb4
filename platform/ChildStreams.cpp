/*
 * Carries a child's output on both ends: a write loop that goes on after partial writes until the
 * bytes are used up, and a memory file that owns its descriptor and is read back by offset.
 */
#include "platform/ChildStreams.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

bool writeWhole(int descriptor, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

bool writeStandardOutput(std::string_view bytes) {
    return writeWhole(STDOUT_FILENO, bytes);
}

bool writeStandardError(std::string_view bytes) {
    return writeWhole(STDERR_FILENO, bytes);
}

ScratchFile::ScratchFile() : descriptor_(::memfd_create("child stream", MFD_CLOEXEC)) {}

ScratchFile::~ScratchFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::string ScratchFile::read(std::size_t limit) const {
    std::string text;
    if (descriptor_ < 0) return text;
    char buffer[65536];
    while (text.size() < limit) {
        // Reading at an explicit offset leaves the file position alone, which a child's inherited
        // descriptor shares and writes at. A limit of 100000 takes 65536 bytes, then at most
        // 34464.
        const auto count =
            ::pread(descriptor_, buffer, std::min(sizeof buffer, limit - text.size()), static_cast<off_t>(text.size()));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

}  // namespace platform
