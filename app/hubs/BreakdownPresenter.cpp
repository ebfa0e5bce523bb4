/*
 * Turns breakdown data into what the pages display and do: header sentences, the size text of a
 * row, its menu and primary action, and the state shown in place of a table. The functions keep no
 * state of their own; they read the scan document and the table, and the selected row lives in the
 * HubsFeature. Only keys that hold an item lead to actions, since those alone carry a tree node.
 * Checks on such a key run when the menu is built, and each menu action checks the document again
 * when it is chosen.
 */
#include "app/hubs/BreakdownPresenter.h"

#include "app/cleanup/CleanupFeature.h"
#include "app/core/FeatureServices.h"
#include "app/core/NodeActions.h"
#include "app/hubs/HubsFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "support/Translation.h"

namespace app {

namespace {

const char* const emDash = "\u2014";

/// An action row that runs only while the model lives and its document is the one of `revision`.
MenuRow guardedAction(const HubPageContext& context, std::string title, std::int64_t revision,
                      std::function<void(const HubPageContext&)> operation) {
    return MenuRow{MenuRow::Kind::action, std::move(title),
                   [alive = context.services.lifetime(), context, revision, operation = std::move(operation)] {
                       // The lifetime is tested first because the tests after it already reach
                       // through the context. The revision test matters because a node id is a
                       // position in one particular tree: a menu built at revision 7 and clicked
                       // after revision 8 has arrived does nothing, instead of acting on whatever
                       // now has that position.
                       if (alive.expired() || !context.scan.document() || context.scan.document()->revision != revision)
                           return;
                       operation(context);
                   }};
}

}  // namespace

BreakdownHeader BreakdownPresenter::header(SidebarItem section, const BreakdownTable& table,
                                           const ScanDocument& document, FullDiskAccessStatus access,
                                           bool canOpenSettings) {
    BreakdownHeader header;
    const std::string total = formatBytes(table.total);
    switch (section) {
        case SidebarItem::developerData:
            header.headline = support::trFormat("Hubs", "{0} of Developer Data")(total);
            header.about = support::trText(
                "Hubs", "Package caches, build folders, containers and virtual machines, and local AI models.");
            break;
        case SidebarItem::appleData:
            header.headline = support::trFormat("Hubs", "{0} of Your Files")(total);
            header.about = support::trText(
                "Hubs",
                "What Apple's apps and your devices keep on this computer: iPhone and iPad backups, Messages, Mail, "
                "Photos, Music and TV. Much of it is yours and can't be downloaded again, so nothing here is chosen "
                "for you. Installers and Large & Old Files aren't counted here.");
            // Both access fields are filled in this branch only, so a granted page has neither the
            // note nor the button. Elsewhere the button flag keeps its default of false.
            if (access != FullDiskAccessStatus::granted) {
                header.accessNote = support::trText(
                    "Hubs", "Without Full Disk Access, Messages, Mail and device backups can't be measured.");
                header.offersAllowAccess = canOpenSettings;
            }
            break;
        default:
            header.headline = support::trFormat("Hubs", "{0} of System Data explained")(total);
            header.about = support::trText(
                "Hubs", "What apps and the system keep for themselves, split into named buckets. It's approximate.");
            if (table.unexplained != 0)
                header.unexplained =
                    support::trFormat("Hubs", "{0} in the usual System Data folders isn't explained by a rule yet.")(
                        formatBytes(table.unexplained));
            // A scan rooted at "/" leaves this field empty, which hides the sentence. Any other
            // root is named in its abbreviated form.
            if (document.scan.info.rootPath != "/") {
                const std::string root = document.matcher.context().abbreviate(document.scan.tree.path(NodeID::root));
                header.scanRoot = support::trFormat(
                    "Hubs", "This scan covers {0} only. Scan the system disk to include /var and /opt.")(root);
            }
            break;
    }
    return header;
}

std::string BreakdownPresenter::sizeText(const BreakdownRow& row) {
    // A snapshots row at 0 bytes shows a dash, so that it doesn't read as a measured size of zero.
    // Other rows at 0 bytes get the ordinary formatted text.
    if (std::holds_alternative<BreakdownRowKey::Snapshots>(row.id.value) && row.bytes == 0) return emDash;
    return formatBytes(row.bytes);
}

MenuSpec BreakdownPresenter::menu(const HubPageContext& context, const BreakdownRowKey& key) {
    MenuSpec menu;
    const auto* item = std::get_if<BreakdownRowKey::Item>(&key.value);
    const auto& document = context.scan.document();
    // The result is an empty menu for a group, rule, "more", unexplained or snapshots key, and for
    // a node outside the current tree. With 500 nodes the valid values are 0 to 499, so a key of
    // 500 left over from a larger scan is refused.
    if (!item || !document || !(item->node.value < document->scan.tree.count())) return menu;
    const NodeID node = item->node;
    const std::int64_t revision = document->revision;
    const auto separator = MenuRow{MenuRow::Kind::separator, {}, {}};
    menu.rows.push_back(guardedAction(context, support::trText("Hubs", "Show in Map"), revision,
                                      [node](const HubPageContext& c) { showInOverview(c, node); }));
    menu.rows.push_back(guardedAction(context, support::trText("Hubs", "Show in Files"), revision,
                                      [node](const HubPageContext& c) { c.nodes.revealInFileManager(node); }));
    menu.rows.push_back(guardedAction(context, support::trText("Hubs", "Preview"), revision,
                                      [node](const HubPageContext& c) { c.nodes.quickLook(node); }));
    menu.rows.push_back(separator);
    menu.rows.push_back(guardedAction(context, support::trText("Hubs", "Copy Path"), revision,
                                      [node](const HubPageContext& c) { c.nodes.copyPath(node); }));
    // The cleanup item, as the node menu offers it.
    if (const auto match = context.scan.removableMatch(node)) {
        // The index is copied into the action, so nothing refers to the local optional after this
        // function returns. It belongs to the analysis of this document, which the revision guard
        // also protects.
        const std::int64_t index = *match;
        menu.rows.push_back(separator);
        menu.rows.push_back(guardedAction(
            context, context.cleanup.cleanupActionTitle(index), revision,
            [index](const HubPageContext& c) { Q_EMIT c.hubs.cleanupReviewRequested({index}, {}, {}, {}); }));
    }
    return menu;
}

void BreakdownPresenter::primaryAction(const HubPageContext& context, const BreakdownRowKey& key) {
    const auto* item = std::get_if<BreakdownRowKey::Item>(&key.value);
    const auto& document = context.scan.document();
    if (!item || !document || !(item->node.value < document->scan.tree.count())) return;
    showInOverview(context, item->node);
}

void BreakdownPresenter::showInOverview(const HubPageContext& context, NodeID node) {
    context.nodes.showInMap(node);
}

std::optional<BreakdownRowKey> BreakdownPresenter::selection(const HubsFeature& hubs, SidebarItem section) {
    switch (section) {
        case SidebarItem::developerData:
            return hubs.developerSelection();
        case SidebarItem::appleData:
            return hubs.appleDataSelection();
        default:
            return hubs.systemDataSelection();
    }
}

void BreakdownPresenter::setSelection(HubsFeature& hubs, SidebarItem section, std::optional<BreakdownRowKey> key) {
    switch (section) {
        case SidebarItem::developerData:
            hubs.setDeveloperSelection(std::move(key));
            break;
        case SidebarItem::appleData:
            hubs.setAppleDataSelection(std::move(key));
            break;
        default:
            hubs.setSystemDataSelection(std::move(key));
            break;
    }
}

bool BreakdownPresenter::hasAppleData(const ScanFeature& scan) {
    const auto& document = scan.document();
    if (!document) return false;
    // A rule of Apple's apps with an item of some size: the table then has a group row.
    const auto& items = document->analysis.items();
    for (const auto& rule : document->analysis.catalog().rules()) {
        if (rule.category != rules::Rule::Category::appleApps) continue;
        // The list is requested for allocated sizes, but an item counts when either of its sizes
        // is not zero. The search stops at the first such item, so the full cost is paid only when
        // there is none.
        for (const std::int64_t index : document->itemsForRule(rule.id, SizeMode::allocated)) {
            const auto& sizes = items[static_cast<std::size_t>(index)].sizes;
            if (sizes.allocated != 0 || sizes.logical != 0) return true;
        }
    }
    return false;
}

NoScanState NoScanState::of(const ScanFeature& scan, const std::function<std::string()>& statusText) {
    // Idle without a document invites a scan. Idle with a document gives an empty label, for a
    // page whose table is not there yet. In any other activity the label comes from statusText,
    // which is tested first because calling an empty std::function throws.
    if (scan.activity() == Activity::idle && !scan.document()) return NoScanState{true, {}};
    return NoScanState{false, scan.activity() == Activity::idle || !statusText ? std::string() : statusText()};
}

}  // namespace app
