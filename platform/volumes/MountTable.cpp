/*
 * Turns the kernel's mount table into plain MountEntry values through libmount and answers
 * questions about them. Both readers, one for a given text and one for the live table, fill a
 * libmnt_table and pass it to the same copying loop, so the entries own their strings and outlive
 * the libmount objects. Lookups by path pick the deepest mount point that contains the path.
 * Locality is decided from type and source alone, and the mount point lists at the end filter on
 * it. There is no shared mutable state, so callers pass the same table to several queries for
 * consistent answers.
 */
#include "platform/volumes/MountTable.h"

#include <libmount/libmount.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace platform {

namespace {

struct TableDeleter {
    void operator()(libmnt_table* table) const { mnt_unref_table(table); }
};
struct IteratorDeleter {
    void operator()(libmnt_iter* iterator) const { mnt_free_iter(iterator); }
};
struct FsDeleter {
    void operator()(libmnt_fs* fs) const { mnt_unref_fs(fs); }
};
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using Table = std::unique_ptr<libmnt_table, TableDeleter>;

// A null C string becomes an empty one, because constructing a std::string from null is undefined.
std::string text(const char* value) {
    return value ? std::string(value) : std::string();
}

// Lines that do not parse are skipped, not fatal.
int skipBadLine(libmnt_table*, const char*, int) {
    // A positive result tells libmount to ignore the line and go on; a negative one would abort
    // the whole parse.
    return 1;
}

// Returns null when libmount cannot allocate the table, so callers check it before parsing. The
// error callback has to be set before the parse to have an effect.
Table newTable() {
    Table table(mnt_new_table());
    if (table) mnt_table_set_parser_errcb(table.get(), skipBadLine);
    return table;
}

std::vector<MountEntry> entriesOf(libmnt_table* table) {
    std::vector<MountEntry> entries;
    std::unique_ptr<libmnt_iter, IteratorDeleter> iterator(mnt_new_iter(MNT_ITER_FORWARD));
    if (!iterator) return entries;
    libmnt_fs* fs = nullptr;
    // The fs pointer is borrowed from the table and must not be released here. The loop ends on
    // any nonzero result, at the end of the table or on an error, and keeps what was gathered so
    // far.
    while (mnt_table_next_fs(table, iterator.get(), &fs) == 0) {
        MountEntry entry;
        const dev_t device = mnt_fs_get_devno(fs);
        entry.major = ::major(device);
        entry.minor = ::minor(device);
        entry.root = text(mnt_fs_get_root(fs));
        entry.mountPoint = text(mnt_fs_get_target(fs));
        entry.fileSystemType = text(mnt_fs_get_fstype(fs));
        entry.source = text(mnt_fs_get_source(fs));
        // An entry without a mount point cannot hold a path, and an empty folder would match every
        // absolute path in isAtOrBelow.
        if (entry.mountPoint.empty()) continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Matches whole path components: "/home/a" is below "/home", but "/homework" is not, since the
// character at index 5 is 'w' and not '/'. The root needs its own case because its name already
// ends in the slash that the general test looks for after the folder.
bool isAtOrBelow(std::string_view path, std::string_view folder) {
    if (folder == "/") return path.starts_with('/');
    return path == folder || (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

// For "/home/a" with mounts at "/" and "/home", the lengths 1 and 5 make "/home" win. Two mount
// points of equal length that both contain the path are the same place, so >= lets the later,
// topmost of stacked mounts win. The result is a copy and does not depend on the table's lifetime.
template <class Matches>
std::optional<MountEntry> deepestMount(const std::vector<MountEntry>& table, std::string_view path, Matches matches) {
    const MountEntry* best = nullptr;
    for (const auto& entry : table) {
        if (!matches(entry) || !isAtOrBelow(path, entry.mountPoint)) continue;
        if (best == nullptr || entry.mountPoint.size() >= best->mountPoint.size()) best = &entry;
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

// Network file systems libmount does not list as such.
constexpr std::array<std::string_view, 6> moreNetworkTypes = {
    "fuse.rclone", "ceph", "davfs", "fuse.davfs", "fuse.gvfsd-fuse", "fuse.s3fs",
};
constexpr std::array<std::string_view, 3> readOnlyImageTypes = {"squashfs", "iso9660", "erofs"};

}  // namespace

std::vector<MountEntry> parseMountInfo(std::string_view mountInfo) {
    const std::string copy(mountInfo);  // fmemopen wants a buffer of its own
    if (copy.empty()) return {};
    // The stream reads straight from the copy, which is declared first and so is destroyed after
    // the stream is closed. Mode "r" does not write to the buffer, which is why the const_cast is
    // acceptable.
    std::unique_ptr<std::FILE, FileCloser> stream(::fmemopen(const_cast<char*>(copy.data()), copy.size(), "r"));
    Table table = newTable();
    if (!stream || !table) return {};
    if (mnt_table_parse_stream(table.get(), stream.get(), "mountinfo") != 0) return {};
    return entriesOf(table.get());
}

support::Result<std::vector<MountEntry>, SystemError> readMountTable() {
    Table table = newTable();
    if (!table) return support::unexpected(SystemError{"mount table", {}, ENOMEM});
    // libmount reports failures as negative errno values, so -13 becomes error 13; a positive
    // result carries no errno and is reported as EIO.
    if (const int rc = mnt_table_parse_mtab(table.get(), nullptr); rc != 0)
        return support::unexpected(SystemError{"mount table", {}, rc < 0 ? -rc : EIO});
    return entriesOf(table.get());
}

std::optional<MountEntry> mountHolding(const std::vector<MountEntry>& table, std::string_view resolvedPath,
                                       std::uint32_t major, std::uint32_t minor) {
    return deepestMount(table, resolvedPath,
                        [&](const MountEntry& entry) { return entry.major == major && entry.minor == minor; });
}

std::optional<MountEntry> mountHoldingPath(const std::vector<MountEntry>& table, std::string_view resolvedPath,
                                           std::uint32_t major, std::uint32_t minor) {
    if (auto exact = mountHolding(table, resolvedPath, major, minor)) return exact;
    return deepestMount(table, resolvedPath, [](const MountEntry&) { return true; });
}

std::string_view toString(Locality locality) {
    switch (locality) {
        case Locality::local:
            return "local";
        case Locality::network:
            return "network";
        case Locality::pseudo:
            return "pseudo";
    }
    // Reached when the value is none of the enumerators, for example after a cast from an integer.
    return "local";
}

// The order of the tests matters: the types listed here are settled before libmount is asked, and
// its network test comes before its pseudo test. A type that neither test claims ends up local, as
// does any type that reaches libmount when no libmnt_fs can be allocated.
Locality localityOf(std::string_view type, std::string_view source) {
    if (type.empty()) return Locality::pseudo;
    if (std::find(moreNetworkTypes.begin(), moreNetworkTypes.end(), type) != moreNetworkTypes.end())
        return Locality::network;
    // A FUSE driver of a disk (NTFS, exFAT) reads a block device of this machine.
    if (type == "fuseblk") return source.starts_with("/dev/") ? Locality::local : Locality::network;
    std::unique_ptr<libmnt_fs, FsDeleter> fs(mnt_new_fs());
    if (!fs) return Locality::local;
    // A string_view need not end in a null character, which the C setters require, hence the
    // copies.
    const std::string typeText(type);
    const std::string sourceText(source);
    mnt_fs_set_fstype(fs.get(), typeText.c_str());
    if (!sourceText.empty()) mnt_fs_set_source(fs.get(), sourceText.c_str());
    if (mnt_fs_is_netfs(fs.get())) return Locality::network;
    if (mnt_fs_is_pseudofs(fs.get())) return Locality::pseudo;
    return Locality::local;
}

namespace {

bool isWritableLocalVolume(const MountEntry& entry) {
    return localityOf(entry) == Locality::local && std::find(readOnlyImageTypes.begin(), readOnlyImageTypes.end(),
                                                             entry.fileSystemType) == readOnlyImageTypes.end();
}

// Keeps the first occurrence of a mount point and the table's order. The duplicate search is
// linear over the points found so far, which a set would speed up only by giving up that order.
template <class Keep>
std::vector<std::string> mountPoints(const std::vector<MountEntry>& table, Keep keep) {
    std::vector<std::string> points;
    for (const auto& entry : table) {
        if (!keep(entry)) continue;
        if (std::find(points.begin(), points.end(), entry.mountPoint) == points.end())
            points.push_back(entry.mountPoint);
    }
    return points;
}

}  // namespace

std::vector<std::string> localVolumeMountPoints(const std::vector<MountEntry>& table) {
    return mountPoints(table, isWritableLocalVolume);
}

std::vector<std::string> trashVolumeMountPoints(const std::vector<MountEntry>& table) {
    // The memory-backed types are named explicitly because libmount classes them as pseudo file
    // systems, so the local volume test alone would drop them.
    return mountPoints(table, [](const MountEntry& entry) {
        return isWritableLocalVolume(entry) || entry.fileSystemType == "tmpfs" || entry.fileSystemType == "ramfs";
    });
}

}  // namespace platform
