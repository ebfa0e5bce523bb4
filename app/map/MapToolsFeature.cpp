// The map tools' feature: its stored settings, and the map tools themselves: highlight options per
// document, the lit items and their sizes, the emphasis marks, the cleanup tray and the growth
// colours. Work off the main thread runs on the background executor with the document (immutable,
// shared) and its revision; its result is stored on the main executor only while that document is
// still the current one.

#include "app/map/MapToolsFeature.h"

#include <QPointer>
#include <QUuid>
#include <algorithm>
#include <exception>

#include "app/core/AppCore.h"
#include "app/core/LiveScanMap.h"
#include "app/scan/ScanFeature.h"
#include "support/Translation.h"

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

void MapToolsFeature::setSizeMode(node_model::SizeMode value) {
    assign<true>(Property::sizeMode, sizeMode_, value, &MapToolsFeature::sizeModeChanged);
    model_.writeSetting("sizeMode", platform::PlistValue{std::string(node_model::toString(sizeMode_))});
    model_.rebuildTables();
    search();
}

void MapToolsFeature::setSearchText(std::string value) {
    const std::string previous = searchText_;
    assign<true>(Property::searchText, searchText_, std::move(value), &MapToolsFeature::searchTextChanged);
    if (searchText_ != previous) search();
}

// ---- highlights ----

void MapToolsFeature::rebuildMapTools() {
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
    ModelGuard<AppCore> self(&model_);
    auto main = model_.environment().mainExecutor;
    auto clock = model_.environment().clock;
    model_.laneExecutor(Lane::highlights)->post([self, main, clock, document] {
        auto options = makeOptions(*document, clock->now());
        main->post([self, document, options = std::move(options)]() mutable {
            if (!self || !self->scan().document() || self->scan().document()->revision != document->revision) return;
            AppCore& model = *self;
            // The tray keeps the paths that still lead to a removable item.
            std::vector<std::string> tray;
            for (const auto& path : model.mapTools().state().trayPaths) {
                auto node = document->scan.tree.nodeAtPath(path);
                if (!node) continue;
                if (model.scan().removableMatch(*node)) tray.push_back(path);
            }
            model.mapTools().mutateState([&](MapToolsState& tools) {
                tools.options = std::move(options);
                tools.optionsRevision = document->revision;
                HighlightSet kept;
                for (const auto& id : tools.active)
                    if (std::any_of(tools.options.begin(), tools.options.end(),
                                    [&](const HighlightOption& option) { return option.id == id; }))
                        kept.insert(id);
                tools.active = std::move(kept);
                tools.trayPaths = std::move(tray);
            });
            model.mapTools().refreshEmphasis();
        });
    });
}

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

void MapToolsFeature::fillHighlightCache() const {
    auto& cache = highlightCache_;
    const std::optional<std::int64_t> documentRevision =
        model_.scan().document() ? std::optional<std::int64_t>(model_.scan().document()->revision) : std::nullopt;
    if (cache.valid && cache.documentRevision == documentRevision && cache.optionsRevision == state_.optionsRevision &&
        cache.optionCount == state_.options.size() && cache.mode == sizeMode_ && cache.active == state_.active)
        return;
    cache.valid = true;
    cache.documentRevision = documentRevision;
    cache.optionsRevision = state_.optionsRevision;
    cache.optionCount = state_.options.size();
    cache.mode = sizeMode_;
    cache.active = state_.active;
    cache.items.clear();
    cache.sizes = {0, 0};
    if (state_.active.empty() || !model_.scan().document()) return;
    const bool current = state_.optionsRevision && *state_.optionsRevision == model_.scan().document()->revision;
    if (!current) return;
    const auto& items = model_.scan().document()->analysis.items();
    const auto mode = sizeMode_;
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
        if (mode == node_model::SizeMode::allocated) return;
    }
    // Largest first, equal sizes in the order gathered; each item's size is read once.
    std::vector<std::pair<std::uint64_t, std::int64_t>> keyed;
    keyed.reserve(cache.items.size());
    for (auto index : cache.items)
        keyed.emplace_back(sizeIn(items[static_cast<std::size_t>(index)].sizes, mode), index);
    const auto larger = [](const auto& a, const auto& b) { return a.first > b.first; };
    if (!std::is_sorted(keyed.begin(), keyed.end(), larger)) {
        std::stable_sort(keyed.begin(), keyed.end(), larger);
        for (std::size_t k = 0; k < keyed.size(); ++k) cache.items[k] = keyed[k].second;
    }
    if (summed) return;
    for (const auto& [bytes, index] : keyed) {
        const auto& item = items[static_cast<std::size_t>(index)];
        cache.sizes.first += bytes;
        if (item.isPreselected && !item.rule->removal.partial) cache.sizes.second += bytes;
    }
}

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
    for (auto index : highlightedItems())
        if (items[static_cast<std::size_t>(index)].isPreselected) safe.push_back(index);
    return safe;
}

