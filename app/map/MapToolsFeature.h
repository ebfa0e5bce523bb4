#pragma once
// The map tools' feature of the model: the selection and focus, how the map is drawn and coloured,
// the list and inspector panes, the size mode, the preview request, the search and the map tools'
// state (highlights, tray), which this feature calls `state()` (the model's `mapTools` property),
// and its operations: selecting, focusing and what the map draws, the name search, the highlight
// options, the lit items, the emphasis, the cleanup tray and the growth colours. It takes the
// application's services and reads the scan's document, its live scan and its removable items;
// what it asks of the features beside it is in `Neighbours`, what it does elsewhere its signals.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "app/core/MapColors.h"
#include "app/core/MapTools.h"
#include "app/core/ModelTypes.h"
#include "app/core/ObservedModel.h"
#include "app/core/ScanDocument.h"
#include "visualizer/MapModel.h"

namespace app {

class FeatureServices;
class ScanFeature;

// The observed properties of the map tools' model, in declaration order, numbered from 200 (see
// ObservedModel.h).
// clang-format off
#define PARDLE_MAP_TOOLS_PROPERTIES(PROPERTY) \
    PROPERTY(selection) \
    PROPERTY(mapFocus) \
    PROPERTY(mapStyle) \
    PROPERTY(mapColoring) \
    PROPERTY(showsList) \
    PROPERTY(showsInspector) \
    PROPERTY(sizeMode) \
    PROPERTY(quickLookRequest) \
    PROPERTY(searchText) \
    PROPERTY(searchResults) \
    PROPERTY(isSearching) \
    PROPERTY(mapTools) \
    PROPERTY(isSearchFocused)
// clang-format on

class MapToolsFeature final : public ObservedModel {
    Q_OBJECT
    PARDLE_OBSERVED_PROPERTIES(PARDLE_MAP_TOOLS_PROPERTIES, 200)

public:
    /// The feature takes the application's services and the scan it draws (read only).
    MapToolsFeature(FeatureServices& services, const ScanFeature& scan) : services_(services), scan_(scan) {}
    ~MapToolsFeature() override;

    /// What the map tools ask of the features beside it. The shell fills it
    /// (`app/shell/FeatureWiring.cpp`); a question left empty reads as no.
    struct Neighbours {
        /// Whether a cleanup review is open (the map page's "Review…" waits then).
        std::function<bool()> reviewOpen;
    };
    void setNeighbours(Neighbours neighbours) { neighbours_ = std::move(neighbours); }
    bool isReviewOpen() const { return neighbours_.reviewOpen && neighbours_.reviewOpen(); }
    /// Asks for a cleanup review of these analysis items (`cleanupReviewRequested`, which the shell
    /// hands to the cleanup).
    void requestCleanupReview(std::vector<std::int64_t> items) { Q_EMIT cleanupReviewRequested(std::move(items)); }
    /// Asks for the item sheet of a node (`itemSheetRequested`, which the shell hands to the item sheet).
    void requestItemSheet(NodeID node) { Q_EMIT itemSheetRequested(node); }

