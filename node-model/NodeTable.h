#pragma once
// One scanned folder tree as parallel columns: one entry per node in each column, all names in
// one shared byte buffer. A node is its NodeID, the index into every column. Parents come
// before their children, and the children of a node are contiguous.
//
// A table grows while the scanner walks and is only read once the scan is finished; relocation
// and splicing build a new table from an old one. A table has no lock of its own: a finished
// table is an immutable value that any thread may read.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "node-model/NodeBatch.h"
#include "node-model/NodeRelocation.h"
#include "node-model/NodeValues.h"
#include "node-model/ScanInfo.h"
#include "support/Date.h"
#include "support/Precondition.h"

namespace node_model {

/// The children range of one node: a random-access collection of NodeID whose element at
/// index i is the node i.
struct NodeIDs {
    std::int64_t startIndex = 0;
    std::int64_t endIndex = 0;

    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = NodeID;
        using difference_type = std::int64_t;
        using pointer = void;
        using reference = NodeID;

        constexpr iterator() = default;
        constexpr explicit iterator(std::int64_t index) : index_(index) {}
        constexpr NodeID operator*() const { return NodeID(static_cast<std::uint32_t>(index_)); }
        constexpr NodeID operator[](difference_type n) const { return NodeID(static_cast<std::uint32_t>(index_ + n)); }
        constexpr iterator& operator++() {
            ++index_;
            return *this;
        }
        constexpr iterator operator++(int) {
            auto t = *this;
            ++index_;
            return t;
        }
        constexpr iterator& operator--() {
            --index_;
            return *this;
        }
        constexpr iterator operator--(int) {
            auto t = *this;
            --index_;
            return t;
        }
        constexpr iterator& operator+=(difference_type n) {
            index_ += n;
            return *this;
        }
        constexpr iterator& operator-=(difference_type n) {
            index_ -= n;
            return *this;
        }
        friend constexpr iterator operator+(iterator i, difference_type n) { return i += n; }
        friend constexpr iterator operator+(difference_type n, iterator i) { return i += n; }
        friend constexpr iterator operator-(iterator i, difference_type n) { return i -= n; }
        friend constexpr difference_type operator-(iterator a, iterator b) { return a.index_ - b.index_; }
        friend constexpr auto operator<=>(iterator, iterator) = default;
        friend constexpr bool operator==(iterator, iterator) = default;

    private:
        std::int64_t index_ = 0;
    };

    constexpr iterator begin() const { return iterator(startIndex); }
    constexpr iterator end() const { return iterator(endIndex); }
    constexpr std::int64_t size() const { return endIndex - startIndex; }
    constexpr bool empty() const { return endIndex <= startIndex; }
    /// The node i; i must lie in the range.
    NodeID operator[](std::int64_t i) const {
        PARDLE_PRECONDITION(i >= startIndex && i < endIndex && i <= 0xFFFFFFFF);
        return NodeID(static_cast<std::uint32_t>(i));
    }
    bool contains(NodeID id) const { return id.value >= startIndex && id.value < endIndex; }

    friend constexpr bool operator==(const NodeIDs&, const NodeIDs&) = default;
};

/// Storage of one column: a vector whose growth leaves new elements uninitialised, so that a
/// column can be sized and then filled in one pass (by a file read or a loop) without first
/// being cleared. Storage of 4 MiB or more starts on a 2 MiB boundary, so that large pages can
/// back a big column from its third MiB on.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    static constexpr std::size_t largeAlignment = std::size_t(2) << 20;
    static constexpr std::size_t alignedFromBytes = std::size_t(4) << 20;

    UninitializedAllocator() noexcept = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}

    [[nodiscard]] T* allocate(std::size_t n) {
        if (n >= alignedFromBytes / sizeof(T)) {
            if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
            return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(largeAlignment)));
        }
        return std::allocator<T>::allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n >= alignedFromBytes / sizeof(T)) {
            ::operator delete(p, n * sizeof(T), std::align_val_t(largeAlignment));
            return;
        }
        std::allocator<T>::deallocate(p, n);
    }
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const UninitializedAllocator&, const UninitializedAllocator&) noexcept { return true; }
};

template <class T>
using Column = std::vector<T, UninitializedAllocator<T>>;

