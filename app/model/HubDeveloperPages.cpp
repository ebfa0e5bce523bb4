// The Android page (virtual devices, the system images they start from, the SDK, Gradle and
// Android Studio data) and the package caches page (one group per catalog group of caches).

#include <algorithm>
#include <future>
#include <map>
#include <string_view>
#include <unordered_map>

#include "app/model/HubBuilder.h"
#include "app/model/Labels.h"
#include "dev-data/Android.h"
#include "dev-data/ToolAction.h"

namespace app {

namespace {

namespace RuleIDs = dev_data::RuleIDs;

/// Whether `node` is `ancestor` or lies below it, at most `levels` folders down.
bool isWithin(const node_model::NodeTable& tree, node_model::NodeID node, node_model::NodeID ancestor, int levels) {
    std::optional<node_model::NodeID> at = node;
    for (int up = 0; at && up <= levels; ++up, at = tree.parent(*at))
        if (*at == ancestor) return true;
    return false;
}

/// The "system-images" folder an item of the system images rule is or lies in (an image folder
/// lies three levels below it).
std::optional<node_model::NodeID> systemImagesFolder(const node_model::NodeTable& tree, node_model::NodeID node) {
    std::optional<node_model::NodeID> at = node;
    for (int up = 0; at && up <= 3; ++up, at = tree.parent(*at))
        if (tree.kind(*at) == node_model::NodeKind::directory && tree.name(*at) == "system-images") return at;
    return std::nullopt;
}

}  // namespace

// ---- Android ----

HubPage HubBuilder::androidPage() const {
    HubPage page;
    page.summary = "Android virtual devices, the system images they start from, the SDK, Gradle and Android Studio.";
    page.offersRemoval = true;
    page.useDate = HubPage::UseDate::used;
    if (!document) return page;
    const auto& tree = document->scan.tree;

    // The devices of the ".avd" folders among the rule's items; their settings are read here.
    std::vector<node_model::NodeID> folders;
    for (const auto index : itemsOfRule(RuleIDs::androidVirtualDevices)) {
        const auto* found = item(index);
        if (tree.kind(found->node) == node_model::NodeKind::directory && found->path.ends_with(".avd"))
            folders.push_back(found->node);
    }
    const auto devices = dev_data::AndroidInventory::readVirtualDevices(folders, tree);
    std::vector<HubRow> deviceRows;
    for (const auto& device : devices) deviceRows.push_back(virtualDeviceRow(device));
    if (auto group = pageGroup("group:avds", "Virtual Devices", std::move(deviceRows)))
        page.rows.push_back(std::move(*group));

    // The images in each item: the item is an image folder or a folder holding images.
    std::map<node_model::NodeID, std::vector<dev_data::AndroidSystemImage>> imagesOfFolder;
    std::vector<HubRow> imageRows;
    for (const auto index : itemsOfRule(RuleIDs::androidSystemImages)) {
        const auto* found = item(index);
        const auto folder = systemImagesFolder(tree, found->node);
        if (!folder) continue;
        auto listed = imagesOfFolder.find(*folder);
        if (listed == imagesOfFolder.end())
            listed =
                imagesOfFolder.emplace(*folder, dev_data::AndroidInventory::systemImages(*folder, tree, devices)).first;
        for (const auto& image : listed->second)
            if (isWithin(tree, image.node, found->node, 3)) imageRows.push_back(systemImageRow(image, index));
    }
    if (auto group = pageGroup("group:system-images", "System Images", std::move(imageRows)))
        page.rows.push_back(std::move(*group));

    std::vector<HubRow> other;
    for (const auto index :
         itemIndices({"android", "package-caches", "toolchains", "build-output"},
                     {std::string(RuleIDs::androidVirtualDevices), std::string(RuleIDs::androidVirtualDeviceSettings),
                      std::string(RuleIDs::androidSystemImages)},
                     &HubBuilder::isAndroidToolRule))
        if (auto row = itemRow(index)) other.push_back(std::move(*row));
    if (auto group = pageGroup("group:android-other", "SDK, Gradle and Android Studio", std::move(other)))
        page.rows.push_back(std::move(*group));
    return page;
}

bool HubBuilder::isAndroidToolRule(const rules::Rule& rule) {
    if (rule.group == "android") return true;
    if (!rule.id.starts_with("developer.gradle.")) return false;
    return std::none_of(rule.paths.begin(), rule.paths.end(),
                        [](const std::string& pattern) { return pattern.find("**") != std::string::npos; });
}

HubRow HubBuilder::virtualDeviceRow(const dev_data::AndroidVirtualDevice& device) const {
    HubRow row;
    row.id = "node:" + std::to_string(device.node.value);
    row.title = device.name;
    std::vector<std::string> facts;
    for (const auto* fact : {&device.target, &device.variant, &device.abi})
        if (*fact) facts.push_back(**fact);
    row.detail = joinedFacts(facts);
    row.date = device.lastUsed;
    row.dateIsUse = true;
    row.safety = rules::Rule::Safety::review;
    // The device's folder, then its settings file beside it, each when it is an item itself.
    std::vector<std::int64_t> removed;
    for (const auto& node : {std::optional(device.node), device.settingsNode}) {
        if (!node || !document) continue;
        const auto found = document->index.itemByNode.find(*node);
        if (found == document->index.itemByNode.end()) continue;
        const auto* matched = item(found->second);
        if (!matched) continue;
        row.bytes += itemBytes(*matched);
        if (matched->isRemovable) removed.push_back(found->second);
    }
    if (!removed.empty()) row.removal = HubRemoval{HubRemoval::Items{std::move(removed)}};
    row.node = device.node;
    row.ruleID = std::string(RuleIDs::androidVirtualDevices);
    row.note = "Its apps, data and saved states are removed with it.";
    return row;
}

HubRow HubBuilder::systemImageRow(const dev_data::AndroidSystemImage& image, std::int64_t index) const {
    HubRow row;
    row.id = "node:" + std::to_string(image.node.value);
    row.title = image.version;
    const std::string use =
        image.usedBy.empty() ? std::string("Not used by any virtual device") : "Used by " + andList(image.usedBy);
    row.detail = joinedFacts({image.variant, image.abi, use});
    row.date = image.modified;
    if (document) row.bytes = document->scan.tree.size(image.node, mode);
    row.node = image.node;
    if (const auto* found = item(index)) {
        row.safety = found->rule->safety;
        row.ruleID = found->rule->id;
        // An image inside the item is a part of it; an item that is the image goes whole.
        if (found->isRemovable) {
            if (found->node == image.node)
                row.removal = HubRemoval{HubRemoval::Items{{index}}};
            else
                row.removal = HubRemoval{
                    cleanup::CleanupPart{index, image.node, image.version + ", " + image.variant + ", " + image.abi}};
        }
    }
    if (!image.usedBy.empty()) row.note = "Devices that use it won't start until it's downloaded again.";
    return row;
}

// ---- package caches ----

HubPage HubBuilder::cachesPage() const {
    HubPage page;
    // Homebrew is named only where the scan found its data (it is rare outside a Mac).
    page.summary =
        "Package managers' caches, installed toolchains, and the caches of editors, AI coding tools and "
        "browser testing tools.";
    page.offersRemoval = true;
    page.useDate = HubPage::UseDate::used;
    if (!document) return page;

    // Each catalog group's items in the order of the whole selection, largest first. Items of one
    // rule come in runs: the group and the removal text are looked up once per run.
    std::vector<std::pair<std::string_view, std::vector<std::int64_t>>> members;
    std::unordered_map<const rules::Rule*, std::optional<std::string>> removalTexts;
    const rules::Rule* lastRule = nullptr;
    std::vector<std::int64_t>* lastList = nullptr;
    for (const auto index : itemIndices(
             {"package-caches", "homebrew", "toolchains", "editors", "ai-coding-tools", "browser-automation"})) {
        const rules::Rule* rule = &item(index)->rule.get();
        if (rule != lastRule) {
            lastRule = rule;
            auto found = std::find_if(members.begin(), members.end(),
                                      [&](const auto& entry) { return entry.first == rule->group; });
            if (found == members.end()) found = members.insert(members.end(), {rule->group, {}});
            lastList = &found->second;
            if (!removalTexts.contains(rule)) removalTexts.emplace(rule, removalText(index));
        }
        lastList->push_back(index);
    }
    const auto detail = [&](std::int64_t index) -> std::optional<std::string> {
        const auto* found = item(index);
        std::string text = context.abbreviate(found->path);
        if (const auto& removal = removalTexts.at(&found->rule.get())) {
            text.reserve(text.size() + 4 + removal->size());
            text.append(" \u00B7 ").append(*removal);
        }
        return text;
    };
    if (std::any_of(members.begin(), members.end(), [](const auto& entry) { return entry.first == "homebrew"; }))
        page.summary =
            "Package managers' caches, Homebrew, installed toolchains, and the caches of editors, AI coding "
            "tools and browser testing tools.";
    page.rows.reserve(members.size());
    // A very large page builds its groups side by side: each reads only the document.
    std::size_t total = 0;
    for (const auto& [group, list] : members) total += list.size();
    if (total >= parallelCachesPageItems && members.size() > 1) {
        std::vector<std::future<HubRow>> groups;
        groups.reserve(members.size());
        for (const auto& [group, list] : members)
            groups.push_back(std::async(std::launch::async, [this, &detail, group = std::string(group), &list = list] {
                return groupRow(group, list, detail);
            }));
        for (auto& group : groups) page.rows.push_back(group.get());
    } else {
        for (const auto& [group, list] : members) page.rows.push_back(groupRow(std::string(group), list, detail));
    }
    // Largest first; groups of equal size by their identifier, so that the order is always the same.
    std::stable_sort(page.rows.begin(), page.rows.end(), [](const HubRow& a, const HubRow& b) {
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        return a.id < b.id;
    });
    return page;
}

std::optional<std::string> HubBuilder::cacheItemDetail(std::int64_t index) const {
    const auto* found = item(index);
    if (!found) return std::nullopt;
    std::vector<std::string> facts = {context.abbreviate(found->path)};
    if (auto removal = removalText(index)) facts.push_back(std::move(*removal));
    return joinedFacts(facts);
}

}  // namespace app
