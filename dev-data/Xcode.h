#pragma once
// Xcode's DerivedData folders, device support folders and archives, described from the scan's
// node table and a few small property lists.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node-model/NodeTable.h"
#include "support/Date.h"
#include "support/Future.h"

namespace dev_data {

struct DerivedDataFolder {
    node_model::NodeID node;
    std::string path;
    std::string name;  ///< the project's name: from the workspace path when known, else the folder name
    std::optional<std::string> workspacePath;
    bool workspaceExists = false;
    std::optional<support::Date> lastUsed;
    node_model::NodeSizes sizes;
    friend bool operator==(const DerivedDataFolder&, const DerivedDataFolder&) = default;
};

struct DeviceSupportFolder {
    node_model::NodeID node;
    std::string path;
    std::string platform;
    std::string version;
    std::optional<std::string> build;
    std::optional<std::string> model;
    std::optional<support::Date> modified;
    node_model::NodeSizes sizes;
    friend bool operator==(const DeviceSupportFolder&, const DeviceSupportFolder&) = default;
};

struct ArchiveInfo {
    std::string name;
    std::optional<std::string> version;
    std::optional<std::string> build;
    std::optional<std::string> bundleID;
    std::optional<support::Date> created;
    friend bool operator==(const ArchiveInfo&, const ArchiveInfo&) = default;
};

namespace XcodeInventory {

/// "iPhone15,2 17.0 (21A329)": a model (optional), a version and a build in parentheses.
struct DeviceSupportName {
    std::optional<std::string> model;
    std::string version;
    std::optional<std::string> build;

    static std::optional<DeviceSupportName> parse(std::string_view name);
    friend bool operator==(const DeviceSupportName&, const DeviceSupportName&) = default;
};

/// The subfolders of a DerivedData folder, largest first; their property lists are read on the
/// "DevKit.io" queue.
/// The table is shared with the work item, not copied; the caller may drop its own reference.
support::Future<std::vector<DerivedDataFolder>> derivedDataFolders(node_model::NodeID folder,
                                                                   std::shared_ptr<const node_model::NodeTable> tree);
/// The same, on the calling thread.
std::vector<DerivedDataFolder> readDerivedDataFolders(node_model::NodeID folder, const node_model::NodeTable& tree);
/// One DerivedData folder.
DerivedDataFolder derivedDataFolder(node_model::NodeID node, const std::string& path,
                                    const node_model::NodeTable& tree);
/// "MyApp-<28 lower-case letters>" → "MyApp"; any other name unchanged.
std::string projectName(std::string_view folderName);

/// The version folders of a platform's device support folder, newest version first.
std::vector<DeviceSupportFolder> deviceSupportFolders(node_model::NodeID folder, const node_model::NodeTable& tree);

/// The archive's name, version, build and bundle identifier; none when its "Info.plist" cannot be
/// read as a dictionary. Read on the "DevKit.io" queue.
support::Future<std::optional<ArchiveInfo>> archiveInfo(std::string path);
std::optional<ArchiveInfo> readArchiveInfo(const std::string& path);

}  // namespace XcodeInventory

}  // namespace dev_data
