// Navigation over the scanned tree: what the map draws, selection and focus, the node actions
// (show in the file manager, preview, copy the path) and the node menu.

#include <QUuid>
#include <algorithm>
#include <exception>

#include "app/cleanup/CleanupFeature.h"
#include "app/core/LiveScanMap.h"
#include "app/core/Preview.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "support/Paths.h"
#include "support/Translation.h"
#include "support/Unicode.h"

namespace app {

namespace {

/// Runs a step that calls a seam; a seam that fails changes nothing but is logged and shown.
template <class F>
void guarded(const AppModel& model, support::TextKey what, F&& body) {
    // Only exceptions derived from `std::exception` are caught here, and only while `body` itself
    // runs; work that it queues for later fails outside this guard.
    try {
        std::forward<F>(body)();
    } catch (const std::exception& error) {
        model.reportFailure(what, error.what());
    }
}

}  // namespace

// Gives one entry per row in menu order, a separator as "-", so positions in the result match
// positions in `rows`.
std::vector<std::string> MenuSpec::titles() const {
    std::vector<std::string> result;
    for (const auto& row : rows) result.push_back(row.kind == MenuRow::Kind::separator ? "-" : row.title);
    return result;
}

// A node is an index into the current tree, so the count is the first number outside: with 10
// nodes, 9 passes and 10 doesn't. A number from an older document can still pass, which is why
// work that runs later must compare the revision too.
bool AppModel::isInsideDocument(NodeID node) const {
    return scan_->document() && node.value < scan_->document()->scan.tree.count();
}

namespace {
// `node` must be inside `tree`; callers check `isInsideDocument` first.
std::string urlOf(const node_model::NodeTable& tree, NodeID node) {
    return fileURL(tree.path(node), tree.kind(node) == node_model::NodeKind::directory);
}
}  // namespace

// Does nothing without a document, for a node outside it, or when the surroundings supply no file
// manager.
void AppModel::revealInFileManager(NodeID node) {
    if (!isInsideDocument(node) || !environment().revealInFileManager) return;
    const auto url = urlOf(scan_->document()->scan.tree, node);
    guarded(*this, support::textKey("Shell", "Couldn't show the item in Files"),
            [&] { environment().revealInFileManager(url); });
}

void AppModel::revealFailed(const std::string& fileURL) {
    // Text that doesn't parse as a file URL is used as it stands, so the alert still names
    // something.
    const auto path = pathOfFileURL(fileURL).value_or(fileURL);
    // File names are bytes and need not be valid UTF-8, so each part is repaired for display after
    // the split.
    const auto name = support::repairedUTF8(support::lastPathComponent(path));
    const auto folder = support::repairedUTF8(support::deletingLastPathComponent(path));
    setAlert(
        AppAlert{support::trText("Shell", "Couldn't Show in Files"),
                 support::trFormat("Shell", "No file manager could show \u201C{0}\u201D. It is in the folder {1}.")(
                     name, folder)});
}

void AppModel::showInMap(NodeID node) {
    setSection(SidebarItem::overview);
    mapTools_->setSearchText(std::string());
    mapTools_->select(node);
}

void AppModel::quickLook(NodeID node) {
    mapTools_->quickLook(node);
}

void AppModel::copyPath(NodeID node) {
    if (!isInsideDocument(node) || !environment().copyToClipboard) return;
    const auto& tree = scan_->document()->scan.tree;
    const auto path = tree.path(node);
    // A path that isn't valid UTF-8 can't go out unchanged as text, so the item's file URL is
    // copied instead.
    const auto text = support::isValidUTF8(path) ? path : urlOf(tree, node);
    guarded(*this, support::textKey("Shell", "Couldn't copy the path"), [&] { environment().copyToClipboard(text); });
}

// Builds the rows in display order, leaving out those whose service or condition is absent, and
// tidies the separators at the end. A node outside the document gets an empty menu.
MenuSpec AppModel::contextMenu(NodeID node) {
    MenuSpec menu;
    if (!isInsideDocument(node)) return menu;
    // Node numbers mean something only within one document; after another is installed, the same
    // number may name a different item.
    const std::int64_t revision = scan_->document()->revision;
    ModelGuard<AppModel> self(this);
    auto action = [&](std::string title, std::function<void(AppModel&)> operation) {
        // The row outlives this call, so its closure holds copies of the guard, revision and
        // operation, never references to locals.
        menu.rows.push_back(MenuRow{
            MenuRow::Kind::action, std::move(title), [self, revision, operation] {
                // A menu built at revision 4 and used after revision 5 is installed does nothing,
                // as does one whose model is gone.
                if (!self || !self->scan().document() || self->scan().document()->revision != revision) return;
                guarded(*self, support::textKey("Shell", "Couldn't complete the action"), [&] { operation(*self); });
            }});
    };
    auto separator = [&] { menu.rows.push_back(MenuRow{MenuRow::Kind::separator, {}, {}}); };
    const auto& tree = scan_->document()->scan.tree;
    const auto& env = environment();

    if (node != NodeID::root) {
        action(support::trText("Shell", "Show Details\u2026"),
               [node](AppCore& model) { model.itemSheet().openItemSheet(node); });
        separator();
    }
    if (env.revealInFileManager)
        action(support::trText("Shell", "Show in Files"), [node](AppCore& model) { model.revealInFileManager(node); });
    action(support::trText("Shell", "Preview"), [node](AppCore& model) { model.mapTools().quickLook(node); });
    // The folder the map already shows gets no such row, and neither does a file.
    if (tree.kind(node) == node_model::NodeKind::directory && node != mapTools_->effectiveFocus())
        action(support::trText("Shell", "Show in Map"), [node](AppCore& model) { model.mapTools().focusFolder(node); });
    if (scan_->canRescanFolder(node))
        action(support::trText("Shell", "Rescan This Folder"),
               [node](AppCore& model) { model.scan().rescanFolder(node); });
    separator();
    if (env.copyToClipboard)
        action(support::trText("Shell", "Copy Path"), [node](AppCore& model) { model.copyPath(node); });

    // Both cleanup rows depend on the node having a removable match: the review takes the match's
    // number, the tray takes the node.
    if (const auto match = scan().removableMatch(node)) {
        separator();
        const std::int64_t item = *match;
        action(cleanup().cleanupActionTitle(item),
               [item](AppCore& model) { model.cleanup().beginCleanupReview(std::vector{item}); });
        // Both titles run the same toggle; the title tells which way it would go when the menu is
        // built.
        action(mapTools().isInTray(node) ? support::trText("Shell", "Remove from Cleanup Tray")
                                         : support::trText("Shell", "Add to Cleanup Tray"),
               [node](AppCore& model) { model.mapTools().toggleTrayItem(node); });
    }
    // No separator at either end or twice in a row (rows of absent services are left out).
    std::vector<MenuRow> rows;
    // For the root without a clipboard service but with a match, two separators meet after
    // "Preview", and the second is dropped here.
    for (auto& row : menu.rows) {
        const bool isSeparator = row.kind == MenuRow::Kind::separator;
        if (isSeparator && (rows.empty() || rows.back().kind == MenuRow::Kind::separator)) continue;
        rows.push_back(std::move(row));
    }
    // The loop can't tell whether a row will follow a separator, so a trailing one is removed
    // afterwards. Doubles are already gone, so one removal is enough.
    if (!rows.empty() && rows.back().kind == MenuRow::Kind::separator) rows.pop_back();
    menu.rows = std::move(rows);
    return menu;
}

}  // namespace app
