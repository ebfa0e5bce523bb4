/*
 * Builds the identity of a file-system item in a chain: ofPath hands over to ofEntry, which
 * examines the item and passes its stamp to ofStamp, which takes device and inode from ofStatus
 * and adds kind and birth time. Only the examining step, or an empty path, yields no identity.
 */
#include "cleanup/values/FileIdentity.h"

#include <array>

#include "platform/files/DeviceNumbers.h"
#include "platform/fsops/FileOps.h"
#include "platform/restore/FileType.h"
#include "support/EnumStrings.h"

namespace cleanup {

namespace {

// Indexed by the value of FileKind, so the order must match the enumeration: symlink has value 2
// and finds the third name.
constexpr std::array<std::string_view, 7> fileKindNames{"file",   "directory",       "symlink",    "fifo",
                                                        "socket", "characterDevice", "blockDevice"};

}  // namespace

std::string_view toString(FileKind kind) noexcept {
    return fileKindNames[static_cast<std::size_t>(kind)];
}

std::optional<FileKind> fileKindFromString(std::string_view text) noexcept {
    return support::enumFromName<FileKind>(fileKindNames, text);
}

std::optional<FileKind> fileKindOfType(mode_t type) noexcept {
    auto fileType = platform::fileTypeOfMode(type);
    if (!fileType) return std::nullopt;
    switch (*fileType) {
        case platform::FileType::regular:
            return FileKind::file;
        case platform::FileType::directory:
            return FileKind::directory;
        case platform::FileType::symlink:
            return FileKind::symlink;
        case platform::FileType::fifo:
            return FileKind::fifo;
        case platform::FileType::socket:
            return FileKind::socket;
        case platform::FileType::characterDevice:
            return FileKind::characterDevice;
        case platform::FileType::blockDevice:
            return FileKind::blockDevice;
    }
    return std::nullopt;
}

// Kind and birth time stay unset, so the result is not equal to a full identity of the same item;
// compare it with that identity's deviceAndInode() instead.
FileIdentity FileIdentity::ofStatus(std::uint64_t device, std::uint64_t inode) {
    return FileIdentity{platform::deviceNumber32(static_cast<dev_t>(device)), inode};
}

FileIdentity FileIdentity::ofStamp(const platform::ObjectStamp& stamp) {
    FileIdentity identity = ofStatus(stamp.device, stamp.inode);
    identity.kind = fileKindOfType(stamp.type);
    identity.birthTime = stamp.birthSeconds;
    return identity;
}

std::optional<FileIdentity> FileIdentity::ofEntry(int folder, const std::string& name) {
    auto stamp = platform::stampAt(folder, name.c_str());
    if (!stamp) return std::nullopt;
    return ofStamp(*stamp);
}

std::optional<FileIdentity> FileIdentity::ofPath(const std::string& path) {
    if (path.empty()) return std::nullopt;
    // A relative path is resolved against the process's working folder.
    return ofEntry(platform::workingFolder, path);
}

void to_json(support::json::Json& json, FileKind kind) {
    json = std::string(toString(kind));
}

void from_json(const support::json::Json& json, FileKind& kind) {
    // A value that is no string is rejected by read, an unknown string by the check below.
    auto value = fileKindFromString(support::json::read<std::string>(json));
    if (!value) support::json::fail("unknown file kind");
    kind = *value;
}

}  // namespace cleanup
