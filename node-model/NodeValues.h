#pragma once
// The small values that name and describe one node of a scanned tree: which node (NodeID),
// what it is (NodeKind), what the scanner noticed (NodeFlags), its byte counts (NodeSizes) and
// which count a page uses (SizeMode). Plain values with equality, hashing and JSON forms.

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/Fields.h"
#include "support/Json.h"

namespace node_model {

// ---- NodeID ----

/// The index of a node in its NodeTable.
struct NodeID {
    std::uint32_t value = 0;

    constexpr NodeID() = default;
    constexpr explicit NodeID(std::uint32_t raw) : value(raw) {}

    /// The root of every table.
    static const NodeID root;
    /// No node: the stored parent of the root, and an old node without a new identifier.
    static const NodeID none;

    friend constexpr auto operator<=>(NodeID, NodeID) = default;
    friend constexpr bool operator==(NodeID, NodeID) = default;
};

inline constexpr NodeID NodeID::root{0};
inline constexpr NodeID NodeID::none{0xFFFFFFFFu};

void to_json(support::json::Json& json, NodeID id);
void from_json(const support::json::Json& json, NodeID& id);

// ---- NodeKind ----

/// What a node is, stored as one byte (0 and 5 to 255 are no kind).
enum class NodeKind : std::uint8_t { directory = 1, file = 2, symlink = 3, other = 4 };

inline constexpr std::array<NodeKind, 4> allNodeKinds{NodeKind::directory, NodeKind::file, NodeKind::symlink,
                                                      NodeKind::other};

/// The kind of a stored byte, or none for a byte outside 1 to 4.
constexpr std::optional<NodeKind> nodeKindFromRaw(std::uint8_t raw) {
    if (raw >= 1 && raw <= 4) return static_cast<NodeKind>(raw);
    return std::nullopt;
}
/// The kind of a stored byte as the node table reads it: a byte without a kind reads as `other`.
constexpr NodeKind nodeKindOrOther(std::uint8_t raw) {
    return (raw >= 1 && raw <= 4) ? static_cast<NodeKind>(raw) : NodeKind::other;
}
constexpr std::uint8_t value(NodeKind kind) {
    return static_cast<std::uint8_t>(kind);
}

void to_json(support::json::Json& json, NodeKind kind);
void from_json(const support::json::Json& json, NodeKind& kind);

// ---- NodeFlags ----

/// A set of eight flags in one byte.
struct NodeFlags {
    std::uint8_t value = 0;

    constexpr NodeFlags() = default;
    constexpr explicit NodeFlags(std::uint8_t raw) : value(raw) {}
    /// The bitwise OR of the flags.
    constexpr NodeFlags(std::initializer_list<NodeFlags> flags) {
        for (NodeFlags f : flags) value |= f.value;
    }

    static const NodeFlags hardLinkDuplicate;
    static const NodeFlags cloneDuplicate;
    static const NodeFlags sharesBlocks;
    static const NodeFlags sparse;
    static const NodeFlags purgeable;
    static const NodeFlags dataless;
    static const NodeFlags notEntered;
    static const NodeFlags unreadable;

    /// The names of the eight flags in bit order (bit 0x01 first).
    static constexpr std::array<std::string_view, 8> nameTable{
        "hardLinkDuplicate", "cloneDuplicate", "sharesBlocks", "sparse",
        "purgeable",         "dataless",       "notEntered",   "unreadable"};

    /// The names of the flags present, in ascending bit order.
    std::vector<std::string> names() const;

