/*
 * Turns a failed system call into a value that outlives errno and words it for the user later.
 * fromErrno has to run before another call can change errno; description then picks a sentence by
 * operation name and ends it with errnoText.
 */
#include "platform/SystemError.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace platform {

std::string errnoText(int code) {
    const char* text = ::strerrordesc_np(code);
    return text ? std::string(text) : fmt::format("error {}", code);
}

namespace {

// What the user reads for the calls whose failure means more than the call itself.
struct Phrase {
    std::string_view operation;
    std::string_view sentence;  // {0}: the path
};
// An operation found here loses its own name in the message: "superblock" on "/dev/x" with EACCES
// reads "The file system on /dev/x could not be identified: Permission denied." A sentence without
// {0} ignores the path.
constexpr Phrase phrases[] = {
    {"statvfs", "The volume of {0} could not be read"},
    {"mount table", "The mount table could not be read"},
    {"superblock", "The file system on {0} could not be identified"},
};

}  // namespace

std::string SystemError::description() const {
    for (const auto& phrase : phrases) {
        if (phrase.operation == operation)
            return fmt::format("{}: {}.", fmt::format(fmt::runtime(phrase.sentence), path), errnoText(code));
    }
    if (path.empty()) return fmt::format("{} failed: {}.", operation, errnoText(code));
    return fmt::format("{} {} failed: {}.", operation, path, errnoText(code));
}

SystemError SystemError::fromErrno(std::string operation, std::string path) {
    const int code = errno;
    return SystemError{std::move(operation), std::move(path), code};
}

bool SystemError::isMissing() const noexcept {
    return code == ENOENT || code == ENOTDIR;
}

bool SystemError::isPermissionDenied() const noexcept {
    return code == EPERM || code == EACCES;
}

bool SystemError::alreadyExists() const noexcept {
    return code == EEXIST;
}

}  // namespace platform
