#pragma once
// The children of one folder, gathered outside a node table and appended to it in one step.
// Entries are fixed-size records; all names share one byte buffer.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "node-model/NodeValues.h"

namespace node_model {

class NodeBatch {
public:
    struct Entry {
        std::uint32_t nameStart = 0;   ///< offset of the name in nameBytes
        std::uint16_t nameLength = 0;  ///< at most 65,535
        NodeKind kind = NodeKind::other;
        NodeFlags flags;
        NodeSizes sizes;             ///< for a folder, what the folder itself occupies
        std::uint32_t modified = 0;  ///< seconds since 1970, 0 unknown
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    NodeBatch() = default;

    /// Appends an entry whose name is the given bytes; returns its index. A name longer than
    /// 65,535 bytes keeps all its bytes in the buffer but the entry covers only the first 65,535.
    std::size_t append(std::span<const std::uint8_t> name, NodeKind kind, NodeFlags flags, NodeSizes sizes,
                       std::uint32_t modified);
    std::size_t append(std::string_view name, NodeKind kind, NodeFlags flags, NodeSizes sizes, std::uint32_t modified) {
        return append(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()), kind, flags, sizes,
                      modified);
    }

    /// Empties the batch, keeping the reserved capacity of both lists.
    void removeAll() noexcept;

    /// Reserves room for entries and name bytes.
    void reserve(std::size_t entries, std::size_t nameBytes);

    const std::vector<Entry>& entries() const noexcept { return entries_; }
    const std::vector<std::uint8_t>& nameBytes() const noexcept { return nameBytes_; }
    const NodeSizes& totalSizes() const noexcept { return totalSizes_; }
    std::size_t count() const noexcept { return entries_.size(); }
    bool isEmpty() const noexcept { return entries_.empty(); }

    /// The kind of the entry at an index (precondition: in range).
    NodeKind kind(std::size_t index) const;
    /// The name of the entry at an index, as text (invalid UTF-8 repaired to U+FFFD).
    std::string name(std::size_t index) const;
    /// The name bytes of the entry at an index, unchanged.
    std::string_view nameBytes(std::size_t index) const;

private:
    std::vector<Entry> entries_;
    std::vector<std::uint8_t> nameBytes_;
    NodeSizes totalSizes_;
};

}  // namespace node_model