    const std::optional<NodeID>& selection() const { return selection_; }
    void setSelection(std::optional<NodeID> value) {
        assign<true>(Property::selection, selection_, std::move(value), &MapToolsFeature::selectionChanged);
    }
    template <class F>
    void mutateSelection(F&& change) {
        mutate(Property::selection, selection_, std::forward<F>(change), &MapToolsFeature::selectionChanged);
    }
    const NodeID& mapFocus() const { return mapFocus_; }
    void setMapFocus(NodeID value) {
        assign<true>(Property::mapFocus, mapFocus_, std::move(value), &MapToolsFeature::mapFocusChanged);
    }
    template <class F>
    void mutateMapFocus(F&& change) {
        mutate(Property::mapFocus, mapFocus_, std::forward<F>(change), &MapToolsFeature::mapFocusChanged);
    }
    const visualizer::MapStyle& mapStyle() const { return mapStyle_; }
    void setMapStyle(visualizer::MapStyle value);
    template <class F>
    void mutateMapStyle(F&& change) {
        mutate(Property::mapStyle, mapStyle_, std::forward<F>(change), &MapToolsFeature::mapStyleChanged);
    }
    const MapColoring& mapColoring() const { return mapColoring_; }
    void setMapColoring(MapColoring value);
    template <class F>
    void mutateMapColoring(F&& change) {
        mutate(Property::mapColoring, mapColoring_, std::forward<F>(change), &MapToolsFeature::mapColoringChanged);
    }
    const bool& showsList() const { return showsList_; }
    void setShowsList(bool value);
    template <class F>
    void mutateShowsList(F&& change) {
        mutate(Property::showsList, showsList_, std::forward<F>(change), &MapToolsFeature::showsListChanged);
    }
    const bool& showsInspector() const { return showsInspector_; }
    void setShowsInspector(bool value);
    template <class F>
    void mutateShowsInspector(F&& change) {
        mutate(Property::showsInspector, showsInspector_, std::forward<F>(change),
               &MapToolsFeature::showsInspectorChanged);
    }
    const node_model::SizeMode& sizeMode() const { return sizeMode_; }
    void setSizeMode(node_model::SizeMode value);
    template <class F>
    void mutateSizeMode(F&& change) {
        mutate(Property::sizeMode, sizeMode_, std::forward<F>(change), &MapToolsFeature::sizeModeChanged);
    }
    const std::optional<QuickLookRequest>& quickLookRequest() const { return quickLookRequest_; }
    void setQuickLookRequest(std::optional<QuickLookRequest> value) {
        assign<true>(Property::quickLookRequest, quickLookRequest_, std::move(value),
                     &MapToolsFeature::quickLookRequestChanged);
    }
    template <class F>
    void mutateQuickLookRequest(F&& change) {
        mutate(Property::quickLookRequest, quickLookRequest_, std::forward<F>(change),
               &MapToolsFeature::quickLookRequestChanged);
    }
    const std::string& searchText() const { return searchText_; }
    void setSearchText(std::string value);
    template <class F>
    void mutateSearchText(F&& change) {
        mutate(Property::searchText, searchText_, std::forward<F>(change), &MapToolsFeature::searchTextChanged);
    }
    const std::vector<SearchResult>& searchResults() const { return searchResults_; }
    void setSearchResults(std::vector<SearchResult> value) {
        assign<true>(Property::searchResults, searchResults_, std::move(value), &MapToolsFeature::searchResultsChanged);
    }
    template <class F>
    void mutateSearchResults(F&& change) {
        mutate(Property::searchResults, searchResults_, std::forward<F>(change),
               &MapToolsFeature::searchResultsChanged);
    }
    const bool& isSearching() const { return isSearching_; }
    void setIsSearching(bool value) {
        assign<true>(Property::isSearching, isSearching_, std::move(value), &MapToolsFeature::isSearchingChanged);
    }
    template <class F>
    void mutateIsSearching(F&& change) {
        mutate(Property::isSearching, isSearching_, std::forward<F>(change), &MapToolsFeature::isSearchingChanged);
    }
    const MapToolsState& state() const { return state_; }
    void setState(MapToolsState value) {
        assign<false>(Property::mapTools, state_, std::move(value), &MapToolsFeature::stateChanged);
    }
    template <class F>
    void mutateState(F&& change) {
        mutate(Property::mapTools, state_, std::forward<F>(change), &MapToolsFeature::stateChanged);
    }
    const bool& isSearchFocused() const { return isSearchFocused_; }
    void setIsSearchFocused(bool value) {
        assign<true>(Property::isSearchFocused, isSearchFocused_, std::move(value),
                     &MapToolsFeature::isSearchFocusedChanged);
    }
    template <class F>
    void mutateIsSearchFocused(F&& change) {
        mutate(Property::isSearchFocused, isSearchFocused_, std::forward<F>(change),
               &MapToolsFeature::isSearchFocusedChanged);
    }

    /// After a document was put in place (or none): clears the options without a document;
    /// otherwise starts the growth task and the options task for the document's revision.
    void rebuildMapTools();
    /// The options of the current document (empty while they are being built).
    std::vector<HighlightOption> highlightOptions() const;
    /// Turns an option on (showing the map) or off, then recomputes the emphasis.
    void toggleHighlight(const HighlightID& id);
    /// Shows the map, turns "Safe to Remove" on and recomputes the emphasis.
    void highlightSafeToRemove();
    /// Turns every option off.
    void clearHighlights();
    /// The lit items, each once, largest first in the size mode (equal sizes in option order).
    const std::vector<std::int64_t>& highlightedItems() const;
    /// Total and safe bytes of the lit items in the size mode.
    std::pair<std::uint64_t, std::uint64_t> highlightedSizes() const;
    /// The lit items that are chosen by default, in the order of highlightedItems().
    std::vector<std::int64_t> highlightedSafeItems() const;
    /// Recomputes the emphasis of the lit items in the background.
    void refreshEmphasis();
    /// The view settings kept from the last run, assigned without notifications and without the
    /// setters' steps (before anything observes the model).
    void restoreViewSettings(visualizer::MapStyle style, MapColoring coloring, bool showsList, bool showsInspector,
                             node_model::SizeMode sizeMode) {
        mapStyle_ = style;
        mapColoring_ = coloring;
        showsList_ = showsList;
        showsInspector_ = showsInspector;
        sizeMode_ = sizeMode;
    }

    // ---- navigation ----

