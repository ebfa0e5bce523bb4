#include "platform/files/BulkAttributes.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/files/DeviceNumbers.h"

namespace platform {
namespace {

struct Sizes {
    std::size_t values = 0;
    std::uint32_t common = 0, directory = 0, file = 0, extended = 0;
};

// Which attributes of the request the record of this entry carries, and the size of its values.
Sizes returnedAttributes(const EntryFacts& f, const AttributeList& r) {
    Sizes s;
    s.common = r.common & (attr::cmnReturnedAttrs | attr::cmnError | attr::cmnName | attr::cmnDevID | attr::cmnObjType |
                           attr::cmnModTime | attr::cmnFlags | attr::cmnFileID);
    if (f.error) {
        s.common &= attr::cmnReturnedAttrs | attr::cmnError | attr::cmnName | attr::cmnObjType;
    } else {
        s.common &= ~attr::cmnError;
        bool isFolder = f.objectType == attr::typeDirectory;
        if (isFolder) {
            s.directory = r.directory & (attr::dirMountStatus | attr::dirAllocSize);
        } else {
            s.file = r.file & (attr::fileLinkCount | attr::fileTotalSize | attr::fileAllocSize);
        }
        s.extended = r.extended & attr::extExtFlags;
        if (f.privateSize) s.extended |= r.extended & attr::extPrivateSize;
        if (f.cloneID) s.extended |= r.extended & attr::extCloneID;
    }
    std::size_t n = 0;
    if (s.common & attr::cmnError) n += 4;
    if (s.common & attr::cmnName) n += 8;
    if (s.common & attr::cmnDevID) n += 4;
    if (s.common & attr::cmnObjType) n += 4;
    if (s.common & attr::cmnModTime) n += 16;
    if (s.common & attr::cmnFlags) n += 4;
    if (s.common & attr::cmnFileID) n += 8;
    if (s.directory & attr::dirMountStatus) n += 4;
    if (s.directory & attr::dirAllocSize) n += 8;
    if (s.file & attr::fileLinkCount) n += 4;
    if (s.file & attr::fileTotalSize) n += 8;
    if (s.file & attr::fileAllocSize) n += 8;
    if (s.extended & attr::extPrivateSize) n += 8;
    if (s.extended & attr::extCloneID) n += 8;
    if (s.extended & attr::extExtFlags) n += 8;
    s.values = n;
    return s;
}

constexpr std::size_t headerSize = 4 + 20;

std::size_t recordSize(const EntryFacts& f, const Sizes& s) {
    std::size_t n = headerSize + s.values;
    if (s.common & attr::cmnName) n += f.name.size() + 1;
    return (n + 7) & ~std::size_t(7);
}

template <class T>
void put(std::uint8_t*& p, T value) {
    std::memcpy(p, &value, sizeof value);
    p += sizeof value;
}

// Packs one record whose returned attributes are already known; 0 when it does not fit.
std::size_t packWith(const EntryFacts& f, const Sizes& s, std::span<std::uint8_t> out) {
    std::size_t length = recordSize(f, s);
    if (length > out.size() || length > 0xFFFFFFFFu) return 0;
    std::uint8_t* start = out.data();
    std::uint8_t* p = start;
    put<std::uint32_t>(p, static_cast<std::uint32_t>(length));
    put<std::uint32_t>(p, s.common);
    put<std::uint32_t>(p, 0);
    put<std::uint32_t>(p, s.directory);
    put<std::uint32_t>(p, s.file);
    put<std::uint32_t>(p, s.extended);
    std::uint8_t* nameBytes = start + headerSize + s.values;
    std::uint8_t* padding = nameBytes;
    if (s.common & attr::cmnError) put<std::uint32_t>(p, *f.error);
    if (s.common & attr::cmnName) {
        auto offset = static_cast<std::int32_t>(nameBytes - p);
        put<std::int32_t>(p, offset);
        put<std::uint32_t>(p, static_cast<std::uint32_t>(f.name.size() + 1));
        std::memcpy(nameBytes, f.name.data(), f.name.size());
        padding = nameBytes + f.name.size();  // the NUL and the alignment are zeroed below
    }
    if (s.common & attr::cmnDevID) put<std::int32_t>(p, f.device);
    if (s.common & attr::cmnObjType) put<std::uint32_t>(p, f.objectType);
    if (s.common & attr::cmnModTime) {
        put<std::int64_t>(p, f.modifiedSeconds);
        put<std::int64_t>(p, f.modifiedNanoseconds);
    }
    if (s.common & attr::cmnFlags) put<std::uint32_t>(p, f.flags);
    if (s.common & attr::cmnFileID) put<std::uint64_t>(p, f.fileID);
    if (s.directory & attr::dirMountStatus) put<std::uint32_t>(p, f.mountStatus);
    if (s.directory & attr::dirAllocSize) put<std::int64_t>(p, f.allocatedSize);
    if (s.file & attr::fileLinkCount) put<std::uint32_t>(p, f.linkCount);
    if (s.file & attr::fileTotalSize) put<std::int64_t>(p, f.totalSize);
    if (s.file & attr::fileAllocSize) put<std::int64_t>(p, f.allocatedSize);
    if (s.extended & attr::extPrivateSize) put<std::int64_t>(p, *f.privateSize);
    if (s.extended & attr::extCloneID) put<std::uint64_t>(p, *f.cloneID);
    if (s.extended & attr::extExtFlags) put<std::uint64_t>(p, f.extendedFlags);
    std::memset(padding, 0, static_cast<std::size_t>(start + length - padding));
    return length;
}

// The returned attributes of the entries of one call: they depend on the request, which is the
// same for the whole call, and on four facts of the entry.
class LayoutCache {
public:
    explicit LayoutCache(const AttributeList& request) : request_(request) {}
    const Sizes& of(const EntryFacts& f) {
        unsigned key = (f.error ? 1u : 0u) | (f.objectType == attr::typeDirectory ? 2u : 0u) |
                       (f.privateSize ? 4u : 0u) | (f.cloneID ? 8u : 0u);
        if (!known_[key]) {
            sizes_[key] = returnedAttributes(f, request_);
            known_[key] = true;
        }
        return sizes_[key];
    }

private:
    const AttributeList& request_;
    Sizes sizes_[16];
    bool known_[16] = {};
};

}  // namespace

std::size_t packedRecordSize(const EntryFacts& facts, const AttributeList& request) {
    return recordSize(facts, returnedAttributes(facts, request));
}

std::size_t packRecord(const EntryFacts& f, const AttributeList& request, std::span<std::uint8_t> out) {
    return packWith(f, returnedAttributes(f, request), out);
}

namespace {

struct LinuxDirent64 {
    std::uint64_t d_ino;
    std::int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

std::uint32_t objectTypeOfMode(unsigned mode) {
    switch (mode & S_IFMT) {
        case S_IFREG:
            return attr::typeRegular;
        case S_IFDIR:
            return attr::typeDirectory;
        case S_IFLNK:
            return attr::typeSymlink;
        case S_IFBLK:
            return attr::typeBlock;
        case S_IFCHR:
            return attr::typeCharacter;
        case S_IFSOCK:
            return attr::typeSocket;
        case S_IFIFO:
            return attr::typeFifo;
        default:
            return attr::typeNone;
    }
}

std::uint32_t objectTypeOfDirentType(unsigned char type) {
    switch (type) {
        case DT_REG:
            return attr::typeRegular;
        case DT_DIR:
            return attr::typeDirectory;
        case DT_LNK:
            return attr::typeSymlink;
        case DT_BLK:
            return attr::typeBlock;
        case DT_CHR:
            return attr::typeCharacter;
        case DT_SOCK:
            return attr::typeSocket;
        case DT_FIFO:
            return attr::typeFifo;
        default:
            return attr::typeNone;
    }
}

// One listing call's bytes, on the caller's stack: a chunk packs into at most 8 times its size, so
// a call touches at most 128 KiB of the caller's buffer however large the folder (a scan's worker
// keeps every page its largest call touched).
constexpr std::size_t listingBufferSize = 16 * 1024;

// Whether the file system of an open folder shares blocks between files (reflinks): XFS and
// Btrfs. Remembered for the last device a thread asked about, so that a folder costs no call.
bool sharesBlocks(int folder, std::uint32_t deviceMajor, std::uint32_t deviceMinor) {
    thread_local bool known = false;
    thread_local std::uint32_t major = 0, minor = 0;
    thread_local bool answer = false;
    if (!known || major != deviceMajor || minor != deviceMinor) {
        struct statfs fs;
        if (::fstatfs(folder, &fs) != 0) return false;
        const auto type = static_cast<unsigned long>(fs.f_type);
        answer = type == XFS_SUPER_MAGIC || type == BTRFS_SUPER_MAGIC;
        known = true;
        major = deviceMajor;
        minor = deviceMinor;
    }
    return answer;
}

struct SharedExtents {
    bool any = false;      ///< some of the file's blocks are shared with another file
    bool all = false;      ///< every extent is shared
    std::uint64_t id = 0;  ///< the physical offset of the first shared extent
};

// The shared extents of a regular file, from its extent map; none when it cannot be read.
std::optional<SharedExtents> sharedExtents(int folder, const char* name) {
    int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    constexpr std::uint32_t perCall = 32;
    constexpr int mostCalls = 64;  // beyond 2,048 extents the file is not called a full clone
    alignas(struct fiemap) std::uint8_t storage[sizeof(struct fiemap) + perCall * sizeof(struct fiemap_extent)];
    auto* map = reinterpret_cast<struct fiemap*>(storage);
    SharedExtents shared;
    bool sawExtent = false, allShared = true, complete = false;
    std::uint64_t next = 0;
    for (int call = 0; call < mostCalls && !complete; ++call) {
        std::memset(storage, 0, sizeof storage);
        map->fm_start = next;
        map->fm_length = FIEMAP_MAX_OFFSET - next;
        map->fm_extent_count = perCall;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (map->fm_mapped_extents == 0) {
            complete = true;
            break;
        }
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const struct fiemap_extent& e = map->fm_extents[i];
            sawExtent = true;
            if (e.fe_flags & FIEMAP_EXTENT_SHARED) {
                if (!shared.any) shared.id = e.fe_physical;
                shared.any = true;
            } else {
                allShared = false;
            }
            if (e.fe_flags & FIEMAP_EXTENT_LAST) complete = true;
            next = e.fe_logical + e.fe_length;
        }
    }
    ::close(fd);
    shared.all = shared.any && sawExtent && allShared && complete && shared.id != 0;
    return shared;
}

}  // namespace

int getattrlistbulk(int folder, const AttributeList& request, void* buffer, std::size_t bufferSize,
                    std::uint64_t options) {
    (void)options;
    // Not zeroed: a page of it becomes memory only when a listing reaches it.
    alignas(8) std::uint8_t listingBytes[listingBufferSize];
    std::uint8_t* const listing = listingBytes;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t used = 0;
    int count = 0;
    constexpr unsigned statxMask =
        STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME;
    // One listing chunk never packs into more than 8 times its size, so a large buffer cannot
    // overflow; a small one remembers where to go on from.
    bool mayOverflow = bufferSize < 8 * listingBufferSize;
    LayoutCache layouts(request);
    for (;;) {
        off_t resumeAt = mayOverflow ? lseek(folder, 0, SEEK_CUR) : 0;
        long n = syscall(SYS_getdents64, folder, listing, listingBufferSize);
        if (n < 0) return -1;
        if (n == 0) return count;
        long at = 0;
        while (at < n) {
            auto* d = reinterpret_cast<LinuxDirent64*>(listing + at);
            at += d->d_reclen;
            off_t entryStart = resumeAt;
            resumeAt = d->d_off;
            std::string_view name(d->d_name);
            if (name == "." || name == "..") continue;
            EntryFacts facts;
            facts.name = name;
            struct statx sx;
            if (statx(folder, d->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, statxMask, &sx) !=
                0) {
                int e = errno;
                if (e == ENOENT) continue;  // removed since the listing
                facts.error = static_cast<std::uint32_t>(e);
                facts.objectType = objectTypeOfDirentType(d->d_type);
            } else {
                facts.device = deviceNumber32(sx.stx_dev_major, sx.stx_dev_minor);
                facts.objectType = objectTypeOfMode(sx.stx_mode);
                facts.modifiedSeconds = sx.stx_mtime.tv_sec;
                facts.modifiedNanoseconds = sx.stx_mtime.tv_nsec;
                facts.fileID = sx.stx_ino;
                facts.linkCount = sx.stx_nlink;
                facts.totalSize = sx.stx_size > std::uint64_t(INT64_MAX) ? INT64_MAX : std::int64_t(sx.stx_size);
                std::uint64_t allocated = sx.stx_blocks * 512u;
                facts.allocatedSize = allocated > std::uint64_t(INT64_MAX) ? INT64_MAX : std::int64_t(allocated);
                if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT))
                    facts.mountStatus = attr::mountStatusMountPoint;
                if (facts.objectType == attr::typeRegular && allocated < sx.stx_size)
                    facts.extendedFlags |= attr::extFlagIsSparse;
                // Clone facts only where the file system can share blocks: other volumes pay nothing.
                if (facts.objectType == attr::typeRegular && sx.stx_blocks > 0 &&
                    sharesBlocks(folder, sx.stx_dev_major, sx.stx_dev_minor)) {
                    if (auto shared = sharedExtents(folder, d->d_name); shared && shared->any) {
                        facts.extendedFlags |= attr::extFlagMayShareBlocks;
                        if (shared->all) facts.extendedFlags |= attr::extFlagSharesAllBlocks;
                        facts.cloneID = shared->id;
                    }
                }
            }
            std::size_t length = packWith(facts, layouts.of(facts), std::span(out + used, bufferSize - used));
            if (length == 0) {
                // No room: the listing goes on from this entry at the next call.
                lseek(folder, entryStart, SEEK_SET);
                if (count == 0) {
                    errno = ERANGE;
                    return -1;
                }
                return count;
            }
            used += length;
            ++count;
        }
        if (count > 0) return count;
    }
}

}  // namespace platform
