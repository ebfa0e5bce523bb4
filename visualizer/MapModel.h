#pragma once
// The values that cross between the app and the disk map: what to draw (MapInput and its
// identity MapInput::Key, the colour key of every node, the emphasis marks), the kinds of cells,
// what one cell holds (MapHit) and the outline of one element. Plain values, usable on any thread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "node-model/NodeTable.h"
#include "node-model/NodeValues.h"
#include "support/Fields.h"
#include "visualizer/Geometry.h"

namespace visualizer {

using node_model::NodeID;
using node_model::NodeTable;
using node_model::SizeMode;

enum class MapStyle { treemap, sunburst };
inline constexpr MapStyle allMapStyles[] = {MapStyle::treemap, MapStyle::sunburst};
std::string_view toString(MapStyle style);
/// Exact, case-sensitive; none for any other text.
std::optional<MapStyle> mapStyleFromString(std::string_view text);

enum class MapCellKind : std::uint8_t { root = 0, openFolder = 1, closedFolder = 2, file = 3, smallerItems = 4 };
std::optional<MapCellKind> mapCellKindFromRaw(std::uint8_t raw);
constexpr bool isFolder(MapCellKind kind) {
    return static_cast<std::uint8_t>(kind) < 3;
}

/// Bytes shared by every copy until one copy is changed, which then takes its own: a colour key
/// column of millions of nodes goes from the document to each map input and page without a copy.
/// Reads through a const object never copy; a write through a shared one copies once.
class SharedBytes {
public:
    SharedBytes() = default;
    SharedBytes(std::vector<std::uint8_t> bytes)  // NOLINT: a column of bytes is shared bytes
        : bytes_(std::make_shared<std::vector<std::uint8_t>>(std::move(bytes))) {}
    SharedBytes(std::initializer_list<std::uint8_t> bytes) : SharedBytes(std::vector<std::uint8_t>(bytes)) {}

    std::size_t size() const noexcept { return bytes_ ? bytes_->size() : 0; }
    bool empty() const noexcept { return size() == 0; }
    const std::uint8_t* data() const noexcept { return bytes_ ? bytes_->data() : nullptr; }
    const std::uint8_t* begin() const noexcept { return data(); }
    const std::uint8_t* end() const noexcept { return data() + size(); }
    std::uint8_t operator[](std::size_t i) const { return (*bytes_)[i]; }

    /// The bytes to change, this copy's own (copied first when shared).
    std::vector<std::uint8_t>& own() {
        if (!bytes_)
            bytes_ = std::make_shared<std::vector<std::uint8_t>>();
        else if (bytes_.use_count() > 1)
            bytes_ = std::make_shared<std::vector<std::uint8_t>>(*bytes_);
        return *bytes_;
    }
    std::uint8_t& operator[](std::size_t i) { return own()[i]; }
    void resize(std::size_t count) { own().resize(count); }
    void assign(std::size_t count, std::uint8_t value) { own().assign(count, value); }

    friend bool operator==(const SharedBytes& a, const SharedBytes& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const SharedBytes& a, const std::vector<std::uint8_t>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    std::shared_ptr<std::vector<std::uint8_t>> bytes_;
};

/// One colour key per node id; nodes past the end have key 0.
struct NodeColorKeys {
    SharedBytes keys;
    std::uint8_t key(NodeID node) const { return node.value < keys.size() ? keys[node.value] : 0; }
    static const NodeColorKeys& empty();
};

/// Emphasis marks per node id: 0 not lit, 1 ancestor of a lit item, 2 and above lit.
struct MapEmphasis {
    std::vector<std::uint8_t> keys;
    std::int64_t revision = 0;
    bool isEmphasized(NodeID node) const { return node.value < keys.size() && keys[node.value] > 1; }
};

/// What the map of a running scan knows besides its reduced tree: the node of the scanned table
/// each node stands for, whether each node's whole subtree has been read, and the size the root is
/// expected to reach (0 when unknown). Live layouts keep finished folders where they were.
struct LiveMapFacts {
    std::vector<std::uint32_t> sourceIds;  ///< per node of the map's tree
    std::vector<std::uint8_t> complete;    ///< per node: 1 when its subtree is read to the end
    std::uint64_t expectedRootSize = 0;
    bool isComplete(NodeID node) const { return node.value < complete.size() && complete[node.value] != 0; }
    std::uint32_t source(NodeID node) const {
        return node.value < sourceIds.size() ? sourceIds[node.value] : NodeID::none.value;
    }
};

struct MapInput {
    struct Key {
        std::int64_t revision = 0;
        NodeID root = NodeID::root;
        MapStyle style = MapStyle::treemap;
        SizeMode sizeMode = SizeMode::allocated;
        std::int64_t coloring = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

    std::shared_ptr<const NodeTable> tree;  ///< shared, never changed by the map
    NodeColorKeys colors;
    Key key;
    /// Present while a scan runs: the map keeps the cells of finished folders between its inputs.
    std::shared_ptr<const LiveMapFacts> live;
};

/// What lies at one element of a layout.
struct MapHit {
    NodeID node;
    MapCellKind kind = MapCellKind::root;
    std::uint64_t size = 0;
    std::int64_t hiddenCount = 0;
    std::uint8_t colorKey = 0;
    std::int64_t depth = 0;
    friend bool operator==(const MapHit&, const MapHit&) = default;
};

/// The outline of one element: a rectangle with optional rounded corners (treemap cells), the
/// centre disc, a full ring (two circles, filled even-odd) or an annular sector (sunburst).
/// Angles are the layout's: 0 at 12 o'clock, growing clockwise on screen.
struct MapOutline {
    enum class Shape { roundedRect, disc, ring, sector };
    Shape shape = Shape::roundedRect;
    Rect rect;                ///< roundedRect
    double cornerRadius = 0;  ///< roundedRect
    Point center;
    double innerRadius = 0;
    double outerRadius = 0;  ///< disc: its radius
    double startAngle = 0;
    double endAngle = 0;

    /// The tight bounding box of the outline.
    Rect boundingBox() const;
    friend bool operator==(const MapOutline&, const MapOutline&) = default;
};

/// The point at layout angle θ and radius r around c.
inline Point pointAt(Point c, double r, double theta) {
    return Point{c.x + r * std::sin(theta), c.y - r * std::cos(theta)};
}

}  // namespace visualizer

PARDLE_FIELDS(visualizer::MapInput::Key, revision, root, style, sizeMode, coloring);
PARDLE_FIELDS(visualizer::MapHit, node, kind, size, hiddenCount, colorKey, depth);
