#pragma once
// The mount table and what each file-system type is: read through libmount from the process's own
// table (/proc/self/mountinfo), and the locality of a mount (on this machine, reached over the
// network, or a pseudo file system with no storage of its own) from its type and source.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SystemError.h"
#include "support/Result.h"

namespace platform {

struct MountEntry {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::string root;            ///< the mounted folder within its file system
    std::string mountPoint;      ///< where it is mounted (escapes decoded)
    std::string fileSystemType;  ///< "ext4", "tmpfs", "fuse.sshfs", ...
    std::string source;          ///< "/dev/vda", "tmpfs", "host:/export", ...

    friend bool operator==(const MountEntry&, const MountEntry&) = default;
};

/// The entries of a mountinfo text, in order; lines that do not have its shape are skipped.
/// Octal escapes ("\040" for a space) are decoded.
std::vector<MountEntry> parseMountInfo(std::string_view text);
/// The process's mount table.
support::Result<std::vector<MountEntry>, SystemError> readMountTable();
/// The mount that holds an absolute, resolved path on the device major:minor: the entry of that
/// device with the longest mount point that is the path or a folder above it (the last such entry
/// when several are stacked on one place).
std::optional<MountEntry> mountHolding(const std::vector<MountEntry>& table, std::string_view resolvedPath,
                                       std::uint32_t major, std::uint32_t minor);
/// The mount that holds a resolved path whose device number is `device`: as above, else (a
/// file system whose folders report their own device numbers, as Btrfs subvolumes do) the entry
/// with the longest mount point above the path.
std::optional<MountEntry> mountHoldingPath(const std::vector<MountEntry>& table, std::string_view resolvedPath,
                                           std::uint32_t major, std::uint32_t minor);

enum class Locality {
    local,    ///< storage of this machine, including disks behind FUSE (fuseblk) and local FUSE overlays
    network,  ///< reached over the network: NFS, SMB, SSHFS, rclone, 9p, Ceph, AFS, WebDAV, ...
    pseudo,   ///< no storage of its own: proc, sysfs, tmpfs, cgroup, overlay, autofs, ...
};

/// "local", "network", "pseudo".
std::string_view toString(Locality locality);

/// The locality of a mount of the file-system type `type` from `source`. Unknown types count as
/// local.
Locality localityOf(std::string_view type, std::string_view source);
inline Locality localityOf(const MountEntry& entry) {
    return localityOf(entry.fileSystemType, entry.source);
}

/// The mount points of the local volumes of a mount table, in its order, each once; pseudo and
/// network file systems and read-only images (squashfs, iso9660, erofs) are left out.
std::vector<std::string> localVolumeMountPoints(const std::vector<MountEntry>& table);

/// The mount points of the volumes that can hold a Trash folder, in the table's order, each once:
/// the local volumes as above and the memory-backed ones (tmpfs, ramfs), where a move into the
/// Trash works the same.
std::vector<std::string> trashVolumeMountPoints(const std::vector<MountEntry>& table);

}  // namespace platform
