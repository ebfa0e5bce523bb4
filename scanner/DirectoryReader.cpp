#include "scanner/DirectoryReader.h"

#include <cstring>

namespace scanner {

using namespace platform::attr;

DirectoryReader::DirectoryReader(bool requestsPrivateSize) : buffer_(new std::uint8_t[bufferSize]) {
    attributes_.common = 0xA204040B;
    attributes_.volume = 0;
    attributes_.directory = dirMountStatus | dirAllocSize;
    attributes_.file = fileLinkCount | fileTotalSize | fileAllocSize;
    attributes_.extended = extCloneID | extExtFlags | (requestsPrivateSize ? extPrivateSize : 0);
}

namespace {

class Cursor {
public:
    Cursor(const std::uint8_t* start, std::size_t length, std::size_t at) : start_(start), length_(length), at_(at) {}
    template <class T>
    bool read(T& value) {
        if (at_ + sizeof(T) > length_) return false;
        std::memcpy(&value, start_ + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    bool skip(std::size_t n) {
        if (at_ + n > length_) return false;
        at_ += n;
        return true;
    }
    std::size_t position() const { return at_; }

private:
    const std::uint8_t* start_;
    std::size_t length_;
    std::size_t at_;
};

constexpr std::size_t headerSize = 24;

}  // namespace

std::optional<DirectoryReader::Entry> DirectoryReader::parseEntry(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < headerSize) return std::nullopt;
    std::uint32_t length;
    std::memcpy(&length, bytes.data(), 4);
    if (length < headerSize || length > bytes.size()) return std::nullopt;
    std::uint32_t masks[5];
    std::memcpy(masks, bytes.data() + 4, sizeof masks);
    const std::uint32_t common = masks[0], directory = masks[2], file = masks[3], extended = masks[4];

    Entry e;
    Cursor c(bytes.data(), length, headerSize);
    if ((common & cmnError) && !c.read(e.error)) return std::nullopt;
    if (common & cmnName) {
        std::size_t fieldAt = c.position();
        std::int32_t offset;
        std::uint32_t nameLength;
        if (!c.read(offset) || !c.read(nameLength)) return std::nullopt;
        std::int64_t nameStart = static_cast<std::int64_t>(fieldAt) + offset;
        if (nameStart < 0 || nameStart > length || nameLength > length - nameStart) return std::nullopt;
        if (nameLength >= 2)
            e.name = std::string_view(reinterpret_cast<const char*>(bytes.data() + nameStart), nameLength - 1);
    }
    if ((common & cmnDevID) && !c.read(e.device)) return std::nullopt;
    if ((common & cmnObjType) && !c.read(e.objectType)) return std::nullopt;
    if (common & cmnModTime) {
        if (!c.read(e.modified) || !c.skip(8)) return std::nullopt;
    }
    if ((common & cmnFlags) && !c.read(e.flags)) return std::nullopt;
    if ((common & cmnFileID) && !c.read(e.fileID)) return std::nullopt;
    if ((directory & dirMountStatus) && !c.read(e.mountStatus)) return std::nullopt;
    if ((directory & dirAllocSize) && !c.read(e.allocatedSize)) return std::nullopt;
    if ((file & fileLinkCount) && !c.read(e.linkCount)) return std::nullopt;
    if ((file & fileTotalSize) && !c.read(e.logicalSize)) return std::nullopt;
    if ((file & fileAllocSize) && !c.read(e.allocatedSize)) return std::nullopt;
    if (extended & extPrivateSize) {
        std::int64_t v;
        if (!c.read(v)) return std::nullopt;
        e.privateSize = v;
    }
    if ((extended & extCloneID) && !c.read(e.cloneID)) return std::nullopt;
    if ((extended & extExtFlags) && !c.read(e.extendedFlags)) return std::nullopt;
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
    if (seconds > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(seconds);
}

namespace {
std::uint64_t nonNegative(std::int64_t v) {
    return v < 0 ? 0 : static_cast<std::uint64_t>(v);
}
}  // namespace

node_model::NodeSizes entrySizes(const DirectoryReader::Entry& e) noexcept {
    std::uint64_t allocated = nonNegative(e.allocatedSize);
    if (e.objectType == typeDirectory) return {allocated, 0, allocated};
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
