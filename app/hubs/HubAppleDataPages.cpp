// The pages of what phones, Messages and Mail keep on this computer, and of installers: device
// backups split by age, message attachments by kind, Mail's saved attachments and mailboxes, and
// installers, device software and system updates; with the file walk and the rows they share.

#include <algorithm>
#include <array>
#include <string_view>

#include "app/hubs/HubBuilder.h"
#include "support/NumberFormat.h"
#include "support/Paths.h"
#include "support/Translation.h"

namespace app {

namespace {

using node_model::NodeID;
using node_model::NodeKind;

namespace Backups {
constexpr const char* rule = "apple-apps.iphone.backups";
/// 182 days: a backup older than this may no longer match its device.
constexpr double sixMonths = 15'724'800;
}  // namespace Backups

namespace Messages {
constexpr const char* rule = "apple-apps.messages.attachments";
// Limits the rows listed under one kind; the kind's file count and size still cover every file.
constexpr std::size_t listedPerKind = 50;
}  // namespace Messages

namespace Mail {
constexpr const char* downloads = "apple-apps.mail.downloads";
constexpr const char* mailboxes = "apple-apps.mail.mailboxes";
// Limits the files listed under one saved-attachments item; the item's own size is not reduced by
// it.
constexpr std::size_t listedPerItem = 30;
}  // namespace Mail

namespace Installers {
constexpr const char* systemInstallers = "system-data.macos.installers";
constexpr const char* deviceUpdates = "apple-apps.iphone.software-updates";
constexpr const char* firmwareCache = "apple-apps.configurator.firmware-cache";
constexpr const char* downloads = "downloads.folder.installers";
constexpr const char* systemUpdates = "system-data.macos.software-update-downloads";
}  // namespace Installers

std::string fileCountText(std::int64_t count) {
    return support::trFormat("Hubs", "{0, plural, one {# file} other {# files}}")(count);
}

// Goes with pageGroup, which gives none for a group without children: an empty group adds no row,
// and a page left with no rows is how the pages detect that nothing was found.
void appendGroup(std::vector<HubRow>& rows, std::optional<HubRow> group) {
    if (group) rows.push_back(std::move(*group));
}

/// The files sorted largest first in the builder's mode; equal sizes keep walk order.
void sortFilesLargestFirst(const HubBuilder& builder, std::vector<NodeID>& files) {
    std::stable_sort(files.begin(), files.end(), [&](NodeID a, NodeID b) { return builder.isLargerNode(a, b); });
}

// Compares the last five characters and lowers only A to Z, so "Restore.IPSW" matches and "ipsw"
// does not. The length test has to come first: for a shorter name the unsigned subtraction would
// wrap to a huge offset and substr would throw.
bool isSoftwareImage(std::string_view name) {
    constexpr std::string_view suffix = ".ipsw";
    if (name.size() < suffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), suffix.end(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

}  // namespace

// ---- shared rows ----

std::vector<NodeID> HubBuilder::regularFiles(NodeID start) const {
    std::vector<NodeID> files;
    if (!document) return files;
    const auto& tree = document->scan.tree;
    // A node beyond the tree gives an empty list, the same answer as no document.
    if (start.value >= tree.count()) return files;
    // Walks depth first with its own stack rather than by recursion, so a deep folder tree can't
    // exhaust the call stack. A folder's own files are added before those of its subfolders, and
    // the subfolder pushed last is walked first. This is the walk order that the stable sorts keep
    // for files of equal size.
    std::vector<NodeID> folders{start};
    while (!folders.empty()) {
        const NodeID folder = folders.back();
        folders.pop_back();
        for (const NodeID child : tree.children(folder)) {
            switch (tree.kind(child)) {
                case NodeKind::directory:
                    folders.push_back(child);
                    break;
                case NodeKind::file:
                    files.push_back(child);
                    break;
                // Links are neither listed nor followed, so the walk can't leave the starting
                // folder through one or run in a circle.
                case NodeKind::symlink:
                case NodeKind::other:
                    break;
            }
        }
    }
    return files;
}

// Needs a document, which is not checked here. The comparison is strict: two files of equal size
// are not larger than each other either way, which std::stable_sort requires of its comparison and
// which leaves them in walk order. The size is the one of the builder's mode, so the order agrees
// with the bytes the rows show.
bool HubBuilder::isLargerNode(NodeID a, NodeID b) const {
    const auto& tree = document->scan.tree;
    return tree.size(a, mode) > tree.size(b, mode);
}

// Makes a row for display: no removal is set, so the file is listed under its item or kind without
// being offered for removal by itself. The type is looked up from the title, so the title has to
// be set before the detail. Needs a document and a node of its tree.
HubRow HubBuilder::fileRow(NodeID node, const std::string& ruleID, FileTypes& types) const {
    const auto& tree = document->scan.tree;
    HubRow row;
    row.id = "file:" + std::to_string(node.value);
    row.title = tree.name(node);
    row.detail = types.ofName(row.title).description;
    row.date = tree.modifiedDate(node);
    row.bytes = tree.size(node, mode);
    row.node = node;
    row.ruleID = ruleID;
    return row;
}

// ---- device backups ----

HubPage HubBuilder::backupsPage(const AppleDataInputs& inputs) const {
    HubPage page;
    page.summary = support::trText("Hubs",
                                   "Backups of iPhones and iPads made on this computer. A backup may be the only copy "
                                   "of what's on a device, so make sure the device has a recent backup in iCloud or "
                                   "on another disk before you remove one.");
    page.offersRemoval = true;
    page.emptyTitle = support::trText("Hubs", "No Backups");
    page.emptyText = support::trText("Hubs", "No iPhone or iPad backups are stored on this computer.");
    page.useDate = HubPage::UseDate::backedUp;
    if (document) {
        // The constant is in seconds: 182 days of 86,400 seconds make 15,724,800. A backup dated
        // exactly at the cut is still recent, because the test below is a strict "earlier than".
        const support::Date cut = inputs.now.adding(-Backups::sixMonths);
        std::vector<HubRow> old;
        std::vector<HubRow> recent;
        const std::string oldNote = support::trText("Hubs",
                                                    "Not updated on this computer for six months or more, so it may "
                                                    "not match what's on the device now.");
        for (const auto index : document->itemsForRule(Backups::rule, mode)) {
            const auto* found = item(index);
            if (!found) continue;
            const DeviceBackup backup = DeviceBackup::load(found->path);
            // The date recorded in the backup is preferred, and the folder's modified date in the
            // scan stands in for it. If neither is known, isOld is false and the backup goes to
            // the recent group without the warning.
            std::optional<support::Date> date = backup.lastBackup;
            if (!date) date = document->scan.tree.modifiedDate(found->node);
            const bool isOld = date && *date < cut;
            // The title is the device's name, or the last part of the backup's path when the
            // backup gives no name.
            auto row = itemRow(index, false, backup.deviceName.value_or(support::lastPathComponent(found->path)),
                               DeviceBackup::detail(backup));
            if (!row) continue;
            row->date = date;
            // True only for the date the backup itself records; a date taken from the folder is
            // shown but not marked as a use.
            row->dateIsUse = backup.lastBackup.has_value();
            // Replaces the note itemRow may have set, so a recent backup carries none.
            row->note = isOld ? std::optional<std::string>(oldNote) : std::nullopt;
            (isOld ? old : recent).push_back(std::move(*row));
        }
        appendGroup(page.rows,
                    pageGroup("group:old-backups", support::trText("Hubs", "Older Than Six Months"), std::move(old)));
        appendGroup(page.rows, pageGroup("group:recent-backups",
                                         support::trText("Hubs", "Updated in the Last Six Months"), std::move(recent)));
    }
    // Asked only after the groups are in place. Rows that were found show that the backups could
    // be read, so the hint about access appears only when the page is empty and access is missing;
    // without a document the page is empty too.
    if (!inputs.fullDiskAccess && page.rows.empty())
        page.needsAccess =
            support::trText("Hubs", "Without Full Disk Access, the app can't see the backups on this computer.");
    return page;
}

// ---- Messages ----

HubPage HubBuilder::messagesPage(const AppleDataInputs& inputs) const {
    HubPage page;
    page.offersRemoval = false;
    page.emptyTitle = support::trText("Hubs", "No Attachments");
    page.emptyText = support::trText("Hubs", "The last scan found no Messages attachments on this computer.");
    page.useDate = HubPage::UseDate::used;
    if (!document) return page;
    // The summary, the steps and the side effects all come from this rule. When the catalog lacks
    // it, or there is no document, the page goes out with its empty texts alone, before any notice
    // or access hint is added.
    const auto rule = document->analysis.catalog().rule(Messages::rule);
    if (!rule) return page;
    page.summary = support::translated("Rules", rule->explanation.shortText);

    FileTypes types;
    // One list for each kind, indexed by the kind's numeric value. This holds only while the
    // enum's values run from 0 without gaps and allAttachmentKinds names each one; a new kind has
    // to be added there as well, or the index would run past the array.
    std::array<std::vector<NodeID>, allAttachmentKinds.size()> byKind;
    const auto& tree = document->scan.tree;
    for (const auto index : document->itemsForRule(Messages::rule, mode)) {
        const auto* found = item(index);
        if (!found) continue;
        for (const NodeID file : regularFiles(found->node)) {
            // The same types object serves the sorting into kinds here and the rows below, so an
            // extension met thousands of times is looked up once for the page.
            const AttachmentKind kind =
                tree.withNameBytes(file, [&](std::string_view name) { return types.ofName(name).kind; });
            byKind[static_cast<std::size_t>(kind)].push_back(file);
        }
    }
    // Files of all matching items are pooled by kind first, so two attachment folders still give a
    // single row for photos. A kind without files gives no row.
    for (const AttachmentKind kind : allAttachmentKinds)
        appendGroup(page.rows,
                    attachmentKindRow(kind, std::move(byKind[static_cast<std::size_t>(kind)]), rule->id, types));
    // The rows carry the full size of their kind by now, so the order counts files that are not
    // listed. Sorting before attachmentKindRow has set the bytes would rank kinds by their listed
    // files only.
    HubRow::sortLargestFirst(page.rows);

    if (rule->removal.instructions)
        page.notices.push_back(HubNotice{
            "messages-steps", support::translated("Rules", *rule->removal.instructions),
            HubNotice::OpenApp{"com.apple.MobileSMS", support::trText("Hubs", "Open Messages")}, "info.circle"});
    page.notices.push_back(
        HubNotice{"messages-icloud", support::translated("Rules", rule->sideEffects), std::nullopt, "icloud"});
    if (!inputs.fullDiskAccess && page.rows.empty())
        page.needsAccess = support::trText("Hubs", "Without Full Disk Access, the app can't see Messages attachments.");
    return page;
}

// Returns none for a kind without files; otherwise a group row whose count and size cover all
// files while its children are only the largest. With 120 photos the row says 120 files and has
// the size of all 120, and 50 of them are listed below it.
std::optional<HubRow> HubBuilder::attachmentKindRow(AttachmentKind kind, std::vector<NodeID> files,
                                                    const std::string& ruleID, FileTypes& types) const {
    if (files.empty()) return std::nullopt;
    const auto& tree = document->scan.tree;
    // Summed over the whole list, listed or not, for the row's size below.
    std::uint64_t bytes = 0;
    for (const NodeID file : files) bytes += tree.size(file, mode);
    // Only the largest become rows; equal sizes keep walk order.
    const std::size_t listed = std::min(files.size(), Messages::listedPerKind);
    sortFilesLargestFirst(*this, files);
    std::vector<HubRow> members;
    members.reserve(listed);
    for (std::size_t i = 0; i < listed; ++i) members.push_back(fileRow(files[i], ruleID, types));
    auto group = pageGroup("group:" + std::string(toString(kind)), title(kind), std::move(members),
                           fileCountText(static_cast<std::int64_t>(files.size())));
    // pageGroup adds up the children it was given, which are at most 50; the total over all files
    // replaces that sum.
    if (group) group->bytes = bytes;
    return group;
}

// ---- Mail ----

HubPage HubBuilder::mailPage(const AppleDataInputs& inputs) const {
    HubPage page;
    page.summary = support::trText("Hubs",
                                   "Attachments Mail saved when you opened them, and Mail's copy of your messages. "
                                   "Mail saves an attachment again the next time you open it.");
    page.offersRemoval = true;
    page.useDate = HubPage::UseDate::used;
    if (document) {
        FileTypes types;
        std::vector<HubRow> saved;
        // Saved attachments come before mailboxes whatever their sizes: unlike the Messages page,
        // this one doesn't sort its groups.
        for (const auto index : document->itemsForRule(Mail::downloads, mode))
            if (auto row = savedAttachmentsRow(index, types)) saved.push_back(std::move(*row));
        appendGroup(page.rows,
                    pageGroup("group:mail-downloads", support::trText("Hubs", "Saved Attachments"), std::move(saved)));
        std::vector<HubRow> mailboxes;
        for (const auto index : document->itemsForRule(Mail::mailboxes, mode))
            if (auto row = itemRow(index)) mailboxes.push_back(std::move(*row));
        appendGroup(page.rows,
                    pageGroup("group:mailboxes", support::trText("Hubs", "Mailboxes"), std::move(mailboxes)));

        // The steps and what removing means come together, or not at all.
        if (const auto rule = document->analysis.catalog().rule(Mail::mailboxes); rule && rule->removal.instructions) {
            page.notices.push_back(HubNotice{"mail-steps", support::translated("Rules", *rule->removal.instructions),
                                             HubNotice::OpenApp{"com.apple.mail", support::trText("Hubs", "Open Mail")},
                                             "info.circle"});
            page.notices.push_back(
                HubNotice{"mail-server", support::translated("Rules", rule->sideEffects), std::nullopt, "icloud"});
        }
    }
    if (!inputs.fullDiskAccess && page.rows.empty())
        page.needsAccess = support::trText("Hubs", "Without Full Disk Access, the app can't see Mail's folders.");
    return page;
}

// Extends an item's row with its largest files as children. The row's size stays that of the whole
// item: with 45 files, 30 are listed and the remaining 15 count only in the item's size.
std::optional<HubRow> HubBuilder::savedAttachmentsRow(std::int64_t index, FileTypes& types) const {
    auto row = itemRow(index);
    if (!row) return std::nullopt;
    // Both the node and the rule ID can be dereferenced unchecked, because fillItemRow sets them
    // on each row it completes and itemRow gives none otherwise.
    std::vector<NodeID> files = regularFiles(*row->node);
    sortFilesLargestFirst(*this, files);
    // Set even when no file follows, so the row has an empty list of children rather than none.
    row->children = std::vector<HubRow>{};
    const std::size_t listed = std::min(files.size(), Mail::listedPerItem);
    for (std::size_t i = 0; i < listed; ++i) row->children->push_back(fileRow(files[i], *row->ruleID, types));
    return row;
}

// ---- installers ----

HubPage HubBuilder::installersPage() const {
    HubPage page;
    page.offersRemoval = true;
    page.emptyTitle = support::trText("Hubs", "No Installers");
    page.emptyText = support::trText("Hubs", "The last scan found no installers or device software on this computer.");
    page.useDate = HubPage::UseDate::used;
    // Stays false without a document, which selects the shorter summary at the end.
    bool systemOrDevices = false;
    if (document) {
        std::vector<HubRow> installers;
        for (const auto index : document->itemsForRule(Installers::systemInstallers, mode)) {
            const auto* found = item(index);
            if (!found) continue;
            // The title is the installer's own name without its extension, so "Install
            // Example.app" shows as "Install Example"; the version read from the installer goes
            // into the detail.
            const std::string name = support::deletingPathExtension(support::lastPathComponent(found->path));
            if (auto row = itemRow(index, false, name, macOSInstallerTitle(installerPlatformVersion(found->path))))
                installers.push_back(std::move(*row));
        }
        std::vector<HubRow> software;
        // Both rules feed one group, device updates first. A single item may add several rows
        // here, one for each software image, so the group's count is of rows and not of items.
        for (const char* rule : {Installers::deviceUpdates, Installers::firmwareCache})
            for (const auto index : document->itemsForRule(rule, mode))
                for (auto& row : deviceSoftwareRows(index)) software.push_back(std::move(row));
        std::vector<HubRow> downloaded;
        for (const auto index : document->itemsForRule(Installers::downloads, mode)) {
            const auto* found = item(index);
            if (!found) continue;
            // The path takes the place of the rule's title, since the files here are told apart by
            // their name and folder.
            if (auto row =
                    itemRow(index, false, support::lastPathComponent(found->path), context.abbreviate(found->path)))
                downloaded.push_back(std::move(*row));
        }
        std::vector<HubRow> updates;
        for (const auto index : document->itemsForRule(Installers::systemUpdates, mode)) {
            auto row = itemRow(index);
            if (!row) continue;
            // The item is known to exist, since itemRow has just made a row from the same index.
            // The note becomes the rule's own steps, or is cleared, so a note that itemRow set
            // about the item does not stay.
            if (const auto& instructions = item(index)->rule->removal.instructions)
                row->note = support::translated("Rules", *instructions);
            else
                row->note.reset();
            updates.push_back(std::move(*row));
        }
        // Has to be worked out before the lists are moved into their groups below, where they
        // would no longer tell whether anything was found. Installers in Downloads don't count:
        // with only those, the page uses the shorter summary.
        systemOrDevices = !installers.empty() || !software.empty() || !updates.empty();
        appendGroup(page.rows, pageGroup("group:macos-installers", support::trText("Hubs", "System Installers"),
                                         std::move(installers)));
        appendGroup(page.rows, pageGroup("group:device-software", support::trText("Hubs", "iPhone & iPad Software"),
                                         std::move(software)));
        appendGroup(page.rows, pageGroup("group:downloaded-installers",
                                         support::trText("Hubs", "Installers in Downloads"), std::move(downloaded)));
        appendGroup(page.rows,
                    pageGroup("group:pending-updates", support::trText("Hubs", "System Updates"), std::move(updates)));
    }
    // A home without system installers or device software (every home but a Mac's) is told only
    // of what it holds.
    page.summary =
        systemOrDevices
            ? support::trText("Hubs",
                              "System installers, installers in your Downloads folder, and software for updating or "
                              "restoring iPhones and iPads. Most can be downloaded again if you need them.")
            : support::trText("Hubs",
                              "Installers in your Downloads folder. Most can be downloaded again if you need them.");
    return page;
}

// Splits a removable item into one row for each software image in it, so that images can be
// removed one at a time. An item that can't be removed, or holds no image, is shown as a single
// ordinary item row instead, so it doesn't vanish from the page. An unknown index gives no rows.
std::vector<HubRow> HubBuilder::deviceSoftwareRows(std::int64_t index) const {
    const auto* found = item(index);
    if (!found) return {};
    const auto& tree = document->scan.tree;
    std::vector<HubRow> rows;
    if (found->isRemovable) {
        const rules::Rule& rule = found->rule.get();
        const std::string ruleTitle = support::translated("Rules", rule.title);
        for (const NodeID file : regularFiles(found->node)) {
            std::string name = tree.name(file);
            if (!isSoftwareImage(name)) continue;
            HubRow row;
            // Item and node together make the ID, as several rows share one item: item 7 and node
            // 1234 give "part:7:1234".
            row.id = "part:" + std::to_string(index) + ":" + std::to_string(file.value);
            // The detail is a title worked out from the file name, or the rule's title when the
            // name can't be parsed.
            row.detail = restoreImageTitle(parseRestoreImageName(name)).value_or(ruleTitle);
            row.date = tree.modifiedDate(file);
            row.bytes = tree.size(file, mode);
            row.safety = rule.safety;
            // Names the one file within the item, so removing this row concerns that file and not
            // the item as a whole. It takes a copy of the name, which is why the name is moved
            // into the title only afterwards.
            row.removal = HubRemoval{cleanup::CleanupPart{index, file, name}};
            row.node = file;
            row.ruleID = rule.id;
            row.title = std::move(name);
            rows.push_back(std::move(row));
        }
    }
    // Also reached when the item was removable but none of its files was an image.
    if (rows.empty())
        if (auto row = itemRow(index)) rows.push_back(std::move(*row));
    return rows;
}

}  // namespace app
