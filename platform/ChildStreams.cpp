#include "platform/ChildStreams.h"

#include <unistd.h>

#include <algorithm>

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

ScratchFile::ScratchFile() : file_(std::tmpfile()) {}

ScratchFile::~ScratchFile() {
    if (file_ != nullptr) std::fclose(file_);
}

int ScratchFile::descriptor() const noexcept {
    return file_ != nullptr ? ::fileno(file_) : -1;
}

std::string ScratchFile::read(std::size_t limit) const {
    std::string text;
    if (file_ == nullptr) return text;
    std::rewind(file_);
    char buffer[65536];
    while (text.size() < limit) {
        const auto count = std::fread(buffer, 1, sizeof buffer, file_);
        if (count == 0) break;
        text.append(buffer, std::min(count, limit - text.size()));
    }
    return text;
}

}  // namespace platform
