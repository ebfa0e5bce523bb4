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

// Edits wait in a queue and run one at a time, in the order they came. The builder is called only
// when its turn comes, with the document current at that moment. Without a document the edit is
// empty, but done still runs.
void ScanFeature::editScan(RelocationBuilder build, Done done) {
    pendingEdits_.push_back({std::move(build), std::move(done)});
    // Connected once, at the first edit; a second connection would pump the queue twice for each
    // change.
    if (!gateConnected_) {
        gateConnected_ = true;
        // Whoever releases isUpdatingScan (an edit, a folder rescan) lets the next edit in.
        connect(&model_, &AppModel::isUpdatingScanChanged, this, [this] {
            if (!isUpdatingScan_) editScan({}, {});
        });
    }
    // An empty builder only pumps the queue.
    if (!pendingEdits_.back().build) pendingEdits_.pop_back();
    // While another update runs the edit simply stays queued; the signal connected above brings it
    // back here.
    if (isUpdatingScan_ || pendingEdits_.empty()) return;
    auto edit = std::move(pendingEdits_.front());
    pendingEdits_.pop_front();
    // This change can raise the signal too, but the handler sees the flag set and does not start a
    // second edit.
    setIsUpdatingScan(true);
    NodeRelocations relocations;
    if (document_) relocations = edit.build(*document_);
    applyRelocations(std::move(relocations), [this, done = std::move(edit.done)] {
        // Released before done runs, so the next queued edit may already have started when done is
        // called.
        setIsUpdatingScan(false);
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

// Turns a cleanup report into one edit: trashed items are moved or removed, and folders emptied by
// commands get their measured sizes.
void ScanFeature::relocateMovedItems(const cleanup::CleanupReport& report,
                                     const std::vector<cleanup::CleanupStep>& steps, Done done) {
    if (!document_) {
        run(done);
        return;
    }
    // Remember paths, not node numbers: the edit is built against the document current when the
    // gate lets it in, which may be a newer one.
    std::vector<MovedPath> moved;
    // Where each trashed item came from, by its Trash path (the last entry of a path wins).
    std::unordered_map<std::string_view, const std::string*> fromTrashPath;
    // The keys are views into report.trashed and the values point there as well, so this table
    // must not outlive the report. It is used only before this method returns.
    fromTrashPath.reserve(report.trashed.size());
    for (const auto& item : report.trashed) fromTrashPath[item.trashPath] = &item.path;
    for (const auto& entry : report.moved) {
        std::optional<std::string> path;
        if (auto found = fromTrashPath.find(entry.trashPath); found != fromTrashPath.end()) path = *found->second;
        // The node number is a fallback for entries that the trashed list doesn't name, and is
        // checked against the current tree. An entry with neither source is dropped.
        if (!path && entry.node.value < document_->scan.tree.count()) path = document_->scan.tree.path(entry.node);
        if (path) moved.push_back({*path, entry.trashPath});
    }
    struct Measured {
        std::string path;
        node_model::NodeSizes sizes;
    };
    std::vector<Measured> measured;
    for (const auto& outcome : report.commands) {
        using cleanup::CleanupProblem;
        // A failed or cancelled command may have deleted part of its files, so its measurement
        // still counts. Commands with another problem are skipped.
        if (outcome.problem && *outcome.problem != CleanupProblem::commandFailed &&
            *outcome.problem != CleanupProblem::cancelled)
            continue;
        // Only an explicit false skips the outcome; an unset value passes.
        if (outcome.measured == std::optional<bool>(false)) continue;
        const cleanup::CleanupStep* match = nullptr;
        // An outcome belongs to the first step with the same path and the same arguments after the
        // program name. A step with {"tool", "clean"} therefore matches an outcome with
        // {"/usr/bin/tool", "clean"}. A step that isn't a command compares as having no arguments.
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
        // Without a logical size the other one serves for both: 4096 bytes after the command gives
        // 4096 twice.
        measured.push_back(
            {*match->measurePath, {outcome.bytesAfter, outcome.logicalBytesAfter.value_or(outcome.bytesAfter), 0}});
    }
    // Nothing to change: finish at once without waiting for the gate.
    if (moved.empty() && measured.empty()) {
        run(done);
        return;
    }
    editScan(
        [moved = std::move(moved), measured = std::move(measured)](const ScanDocument& document) {
            const auto& tree = document.scan.tree;
            NodeRelocations relocations;
            for (const auto& entry : moved) {
                // Looked up afresh in the document the gate supplies; a path it doesn't contain
                // needs no edit.
                auto node = tree.nodeAtPath(entry.path);
                if (!node) continue;
                // If the Trash folder is part of the scan, the item moves there under its Trash
                // name: /data/a.iso trashed as /data/Trash/a 2.iso becomes "a 2.iso" below
                // /data/Trash. If the folder was not scanned, the item leaves the tree.
                auto folder = tree.nodeAtPath(support::deletingLastPathComponent(entry.trashPath));
                relocations[*node] = folder ? NodeRelocation::move(*folder, support::lastPathComponent(entry.trashPath))
                                            : NodeRelocation::remove();
            }
            for (const auto& entry : measured) {
                auto node = tree.nodeAtPath(entry.path);
                if (!node) continue;
                std::error_code error;
                // symlink_status looks at the link itself, so a link with a missing target still
                // exists. The error code keeps a failed check from throwing.
                const bool exists = std::filesystem::exists(std::filesystem::symlink_status(entry.path, error));
                // This loop comes second, so for a node in both lists the measurement replaces the
                // move.
                relocations[*node] = exists ? NodeRelocation::collapse(entry.sizes) : NodeRelocation::remove();
            }
            return relocations;
        },
        std::move(done));
}

void ScanFeature::applyRelocations(NodeRelocations relocations, Done done) {
    if (!document_ || relocations.empty()) {
        run(done);
        return;
    }
    // Keeps the source tree alive for the background work, and later shows whether the document
    // was replaced in the meantime.
    auto old = document_;
    // Only real moves are collected; removed and collapsed nodes are left to the map from old to
    // new numbers.
    std::set<NodeID> moved;
    for (const auto& [node, relocation] : relocations)
        if (std::holds_alternative<NodeRelocation::Move>(relocation.value)) moved.insert(node);
    inBackground(
        &model_,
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

// A selection at or below a moved item is dropped, not followed to its new place. Otherwise the
// result is the node's new number, or nothing if the map has none.
std::optional<NodeID> carried(const node_model::NodeTable& tree, const node_model::NodeIDMap& map,
                              std::optional<NodeID> node, const std::set<NodeID>& moved) {
    if (!node || isMovedOrInside(tree, *node, moved)) return std::nullopt;
    return map.newID(*node);
}

// Only Item keys hold a node number, so other keys are kept unchanged.
std::optional<BreakdownRowKey> carried(const node_model::NodeTable& tree, const node_model::NodeIDMap& map,
                                       const std::optional<BreakdownRowKey>& key, const std::set<NodeID>& moved) {
    if (!key) return key;
    const auto* item = std::get_if<BreakdownRowKey::Item>(&key->value);
    if (!item) return key;
    auto node = carried(tree, map, item->node, moved);
    if (!node) return std::nullopt;
    return BreakdownRowKey{BreakdownRowKey::Item{*node}};
}

// Unlike a selection, the focus always gets a value: the nearest folder above that did not move
// and still has a new number, or else the root.
NodeID carriedFocus(const node_model::NodeTable& tree, const node_model::NodeIDMap& map, NodeID focus,
                    const std::set<NodeID>& moved) {
    if (focus.value >= tree.count()) return NodeID::root;
    NodeID start = focus;
    // Runs to the top without stopping at the first hit, so the highest moved ancestor decides.
    // With focus a/b/c/d and both b and c moved, the start is first b and finally a.
    for (std::optional<NodeID> at = focus; at; at = tree.parent(*at))
        if (moved.count(*at)) start = tree.parent(*at).value_or(NodeID::root);
    for (std::optional<NodeID> at = start; at; at = tree.parent(*at))
        if (auto mapped = map.newID(*at)) return *mapped;
    return NodeID::root;
}

}  // namespace

// Works in stages: build the document, build its breakdown tables, then install both together and
// restore focus and selections. Every path ends by running done, because editScan() opens its gate
// from there.
void ScanFeature::adoptUpdatedScan(std::shared_ptr<node_model::DiskScan> scan, node_model::NodeIDMap map,
                                   std::shared_ptr<const ScanDocument> old, std::set<NodeID> moved, Done done) {
    if (!old) {
        run(done);
        return;
    }
    // Taken before the background work, so the revision reflects the order in which updates began.
    const std::int64_t revision = model_.nextRevision();
    const auto now = model_.environment().clock->now();
    auto paint = environment().paint;
    inBackground(
        &model_,
        [scan = std::move(scan), old, revision, now, paint]() mutable {
            return std::make_shared<const ScanDocument>(
                ScanDocument::make(std::move(*scan), old->matcher, revision, now, paint));
        },
        [this, map = std::move(map), old, moved = std::move(moved),
         done = std::move(done)](std::shared_ptr<const ScanDocument> document) mutable {
            // Read only once the document is ready, so a size mode changed during the analysis is
            // respected. The values are copied for the background step, which then doesn't read
            // the model.
            const auto mode = model_.mapTools().sizeMode();
            auto meter = meter_;
            auto builder = environment().breakdownTables;
            inBackground(
                &model_,
                [document, mode, meter, builder] {
                    return builder ? builder(*document, mode, meter ? &*meter : nullptr) : BreakdownTables{};
                },
                [this, document, map = std::move(map), old, moved = std::move(moved),
                 done = std::move(done)](BreakdownTables tables) mutable {
                    // Another document was installed while this one was being built. The result is
                    // dropped, since its numbers and sizes derive from a tree no longer shown.
                    if (!document_ || document_->revision != old->revision) {
                        run(done);
                        return;
                    }
                    const auto& oldTree = old->scan.tree;
                    // The five values are translated before the install, while the model still
                    // holds old numbers and the old tree is at hand. They are read now, not at the
                    // start, so choices made during the work are kept.
                    const NodeID focus = carriedFocus(oldTree, map, model_.mapTools().mapFocus(), moved);
                    const auto selection = carried(oldTree, map, model_.mapTools().selection(), moved);
                    const auto systemData = carried(oldTree, map, model_.hubs().systemDataSelection(), moved);
                    const auto developer = carried(oldTree, map, model_.hubs().developerSelection(), moved);
                    const auto appleData = carried(oldTree, map, model_.hubs().appleDataSelection(), moved);

                    // Installed as every document is, without a reset: the map tools (options, marks,
                    // growth, tray) are rebuilt for it, so no mark of the old tree stays drawn.
                    auto previous = document_;
                    model_.installDocument(document, false, std::move(tables));
                    // The old tree and the map are large: free them off the main thread.
                    model_.environment().backgroundExecutor->post(
                        [previous = std::move(previous), old = std::move(old), map = std::move(map)] {});

                    // Results of the old document are cleared before the search runs on the new
                    // one.
                    model_.mapTools().setSearchResults({});
                    model_.search();
                    // Set directly instead of through select(), which could move the restored
                    // focus to the selection's parent.
                    model_.mapTools().setMapFocus(focus);
                    model_.mapTools().setSelection(selection);
                    model_.hubs().setSystemDataSelection(systemData);
                    model_.hubs().setDeveloperSelection(developer);
                    model_.hubs().setAppleDataSelection(appleData);

                    // The save only gets queued here; done does not wait for the disk.
                    saveUpdatedScan(document);
                    run(done);
                });
        });
}

// The background step works on copies and shared state, so it doesn't touch this object. The model
// is reached only through the guarded pointer, back on the main executor.
void ScanFeature::saveUpdatedScan(std::shared_ptr<const ScanDocument> document) {
    auto saves = saves_;
    auto store = model_.store();
    auto log = model_.cleanupServices().cleanupLog;
    QPointer<AppModel> self(&model_);
    auto main = model_.environment().mainExecutor;
    model_.environment().backgroundExecutor->post([saves, store, document, log, self, main] {
        std::optional<std::string> failure;
        {
            // Held across the comparison, the write and the update of lastSaved, so two saves
            // can't interleave. If revision 8 is written first, 7 then finds 7 <= 8 and leaves
            // without writing or reporting.
            std::lock_guard lock(saves->mutex);
            // An older tree never replaces a newer one.
            if (document->revision <= saves->lastSaved) return;
            auto saved = store.save(document->scan);
            if (saved) {
                // Advances only on success, so a failed write doesn't block a later one.
                saves->lastSaved = document->revision;
            } else {
                failure = saved.error().description();
                log.error("Couldn't save the updated scan: {}", *failure);
                crash_reports::reportAppError("Couldn't save the updated scan", *failure);
            }
        }
        // Posted after the lock is released. An empty failure reports that the write succeeded.
        main->post([self, failure] {
            if (self) self->noteWrite(AppModel::Kept::scan, failure);
        });
    });
}

}  // namespace app
