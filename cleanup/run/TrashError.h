#pragma once
// The cleanup engine's error for a failed system call: the platform's error (the call, the path it
// concerned, the errno). Movers, the journal store and the journal writer fail with it; its
// description is what the user and the journal see ("rename failed for /a/b: Permission denied").

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

#include "platform/SystemError.h"
#include "support/Hash.h"

namespace cleanup {

struct TrashError : platform::SystemError {
    /// `operation`: "open", "rename", "trashItem", "write", "fsync", "flock", "mkdir", ...
    static TrashError systemCall(std::string call, std::string path, int error) {
        return TrashError{{std::move(call), std::move(path), error}};
    }
    static TrashError of(platform::SystemError error) { return TrashError{std::move(error)}; }
    /// "<call> failed for <path>: <the system's message>".
    std::string description() const;

    friend bool operator==(const TrashError&, const TrashError&) = default;
};

}  // namespace cleanup

template <>
struct std::hash<cleanup::TrashError> {
    std::size_t operator()(const cleanup::TrashError& e) const noexcept {
        std::size_t seed = std::hash<std::string>{}(e.operation);
        support::hashCombine(seed, std::hash<std::string>{}(e.path));
        support::hashCombine(seed, std::hash<int>{}(e.code));
        return seed;
    }
};

namespace cleanup {
/// For test failure messages.
inline void PrintTo(const TrashError& error, std::ostream* out) {
    *out << error.description();
}
}  // namespace cleanup
