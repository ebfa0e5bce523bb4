// The map tools: highlight options per document, the lit items and their sizes, the emphasis
// marks, the cleanup tray and the growth colours. Work off the main thread runs on the background
// executor with the document (immutable, shared) and its revision; its result is stored on the main
// executor only while that document is still the current one.

#include <QPointer>
#include <algorithm>
#include <exception>

#include "app/model/AppModel.h"

namespace app {

namespace {

std::uint64_t sizeIn(const node_model::NodeSizes& sizes, node_model::SizeMode mode) {
    switch (mode) {
        case node_model::SizeMode::allocated:
            return sizes.allocated;
        case node_model::SizeMode::logical:
            return sizes.logical;
        case node_model::SizeMode::freeable:
            return sizes.freeable;
    }
    return 0;
}

}  // namespace

// Checks the range only. An id from an earlier document can pass too, so a caller that kept one
// must also compare revisions.
bool AppModel::isInsideDocument(NodeID node) const {
    return scan_->document_ && node.value < scan_->document_->scan.tree.count();
}

void AppModel::rebuildMapTools() {
    if (!scan_->document_) {
        // The active highlights and the tray paths are left in place; loadHighlightOptions sorts
        // them out against the next document.
        mapTools().mutateState([](MapToolsState& tools) {
            tools.options.clear();
            tools.optionsRevision.reset();
            tools.emphasis.reset();
        });
        return;
    }
    // Queued, not started at once: runNextGrowthTask handles one document at a time, in the order
    // they came.
    growthQueue_.push_back(scan_->document_);
    runNextGrowthTask();
    loadHighlightOptions(scan_->document_);
}

// The former options stay in the state until the new ones arrive; highlightOptions hides them
// meanwhile by comparing revisions.
void AppModel::loadHighlightOptions(std::shared_ptr<const ScanDocument> document) {
    QPointer<AppModel> self(this);
    auto main = environment_.mainExecutor;
    auto clock = environment_.clock;
    environment_.backgroundExecutor->post([self, main, clock, document] {
        auto options = makeOptions(*document, clock->now());
        main->post([self, document, options = std::move(options)]() mutable {
            if (!self || !self->scan().document_ || self->scan().document_->revision != document->revision) return;
            AppModel& model = *self;
            // The tray keeps the paths that still lead to a removable item.
            std::vector<std::string> tray;
            // Done before mutateState, so removableMatch, which receives the whole model, isn't
            // called in the middle of a state change.
            for (const auto& path : model.mapTools_->state_.trayPaths) {
                auto node = document->scan.tree.nodeAtPath(path);
                if (!node) continue;
                std::optional<std::int64_t> match;
                try {
                    // Without this function nothing matches and the tray ends up empty. If it
                    // throws, that one path is dropped and reported, and the rest are still
                    // checked.
                    if (model.environment_.removableMatch) match = model.environment_.removableMatch(model, *node);
                } catch (const std::exception& error) {
                    model.reportFailure("Couldn't check the tray's items", error.what());
                    match.reset();
                }
                if (match) tray.push_back(path);
            }
            model.mapTools().mutateState([&](MapToolsState& tools) {
                tools.options = std::move(options);
                tools.optionsRevision = document->revision;
                // An active highlight without an option in the new document is switched off. The
                // options must be replaced first, because this filter reads them.
                HighlightSet kept;
                for (const auto& id : tools.active)
                    if (std::any_of(tools.options.begin(), tools.options.end(),
                                    [&](const HighlightOption& option) { return option.id == id; }))
                        kept.insert(id);
                tools.active = std::move(kept);
                tools.trayPaths = std::move(tray);
            });
            // Comes after the state change, since the lit items are worked out from the new
            // options, their revision and the active set.
            model.refreshEmphasis();
        });
    });
}

// With document 8 and options made for 7 the answer is empty until the new ones arrive. Without a
// document, only options that carry no revision are returned.
std::vector<HighlightOption> AppModel::highlightOptions() const {
    const auto& tools = mapTools_->state_;
    if (scan_->document_) {
        if (tools.optionsRevision && *tools.optionsRevision == scan_->document_->revision) return tools.options;
        return {};
    }
    if (!tools.optionsRevision) return tools.options;
    return {};
}

void AppModel::toggleHighlight(const HighlightID& id) {
    const bool isOn = mapTools_->state_.active.count(id) > 0;
    // Switching a highlight on brings the map into view; switching it off leaves the section and
    // the list as they are.
    if (!isOn) {
        if (section_ != SidebarItem::overview) setSection(SidebarItem::overview);
        mapTools_->setShowsList(false);
    }
    mapTools().mutateState([&](MapToolsState& tools) {
        if (isOn)
            tools.active.erase(id);
        else
            tools.active.insert(id);
    });
    refreshEmphasis();
}

// Unlike toggleHighlight this only switches on, so a second call leaves it lit. Other active
// highlights stay.
void AppModel::highlightSafeToRemove() {
    setSection(SidebarItem::overview);
    mapTools_->setShowsList(false);
    if (!mapTools_->state_.active.count(HighlightID::safeToRemove()))
        mapTools().mutateState([](MapToolsState& tools) { tools.active.insert(HighlightID::safeToRemove()); });
    refreshEmphasis();
}

void AppModel::clearHighlights() {
    mapTools().mutateState([](MapToolsState& tools) { tools.active.clear(); });
    refreshEmphasis();
}

// Both highlightedItems and highlightedSizes go through here, so the list and its sums come from
// the same pass.
void AppModel::fillHighlightCache() const {
    auto& cache = highlightCache_;
    const std::optional<std::int64_t> documentRevision =
        scan_->document_ ? std::optional<std::int64_t>(scan_->document_->revision) : std::nullopt;
    // The valid flag tells a cache that was never filled from one filled without a document, where
    // both revisions are empty.
    if (cache.valid && cache.documentRevision == documentRevision &&
        cache.optionsRevision == mapTools_->state_.optionsRevision &&
        cache.optionCount == mapTools_->state_.options.size() && cache.mode == mapTools_->sizeMode_ &&
        cache.active == mapTools_->state_.active)
        return;
    // The key and an empty result are stored before the early returns below, so "nothing lit" is
    // remembered as well.
    cache.valid = true;
    cache.documentRevision = documentRevision;
    cache.optionsRevision = mapTools_->state_.optionsRevision;
    cache.optionCount = mapTools_->state_.options.size();
    cache.mode = mapTools_->sizeMode_;
    cache.active = mapTools_->state_.active;
    cache.items.clear();
    cache.sizes = {0, 0};
    if (mapTools_->state_.active.empty() || !scan_->document_) return;
    // Option items are indexes into one document's analysis, so options from another revision must
    // not be applied to this one.
    const bool current =
        mapTools_->state_.optionsRevision && *mapTools_->state_.optionsRevision == scan_->document_->revision;
    if (!current) return;
    const auto& items = scan_->document_->analysis.items();
    const auto mode = mapTools_->sizeMode_;
    // One flag per item, so an item found in two lit options is listed and counted once.
    std::vector<bool> seen(items.size(), false);
    const HighlightOption* only = nullptr;
    std::size_t litOptions = 0;
    bool repeated = false;
    for (const auto& option : mapTools_->state_.options) {
        if (!mapTools_->state_.active.count(option.id)) continue;
        only = &option;
        ++litOptions;
        for (auto index : option.items) {
            if (index < 0 || static_cast<std::size_t>(index) >= items.size()) {
                // An index out of range counts as a repeat: the option's ready sums might include
                // it, so the sizes are added up from the items instead.
                repeated = true;
                continue;
            }
            if (seen[static_cast<std::size_t>(index)]) {
                repeated = true;
                continue;
            }
            seen[static_cast<std::size_t>(index)] = true;
            cache.items.push_back(index);
        }
    }
    // One lit option whose items are all distinct already holds the sums, and its items are
    // ordered by allocated size: nothing of the items themselves needs to be read.
    const bool summed = litOptions == 1 && !repeated;
    if (summed) {
        cache.sizes = {sizeIn(only->sizes, mode), sizeIn(only->safeSizes, mode)};
        // In the other modes the sums hold as well, but the list still has to be sorted by that
        // mode's size.
        if (mode == node_model::SizeMode::allocated) return;
    }
    // Largest first, equal sizes in the order gathered; each item's size is read once.
    std::vector<std::pair<std::uint64_t, std::int64_t>> keyed;
    keyed.reserve(cache.items.size());
    for (auto index : cache.items)
        keyed.emplace_back(sizeIn(items[static_cast<std::size_t>(index)].sizes, mode), index);
    const auto larger = [](const auto& a, const auto& b) { return a.first > b.first; };
    // Sorts only when needed. The comparison sees sizes alone, so with 5, 9, 5 the 9 goes first
    // and the two 5s keep their order.
    if (!std::is_sorted(keyed.begin(), keyed.end(), larger)) {
        std::stable_sort(keyed.begin(), keyed.end(), larger);
        for (std::size_t k = 0; k < keyed.size(); ++k) cache.items[k] = keyed[k].second;
    }
    if (summed) return;
    for (const auto& [bytes, index] : keyed) {
        const auto& item = items[static_cast<std::size_t>(index)];
        cache.sizes.first += bytes;
        // The second sum takes preselected items that their rule removes whole. With 10
        // preselected, 4 preselected but partial and 6 not preselected, the pair is 20 and 10.
        if (item.isPreselected && !item.rule->removal.partial) cache.sizes.second += bytes;
    }
}

// The reference leads into the cache, whose next refill changes the list; refreshEmphasis
// therefore takes a copy.
const std::vector<std::int64_t>& AppModel::highlightedItems() const {
    fillHighlightCache();
    return highlightCache_.items;
}

std::pair<std::uint64_t, std::uint64_t> AppModel::highlightedSizes() const {
    fillHighlightCache();
    return highlightCache_.sizes;
}

std::vector<std::int64_t> AppModel::highlightedSafeItems() const {
    std::vector<std::int64_t> safe;
    if (!scan_->document_) return safe;
    const auto& items = scan_->document_->analysis.items();
    // No range check is needed: the cache keeps only indexes that fit the current document's
    // items. The largest-first order carries over.
    for (auto index : highlightedItems())
        if (items[static_cast<std::size_t>(index)].isPreselected) safe.push_back(index);
    return safe;
}

void AppModel::refreshEmphasis() {
    // Stopped before anything else, even when nothing will be lit, so late marks from the earlier
    // task can't bring back an emphasis that was cleared.
    if (mapTools_->state_.emphasisTask) mapTools_->state_.emphasisTask->request_stop();
    auto items = highlightedItems();
    if (!scan_->document_ || items.empty()) {
        if (mapTools_->state_.emphasis) mapTools().mutateState([](MapToolsState& tools) { tools.emphasis.reset(); });
        return;
    }
    const std::int64_t token = nextRevision();
    std::stop_source stop;
    mapTools_->state_.emphasisTask = stop;
    auto document = scan_->document_;
    QPointer<AppModel> self(this);
    auto main = environment_.mainExecutor;
    environment_.backgroundExecutor->post([self, main, document, items = std::move(items), token, stop] {
        // Checked here to save the work, and again on the main executor, because a newer request
        // may have come while the marks were computed.
        if (stop.stop_requested()) return;
        auto marks = document->highlightMarks(items, token);
        main->post([self, document, marks = std::move(marks), stop]() mutable {
            if (!self || stop.stop_requested()) return;
            if (!self->scan().document_ || self->scan().document_->revision != document->revision) return;
            self->mapTools().mutateState([&](MapToolsState& tools) { tools.emphasis = std::move(marks); });
        });
    });
}

// ---- the cleanup tray ----

std::vector<std::int64_t> AppModel::trayItems() const {
    std::vector<std::int64_t> items;
    if (mapTools_->state_.trayPaths.empty() || !scan_->document_ || !environment_.removableMatch) return items;
    for (const auto& path : mapTools_->state_.trayPaths) {
        auto node = scan_->document_->scan.tree.nodeAtPath(path);
        // A path that leads nowhere is passed over but stays in the tray; loadHighlightOptions
        // drops it when the next options arrive.
        if (!node) continue;
        try {
            // Two tray paths can resolve to one item: it is listed once.
            if (auto match = environment_.removableMatch(*this, *node);
                match && std::find(items.begin(), items.end(), *match) == items.end())
                items.push_back(*match);
        } catch (const std::exception& error) {
            // One failing path is reported and left out, and the loop goes on with the others.
            reportFailure("Couldn't check the tray's items", error.what());
        }
    }
    return items;
}

// Compares paths because the tray is kept across documents, while node ids are not.
bool AppModel::isInTray(NodeID node) const {
    if (!isInsideDocument(node)) return false;
    const auto path = scan_->document_->scan.tree.path(node);
    const auto& tray = mapTools_->state_.trayPaths;
    return std::find(tray.begin(), tray.end(), path) != tray.end();
}

void AppModel::toggleTrayItem(NodeID node) {
    if (!isInsideDocument(node) || !environment_.removableMatch) return;
    try {
        // Asked before the state is touched, so an item without a match, or a check that throws,
        // leaves the tray as it was.
        if (!environment_.removableMatch(*this, node)) return;
    } catch (const std::exception& error) {
        reportFailure("Couldn't check the item for the tray", error.what());
        return;
    }
    const auto path = scan_->document_->scan.tree.path(node);
    mapTools().mutateState([&](MapToolsState& tools) {
        auto found = std::find(tools.trayPaths.begin(), tools.trayPaths.end(), path);
        if (found != tools.trayPaths.end())
            tools.trayPaths.erase(found);
        else
            tools.trayPaths.push_back(path);
    });
}

void AppModel::emptyTray() {
    mapTools().mutateState([](MapToolsState& tools) { tools.trayPaths.clear(); });
}

// ---- growth colours ----

void AppModel::runNextGrowthTask() {
    // Does nothing while a comparison runs. The finish calls this method again, so the queue
    // empties one document after another.
    if (growthRunning_ || growthQueue_.empty()) return;
    auto document = growthQueue_.front();
    growthQueue_.erase(growthQueue_.begin());
    growthRunning_ = true;
    QPointer<AppModel> self(this);
    auto main = environment_.mainExecutor;
    auto load = environment_.loadGrowthBaseline;
    auto classify = environment_.classifyGrowth;
    environment_.backgroundExecutor->post([self, main, document, load, classify] {
        std::optional<GrowthBaseline> baseline;
        std::map<node_model::SizeMode, visualizer::NodeColorKeys> keys;
        bool failed = false;
        std::string failure;
        try {
            // Having no loader, or no earlier scan to compare with, isn't a failure: the baseline
            // stays empty and no keys are made.
            if (load) baseline = load(document->scan.tree, document->scan.info.startedAt);
            if (baseline && classify)
                for (auto mode : {node_model::SizeMode::allocated, node_model::SizeMode::logical})
                    keys[mode] = visualizer::NodeColorKeys{classify(document->scan.tree, mode, *baseline)};
        } catch (const std::exception& error) {
            // Caught here so that the main executor's part still runs; without it growthRunning_
            // would stay set and no later comparison would start.
            failed = true;
            failure = error.what();
        }
        main->post([self, document, baseline = std::move(baseline), keys = std::move(keys), failed, failure]() mutable {
            if (!self) return;
            AppModel& model = *self;
            if (failed) model.reportFailure("Couldn't compare the scan with the earlier one", failure);
            // Cleared for an outdated document or a failed comparison too, so the queue can go on.
            model.growthRunning_ = false;
            const bool current = model.scan().document_ && model.scan().document_->revision == document->revision;
            // After a failure the former growth data stays, still marked with the revision it was
            // made for.
            if (current && !failed) {
                const bool hasBaseline = baseline.has_value();
                model.mapTools().mutateState([&](MapToolsState& tools) {
                    tools.growthBaseline = std::move(baseline);
                    tools.growthKeys = std::move(keys);
                    tools.growthRevision = document->revision;
                });
                // Without a baseline the growth colouring has nothing to show, so the map goes
                // back to colouring by kind.
                if (!hasBaseline && model.mapTools().mapColoring_ == MapColoring::growth)
                    model.mapTools().setMapColoring(MapColoring::kind);
            }
            model.runNextGrowthTask();
        });
    });
}

}  // namespace app
