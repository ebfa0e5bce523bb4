#pragma once
// The disk map's state and behaviour without widgets: which input is shown, which layout is
// installed (only the newest request may install one), hover, selection, clicks, keys, menus,
// the colours of cells under the emphasis, and the accessibility elements' answers. The view
// (DiskMapView) forwards its events here and does what the host interface asks.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/Translation.h"
#include "visualizer/MapColorResolver.h"
#include "visualizer/MapLayout.h"
#include "visualizer/MapModel.h"

namespace visualizer {

/// One layout request: the input to lay out, the bounds, and the generation it belongs to.
struct LayoutRequest {
    MapInput input;
    Rect bounds;
    std::int64_t generation = 0;
    bool animated = false;
    /// For the input of a running scan: the layout shown now and its facts, whose finished folders
    /// the new layout keeps in place.
    std::optional<MapLayout> previous;
    std::shared_ptr<const LiveMapFacts> previousFacts;
};

/// The layout of a request, computed with the map's fixed options; stops early when `stop` is
/// requested. Runs on any thread.
MapLayout computeLayout(const LayoutRequest& request, std::stop_token stop = {});

/// What the controller asks of its view.
class DiskMapHost {
public:
    virtual ~DiskMapHost() = default;
    /// Cancel the running layout task, if any.
    virtual void cancelLayoutTask() = 0;
    /// Compute the request off the GUI thread, then call DiskMapController::finishLayout on it.
    virtual void startLayoutTask(LayoutRequest request) = 0;
    virtual void redrawAll() = 0;
    virtual void redrawRect(Rect rect) = 0;
    virtual void setToolTip(std::optional<std::string> text) = 0;
    /// Report a confirmed single click after the double-click interval (DiskMapController::clickedOnce).
    virtual void scheduleClickReport() = 0;
    virtual void cancelClickReport() = 0;
    virtual void beep() = 0;
    /// Whether the reduce-motion display option is on.
    virtual bool reduceMotion() const = 0;
    virtual void fadeTransition() = 0;
    virtual void postLayoutChanged() = 0;
    virtual void postSelectedChildrenChanged() = 0;
    /// Pop up the node's context menu at the point; whether a menu was shown.
    virtual bool popUpMenu(NodeID node, Point at) = 0;
};

enum class MapKey { returnKey, enter, space, escape, left, right, down, up, other };

class DiskMapController {
public:
    explicit DiskMapController(DiskMapHost& host);

    // ---- what the owner sets ----
    void setPalette(MapPalette palette);
    void setEmphasisPalette(MapPalette palette);
    void setVivid(bool vivid);
    void setEmphasis(std::optional<MapEmphasis> emphasis);
    void setRootTitle(std::optional<std::string> title);
    void setSelectable(bool selectable);
    void setSelectedNode(std::optional<NodeID> node);
    void setInput(std::optional<MapInput> input);
    /// The view's size changed (or was set again): lay out anew without animation.
    void setBounds(Rect bounds);
    /// The appearance or display options changed: drop resolved colours and redraw.
    void setAppearance(MapAppearance appearance);

    std::function<void(NodeID)> onSelect;
    std::function<void(NodeID)> onClick;
    std::function<void(NodeID)> onOpen;
    std::function<void()> onZoomOut;
    std::function<void(NodeID)> onQuickLook;
    std::function<std::string(const MapHit&)> describe;
    std::function<void(const std::set<std::uint8_t>&)> onColorKeysChange;
    std::function<std::string(std::uint64_t)> formatSize;
    std::string accessibilityMapLabel;
    std::string accessibilityOpenActionName = support::trText("Visualizer", "Open");
    std::string accessibilityQuickLookActionName = support::trText("Visualizer", "Quick Look");

    // ---- state ----
    const MapPalette& palette() const { return palette_; }
    const MapPalette& emphasisPalette() const { return emphasisPalette_; }
    bool isVivid() const { return isVivid_; }
    const std::optional<MapEmphasis>& emphasis() const { return emphasis_; }
    const std::optional<std::string>& rootTitle() const { return rootTitle_; }
    bool isSelectable() const { return isSelectable_; }
    std::optional<NodeID> selectedNode() const { return selectedNode_; }
    const std::optional<MapInput::Key>& inputKey() const { return inputKey_; }
    const std::optional<MapInput>& input() const { return input_; }
    const std::optional<MapLayout>& layoutResult() const { return layoutResult_; }
    const std::optional<MapInput>& layoutInput() const { return layoutInput_; }
    std::int64_t layoutVersion() const { return layoutVersion_; }
    std::int64_t generation() const { return generation_; }
    std::optional<std::int64_t> hoverIndex() const { return hoverIndex_; }
    std::optional<NodeID> clickedNode() const { return clickedNode_; }
    Rect bounds() const { return bounds_; }
    const MapAppearance& appearance() const { return appearance_; }

