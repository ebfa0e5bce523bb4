/*
 * Builds the lists of emulator devices and system images from the scanned node table. Devices take
 * two phases: readTable collects what the table knows on the calling thread, then readSettings
 * opens the ini files using those records alone, which lets virtualDevices move the slow part to a
 * queue. systemImages reads only the table, but needs finished devices because it finds the users
 * of an image by comparing paths.
 */
#include "dev-data/Android.h"

#include <algorithm>

#include "dev-data/Text.h"
#include "dev-data/ToolQuery.h"
#include "support/Paths.h"
#include "support/Unicode.h"

namespace dev_data {

namespace IniFile {

// Splits each line at its first '=', so a value may contain more of them: "a = b=c" gives key "a"
// and value "b=c". Lines without '=' or without a key are skipped, while "a=" is kept with an
// empty value.
Values parse(std::string_view textValue) {
    Values values;
    for (auto rawLine : text::lines(textValue)) {
        std::string_view line = text::trimmingSpaces(rawLine);
        if (line.empty() || line.front() == '#') continue;
        auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string key(text::trimmingSpaces(line.substr(0, equals)));
        if (key.empty()) continue;
        // try_emplace does nothing when the key is already there, which is what lets the first
        // line win; an assignment would let the last one win.
        values.try_emplace(std::move(key), std::string(text::trimmingSpaces(line.substr(equals + 1))));
    }
    return values;
}

// No value means that the file could not be read; a readable file without settings gives an empty
// map. The bytes are repaired to valid UTF-8 before parsing.
std::optional<Values> read(const std::string& path) {
    auto bytes = files::readRegularFile(path);
    if (!bytes) return std::nullopt;
    return parse(support::repairedUTF8(*bytes));
}

}  // namespace IniFile

namespace AndroidInventory {

namespace {

// Levels are compared as text by versionLabel. A level without a row here is still labelled, but
// only as "API n".
const std::pair<std::string_view, std::string_view> releaseNames[] = {
    {"36", "16"}, {"35", "15"}, {"34", "14"},  {"33", "13"},  {"32", "12L"}, {"31", "12"},  {"30", "11"},
    {"29", "10"}, {"28", "9"},  {"27", "8.1"}, {"26", "8.0"}, {"25", "7.1"}, {"24", "7.0"}, {"23", "6.0"},
};

// A folder name without an entry is shown with its underscores as spaces, so "aosp_atd" becomes
// "aosp atd"; hyphens stay.
std::string variantName(const std::string& folder) {
    static const std::pair<std::string_view, std::string_view> names[] = {
        {"google_apis", "Google APIs"},
        {"google_apis_playstore", "Google Play"},
        {"default", "AOSP"},
        {"android-tv", "Android TV"},
        {"android-wear", "Wear OS"},
        {"android-automotive", "Android Automotive"},
        {"android-automotive-playstore", "Android Automotive"},
    };
    for (const auto& [name, label] : names)
        if (folder == name) return std::string(label);
    std::string spaced = folder;
    std::replace(spaced.begin(), spaced.end(), '_', ' ');
    return spaced;
}

// Carries one device's table facts from the first phase to the second, so that readSettings never
// has to touch the node table.
struct FirstPhase {
    node_model::NodeID node;
    std::string path;
    std::string baseName;
    std::optional<node_model::NodeID> settingsNode;
    std::optional<std::uint32_t> lastUsed;
    node_model::NodeSizes sizes;
};

// Cuts at the last dot only: "a.b.avd" gives "a.b". A name whose only dot comes first, such as
// ".avd", is returned whole instead of becoming empty.
std::string baseNameOf(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name;
    return name.substr(0, dot);
}

}  // namespace

// Takes the last non-empty piece between hyphens as the API level. "android-34-ext8" ends in
// "ext8", which is no number, so the whole text comes back unchanged.
std::string versionLabel(std::string_view platform) {
    std::string_view last = platform;
    {
        std::vector<std::string_view> pieces;
        std::size_t start = 0;
        while (start <= platform.size()) {
            auto end = platform.find('-', start);
            if (end == std::string_view::npos) end = platform.size();
            if (end > start) pieces.push_back(platform.substr(start, end - start));
            // For the last piece, end is the text's size, so start moves one past it and the loop
            // stops.
            start = end + 1;
        }
        if (!pieces.empty()) last = pieces.back();
    }
    std::int64_t number = 0;
    // Only the success of the parse counts; the labels repeat the text itself, not the parsed
    // number.
    if (text::parseInt64(last, number)) {
        for (const auto& [level, release] : releaseNames)
            if (last == level) return "Android " + std::string(release) + " (API " + std::string(last) + ")";
        return "API " + std::string(last);
    }
    return std::string(platform);
}

namespace {

/// The first phase: everything the node table tells.
std::vector<FirstPhase> readTable(const std::vector<node_model::NodeID>& folders, const node_model::NodeTable& tree) {
    std::vector<FirstPhase> records;
    records.reserve(folders.size());
    for (auto node : folders) {
        FirstPhase record;
        record.node = node;
        record.path = tree.path(node);
        record.baseName = baseNameOf(tree.name(node));
        // The settings file is looked up among the folder's siblings. A directory of the same name
        // does not count, and a node without a parent leaves settingsNode absent.
        if (auto parent = tree.parent(node)) {
            const std::string wanted = record.baseName + ".ini";
            for (auto sibling : tree.children(*parent)) {
                if (tree.name(sibling) == wanted && tree.kind(sibling) != node_model::NodeKind::directory) {
                    record.settingsNode = sibling;
                    break;
                }
            }
        }
        // The newest time among the files directly inside the folder stands for the last use;
        // subfolders are neither counted nor entered.
        for (auto child : tree.children(node)) {
            if (tree.kind(child) == node_model::NodeKind::directory) continue;
            auto time = tree.modifiedTime(child);
            if (!record.lastUsed || time > *record.lastUsed) record.lastUsed = time;
        }
        record.sizes = tree.sizes(node);
        records.push_back(std::move(record));
    }
    return records;
}

/// The second phase: the settings files.
std::vector<AndroidVirtualDevice> readSettings(const std::vector<FirstPhase>& records) {
    std::vector<AndroidVirtualDevice> devices;
    devices.reserve(records.size());
    for (const auto& record : records) {
        // An unreadable settings file counts as an empty one, so the device is still listed with
        // what the table knows about it.
        auto folderSettings = IniFile::read(record.path + "/config.ini").value_or(IniFile::Values{});
        auto besideSettings =
            IniFile::read(support::deletingLastPathComponent(record.path) + "/" + record.baseName + ".ini")
                .value_or(IniFile::Values{});
        auto value = [](const IniFile::Values& values, const char* key) -> std::optional<std::string> {
            auto it = values.find(key);
            if (it == values.end()) return std::nullopt;
            return it->second;
        };
        AndroidVirtualDevice device;
        device.node = record.node;
        device.path = record.path;
        device.settingsNode = record.settingsNode;
        auto target = value(folderSettings, "target");
        // The file beside the folder is asked only when config.ini lacks the key; an empty value
        // there still counts as present.
        if (!target) target = value(besideSettings, "target");
        if (target) device.target = versionLabel(*target);
        if (auto displayName = value(folderSettings, "avd.ini.displayname")) {
            device.name = *displayName;
        } else {
            device.name = record.baseName;
            std::replace(device.name.begin(), device.name.end(), '_', ' ');
        }
        device.variant = value(folderSettings, "tag.display");
        device.abi = value(folderSettings, "abi.type");
        device.systemImage = value(folderSettings, "image.sysdir.1");
        // The trailing slash has to go because systemImages compares this text for equality with a
        // relative path that has none.
        if (device.systemImage && !device.systemImage->empty() && device.systemImage->back() == '/')
            device.systemImage->pop_back();
        // A time of 0 is treated as unknown; otherwise the device would seem last used in 1970.
        if (record.lastUsed && *record.lastUsed != 0)
            device.lastUsed = support::Date::fromUnix(static_cast<double>(*record.lastUsed));
        device.sizes = record.sizes;
        devices.push_back(std::move(device));
    }
    // The sort is stable, so devices of equal size keep the order of the given folders.
    std::stable_sort(devices.begin(), devices.end(), [](const AndroidVirtualDevice& a, const AndroidVirtualDevice& b) {
        return a.sizes.allocated > b.sizes.allocated;
    });
    return devices;
}

}  // namespace

std::vector<AndroidVirtualDevice> readVirtualDevices(const std::vector<node_model::NodeID>& folders,
                                                     const node_model::NodeTable& tree) {
    return readSettings(readTable(folders, tree));
}

support::Future<std::vector<AndroidVirtualDevice>> virtualDevices(const std::vector<node_model::NodeID>& folders,
                                                                  const node_model::NodeTable& tree) {
    // The capture runs readTable here, before the task is queued, and the task then owns the
    // records. Calling readTable inside the lambda would make the table's lifetime matter after
    // this function returns.
    return DevKitIO::run([records = readTable(folders, tree)] { return readSettings(records); });
}

// Walks three levels of directories: API level, variant, then ABI. Plain files on any level are
// passed over.
std::vector<AndroidSystemImage> systemImages(node_model::NodeID folder, const node_model::NodeTable& tree,
                                             const std::vector<AndroidVirtualDevice>& devices) {
    using node_model::NodeKind;
    std::vector<AndroidSystemImage> images;
    for (auto api : tree.children(folder)) {
        if (tree.kind(api) != NodeKind::directory) continue;
        const std::string apiName = tree.name(api);
        for (auto variant : tree.children(api)) {
            if (tree.kind(variant) != NodeKind::directory) continue;
            const std::string variantFolder = tree.name(variant);
            for (auto image : tree.children(variant)) {
                if (tree.kind(image) != NodeKind::directory) continue;
                AndroidSystemImage entry;
                entry.node = image;
                entry.path = tree.path(image);
                entry.abi = tree.name(image);
                // Must keep the form that the devices' "image.sysdir.1" setting uses, for example
                // "system-images/android-34/google_apis/arm64-v8a", or no device will match below.
                // The prefix is fixed text, not the name of the given folder.
                entry.relativePath = "system-images/" + apiName + "/" + variantFolder + "/" + entry.abi;
                entry.version = versionLabel(apiName);
                entry.variant = variantName(variantFolder);
                for (const auto& device : devices)
                    if (device.systemImage && *device.systemImage == entry.relativePath)
                        entry.usedBy.push_back(device.name);
                entry.modified = tree.modifiedDate(image);
                entry.sizes = tree.sizes(image);
                images.push_back(std::move(entry));
            }
        }
    }
    std::stable_sort(images.begin(), images.end(), [](const AndroidSystemImage& a, const AndroidSystemImage& b) {
        return a.sizes.allocated > b.sizes.allocated;
    });
    return images;
}

}  // namespace AndroidInventory

}  // namespace dev_data
