#pragma once
// The (device, inode) pair taken from an item just before it is moved, by which it is recognised
// again inside a Trash folder (put back, recovery of interrupted runs).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "support/Json.h"

namespace DezozOvi {

struct FileIdentity {
    /// The device in the kernel's 32-bit encoding (platform::deviceNumber32), as stored formats hold it.
    std::int32_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;

    /// The identity of what stands at the path, not following a final symbolic link (a link's
    /// identity is its own); none when the path cannot be examined for any reason.
    static std::optional<FileIdentity> ofPath(const std::string& path);
    /// The identity from a status of the item (st_dev, st_ino).
    static FileIdentity ofStatus(std::uint64_t device, std::uint64_t inode);
};

/// JSON: {"device": number, "inode": number}.
void to_json(support::json::Json& json, const FileIdentity& identity);
void from_json(const support::json::Json& json, FileIdentity& identity);

}  // namespace DezozOvi

template <>
struct std::hash<DezozOvi::FileIdentity> {
    size_t operator()(const DezozOvi::FileIdentity& identity) const noexcept {
        size_t seed = std::hash<std::int32_t>{}(identity.device);
        seed ^= std::hash<std::uint64_t>{}(identity.inode) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};
