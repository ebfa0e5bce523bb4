#pragma once
// The volumes a file manager shows as places: the mounts of block devices other than the root file
// system, leaving out the system's own mount places; each with its name (the file-system label,
// else the mount point's last component) and whether its disk is removable. And a watch on the
// process's mount table, which the kernel marks readable as an exception each time it changes.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UniqueFd.h"
#include "platform/volumes/MountTable.h"

namespace platform {

struct MountedVolume {
    std::string mountPoint;
    std::string name;
    bool isRemovable = false;

    friend bool operator==(const MountedVolume&, const MountedVolume&) = default;
};

/// Whether the mount is one a file manager shows: a block device ("/dev/..." source), not "/"
/// nor another mount of the root file system's device, and not under /proc, /sys, /dev, /run
/// (but removable media under /run/media), /boot or /snap.
bool isShownVolume(const MountEntry& entry, const std::vector<MountEntry>& table);

/// The shown volumes of a table, in its order, each mount point once; `label` gives a mount's
/// file-system label and `removable` whether its disk is removable.
std::vector<MountedVolume> shownVolumes(const std::vector<MountEntry>& table,
                                        const std::function<std::optional<std::string>(const MountEntry&)>& label,
                                        const std::function<bool(const MountEntry&)>& removable);

/// The shown volumes of the process's mount table (labels from the file systems, the removable
/// flag from /sys); empty when the table cannot be read.
std::vector<MountedVolume> mountedVolumes();

/// Whether the disk of the device major:minor is removable (its /sys/dev/block "removable", or its
/// parent disk's for a partition); false without a block device.
bool isRemovableDevice(std::uint32_t major, std::uint32_t minor);

/// The file-system label of a mount, none when it has none.
std::optional<std::string> mountLabel(const MountEntry& entry);

/// An open descriptor on the mount table file ("/proc/self/mountinfo" by default), read once, to
/// be watched for an exception (POLLPRI) condition; invalid when it cannot be opened.
UniqueFd openMountTableWatch(const std::string& path = "/proc/self/mountinfo");
/// Reads the watched file to its end again, so that the next change is reported.
void acknowledgeMountTableChange(int fd);

}  // namespace platform