class NodeTable {
public:
    /// The eleven node columns and the names, in the table's order: the form in which the
    /// snapshot file stores and hands over a table.
    struct Columns {
        Column<std::uint32_t> parents;
        Column<std::uint32_t> nameOffsets;
        Column<std::uint16_t> nameLengths;
        Column<std::uint8_t> kinds;
        Column<std::uint8_t> flagBits;
        Column<std::uint32_t> firstChildren;
        Column<std::uint32_t> childCounts;
        Column<std::uint64_t> allocatedSizes;
        Column<std::uint64_t> logicalSizes;
        Column<std::uint64_t> freeableSizes;  ///< empty when freeable sizes are not tracked
        Column<std::uint32_t> modifiedTimes;
        Column<std::uint8_t> names;

        friend bool operator==(const Columns&, const Columns&) = default;
    };

    /// A table holding only the root, whose name is the root path's bytes.
    NodeTable(std::string_view rootPath, NodeKind kind, NodeSizes sizes, std::uint32_t modified, bool tracksFreeable);
    /// A table over the given columns; tracks freeable sizes when that column is not empty.
    /// Checks nothing: the caller has validated the columns.
    explicit NodeTable(Columns columns);

    // ---- building ----

    /// Appends the batch's entries as the children of `parent`, which must have none yet.
    /// The parent's own sizes are not changed.
    NodeIDs appendChildren(const NodeBatch& batch, NodeID parent);
    /// Appends the batch's rows with the given parent, touching no other node.
    void appendRows(const NodeBatch& batch, NodeID parent);
    /// Adds the sizes to the node and every ancestor; NodeID::none does nothing.
    void addToAncestors(NodeSizes sizes, NodeID node);
    /// Sets the flags in the node's flag byte.
    void addFlags(NodeFlags flags, NodeID node);
    /// Adds every node's sizes to its parent's, from the last node down to node 1.
    void rollUpSizes();
    /// Reserves room in every column and in the names.
    void reserveCapacity(std::size_t nodes, std::size_t nameBytes);

    // ---- building in three steps, so that rows are written outside a builder's lock ----

    /// Rows taken by reserveRows and not yet written.
    struct RowRoom {
        std::size_t first = 0;     ///< the first reserved row
        std::size_t count = 0;     ///< how many rows
        std::size_t nameBase = 0;  ///< where the batch's name bytes go in the names buffer
    };
    /// Whether reserving the rows and name bytes fits in the capacity, so that no column moves.
    bool hasRoomFor(std::size_t rows, std::size_t nameBytes) const noexcept;
    /// Grows every column by the rows and the names by the bytes without writing them. The new
    /// rows hold no values until writeRows fills them: nothing may read them before, and they
    /// belong to no parent until linkChildren.
    RowRoom reserveRows(std::size_t rows, std::size_t nameBytes);
    /// Writes the batch into its reserved rows with the given parent (the batch's entry and name
    /// counts must be the room's). Touches only those rows and their name bytes, and reads no
    /// column's length, so rooms may be written at the same time on different threads while
    /// other rows are reserved, as long as no column moves (hasRoomFor).
    void writeRows(const RowRoom& room, const NodeBatch& batch, NodeID parent);
    /// Makes the written rows the children of `parent`, which must have none yet.
    NodeIDs linkChildren(NodeID parent, const RowRoom& room);

    // ---- reading (every NodeID must be a node of this table) ----

