#pragma once
// The cleanup engine's error for a failed system call: it holds the platform's error (the call, the
// path it concerned, the errno). Movers, the journal store and the journal writer fail with it; its
// description is what the user and the journal see ("rename failed for /a/b: Permission denied").

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

#include "platform/SystemError.h"
#include "support/Hash.h"

namespace cleanup {

struct TrashError {
    /// The failed call ("open", "rename", "trashItem", "write", "fsync", "flock", "mkdir", "encode",
    /// ...), the path it concerned and its errno.
    platform::SystemError system;

    static TrashError of(platform::SystemError error) { return TrashError{std::move(error)}; }
    /// The failure of `call` on `path` for the reason (the errno) of the platform's error `cause`.
    static TrashError of(std::string call, std::string path, const platform::SystemError& cause) {
        return TrashError{{std::move(call), std::move(path), cause.code}};
    }
    /// "<call> failed for <path>: <the system's message>".
    std::string description() const;

    friend bool operator==(const TrashError&, const TrashError&) = default;
};

}  // namespace cleanup

template <>
struct std::hash<cleanup::TrashError> {
    std::size_t operator()(const cleanup::TrashError& e) const noexcept {
        return support::hashValues(e.system.operation, e.system.path, e.system.code);
    }
};

namespace cleanup {
/// For test failure messages.
inline void PrintTo(const TrashError& error, std::ostream* out) {
    *out << error.description();
}
}  // namespace cleanup
