#pragma once
// The bulk attribute call: every entry of an open folder with its attributes, packed as records
// in one caller-supplied buffer. On Linux it reads the folder with getdents64 and asks statx for
// each entry relative to the open folder; the records keep the packed layout that the directory
// reader decodes (a length, five returned-attribute masks, then the values group by group).
//
// Record layout (little-endian, every value on a 4-byte boundary, records 8-byte aligned):
//   u32 length | u32 masks[5] (common, volume, directory, file, extended common)
//   error (u32, first when returned) | name reference (i32 offset from the field, u32 length
//   with the NUL) | device (i32) | object type (u32) | modification time (i64 s, i64 ns) |
//   flags (u32) | file id (u64) | mount status (u32) | directory allocated size (i64) |
//   link count (u32) | total size (i64) | file allocated size (i64) | private size (i64) |
//   clone id (u64) | extended flags (u64) | name bytes with their NUL.
// Only the attributes asked for and known for the entry are written, and the masks say which.
// On file systems that share blocks between files (XFS and Btrfs reflinks) a regular file's
// extent map gives its clone facts: may-share when some extent is shared, shares-all when every
// extent is, and the physical offset of the first shared extent as its clone identifier. No other
// file system is asked.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform {

// Attribute bits, grouped as the request groups them.
namespace attr {
inline constexpr std::uint32_t cmnName = 0x00000001;
inline constexpr std::uint32_t cmnDevID = 0x00000002;
inline constexpr std::uint32_t cmnObjType = 0x00000008;
inline constexpr std::uint32_t cmnModTime = 0x00000400;
inline constexpr std::uint32_t cmnFlags = 0x00040000;
inline constexpr std::uint32_t cmnFileID = 0x02000000;
inline constexpr std::uint32_t cmnError = 0x20000000;
inline constexpr std::uint32_t cmnReturnedAttrs = 0x80000000;

inline constexpr std::uint32_t dirMountStatus = 0x00000004;
inline constexpr std::uint32_t dirAllocSize = 0x00000008;

inline constexpr std::uint32_t fileLinkCount = 0x00000001;
inline constexpr std::uint32_t fileTotalSize = 0x00000002;
inline constexpr std::uint32_t fileAllocSize = 0x00000004;

inline constexpr std::uint32_t extPrivateSize = 0x00000008;
inline constexpr std::uint32_t extCloneID = 0x00000100;
inline constexpr std::uint32_t extExtFlags = 0x00000200;

/// Read the fifth group as extended common attributes.
inline constexpr std::uint64_t optionExtendedCommon = 0x20;

/// Object types.
inline constexpr std::uint32_t typeNone = 0, typeRegular = 1, typeDirectory = 2, typeBlock = 3, typeCharacter = 4,
                               typeSymlink = 5, typeSocket = 6, typeFifo = 7;

/// Mount status bit: the folder is the root of a mounted file system.
inline constexpr std::uint32_t mountStatusMountPoint = 0x1;

/// Extended flags.
inline constexpr std::uint64_t extFlagMayShareBlocks = 0x1;
inline constexpr std::uint64_t extFlagIsPurgeable = 0x8;
inline constexpr std::uint64_t extFlagIsSparse = 0x10;
inline constexpr std::uint64_t extFlagSharesAllBlocks = 0x40;

/// BSD flag of a file whose contents are not on this machine.
inline constexpr std::uint32_t flagDataless = 0x40000000;
}  // namespace attr

/// The attribute request: a bitmap count of 5, then the five groups.
struct AttributeList {
    std::uint16_t bitmapCount = 5;
    std::uint16_t reserved = 0;
    std::uint32_t common = 0;
    std::uint32_t volume = 0;
    std::uint32_t directory = 0;
    std::uint32_t file = 0;
    std::uint32_t extended = 0;
};

/// What one entry is, as the packer writes it. Absent values are not returned.
struct EntryFacts {
    std::string_view name;
    std::optional<std::uint32_t> error;  ///< when set, only the error, name and type are written
    std::int32_t device = 0;
    std::uint32_t objectType = attr::typeNone;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint32_t flags = 0;
    std::uint64_t fileID = 0;
    std::uint32_t mountStatus = 0;
    std::uint32_t linkCount = 1;
    std::int64_t totalSize = 0;
    std::int64_t allocatedSize = 0;
    std::optional<std::int64_t> privateSize;
    std::optional<std::uint64_t> cloneID;
    std::uint64_t extendedFlags = 0;
};

/// The size of the packed record of the entry for the request.
std::size_t packedRecordSize(const EntryFacts& facts, const AttributeList& request);
/// Packs one record at the start of `out`; returns its length, or 0 when it does not fit.
std::size_t packRecord(const EntryFacts& facts, const AttributeList& request, std::span<std::uint8_t> out);

/// Reads the next entries of the open folder into the buffer: the number of records written
/// (back to back from the start), 0 at the end of the folder, or -1 with errno set. The folder's
/// position advances past the entries returned; "." and ".." are never returned. An entry that
/// vanished before its attributes were read is left out; other per-entry failures are returned
/// as records with an error value.
int getattrlistbulk(int folder, const AttributeList& request, void* buffer, std::size_t bufferSize,
                    std::uint64_t options);

}  // namespace platform
