// The map tools' feature: its stored settings, and the map tools themselves: highlight options per
// document, the lit items and their sizes, the emphasis marks, the cleanup tray and the growth
// colours. Work off the main thread runs on the background executor with the document (immutable,
// shared) and its revision; its result is stored on the main executor only while that document is
// still the current one.

#include "app/model/MapToolsFeature.h"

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

void MapToolsFeature::setMapStyle(visualizer::MapStyle value) {
    assign<true>(Property::mapStyle, mapStyle_, value, &MapToolsFeature::mapStyleChanged);
    model_.writeSetting("mapStyle", platform::PlistValue{std::string(visualizer::toString(mapStyle_))});
}

// Leaving growth drops the classes. Entering it queues a task only when the lookup for this very
// document has finished, found a baseline and made no classes. If that lookup is still running,
// growthRevision does not match yet and nothing is queued here; the end of runNextGrowthTask()
// sees the new colouring and queues the document itself.
void MapToolsFeature::setMapColoring(MapColoring value) {
    assign<true>(Property::mapColoring, mapColoring_, value, &MapToolsFeature::mapColoringChanged);
    model_.writeSetting("mapColoring", platform::PlistValue{std::string(toString(mapColoring_))});
    // The growth classes (a byte a node for each size mode) exist only while the map shows them.
    const auto& document = model_.scan().document();
    if (mapColoring_ != MapColoring::growth) {
        if (!state_.growthKeys.empty()) mutateState([](MapToolsState& tools) { tools.growthKeys.clear(); });
    } else if (document && state_.growthKeys.empty() && state_.growthBaselineDate &&
               state_.growthRevision == document->revision) {
        growthQueue_.push_back(document);
        runNextGrowthTask();
    }
}

void MapToolsFeature::setShowsList(bool value) {
    assign<true>(Property::showsList, showsList_, value, &MapToolsFeature::showsListChanged);
    model_.writeSetting("overviewShowsList", platform::PlistValue{showsList_});
}

void MapToolsFeature::setShowsInspector(bool value) {
    assign<true>(Property::showsInspector, showsInspector_, value, &MapToolsFeature::showsInspectorChanged);
    model_.writeSetting("showsInspector", platform::PlistValue{showsInspector_});
}

// The new mode is stored before the tables are rebuilt and the search runs again, so both work
// from a model that already has it.
void MapToolsFeature::setSizeMode(node_model::SizeMode value) {
    assign<true>(Property::sizeMode, sizeMode_, value, &MapToolsFeature::sizeModeChanged);
    model_.writeSetting("sizeMode", platform::PlistValue{std::string(node_model::toString(sizeMode_))});
    model_.rebuildTables();
    model_.search();
}

void MapToolsFeature::setSearchText(std::string value) {
    // The old text is copied because the assignment overwrites it; the same text set again starts
    // no search.
    const std::string previous = searchText_;
    assign<true>(Property::searchText, searchText_, std::move(value), &MapToolsFeature::searchTextChanged);
    if (searchText_ != previous) model_.search();
}

// ---- highlights ----

void MapToolsFeature::rebuildMapTools() {
    // Without a document the options and marks go, but the active ids and the tray paths stay.
    // They are filtered against the next document when its options arrive in
    // loadHighlightOptions().
    if (!model_.scan().document()) {
        mutateState([](MapToolsState& tools) {
            tools.options.clear();
            tools.optionsRevision.reset();
            tools.emphasis.reset();
        });
        return;
    }
    growthQueue_.push_back(model_.scan().document());
    runNextGrowthTask();
    loadHighlightOptions(model_.scan().document());
}

void MapToolsFeature::loadHighlightOptions(std::shared_ptr<const ScanDocument> document) {
    // The pointer turns null when the model is destroyed. It is tested and followed only in the
    // call posted back to the main executor, never in the background work.
    QPointer<AppModel> self(&model_);
    auto main = model_.environment().mainExecutor;
    auto clock = model_.environment().clock;
    model_.laneExecutor(Lane::highlights)->post([self, main, clock, document] {
        auto options = makeOptions(*document, clock->now());
        main->post([self, document, options = std::move(options)]() mutable {
            // A newer document may have replaced this one while the options were made. Their item
            // indexes fit only the document they were made from, so a late result is dropped
            // whole.
            if (!self || !self->scan().document() || self->scan().document()->revision != document->revision) return;
            AppModel& model = *self;
            // The tray keeps the paths that still lead to a removable item.
            std::vector<std::string> tray;
            for (const auto& path : model.mapTools().state_.trayPaths) {
                // The tray stores paths, not node ids, so it can be carried over to a new tree. A
                // path that is gone from this tree, or whose node has no removable match any more,
                // falls out.
                auto node = document->scan.tree.nodeAtPath(path);
                if (!node) continue;
                if (model.cleanup().removableMatch(*node)) tray.push_back(path);
            }
            model.mapTools().mutateState([&](MapToolsState& tools) {
                tools.options = std::move(options);
                tools.optionsRevision = document->revision;
                // A lit highlight whose id is not among the new options is switched off: with safe
                // and old lit and only safe offered, safe alone stays.
                HighlightSet kept;
                for (const auto& id : tools.active)
                    if (std::any_of(tools.options.begin(), tools.options.end(),
                                    [&](const HighlightOption& option) { return option.id == id; }))
                        kept.insert(id);
                tools.active = std::move(kept);
                tools.trayPaths = std::move(tray);
            });
            // This has to follow the state change, since the lit items are gathered from the
            // options and the revision just stored.
            model.mapTools().refreshEmphasis();
        });
    });
}

