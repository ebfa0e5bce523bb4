/*
 * Reads an item's device and inode numbers and carries them to and from JSON; ofPath goes through
 * ofStatus, so both encode the device alike and their results can be compared.
 */
#include "cleanup/FileIdentity.h"

#include <sys/stat.h>

#include "platform/files/FileSystem.h"

namespace DezozOvi {

FileIdentity FileIdentity::ofStatus(std::uint64_t device, std::uint64_t inode) {
    return FileIdentity{platform::deviceNumber32(static_cast<dev_t>(device)), inode};
}

std::optional<FileIdentity> FileIdentity::ofPath(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return ofStatus(status.st_dev, status.st_ino);
}

void to_json(support::json::Json& json, const FileIdentity& identity) {
    // Starting from a fresh object drops whatever the caller's value held before.
    json = support::json::Json::object();
    json["device"] = identity.device;
    json["inode"] = identity.inode;
}

void from_json(const support::json::Json& json, FileIdentity& identity) {
    identity.device = support::json::field<std::int32_t>(json, "device");
    identity.inode = support::json::field<std::uint64_t>(json, "inode");
}

}  // namespace DezozOvi
