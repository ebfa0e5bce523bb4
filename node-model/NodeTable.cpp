/*
 * Stores a tree as parallel columns in which a node's identifier is its row number. The root is
 * row 0, a folder's children are one run of consecutive rows, and all names share one byte buffer.
 * Building goes in steps: reserveRows grows the columns, writeRows fills the new rows, and
 * linkChildren makes them visible from their parent. Sizes then reach the folders through
 * addToAncestors or rollUpSizes. Several methods rely on a parent having a lower identifier than
 * its children.
 */
#include "node-model/NodeTable.h"

#include <algorithm>

#include "support/Unicode.h"

namespace node_model {

namespace {
// The highest identifier is therefore 0xFFFFFFFE, which leaves 0xFFFFFFFF free to mean no node.
constexpr std::uint64_t maxNodeCount = 0xFFFFFFFFu;  // fewer than 2^32 nodes
constexpr std::uint64_t maxNameOffset = 0xFFFFFFFFu;

template <class T>
void growBy(Column<T>& column, std::size_t extra) {
    column.resize(column.size() + extra);
}
}  // namespace

// The root's name is the whole root path, which is why path and nodeAtPath treat row 0 differently
// from the rest.
NodeTable::NodeTable(std::string_view rootPath, NodeKind kind, NodeSizes sizes, std::uint32_t modified,
                     bool tracksFreeable)
    : tracksFreeable_(tracksFreeable) {
    c_.names.assign(rootPath.begin(), rootPath.end());
    c_.parents.push_back(NodeID::none.value);
    c_.nameOffsets.push_back(0);
    c_.nameLengths.push_back(static_cast<std::uint16_t>(std::min<std::size_t>(rootPath.size(), 65535)));
    c_.kinds.push_back(value(kind));
    c_.flagBits.push_back(0);
    c_.firstChildren.push_back(0);
    c_.childCounts.push_back(0);
    c_.allocatedSizes.push_back(sizes.allocated);
    c_.logicalSizes.push_back(sizes.logical);
    // Without tracking this column stays empty, so each use of it by row has to test
    // tracksFreeable_ first.
    if (tracksFreeable_) c_.freeableSizes.push_back(sizes.freeable);
    c_.modifiedTimes.push_back(modified);
}

// The flag is read from c_, because the parameter has been moved from by then. Members are
// initialized in the order of their declaration, so c_ must be declared before tracksFreeable_.
NodeTable::NodeTable(Columns columns) : c_(std::move(columns)), tracksFreeable_(!c_.freeableSizes.empty()) {}

// ---- building ----

void NodeTable::appendRows(const NodeBatch& batch, NodeID parent) {
    // The rows name their parent, but the parent's child range is left as it was, so walks down
    // the tree do not see them yet.
    writeRows(reserveRows(batch.count(), batch.nameBytes().size()), batch, parent);
}

NodeIDs NodeTable::appendChildren(const NodeBatch& batch, NodeID parent) {
    check(parent);
    // Children must form one unbroken run, so a folder that has some cannot take a second batch.
    // An empty batch leaves the count at 0, and another may follow.
    PARDLE_PRECONDITION_MSG(c_.childCounts[parent.value] == 0, "a folder's children are appended twice");
    PARDLE_PRECONDITION(batch.count() <= 0xFFFFFFFFu);
    RowRoom room = reserveRows(batch.count(), batch.nameBytes().size());
    writeRows(room, batch, parent);
    return linkChildren(parent, room);
}

// Tells whether the rows and name bytes fit without a reallocation of any column. A reallocation
// would move the storage to which writeRows holds pointers.
bool NodeTable::hasRoomFor(std::size_t rows, std::size_t nameBytes) const noexcept {
    auto fits = [rows](const auto& column) { return column.capacity() - column.size() >= rows; };
    return fits(c_.parents) && fits(c_.nameOffsets) && fits(c_.nameLengths) && fits(c_.kinds) && fits(c_.flagBits) &&
           fits(c_.firstChildren) && fits(c_.childCounts) && fits(c_.allocatedSizes) && fits(c_.logicalSizes) &&
           (!tracksFreeable_ || fits(c_.freeableSizes)) && fits(c_.modifiedTimes) &&
           c_.names.capacity() - c_.names.size() >= nameBytes;
}

// Grows every column by the same number of rows and returns where the new part begins. With 3
// nodes and 20 name bytes, a request for 2 rows gives first row 3, count 2 and name base 20.
NodeTable::RowRoom NodeTable::reserveRows(std::size_t rows, std::size_t nameBytes) {
    const std::size_t base = c_.names.size();
    PARDLE_PRECONDITION_MSG(base <= maxNameOffset, "the names of a table reach 4 GiB");
    // Taken before the columns grow, so it is the identifier of the first new row.
    const std::size_t first = count();
    PARDLE_PRECONDITION_MSG(first + rows <= maxNodeCount, "a table reaches 2^32 nodes");
    growBy(c_.names, nameBytes);
    growBy(c_.parents, rows);
    growBy(c_.nameOffsets, rows);
    growBy(c_.nameLengths, rows);
    growBy(c_.kinds, rows);
    growBy(c_.flagBits, rows);
    growBy(c_.firstChildren, rows);
    growBy(c_.childCounts, rows);
    growBy(c_.allocatedSizes, rows);
    growBy(c_.logicalSizes, rows);
    if (tracksFreeable_) growBy(c_.freeableSizes, rows);
    growBy(c_.modifiedTimes, rows);
    return RowRoom{first, rows, base};
}

void NodeTable::writeRows(const RowRoom& room, const NodeBatch& batch, NodeID parent) {
    const auto& entries = batch.entries();
    const auto& nameBytes = batch.nameBytes();
    PARDLE_PRECONDITION(entries.size() == room.count);
    if (!nameBytes.empty()) std::copy(nameBytes.begin(), nameBytes.end(), c_.names.data() + room.nameBase);
    // Through the columns' storage, never their lengths, which another thread may be growing.
    std::uint32_t* parents = c_.parents.data() + room.first;
    std::uint32_t* nameOffsets = c_.nameOffsets.data() + room.first;
    std::uint16_t* nameLengths = c_.nameLengths.data() + room.first;
    std::uint8_t* kinds = c_.kinds.data() + room.first;
    std::uint8_t* flagBits = c_.flagBits.data() + room.first;
    std::uint32_t* firstChildren = c_.firstChildren.data() + room.first;
    std::uint32_t* childCounts = c_.childCounts.data() + room.first;
    std::uint64_t* allocated = c_.allocatedSizes.data() + room.first;
    std::uint64_t* logical = c_.logicalSizes.data() + room.first;
    std::uint64_t* freeable = tracksFreeable_ ? c_.freeableSizes.data() + room.first : nullptr;
    std::uint32_t* modified = c_.modifiedTimes.data() + room.first;
    for (std::size_t j = 0; j < room.count; ++j) {
        const NodeBatch::Entry& e = entries[j];
        // Offsets in a batch count from its own buffer: base 20 and start 5 give 25. The sum is
        // made in 64 bits so that passing 4 GiB is noticed instead of wrapping.
        const std::uint64_t offset = static_cast<std::uint64_t>(room.nameBase) + e.nameStart;
        PARDLE_PRECONDITION_MSG(offset <= maxNameOffset, "a name starts beyond 4 GiB");
        parents[j] = parent.value;
        nameOffsets[j] = static_cast<std::uint32_t>(offset);
        nameLengths[j] = e.nameLength;
        kinds[j] = value(e.kind);
        flagBits[j] = e.flags.value;
        // A new row has no children until a later linkChildren names it as the parent.
        firstChildren[j] = 0;
        childCounts[j] = 0;
        allocated[j] = e.sizes.allocated;
        logical[j] = e.sizes.logical;
        if (freeable) freeable[j] = e.sizes.freeable;
        modified[j] = e.modified;
    }
}

// Publishes rows that are already written as the children of a folder. The returned range excludes
// its end: first 3 and count 2 give 3 to 5, which holds nodes 3 and 4.
NodeIDs NodeTable::linkChildren(NodeID parent, const RowRoom& room) {
    check(parent);
    PARDLE_PRECONDITION_MSG(c_.childCounts[parent.value] == 0, "a folder's children are appended twice");
    PARDLE_PRECONDITION(room.first <= maxNodeCount && room.count <= 0xFFFFFFFFu);
    c_.firstChildren[parent.value] = static_cast<std::uint32_t>(room.first);
    c_.childCounts[parent.value] = static_cast<std::uint32_t>(room.count);
    return NodeIDs{static_cast<std::int64_t>(room.first), static_cast<std::int64_t>(room.first + room.count)};
}

// Adds to the node itself and to every folder above it, up to the root. Sizes spread this way must
// not go through rollUpSizes as well, or they count twice.
void NodeTable::addToAncestors(NodeSizes sizes, NodeID node) {
    std::uint32_t i = node.value;
    while (i != NodeID::none.value) {
        check(NodeID(i));
        c_.allocatedSizes[i] += sizes.allocated;
        c_.logicalSizes[i] += sizes.logical;
        if (tracksFreeable_) c_.freeableSizes[i] += sizes.freeable;
        i = c_.parents[i];
    }
}

void NodeTable::addFlags(NodeFlags flags, NodeID node) {
    check(node);
    // Flags are only added here; those already set remain.
    c_.flagBits[node.value] |= flags.value;
}

// Turns own sizes into subtree totals, and must run once only, since a second run would add the
// totals again. Take a chain 0, 1, 2 with own sizes 1, 2, 4: row 2 makes row 1 hold 6, and row 1
// makes row 0 hold 7.
void NodeTable::rollUpSizes() {
    const std::size_t n = count();
    // Going from the last row down means a node is complete before it is added to its parent. The
    // loop ends after row 1, as the root has no parent.
    for (std::size_t i = n; i-- > 1;) {
        const std::uint32_t p = c_.parents[i];
        c_.allocatedSizes[p] += c_.allocatedSizes[i];
        c_.logicalSizes[p] += c_.logicalSizes[i];
        if (tracksFreeable_) c_.freeableSizes[p] += c_.freeableSizes[i];
    }
}

// Both numbers are totals for the whole table, not amounts on top of what it holds.
void NodeTable::reserveCapacity(std::size_t nodes, std::size_t nameBytes) {
    c_.parents.reserve(nodes);
    c_.nameOffsets.reserve(nodes);
    c_.nameLengths.reserve(nodes);
    c_.kinds.reserve(nodes);
    c_.flagBits.reserve(nodes);
    c_.firstChildren.reserve(nodes);
    c_.childCounts.reserve(nodes);
    c_.allocatedSizes.reserve(nodes);
    c_.logicalSizes.reserve(nodes);
    if (tracksFreeable_) c_.freeableSizes.reserve(nodes);
    c_.modifiedTimes.reserve(nodes);
    c_.names.reserve(nameBytes);
}

// ---- reading ----

std::string NodeTable::rootPath() const {
    return name(NodeID::root);
}

std::string NodeTable::name(NodeID node) const {
    return support::repairedUTF8(nameBytes(node));
}

// Undoes the roll-up for one node by taking the children's totals from its own: 10 with children
// of 4 and 3 leaves 3.
NodeSizes NodeTable::ownSizes(NodeID node) const {
    NodeSizes own = sizes(node);
    // Stops at zero, because an unsigned subtraction below it would wrap to a huge size.
    auto floorSub = [](std::uint64_t& a, std::uint64_t b) { a = a > b ? a - b : 0; };
    for (NodeID child : children(node)) {
        NodeSizes s = sizes(child);
        floorSub(own.allocated, s.allocated);
        floorSub(own.logical, s.logical);
        floorSub(own.freeable, s.freeable);
    }
    return own;
}

std::optional<support::Date> NodeTable::modifiedDate(NodeID node) const {
    std::uint32_t t = modifiedTime(node);
    // Zero stands for an unknown time, so it gives no date instead of the start of 1970.
    if (t == 0) return std::nullopt;
    return support::Date::fromUnix(static_cast<double>(t));
}

std::vector<NodeID> NodeTable::sortedChildren(NodeID node, SizeMode mode) const {
    NodeIDs range = children(node);
    std::vector<NodeID> out(range.begin(), range.end());
    // Largest first, and equal sizes by name. Children equal in both keep their table order,
    // because the sort is stable.
    std::stable_sort(out.begin(), out.end(), [&](NodeID a, NodeID b) {
        std::uint64_t sa = size(a, mode), sb = size(b, mode);
        if (sa != sb) return sa > sb;
        return support::compareUnicode(nameBytes(a), nameBytes(b)) < 0;
    });
    return out;
}

std::string NodeTable::path(NodeID node) const {
    check(node);
    std::string_view root = nameBytes(NodeID::root);
    if (node == NodeID::root) return std::string(root);
    std::vector<std::string_view> parts;
    std::size_t length = 0;
    // The climb collects names from the node upwards and leaves out the root, so they are joined
    // in reverse below.
    for (std::uint32_t i = node.value; i != 0 && i != NodeID::none.value; i = c_.parents[i]) {
        parts.push_back(nameBytes(NodeID(i)));
        length += parts.back().size() + 1;
    }
    std::string out;
    out.reserve(root.size() + length);
    out.append(root);
    // A root of "/" already ends in a slash, so its child is "/usr" and not "//usr".
    bool needSlash = root.empty() || root.back() != '/';
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (needSlash) out += '/';
        out.append(*it);
        needSlash = true;
    }
    return out;
}

