/*
 * Reads a volume's facts through an open descriptor, so only the mount lookup uses the path. The
 * two descriptor calls must succeed; an unreadable mount table just leaves the defaults.
 */
#include "platform/volumes/VolumeOfFolder.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include "platform/volumes/MountTable.h"

namespace platform {

support::Result<VolumeFacts, SystemError> volumeFactsOf(int folder, const std::string& resolvedPath) {
    struct statvfs capacity {};
    if (::fstatvfs(folder, &capacity) != 0)
        return support::unexpected(SystemError::fromErrno("fstatvfs", resolvedPath));
    struct stat status {};
    if (::fstat(folder, &status) != 0) return support::unexpected(SystemError::fromErrno("fstat", resolvedPath));
    VolumeFacts facts;
    // The counts are unsigned, so a reading with more free than total would wrap; it leaves 0, as
    // equal counts do.
    if (capacity.f_files > capacity.f_ffree) facts.inodesInUse = capacity.f_files - capacity.f_ffree;
    facts.fileSystemType = "unknown";
    if (auto table = readMountTable()) {
        if (auto mount = mountHoldingPath(*table, resolvedPath, ::major(status.st_dev), ::minor(status.st_dev))) {
            facts.fileSystemType = mount->fileSystemType;
            facts.locality = localityOf(*mount);
        }
    }
    return facts;
}

}  // namespace platform
