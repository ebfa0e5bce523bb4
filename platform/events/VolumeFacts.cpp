/*
 * Answers questions about the volume behind a path or a device number by asking the kernel afresh
 * on each call, with nothing cached in between. A path is resolved and matched against the parsed
 * mount table, and the entry found gives the type name and the folder whose label is read. A
 * device number goes the other way: it is decoded, a mount of that device is opened, and sources
 * of an identifier are tried in a fixed order. A lookup that fails leaves a value out or passes on
 * to the next source; only volumeResourceValues reports an error, when statvfs or stat fails.
 */
#include "platform/events/VolumeFacts.h"

#include <dirent.h>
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
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/UniqueFd.h"
#include "support/Paths.h"

namespace platform {

namespace {

// The file-system UUID request of newer kernels; the headers of this system may predate it.
struct FileSystemUUID {
    std::uint8_t length;
    std::uint8_t uuid[16];
};
#ifndef FS_IOC_GETFSUUID
// The request number has the size of the struct built in, 17 bytes here, so a field added to
// FileSystemUUID would make this a different request.
#define FS_IOC_GETFSUUID _IOR(0x15, 0, FileSystemUUID)
#endif

// Turns each backslash with three octal digits into one byte: "\040" gives 0 * 64 + 4 * 8 + 0 =
// 32, a space. The first digit may be at most 3, which keeps the value within 255. A backslash
// without such digits after it is copied unchanged.
std::string decodeEscapes(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() + 0 && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            // Together with the loop's own step this passes the four characters of the escape.
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Runs of spaces count as one separator, so no field is empty. The fields are views into the line
// and are valid only as long as its text is.
std::vector<std::string_view> splitSpaces(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        std::size_t end = line.find(' ', i);
        if (end == std::string_view::npos) end = line.size();
        fields.push_back(line.substr(i, end - i));
        i = end;
    }
    return fields;
}

bool parseNumber(std::string_view text, std::uint32_t& out) {
    // Nine digits at most give 999999999, which fits 32 bits, so the loop needs no overflow check.
    // On failure the output keeps its former value.
    if (text.empty() || text.size() > 9) return false;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    out = value;
    return true;
}

// The character after the folder's name must be a slash, so "/home2" is not below "/home". The
// root needs its own case because its name already ends in the slash.
bool isAtOrBelow(std::string_view path, std::string_view folder) {
    if (folder == "/") return path.starts_with('/');
    return path == folder || (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

// A product too large for the signed result is held at the largest 64-bit value instead of
// wrapping to a small or negative size.
std::int64_t byteProduct(std::uint64_t count, std::uint64_t unit) {
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(count, unit, &product) ||
        product > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(product);
}

// None means the file could not be opened; an empty file gives an empty string.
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
    // Major number 0 belongs to devices without a block device behind them, so there is nothing to
    // look up in /sys.
    if (major == 0) return std::nullopt;
    const std::string base = fmt::format("/sys/dev/block/{}:{}", major, minor);
    if (auto value = readFirstLine(base + "/removable")) return *value == "1";
    // The entry in /sys/dev/block is a link to the device's folder, and ".." is taken after
    // following it. For a partition that leads to the folder of its disk, which has the attribute.
    if (auto value = readFirstLine(base + "/../removable")) return *value == "1";
    return std::nullopt;
}

std::string formatUUID(const std::uint8_t* bytes) {
    return fmt::format(
        "{:02X}{:02X}{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}",
        bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
        bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
}

// Compares the device number of the node each link leads to, since stat follows links, and takes
// the first match. The name is put in upper case to agree with the spelling of formatUUID.
std::optional<std::string> uuidFromDiskLinks(dev_t device) {
    DIR* folder = ::opendir("/dev/disk/by-uuid");
    if (folder == nullptr) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        struct stat info {};
        const std::string link = std::string("/dev/disk/by-uuid/") + entry->d_name;
        if (::stat(link.c_str(), &info) == 0 && S_ISBLK(info.st_mode) && info.st_rdev == device) {
            std::string text = entry->d_name;
            for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            found = std::move(text);
            break;
        }
    }
    ::closedir(folder);
    return found;
}

// Opens the root of a mount of the device (a folder whose device is that device).
int openMountOf(dev_t device) {
    for (const auto& entry : readMountTable()) {
        if (makedev(entry.major, entry.minor) != device) continue;
        int fd = ::open(entry.mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        struct stat info {};
        // Another file system may be mounted over the same place, so the opened folder is checked
        // against the device before it is handed out. The caller owns the descriptor returned.
        if (::fstat(fd, &info) == 0 && info.st_dev == device) return fd;
        ::close(fd);
    }
    return -1;
}

}  // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    std::vector<MountEntry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // id parent major:minor root mountpoint options [optional fields...] - type source superoptions
        const auto fields = splitSpaces(line);
        if (fields.size() < 10) continue;
        // The number of optional fields varies, so the "-" is searched for from index 6. In "25 1
        // 8:1 / /home rw shared:1 - ext4 /dev/sda1 rw" it is found at 7, with the type at 8 and
        // the source at 9.
        std::size_t separator = 6;
        while (separator < fields.size() && fields[separator] != "-") ++separator;
        // Also catches a line without a "-", where the search ended at the number of fields.
        if (separator + 2 >= fields.size()) continue;
        const std::string_view device = fields[2];
        const auto colon = device.find(':');
        MountEntry entry;
        if (colon == std::string_view::npos || !parseNumber(device.substr(0, colon), entry.major) ||
            !parseNumber(device.substr(colon + 1), entry.minor))
            continue;
        // Decoding comes after the split, because a decoded space would otherwise cut a path in
        // two.
        entry.root = decodeEscapes(fields[3]);
        entry.mountPoint = decodeEscapes(fields[4]);
        entry.fileSystemType = decodeEscapes(fields[separator + 1]);
        entry.source = decodeEscapes(fields[separator + 2]);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<MountEntry> readMountTable() {
    std::ifstream in("/proc/self/mountinfo");
    if (!in) return {};
    std::stringstream buffer;
    buffer << in.rdbuf();
    return parseMountInfo(buffer.str());
}

std::optional<MountEntry> mountHolding(const std::vector<MountEntry>& table, std::string_view resolvedPath,
                                       std::uint32_t major, std::uint32_t minor) {
    const MountEntry* best = nullptr;
    for (const auto& entry : table) {
        if (entry.major != major || entry.minor != minor) continue;
        if (!isAtOrBelow(resolvedPath, entry.mountPoint)) continue;
        // For "/srv/data/x" an entry at "/srv" wins over one at "/". Equal length also replaces
        // the earlier entry, so the later of two stacked mounts is chosen.
        if (best == nullptr || entry.mountPoint.size() >= best->mountPoint.size()) best = &entry;
    }
    if (best == nullptr) return std::nullopt;
    // Returns a copy, since callers here pass a temporary table that is gone after the call.
    return *best;
}

// The major number sits in bits 8 to 19; the minor has its low 8 bits at the bottom and its upper
// 12 in bits 20 to 31. For 0x10fd2c the major is 0xfd = 253 and the minor 0x2c | 0x100 = 300.
dev_t decodedDevice(std::int32_t encoded) {
    const auto value = static_cast<std::uint32_t>(encoded);
    const std::uint32_t major = (value & 0xfff00u) >> 8;
    const std::uint32_t minor = (value & 0xffu) | ((value >> 12) & 0xfff00u);
    return makedev(major, minor);
}

std::string VolumeError::description() const {
    return fmt::format("The volume of {} could not be read: {}.", path, std::strerror(code));
}

support::Result<VolumeResourceValues, VolumeError> volumeResourceValues(const std::string& path) {
    struct statvfs capacity {};
    if (::statvfs(path.c_str(), &capacity) != 0) return support::unexpected(VolumeError{path, errno});
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return support::unexpected(VolumeError{path, errno});

    VolumeResourceValues values;
    // Block counts of statvfs are in units of f_frsize, not f_bsize.
    values.totalCapacity = byteProduct(capacity.f_blocks, capacity.f_frsize);
    // f_bavail leaves out the blocks reserved for privileged users, so total minus available can
    // exceed what is used.
    values.availableCapacity = byteProduct(capacity.f_bavail, capacity.f_frsize);
    values.availableForImportantUsage = values.availableCapacity;

    const std::uint32_t major = ::major(info.st_dev);
    const std::uint32_t minor = ::minor(info.st_dev);
    std::optional<MountEntry> mount;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        mount = mountHolding(readMountTable(), resolved, major, minor);
        std::free(resolved);
    }
    if (mount) {
        UniqueFd root(::open(mount->mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // One byte longer than the longest label and filled with zeros, so the text is terminated
        // even at full length.
        std::array<char, FSLABEL_MAX + 1> label{};
        if (root.valid() && ::ioctl(root.get(), FS_IOC_GETFSLABEL, label.data()) == 0 && label[0] != '\0') {
            values.volumeName = std::string(label.data());
        } else {
            values.volumeName = support::lastPathComponent(mount->mountPoint);
        }
    }
    // A device without a readable "removable" attribute, such as a virtual file system, counts as
    // not internal.
    values.isInternal = [&]() -> std::optional<bool> {
        auto removable = isRemovable(major, minor);
        if (!removable) return false;
        return !*removable;
    }();
    return values;
}

std::string fileSystemTypeName(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "unknown";
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return "unknown";
    auto mount = mountHolding(readMountTable(), resolved, ::major(info.st_dev), ::minor(info.st_dev));
    std::free(resolved);
    return mount ? mount->fileSystemType : "unknown";
}

std::optional<std::string> fileSystemIdentifier(std::int32_t encoded) {
    const dev_t device = decodedDevice(encoded);
    UniqueFd root(openMountOf(device));
    if (root.valid()) {
        FileSystemUUID uuid{};
        uuid.length = 16;
        if (::ioctl(root.get(), FS_IOC_GETFSUUID, &uuid) == 0 && uuid.length == 16) {
            // A UUID of zeros only means that the file system has none, so the search goes on.
            bool zero = true;
            for (auto byte : uuid.uuid) zero = zero && byte == 0;
            if (!zero) return formatUUID(uuid.uuid);
        }
    }
    // This goes by the device number alone and is tried even when no mount could be opened.
    if (auto linked = uuidFromDiskLinks(device)) return linked;
    if (root.valid()) {
        struct statfs facts {};
        if (::fstatfs(root.get(), &facts) == 0) {
            const auto a = static_cast<std::uint32_t>(facts.f_fsid.__val[0]);
            const auto b = static_cast<std::uint32_t>(facts.f_fsid.__val[1]);
            // One non-zero half is enough: 0x1a and 0 give "FSID-0000001A-00000000".
            if (a != 0 || b != 0) return fmt::format("FSID-{:08X}-{:08X}", a, b);
        }
    }
    return std::nullopt;
}

}  // namespace platform