    std::size_t count() const noexcept { return c_.parents.size(); }
    bool tracksFreeable() const noexcept { return tracksFreeable_; }
    /// The name of node 0, as text.
    std::string rootPath() const;
    /// The node's name as text, invalid UTF-8 repaired to U+FFFD.
    std::string name(NodeID node) const;
    /// The node's name bytes inside the names buffer, unchanged (valid while the table is).
    std::string_view nameBytes(NodeID node) const {
        check(node);
        return std::string_view(reinterpret_cast<const char*>(c_.names.data()) + c_.nameOffsets[node.value],
                                c_.nameLengths[node.value]);
    }
    /// Calls the closure with the node's name bytes and returns its result.
    template <class F>
    decltype(auto) withNameBytes(NodeID node, F&& body) const {
        return std::forward<F>(body)(nameBytes(node));
    }
    NodeKind kind(NodeID node) const {
        check(node);
        return nodeKindOrOther(c_.kinds[node.value]);
    }
    NodeFlags flags(NodeID node) const {
        check(node);
        return NodeFlags(c_.flagBits[node.value]);
    }
    /// The parent, or none for the root.
    std::optional<NodeID> parent(NodeID node) const {
        check(node);
        std::uint32_t p = c_.parents[node.value];
        if (p == NodeID::none.value) return std::nullopt;
        return NodeID(p);
    }
    NodeIDs children(NodeID node) const {
        check(node);
        std::int64_t first = c_.firstChildren[node.value];
        return NodeIDs{first, first + c_.childCounts[node.value]};
    }
    /// The node's sizes; freeable 0 when the table does not track freeable sizes.
    NodeSizes sizes(NodeID node) const {
        check(node);
        return NodeSizes{c_.allocatedSizes[node.value], c_.logicalSizes[node.value],
                         tracksFreeable_ ? c_.freeableSizes[node.value] : 0};
    }
    std::uint64_t size(NodeID node, SizeMode mode) const {
        check(node);
        switch (mode) {
            case SizeMode::allocated:
                return c_.allocatedSizes[node.value];
            case SizeMode::logical:
                return c_.logicalSizes[node.value];
            case SizeMode::freeable:
                return tracksFreeable_ ? c_.freeableSizes[node.value] : 0;
        }
        return 0;
    }
    /// What the node itself occupies: its sizes less its children's, each count floored at 0.
    NodeSizes ownSizes(NodeID node) const;
    std::uint32_t modifiedTime(NodeID node) const {
        check(node);
        return c_.modifiedTimes[node.value];
    }
    /// The modification time as a date, or none when unknown (0).
    std::optional<support::Date> modifiedDate(NodeID node) const;
    /// Asks the processor for the node's modification time and flags ahead of reading them, where
    /// nodes are read out of their order (no effect on the result; a node outside the table is
    /// ignored).
    void prefetchTimeAndFlags(NodeID node) const {
        if (node.value >= c_.modifiedTimes.size()) return;
        __builtin_prefetch(&c_.modifiedTimes[node.value]);
        __builtin_prefetch(&c_.flagBits[node.value]);
    }
    /// The children in display order: larger count first, then by name as Unicode text; stable.
    std::vector<NodeID> sortedChildren(NodeID node, SizeMode mode) const;
    /// The node's full path: the root's name, then the names below it joined with "/". Names
    /// are the file system's bytes.
    std::string path(NodeID node) const;
    /// The node at a full path, or none. The root's name is matched as Unicode text, every
    /// name below it by its exact bytes.
    std::optional<NodeID> nodeAtPath(std::string_view path) const;
    /// The number of ancestors (0 for the root).
    std::size_t depth(NodeID node) const;
    /// Whether the node is the ancestor or lies below it.
    bool isInside(NodeID node, NodeID ancestor) const;
    /// Node count times bytesPerNode, plus the length of the names.
    std::uint64_t estimatedByteCount() const noexcept { return count() * bytesPerNode() + c_.names.size(); }
    /// 48 when freeable sizes are tracked, else 40: the widths of one entry of every column.
    std::uint64_t bytesPerNode() const noexcept { return tracksFreeable_ ? 48 : 40; }

    const Columns& columns() const noexcept { return c_; }

    // ---- rebuilding ----

    /// A new table, breadth-first, with the relocations applied; and the old-to-new map.
    std::pair<NodeTable, NodeIDMap> applyingRelocations(const NodeRelocations& relocations) const;
    /// Whether the fresh table of a rescanned folder can take the folder's place.
    bool canSplice(const NodeTable& fresh, NodeID folder) const;
    /// A new table with the fresh subtree in the folder's place; this table and the identity map
    /// when the splice is not possible.
    std::pair<NodeTable, NodeIDMap> splicing(const NodeTable& fresh, NodeID folder) const;
    /// The tallies of everything below the node, and of the node itself when asked.
    ScanCounts subtreeCounts(NodeID node, bool includingNode) const;

private:
    void check(NodeID node) const { PARDLE_PRECONDITION_MSG(node.value < count(), "node outside the table"); }

    Columns c_;
    bool tracksFreeable_ = false;
};

}  // namespace node_model
