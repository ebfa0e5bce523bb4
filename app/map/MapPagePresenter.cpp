/*
 * Computes what the page displays from the scan's document, its activity and the map tools' state,
 * and keeps nothing between calls. The page area, the access banner and the scan progress come in
 * pairs: one function takes plain values and holds the rules, the other reads those values from
 * the live features and forwards them. Node ids and item indexes are tested against the current
 * tree and item list before they are used for a lookup. The functions that act instead of compute,
 * such as the two reviews and the menu's actions, test their conditions again at the moment they
 * run.
 */
#include "app/map/MapPagePresenter.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "app/core/FeatureServices.h"
#include "app/core/Labels.h"
#include "app/core/NodeActions.h"
#include "app/core/SidebarItem.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "support/NumberFormat.h"
#include "support/Text.h"
#include "support/Translation.h"

namespace app {
namespace {

using node_model::NodeFlags;
using node_model::NodeKind;
using node_model::SizeMode;

// Ids from count() up are outside: with 5 nodes, 4 passes and 5 does not. This tests the range
// only, so an id made for another tree passes when it is small enough; code that runs later has to
// compare document revisions as well.
bool inTree(const ScanDocument& document, NodeID node) {
    return node.value < document.scan.tree.count();
}

// The search starts one character before the last, so a trailing slash is not taken for the
// separator: "~/Projects/" finds the slash at index 1, takes "Projects/" and drops its last
// character. "/srv" gives "srv". A path without such a slash, like "~", and the single character
// "/" come back whole.
std::string folderTitle(const std::string& path) {
    if (path.size() > 1) {
        auto slash = path.find_last_of('/', path.size() - 2);
        if (slash != std::string::npos) {
            std::string tail = path.substr(slash + 1);
            if (!tail.empty() && tail.back() == '/') tail.pop_back();
            return tail;
        }
    }
    return path;
}

std::optional<std::string> meterVolume(const std::optional<SpaceMeter>& meter) {
    if (meter) return meter->volumeName;
    return std::nullopt;
}

}  // namespace

// ---- the page ----

std::string_view trimSpacesAndTabs(std::string_view text) {
    // The result is a view and not a copy, so the characters passed in have to outlive it.
    return support::trimmed(text, " \t");
}

// The order of the tests decides. A scan shows the map even when a search text is left over or the
// list is chosen, and a search text of blanks alone counts as none. Analyzing has no test of its
// own: the search text and the list setting settle it, with or without a document.
MapPageArea mapPageArea(bool hasDocument, Activity activity, std::string_view searchText, bool showsList) {
    if (!hasDocument && activity == Activity::idle) return MapPageArea::empty;
    if (!hasDocument && activity == Activity::loading) return MapPageArea::loading;
    if (activity == Activity::scanning) return MapPageArea::map;
    if (!trimSpacesAndTabs(searchText).empty()) return MapPageArea::searchResults;
    return showsList ? MapPageArea::list : MapPageArea::map;
}

MapPageArea mapPageArea(const ScanFeature& scan, const MapToolsFeature& mapTools) {
    return mapPageArea(scan.document() != nullptr, scan.activity(), mapTools.searchText(), mapTools.showsList());
}

// Gives one of three texts. Denied access with 0 unread folders gets the general sentence, denied
// access with 3 names the cause and the 3 folders, and 3 folders without a denial get the count
// alone, since the access setting is then not known to be the reason.
std::optional<AccessBannerState> accessBanner(bool hasDocument, Activity activity, FullDiskAccessStatus access,
                                              std::int64_t problemCount) {
    const bool denied = access == FullDiskAccessStatus::denied;
    // A count of 0 gets past this line only when access is denied, which the choice of text below
    // relies on.
    if (!hasDocument || activity != Activity::idle || (problemCount < 1 && !denied)) return std::nullopt;
    AccessBannerState banner;
    if (denied && problemCount == 0)
        banner.text = support::trText("Map", "Full Disk Access is off, so scans skip the folders the system protects.");
    else if (denied)
        banner.text = support::trFormat(
            "Map", "Full Disk Access is off, so {0, plural, one {# folder} other {# folders}} couldn\u2019t be read.")(
            problemCount);
    else
        banner.text = support::trFormat(
            "Map", "{0, plural, one {# folder} other {# folders}} couldn\u2019t be read.")(problemCount);
    banner.showsAllowAccess = denied;
    // With a denial but no unread folder there is nothing to show, so the banner appears with this
    // turned off.
    banner.showFoldersEnabled = problemCount != 0;
    return banner;
}

std::optional<AccessBannerState> accessBanner(const ScanFeature& scan, const SettingsFeature& settings,
                                              std::int64_t problemCount) {
    return accessBanner(scan.document() != nullptr, scan.activity(), settings.access(), problemCount);
}

MapPageBars mapPageBars(const ScanFeature& scan, const MapToolsFeature& mapTools) {
    MapPageBars bars;
    if (!scan.document() || scan.activity() == Activity::scanning) return bars;
    bars.highlightBar = !mapTools.state().active.empty();
    // The raw tray list is enough here: repeated items cannot make it empty or non-empty, so the
    // merging done in trayBar is not needed.
    bars.trayBar = !mapTools.trayItems().empty();
    return bars;
}

HighlightBarState highlightBar(const MapToolsFeature& mapTools) {
    HighlightBarState bar;
    const auto count = static_cast<std::int64_t>(mapTools.highlightedItems().size());
    // The total covers everything lit, the second value only its safe part; both lines of the bar
    // come from this one call and so describe the same state.
    const auto [total, safe] = mapTools.highlightedSizes();
    bar.summary = support::trFormat("Map", "{0, plural, one {# item} other {# items}} lit up \u00B7 {1}")(
        count, formatBytes(total));
    bar.safeLine = safe != 0 ? support::trFormat("Map", "{0} of it safe to remove")(formatBytes(safe))
                             : support::trText("Map", "None of it is pre-selected as safe.");
    // These are the conditions that reviewHighlightedSafeItems tests before it acts. Change them
    // together, or the button will be enabled without effect.
    bar.reviewEnabled = !mapTools.highlightedSafeItems().empty() && !mapTools.isReviewOpen();
    return bar;
}

TrayBarState trayBar(const ScanFeature& scan, const MapToolsFeature& mapTools) {
    TrayBarState bar;
    bar.items = mapTools.trayItems();
    // Two tray paths can lead to one item: count and sum it once.
    std::unordered_set<std::int64_t> seen;
    // insert reports false for an index already in the set, so the first occurrence stays and the
    // order is kept: 4, 7, 4 becomes 4, 7. The set lives outside the lambda and is captured by
    // reference because the algorithm may copy its predicate.
    std::erase_if(bar.items, [&seen](std::int64_t item) { return !seen.insert(item).second; });
    // Without a document the size stays 0 while the count still follows the tray. An index outside
    // the analysis adds nothing to the size.
    if (const auto& document = scan.document()) {
        const auto& items = document->analysis.items();
        for (auto index : bar.items)
            if (index >= 0 && static_cast<std::size_t>(index) < items.size())
                bar.size += items[static_cast<std::size_t>(index)].sizes.value(mapTools.sizeMode());
    }
    bar.line = support::trFormat("Map", "Cleanup tray: {0, plural, one {# item} other {# items}} \u00B7 {1}")(
        bar.items.size(), formatBytes(bar.size));
    bar.reviewEnabled = !bar.items.empty() && !mapTools.isReviewOpen();
    return bar;
}

// Reads the items and the review state afresh, since both can change between the drawing of the
// bar and the click on its button.
void reviewHighlightedSafeItems(MapToolsFeature& mapTools) {
    auto items = mapTools.highlightedSafeItems();
    if (items.empty() || mapTools.isReviewOpen()) return;
    mapTools.requestCleanupReview(std::move(items));
}

// Takes the list from trayBar and not from the feature, so an item reached through two tray paths
// is handed to the review once and the review matches the count in the bar.
void reviewTray(const ScanFeature& scan, MapToolsFeature& mapTools) {
    auto items = trayBar(scan, mapTools).items;
    if (items.empty() || mapTools.isReviewOpen()) return;
    mapTools.requestCleanupReview(std::move(items));
}

// ---- scan progress ----

ScanProgressState scanProgress(Activity activity, const std::optional<LiveScan>& live) {
    ScanProgressState state;
    // Returns before the live scan is looked at, so analyzing shows neither a stop button nor a
    // count line, even if a live scan is still set.
    if (activity == Activity::analyzing) {
        state.indicator = ScanProgressState::Indicator::indeterminate;
        state.caption = support::trText("Map", "Sorting items into rules\u2026");
        return state;
    }
    if (!live) return state;
    state.showsStop = true;
    const auto& progress = live->progress;
    // A bar needs an expected size of at least 1, because it is the divisor, and a first progress
    // report for the dividend. Until both are there the indicator only shows that work goes on.
    if (!live->expectedBytes || *live->expectedBytes < 1 || !progress) {
        state.indicator = ScanProgressState::Indicator::indeterminate;
    } else {
        state.indicator = ScanProgressState::Indicator::bar;
        // The cap matters when more is found than was expected: 50 of 200 bytes gives 0.25, but
        // 250 of 200 gives 0.99 and not 1.25, so the bar does not look finished while the scan
        // still runs.
        state.fraction = std::min(
            static_cast<double>(progress->allocatedBytesFound) / static_cast<double>(*live->expectedBytes), 0.99);
    }
    // Independent of the indicator: a scan with no expected size still reports how much it has
    // found.
    if (progress)
        state.countLine = support::trFormat("Map", "{0, plural, one {# item} other {# items}} found \u00B7 {1}")(
            progress->entriesFound, formatBytes(progress->allocatedBytesFound));
    return state;
}

ScanProgressState scanProgress(const ScanFeature& scan) {
    return scanProgress(scan.activity(), scan.live());
}

// ---- the map pane ----

std::string abbreviatedRoot(const ScanDocument& document) {
    return document.matcher.context().abbreviate(document.scan.info.rootPath);
}

std::string rootSegmentTitle(const ScanDocument& document, const std::optional<SpaceMeter>& meter) {
    if (document.scan.info.rootPath == "/") return meter ? meter->volumeName : std::string("/");
    return abbreviatedRoot(document);
}

std::vector<PathItem> pathItems(const ScanFeature& scan, const MapToolsFeature& mapTools) {
    std::vector<PathItem> items;
    const auto& document = scan.document();
    if (!document) return items;
    for (NodeID node : mapTools.focusPath()) {
        // An id outside the tree is left out and the loop goes on, so the rest of the path still
        // shows.
        if (!inTree(*document, node)) continue;
        items.push_back(
            {node, node == NodeID::root ? rootSegmentTitle(*document, scan.meter()) : document->scan.tree.name(node)});
    }
    return items;
}

std::string liveTitle(const ScanFeature& scan) {
    const auto& live = scan.live();
    if (!live) return {};
    if (live->path == "/" && scan.meter()) return scan.meter()->volumeName;
    return live->path;
}

std::optional<std::string> rootTitle(const ScanFeature& scan) {
    const auto& document = scan.document();
    // Unlike rootSegmentTitle, which falls back to "/", this gives no title at all when the meter
    // is missing.
    if (!document || scan.activity() == Activity::scanning || document->scan.info.rootPath == "/")
        return meterVolume(scan.meter());
    return folderTitle(abbreviatedRoot(*document));
}

// Only growth is ever replaced; the other colourings pass through. The palette, the legend and the
// cell texts all ask this function, so they cannot disagree about what a colour means. Use it, and
// not mapColoring(), wherever colours are shown.
MapColoring shownColoring(const ScanFeature& scan, const MapToolsFeature& mapTools) {
    const auto coloring = mapTools.mapColoring();
    if (coloring != MapColoring::growth) return coloring;
    if (scan.activity() == Activity::scanning) return MapColoring::kind;
    const auto& document = scan.document();
    if (!document || !mapTools.currentGrowth(*document)) return MapColoring::kind;
    return coloring;
}

// Builds the name and size first, then adds the most specific second line it can find: the rule of
// the node's own item, else the legend title of the cell's colour, else nothing.
std::string cellDescription(const ScanFeature& scan, const MapToolsFeature& mapTools, const visualizer::MapHit& hit) {
    const std::string size = formatBytes(hit.size);
    const auto& document = scan.document();
    // A node's name is looked up only in a document that is not being replaced by a scan. In the
    // other cases the text makes do with the size, which the hit itself carries.
    if (!document || scan.activity() == Activity::scanning || !inTree(*document, hit.node))
        return hit.kind == visualizer::MapCellKind::smallerItems ? support::trFormat("Map", "Smaller items, {0}")(size)
                                                                 : size;
    const auto& tree = document->scan.tree;
    const std::string name = hit.node == NodeID::root ? abbreviatedRoot(*document) : tree.name(hit.node);
    if (hit.kind == visualizer::MapCellKind::smallerItems)
        return support::trFormat("Map", "{0, plural, one {# smaller item} other {# smaller items}} in {1}, {2}")(
            hit.hiddenCount, name, size);
    //: A shape of the map, described: the item's name and size.
    const std::string firstLine = support::trFormat("Map", "{0}, {1}")(name, size);
    // The index maps a node to a position among the analysis items. A node without an entry and a
    // position out of range both fall through to the colour's title.
    const auto found = document->index.itemByNode.find(hit.node);
    const auto& items = document->analysis.items();
    if (found != document->index.itemByNode.end() && found->second >= 0 &&
        static_cast<std::size_t>(found->second) < items.size()) {
        const auto& rule = *items[static_cast<std::size_t>(found->second)].rule;
        //: A shape of the map, described: its name and size, then the rule that explains it and the rule's safety.
        return support::trFormat("Map", "{0}\n{1} \u00B7 {2}")(firstLine, support::translated("Rules", rule.title),
                                                               safetyTitle(rule.safety));
    }
    // Key 0 gets no second line, and neither does a key that the legend of the shown colouring
    // lacks.
    if (hit.colorKey != 0)
        for (const auto& entry : legendEntries(shownColoring(scan, mapTools)))
            if (entry.key == hit.colorKey)
                //: A shape of the map, described: its name and size, then what its color stands for.
                return support::trFormat("Map", "{0}\n{1}")(firstLine, entry.title);
    return firstLine;
}

std::vector<MapLegendEntry> mapLegend(const ScanFeature& scan, const MapToolsFeature& mapTools, MapPaletteStyle style,
                                      const std::set<std::uint8_t>& colorKeys) {
    std::vector<MapLegendEntry> entries;
    if (scan.activity() == Activity::scanning || !scan.document()) return entries;
    // The result follows the legend's order, not that of the keys: a legend of 1, 2, 3 with the
    // reported keys 1 and 3 gives entries 1 and 3. Before a layout has reported keys the set is
    // empty, and so is the legend.
    for (auto& entry : legend(shownColoring(scan, mapTools), style))
        if (colorKeys.contains(entry.key)) entries.push_back(std::move(entry));
    return entries;
}

// ---- the sidebar's highlight section ----

std::string highlightHelpText(const HighlightOption& option, SizeMode mode) {
    const auto count = option.items.size();
    const auto total = option.sizes.value(mode);
    const auto safe = option.safeSizes.value(mode);
    // Tested before the comparison with the total, so an option whose total and safe sizes are
    // both 0 reads "None of it" and not "all of it safe".
    if (safe == 0)
        return support::trFormat("Map",
                                 "Light up {0, plural, one {# item} other {# items}} on the map, {1}. None of "
                                 "it is pre-selected as safe.")(count, formatBytes(total));
    if (safe == total)
        return support::trFormat(
            "Map", "Light up {0, plural, one {# item} other {# items}} on the map, {1}, all of it safe to remove.")(
            count, formatBytes(total));
    return support::trFormat("Map",
                             "Light up {0, plural, one {# item} other {# items}} on the map, {1}, of which {2} "
                             "is safe to remove.")(count, formatBytes(total), formatBytes(safe));
}

std::vector<HighlightRowState> highlightRows(const ScanFeature& scan, const MapToolsFeature& mapTools,
                                             const PageFilter& isOffered) {
    std::vector<HighlightRowState> rows;
    if (scan.activity() == Activity::scanning) return rows;
    const auto mode = mapTools.sizeMode();
    for (const auto& option : mapTools.highlightOptions()) {
        HighlightRowState row;
        row.id = option.id;
        // A group's title is a text of the rules catalog.
        row.title = std::holds_alternative<HighlightID::Group>(option.id.value)
                        ? support::translated("Rules", option.title)
                        : option.title;
        const bool isSafe = std::holds_alternative<HighlightID::SafeToRemove>(option.id.value);
        // The safe-to-remove option shows its safe part, the others their full size. With 12 MB in
        // all and 4 MB safe, that row reads 4 MB and another option's row 12 MB, while the help
        // text is built from both numbers for either.
        row.size = formatBytes((isSafe ? option.safeSizes : option.sizes).value(mode));
        row.help = highlightHelpText(option, mode);
        row.isOn = mapTools.state().active.contains(option.id);
        if (const auto* group = std::get_if<HighlightID::Group>(&option.id.value)) {
            const auto& pages = pageForGroup();
            // An empty filter offers no page, and it must be tested before the call because
            // calling an empty function object fails. A row left without a page keeps an empty
            // openTitle too.
            if (auto page = pages.find(group->id); page != pages.end() && isOffered && isOffered(page->second)) {
                row.page = page->second;
                row.openTitle = support::trFormat("Map", "Open {0}")(title(page->second));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---- the outline ----

OutlineExplanation outlineExplanation(const ScanDocument& document, NodeID node) {
    // The first match wins, from the most to the least specific. The flag in the result is true
    // for what concerns the node itself and false for a rule taken over from a covering item.
    if (!inTree(document, node)) return {};
    const auto& items = document.analysis.items();
    // Gives a pointer into the document's item list, or null for an index out of range, so it is
    // good only as long as the document is.
    auto itemAt = [&](std::int64_t index) -> const rules::RuleAnalysis::Item* {
        if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
        return &items[static_cast<std::size_t>(index)];
    };
    // A node's own item comes before the flags, so an unreadable folder that a rule explains shows
    // the rule and not the read error.
    const auto found = document.index.itemByNode.find(node);
    if (found != document.index.itemByNode.end())
        if (const auto* item = itemAt(found->second))
            //: The explanation of an item in the list: the rule that explains it and the rule's safety.
            return {support::trFormat("Map", "{0} \u00B7 {1}")(support::translated("Rules", item->rule->title),
                                                               safetyTitle(item->rule->safety)),
                    true};
    const auto flags = document.scan.tree.flags(node);
    if (flags.contains(NodeFlags::unreadable)) return {support::trText("Map", "Couldn\u2019t read"), true};
    if (flags.contains(NodeFlags::notEntered)) return {support::trText("Map", "Not scanned"), true};
    // The covering item's rule is named without its safety, unlike the node's own rule above.
    if (auto covering = document.itemContaining(node))
        if (const auto* item = itemAt(*covering)) return {support::translated("Rules", item->rule->title), false};
    return {};
}

// A node of 30 bytes in a parent of 120 gives 0.25. The root has no parent and gets 0, and an
// empty parent returns early because its size is the divisor.
double shareOfParent(const node_model::NodeTable& tree, NodeID node, SizeMode mode) {
    if (node.value >= tree.count()) return 0;
    auto parent = tree.parent(node);
    if (!parent) return 0;
    const auto parentSize = tree.size(*parent, mode);
    if (parentSize == 0) return 0;
    return static_cast<double>(tree.size(node, mode)) / static_cast<double>(parentSize);
}

std::optional<OutlineColumnFit> fitOutlineColumns(int clipWidth, int sizeWidth, int shareWidth, int spacing,
                                                  int columnCount) {
    if (clipWidth <= 0) return std::nullopt;
    // The fixed columns and one spacing per column come off first. With a clip of 600, columns of
    // 80 and 60, and 4 spacings of 10, 416 remain: the name gets 257 and the explanation the other
    // 159.
    const int available = clipWidth - (sizeWidth + shareWidth) - spacing * columnCount - 4;
    OutlineColumnFit fit;
    // The minimums win over the available width. If only 66 remain, the name's share of 40 is
    // raised to 110 and the explanation's -44 to 70, so the columns together are wider than the
    // clip.
    fit.name = std::max(static_cast<int>(std::floor(0.62 * available)), 110);
    fit.explanation = std::max(available - fit.name, 70);
    return fit;
}

// ---- search results ----

MenuSpec searchResultMenu(const ScanFeature& scan, MapToolsFeature& mapTools, NodeActions& nodes,
                          const FeatureServices& services, NodeID node) {
    MenuSpec menu;
    const auto& document = scan.document();
    if (!document || !inTree(*document, node)) return menu;
    const std::int64_t revision = document->revision;
    // A weak reference, so an open menu can tell that the model is gone without keeping it alive.
    const std::weak_ptr<const void> alive = services.lifetime();
    // Wraps each operation in the guard, so a new row added through this helper gets it as well.
    // The helper captures by reference and is used only inside this function; the stored lambda
    // copies what it needs.
    auto action = [&](std::string title, std::function<void()> operation) {
        menu.rows.push_back(
            MenuRow{MenuRow::Kind::action, std::move(title), [alive, scan = &scan, revision, operation] {
                        // The order matters: scan is a plain pointer and may be followed only once
                        // the lifetime is known to hold. The revision test then drops a click
                        // whose node id belongs to an earlier document.
                        if (alive.expired() || !scan->document() || scan->document()->revision != revision) return;
                        operation();
                    }});
    };
    // Pointers are copied into the stored actions, which run after this function has returned.
    NodeActions* actions = &nodes;
    MapToolsFeature* tools = &mapTools;
    action(support::trText("Map", "Show in Files"), [actions, node] { actions->revealInFileManager(node); });
    action(support::trText("Map", "Preview"), [tools, node] { tools->quickLook(node); });
    if (document->scan.tree.kind(node) == NodeKind::directory)
        action(support::trText("Map", "Show in Map"), [tools, node] { tools->focusFolder(node); });
    menu.rows.push_back(MenuRow{MenuRow::Kind::separator, {}, {}});
    action(support::trText("Map", "Copy Path"), [actions, node] { actions->copyPath(node); });
    return menu;
}

void openSearchResult(const ScanFeature& scan, MapToolsFeature& mapTools, NodeID node) {
    const auto& document = scan.document();
    // The range test has to come before kind(), which reads the tree at this node.
    if (document && inTree(*document, node) && document->scan.tree.kind(node) == NodeKind::directory)
        mapTools.focusFolder(node);
    else
        mapTools.quickLook(node);
}

}  // namespace app
