#pragma once
// The file system that holds a path, named by its UUID: the identifier under which samples of a
// volume are kept.

#include <optional>
#include <string>

namespace platform {

/// The UUID (upper-case) of the file system that holds `path`, as `volumeUUID` finds it for the
/// path's device; none when the path cannot be looked up or the file system has none.
std::optional<std::string> volumeUUIDOfPath(const std::string& path);

}  // namespace platform