void MapToolsFeature::refreshEmphasis() {
    if (state_.emphasisTask) state_.emphasisTask->request_stop();
    auto items = highlightedItems();
    if (!model_.scan().document() || items.empty()) {
        if (state_.emphasis) mutateState([](MapToolsState& tools) { tools.emphasis.reset(); });
        return;
    }
    const std::int64_t token = model_.nextRevision();
    std::stop_source stop;
    state_.emphasisTask = stop;
    auto document = model_.scan().document();
    ModelGuard<AppCore> self(&model_);
    auto main = model_.environment().mainExecutor;
    model_.environment().backgroundExecutor->post([self, main, document, items = std::move(items), token, stop] {
        if (stop.stop_requested()) return;
        auto marks = document->highlightMarks(items, token);
        main->post([self, document, marks = std::move(marks), stop]() mutable {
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
        auto node = model_.scan().document()->scan.tree.nodeAtPath(path);
        if (!node) continue;
        // Two tray paths can resolve to one item: it is listed once.
        if (auto match = model_.scan().removableMatch(*node);
            match && std::find(items.begin(), items.end(), *match) == items.end())
            items.push_back(*match);
    }
    return items;
}

bool MapToolsFeature::isInTray(NodeID node) const {
    if (!model_.isInsideDocument(node)) return false;
    const auto path = model_.scan().document()->scan.tree.path(node);
    const auto& tray = state_.trayPaths;
    return std::find(tray.begin(), tray.end(), path) != tray.end();
}

void MapToolsFeature::toggleTrayItem(NodeID node) {
    if (!model_.isInsideDocument(node) || !model_.scan().removableMatch(node)) return;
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
    if (growthRunning_ || growthQueue_.empty()) return;
    auto document = growthQueue_.front();
    growthQueue_.erase(growthQueue_.begin());
    growthRunning_ = true;
    ModelGuard<AppCore> self(&model_);
    auto main = model_.environment().mainExecutor;
    auto load = model_.environment().loadGrowthBaseline;
    // The classes are made only for a map coloured by growth; the baseline is always looked up, as
    // it records the scan and tells whether there is anything to compare with.
    auto classify = model_.environment().classifyGrowth;
    if (mapColoring_ != MapColoring::growth) classify = nullptr;
    model_.laneExecutor(Lane::growth)->post([self, main, document, load, classify] {
        std::optional<GrowthBaseline> baseline;
        std::map<node_model::SizeMode, visualizer::NodeColorKeys> keys;
        bool failed = false;
        std::string failure;
        try {
            if (load) baseline = load(document->scan.tree, document->scan.info.startedAt);
            if (baseline && classify)
                for (auto mode : {node_model::SizeMode::allocated, node_model::SizeMode::logical})
                    keys[mode] = visualizer::NodeColorKeys{classify(document->scan.tree, mode, *baseline)};
        } catch (const std::exception& error) {
            failed = true;
            failure = error.what();
        }
        // Only the baseline's date is kept; its paths are freed here, off the main thread.
        const std::optional<support::Date> baselineDate =
            baseline ? std::optional<support::Date>(baseline->date) : std::nullopt;
        baseline.reset();
        main->post([self, document, baselineDate, keys = std::move(keys), failed, failure]() mutable {
            if (!self) return;
            AppCore& model = *self;
            if (failed)
                model.reportFailure(support::textKey("Map", "Couldn't compare the scan with the earlier one"), failure);
            model.mapTools().growthRunning_ = false;
            const bool current = model.scan().document() && model.scan().document()->revision == document->revision;
            if (current && !failed) {
                auto& tools = model.mapTools();
                const bool hasBaseline = baselineDate.has_value();
                const bool shown = tools.mapColoring_ == MapColoring::growth;
                if (!shown) keys.clear();  // the colouring changed meanwhile
                const bool classified = !keys.empty();
                tools.mutateState([&](MapToolsState& state) {
                    state.growthBaselineDate = baselineDate;
                    state.growthKeys = std::move(keys);
                    state.growthRevision = document->revision;
                });
                if (!hasBaseline && shown) {
                    tools.setMapColoring(MapColoring::kind);
                } else if (hasBaseline && shown && !classified && model.environment().classifyGrowth) {
                    // Coloured by growth while the baseline was looked up without its classes.
                    tools.growthQueue_.push_back(document);
                }
            }
            model.mapTools().runNextGrowthTask();
        });
    });
}

MapToolsFeature::~MapToolsFeature() {
    if (searchTask_) searchTask_->request_stop();
}

// ---- navigation ----

NodeID MapToolsFeature::effectiveFocus() const {
    return model_.isInsideDocument(mapFocus()) ? mapFocus() : NodeID::root;
}

std::int64_t MapToolsFeature::mapColoringKey() const {
    switch (mapColoring()) {
        case MapColoring::kind:
            return 0;
        case MapColoring::category:
            return 1;
        case MapColoring::safety:
            return 2;
        case MapColoring::growth:
            if (state().growthKeys.empty()) return 3;
            return 4 * state().growthRevision.value_or(0) + 3;
    }
    return 0;
}

std::optional<visualizer::NodeColorKeys> MapToolsFeature::currentGrowth(const ScanDocument& document) const {
    if (!state().growthRevision || *state().growthRevision != document.revision) return std::nullopt;
    const auto mode =
        sizeMode() == node_model::SizeMode::logical ? node_model::SizeMode::logical : node_model::SizeMode::allocated;
    auto found = state().growthKeys.find(mode);
    if (found == state().growthKeys.end()) return std::nullopt;
    return found->second;
}

std::optional<visualizer::MapInput> MapToolsFeature::mapModel() const {
    using visualizer::MapInput;
    if (model_.scan().activity() == Activity::scanning) {
        if (!model_.scan().live() || !model_.scan().live()->tree) return std::nullopt;
        MapInput input{model_.scan().live()->tree,
                       visualizer::NodeColorKeys{},
                       MapInput::Key{model_.scan().live()->revision, NodeID::root, mapStyle(), sizeMode(), 0},
                       {}};
        // Finished folders in the colours of the colouring (growth shows the kinds while scanning).
        if (const auto& map = model_.scan().live()->map; map && map->tree == input.tree) {
            const auto coloring = mapColoring();
            input.colors = map->colors(coloring);
            input.key.coloring = coloring == MapColoring::growth ? 0 : static_cast<std::int64_t>(coloring);
            input.live = map->facts;
        }
        return input;
    }
    if (!model_.scan().document()) return std::nullopt;
    const auto& document = *model_.scan().document();
    MapInput input;
    input.tree = std::shared_ptr<const node_model::NodeTable>(model_.scan().document(), &document.scan.tree);
    switch (mapColoring()) {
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
            if (auto growth = currentGrowth(document))
                input.colors = std::move(*growth);
            else
                input.colors = document.paint.kinds;
            break;
    }
    input.key = MapInput::Key{document.revision, effectiveFocus(), mapStyle(), sizeMode(), mapColoringKey()};
    return input;
}

void MapToolsFeature::select(std::optional<NodeID> node) {
    if (!node) {
        if (selection()) setSelection(std::nullopt);
        return;
    }
    if (!model_.isInsideDocument(*node)) return;
    setSelection(*node);
    const auto& tree = model_.scan().document()->scan.tree;
    const NodeID focus = effectiveFocus();
    std::optional<NodeID> current = *node;
    while (current) {
        if (*current == focus) return;
        if (current->value < focus.value) break;
        current = tree.parent(*current);
    }
    const NodeID newFocus = tree.parent(*node).value_or(NodeID::root);
    if (newFocus != mapFocus()) setMapFocus(newFocus);
}

void MapToolsFeature::focusFolder(NodeID node) {
    if (!model_.isInsideDocument(node) ||
        model_.scan().document()->scan.tree.kind(node) != node_model::NodeKind::directory)
        return;
    setMapFocus(node);
    setSelection(node);
}

bool MapToolsFeature::canFocusSelection() const {
    return selection() && model_.scan().document() && model_.scan().activity() != Activity::scanning &&
           *selection() != mapFocus() && model_.isInsideDocument(*selection()) &&
           model_.scan().document()->scan.tree.kind(*selection()) == node_model::NodeKind::directory;
}

void MapToolsFeature::focusParent() {
    if (!model_.scan().document()) return;
    const NodeID focus = effectiveFocus();
    auto parent = model_.scan().document()->scan.tree.parent(focus);
    if (!parent) return;
    setSelection(focus);
    setMapFocus(*parent);
}

bool MapToolsFeature::canFocusParent() const {
    return model_.scan().activity() != Activity::scanning && model_.scan().document() &&
           effectiveFocus() != NodeID::root;
}

std::vector<NodeID> MapToolsFeature::focusPath() const {
    std::vector<NodeID> path;
    if (!model_.scan().document()) return path;
    std::optional<NodeID> current = effectiveFocus();
    while (current) {
        path.push_back(*current);
        current = model_.scan().document()->scan.tree.parent(*current);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

void MapToolsFeature::quickLook(NodeID node) {
    if (!model_.isInsideDocument(node)) return;
    const auto& tree = model_.scan().document()->scan.tree;
    if (tree.flags(node).contains(node_model::NodeFlags::dataless)) return;
    setQuickLookRequest(QuickLookRequest{fileURL(tree.path(node), tree.kind(node) == node_model::NodeKind::directory),
                                         QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()});
}

std::vector<SearchResult> MapToolsFeature::currentSearchResults() const {
    if (!model_.scan().document() || searchResults().empty() ||
        searchResults().front().revision != model_.scan().document()->revision)
        return {};
    return searchResults();
}

void MapToolsFeature::selectSearchResult(const SearchResult& result) {
    if (!model_.scan().document() || result.revision != model_.scan().document()->revision) return;
    select(result.node);
}

// ---- the name search ----

namespace {
bool isBlank(const std::string& text) {
    for (unsigned char c : text)
        if (!std::isspace(c)) return false;
    return true;
}
}  // namespace

void MapToolsFeature::search() {
    if (searchTask_) searchTask_->request_stop();
    searchTask_.reset();
    const std::uint64_t generation = ++searchGeneration_;
    if (isBlank(searchText()) || !model_.scan().document() || !model_.environment().nameSearch) {
        setSearchResults({});
        setIsSearching(false);
        return;
    }
    setIsSearching(true);
    std::stop_source stop;
    searchTask_ = stop;
    auto document = model_.scan().document();
    const auto text = searchText();
    const auto mode = sizeMode();
    auto searchNames = model_.environment().nameSearch;
    auto main = model_.environment().mainExecutor;
    // Typing restarts the pause: a newer search stops this one. The pause is a timer on the model's
    // clock that hands the search to its lane, so the search lane only ever searches.
    ModelGuard<MapToolsFeature> self(this, model_.lifetime());
    model_.environment().clock->after(
        support::durationFromSeconds(searchPause), model_.laneExecutor(Lane::search), [=] {
            if (stop.stop_requested()) return;
            std::vector<SearchResult> results;
            std::optional<std::string> failure;
            try {
                results = searchNames(*document, text, mode, stop.get_token());
            } catch (const std::exception& error) {
                failure = error.what();
            }
            for (auto& result : results) result.revision = document->revision;
            main->post([=]() mutable {
                if (!self || stop.stop_requested() || self->searchGeneration_ != generation) return;
                if (failure) self->model_.reportFailure(support::textKey("Map", "Couldn't search the names"), *failure);
                self->setSearchResults(std::move(results));
                self->setIsSearching(false);
            });
        });
}

}  // namespace app

#include "moc_MapToolsFeature.cpp"