    constexpr bool isEmpty() const { return value == 0; }
    constexpr bool contains(NodeFlags other) const { return (value & other.value) == other.value; }
    constexpr void insert(NodeFlags other) { value |= other.value; }
    constexpr void remove(NodeFlags other) { value &= static_cast<std::uint8_t>(~other.value); }
    constexpr NodeFlags unionWith(NodeFlags other) const { return NodeFlags(value | other.value); }
    constexpr NodeFlags intersection(NodeFlags other) const { return NodeFlags(value & other.value); }
    constexpr NodeFlags symmetricDifference(NodeFlags other) const { return NodeFlags(value ^ other.value); }
    constexpr NodeFlags subtracting(NodeFlags other) const {
        return NodeFlags(static_cast<std::uint8_t>(value & ~other.value));
    }
    constexpr bool isSubset(NodeFlags other) const { return (value & ~other.value) == 0; }
    constexpr bool isSuperset(NodeFlags other) const { return other.isSubset(*this); }
    constexpr bool isDisjoint(NodeFlags other) const { return (value & other.value) == 0; }

    friend constexpr NodeFlags operator|(NodeFlags a, NodeFlags b) { return a.unionWith(b); }
    friend constexpr NodeFlags operator&(NodeFlags a, NodeFlags b) { return a.intersection(b); }
    friend constexpr NodeFlags operator^(NodeFlags a, NodeFlags b) { return a.symmetricDifference(b); }
    constexpr NodeFlags& operator|=(NodeFlags b) {
        insert(b);
        return *this;
    }
    friend constexpr bool operator==(NodeFlags, NodeFlags) = default;
};

inline constexpr NodeFlags NodeFlags::hardLinkDuplicate{0x01};
inline constexpr NodeFlags NodeFlags::cloneDuplicate{0x02};
inline constexpr NodeFlags NodeFlags::sharesBlocks{0x04};
inline constexpr NodeFlags NodeFlags::sparse{0x08};
inline constexpr NodeFlags NodeFlags::purgeable{0x10};
inline constexpr NodeFlags NodeFlags::dataless{0x20};
inline constexpr NodeFlags NodeFlags::notEntered{0x40};
inline constexpr NodeFlags NodeFlags::unreadable{0x80};

void to_json(support::json::Json& json, NodeFlags flags);
void from_json(const support::json::Json& json, NodeFlags& flags);

// ---- SizeMode ----

/// Which byte count a page shows, sorts and sums by.
enum class SizeMode { allocated, logical, freeable };

inline constexpr std::array<SizeMode, 3> allSizeModes{SizeMode::allocated, SizeMode::logical, SizeMode::freeable};

std::string_view toString(SizeMode mode);
std::optional<SizeMode> sizeModeFromString(std::string_view text);

void to_json(support::json::Json& json, SizeMode mode);
void from_json(const support::json::Json& json, SizeMode& mode);

// ---- NodeSizes ----

/// Three byte counts; additions wrap modulo 2^64.
struct NodeSizes {
    std::uint64_t allocated = 0;
    std::uint64_t logical = 0;
    std::uint64_t freeable = 0;

    static const NodeSizes zero;

    constexpr std::uint64_t value(SizeMode mode) const {
        switch (mode) {
            case SizeMode::allocated:
                return allocated;
            case SizeMode::logical:
                return logical;
            case SizeMode::freeable:
                return freeable;
        }
        return 0;
    }

    constexpr NodeSizes& operator+=(const NodeSizes& other) {
        allocated += other.allocated;
        logical += other.logical;
        freeable += other.freeable;
        return *this;
    }
    friend constexpr NodeSizes operator+(NodeSizes a, const NodeSizes& b) { return a += b; }
    friend constexpr bool operator==(const NodeSizes&, const NodeSizes&) = default;
};

inline constexpr NodeSizes NodeSizes::zero{};

}  // namespace node_model

template <>
struct std::hash<node_model::NodeID> {
    std::size_t operator()(node_model::NodeID id) const noexcept { return std::hash<std::uint32_t>{}(id.value); }
};
template <>
struct std::hash<node_model::NodeFlags> {
    std::size_t operator()(node_model::NodeFlags f) const noexcept { return std::hash<std::uint8_t>{}(f.value); }
};
PARDLE_FIELDS(node_model::NodeSizes, allocated, logical, freeable);
