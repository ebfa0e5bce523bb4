#pragma once
// Android virtual devices (one per ".avd" folder, with the facts of its settings files) and system
// images (one per image folder three levels below a "system-images" folder), from the scan's node
// table and two small settings files per device.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node-model/NodeTable.h"
#include "support/Date.h"
#include "support/Future.h"

namespace dev_data {

struct AndroidVirtualDevice {
    node_model::NodeID node;
    std::string path;
    std::optional<node_model::NodeID> settingsNode;  ///< "<base name>.ini" beside the folder
    std::string name;
    std::optional<std::string> target;
    std::optional<std::string> variant;
    std::optional<std::string> abi;
    std::optional<std::string> systemImage;
    std::optional<support::Date> lastUsed;
    node_model::NodeSizes sizes;
    friend bool operator==(const AndroidVirtualDevice&, const AndroidVirtualDevice&) = default;
};

struct AndroidSystemImage {
    node_model::NodeID node;
    std::string path;
    std::string relativePath;  ///< "system-images/android-34/google_apis/arm64-v8a"
    std::string version;
    std::string variant;
    std::string abi;
    std::vector<std::string> usedBy;
    std::optional<support::Date> modified;
    node_model::NodeSizes sizes;
    friend bool operator==(const AndroidSystemImage&, const AndroidSystemImage&) = default;
};

/// The settings files of the emulator: "key = value" lines, "#" comments; the first of a key wins.
namespace IniFile {
using Values = std::map<std::string, std::string>;
std::optional<Values> read(const std::string& path);
Values parse(std::string_view text);
}  // namespace IniFile

namespace AndroidInventory {

/// The devices of the given ".avd" folders, largest first; their settings are read on the
/// "DevKit.io" queue.
/// The table is read before the hand-over; it is not copied.
support::Future<std::vector<AndroidVirtualDevice>> virtualDevices(const std::vector<node_model::NodeID>& folders,
                                                                  const node_model::NodeTable& tree);
/// The same, on the calling thread.
std::vector<AndroidVirtualDevice> readVirtualDevices(const std::vector<node_model::NodeID>& folders,
                                                     const node_model::NodeTable& tree);
/// The images below a "system-images" folder, largest first, with the devices that use each.
std::vector<AndroidSystemImage> systemImages(node_model::NodeID folder, const node_model::NodeTable& tree,
                                             const std::vector<AndroidVirtualDevice>& devices);
/// "android-34" → "Android 14 (API 34)"; "android-37" → "API 37"; other texts unchanged.
std::string versionLabel(std::string_view platform);

}  // namespace AndroidInventory

}  // namespace dev_data
