#pragma once
// Trees for the disk map's benchmarks and pictures: generated ones of a given size, and one
// read from a folder of this machine with a plain breadth-first walk.

#include <cstdint>
#include <memory>
#include <string>

#include "node-model/NodeTable.h"

namespace visualizer::bench {

/// About `nodes` nodes, folders of 2 to 60 children, sizes spread over several magnitudes.
std::shared_ptr<const node_model::NodeTable> generatedTree(std::size_t nodes, std::uint64_t seed = 1);
/// One folder with `children` files under the root.
std::shared_ptr<const node_model::NodeTable> wideFolder(std::size_t children);
/// The folder's tree (symbolic links not followed, unreadable folders left empty).
std::shared_ptr<const node_model::NodeTable> folderTree(const std::string& path);

}  // namespace visualizer::bench
