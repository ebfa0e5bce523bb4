/*
 * Opens the folder that a scan starts from and collects its facts: the path is resolved, a handle
 * is taken, and the folder's status and volume facts are asked of that handle. The first failure
 * ends the work with an error, and the partly filled root is dropped together with any handle it
 * holds.
 */
#include "scanner/ScanRoot.h"

#include <cerrno>

#include "platform/files/DeviceNumbers.h"
#include "platform/files/PathCalls.h"
#include "platform/fsops/FileOps.h"
#include "platform/volumes/VolumeOfFolder.h"

namespace scanner {

support::Result<ScanRoot, ScanError> ScanRoot::open(const std::string& path) {
    auto resolved = platform::resolvedPath(path);
    if (!resolved) return support::unexpected(ScanError::cannotOpen(std::move(resolved).error()));
    ScanRoot root;
    root.path = std::move(*resolved);
    auto handle = platform::openFolderHandle(root.path);
    if (!handle) {
        if (handle.error().code == ENOTDIR) return support::unexpected(ScanError::notADirectory(root.path));
        return support::unexpected(ScanError::cannotOpen(std::move(handle).error()));
    }
    root.descriptor = std::move(*handle);
    auto status = platform::statusOf(root.descriptor.get());
    // The status call gets only a descriptor, so the error is rebuilt with the resolved path and
    // keeps the errno.
    if (!status) return support::unexpected(ScanError::cannotOpen({"statx", root.path, status.error().code}));
    if (status->type != platform::ItemStatus::Type::directory)
        return support::unexpected(ScanError::notADirectory(root.path));
    auto facts = platform::volumeFactsOf(root.descriptor.get(), root.path);
    if (!facts) return support::unexpected(ScanError::cannotOpen(std::move(facts).error()));
    const auto device = static_cast<dev_t>(status->device);
    root.volume.deviceID = platform::deviceNumber32(device);
    root.volume.fileSystemType = facts->fileSystemType;
    root.volume.isLocal = facts->isLocal();
    root.volume.volumeUUID = platform::volumeUUID(device);
    root.inodesInUse = facts->inodesInUse;
    root.modifiedSeconds = status->modifiedSeconds;
    return root;
}

}  // namespace scanner