namespace {

// Where the part of `path` that stands for `root` ends, when the path begins with the root (as
// Unicode text) at a "/" boundary; none otherwise.
std::optional<std::size_t> rootPrefixEnd(std::string_view path, std::string_view root) {
    const bool rootEndsWithSlash = !root.empty() && root.back() == '/';
    // The usual case: the same bytes.
    if (path.substr(0, root.size()) == root) {
        // Without the boundary, a root of "/Users/an" would match "/Users/ann". The size
        // comparison comes first and keeps the index within the path.
        if (path.size() == root.size() || rootEndsWithSlash || path[root.size()] == '/') return root.size();
    }
    if (!support::pathHasPrefix(path, root)) return std::nullopt;
    // A canonically equivalent spelling: find the shortest head of the path equal to the root.
    for (std::size_t k = 0; k <= path.size(); ++k) {
        // The root's byte length is no guide here: an accented e takes 2 bytes as one code point
        // and 3 as a letter with a combining accent. Only ends at a boundary are therefore tried.
        const bool boundary = k == path.size() || path[k] == '/' || (rootEndsWithSlash && k > 0 && path[k - 1] == '/');
        if (boundary && support::equalUnicode(path.substr(0, k), root)) return k;
    }
    return std::nullopt;
}

}  // namespace

