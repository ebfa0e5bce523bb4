#include "cleanup/values/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>

#include "platform/files/DeviceNumbers.h"
#include "support/EnumStrings.h"

namespace cleanup {

namespace {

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
    switch (type & S_IFMT) {
        case S_IFREG:
            return FileKind::file;
        case S_IFDIR:
            return FileKind::directory;
        case S_IFLNK:
            return FileKind::symlink;
        case S_IFIFO:
            return FileKind::fifo;
        case S_IFSOCK:
            return FileKind::socket;
        case S_IFCHR:
            return FileKind::characterDevice;
        case S_IFBLK:
            return FileKind::blockDevice;
        default:
            return std::nullopt;
    }
}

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
    return ofEntry(AT_FDCWD, path);
}

void to_json(support::json::Json& json, FileKind kind) {
    json = std::string(toString(kind));
}

void from_json(const support::json::Json& json, FileKind& kind) {
    auto value = fileKindFromString(support::json::read<std::string>(json));
    if (!value) support::json::fail("unknown file kind");
    kind = *value;
}

}  // namespace cleanup