    /// The installed layout belongs to the current input.
    bool isCurrent() const;
    /// Index of the cell that shows the selection (the selected node's or its nearest drawn ancestor's).
    std::optional<std::int64_t> selectionIndex() const;

    // ---- layout task ----
    void relayout(bool animated);
    /// A task finished on the GUI thread; installs its layout only when its generation is the newest.
    void finishLayout(std::int64_t generation, bool cancelled, MapLayout layout, MapInput input, bool animated);
    void applyLayout(MapLayout layout, MapInput input, bool animated);

    // ---- drawing ----
    const MapColorResolver::Resolved& baseColors(std::uint8_t key, MapColorResolver::Variant variant,
                                                 std::int64_t depth);
    const MapColorResolver::Resolved& cellColors(std::uint8_t key, MapColorResolver::Variant variant,
                                                 std::int64_t depth, NodeID node);
    /// Whether a node's labels are hidden by the emphasis.
    bool isDimmed(NodeID node) const;
    std::string nodeName(NodeID node) const;
    std::string formattedSize(std::uint64_t bytes) const;

    // ---- interaction (points in view coordinates) ----
    Point layoutPoint(Point viewPoint) const;
    std::optional<std::int64_t> hitTest(Point viewPoint) const;
    void mouseMoved(Point viewPoint);
    void mouseExited();
    void mouseDown(Point viewPoint, int clickCount);
    void clickedOnce();
    /// A context-menu request at a point: selects the cell and returns the node to ask a menu for.
    std::optional<NodeID> menuRequest(Point viewPoint);
    /// Whether the key was consumed.
    bool keyDown(MapKey key, bool commandModifier);
    void setHover(std::optional<std::int64_t> index);
    std::string hoverText(const MapHit& hit) const;
    void selectCell(std::optional<std::int64_t> index);
    void openCell(std::optional<std::int64_t> index);
    bool showMenu(std::int64_t index, std::int64_t version);
    void moveSelection(MapKey key);
    std::vector<std::int64_t> childIndices(std::optional<std::int64_t> parent) const;

    // ---- accessibility ----
    /// Element indices (depth 1, then the first 120 of depth 2); empty when no current layout.
    std::vector<std::int64_t> accessibilityIndices() const;
    std::string elementLabel(std::int64_t index) const;
    Rect elementFrame(std::int64_t index, std::int64_t version) const;
    bool isElementSelected(std::int64_t index, std::int64_t version) const;
    /// Selects the element's cell; false when the element is stale or nothing was reported.
    bool performPress(std::int64_t index, std::int64_t version);
    /// The element's custom action (open a folder, preview a file); false when stale or nothing ran.
    bool performElementAction(MapCellKind kind, NodeID node, std::int64_t version);
    bool isLayoutCurrent(std::int64_t version) const;

private:
    bool canAct() const { return isSelectable_ && layoutInput_.has_value() && isCurrent(); }
    void invalidateOutline(std::int64_t index);
    const NodeTable* layoutTree() const;

    DiskMapHost& host_;
    MapPalette palette_;
    std::optional<MapEmphasis> emphasis_;
    bool isVivid_ = false;
    MapPalette emphasisPalette_;
    std::optional<std::string> rootTitle_;
    bool isSelectable_ = true;
    std::optional<NodeID> selectedNode_;
    std::optional<MapInput::Key> inputKey_;
    std::optional<MapInput> input_;
    std::optional<MapLayout> layoutResult_;
    std::optional<MapInput> layoutInput_;
    std::int64_t layoutVersion_ = 0;
    std::optional<std::int64_t> hoverIndex_;
    std::optional<NodeID> clickedNode_;
    MapColorResolver colors_{0};
    MapColorResolver litColors_{0};
    MapColorResolver dimColors_{0.72};
    std::int64_t generation_ = 0;
    std::optional<std::int64_t> oldSelection_;
    Rect bounds_;
    MapAppearance appearance_;
};

/// The default size text: bytes in decimal units of the file style ("Zero KB", "12 bytes", "1.5 MB").
std::string defaultFormatSize(std::uint64_t bytes);

}  // namespace visualizer
