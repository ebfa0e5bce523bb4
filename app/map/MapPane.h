#pragma once
// The map display of the Map page: the location row (the path bar of the folder the map shows, or
// the place being scanned while the model is busy), the disk map, and the legend of the colours the
// map shows. On every refresh it hands the map the model's whole state; the map's input key keeps
// equal inputs from laying out again. The map's actions reach the model only while the document
// the map was built from is still the current one.

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "app/map/MapPagePresenter.h"
#include "visualizer/DiskMapView.h"

namespace app {

class MapToolsFeature;
class NodeActions;
class ScanFeature;
class SettingsFeature;

class FlowLayout;

/// A button whose title is cut in the middle when it has less room than it asks for.
class PathSegment final : public QPushButton {
    Q_OBJECT
public:
    PathSegment(const QString& title, const QIcon& icon, QWidget* parent = nullptr);
    QString fullTitle() const { return title_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString title_;
};

/// The path bar: one segment per folder from the scan's root to the map's focus.
class PathBar final : public QWidget {
    Q_OBJECT
public:
    explicit PathBar(QWidget* parent = nullptr);
    void setItems(std::vector<PathItem> items);
    const std::vector<PathItem>& items() const { return items_; }
    std::vector<PathSegment*> segments() const { return segments_; }
    std::function<void(NodeID)> onSelect;

private:
    std::vector<PathItem> items_;
    std::vector<PathSegment*> segments_;
};

/// The legend: a swatch and a title per entry, flowing into rows; at least 14 high.
class MapLegendView final : public QWidget {
    Q_OBJECT
public:
    explicit MapLegendView(QWidget* parent = nullptr);
    void setEntries(std::vector<MapLegendEntry> entries, Appearance appearance);
    const std::vector<MapLegendEntry>& entries() const { return entries_; }

private:
    FlowLayout* flow_;
    std::vector<MapLegendEntry> entries_;
    std::optional<Appearance> appearance_;
};

class MapPane final : public QWidget {
    Q_OBJECT
public:
    /// `settings` gives the stored palette style, `nodes` the items' menus.
    MapPane(const ScanFeature& scan, MapToolsFeature& mapTools, const SettingsFeature& settings, NodeActions& nodes,
            QWidget* parent = nullptr);
    ~MapPane() override;

    visualizer::DiskMapView* map() const { return map_; }
    PathBar* pathBar() const { return pathBar_; }
    QLabel* liveLabel() const { return live_; }
    MapLegendView* legend() const { return legend_; }
    const std::set<std::uint8_t>& colorKeys() const { return colorKeys_; }
    /// How many times the palettes were handed to the map.
    int palettePushes() const { return palettePushes_; }

    /// Pushes the model's state into the map, the location row and the legend.
    void refresh();
    /// A refresh on the next turn of the event loop (changes in a row coalesce).
    void scheduleRefresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    /// The colouring, palette style and appearance whose palettes the map has.
    struct Coordinator {
        std::optional<MapColoring> coloring;
        std::optional<MapPaletteStyle> style;
        std::optional<Appearance> appearance;
    };
    Appearance appearance() const;

    const ScanFeature& scan_;
    MapToolsFeature& mapTools_;
    const SettingsFeature& settings_;
    NodeActions& nodes_;
    QStackedWidget* location_;
    PathBar* pathBar_;
    QLabel* live_;
    visualizer::DiskMapView* map_;
    MapLegendView* legend_;
    Coordinator coordinator_;
    std::set<std::uint8_t> colorKeys_;
    int palettePushes_ = 0;
    QTimer refreshTimer_;
};

}  // namespace app
