/*
 * Selects the mounts worth showing to a user from a mount table and gives them a name and a
 * removable flag. The filter and the list builder work on a table passed in, with label and
 * removable lookups as callbacks, so they can run without touching the system; mountedVolumes
 * supplies the live table and the real lookups. The watch functions are separate: they open the
 * mount table file and drain it after a change.
 */
#include "platform/volumes/MountedVolumes.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <set>

#include "support/Paths.h"

namespace platform {

namespace {

// Compares whole components, so "/devices" is not under "/dev". The folder must not be "/" or end
// in a slash, since the slash is expected right after it.
bool isUnder(std::string_view path, std::string_view folder) {
    return path == folder || (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

// The mount of "/" (the last one, when several are stacked there).
const MountEntry* rootMount(const std::vector<MountEntry>& table) {
    const MountEntry* root = nullptr;
    for (const auto& entry : table)
        if (entry.mountPoint == "/") root = &entry;
    return root;
}

}  // namespace

bool isShownVolume(const MountEntry& entry, const std::vector<MountEntry>& table) {
    if (!entry.source.starts_with("/dev/")) return false;
    if (entry.mountPoint == "/") return false;
    // Comparing device numbers also hides further mounts of the root device: with 8:2 at "/", an
    // 8:2 entry at "/home" is left out. Without a root entry this test is skipped.
    if (const MountEntry* root = rootMount(table); root && root->major == entry.major && root->minor == entry.minor)
        return false;
    for (std::string_view hidden : {"/proc", "/sys", "/dev", "/boot", "/snap"})
        if (isUnder(entry.mountPoint, hidden)) return false;
    if (isUnder(entry.mountPoint, "/run") && !isUnder(entry.mountPoint, "/run/media")) return false;
    return true;
}

std::vector<MountedVolume> shownVolumes(const std::vector<MountEntry>& table,
                                        const std::function<std::optional<std::string>(const MountEntry&)>& label,
                                        const std::function<bool(const MountEntry&)>& removable) {
    std::vector<MountedVolume> volumes;
    std::set<std::string> seen;
    for (const auto& entry : table) {
        // The filter runs first, so a hidden entry does not claim its mount point in the set, and
        // a later shown entry at the same place still gets through.
        if (!isShownVolume(entry, table) || !seen.insert(entry.mountPoint).second) continue;
        // Either callback may be empty: the name then comes from the mount point, and the volume
        // counts as not removable.
        auto name = label ? label(entry) : std::nullopt;
        volumes.push_back({entry.mountPoint, name ? std::move(*name) : support::lastPathComponent(entry.mountPoint),
                           removable ? removable(entry) : false});
    }
    return volumes;
}

std::vector<MountedVolume> mountedVolumes() {
    auto table = readMountTable();
    if (!table) return {};
    return shownVolumes(*table, mountLabel,
                        [](const MountEntry& entry) { return isRemovableDevice(entry.major, entry.minor); });
}

UniqueFd openMountTableWatch(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.valid()) acknowledgeMountTableChange(fd.get());
    return fd;
}

void acknowledgeMountTableChange(int fd) {
    // Reading starts from the beginning because an earlier call left the offset at the end. The
    // content is discarded; a caller that wants the new table reads it separately.
    if (::lseek(fd, 0, SEEK_SET) < 0) return;
    std::array<char, 4096> buffer{};
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
}

}  // namespace platform
