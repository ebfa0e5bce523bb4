#pragma once
// The paint of a scanned tree: the file kind and the safety key of every node, the colour keys of
// the kind and safety colourings. Made once while a scan document is built, off the main thread.

#include <optional>
#include <string_view>
#include <vector>

#include "app/core/MapColors.h"
#include "app/core/ScanDocument.h"

namespace app {

/// The kind and safety keys of every node of the scan; the builder the scan document calls.
NodePaint makeNodePaint(const node_model::DiskScan& scan, const rules::RuleAnalysis& analysis);

/// A node and its key.
struct NodeKey {
    std::uint32_t node;
    std::uint8_t key;
};
/// The key of every node of the table into `keys`: an item's key (`items` sorted by node) passes to
/// everything inside it, 0 elsewhere; the safety keys are made so. Answers the keys present, one
/// bit each (keys below 32).
std::uint32_t inheritedKeys(const node_model::NodeTable& table, const std::vector<NodeKey>& items,
                            std::vector<std::uint8_t>& keys);

/// The file kind of every node: files by their extension, folders by their own name (packages and
/// developer folders, whose kind passes to everything inside), the system folders of a "/" scan,
/// and other folders by the kind of their largest child that has one.
std::vector<std::uint8_t> fileKinds(const node_model::NodeTable& table);

/// The kind of a file by the last extension of its raw name bytes (lower-cased; at most 13 bytes).
FileKind kindForExtension(std::string_view nameBytes);

/// The kind a folder has by its own name (a package extension or a developer folder name, both
/// case-sensitive), or none.
std::optional<FileKind> folderKind(std::string_view name);

/// Whether a folder with this extension (case-sensitive, without the dot) is a package.
bool isPackageExtension(std::string_view extension);

}  // namespace app
