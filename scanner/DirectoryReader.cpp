/*
 * Decodes the packed records of the bulk attribute call into entries and turns an entry's raw
 * values into node kinds, times, sizes and flags. The constructor fixes the request, but decode
 * follows the masks in each record, so a value that was not returned keeps its default. A record
 * is read in two steps: valueBytes checks that all announced values fit, then take copies them one
 * after another. The conversion functions keep no state and work on any decoded entry.
 */
#include "scanner/DirectoryReader.h"

#include <cstring>

namespace scanner {

using namespace platform::attr;

// The buffer is left uninitialised, since decoding starts only after a call has filled it. Without
// the private-size bit, Entry::privateSize normally stays empty and entrySizes falls back to the
// allocated size.
DirectoryReader::DirectoryReader(bool requestsPrivateSize) : buffer_(new std::uint8_t[bufferSize]) {
    attributes_.common = 0xA204040B;
    attributes_.volume = 0;
    attributes_.directory = dirMountStatus | dirAllocSize;
    attributes_.file = fileLinkCount | fileTotalSize | fileAllocSize;
    attributes_.extended = extCloneID | extExtFlags | (requestsPrivateSize ? extPrivateSize : 0);
}

namespace {

// The 4-byte record length followed by five 4-byte masks: 4 + 5 * 4 = 24.
constexpr std::size_t headerSize = 24;

// The bytes of the values that a record's masks announce.
std::size_t valueBytes(std::uint32_t common, std::uint32_t directory, std::uint32_t file, std::uint32_t extended) {
    // These tests must match the reads in decode bit for bit and width for width, because decode
    // checks no bounds per value. A record with a name, a device and an object type needs 8 + 4 +
    // 4 = 16 bytes.
    std::size_t n = 0;
    if (common & cmnError) n += 4;
    // Counts only the offset and length of the name reference; decode checks the characters
    // separately.
    if (common & cmnName) n += 8;
    if (common & cmnDevID) n += 4;
    if (common & cmnObjType) n += 4;
    if (common & cmnModTime) n += 16;
    if (common & cmnFlags) n += 4;
    if (common & cmnFileID) n += 8;
    if (directory & dirMountStatus) n += 4;
    if (directory & dirAllocSize) n += 8;
    if (file & fileLinkCount) n += 4;
    if (file & fileTotalSize) n += 8;
    if (file & fileAllocSize) n += 8;
    if (extended & extPrivateSize) n += 8;
    if (extended & extCloneID) n += 8;
    if (extended & extExtFlags) n += 8;
    return n;
}

// Copies with memcpy because a value in the packed record need not be aligned for its type. It
// checks no bounds itself and relies on the check in decode.
template <class T>
void take(const std::uint8_t*& p, T& value) {
    std::memcpy(&value, p, sizeof value);
    p += sizeof value;
}

}  // namespace

bool DirectoryReader::decode(std::span<const std::uint8_t> bytes, Entry& e) {
    if (bytes.size() < headerSize) return false;
    std::uint32_t length;
    std::memcpy(&length, bytes.data(), 4);
    // The lower bound also keeps the unsigned subtraction of the header size below from wrapping.
    if (length < headerSize || length > bytes.size()) return false;
    std::uint32_t masks[5];
    std::memcpy(masks, bytes.data() + 4, sizeof masks);
    const std::uint32_t common = masks[0], directory = masks[2], file = masks[3], extended = masks[4];
    // One bounds check for all values; then they are read in place.
    if (valueBytes(common, directory, file, extended) > length - headerSize) return false;

    // readFolder reuses one Entry for a whole batch, so values of the previous record must not
    // show through where this one lacks them.
    e = Entry{};
    const std::uint8_t* p = bytes.data() + headerSize;
    if (common & cmnError) take(p, e.error);
    if (common & cmnName) {
        // The offset counts from the reference itself, not from the record. With the reference at
        // 24 and an offset of 60 the name starts at 84; in a record of 100 bytes it may then take
        // up to 16.
        std::int64_t fieldAt = p - bytes.data();
        std::int32_t offset;
        std::uint32_t nameLength;
        take(p, offset);
        take(p, nameLength);
        std::int64_t nameStart = fieldAt + offset;
        if (nameStart < 0 || nameStart > length || nameLength > length - nameStart) return false;
        // The stored length includes the terminating zero, which the view leaves out; a length of
        // 0 or 1 leaves the name empty.
        if (nameLength >= 2)
            e.name = std::string_view(reinterpret_cast<const char*>(bytes.data() + nameStart), nameLength - 1);
    }
    if (common & cmnDevID) take(p, e.device);
    if (common & cmnObjType) take(p, e.objectType);
    if (common & cmnModTime) {
        take(p, e.modified);
        // Only the seconds are kept, but the cursor must pass all 16 bytes or every later value
        // would be read from the wrong place.
        p += 8;
    }
    if (common & cmnFlags) take(p, e.flags);
    if (common & cmnFileID) take(p, e.fileID);
    if (directory & dirMountStatus) take(p, e.mountStatus);
    if (directory & dirAllocSize) take(p, e.allocatedSize);
    if (file & fileLinkCount) take(p, e.linkCount);
    if (file & fileTotalSize) take(p, e.logicalSize);
    if (file & fileAllocSize) take(p, e.allocatedSize);
    if (extended & extPrivateSize) {
        // Setting the optional only here keeps a returned private size of 0 distinct from one that
        // was not returned.
        std::int64_t v;
        take(p, v);
        e.privateSize = v;
    }
    if (extended & extCloneID) take(p, e.cloneID);
    if (extended & extExtFlags) take(p, e.extendedFlags);
    return true;
}

std::optional<DirectoryReader::Entry> DirectoryReader::parseEntry(std::span<const std::uint8_t> bytes) {
    // The returned entry's name still points into `bytes`, which must outlive it.
    Entry e;
    if (!decode(bytes, e)) return std::nullopt;
    return e;
}

node_model::NodeKind nodeKind(std::uint32_t objectType) noexcept {
    switch (objectType) {
        case typeDirectory:
            return node_model::NodeKind::directory;
        case typeRegular:
            return node_model::NodeKind::file;
        case typeSymlink:
            return node_model::NodeKind::symlink;
        default:
            return node_model::NodeKind::other;
    }
}

std::uint32_t clampedModified(std::int64_t seconds) noexcept {
    if (seconds < 0) return 0;
    // A plain cast would wrap: 4,294,967,296 would become 0, the oldest time instead of the
    // latest.
    if (seconds > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(seconds);
}

namespace {
// A negative size becomes 0; the cast alone would make it a huge unsigned number.
std::uint64_t nonNegative(std::int64_t v) {
    return v < 0 ? 0 : static_cast<std::uint64_t>(v);
}
}  // namespace

node_model::NodeSizes entrySizes(const DirectoryReader::Entry& e) noexcept {
    std::uint64_t allocated = nonNegative(e.allocatedSize);
    if (e.objectType == typeDirectory) return {allocated, 0, allocated};
    // With 8,192 bytes allocated, a private size of 0 gives 0 freeable bytes, while a missing one
    // gives 8,192.
    return {allocated, nonNegative(e.logicalSize), e.privateSize ? nonNegative(*e.privateSize) : allocated};
}

node_model::NodeFlags entryFlags(const DirectoryReader::Entry& e) noexcept {
    node_model::NodeFlags f;
    if (e.extendedFlags & extFlagMayShareBlocks) f |= node_model::NodeFlags::sharesBlocks;
    if (e.extendedFlags & extFlagIsSparse) f |= node_model::NodeFlags::sparse;
    if (e.extendedFlags & extFlagIsPurgeable) f |= node_model::NodeFlags::purgeable;
    if (e.flags & flagDataless) f |= node_model::NodeFlags::dataless;
    return f;
}

}  // namespace scanner