// Follows the path one name at a time from the root. The root part may be spelled in an equivalent
// Unicode form, but the names below it must match byte for byte.
std::optional<NodeID> NodeTable::nodeAtPath(std::string_view path) const {
    auto end = rootPrefixEnd(path, nameBytes(NodeID::root));
    if (!end) return std::nullopt;
    std::string_view rest = path.substr(*end);
    std::uint32_t current = 0;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view piece = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Empty pieces come from leading, doubled or trailing slashes. With root "/data", the path
        // "/data/a//b/" still leads to a and then b.
        if (piece.empty()) continue;
        const std::uint32_t first = c_.firstChildren[current];
        const std::uint32_t n = c_.childCounts[current];
        std::optional<std::uint32_t> found;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (nameBytes(NodeID(first + i)) == piece) {
                found = first + i;
                break;
            }
        }
        if (!found) return std::nullopt;
        current = *found;
    }
    return NodeID(current);
}

// The root has depth 0 and its children have depth 1.
std::size_t NodeTable::depth(NodeID node) const {
    check(node);
    std::size_t steps = 0;
    for (std::uint32_t p = c_.parents[node.value]; p != NodeID::none.value; p = c_.parents[p]) ++steps;
    return steps;
}

// A node counts as inside itself. The climb can stop at the first identifier not above the
// ancestor's: for 9 with parents 5 and 2, and ancestor 4, it ends at 2 and the answer is no.
bool NodeTable::isInside(NodeID node, NodeID ancestor) const {
    check(node);
    std::uint32_t i = node.value;
    while (i > ancestor.value) {
        std::uint32_t p = c_.parents[i];
        if (p == NodeID::none.value) break;
        i = p;
    }
    return i == ancestor.value;
}

