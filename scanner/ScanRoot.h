#pragma once
// The root of a scan or a walk, resolved and opened once: a handle on the folder that followed no
// symbolic link, and every fact the scan needs of it (device, modification time, the volume's
// facts and identifier) read from that handle, never by name again.

#include <cstdint>
#include <string>

#include "node-model/ScanInfo.h"
#include "platform/UniqueFd.h"
#include "scanner/ScanOptions.h"
#include "support/Result.h"

namespace scanner {

struct ScanRoot {
    std::string path;               ///< resolved: no symbolic link, "." or ".."
    platform::UniqueFd descriptor;  ///< a handle (not open for reading): open "." relative to it to list it
    node_model::VolumeIdentity volume;
    std::uint64_t inodesInUse = 0;     ///< files and folders on the volume; 0 when it does not say
    std::int64_t modifiedSeconds = 0;  ///< the folder's own modification time

    /// Resolves `path` (realpath) and takes a handle on the folder without following any link.
    /// Fails with `cannotOpen` (the path as given when it cannot be resolved, else the resolved
    /// one) or `notADirectory` (the resolved path).
    static support::Result<ScanRoot, ScanError> open(const std::string& path);
};

}  // namespace scanner
