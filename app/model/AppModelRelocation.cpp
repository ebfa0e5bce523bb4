// Keeping the scan in step after moves, without scanning again: edits of the tree enter through one
// gate, the edited tree is analysed into a new document, focus and selections follow, and the
// scan is saved in revision order.

#include <QPointer>
#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "app/model/CleanupServices.h"
#include "app/model/HubsFeature.h"
#include "crash-reports/CrashReporting.h"
#include "support/Paths.h"

namespace app {

using node_model::NodeRelocation;
using node_model::NodeRelocations;

void AppModel::editScan(RelocationBuilder build, Done done) {
    auto& services = cleanupServices();
    services.pendingEdits.push_back({std::move(build), std::move(done)});
    if (!services.gateConnected) {
        services.gateConnected = true;
        // Whoever releases isUpdatingScan (an edit, a folder rescan) lets the next edit in.
        connect(this, &AppModel::isUpdatingScanChanged, this, [this] {
            if (!scan_->isUpdatingScan_) editScan({}, {});
        });
    }
    // An empty builder only pumps the queue.
    if (!services.pendingEdits.back().build) services.pendingEdits.pop_back();
    if (scan_->isUpdatingScan_ || services.pendingEdits.empty()) return;
    auto edit = std::move(services.pendingEdits.front());
    services.pendingEdits.pop_front();
    scan_->setIsUpdatingScan(true);
    NodeRelocations relocations;
    if (scan_->document_) relocations = edit.build(*scan_->document_);
    applyRelocations(std::move(relocations), [this, done = std::move(edit.done)] {
        scan_->setIsUpdatingScan(false);
        run(done);
    });
}

namespace {

/// Finds, for each moved entry, the path the item had before the move.
struct MovedPath {
    std::string path;
    std::string trashPath;
};

}  // namespace

void AppModel::relocateMovedItems(const cleanup::CleanupReport& report, const std::vector<cleanup::CleanupStep>& steps,
                                  Done done) {
    if (!scan_->document_) {
        run(done);
        return;
    }
    // Remember paths, not node numbers: the edit is built against the document current when the
    // gate lets it in, which may be a newer one.
    std::vector<MovedPath> moved;
    // Where each trashed item came from, by its Trash path (the last entry of a path wins).
    std::unordered_map<std::string_view, const std::string*> fromTrashPath;
    fromTrashPath.reserve(report.trashed.size());
    for (const auto& item : report.trashed) fromTrashPath[item.trashPath] = &item.path;
    for (const auto& entry : report.moved) {
        std::optional<std::string> path;
        if (auto found = fromTrashPath.find(entry.trashPath); found != fromTrashPath.end()) path = *found->second;
        if (!path && entry.node.value < scan_->document_->scan.tree.count())
            path = scan_->document_->scan.tree.path(entry.node);
        if (path) moved.push_back({*path, entry.trashPath});
    }
    struct Measured {
        std::string path;
        node_model::NodeSizes sizes;
    };
    std::vector<Measured> measured;
    for (const auto& outcome : report.commands) {
        using cleanup::CleanupProblem;
        if (outcome.problem && *outcome.problem != CleanupProblem::commandFailed &&
            *outcome.problem != CleanupProblem::cancelled)
            continue;
        if (outcome.measured == std::optional<bool>(false)) continue;
        const cleanup::CleanupStep* match = nullptr;
        for (const auto& step : steps) {
            if (step.path != outcome.path) continue;
            static const std::vector<std::string> none;
            const auto* command = std::get_if<cleanup::CleanupStep::Command>(&step.action);
            const auto& argv = command ? command->argv : none;
            auto tail = [](const std::vector<std::string>& v) {
                return v.size() <= 1 ? std::vector<std::string>{} : std::vector<std::string>(v.begin() + 1, v.end());
            };
            if (tail(argv) == tail(outcome.argv)) {
                match = &step;
                break;
            }
        }
        if (!match || !match->measurePath) continue;
        measured.push_back(
            {*match->measurePath, {outcome.bytesAfter, outcome.logicalBytesAfter.value_or(outcome.bytesAfter), 0}});
    }
    if (moved.empty() && measured.empty()) {
        run(done);
        return;
    }
    editScan(
        [moved = std::move(moved), measured = std::move(measured)](const ScanDocument& document) {
            const auto& tree = document.scan.tree;
            NodeRelocations relocations;
            for (const auto& entry : moved) {
                auto node = tree.nodeAtPath(entry.path);
                if (!node) continue;
                auto folder = tree.nodeAtPath(support::deletingLastPathComponent(entry.trashPath));
                relocations[*node] = folder ? NodeRelocation::move(*folder, support::lastPathComponent(entry.trashPath))
                                            : NodeRelocation::remove();
            }
            for (const auto& entry : measured) {
                auto node = tree.nodeAtPath(entry.path);
                if (!node) continue;
                std::error_code error;
                const bool exists = std::filesystem::exists(std::filesystem::symlink_status(entry.path, error));
                relocations[*node] = exists ? NodeRelocation::collapse(entry.sizes) : NodeRelocation::remove();
            }
            return relocations;
        },
        std::move(done));
}

void AppModel::applyRelocations(NodeRelocations relocations, Done done) {
    if (!scan_->document_ || relocations.empty()) {
        run(done);
        return;
    }
    auto old = scan_->document_;
    std::set<NodeID> moved;
    for (const auto& [node, relocation] : relocations)
        if (std::holds_alternative<NodeRelocation::Move>(relocation.value)) moved.insert(node);
    inBackground(
        this,
        [old, relocations = std::move(relocations)] {
            auto [scan, map] = old->scan.applyingRelocations(relocations);
            return std::make_pair(std::make_shared<node_model::DiskScan>(std::move(scan)), std::move(map));
        },
        [this, old, moved = std::move(moved), done = std::move(done)](auto edited) mutable {
            adoptUpdatedScan(std::move(edited.first), std::move(edited.second), old, std::move(moved), std::move(done));
        });
}

namespace {

/// Whether the node is a moved node or lies below one.
bool isMovedOrInside(const node_model::NodeTable& tree, NodeID node, const std::set<NodeID>& moved) {
    if (moved.empty() || node.value >= tree.count()) return false;
    for (std::optional<NodeID> at = node; at; at = tree.parent(*at))
        if (moved.count(*at)) return true;
    return false;
}

std::optional<NodeID> carried(const node_model::NodeTable& tree, const node_model::NodeIDMap& map,
                              std::optional<NodeID> node, const std::set<NodeID>& moved) {
    if (!node || isMovedOrInside(tree, *node, moved)) return std::nullopt;
    return map.newID(*node);
}

std::optional<BreakdownRowKey> carried(const node_model::NodeTable& tree, const node_model::NodeIDMap& map,
                                       const std::optional<BreakdownRowKey>& key, const std::set<NodeID>& moved) {
    if (!key) return key;
    const auto* item = std::get_if<BreakdownRowKey::Item>(&key->value);
    if (!item) return key;
    auto node = carried(tree, map, item->node, moved);
    if (!node) return std::nullopt;
    return BreakdownRowKey{BreakdownRowKey::Item{*node}};
}

NodeID carriedFocus(const node_model::NodeTable& tree, const node_model::NodeIDMap& map, NodeID focus,
                    const std::set<NodeID>& moved) {
    if (focus.value >= tree.count()) return NodeID::root;
    NodeID start = focus;
    for (std::optional<NodeID> at = focus; at; at = tree.parent(*at))
        if (moved.count(*at)) start = tree.parent(*at).value_or(NodeID::root);
    for (std::optional<NodeID> at = start; at; at = tree.parent(*at))
        if (auto mapped = map.newID(*at)) return *mapped;
    return NodeID::root;
}

}  // namespace

void AppModel::adoptUpdatedScan(std::shared_ptr<node_model::DiskScan> scan, node_model::NodeIDMap map,
                                std::shared_ptr<const ScanDocument> old, std::set<NodeID> moved, Done done) {
    if (!old) {
        run(done);
        return;
    }
    const std::int64_t revision = nextRevision();
    const auto now = environment_.clock->now();
    auto paint = environment_.paint;
    inBackground(
        this,
        [scan = std::move(scan), old, revision, now, paint]() mutable {
            return std::make_shared<const ScanDocument>(
                ScanDocument::make(std::move(*scan), old->matcher, revision, now, paint));
        },
        [this, map = std::move(map), old, moved = std::move(moved),
         done = std::move(done)](std::shared_ptr<const ScanDocument> document) mutable {
            const auto mode = mapTools_->sizeMode_;
            auto meter = scan_->meter_;
            auto builder = environment_.breakdownTables;
            inBackground(
                this,
                [document, mode, meter, builder] {
                    return builder ? builder(*document, mode, meter ? &*meter : nullptr) : BreakdownTables{};
                },
                [this, document, map = std::move(map), old, moved = std::move(moved),
                 done = std::move(done)](BreakdownTables tables) mutable {
                    if (!scan_->document_ || scan_->document_->revision != old->revision) {
                        run(done);
                        return;
                    }
                    const auto& oldTree = old->scan.tree;
                    const NodeID focus = carriedFocus(oldTree, map, mapTools_->mapFocus_, moved);
                    const auto selection = carried(oldTree, map, mapTools_->selection_, moved);
                    const auto systemData = carried(oldTree, map, hubs().systemDataSelection(), moved);
                    const auto developer = carried(oldTree, map, hubs().developerSelection(), moved);
                    const auto appleData = carried(oldTree, map, hubs().appleDataSelection(), moved);

                    // Installed as every document is, without a reset: the map tools (options, marks,
                    // growth, tray) are rebuilt for it, so no mark of the old tree stays drawn.
                    auto previous = scan_->document_;
                    installDocument(document, false, std::move(tables));
                    // The old tree and the map are large: free them off the main thread.
                    environment_.backgroundExecutor->post(
                        [previous = std::move(previous), old = std::move(old), map = std::move(map)] {});

                    mapTools_->setSearchResults({});
                    search();
                    mapTools_->setMapFocus(focus);
                    mapTools_->setSelection(selection);
                    hubs().setSystemDataSelection(systemData);
                    hubs().setDeveloperSelection(developer);
                    hubs().setAppleDataSelection(appleData);

                    saveUpdatedScan(document);
                    run(done);
                });
        });
}

void AppModel::saveUpdatedScan(std::shared_ptr<const ScanDocument> document) {
    auto saves = cleanupServices().saves;
    auto store = store_;
    auto log = cleanupServices().cleanupLog;
    QPointer<AppModel> self(this);
    auto main = environment_.mainExecutor;
    environment_.backgroundExecutor->post([saves, store, document, log, self, main] {
        std::optional<std::string> failure;
        {
            std::lock_guard lock(saves->mutex);
            // An older tree never replaces a newer one.
            if (document->revision <= saves->lastSaved) return;
            auto saved = store.save(document->scan);
            if (saved) {
                saves->lastSaved = document->revision;
            } else {
                failure = saved.error().description();
                log.error("Couldn't save the updated scan: {}", *failure);
                crash_reports::reportAppError("Couldn't save the updated scan", *failure);
            }
        }
        main->post([self, failure] {
            if (self) self->noteWrite(Kept::scan, failure);
        });
    });
}

}  // namespace app