// ---- counts ----

ScanCounts NodeTable::subtreeCounts(NodeID node, bool includingNode) const {
    check(node);
    ScanCounts counts;
    // An explicit stack keeps a very deep tree from using up the call stack. The order of visits
    // does not matter, as only sums are made.
    std::vector<std::uint32_t> stack;
    auto pushChildren = [&](std::uint32_t i) {
        const std::uint32_t first = c_.firstChildren[i];
        for (std::uint32_t k = 0; k < c_.childCounts[i]; ++k) stack.push_back(first + k);
    };
    // Without the node itself the walk starts from its children, so a node without children gives
    // zero for every count.
    if (includingNode)
        stack.push_back(node.value);
    else
        pushChildren(node.value);
    std::int64_t entries = 0, dirs = 0, files = 0, links = 0, others = 0, hard = 0, clones = 0;
    std::uint64_t cloneBytes = 0;
    while (!stack.empty()) {
        const std::uint32_t i = stack.back();
        stack.pop_back();
        ++entries;
        switch (c_.kinds[i]) {
            case 1:
                ++dirs;
                break;
            case 2:
                ++files;
                break;
            case 3:
                ++links;
                break;
            default:
                ++others;
                break;
        }
        // These tallies come on top of the one by kind: a duplicate file is still counted among
        // the entries and the files.
        const NodeFlags f(c_.flagBits[i]);
        if (f.contains(NodeFlags::hardLinkDuplicate)) ++hard;
        if (f.contains(NodeFlags::cloneDuplicate)) {
            ++clones;
            // Rounded up to a multiple of 4,096; bytes wrap like every byte size.
            const std::uint64_t logical = c_.logicalSizes[i];
            // For example 1 and 4,096 both give 4,096, 4,097 gives 8,192, and an empty file adds
            // nothing.
            cloneBytes += (logical + 4095) & ~std::uint64_t{4095};
        }
        pushChildren(i);
    }
    counts.entries = entries;
    counts.directories = dirs;
    counts.files = files;
    counts.symlinks = links;
    counts.others = others;
    counts.hardLinkDuplicates = hard;
    counts.cloneDuplicates = clones;
    counts.cloneBytesCountedOnce = cloneBytes;
    return counts;
}

}  // namespace node_model