// Gives the options only when they belong to the current document. Between a new document's
// arrival and the storing of its options the list is therefore empty, rather than the previous
// document's.
std::vector<HighlightOption> MapToolsFeature::highlightOptions() const {
    const auto& tools = state_;
    if (model_.scan().document()) {
        if (tools.optionsRevision && *tools.optionsRevision == model_.scan().document()->revision) return tools.options;
        return {};
    }
    if (!tools.optionsRevision) return tools.options;
    return {};
}

void MapToolsFeature::toggleHighlight(const HighlightID& id) {
    // Switching a highlight on also brings up the overview with its list hidden; switching one off
    // leaves the page and the list as they are.
    const bool isOn = state_.active.count(id) > 0;
    if (!isOn) {
        if (model_.section() != SidebarItem::overview) model_.setSection(SidebarItem::overview);
        setShowsList(false);
    }
    mutateState([&](MapToolsState& tools) {
        if (isOn)
            tools.active.erase(id);
        else
            tools.active.insert(id);
    });
    refreshEmphasis();
}

// Unlike toggleHighlight() this only ever switches the highlight on, so a second call leaves it
// lit.
void MapToolsFeature::highlightSafeToRemove() {
    model_.setSection(SidebarItem::overview);
    setShowsList(false);
    if (!state_.active.count(HighlightID::safeToRemove()))
        mutateState([](MapToolsState& tools) { tools.active.insert(HighlightID::safeToRemove()); });
    refreshEmphasis();
}

void MapToolsFeature::clearHighlights() {
    mutateState([](MapToolsState& tools) { tools.active.clear(); });
    refreshEmphasis();
}

