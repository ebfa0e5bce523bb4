// The Android page (virtual devices, the system images they start from, the SDK, Gradle and
// Android Studio data) and the package caches page (one group per catalog group of caches).

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

#include "app/core/Labels.h"
#include "app/hubs/HubBuilder.h"
#include "dev-data/Android.h"
#include "dev-data/ToolAction.h"
#include "support/SideBySide.h"
#include "support/Translation.h"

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
    page.summary = support::trText(
        "Hubs", "Android virtual devices, the system images they start from, the SDK, Gradle and Android Studio.");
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
    if (auto group = pageGroup("group:avds", support::trText("Hubs", "Virtual Devices"), std::move(deviceRows)))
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
    if (auto group = pageGroup("group:system-images", support::trText("Hubs", "System Images"), std::move(imageRows)))
        page.rows.push_back(std::move(*group));

    std::vector<HubRow> other;
    for (const auto index :
         itemIndices({"android", "package-caches", "toolchains", "build-output"},
                     {std::string(RuleIDs::androidVirtualDevices), std::string(RuleIDs::androidVirtualDeviceSettings),
                      std::string(RuleIDs::androidSystemImages)},
                     &HubBuilder::isAndroidToolRule))
        if (auto row = itemRow(index)) other.push_back(std::move(*row));
    if (auto group = pageGroup("group:android-other", support::trText("Hubs", "SDK, Gradle and Android Studio"),
                               std::move(other)))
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
    row.note = support::trText("Hubs", "Its apps, data and saved states are removed with it.");
    return row;
}

HubRow HubBuilder::systemImageRow(const dev_data::AndroidSystemImage& image, std::int64_t index) const {
    HubRow row;
    row.id = "node:" + std::to_string(image.node.value);
    row.title = image.version;
    const std::string use = image.usedBy.empty() ? support::trText("Hubs", "Not used by any virtual device")
                                                 : support::trFormat("Hubs", "Used by {0}")(andList(image.usedBy));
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
                row.removal = HubRemoval{cleanup::CleanupPart{
                    index, image.node,
                    support::trFormat("Hubs", "{0}, {1}, {2}")(image.version, image.variant, image.abi)}};
        }
    }
    if (!image.usedBy.empty())
        row.note = support::trText("Hubs", "Devices that use it won't start until it's downloaded again.");
    return row;
}

// ---- package caches ----

HubPage HubBuilder::cachesPage() const {
    HubPage page;
    // Homebrew is named only where the scan found its data (it is rare outside a Mac).
    page.summary = support::trText("Hubs",
                                   "Package managers' caches, installed toolchains, and the caches of editors, AI "
                                   "coding tools and browser testing tools.");
    page.offersRemoval = true;
    page.useDate = HubPage::UseDate::used;
    if (!document) return page;

    // A very large page is read in stretches and builds its groups side by side: each thread reads
    // only the document. Each group's items are gathered in analysis order (memory read in
    // sequence), then put largest first; the end of the detail that says how an item goes is made
    // once per rule.
    const std::vector<std::string> groups = {"package-caches", "homebrew",        "toolchains",
                                             "editors",        "ai-coding-tools", "browser-automation"};
    const std::size_t threads =
        document->analysis.items().size() >= parallelCachesPageItems ? support::processorsUpTo(groups.size()) : 1;
    std::vector<const rules::Rule*> rulesSeen;
    auto members = itemsByGroup(groups, rulesSeen, threads);
    std::unordered_map<const rules::Rule*, std::string> removalEnds;
    for (const auto* rule : rulesSeen) {
        if (removalEnds.contains(rule)) continue;
        const auto text = removalText(rule->removal);
        removalEnds.emplace(rule, text ? " \u00B7 " + *text : std::string());
    }
    const auto detail = [&](std::int64_t index) -> std::optional<std::string> {
        const auto* found = item(index);
        return context.abbreviate(found->path, removalEnds.at(&found->rule.get()));
    };
    const auto homebrew = std::find(groups.begin(), groups.end(), "homebrew") - groups.begin();
    if (!members[static_cast<std::size_t>(homebrew)].empty())
        page.summary = support::trText("Hubs",
                                       "Package managers' caches, Homebrew, installed toolchains, and the caches of "
                                       "editors, AI coding tools and browser testing tools.");
    std::vector<std::optional<HubRow>> made(groups.size());
    support::sideBySide(groups.size(), threads, [&](std::size_t at) {
        if (members[at].empty()) return;
        made[at] = groupRow(groups[at], largestFirst(std::move(members[at])), detail);
    });
    for (auto& row : made)
        if (row) page.rows.push_back(std::move(*row));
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
