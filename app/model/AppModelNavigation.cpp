// Navigation over the scanned tree: what the map draws, selection and focus, the node actions
// (show in the file manager, preview, copy the path) and the node menu.

#include <QPointer>
#include <QUuid>
#include <algorithm>
#include <exception>

#include "app/model/AppModel.h"
#include "app/model/LiveScanMap.h"
#include "app/model/Preview.h"
#include "support/Paths.h"
#include "support/Unicode.h"

namespace app {

namespace {

/// Runs a step that calls a seam; a seam that fails changes nothing but is logged and shown.
template <class F>
void guarded(const AppModel& model, std::string_view what, F&& body) {
    // The body runs before this returns, so callers may pass lambdas that capture their locals by
    // reference.
    try {
        std::forward<F>(body)();
    } catch (const std::exception& error) {
        model.reportFailure(what, error.what());
    }
}

}  // namespace

// Keeps one entry for each row, so an index here is also an index into rows.
std::vector<std::string> MenuSpec::titles() const {
    std::vector<std::string> result;
    for (const auto& row : rows) result.push_back(row.kind == MenuRow::Kind::separator ? "-" : row.title);
    return result;
}

// Valid numbers run from 0 to count - 1: a tree of 10 nodes accepts 0 to 9. False without a
// document, so callers may use document_ once this has returned true. It can't tell whether the
// number was taken from an earlier document.
bool AppModel::isInsideDocument(NodeID node) const {
    return scan_->document_ && node.value < scan_->document_->scan.tree.count();
}

// The stored focus may be out of range for the current tree; the root then stands in, and
// mapFocus_ itself is left as it is.
NodeID AppModel::effectiveFocus() const {
    return isInsideDocument(mapTools_->mapFocus_) ? mapTools_->mapFocus_ : NodeID::root;
}

// A number that differs whenever the colours differ, for use in the map's key. The fixed
// colourings take 0 to 2. Growth takes 4 * revision + 3, so revision 5 gives 23: the remainder by
// 4 stays 3 and never meets another colouring, while new growth data changes the key.
std::int64_t AppModel::mapColoringKey() const {
    switch (mapTools_->mapColoring_) {
        case MapColoring::kind:
            return 0;
        case MapColoring::category:
            return 1;
        case MapColoring::safety:
            return 2;
        case MapColoring::growth:
            if (mapTools_->state_.growthKeys.empty()) return 3;
            return 4 * mapTools_->state_.growthRevision.value_or(0) + 3;
    }
    return 0;
}

// Growth colours belong to the nodes of one document revision, so keys computed for another
// revision are refused instead of being painted on the wrong nodes.
std::optional<visualizer::NodeColorKeys> AppModel::currentGrowth(const ScanDocument& document) const {
    if (!mapTools_->state_.growthRevision || *mapTools_->state_.growthRevision != document.revision)
        return std::nullopt;
    // Keys are looked up under two modes; a size mode other than logical uses the allocated ones.
    const auto mode = mapTools_->sizeMode_ == node_model::SizeMode::logical ? node_model::SizeMode::logical
                                                                            : node_model::SizeMode::allocated;
    auto found = mapTools_->state_.growthKeys.find(mode);
    if (found == mapTools_->state_.growthKeys.end()) return std::nullopt;
    return found->second;
}

// Picks the live tree during a scan and the finished document otherwise; nullopt means there is
// nothing to draw.
std::optional<visualizer::MapInput> AppModel::mapModel() const {
    using visualizer::MapInput;
    // An older document is not used as a substitute during a scan, even before the first live tree
    // has arrived.
    if (scan_->activity_ == Activity::scanning) {
        if (!scan_->live_ || !scan_->live_->tree) return std::nullopt;
        // The live tree is drawn from its root whatever mapFocus_ says, because that number
        // belongs to a document.
        MapInput input{
            scan_->live_->tree,
            visualizer::NodeColorKeys{},
            MapInput::Key{scan_->live_->revision, NodeID::root, mapTools_->mapStyle_, mapTools_->sizeMode_, 0},
            {}};
        // Finished folders in the colours of the colouring (growth shows the kinds while scanning).
        if (const auto& map = scan_->live_->map; map && map->tree == input.tree) {
            // Reached only when the map was made for this very tree. Otherwise the colours stay
            // empty and the colouring key stays 0.
            const auto coloring = mapTools_->mapColoring_;
            input.colors = map->colors(coloring);
            input.key.coloring = coloring == MapColoring::growth ? 0 : static_cast<std::int64_t>(coloring);
            input.live = map->facts;
        }
        return input;
    }
    if (!scan_->document_) return std::nullopt;
    const auto& document = *scan_->document_;
    MapInput input;
    // Aliasing pointer: it points at the tree but shares ownership of the whole document, so the
    // tree lives as long as somebody holds this input.
    input.tree = std::shared_ptr<const node_model::NodeTable>(scan_->document_, &document.scan.tree);
    switch (mapTools_->mapColoring_) {
        case MapColoring::kind:
            input.colors = document.paint.kinds;
            break;
        case MapColoring::category:
            input.colors = document.index.colors;
            break;
        case MapColoring::safety:
            input.colors = document.paint.safety;
            break;
        case MapColoring::growth:
            // Without keys for this revision the kinds are drawn, so the map is not left without
            // colours.
            if (auto growth = currentGrowth(document))
                input.colors = std::move(*growth);
            else
                input.colors = document.paint.kinds;
            break;
    }
    input.key = MapInput::Key{document.revision, effectiveFocus(), mapTools_->mapStyle_, mapTools_->sizeMode_,
                              mapColoringKey()};
    return input;
}

// Selecting a node also makes sure the map can show it: if it is neither the focus nor below it,
// the focus moves to the node's parent. Nodes outside the document are ignored.
void AppModel::select(std::optional<NodeID> node) {
    if (!node) {
        if (mapTools_->selection_) mapTools_->setSelection(std::nullopt);
        return;
    }
    if (!isInsideDocument(*node)) return;
    mapTools_->setSelection(*node);
    const auto& tree = scan_->document_->scan.tree;
    const NodeID focus = effectiveFocus();
    std::optional<NodeID> current = *node;
    while (current) {
        if (*current == focus) return;
        // Relies on parents having smaller numbers than their children. With focus 40 and a walk
        // 57, 12, the focus can't lie above 12, so the search ends early.
        if (current->value < focus.value) break;
        current = tree.parent(*current);
    }
    // The root has no parent and becomes its own focus.
    const NodeID newFocus = tree.parent(*node).value_or(NodeID::root);
    if (newFocus != mapTools_->mapFocus_) mapTools_->setMapFocus(newFocus);
}

// Files are ignored. The range check comes first, so kind() is asked only about a node of this
// tree.
void AppModel::focusFolder(NodeID node) {
    if (!isInsideDocument(node) || scan_->document_->scan.tree.kind(node) != node_model::NodeKind::directory) return;
    mapTools_->setMapFocus(node);
    mapTools_->setSelection(node);
}

bool AppModel::canFocusSelection() const {
    return mapTools_->selection_ && scan_->document_ && scan_->activity_ != Activity::scanning &&
           *mapTools_->selection_ != mapTools_->mapFocus_ && isInsideDocument(*mapTools_->selection_) &&
           scan_->document_->scan.tree.kind(*mapTools_->selection_) == node_model::NodeKind::directory;
}

// The folder being left becomes the selection, so it stands out in its parent's map. At the root
// nothing changes.
void AppModel::focusParent() {
    if (!scan_->document_) return;
    const NodeID focus = effectiveFocus();
    auto parent = scan_->document_->scan.tree.parent(focus);
    if (!parent) return;
    mapTools_->setSelection(focus);
    mapTools_->setMapFocus(*parent);
}

bool AppModel::canFocusParent() const {
    return scan_->activity_ != Activity::scanning && scan_->document_ && effectiveFocus() != NodeID::root;
}

// The walk goes upwards and is then turned round: focus 9 inside 4 inside the root is collected as
// 9, 4, root and returned as root, 4, 9. Both ends are included; without a document the path is
// empty.
std::vector<NodeID> AppModel::focusPath() const {
    std::vector<NodeID> path;
    if (!scan_->document_) return path;
    std::optional<NodeID> current = effectiveFocus();
    while (current) {
        path.push_back(*current);
        current = scan_->document_->scan.tree.parent(*current);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

namespace {
std::string urlOf(const node_model::NodeTable& tree, NodeID node) {
    return fileURL(tree.path(node), tree.kind(node) == node_model::NodeKind::directory);
}
}  // namespace

void AppModel::revealInFileManager(NodeID node) {
    if (!isInsideDocument(node) || !environment_.revealInFileManager) return;
    const auto url = urlOf(scan_->document_->scan.tree, node);
    guarded(*this, "Couldn't show the item in Files", [&] { environment_.revealInFileManager(url); });
}

// Works from the URL alone, so it needs neither the node nor the document it came from. A URL that
// can't be turned into a path is used as it stands, and names are repaired because file names need
// not be valid UTF-8.
void AppModel::revealFailed(const std::string& fileURL) {
    const auto path = pathOfFileURL(fileURL).value_or(fileURL);
    const auto name = support::repairedUTF8(support::lastPathComponent(path));
    const auto folder = support::repairedUTF8(support::deletingLastPathComponent(path));
    setAlert(AppAlert{"Couldn't Show in Files",
                      "No file manager could show \u201C" + name + "\u201D. It is in the folder " + folder + "."});
}

void AppModel::quickLook(NodeID node) {
    if (!isInsideDocument(node)) return;
    const auto& tree = scan_->document_->scan.tree;
    if (tree.flags(node).contains(node_model::NodeFlags::dataless)) return;
    // The fresh identifier makes each request distinct, so asking twice for the same item still
    // gives a new value.
    mapTools_->setQuickLookRequest(
        QuickLookRequest{urlOf(tree, node), QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()});
}

void AppModel::copyPath(NodeID node) {
    if (!isInsideDocument(node) || !environment_.copyToClipboard) return;
    const auto& tree = scan_->document_->scan.tree;
    const auto path = tree.path(node);
    // A path that is not valid UTF-8 can't be passed on as text, so its file URL is copied
    // instead.
    const auto text = support::isValidUTF8(path) ? path : urlOf(tree, node);
    guarded(*this, "Couldn't copy the path", [&] { environment_.copyToClipboard(text); });
}

// Rows are fixed when the menu is built, but their actions run later, so each one checks the model
// and the document again. A node outside the document gives an empty menu.
MenuSpec AppModel::contextMenu(NodeID node) {
    MenuSpec menu;
    if (!isInsideDocument(node)) return menu;
    const std::int64_t revision = scan_->document_->revision;
    // Becomes null when the model is destroyed, which may happen while a copy of the menu still
    // exists.
    QPointer<AppModel> self(this);
    auto action = [&](std::string title, std::function<void(AppModel&)> operation) {
        menu.rows.push_back(MenuRow{MenuRow::Kind::action, std::move(title), [self, revision, operation] {
                                        // A node number has meaning only in the revision it was
                                        // taken from. After a rescan or an edit the same number
                                        // may be another item, so the action then does nothing.
                                        if (!self || !self->scan().document_ ||
                                            self->scan().document_->revision != revision)
                                            return;
                                        guarded(*self, "Couldn't complete the action", [&] { operation(*self); });
                                    }});
    };
    auto separator = [&] { menu.rows.push_back(MenuRow{MenuRow::Kind::separator, {}, {}}); };
    const auto& tree = scan_->document_->scan.tree;
    const auto& env = environment_;

    if (node != NodeID::root) {
        action("Show Details\u2026", [node](AppModel& model) { model.itemSheet().openItemSheet(node); });
        separator();
    }
    if (env.revealInFileManager) action("Show in Files", [node](AppModel& model) { model.revealInFileManager(node); });
    action("Preview", [node](AppModel& model) { model.quickLook(node); });
    if (tree.kind(node) == node_model::NodeKind::directory && node != effectiveFocus())
        action("Show in Map", [node](AppModel& model) { model.focusFolder(node); });
    if (canRescanFolder(node)) action("Rescan This Folder", [node](AppModel& model) { model.rescanFolder(node); });
    separator();
    if (env.copyToClipboard) action("Copy Path", [node](AppModel& model) { model.copyPath(node); });

    if (const auto match = cleanup().removableMatch(node)) {
        separator();
        const std::int64_t item = *match;
        action(cleanup().cleanupActionTitle(item),
               [item](AppModel& model) { model.cleanup().beginCleanupReview(std::vector{item}); });
        // The title reflects the tray when the menu is built; the action toggles whatever state it
        // finds when chosen.
        action(mapTools().isInTray(node) ? "Remove from Cleanup Tray" : "Add to Cleanup Tray",
               [node](AppModel& model) { model.mapTools().toggleTrayItem(node); });
    }
    // No separator at either end or twice in a row (rows of absent services are left out).
    std::vector<MenuRow> rows;
    // For example, with a cleanup match but no clipboard, the separators before and after the
    // absent Copy Path row meet, and the second is skipped.
    for (auto& row : menu.rows) {
        const bool isSeparator = row.kind == MenuRow::Kind::separator;
        if (isSeparator && (rows.empty() || rows.back().kind == MenuRow::Kind::separator)) continue;
        rows.push_back(std::move(row));
    }
    // The loop leaves no two separators together, so removing one is enough.
    if (!rows.empty() && rows.back().kind == MenuRow::Kind::separator) rows.pop_back();
    menu.rows = std::move(rows);
    return menu;
}

}  // namespace app
