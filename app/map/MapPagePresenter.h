#pragma once
// What the Map page shows, as plain functions of the model's state: the main area, the access
// banner, the highlight and tray bars, the scan progress, the map's location row (path items, live
// title, root title), the text of one map cell, the legend, the sidebar's highlight rows, the
// outline's explanation, share and column fit, and the search results' menu. The widgets in
// app/views only lay these out and call the model's operations.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/MapColors.h"
#include "app/core/MapTools.h"
#include "app/core/ModelTypes.h"
#include "app/core/ScanDocument.h"
#include "app/core/SidebarItem.h"

namespace app {

class FeatureServices;
class MapToolsFeature;
class NodeActions;
class ScanFeature;
class SettingsFeature;

// ---- the page ----

enum class MapPageArea { empty, loading, searchResults, list, map };
/// The first rule that holds: no document and idle → empty; no document and loading → loading;
/// scanning → map; a search text with spaces and tabs trimmed → search results; the list setting
/// → list; else the map.
MapPageArea mapPageArea(bool hasDocument, Activity activity, std::string_view searchText, bool showsList);
MapPageArea mapPageArea(const ScanFeature& scan, const MapToolsFeature& mapTools);

/// The text with spaces and tabs trimmed from both ends (line breaks kept).
std::string_view trimSpacesAndTabs(std::string_view text);

struct AccessBannerState {
    std::string text;
    bool showsAllowAccess = false;
    bool showFoldersEnabled = false;
    friend bool operator==(const AccessBannerState&, const AccessBannerState&) = default;
};
/// Only with a document while idle, when folders could not be read or access is denied.
std::optional<AccessBannerState> accessBanner(bool hasDocument, Activity activity, FullDiskAccessStatus access,
                                              std::int64_t problemCount);
/// The same for the scan and the access shown, with the count of folders the scan could not read.
std::optional<AccessBannerState> accessBanner(const ScanFeature& scan, const SettingsFeature& settings,
                                              std::int64_t problemCount);

struct MapPageBars {
    bool highlightBar = false;
    bool trayBar = false;
    friend bool operator==(const MapPageBars&, const MapPageBars&) = default;
};
/// Only with a document and not while scanning: the highlight bar while an option is on, the tray
/// bar while the tray holds an item of the current analysis.
MapPageBars mapPageBars(const ScanFeature& scan, const MapToolsFeature& mapTools);

struct HighlightBarState {
    /// "3 items lit up · 12 MB"
    std::string summary;
    /// "<safe> of it safe to remove", or "None of it is pre-selected as safe."
    std::string safeLine;
    bool reviewEnabled = false;
};
HighlightBarState highlightBar(const MapToolsFeature& mapTools);

struct TrayBarState {
    /// The tray's items, each once, in tray order.
    std::vector<std::int64_t> items;
    std::uint64_t size = 0;
    /// "Cleanup tray: 2 items · 40 MB"
    std::string line;
    bool reviewEnabled = false;
};
TrayBarState trayBar(const ScanFeature& scan, const MapToolsFeature& mapTools);

/// The review buttons of the bars: the lit safe items, or the tray's items, when there are any.
void reviewHighlightedSafeItems(MapToolsFeature& mapTools);
void reviewTray(const ScanFeature& scan, MapToolsFeature& mapTools);

// ---- scan progress ----

struct ScanProgressState {
    enum class Indicator { none, indeterminate, bar };
    Indicator indicator = Indicator::none;
    /// For a bar: found ÷ expected, at most 0.99.
    double fraction = 0;
    /// "Sorting items into rules…" while analysing.
    std::optional<std::string> caption;
    /// "1,234 items found · 5 GB"
    std::optional<std::string> countLine;
    bool showsStop = false;
};
ScanProgressState scanProgress(Activity activity, const std::optional<LiveScan>& live);
ScanProgressState scanProgress(const ScanFeature& scan);

// ---- the map pane ----

struct PathItem {
    NodeID node;
    std::string title;
    friend bool operator==(const PathItem&, const PathItem&) = default;
};
/// The abbreviated scan root of the document ("~", "~/Projects", "/srv").
std::string abbreviatedRoot(const ScanDocument& document);
/// The root segment's title: the volume name for "/" (or "/" without a meter), else the
/// abbreviated scan root.
std::string rootSegmentTitle(const ScanDocument& document, const std::optional<SpaceMeter>& meter);
/// From the scan's root to the map's focus; none without a document.
std::vector<PathItem> pathItems(const ScanFeature& scan, const MapToolsFeature& mapTools);
/// The location row while busy: the live scan's path ("/" as the volume name), else empty.
std::string liveTitle(const ScanFeature& scan);
/// The title of the sunburst's centre for the scan's root: the volume name without a document,
/// while scanning or for "/"; else the last component of the abbreviated root.
std::optional<std::string> rootTitle(const ScanFeature& scan);
/// The tooltip and accessibility text of a map cell.
std::string cellDescription(const ScanFeature& scan, const MapToolsFeature& mapTools, const visualizer::MapHit& hit);

/// The colouring whose palette and legend the map shows: growth while scanning or without growth
/// classes for the current document shows the kinds, as its input does.
MapColoring shownColoring(const ScanFeature& scan, const MapToolsFeature& mapTools);
/// None while scanning or without a document; else the colouring's legend for the style, only
/// the keys the map's last layout reported.
std::vector<MapLegendEntry> mapLegend(const ScanFeature& scan, const MapToolsFeature& mapTools, MapPaletteStyle style,
                                      const std::set<std::uint8_t>& colorKeys);

// ---- the sidebar's highlight section ----

struct HighlightRowState {
    HighlightID id;
    std::string title;
    std::string size;
    std::string help;
    bool isOn = false;
    /// "Open <page title>" and its page, for a group with a page.
    std::optional<SidebarItem> page;
    std::string openTitle;
};
/// "Light up 3 items on the map, 12 MB, of which 4 MB is safe to remove." and its two other forms.
std::string highlightHelpText(const HighlightOption& option, node_model::SizeMode mode);
/// One row per option of the current document; none while scanning. A group's page is named only
/// when `isOffered` holds for it.
std::vector<HighlightRowState> highlightRows(const ScanFeature& scan, const MapToolsFeature& mapTools,
                                             const PageFilter& isOffered);

// ---- the outline ----

struct OutlineExplanation {
    std::string text;
    bool emphasised = false;
    friend bool operator==(const OutlineExplanation&, const OutlineExplanation&) = default;
};
/// The item's rule and safety; "Couldn't read"; "Not scanned"; the covering item's rule; nothing.
OutlineExplanation outlineExplanation(const ScanDocument& document, NodeID node);
/// The node's size over its parent's; 0 without a parent or for a parent of size 0.
double shareOfParent(const node_model::NodeTable& tree, NodeID node, node_model::SizeMode mode);

struct OutlineColumnFit {
    int name = 0;
    int explanation = 0;
    friend bool operator==(const OutlineColumnFit&, const OutlineColumnFit&) = default;
};
/// The widths of the name and explanation columns for the clip view's width; none for width 0.
std::optional<OutlineColumnFit> fitOutlineColumns(int clipWidth, int sizeWidth, int shareWidth, int spacing,
                                                  int columnCount);

// ---- search results ----

/// The menu of a search hit: Reveal in Files, Preview, Show in Map (folders), Copy Path. Its actions
/// run only while the model lives (`services`) and the document is the one the menu was made for.
MenuSpec searchResultMenu(const ScanFeature& scan, MapToolsFeature& mapTools, NodeActions& nodes,
                          const FeatureServices& services, NodeID node);
/// The primary action of a hit: a folder is shown in the map, anything else previewed.
void openSearchResult(const ScanFeature& scan, MapToolsFeature& mapTools, NodeID node);

}  // namespace app