// Gathers the lit items and their two sums once and keeps them until a part of the key changes:
// the document's revision, the options' revision and count, the size mode or the active ids.
// Anything else the result comes to depend on must join that key, or callers will be given old
// values.
void MapToolsFeature::fillHighlightCache() const {
    auto& cache = highlightCache_;
    const std::optional<std::int64_t> documentRevision =
        model_.scan().document() ? std::optional<std::int64_t>(model_.scan().document()->revision) : std::nullopt;
    if (cache.valid && cache.documentRevision == documentRevision && cache.optionsRevision == state_.optionsRevision &&
        cache.optionCount == state_.options.size() && cache.mode == sizeMode_ && cache.active == state_.active)
        return;
    // The key is stored before the early returns below, so an empty result is cached as well.
    cache.valid = true;
    cache.documentRevision = documentRevision;
    cache.optionsRevision = state_.optionsRevision;
    cache.optionCount = state_.options.size();
    cache.mode = sizeMode_;
    cache.active = state_.active;
    cache.items.clear();
    cache.sizes = {0, 0};
    if (state_.active.empty() || !model_.scan().document()) return;
    // Options of another revision hold indexes into another document's items, so nothing is lit
    // until the matching ones arrive.
    const bool current = state_.optionsRevision && *state_.optionsRevision == model_.scan().document()->revision;
    if (!current) return;
    const auto& items = model_.scan().document()->analysis.items();
    const auto mode = sizeMode_;
    // An item held by several lit options counts once: options with items 1, 2 and 2, 3 gather 1,
    // 2, 3 and set repeated.
    std::vector<bool> seen(items.size(), false);
    const HighlightOption* only = nullptr;
    std::size_t litOptions = 0;
    bool repeated = false;
    for (const auto& option : state_.options) {
        if (!state_.active.count(option.id)) continue;
        only = &option;
        ++litOptions;
        for (auto index : option.items) {
            if (index < 0 || static_cast<std::size_t>(index) >= items.size()) {
                // A skipped index means the option's own sums may cover more than the items
                // gathered, so it rules out the shortcut below just as a duplicate does.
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
        // In the other modes the sums are ready too, but the order by allocated size may be wrong,
        // so the items still go through the sort.
        if (mode == node_model::SizeMode::allocated) return;
    }
    // Largest first, equal sizes in the order gathered; each item's size is read once.
    std::vector<std::pair<std::uint64_t, std::int64_t>> keyed;
    keyed.reserve(cache.items.size());
    for (auto index : cache.items)
        keyed.emplace_back(sizeIn(items[static_cast<std::size_t>(index)].sizes, mode), index);
    const auto larger = [](const auto& a, const auto& b) { return a.first > b.first; };
    // The comparison is strict and the sort stable, so ties keep their order: items 2, 4, 7 with
    // sizes 5, 9, 5 become 4, 2, 7. A list already in order is left untouched.
    if (!std::is_sorted(keyed.begin(), keyed.end(), larger)) {
        std::stable_sort(keyed.begin(), keyed.end(), larger);
        for (std::size_t k = 0; k < keyed.size(); ++k) cache.items[k] = keyed[k].second;
    }
    if (summed) return;
    for (const auto& [bytes, index] : keyed) {
        const auto& item = items[static_cast<std::size_t>(index)];
        cache.sizes.first += bytes;
        // The second sum takes only preselected items whose rule removes them wholly. With a
        // partial item of 9 and a whole one of 5, both preselected, the sums are 14 and 5.
        if (item.isPreselected && !item.rule->removal.partial) cache.sizes.second += bytes;
    }
}

// The reference points into the cache, whose contents change at the next refill; copy the list to
// keep it, as refreshEmphasis() does.
const std::vector<std::int64_t>& MapToolsFeature::highlightedItems() const {
    fillHighlightCache();
    return highlightCache_.items;
}

std::pair<std::uint64_t, std::uint64_t> MapToolsFeature::highlightedSizes() const {
    fillHighlightCache();
    return highlightCache_.sizes;
}

std::vector<std::int64_t> MapToolsFeature::highlightedSafeItems() const {
    std::vector<std::int64_t> safe;
    if (!model_.scan().document()) return safe;
    const auto& items = model_.scan().document()->analysis.items();
    // The indexes need no range check: the cache is brought up to date with the current document
    // first and skips those out of range. Preselected items with a partial removal are included
    // here, though the summing loop in fillHighlightCache() leaves them out of its second sum.
    for (auto index : highlightedItems())
        if (items[static_cast<std::size_t>(index)].isPreselected) safe.push_back(index);
    return safe;
}

void MapToolsFeature::refreshEmphasis() {
    // The previous request is stopped before anything else, even when nothing is lit now;
    // otherwise its late marks could bring back an emphasis that has just been cleared.
    if (state_.emphasisTask) state_.emphasisTask->request_stop();
    auto items = highlightedItems();
    if (!model_.scan().document() || items.empty()) {
        if (state_.emphasis) mutateState([](MapToolsState& tools) { tools.emphasis.reset(); });
        return;
    }
    const std::int64_t token = model_.nextRevision();
    std::stop_source stop;
    // Copies of a stop source share one state, so a stop requested through this member reaches the
    // copies held by both posted calls.
    state_.emphasisTask = stop;
    auto document = model_.scan().document();
    QPointer<AppModel> self(&model_);
    auto main = model_.environment().mainExecutor;
    model_.environment().backgroundExecutor->post([self, main, document, items = std::move(items), token, stop] {
        if (stop.stop_requested()) return;
        auto marks = document->highlightMarks(items, token);
        main->post([self, document, marks = std::move(marks), stop]() mutable {
            // The stop is tested again because a newer request may have come while the marks were
            // made. The revision is tested as well, since a new document does not stop this task
            // until refreshEmphasis() next runs.
            if (!self || stop.stop_requested()) return;
            if (!self->scan().document() || self->scan().document()->revision != document->revision) return;
            self->mapTools().mutateState([&](MapToolsState& tools) { tools.emphasis = std::move(marks); });
        });
    });
}

// ---- the cleanup tray ----

std::vector<std::int64_t> MapToolsFeature::trayItems() const {
    std::vector<std::int64_t> items;
    if (state_.trayPaths.empty() || !model_.scan().document()) return items;
    for (const auto& path : state_.trayPaths) {
        // Paths are resolved anew on each call and the result follows the tray's order. A path
        // that leads nowhere is passed over but stays in the tray.
        auto node = model_.scan().document()->scan.tree.nodeAtPath(path);
        if (!node) continue;
        // Two tray paths can resolve to one item: it is listed once.
        if (auto match = model_.cleanup().removableMatch(*node);
            match && std::find(items.begin(), items.end(), *match) == items.end())
            items.push_back(*match);
    }
    return items;
}

bool MapToolsFeature::isInTray(NodeID node) const {
    if (!model_.isInsideDocument(node)) return false;
    // Only the exact path counts: a node below or above a tray entry is not itself in the tray.
    const auto path = model_.scan().document()->scan.tree.path(node);
    const auto& tray = state_.trayPaths;
    return std::find(tray.begin(), tray.end(), path) != tray.end();
}

void MapToolsFeature::toggleTrayItem(NodeID node) {
    // A node without a removable match is ignored in both directions, neither added nor taken out.
    if (!model_.isInsideDocument(node) || !model_.cleanup().removableMatch(node)) return;
    const auto path = model_.scan().document()->scan.tree.path(node);
    mutateState([&](MapToolsState& tools) {
        auto found = std::find(tools.trayPaths.begin(), tools.trayPaths.end(), path);
        if (found != tools.trayPaths.end())
            tools.trayPaths.erase(found);
        else
            tools.trayPaths.push_back(path);
    });
}

void MapToolsFeature::emptyTray() {
    mutateState([](MapToolsState& tools) { tools.trayPaths.clear(); });
}

// ---- growth colours ----

void MapToolsFeature::runNextGrowthTask() {
    // One growth task runs at a time, in the order queued. The call posted back at its end clears
    // growthRunning_ and calls this method again, which keeps the queue moving.
    if (growthRunning_ || growthQueue_.empty()) return;
    auto document = growthQueue_.front();
    growthQueue_.erase(growthQueue_.begin());
    growthRunning_ = true;
    QPointer<AppModel> self(&model_);
    auto main = model_.environment().mainExecutor;
    auto load = model_.environment().loadGrowthBaseline;
    // The classes are made only for a map coloured by growth; the baseline is always looked up, as
    // it records the scan and tells whether there is anything to compare with.
    auto classify = model_.environment().classifyGrowth;
    // The colouring is read here, when the task starts, and may differ by the time the result
    // comes back; the posted call below handles both changes.
    if (mapColoring_ != MapColoring::growth) classify = nullptr;
    model_.laneExecutor(Lane::growth)->post([self, main, document, load, classify] {
        std::optional<GrowthBaseline> baseline;
        std::map<node_model::SizeMode, visualizer::NodeColorKeys> keys;
        bool failed = false;
        std::string failure;
        try {
            if (load) baseline = load(document->scan.tree, document->scan.info.startedAt);
            // Classes are made for the allocated and logical sizes only; the freeable mode gets no
            // entry in the keys.
            if (baseline && classify)
                for (auto mode : {node_model::SizeMode::allocated, node_model::SizeMode::logical})
                    keys[mode] = visualizer::NodeColorKeys{classify(document->scan.tree, mode, *baseline)};
        } catch (const std::exception& error) {
            // The exception must not leave the executor's thread, so its text travels to the main
            // executor, where the failure is reported.
            failed = true;
            failure = error.what();
        }
        // Only the baseline's date is kept; its paths are freed here, off the main thread.
        const std::optional<support::Date> baselineDate =
            baseline ? std::optional<support::Date>(baseline->date) : std::nullopt;
        baseline.reset();
        main->post([self, document, baselineDate, keys = std::move(keys), failed, failure]() mutable {
            if (!self) return;
            AppModel& model = *self;
            if (failed) model.reportFailure("Couldn't compare the scan with the earlier one", failure);
            // Cleared on failure and for a replaced document too. If it stayed set, the call at
            // the end would return at once and no queued document would be handled again.
            model.mapTools().growthRunning_ = false;
            const bool current = model.scan().document() && model.scan().document()->revision == document->revision;
            if (current && !failed) {
                auto& tools = model.mapTools();
                const bool hasBaseline = baselineDate.has_value();
                const bool shown = tools.mapColoring_ == MapColoring::growth;
                if (!shown) keys.clear();  // the colouring changed meanwhile
                // The keys are empty here if the task ran without a classifier or the map is no
                // longer coloured by growth. In the first case, with a baseline and growth now
                // shown, the document is queued once more; that second run starts with the
                // classifier, so it does not repeat endlessly.
                const bool classified = !keys.empty();
                tools.mutateState([&](MapToolsState& state) {
                    state.growthBaselineDate = baselineDate;
                    state.growthKeys = std::move(keys);
                    state.growthRevision = document->revision;
                });
                // With nothing to compare against, the map falls back to colouring by kind, and
                // the setter stores that choice as well.
                if (!hasBaseline && shown) {
                    tools.setMapColoring(MapColoring::kind);
                } else if (hasBaseline && shown && !classified && model.environment().classifyGrowth) {
                    // Coloured by growth while the baseline was looked up without its classes.
                    tools.growthQueue_.push_back(document);
                }
            }
            // Runs after the document may have been queued again above, so that entry is picked up
            // now rather than at some later call.
            model.mapTools().runNextGrowthTask();
        });
    });
}

}  // namespace app
