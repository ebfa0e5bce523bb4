// The Xcode & Simulators page: the simulator tool's devices and runtimes, each project's build data,
// device support folders, archives and the rest of Xcode's data in the scan.

#include <algorithm>
#include <string_view>

#include "app/hubs/HubBuilder.h"
#include "dev-data/ToolAction.h"
#include "dev-data/Xcode.h"
#include "support/NumberFormat.h"
#include "support/Paths.h"
#include "support/Translation.h"

namespace app {

namespace {

namespace RuleIDs = dev_data::RuleIDs;

std::string joined(const std::vector<std::string>& parts) {
    return HubBuilder::joinedFacts(parts);
}

// A group that wasn't made adds nothing, so callers can pass on the result of pageGroup without
// testing it.
void append(std::vector<HubRow>& rows, std::optional<HubRow> group) {
    if (group) rows.push_back(std::move(*group));
}

void append(std::vector<HubRow>& rows, std::vector<HubRow> more) {
    for (auto& row : more) rows.push_back(std::move(row));
}

// The map is filled once, on the first call, and not changed afterwards, so the returned reference
// stays valid for the rest of the run. An id missing from RuleIDs::all makes at() throw, so a new
// rule must be listed there before it is looked up here.
const std::string& ruleKey(std::string_view id) {
    // The documents' look-up takes a string; the constants are views.
    static const std::map<std::string_view, std::string> keys = [] {
        std::map<std::string_view, std::string> all;
        for (auto rule : RuleIDs::all) all.emplace(rule, std::string(rule));
        return all;
    }();
    return keys.at(id);
}

}  // namespace

// The order of the appends is the order on the page: simulators, DerivedData, device support,
// archives, then everything else. Simulators come from the live tool answer and the rest from the
// scan's document, so the page can be built before the tool has answered and again once it has.
HubPage HubBuilder::xcodePage(const HubLive& live) const {
    HubPage page;
    page.summary = support::trText("Hubs",
                                   "Simulators and their runtimes, each project's DerivedData, device support files, "
                                   "archives and Xcode's caches.");
    page.offersRemoval = true;
    page.useDate = HubPage::UseDate::used;
    // Without a document only the fixed parts are returned; even a simulator answer that is
    // already there isn't listed.
    if (!document) return page;

    // The simulators as the tool last answered, else why there is no answer.
    const auto& simulators = live.simulators;
    // An existing answer is tested before isLoading, so during a refresh the previous simulators
    // stay listed and no loading notice replaces them. When there is no answer, no query and no
    // failure yet, the page says nothing about simulators.
    if (simulators.value) {
        append(page.rows, simulatorGroups(*simulators.value));
        for (auto& action : unavailableSimulatorsAction(*simulators.value)) page.actions.push_back(std::move(action));
    } else if (simulators.isLoading) {
        page.notices.push_back(HubNotice{
            "simctl-loading", support::trText("Hubs", "Asking Xcode about simulators\u2026"), {}, "info.circle"});
    } else if (simulators.failure) {
        // A missing tool gets its own text, since Refresh is worth suggesting only when the tool
        // is there and failed to answer.
        const bool notInstalled =
            std::holds_alternative<dev_data::ToolQuery::Failure::NotInstalled>(simulators.failure->value);
        page.notices.push_back(HubNotice{
            "simctl",
            notInstalled ? support::trText("Hubs", "Xcode isn't installed, so simulators and runtimes aren't listed.")
                         : support::trText("Hubs",
                                           "Xcode's simulator tool didn't answer, so simulators and runtimes aren't "
                                           "listed. Try Refresh."),
            {},
            "info.circle"});
        // After a failure the simulator folders found by the scan stand in as ordinary top-level
        // rows. While the tool is still being asked they aren't listed, and its answer brings rows
        // of its own instead.
        for (const auto index : document->itemsForRule(ruleKey(RuleIDs::simulatorDevices), mode))
            if (auto row = itemRow(index)) page.rows.push_back(std::move(*row));
    }

    // Kept in a variable because the page action is made from the finished groups. It has to be
    // read before the append below moves the rows out.
    auto derived = derivedDataGroups();
    for (auto& action : removedProjectsAction(derived)) page.actions.push_back(std::move(action));
    append(page.rows, std::move(derived));
    append(page.rows, deviceSupportGroups());
    append(page.rows, archiveGroups());

    std::vector<HubRow> other;
    // These rules are dealt with above; without this set their items would turn up a second time
    // under Other Xcode Data.
    const std::set<std::string, std::less<>> leftOut = {
        std::string(RuleIDs::simulatorDevices), std::string(RuleIDs::simulatorRuntimes),
        std::string(RuleIDs::derivedData), std::string(RuleIDs::deviceSupport), std::string(RuleIDs::archives)};
    for (const auto index : itemIndices({"xcode", "simulators"}, leftOut))
        if (auto row = itemRow(index)) other.push_back(std::move(*row));
    append(page.rows, pageGroup("group:xcode-other", support::trText("Hubs", "Other Xcode Data"), std::move(other)));
    return page;
}

// Devices are sorted here, while runtimes keep the order of the tool's answer. Each runtime row
// also needs the whole answer, because the number of simulators using it is counted over the
// devices.
std::vector<HubRow> HubBuilder::simulatorGroups(const dev_data::Simulators& simulators) const {
    std::vector<HubRow> devices;
    for (const auto& device : simulators.devices) devices.push_back(simulatorRow(device));
    // Largest first, with the title deciding between equal sizes. In byte order "iPhone 15" comes
    // before "iPhone 9", because 1 sorts before 9. The sort is stable, so devices equal in both
    // keep the tool's order.
    std::stable_sort(devices.begin(), devices.end(), [](const HubRow& a, const HubRow& b) {
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        return a.title < b.title;  // plain byte order, case-sensitive
    });
    std::vector<HubRow> runtimes;
    for (const auto& runtime : simulators.runtimes)
        runtimes.push_back(runtimeRow(runtime, simulators.deviceCount(runtime)));
    std::vector<HubRow> groups;
    append(groups, pageGroup("group:simulators", support::trText("Hubs", "Simulators"), std::move(devices)));
    append(groups, pageGroup("group:runtimes", support::trText("Hubs", "Simulator Runtimes"), std::move(runtimes)));
    return groups;
}

// None means the size isn't known from the scan: there is no document, the device has no folder,
// or the folder isn't in the tree. That keeps an unknown size apart from a scanned folder of 0
// bytes.
std::optional<std::uint64_t> HubBuilder::simulatorFolderBytes(const dev_data::SimulatorDevice& device) const {
    if (!document) return std::nullopt;
    const auto folder = device.folder();
    if (!folder) return std::nullopt;
    const auto node = document->scan.tree.nodeAtPath(*folder);
    if (!node) return std::nullopt;
    return document->scan.tree.size(*node, mode);
}

// Joins two sources: the tool gives the name, state and last use, and the scan gives the node and
// the size when the device's folder is in its tree. A device outside the scan still gets a row,
// but without a node, so the node commands of the table don't apply to it.
HubRow HubBuilder::simulatorRow(const dev_data::SimulatorDevice& device) const {
    HubRow row;
    row.id = "simulator:" + device.udid;
    row.title = device.name;
    if (document)
        if (const auto folder = device.folder())
            if (const auto node = document->scan.tree.nodeAtPath(*folder)) {
                row.node = *node;
                row.bytes = document->scan.tree.size(*node, mode);
            }
    // Tests the node, not the size, so a scanned folder of 0 bytes isn't overwritten by the tool's
    // figure. A device that isn't in the scan and whose dataSize is 3000 shows 3000; without a
    // dataSize it shows 0.
    if (!row.node) row.bytes = device.dataSize.value_or(0);
    std::vector<std::string> parts = {device.runtimeName};
    if (device.state == "Booted") parts.push_back(support::trText("Hubs", "Running"));
    if (!device.isAvailable) parts.push_back(support::trText("Hubs", "Runtime not installed"));
    row.detail = joined(parts);
    row.date = device.lastUsed;
    // Set even when lastUsed is empty; the tooltip tests the date first and stays blank then.
    row.dateIsUse = true;
    row.safety = rules::Rule::Safety::caveat;
    // Takes the size, so it must come after both ways of setting row.bytes. When there is no
    // delete action the row has no removal, and usesCommand below is false as well.
    if (auto action = device.deleteAction(row.bytes)) row.removal = HubRemoval{std::move(*action)};
    row.ruleID = std::string(RuleIDs::simulatorDevices);
    row.note = device.state == "Booted"
                   ? support::trText("Hubs", "It's running. Shut it down in Simulator first.")
                   : support::trText("Hubs", "Everything on it is deleted: its apps, their data and its settings.");
    row.usesCommand = row.removal.has_value();
    return row;
}

HubRow HubBuilder::runtimeRow(const dev_data::SimulatorRuntime& runtime, std::int64_t deviceCount) const {
    HubRow row;
    row.id = "runtime:" + runtime.identifier;
    row.title = runtime.title();
    std::vector<std::string> parts;
    if (runtime.build) parts.push_back(*runtime.build);
    // The count picks the plural form in the translation: 1 reads "Used by 1 simulator" and 3
    // reads "Used by 3 simulators".
    parts.push_back(
        support::trFormat("Hubs", "Used by {0, plural, one {# simulator} other {# simulators}}")(deviceCount));
    row.detail = joined(parts);
    row.date = runtime.lastUsed;
    row.dateIsUse = true;
    // The size is the tool's alone: unlike a simulator row, a runtime row isn't looked up in the
    // scan, has no node, and shows 0 when the tool gives no size.
    row.bytes = runtime.bytes.value_or(0);
    // Only a deletable runtime gets a caveat and a warning about what stops working. For the
    // others the note explains why the row can't be removed.
    if (runtime.isDeletable) {
        row.safety = rules::Rule::Safety::caveat;
        row.note = support::trText("Hubs", "Simulators that use it can't start until it's downloaded again in Xcode.");
    } else {
        row.note = support::trText("Hubs", "It comes with Xcode and is removed with it.");
    }
    if (auto action = runtime.deleteAction()) row.removal = HubRemoval{std::move(*action)};
    row.ruleID = std::string(RuleIDs::simulatorRuntimes);
    // Read after the removal is set, because a runtime can be removed only by the tool's command.
    row.usesCommand = row.removal.has_value();
    return row;
}

// Gives one action or an empty list, so the caller can loop over the result without a special
// case. However many simulators are unavailable, the action carries a single removal, which is why
// the number in its title is counted from the devices.
std::vector<HubPageAction> HubBuilder::unavailableSimulatorsAction(const dev_data::Simulators& simulators) const {
    auto action = dev_data::Simulators::deleteUnavailableAction(
        simulators.devices, context.expand("~/Library/Developer/CoreSimulator/Devices"),
        support::trText("Hubs", "Unavailable simulators"),
        [this](const dev_data::SimulatorDevice& device) { return simulatorFolderBytes(device); });
    if (!action) return {};
    const auto count = static_cast<std::int64_t>(simulators.unavailableDevices().size());
    return {HubPageAction{
        support::trFormat(
            "Hubs",
            "Clean Up {0, plural, one {# Unavailable Simulator} other {# Unavailable Simulators}}\u2026")(count),
        support::trText("Hubs",
                        "Simulators whose runtime isn't installed can't start. Review them before anything changes."),
        {HubRemoval{std::move(*action)}},
        support::trText("Hubs", "Xcode deletes these simulators and everything on them. That can't be put back.")}};
}

// Lists one row per project folder, whichever of the two shapes the scan's items have, and puts
// them all in one group. removedProjectsAction later relies on the ruleID, goneProject and removal
// set here.
std::vector<HubRow> HubBuilder::derivedDataGroups() const {
    if (!document) return {};
    const auto& tree = document->scan.tree;
    std::vector<HubRow> rows;
    for (const auto index : document->itemsForRule(ruleKey(RuleIDs::derivedData), mode)) {
        const auto* found = item(index);
        if (!found) continue;
        // The item is either the DerivedData folder (its project folders are parts of it) or one
        // project's folder (the whole item).
        const bool isProjectFolder = tree.name(found->node) != "DerivedData";
        std::vector<dev_data::DerivedDataFolder> folders;
        // A single project folder is wrapped in a list, so the loop below serves both shapes.
        if (isProjectFolder)
            folders.push_back(dev_data::XcodeInventory::derivedDataFolder(found->node, found->path, tree));
        else
            folders = dev_data::XcodeInventory::readDerivedDataFolders(found->node, tree);
        for (auto& folder : folders) {
            HubRow row;
            row.id = "node:" + std::to_string(folder.node.value);
            row.title = folder.name;
            // Three cases: a folder without a workspace path belongs to no single project, a
            // workspace that exists is shown by the folder it lies in, and one that doesn't is
            // reported as gone. For /Users/me/Code/App/App.xcodeproj the detail is the path of
            // Code/App, abbreviated.
            if (!folder.workspacePath)
                row.detail = support::trText("Hubs", "Shared by all projects");
            else if (folder.workspaceExists)
                row.detail = context.abbreviate(support::deletingLastPathComponent(*folder.workspacePath));
            else
                row.detail = support::trText("Hubs", "The project is no longer on this computer");
            row.date = folder.lastUsed;
            // Without a workspace the date isn't taken as a use, so its tooltip reads "Last
            // changed" and not "Last used".
            row.dateIsUse = folder.workspacePath.has_value();
            row.bytes = folder.sizes.value(mode);
            row.safety = found->rule->safety;
            // A folder inside DerivedData is removed as a part, named by the item's index and its
            // own node, so its siblings stay. A project folder that is an item itself is removed
            // whole, and only if the item is removable; otherwise the row has no removal.
            if (!isProjectFolder)
                row.removal = HubRemoval{cleanup::CleanupPart{index, folder.node, folder.name}};
            else if (found->isRemovable)
                row.removal = HubRemoval{HubRemoval::Items{{index}}};
            row.node = folder.node;
            row.ruleID = found->rule->id;
            // Needs both conditions: a shared folder has no workspace either, but it must not be
            // counted as a removed project.
            row.goneProject = folder.workspacePath && !folder.workspaceExists;
            rows.push_back(std::move(row));
        }
    }
    // Largest first across all items, which the loop above collected item by item; folders of
    // equal size keep their order.
    std::stable_sort(rows.begin(), rows.end(), [](const HubRow& a, const HubRow& b) { return a.bytes > b.bytes; });
    std::vector<HubRow> groups;
    append(groups, pageGroup("group:derived-data", support::trText("Hubs", "DerivedData"), std::move(rows)));
    return groups;
}

// Works from the finished rows instead of reading the folders again, so the page action carries
// the same removals as the rows themselves. With four folders, one shared, one whose project
// exists and two whose projects are gone, the title speaks of 2 removed projects.
std::vector<HubPageAction> HubBuilder::removedProjectsAction(const std::vector<HubRow>& derivedDataGroups) {
    std::vector<HubRemoval> removals;
    std::int64_t count = 0;
    for (const auto& group : derivedDataGroups) {
        // The project rows are the children of the group; a group without children has nothing to
        // look at.
        if (!group.children) continue;
        for (const auto& row : *group.children) {
            if (row.ruleID != RuleIDs::derivedData || !row.goneProject) continue;
            ++count;
            if (row.removal) removals.push_back(*row.removal);
        }
    }
    // With no removed project there is no action, and so no button that names zero of them.
    if (count == 0) return {};
    return {HubPageAction{
        support::trFormat(
            "Hubs",
            "Move DerivedData of {0, plural, one {# Removed Project} other {# Removed Projects}} to Trash\u2026")(
            count),
        support::trText("Hubs",
                        "Build data for projects that are no longer on this computer. Xcode rebuilds it if a project "
                        "comes back."),
        std::move(removals), std::nullopt}};
}

std::vector<HubRow> HubBuilder::deviceSupportGroups() const {
    if (!document) return {};
    const auto& tree = document->scan.tree;
    std::vector<HubRow> rows;
    for (const auto index : document->itemsForRule(ruleKey(RuleIDs::deviceSupport), mode)) {
        const auto* found = item(index);
        if (!found) continue;
        // The item is either a platform's "… DeviceSupport" folder (its version folders are parts
        // of it) or one version folder (the whole item).
        const std::string name = tree.name(found->node);
        // The leading space is part of the test: "iOS DeviceSupport" is a platform's folder, while
        // a name such as "17.0 (21A328)" is taken as one version.
        const bool isVersionFolder = !name.ends_with(" DeviceSupport");
        std::vector<dev_data::DeviceSupportFolder> folders;
        if (!isVersionFolder) {
            folders = dev_data::XcodeInventory::deviceSupportFolders(found->node, tree);
        } else if (const auto parent = tree.parent(found->node)) {
            // The reader works on a platform's folder, so a single version is found by reading its
            // parent and keeping the entry with the same node. The sibling versions are dropped,
            // since they aren't part of this item.
            for (auto& folder : dev_data::XcodeInventory::deviceSupportFolders(*parent, tree))
                if (folder.node == found->node) folders.push_back(std::move(folder));
        }
        for (auto& folder : folders) {
            HubRow row;
            row.id = "node:" + std::to_string(folder.node.value);
            // The build is added only where it is known, giving "iOS 17.0 (21A328)" or just "iOS
            // 17.0".
            row.title = folder.build
                            ? support::trFormat("Hubs", "{0} {1} ({2})")(folder.platform, folder.version, *folder.build)
                            : support::trFormat("Hubs", "{0} {1}")(folder.platform, folder.version);
            row.detail = folder.model;
            row.date = folder.modified;
            row.bytes = folder.sizes.value(mode);
            row.safety = found->rule->safety;
            // Same split as for DerivedData: a version inside a platform's folder is removed as a
            // part of the item, and a version that is the item itself goes as a whole if it is
            // removable. The part carries the row's title, which is why the title is set first.
            if (!isVersionFolder)
                row.removal = HubRemoval{cleanup::CleanupPart{index, folder.node, row.title}};
            else if (found->isRemovable)
                row.removal = HubRemoval{HubRemoval::Items{{index}}};
            row.node = folder.node;
            row.ruleID = found->rule->id;
            rows.push_back(std::move(row));
        }
    }
    std::vector<HubRow> groups;
    append(groups, pageGroup("group:device-support", support::trText("Hubs", "Device Support Files"), std::move(rows)));
    return groups;
}

// Starts from the ordinary row of each item and replaces what the archive's own information tells
// better: title, detail and date.
std::vector<HubRow> HubBuilder::archiveGroups() const {
    if (!document) return {};
    std::vector<HubRow> rows;
    const std::string archiveNote =
        support::trText("Hubs", "Keep the archives of builds you distributed: crash reports need them.");
    for (const auto index : document->itemsForRule(ruleKey(RuleIDs::archives), mode)) {
        const auto* found = item(index);
        if (!found) continue;
        const auto info = dev_data::XcodeInventory::readArchiveInfo(found->path);
        // An archive whose information can't be read still gets its ordinary row, so it doesn't
        // vanish from the page; it just goes without the note about crash reports.
        if (!info) {
            if (auto row = itemRow(index)) rows.push_back(std::move(*row));
            continue;
        }
        // The name, then the version and the build in parentheses, each where known.
        const bool hasVersion = info->version && !info->version->empty();
        std::string title = hasVersion && info->build
                                ? support::trFormat("Hubs", "{0} {1} ({2})")(info->name, *info->version, *info->build)
                            : hasVersion  ? support::trFormat("Hubs", "{0} {1}")(info->name, *info->version)
                            : info->build ? support::trFormat("Hubs", "{0} ({1})")(info->name, *info->build)
                                          : info->name;
        std::string detail = info->bundleID ? *info->bundleID : context.abbreviate(found->path);
        auto row = itemRow(index, false, std::move(title), std::move(detail));
        if (!row) continue;
        // Replaces the date only when the archive records its creation; otherwise the one from
        // itemRow stays.
        if (info->created) row->date = info->created;
        // An archive's date isn't one of use, so the tooltip must not say "Last used" although the
        // page's useDate is used.
        row->dateIsUse = false;
        row->note = archiveNote;
        // An archive is shown as a single row, so any children that itemRow gave it are dropped.
        row->children.reset();
        row->goneProject = false;
        // The removal comes from itemRow and can be of several kinds; only one that runs a tool
        // counts as a command.
        row->usesCommand = row->removal && std::holds_alternative<HubRemoval::Tool>(row->removal->value);
        rows.push_back(std::move(*row));
    }
    std::vector<HubRow> groups;
    append(groups, pageGroup("group:archives", support::trText("Hubs", "Archives"), std::move(rows)));
    return groups;
}

}  // namespace app
