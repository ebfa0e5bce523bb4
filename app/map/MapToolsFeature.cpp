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

#include "app/core/FeatureServices.h"
#include "app/core/LiveScanMap.h"
#include "app/core/ModelGuard.h"
#include "app/scan/ScanFeature.h"
#include "support/Translation.h"

namespace app {

namespace {

// Picks the one size of the three that belongs to the mode. The return after the switch is reached
// only by a value outside the enum and then counts as 0 bytes.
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

// Like the setters below, it stores first and then writes the setting from the field, so the
// setting holds what the feature really keeps. The setting is written on each call, even when the
// value is the same as before.
void MapToolsFeature::setMapStyle(visualizer::MapStyle value) {
    assign<true>(Property::mapStyle, mapStyle_, value, &MapToolsFeature::mapStyleChanged);
    services_.writeSetting("mapStyle", platform::PlistValue{std::string(visualizer::toString(mapStyle_))});
}

void MapToolsFeature::setMapColoring(MapColoring value) {
    assign<true>(Property::mapColoring, mapColoring_, value, &MapToolsFeature::mapColoringChanged);
    services_.writeSetting("mapColoring", platform::PlistValue{std::string(toString(mapColoring_))});
    // The growth classes (a byte a node for each size mode) exist only while the map shows them.
    const auto& document = scan_.document();
    // Leaving the growth colouring drops the classes but keeps the baseline date and its revision.
    // They let a later switch back know that a baseline exists for this document, so the classes
    // can be made again.
    if (mapColoring_ != MapColoring::growth) {
        if (!state_.growthKeys.empty()) mutateState([](MapToolsState& tools) { tools.growthKeys.clear(); });
    } else if (document && state_.growthKeys.empty() && state_.growthBaselineDate &&
               state_.growthRevision == document->revision) {
        // Queued only when a finished lookup for this very revision found a baseline. If the first
        // lookup is still under way, growthRevision does not match yet and nothing is queued here:
        // the end of that task in runNextGrowthTask() notices the changed colouring and queues the
        // document itself.
        growthQueue_.push_back(document);
        runNextGrowthTask();
    }
}

void MapToolsFeature::setShowsList(bool value) {
    assign<true>(Property::showsList, showsList_, value, &MapToolsFeature::showsListChanged);
    services_.writeSetting("overviewShowsList", platform::PlistValue{showsList_});
}

void MapToolsFeature::setShowsInspector(bool value) {
    assign<true>(Property::showsInspector, showsInspector_, value, &MapToolsFeature::showsInspectorChanged);
    services_.writeSetting("showsInspector", platform::PlistValue{showsInspector_});
}

void MapToolsFeature::setSizeMode(node_model::SizeMode value) {
    assign<true>(Property::sizeMode, sizeMode_, value, &MapToolsFeature::sizeModeChanged);
    services_.writeSetting("sizeMode", platform::PlistValue{std::string(node_model::toString(sizeMode_))});
    Q_EMIT tablesRebuildRequested();
    // The search takes the size mode as an input, so results gathered under the old mode have to
    // be made again.
    search();
}

void MapToolsFeature::setSearchText(std::string value) {
    // Copied before the assignment, because the old text is gone afterwards. Without the
    // comparison, setting the same text again would stop a running search and start its pause
    // anew.
    const std::string previous = searchText_;
    assign<true>(Property::searchText, searchText_, std::move(value), &MapToolsFeature::searchTextChanged);
    if (searchText_ != previous) search();
}

// ---- highlights ----

void MapToolsFeature::rebuildMapTools() {
    // Without a document the options go and their revision becomes empty, which highlightOptions()
    // reads as matching "no document". The active highlights and the tray paths stay, so the next
    // document can take them up in loadHighlightOptions().
    if (!scan_.document()) {
        mutateState([](MapToolsState& tools) {
            tools.options.clear();
            tools.optionsRevision.reset();
            tools.emphasis.reset();
        });
        return;
    }
    // The two loads are independent: growth goes through a queue that runs one task at a time, the
    // options through their own lane.
    growthQueue_.push_back(scan_.document());
    runNextGrowthTask();
    loadHighlightOptions(scan_.document());
}

// Makes the options on the highlights lane and stores them on the main executor. The task holds
// the document by shared pointer, so the items it reads stay alive even if the feature moves on to
// another document meanwhile.
void MapToolsFeature::loadHighlightOptions(std::shared_ptr<const ScanDocument> document) {
    ModelGuard<MapToolsFeature> self(this, services_.lifetime());
    auto main = services_.environment().mainExecutor;
    auto clock = services_.environment().clock;
    services_.laneExecutor(Lane::highlights)->post([self, main, clock, document] {
        auto options = makeOptions(*document, clock->now());
        main->post([self, document, options = std::move(options)]() mutable {
            // The guard is tested before it is dereferenced, and revisions are compared rather
            // than pointers. Options made for revision 6 are dropped here once revision 7 is
            // current, since their item indices mean nothing in the other document.
            if (!self || !self->scan_.document() || self->scan_.document()->revision != document->revision) return;
            MapToolsFeature& feature = *self;
            // The tray keeps the paths that still lead to a removable item.
            std::vector<std::string> tray;
            // The tray holds paths, not node ids, because an id is a position in one tree and a
            // path can be looked up again in the next. A path that is gone, or whose node no
            // longer matches a removable item, leaves the tray.
            for (const auto& path : feature.state().trayPaths) {
                auto node = document->scan.tree.nodeAtPath(path);
                if (!node) continue;
                if (feature.scan_.removableMatch(*node)) tray.push_back(path);
            }
            feature.mutateState([&](MapToolsState& tools) {
                tools.options = std::move(options);
                tools.optionsRevision = document->revision;
                // A highlight that was on stays on only if the new list still offers its id;
                // otherwise it would remain active with no option through which to switch it off.
                HighlightSet kept;
                for (const auto& id : tools.active)
                    if (std::any_of(tools.options.begin(), tools.options.end(),
                                    [&](const HighlightOption& option) { return option.id == id; }))
                        kept.insert(id);
                tools.active = std::move(kept);
                tools.trayPaths = std::move(tray);
            });
            // Has to follow the state change: the marks are made from the highlighted items, which
            // are gathered from the new options and active ids.
            feature.refreshEmphasis();
        });
    });
}

// Gives the options only when they belong to what is shown now: both revisions equal, or neither
// present. With document revision 7 and options of revision 6 the answer is empty until
// loadHighlightOptions() has stored the new ones.
std::vector<HighlightOption> MapToolsFeature::highlightOptions() const {
    const auto& tools = state_;
    if (scan_.document()) {
        if (tools.optionsRevision && *tools.optionsRevision == scan_.document()->revision) return tools.options;
        return {};
    }
    if (!tools.optionsRevision) return tools.options;
    return {};
}

void MapToolsFeature::toggleHighlight(const HighlightID& id) {
    // Read before anything is emitted or changed, so the whole call acts on one answer. Turning a
    // highlight on brings the map into view; turning it off leaves the user where they are.
    const bool isOn = state_.active.count(id) > 0;
    if (!isOn) {
        Q_EMIT sectionRequested(SidebarItem::overview);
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
    Q_EMIT sectionRequested(SidebarItem::overview);
    setShowsList(false);
    // Unlike toggleHighlight(), a second call leaves the highlight on. The section and list are
    // still switched, so the call works as "show me" each time.
    if (!state_.active.count(HighlightID::safeToRemove()))
        mutateState([](MapToolsState& tools) { tools.active.insert(HighlightID::safeToRemove()); });
    refreshEmphasis();
}

void MapToolsFeature::clearHighlights() {
    mutateState([](MapToolsState& tools) { tools.active.clear(); });
    refreshEmphasis();
}

// Gathers the lit items and their two sums on demand, for highlightedItems() and
// highlightedSizes(). The cache is keyed by what the result depends on; an input added to the
// computation below must also join the key, or stale items would be returned.
void MapToolsFeature::fillHighlightCache() const {
    auto& cache = highlightCache_;
    const std::optional<std::int64_t> documentRevision =
        scan_.document() ? std::optional<std::int64_t>(scan_.document()->revision) : std::nullopt;
    if (cache.valid && cache.documentRevision == documentRevision && cache.optionsRevision == state_.optionsRevision &&
        cache.optionCount == state_.options.size() && cache.mode == sizeMode_ && cache.active == state_.active)
        return;
    // The key is stored and the old result emptied before the early returns, so "nothing lit" is
    // cached as well and no return leaves items of an earlier key behind.
    cache.valid = true;
    cache.documentRevision = documentRevision;
    cache.optionsRevision = state_.optionsRevision;
    cache.optionCount = state_.options.size();
    cache.mode = sizeMode_;
    cache.active = state_.active;
    cache.items.clear();
    cache.sizes = {0, 0};
    if (state_.active.empty() || !scan_.document()) return;
    // Options of another revision hold indices into another item list, so they are not used at
    // all.
    const bool current = state_.optionsRevision && *state_.optionsRevision == scan_.document()->revision;
    if (!current) return;
    const auto& items = scan_.document()->analysis.items();
    const auto mode = sizeMode_;
    // Marks items already gathered, so one that belongs to two lit options is listed and counted
    // once.
    std::vector<bool> seen(items.size(), false);
    const HighlightOption* only = nullptr;
    std::size_t litOptions = 0;
    bool repeated = false;
    for (const auto& option : state_.options) {
        if (!state_.active.count(option.id)) continue;
        // Ends up as the last lit option, and is read further down only when it is the sole one.
        only = &option;
        ++litOptions;
        for (auto index : option.items) {
            if (index < 0 || static_cast<std::size_t>(index) >= items.size()) {
                // An index outside the list is skipped, and the flag is set although nothing was
                // repeated: the option's ready sums might include that item, so the sums are then
                // added up from the items gathered.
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
        // In the other modes the sums are already right but the order is not, so the code goes on
        // to sort and returns after that.
        if (mode == node_model::SizeMode::allocated) return;
    }
    // Largest first, equal sizes in the order gathered; each item's size is read once.
    std::vector<std::pair<std::uint64_t, std::int64_t>> keyed;
    keyed.reserve(cache.items.size());
    for (auto index : cache.items)
        keyed.emplace_back(sizeIn(items[static_cast<std::size_t>(index)].sizes, mode), index);
    const auto larger = [](const auto& a, const auto& b) { return a.first > b.first; };
    // Skips the sort and the write-back when the order already holds; equal neighbours count as
    // sorted. Items 2, 4 and 7 with sizes 5, 9 and 5 become 4, 2, 7: the largest first, and 2
    // before 7 as gathered.
    if (!std::is_sorted(keyed.begin(), keyed.end(), larger)) {
        std::stable_sort(keyed.begin(), keyed.end(), larger);
        for (std::size_t k = 0; k < keyed.size(); ++k) cache.items[k] = keyed[k].second;
    }
    if (summed) return;
    for (const auto& [bytes, index] : keyed) {
        const auto& item = items[static_cast<std::size_t>(index)];
        cache.sizes.first += bytes;
        // The second sum takes preselected items whose rule removes them whole. The rule is read
        // only for preselected items. With sizes 10 (preselected), 6 (preselected, partial) and 4
        // (not preselected) the sums are 20 and 10.
        if (item.isPreselected && !item.rule->removal.partial) cache.sizes.second += bytes;
    }
}

// The reference points into the cache, and a later fill for another key rewrites the same vector.
// A caller that keeps the items across state changes or threads must copy them, as
// refreshEmphasis() does.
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
    if (!scan_.document()) return safe;
    const auto& items = scan_.document()->analysis.items();
    // The indices need no range check here: fillHighlightCache() keeps only those that lie inside
    // the current document's items. The order stays largest first.
    for (auto index : highlightedItems())
        if (items[static_cast<std::size_t>(index)].isPreselected) safe.push_back(index);
    return safe;
}

void MapToolsFeature::refreshEmphasis() {
    // Ends the former task before anything else, so that its marks cannot arrive after those of
    // this call, nor after the highlights were cleared.
    if (state_.emphasisTask) state_.emphasisTask->request_stop();
    // A copy on purpose: the items travel to the background executor while the cache may be
    // refilled on this thread.
    auto items = highlightedItems();
    if (!scan_.document() || items.empty()) {
        // The state is changed only if there are marks to remove, which spares a change that
        // alters nothing.
        if (state_.emphasis) mutateState([](MapToolsState& tools) { tools.emphasis.reset(); });
        return;
    }
    const std::int64_t token = services_.nextRevision();
    std::stop_source stop;
    // Copies of a stop source share one stop state, so a request made through the stored copy is
    // seen by the copies inside the task.
    state_.emphasisTask = stop;
    auto document = scan_.document();
    ModelGuard<MapToolsFeature> self(this, services_.lifetime());
    auto main = services_.environment().mainExecutor;
    services_.environment().backgroundExecutor->post([self, main, document, items = std::move(items), token, stop] {
        // Asked twice: here to skip the costly marks for a task already replaced, and again on the
        // main executor, because the replacement may come while the marks are being made.
        if (stop.stop_requested()) return;
        auto marks = document->highlightMarks(items, token);
        main->post([self, document, marks = std::move(marks), stop]() mutable {
            if (!self || stop.stop_requested()) return;
            if (!self->scan_.document() || self->scan_.document()->revision != document->revision) return;
            self->mutateState([&](MapToolsState& tools) { tools.emphasis = std::move(marks); });
        });
    });
}

// ---- the cleanup tray ----

std::vector<std::int64_t> MapToolsFeature::trayItems() const {
    std::vector<std::int64_t> items;
    if (state_.trayPaths.empty() || !scan_.document()) return items;
    // Paths are resolved anew on each call and the items come in tray order. A path that leads
    // nowhere is passed over but not removed from the tray.
    for (const auto& path : state_.trayPaths) {
        auto node = scan_.document()->scan.tree.nodeAtPath(path);
        if (!node) continue;
        // Two tray paths can resolve to one item: it is listed once.
        if (auto match = scan_.removableMatch(*node);
            match && std::find(items.begin(), items.end(), *match) == items.end())
            items.push_back(*match);
    }
    return items;
}

bool MapToolsFeature::isInTray(NodeID node) const {
    if (!isInsideDocument(node)) return false;
    const auto path = scan_.document()->scan.tree.path(node);
    const auto& tray = state_.trayPaths;
    // Compares whole paths. A node that resolves to the same removable item through a different
    // path is not reported as being in the tray.
    return std::find(tray.begin(), tray.end(), path) != tray.end();
}

void MapToolsFeature::toggleTrayItem(NodeID node) {
    // The range check comes first, as the lookups that follow index the tree by the node's id.
    if (!isInsideDocument(node) || !scan_.removableMatch(node)) return;
    const auto path = scan_.document()->scan.tree.path(node);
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
    // Runs one growth task at a time. The flag and the queue are touched only outside the lane's
    // work, and the end of each task calls this again, so documents queued meanwhile are handled
    // in order.
    if (growthRunning_ || growthQueue_.empty()) return;
    auto document = growthQueue_.front();
    growthQueue_.erase(growthQueue_.begin());
    growthRunning_ = true;
    ModelGuard<MapToolsFeature> self(this, services_.lifetime());
    auto main = services_.environment().mainExecutor;
    auto load = services_.environment().loadGrowthBaseline;
    // The classes are made only for a map coloured by growth; the baseline is always looked up, as
    // it records the scan and tells whether there is anything to compare with.
    auto classify = services_.environment().classifyGrowth;
    // The colouring is sampled now, at the start of the task, not when the document was queued. It
    // can change while the task runs, which the completion checks for.
    if (mapColoring_ != MapColoring::growth) classify = nullptr;
    services_.laneExecutor(Lane::growth)->post([self, main, document, load, classify] {
        std::optional<GrowthBaseline> baseline;
        std::map<node_model::SizeMode, visualizer::NodeColorKeys> keys;
        bool failed = false;
        std::string failure;
        // Exceptions must not leave the lane's task; the message is carried to the main executor
        // and reported there. A missing loader is not a failure, it just yields no baseline.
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
            // When the feature is gone the flag and queue are gone too, so there is nothing to go
            // on with.
            if (!self) return;
            MapToolsFeature& tools = *self;
            if (failed)
                tools.services_.reportFailure(support::textKey("Map", "Couldn't compare the scan with the earlier one"),
                                              failure);
            // Cleared on success, on failure and for an outdated document alike, and before the
            // calls below: while it is set, runNextGrowthTask() returns at once and the queue
            // would stand still.
            tools.growthRunning_ = false;
            const bool current = tools.scan_.document() && tools.scan_.document()->revision == document->revision;
            if (current && !failed) {
                const bool hasBaseline = baselineDate.has_value();
                const bool shown = tools.mapColoring_ == MapColoring::growth;
                if (!shown) keys.clear();  // the colouring changed meanwhile
                const bool classified = !keys.empty();
                // Date, classes and revision change together, because currentGrowth() and
                // setMapColoring() trust the classes or the date only when the revision matches
                // the document.
                tools.mutateState([&](MapToolsState& state) {
                    state.growthBaselineDate = baselineDate;
                    state.growthKeys = std::move(keys);
                    state.growthRevision = document->revision;
                });
                // Without a baseline there is nothing to compare with, so the map falls back to
                // the kinds, and that choice is stored as a setting too. With a baseline but no
                // classes, the task began under another colouring; the second run has the
                // classifier and fills two entries, so it is not queued a third time.
                if (!hasBaseline && shown) {
                    tools.setMapColoring(MapColoring::kind);
                } else if (hasBaseline && shown && !classified && tools.services_.environment().classifyGrowth) {
                    // Coloured by growth while the baseline was looked up without its classes.
                    tools.growthQueue_.push_back(document);
                }
            }
            // Reached after each outcome, so a failure does not hold up the documents behind it.
            tools.runNextGrowthTask();
        });
    });
}

// Ids are positions in the tree: with 5 nodes, 0 to 4 are inside. It is false without a document,
// so callers may use the document right after a true answer.
bool MapToolsFeature::isInsideDocument(NodeID node) const {
    return scan_.document() && node.value < scan_.document()->scan.tree.count();
}

MapToolsFeature::~MapToolsFeature() {
    // A search still in its pause then returns without starting, and a running one can see the
    // request through its token.
    if (searchTask_) searchTask_->request_stop();
}

// ---- navigation ----

NodeID MapToolsFeature::effectiveFocus() const {
    // A stored focus may lie beyond the end of a newer, smaller tree. The root stands in for it
    // without changing the stored value.
    return isInsideDocument(mapFocus()) ? mapFocus() : NodeID::root;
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
            // Growth keys leave 3 when divided by 4, so they never meet the keys 0 to 2. Classes
            // of revision 7 give 31, while 3 means they have not arrived; the change from 3 to 31
            // tells the map that its colours differ.
            return 4 * state().growthRevision.value_or(0) + 3;
    }
    return 0;
}

std::optional<visualizer::NodeColorKeys> MapToolsFeature::currentGrowth(const ScanDocument& document) const {
    if (!state().growthRevision || *state().growthRevision != document.revision) return std::nullopt;
    // Classes are made for the allocated and logical sizes only, so the freeable mode borrows the
    // allocated ones.
    const auto mode =
        sizeMode() == node_model::SizeMode::logical ? node_model::SizeMode::logical : node_model::SizeMode::allocated;
    auto found = state().growthKeys.find(mode);
    if (found == state().growthKeys.end()) return std::nullopt;
    return found->second;
}

std::optional<visualizer::MapInput> MapToolsFeature::mapModel() const {
    using visualizer::MapInput;
    // While scanning, the live tree is shown even if a document exists. The focus is the root
    // then, as the stored focus is an id in the document's tree.
    if (scan_.activity() == Activity::scanning) {
        if (!scan_.live() || !scan_.live()->tree) return std::nullopt;
        MapInput input{scan_.live()->tree,
                       visualizer::NodeColorKeys{},
                       MapInput::Key{scan_.live()->revision, NodeID::root, mapStyle(), sizeMode(), 0},
                       {}};
        // Finished folders in the colours of the colouring (growth shows the kinds while scanning).
        if (const auto& map = scan_.live()->map; map && map->tree == input.tree) {
            // Reached only when the colours were made for this very tree; colours of another tree
            // would be assigned to the wrong nodes. Otherwise the colours stay empty and the key
            // keeps 0.
            const auto coloring = mapColoring();
            input.colors = map->colors(coloring);
            input.key.coloring = coloring == MapColoring::growth ? 0 : static_cast<std::int64_t>(coloring);
            input.live = map->facts;
        }
        return input;
    }
    if (!scan_.document()) return std::nullopt;
    const auto& document = *scan_.document();
    MapInput input;
    // The pointer refers to the tree but shares ownership of the whole document, so the tree lives
    // as long as the map holds its input, without being copied.
    input.tree = std::shared_ptr<const node_model::NodeTable>(scan_.document(), &document.scan.tree);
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

// Selects the node and, if it lies outside the folder in focus, moves the focus so that it can be
// seen. An id outside the document changes nothing.
void MapToolsFeature::select(std::optional<NodeID> node) {
    if (!node) {
        if (selection()) setSelection(std::nullopt);
        return;
    }
    if (!isInsideDocument(*node)) return;
    setSelection(*node);
    const auto& tree = scan_.document()->scan.tree;
    const NodeID focus = effectiveFocus();
    std::optional<NodeID> current = *node;
    while (current) {
        if (*current == focus) return;
        // Relies on a parent having a smaller id than its children: once the walk is below the
        // focus's id it cannot meet it any more. With focus 10 and a node whose ancestors are 40,
        // 25 and 4, it stops at 4.
        if (current->value < focus.value) break;
        current = tree.parent(*current);
    }
    // The parent is focused so that the node appears within it; the root has no parent and becomes
    // the focus itself.
    const NodeID newFocus = tree.parent(*node).value_or(NodeID::root);
    if (newFocus != mapFocus()) setMapFocus(newFocus);
}

void MapToolsFeature::focusFolder(NodeID node) {
    // The kind is read only after the range check. Files are refused, since the focus has to be a
    // folder.
    if (!isInsideDocument(node) || scan_.document()->scan.tree.kind(node) != node_model::NodeKind::directory) return;
    setMapFocus(node);
    setSelection(node);
}

bool MapToolsFeature::canFocusSelection() const {
    // Refused during a scan, because the map then shows the live tree while the selection is an id
    // in the document's.
    return selection() && scan_.document() && scan_.activity() != Activity::scanning && *selection() != mapFocus() &&
           isInsideDocument(*selection()) &&
           scan_.document()->scan.tree.kind(*selection()) == node_model::NodeKind::directory;
}

void MapToolsFeature::focusParent() {
    if (!scan_.document()) return;
    const NodeID focus = effectiveFocus();
    auto parent = scan_.document()->scan.tree.parent(focus);
    if (!parent) return;
    // The folder being left becomes the selection, so it stays marked in the wider view. The root
    // has no parent, so the call has already returned for it.
    setSelection(focus);
    setMapFocus(*parent);
}

bool MapToolsFeature::canFocusParent() const {
    return scan_.activity() != Activity::scanning && scan_.document() && effectiveFocus() != NodeID::root;
}

std::vector<NodeID> MapToolsFeature::focusPath() const {
    std::vector<NodeID> path;
    if (!scan_.document()) return path;
    std::optional<NodeID> current = effectiveFocus();
    while (current) {
        path.push_back(*current);
        current = scan_.document()->scan.tree.parent(*current);
    }
    // The walk goes from the focus upwards, so a focus at root/a/b is gathered as b, a, root and
    // has to be turned round for the path bar.
    std::reverse(path.begin(), path.end());
    return path;
}

void MapToolsFeature::quickLook(NodeID node) {
    if (!isInsideDocument(node)) return;
    const auto& tree = scan_.document()->scan.tree;
    if (tree.flags(node).contains(node_model::NodeFlags::dataless)) return;
    // The fresh id makes a second request for the same file differ from the first, so it counts as
    // a new one.
    setQuickLookRequest(QuickLookRequest{fileURL(tree.path(node), tree.kind(node) == node_model::NodeKind::directory),
                                         QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()});
}

std::vector<SearchResult> MapToolsFeature::currentSearchResults() const {
    // Looking at the first result is enough: search() stamps a whole list with one document's
    // revision.
    if (!scan_.document() || searchResults().empty() || searchResults().front().revision != scan_.document()->revision)
        return {};
    return searchResults();
}

void MapToolsFeature::selectSearchResult(const SearchResult& result) {
    // A result from an earlier document carries a node id of another tree, which could name an
    // unrelated item here.
    if (!scan_.document() || result.revision != scan_.document()->revision) return;
    select(result.node);
}

// ---- the name search ----

namespace {
bool isBlank(const std::string& text) {
    // The unsigned type matters: isspace is undefined for negative values, which bytes of
    // non-ASCII text can be where char is signed. An empty text counts as blank.
    for (unsigned char c : text)
        if (!std::isspace(c)) return false;
    return true;
}
}  // namespace

void MapToolsFeature::search() {
    if (searchTask_) searchTask_->request_stop();
    searchTask_.reset();
    // Raised even when no new search follows, so that a result already on its way to the main
    // executor is recognised as outdated.
    const std::uint64_t generation = ++searchGeneration_;
    if (isBlank(searchText()) || !scan_.document() || !services_.environment().nameSearch) {
        // Clearing happens at once, without the pause. When a search does follow, the old results
        // stay until the new ones replace them.
        setSearchResults({});
        setIsSearching(false);
        return;
    }
    setIsSearching(true);
    std::stop_source stop;
    searchTask_ = stop;
    auto document = scan_.document();
    const auto text = searchText();
    const auto mode = sizeMode();
    auto searchNames = services_.environment().nameSearch;
    auto main = services_.environment().mainExecutor;
    // Typing restarts the pause: a newer search stops this one. The pause is a timer on the model's
    // clock that hands the search to its lane, so the search lane only ever searches.
    ModelGuard<MapToolsFeature> self(this, services_.lifetime());
    services_.environment().clock->after(
        support::durationFromSeconds(searchPause), services_.laneExecutor(Lane::search), [=] {
            if (stop.stop_requested()) return;
            std::vector<SearchResult> results;
            std::optional<std::string> failure;
            try {
                // The token lets a search that has been replaced end early; what it returns is
                // dropped below.
                results = searchNames(*document, text, mode, stop.get_token());
            } catch (const std::exception& error) {
                failure = error.what();
            }
            for (auto& result : results) result.revision = document->revision;
            main->post([=]() mutable {
                // Checked on the main executor, where the results are stored, so a search replaced
                // while it was running cannot overwrite newer results or clear the busy state of
                // its successor.
                if (!self || stop.stop_requested() || self->searchGeneration_ != generation) return;
                if (failure)
                    self->services_.reportFailure(support::textKey("Map", "Couldn't search the names"), *failure);
                // After a failure the list is empty and is stored all the same, so results of the
                // earlier text do not remain beside the new one.
                self->setSearchResults(std::move(results));
                self->setIsSearching(false);
            });
        });
}

}  // namespace app

#include "moc_MapToolsFeature.cpp"
