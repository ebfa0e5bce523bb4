/*
 * Turns a path into its device number with stat, which follows symbolic links, and looks up that
 * device's UUID.
 */
#include "platform/volumes/VolumeOfPath.h"

#include <sys/stat.h>

#include "platform/volumes/VolumeFacts.h"

namespace platform {

std::optional<std::string> volumeUUIDOfPath(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return volumeUUID(info.st_dev);
}

}  // namespace platform
