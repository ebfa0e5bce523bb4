#pragma once
// The steps of an item's path, as the item sheet's path list shows them: the folders from the top
// of the item's volume down to the folder holding the scan, then the scanned nodes from the scan's
// root down to the item. Paths are the file system's bytes; names are for display.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/ScanDocument.h"

namespace app {

struct PathStep {
    std::string id;  ///< the row's full path (bytes)
    std::string name;
    std::int64_t depth = 0;
    bool isFolder = true;
    std::optional<NodeID> node;         ///< none above the scanned tree
    std::optional<std::uint64_t> size;  ///< none above the scanned tree
    friend bool operator==(const PathStep&, const PathStep&) = default;
};

/// Where a path's volume is mounted, and the volume's label.
struct VolumeLookup {
    /// The mount point of the volume holding the path; none when it cannot be told.
    std::function<std::optional<std::string>(const std::string& path)> mountPointOf;
    /// The volume's label at a mount point (may be empty).
    std::function<std::string(const std::string& mountPoint)> labelOf;

    /// The mounted file systems of this system (QStorageInfo).
    static VolumeLookup system();
};

/// The steps for the node. Rows above the scan start at the volume's mount point (or "/" when it
/// is unknown) and end at the folder holding the scan root; the walk up ends at the mount point,
/// "/", an empty or unchanged path, and after at most as many steps as the path has components.
/// A mount point's row is named by its volume's label when it has one; other rows by their last
/// path component.
std::vector<PathStep> itemPathSteps(NodeID node, const ScanDocument& document, node_model::SizeMode mode,
                                    const VolumeLookup& volumes);

/// The indentation of a row, 14 per level up to 16 levels.
inline int pathStepIndent(std::int64_t depth) {
    return 14 * static_cast<int>(depth < 0 ? 0 : depth > 16 ? 16 : depth);
}

}  // namespace app
