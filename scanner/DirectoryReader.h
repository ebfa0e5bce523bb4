#pragma once
// Reads every entry of one open folder with the bulk attribute call and decodes each packed
// record into an Entry; also turns one entry into the values of a node-table row.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "node-model/NodeValues.h"
#include "platform/SystemError.h"
#include "platform/files/BulkAttributes.h"
#include "support/Result.h"

namespace scanner {

class DirectoryReader {
public:
    static constexpr std::size_t bufferSize = 262'144;

    /// One decoded record. `name` points into the reader's buffer (valid until the next call).
    struct Entry {
        std::string_view name;
        std::uint32_t error = 0;
        std::int32_t device = 0;
        std::uint32_t objectType = 0;
        std::int64_t modified = 0;
        std::uint32_t flags = 0;
        std::uint64_t fileID = 0;
        std::uint32_t mountStatus = 0;
        std::uint32_t linkCount = 1;
        std::int64_t logicalSize = 0;
        std::int64_t allocatedSize = 0;
        std::optional<std::int64_t> privateSize;
        std::uint64_t cloneID = 0;
        std::uint64_t extendedFlags = 0;
    };

    /// A reader whose request asks for private sizes when `requestsPrivateSize`.
    explicit DirectoryReader(bool requestsPrivateSize);

    const platform::AttributeList& attributes() const noexcept { return attributes_; }

    /// Decodes the record at the start of `bytes` (which holds the record and anything after it).
    /// None when the record is malformed: a length below the header or beyond the bytes, a value
    /// beyond the length, or a name reference outside the record.
    static std::optional<Entry> parseEntry(std::span<const std::uint8_t> bytes);
    /// The same into an existing entry (every field set); false for a malformed record.
    static bool decode(std::span<const std::uint8_t> bytes, Entry& entry);

    /// Reads the open folder to its end, calling visit(const Entry&) for every entry in listing
    /// order. Fails with the "read" error that stopped the reading (EBADMSG for a malformed
    /// record); entries visited before a failure stay visited. EINTR is retried.
    template <class Visit>
    support::Result<void, platform::SystemError> readFolder(int folder, Visit&& visit) {
        for (;;) {
            int n = platform::getattrlistbulk(folder, attributes_, buffer_.get(), bufferSize,
                                              platform::attr::optionExtendedCommon);
            if (n == 0) return {};
            if (n < 0) {
                if (errno == EINTR) continue;
                return support::unexpected(platform::SystemError{"read", {}, errno});
            }
            std::size_t at = 0;
            Entry entry;
            for (int i = 0; i < n; ++i) {
                std::span<const std::uint8_t> rest(buffer_.get() + at, bufferSize - at);
                if (!decode(rest, entry)) return support::unexpected(platform::SystemError{"read", {}, EBADMSG});
                visit(static_cast<const Entry&>(entry));
                std::uint32_t length;
                std::memcpy(&length, rest.data(), 4);
                at += length;
            }
        }
    }

private:
    platform::AttributeList attributes_;
    std::unique_ptr<std::uint8_t[]> buffer_;
};

// ---- node values of one entry ----

/// directory for type 2, file for 1, symlink for 5, other for everything else.
node_model::NodeKind nodeKind(std::uint32_t objectType) noexcept;
/// The modification time clamped to 0 ... 4,294,967,295.
std::uint32_t clampedModified(std::int64_t seconds) noexcept;
/// The sizes of the entry: a folder's own allocated size (freeable the same, logical 0), or a
/// file's allocated, logical and freeable (private size when returned, else allocated).
node_model::NodeSizes entrySizes(const DirectoryReader::Entry& entry) noexcept;
/// The flags of an entry that is not a folder (sharesBlocks, sparse, purgeable, dataless).
node_model::NodeFlags entryFlags(const DirectoryReader::Entry& entry) noexcept;

}  // namespace scanner
