/*
 * Gathers facts about the volume behind a path or device number: capacity, type, locality, label,
 * UUID and whether its disk is removable. Path queries resolve the path, find its mount in a
 * freshly read table and derive the rest from that entry. Device queries read the superblock
 * through libblkid and can also ask the mounted file system through an open descriptor on its
 * root. An unreadable mount table is treated as empty, so mount-dependent values fall back to
 * defaults while capacity errors are returned to the caller.
 */
#include "platform/volumes/VolumeFacts.h"

#include <blkid/blkid.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>

#include "platform/UniqueFd.h"
#include "platform/files/DeviceNumbers.h"
#include "platform/volumes/MountedVolumes.h"
#include "support/Paths.h"

namespace platform {

namespace {

// The file-system UUID request of newer kernels; the headers of this system may predate it.
struct FileSystemUUID {
    // _IOR encodes the size of this struct, 17 bytes, into the request number, so adding or
    // widening a field would change the request itself.
    std::uint8_t length;
    std::uint8_t uuid[16];
};
#ifndef FS_IOC_GETFSUUID
#define FS_IOC_GETFSUUID _IOR(0x15, 0, FileSystemUUID)
#endif

struct ProbeDeleter {
    void operator()(blkid_struct_probe* probe) const { blkid_free_probe(probe); }
};
// For strings that C functions allocate with malloc, here from realpath and
// blkid_devno_to_devname; delete must not be used on them.
struct MallocDeleter {
    void operator()(char* text) const { std::free(text); }
};

std::string upperCased(std::string text) {
    // toupper is undefined for negative values other than EOF, so bytes above 127 go through
    // unsigned char first.
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Saturates instead of wrapping. With a unit of 4096, a count of 2^40 gives 2^52, while 2^51 gives
// 2^63, which fits the unsigned product but not the signed result and becomes the int64 maximum. A
// count of 2^52 already overflows the multiplication and gives the same maximum.
std::int64_t byteProduct(std::uint64_t count, std::uint64_t unit) {
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(count, unit, &product) ||
        product > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(product);
}

// None means the file could not be opened; an empty file gives an empty string. The newline is
// stripped, which lets callers compare with "1" directly.
std::optional<std::string> readFirstLine(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::string line;
    std::getline(in, line);
    return line;
}

// Whether the block device is removable, from /sys; a partition asks its disk. None without a
// block device (a virtual file system).
std::optional<bool> isRemovable(std::uint32_t major, std::uint32_t minor) {
    if (major == 0) return std::nullopt;
    const std::string base = fmt::format("/sys/dev/block/{}:{}", major, minor);
    if (auto value = readFirstLine(base + "/removable")) return *value == "1";
    // The /sys/dev/block entry is a symbolic link to the device's directory, and ".." is resolved
    // after following it. For a partition such as sda1 that leads to the directory of sda, which
    // has the "removable" file the partition lacks.
    if (auto value = readFirstLine(base + "/../removable")) return *value == "1";
    return std::nullopt;
}

// Reads exactly 16 bytes and writes upper-case hex in groups of 8-4-4-4-12 digits, the same letter
// case readSuperblock gives its UUIDs, so both sources compare equal as text.
std::string formatUUID(const std::uint8_t* bytes) {
    return fmt::format(
        "{:02X}{:02X}{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}",
        bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
        bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
}

std::vector<MountEntry> mountTableOrEmpty() {
    auto table = readMountTable();
    return table ? std::move(*table) : std::vector<MountEntry>{};
}

// The mount that holds `path` (any path; resolved here), with the path's device number.
std::optional<MountEntry> mountOf(const std::string& path, const std::vector<MountEntry>& table, dev_t* device) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    // The out parameter may be null. It is filled before the path is resolved, so it can be set
    // even when the result is none.
    if (device) *device = info.st_dev;
    // The table lookup compares text, so symbolic links and ".." have to be gone from the path
    // first.
    std::unique_ptr<char, MallocDeleter> resolved(::realpath(path.c_str(), nullptr));
    if (!resolved) return std::nullopt;
    return mountHoldingPath(table, resolved.get(), ::major(info.st_dev), ::minor(info.st_dev));
}

// Opens the root of a mount of the device (a folder whose device is that device).
UniqueFd openMountOf(dev_t device) {
    // The table's number alone is not enough: another mount may cover the mount point, and opening
    // it would then reach a different file system. The fstat check rejects such a folder and the
    // search goes on with the next mount of the device. The caller owns the returned descriptor,
    // which is invalid when no mount qualifies.
    for (const auto& entry : mountTableOrEmpty()) {
        if (makedev(entry.major, entry.minor) != device) continue;
        UniqueFd fd(::open(entry.mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
        if (!fd.valid()) continue;
        struct stat info {};
        if (::fstat(fd.get(), &info) == 0 && info.st_dev == device) return fd;
    }
    return UniqueFd();
}

// The block device of a device number: "/dev/sda1"; none for a file system without one.
std::optional<std::string> deviceNode(dev_t device) {
    if (::major(device) == 0) return std::nullopt;
    std::unique_ptr<char, MallocDeleter> name(blkid_devno_to_devname(device));
    if (!name) return std::nullopt;
    return std::string(name.get());
}

// None covers three cases alike: no device node, a superblock that cannot be read, and one without
// a UUID. Callers then try the mounted file system.
std::optional<std::string> superblockUUID(dev_t device) {
    auto node = deviceNode(device);
    if (!node) return std::nullopt;
    auto superblock = readSuperblock(*node);
    if (!superblock) return std::nullopt;
    return superblock->uuid;
}

std::optional<std::string> mountedUUID(int root) {
    FileSystemUUID uuid{};
    uuid.length = 16;
    if (::ioctl(root, FS_IOC_GETFSUUID, &uuid) != 0 || uuid.length != 16) return std::nullopt;
    // Sixteen zero bytes count as no UUID; otherwise unrelated volumes without one would share an
    // identifier.
    bool zero = true;
    for (auto byte : uuid.uuid) zero = zero && byte == 0;
    if (zero) return std::nullopt;
    return formatUUID(uuid.uuid);
}

// The superblock is tried first for sources under /dev/. When the device cannot be read or has no
// label, the mounted file system is asked through its root folder, which does not need access to
// the device node.
std::optional<std::string> labelOf(const MountEntry& mount) {
    if (mount.source.starts_with("/dev/")) {
        if (auto superblock = readSuperblock(mount.source); superblock && superblock->label) return superblock->label;
    }
    UniqueFd root(::open(mount.mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The extra zeroed byte keeps the text terminated even when a label fills all FSLABEL_MAX
    // bytes.
    std::array<char, FSLABEL_MAX + 1> label{};
    if (root.valid() && ::ioctl(root.get(), FS_IOC_GETFSLABEL, label.data()) == 0 && label[0] != '\0')
        return std::string(label.data());
    return std::nullopt;
}

}  // namespace

bool isRemovableDevice(std::uint32_t major, std::uint32_t minor) {
    return isRemovable(major, minor).value_or(false);
}

std::optional<std::string> mountLabel(const MountEntry& entry) {
    return labelOf(entry);
}

support::Result<VolumeFacts, SystemError> volumeFacts(const std::string& path) {
    struct statvfs capacity {};
    if (::statvfs(path.c_str(), &capacity) != 0) return support::unexpected(SystemError::fromErrno("statvfs", path));
    VolumeFacts facts;
    // The counts are unsigned, so the comparison prevents a wrap when free exceeds total. With
    // 1000 inodes and 400 free the result is 600; a file system that reports 0 for both leaves the
    // field at its default.
    if (capacity.f_files > capacity.f_ffree) facts.inodesInUse = capacity.f_files - capacity.f_ffree;
    const auto table = mountTableOrEmpty();
    if (auto mount = mountOf(path, table, nullptr)) {
        facts.fileSystemType = mount->fileSystemType;
        facts.locality = localityOf(*mount);
    } else {
        facts.fileSystemType = "unknown";
    }
    return facts;
}

support::Result<CapacityReading, SystemError> readCapacity(const std::string& path) {
    struct statvfs capacity {};
    if (::statvfs(path.c_str(), &capacity) != 0) return support::unexpected(SystemError::fromErrno("statvfs", path));
    // statvfs counts blocks in units of f_frsize, not f_bsize, so the fragment size has to travel
    // with the counts.
    return CapacityReading{capacity.f_blocks, capacity.f_bfree, capacity.f_bavail, capacity.f_frsize};
}

// Used space is derived from the free blocks, not the available ones, so blocks reserved for
// privileged users count as neither used nor available. With 1000 blocks of 4096 bytes, 100 free
// and 50 available, total is 4096000, used 3686400 and available 204800; the missing 204800 bytes
// are the 50 reserved blocks.
Capacities capacitiesOf(const CapacityReading& reading) {
    Capacities out;
    out.total = byteProduct(reading.blocks, reading.fragmentSize);
    out.available = byteProduct(reading.blocksAvailable, reading.fragmentSize);
    const std::uint64_t usedBlocks = reading.blocks > reading.blocksFree ? reading.blocks - reading.blocksFree : 0;
    out.used = byteProduct(usedBlocks, reading.fragmentSize);
    return out;
}

support::Result<VolumeResourceValues, SystemError> volumeResourceValues(const std::string& path,
                                                                        const CapacityReader& reader) {
    // A given reader replaces just the capacity numbers. The stat, mount and label lookups below
    // still use the real path, so it has to exist even then.
    auto reading = reader ? reader(path) : readCapacity(path);
    if (!reading) return support::unexpected(std::move(reading).error());
    const Capacities capacities = capacitiesOf(*reading);
    VolumeResourceValues values;
    values.totalCapacity = capacities.total;
    values.availableCapacity = capacities.available;
    values.usedCapacity = capacities.used;
    values.availableForImportantUsage = values.availableCapacity;

    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return support::unexpected(SystemError::fromErrno("statvfs", path));
    const dev_t device = info.st_dev;
    const auto table = mountTableOrEmpty();
    const auto mount = mountOf(path, table, nullptr);
    // Without a label the last component of the mount point serves as the name; without a mount
    // the name keeps its default.
    if (mount) values.volumeName = labelOf(*mount).value_or(support::lastPathComponent(mount->mountPoint));
    const auto removable = isRemovable(::major(device), ::minor(device));
    // Internal means known not to be removable. When /sys gives no answer, as for a device with
    // major number 0, the volume is reported as not internal.
    values.isInternal = removable ? !*removable : false;
    return values;
}

std::string fileSystemTypeName(const std::string& path) {
    const auto table = mountTableOrEmpty();
    auto mount = mountOf(path, table, nullptr);
    return mount ? mount->fileSystemType : "unknown";
}

support::Result<Superblock, SystemError> readSuperblock(const std::string& device) {
    std::unique_ptr<blkid_struct_probe, ProbeDeleter> probe(blkid_new_probe_from_filename(device.c_str()));
    // The probe may fail without setting errno, and an error code of 0 would read as success,
    // hence EIO.
    if (!probe) return support::unexpected(SystemError{"superblock", device, errno != 0 ? errno : EIO});
    blkid_probe_enable_superblocks(probe.get(), 1);
    // The probe gathers the values requested here, so these flags must be set before it runs and
    // must cover each name looked up below.
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_TYPE | BLKID_SUBLKS_UUID | BLKID_SUBLKS_LABEL);
    const int rc = blkid_do_safeprobe(probe.get());
    // Negative covers both read errors and an ambiguous result, where several signatures match; a
    // positive result means no known signature and yields an empty Superblock, not an error.
    if (rc < 0) return support::unexpected(SystemError{"superblock", device, EIO});
    Superblock superblock;
    if (rc != 0) return superblock;  // nothing recognised
    // The data belongs to the probe and goes away with it, so it is copied out. An empty value is
    // treated like a missing one.
    const auto value = [&](const char* name) -> std::optional<std::string> {
        const char* data = nullptr;
        std::size_t length = 0;
        if (blkid_probe_lookup_value(probe.get(), name, &data, &length) != 0 || data == nullptr || data[0] == '\0')
            return std::nullopt;
        return std::string(data);
    };
    superblock.type = value("TYPE");
    if (auto uuid = value("UUID")) superblock.uuid = upperCased(std::move(*uuid));
    superblock.label = value("LABEL");
    return superblock;
}

// The superblock comes first and works for a device that is not mounted; the fallback needs a
// mount of the device that can be opened.
std::optional<std::string> volumeUUID(dev_t device) {
    if (auto uuid = superblockUUID(device)) return uuid;
    UniqueFd root = openMountOf(device);
    if (root.valid()) return mountedUUID(root.get());
    return std::nullopt;
}

std::optional<std::string> fileSystemIdentifier(std::int32_t encoded) {
    const dev_t device = decodedDevice(encoded);
    // The mount is opened before any identifier is sought, so a device without a mount that can be
    // opened gives none here, even when volumeUUID could read its superblock.
    UniqueFd root = openMountOf(device);
    if (!root.valid()) return std::nullopt;
    if (auto uuid = superblockUUID(device)) return uuid;
    if (auto uuid = mountedUUID(root.get())) return uuid;
    struct statfs facts {};
    if (::fstatfs(root.get(), &facts) == 0) {
        // The fsid halves are signed; the cast makes each print as eight hex digits, so 26 and 2
        // give "FSID-0000001A-00000002". The prefix keeps this weaker identifier distinct from a
        // UUID, and it is used when at least one half is nonzero.
        const auto a = static_cast<std::uint32_t>(facts.f_fsid.__val[0]);
        const auto b = static_cast<std::uint32_t>(facts.f_fsid.__val[1]);
        if (a != 0 || b != 0) return fmt::format("FSID-{:08X}-{:08X}", a, b);
    }
    return std::nullopt;
}

}  // namespace platform
