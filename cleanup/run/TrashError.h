#pragma once
// The cleanup engine's error for a failed system call: the call, the path it concerned, the errno.
// Movers, the journal store and the journal writer fail with it; its description is what the user
// and the journal see ("rename failed for /a/b: Permission denied").

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

#include "support/Hash.h"

namespace cleanup {

struct TrashError {
    std::string call;  ///< "open", "rename", "trashItem", "write", "fsync", "flock", "mkdir", ...
    std::string path;
    int errorNumber = 0;

    static TrashError systemCall(std::string call, std::string path, int error) {
        return TrashError{std::move(call), std::move(path), error};
    }
    int errnoValue() const noexcept { return errorNumber; }
    /// "<call> failed for <path>: <strerror(errno)>".
    std::string description() const;

    friend bool operator==(const TrashError&, const TrashError&) = default;
};

}  // namespace cleanup

template <>
struct std::hash<cleanup::TrashError> {
    std::size_t operator()(const cleanup::TrashError& e) const noexcept {
        std::size_t seed = std::hash<std::string>{}(e.call);
        support::hashCombine(seed, std::hash<std::string>{}(e.path));
        support::hashCombine(seed, std::hash<int>{}(e.errorNumber));
        return seed;
    }
};

namespace cleanup {
/// For test failure messages.
inline void PrintTo(const TrashError& error, std::ostream* out) {
    *out << error.description();
}
}  // namespace cleanup