    /// What the map draws: the live tree while scanning, else the document's tree from the focus.
    std::optional<visualizer::MapInput> mapModel() const;
    /// The map key's code for what the colours mean: kind 0, category 1, safety 2, growth 3 or
    /// 4 × growth revision + 3 once growth keys exist.
    std::int64_t mapColoringKey() const;
    /// The growth colours of the document for the size mode (freeable uses allocated), or none.
    std::optional<visualizer::NodeColorKeys> currentGrowth(const ScanDocument& document) const;
    /// Selects a node and moves the focus so that it is on the map; none clears the selection.
    void select(std::optional<NodeID> node);
    /// Zooms the map into a folder and selects it.
    void focusFolder(NodeID node);
    bool canFocusSelection() const;
    /// Zooms out one level, selecting the folder left.
    void focusParent();
    /// The same as focusParent (the window's zoom-out command).
    void zoomOut() { focusParent(); }
    bool canFocusParent() const;
    /// The path bar: the root first, the focus last.
    std::vector<NodeID> focusPath() const;
    /// The focus, or the root when the stored focus lies outside the document.
    NodeID effectiveFocus() const;
    /// Asks the window to preview the node (not for a dataless node).
    void quickLook(NodeID node);

    // ---- the name search ----

    /// Cancels the running search; clears the results for a blank text or without a document;
    /// otherwise searches the document's names in the background (the environment's search) after
    /// a pause on the clock, and publishes the hits unless a newer search started.
    void search();
    /// The search hits of the current document (none while the document they came from is replaced).
    std::vector<SearchResult> currentSearchResults() const;
    /// Selects a search hit when it belongs to the current document.
    void selectSearchResult(const SearchResult& result);
    /// The pause between a keystroke and the search.
    static constexpr double searchPause = 0.2;

    /// The tray as item indexes, in tray order (items that are no longer removable left out).
    std::vector<std::int64_t> trayItems() const;
    bool isInTray(NodeID node) const;
    /// Adds a removable item's path to the tray, or removes it.
    void toggleTrayItem(NodeID node);
    void emptyTray();

Q_SIGNALS:
    /// The map tools show a page (the Overview, when a highlight is turned on).
    void sectionRequested(SidebarItem section);
    /// The breakdown tables are to be built again for the size mode just set (changed or not).
    void tablesRebuildRequested();
    void cleanupReviewRequested(std::vector<std::int64_t> items);
    void itemSheetRequested(NodeID node);
    /// A cleanup review opened or ended (the shell tells it, from the cleanup's `reviewChanged`).
    void reviewOpenChanged();
    void selectionChanged();
    void mapFocusChanged();
    void mapStyleChanged();
    void mapColoringChanged();
    void showsListChanged();
    void showsInspectorChanged();
    void sizeModeChanged();
    void quickLookRequestChanged();
    void searchTextChanged();
    void searchResultsChanged();
    void isSearchingChanged();
    void stateChanged();
    void isSearchFocusedChanged();

private:
    FeatureServices& services_;
    const ScanFeature& scan_;
    Neighbours neighbours_;
    std::optional<NodeID> selection_;
    NodeID mapFocus_{NodeID::root};
    visualizer::MapStyle mapStyle_{visualizer::MapStyle::treemap};
    MapColoring mapColoring_{MapColoring::kind};
    bool showsList_{false};
    bool showsInspector_{false};
    node_model::SizeMode sizeMode_{node_model::SizeMode::allocated};
    std::optional<QuickLookRequest> quickLookRequest_;
    std::string searchText_;
    std::vector<SearchResult> searchResults_;
    bool isSearching_{false};
    MapToolsState state_;
    bool isSearchFocused_{false};

    /// The lit items and their sizes, kept until the document, the options, the lit options or the
    /// size mode change.
    struct HighlightCache {
        bool valid = false;
        std::optional<std::int64_t> documentRevision;
        std::optional<std::int64_t> optionsRevision;
        std::size_t optionCount = 0;
        HighlightSet active;
        node_model::SizeMode mode = node_model::SizeMode::allocated;
        std::vector<std::int64_t> items;
        std::pair<std::uint64_t, std::uint64_t> sizes{0, 0};
    };
    mutable HighlightCache highlightCache_;
    void fillHighlightCache() const;
    void loadHighlightOptions(std::shared_ptr<const ScanDocument> document);
    /// Growth tasks run one at a time: the queued documents and whether one runs.
    std::vector<std::shared_ptr<const ScanDocument>> growthQueue_;
    bool growthRunning_ = false;
    void runNextGrowthTask();
    /// Whether the node belongs to the scan's current document.
    bool isInsideDocument(NodeID node) const;
    /// The running search and the number of the newest.
    std::optional<std::stop_source> searchTask_;
    std::uint64_t searchGeneration_ = 0;
};

}  // namespace app
