#pragma once
// What is taken from an item just before it is moved, by which it is recognised again inside a
// Trash folder (put back, recovery of interrupted runs): its device and inode and, where known, its
// kind and its birth time, so that a later object that reuses the inode is not taken for it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/restore/RestoreCalls.h"
#include "support/Fields.h"
#include "support/Json.h"

namespace cleanup {

/// What sort of file-system object an item is, one case per type of object.
/// Strings: "file", "directory", "symlink", "fifo", "socket", "characterDevice", "blockDevice".
enum class FileKind { file, directory, symlink, fifo, socket, characterDevice, blockDevice };
std::string_view toString(FileKind kind) noexcept;
std::optional<FileKind> fileKindFromString(std::string_view text) noexcept;
/// The kind of the S_IFMT bits of a mode; none for bits that name no type.
std::optional<FileKind> fileKindOfType(mode_t type) noexcept;

struct FileIdentity {
    /// The device in the kernel's 32-bit encoding (platform::deviceNumber32), as stored formats hold it.
    std::int32_t device = 0;
    std::uint64_t inode = 0;
    /// The item's kind; absent in identities recorded before kinds were.
    std::optional<FileKind> kind;
    /// The item's birth time in whole seconds since 1970 (the fraction dropped); absent where the
    /// file system records none, and in identities recorded before birth times were.
    std::optional<std::int64_t> birthTime;

    FileIdentity() = default;
    /// From a device (already in the 32-bit encoding) and an inode, and the kind and birth time when known.
    FileIdentity(std::int32_t deviceNumber, std::uint64_t inodeNumber, std::optional<FileKind> itemKind = std::nullopt,
                 std::optional<std::int64_t> birth = std::nullopt)
        : device(deviceNumber), inode(inodeNumber), kind(itemKind), birthTime(birth) {}

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;

    /// The device and inode alone: what names the object's slot on its file system, whoever holds it.
    FileIdentity deviceAndInode() const { return FileIdentity{device, inode}; }

    /// The identity of what stands at the path, not following a final symbolic link (a link's
    /// identity is its own); none when the path cannot be examined for any reason.
    static std::optional<FileIdentity> ofPath(const std::string& path);
    /// The identity of the entry `name` inside the open folder, not following a final link; none
    /// when it cannot be examined.
    static std::optional<FileIdentity> ofEntry(int folder, const std::string& name);
    /// The identity from the status of the item: device, inode, kind and birth time.
    static FileIdentity ofStamp(const platform::ObjectStamp& stamp);
    /// The identity from a device and an inode alone (st_dev, st_ino).
    static FileIdentity ofStatus(std::uint64_t device, std::uint64_t inode);
};

void to_json(support::json::Json& json, FileKind kind);
void from_json(const support::json::Json& json, FileKind& kind);

}  // namespace cleanup

/// JSON: {"device": number, "inode": number} and, when known, "kind" (its string) and "birthTime"
/// (an integer number of seconds since 1970). Absent fields are left out; unknown keys are ignored.
PARDLE_FIELDS(cleanup::FileIdentity, device, inode, kind, birthTime);
