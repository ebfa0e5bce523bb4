/*
 * Stacks a location row, the disk map and a legend, and keeps them in step with the model. Changes
 * in the scan, the map tools, the palette settings or the widget's own palette, and new colour
 * keys from the map, start one zero-length timer, so a burst of them leads to a single refresh.
 * The refresh reads the whole state again through the presenter's functions and pushes it into the
 * child widgets; the path bar and the legend rebuild only when their content differs. Input goes
 * the other way: callbacks pass a node to the map tools, whose signals bring the result back
 * through the next refresh.
 */
#include "app/map/MapPane.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/Appearance.h"
#include "app/core/FormKit.h"
#include "app/core/Labels.h"
#include "app/core/NodeActions.h"
#include "app/core/NodeMenu.h"
#include "app/core/SmallControls.h"
#include "app/core/Symbols.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"

namespace app {
namespace {

// Channels are passed as fractions, and fromRgbF expects them from 0 to 1.
QColor qColor(const visualizer::Rgba& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

// The pixmap holds device pixels while the painter works in logical ones: at a ratio of 2 it is 20
// by 20 pixels, still drawn as a square of 10. It is cleared first because a new pixmap has
// undefined content, which would show at the rounded corners.
QPixmap swatch(const QColor& color, qreal ratio) {
    QPixmap pixmap(QSize(10, 10) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(0, 0, 10, 10), 2, 2);
    return pixmap;
}

}  // namespace

// ---- PathSegment ----

PathSegment::PathSegment(const QString& title, const QIcon& icon, QWidget* parent)
    : QPushButton(icon, title, parent), title_(title) {
    // The full title stays in title_, the tooltip and the accessible name, because the button's
    // own text may be shortened later.
    setFlat(true);
    setAccessibleName(title);
    setToolTip(title);
}

// Reports the width for the full title even while a shortened one is shown. If the button wants 60
// with a text 20 wide and the title needs 100, the hint is 60 - 20 + 100 = 140. With the plain
// hint a shortened segment would ask only for its short width and not grow back when there is
// room.
QSize PathSegment::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(title_);
    const QSize base = QPushButton::sizeHint();
    const int current = fontMetrics().horizontalAdvance(text());
    return {base.width() - current + textWidth, base.height()};
}

// Swaps the title's width for that of a minimal shortened text: a hint of 140 with a title of 100
// and a sample of 20 gives 60. It is never less than 24.
QSize PathSegment::minimumSizeHint() const {
    const QSize hint = sizeHint();
    const int textWidth = fontMetrics().horizontalAdvance(title_);
    return {std::max(hint.width() - textWidth + fontMetrics().horizontalAdvance(QStringLiteral("a\u2026z")), 24),
            hint.height()};
}

void PathSegment::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    elide();
}

// The room for text is the width less icon and padding, which are the hint without the title. At a
// width of 90, with a hint of 140 and a title of 100, 50 remain.
void PathSegment::elide() {
    const int room = width() - (sizeHint().width() - fontMetrics().horizontalAdvance(title_));
    // A segment narrower than its icon and padding gives a negative room, which is raised to 0.
    const QString shown = fontMetrics().elidedText(title_, Qt::ElideMiddle, std::max(room, 0));
    // A new text asks for a new layout, which can resize the button and lead back here, so the
    // text is set only when it differs.
    if (shown != text()) setText(shown);
}

// ---- PathBar ----

PathBar::PathBar(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    setAccessibleName(QCoreApplication::translate("Map", "Map location"));
}

void PathBar::setItems(std::vector<PathItem> items) {
    // An unchanged path keeps its buttons, and with them the keyboard focus and hover state;
    // refreshes for unrelated reasons are common.
    if (items == items_) return;
    items_ = std::move(items);
    auto* row = static_cast<QHBoxLayout*>(layout());
    // takeAt hands over the layout item, and deleting it does not delete its widget, so the two
    // are disposed of separately.
    while (auto* item = row->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
    segments_.clear();
    QFont callout = font();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // With a single item both are true: it gets the drive icon and is disabled.
        const bool first = i == 0, last = i + 1 == items_.size();
        if (!first) {
            auto* chevron = new QLabel(this);
            chevron->setPixmap(symbolIcon("chevron.right").pixmap(10, 10));
            chevron->setEnabled(false);
            chevron->setAccessibleName(QString());
            chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(chevron);
        }
        auto* segment = new PathSegment(qtext(items_[i].title), symbolIcon(first ? "internaldrive" : "folder"), this);
        segment->setIconSize(QSize(14, 14));
        segment->setFont(callout);
        // The last segment is the folder already in focus, so a click on it would lead nowhere.
        segment->setEnabled(!last);
        if (!last) segment->setForegroundRole(QPalette::PlaceholderText);
        // The first and the last keep their room; the ones between shrink first.
        segment->setSizePolicy(first || last ? QSizePolicy::Minimum : QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Copied, so the click handler does not depend on items_, which the next call replaces.
        const NodeID node = items_[i].node;
        connect(segment, &QPushButton::clicked, this, [this, node] {
            if (onSelect) onSelect(node);
        });
        row->addWidget(segment);
        segments_.push_back(segment);
    }
    // Takes up the spare width, so short paths stay at the leading edge.
    row->addStretch(100);
}

// ---- MapLegendView ----

MapLegendView::MapLegendView(QWidget* parent) : QWidget(parent), flow_(new FlowLayout(this, 12, 4)) {
    flow_->setContentsMargins(0, 0, 0, 0);
    setMinimumHeight(14);
    setAccessibleName(QCoreApplication::translate("Map", "Map colors"));
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    setFont(caption);
}

void MapLegendView::setEntries(std::vector<MapLegendEntry> entries, Appearance appearance) {
    // The appearance is compared too, because the swatches are painted in colours resolved for one
    // appearance: the same entries need new pixmaps after a switch between light and dark.
    if (entries == entries_ && appearance_ == appearance) return;
    entries_ = std::move(entries);
    appearance_ = appearance;
    while (auto* item = flow_->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
    for (const auto& entry : entries_) {
        auto* item = new QWidget(this);
        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        auto* color = new QLabel(item);
        color->setPixmap(swatch(qColor(entry.color.resolved(appearance)), devicePixelRatioF()));
        color->setFixedSize(10, 10);
        auto* title =
            new QLabel(QString::fromUtf8(entry.title.data(), static_cast<qsizetype>(entry.title.size())), item);
        title->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(color);
        row->addWidget(title);
        item->setAccessibleName(title->text());
        flow_->addWidget(item);
    }
    // Other entries can wrap into another number of lines, so the parent layout has to ask for the
    // size again.
    updateGeometry();
}

// ---- MapPane ----

MapPane::MapPane(const ScanFeature& scan, MapToolsFeature& mapTools, const SettingsFeature& settings,
                 NodeActions& nodes, QWidget* parent)
    : QWidget(parent),
      scan_(scan),
      mapTools_(mapTools),
      settings_(settings),
      nodes_(nodes),
      location_(new QStackedWidget(this)),
      pathBar_(new PathBar(location_)),
      live_(new QLabel(location_)),
      map_(new visualizer::DiskMapView(this)),
      legend_(new MapLegendView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* locationRow = new QWidget(this);
    locationRow->setFixedHeight(26);
    auto* locationLayout = new QHBoxLayout(locationRow);
    locationLayout->setContentsMargins(8, 0, 8, 0);
    locationLayout->addWidget(location_);
    live_->setContentsMargins(4, 0, 0, 0);
    live_->setForegroundRole(QPalette::PlaceholderText);
    live_->setTextFormat(Qt::PlainText);
    location_->addWidget(pathBar_);
    location_->addWidget(live_);
    layout->addWidget(locationRow);

    auto* mapRow = new QHBoxLayout();
    mapRow->setContentsMargins(8, 0, 8, 0);
    mapRow->addWidget(map_);
    // The stretch of 1 gives the map all the spare height; the location row is fixed and the
    // legend takes what it needs.
    layout->addLayout(mapRow, 1);

    auto* legendRow = new QHBoxLayout();
    legendRow->setContentsMargins(12, 6, 12, 6);
    legendRow->addWidget(legend_);
    layout->addLayout(legendRow);

    // Made once with the map: its size text and accessibility texts.
    auto& controller = map_->controller();
    controller.formatSize = [](std::uint64_t bytes) { return formatBytes(bytes); };
    controller.accessibilityMapLabel =
        QCoreApplication::translate("Map", "Disk map. The list beside it shows the same items.").toStdString();
    controller.accessibilityOpenActionName = QCoreApplication::translate("Map", "Show in Map").toStdString();
    controller.accessibilityQuickLookActionName = QCoreApplication::translate("Map", "Preview").toStdString();
    map_->setAccessibleName(QCoreApplication::translate("Map", "Disk map"));
    map_->setAccessibleDescription(
        QCoreApplication::translate("Map", "Disk map. The list beside it shows the same items."));
    pathBar_->onSelect = [this](NodeID node) { mapTools_.focusFolder(node); };

    // An interval of 0 fires when control returns to the event loop, after the code that changed
    // the model has finished.
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(0);
    connect(&refreshTimer_, &QTimer::timeout, this, &MapPane::refresh);
    for (auto signal : {&ScanFeature::documentChanged, &ScanFeature::liveChanged, &ScanFeature::activityChanged,
                        &ScanFeature::meterChanged})
        connect(&scan_, signal, this, &MapPane::scheduleRefresh);
    for (auto signal :
         {&MapToolsFeature::mapFocusChanged, &MapToolsFeature::mapStyleChanged, &MapToolsFeature::mapColoringChanged,
          &MapToolsFeature::sizeModeChanged, &MapToolsFeature::selectionChanged, &MapToolsFeature::stateChanged})
        connect(&mapTools_, signal, this, &MapPane::scheduleRefresh);
    connect(&settings_, &SettingsFeature::paletteStyleChanged, this, &MapPane::scheduleRefresh);
    // Called directly and not through the timer, so the pane has its content by the time the
    // constructor returns.
    refresh();
}

MapPane::~MapPane() = default;

void MapPane::scheduleRefresh() {
    // Starting a timer that already runs restarts it, so several calls in a row lead to one
    // refresh.
    refreshTimer_.start();
}

Appearance MapPane::appearance() const {
    return isDark(palette()) ? Appearance::dark : Appearance::light;
}

void MapPane::refresh() {
    // A direct call does the work of a pending one, so that one is cancelled.
    refreshTimer_.stop();
    const bool scanning = scan_.activity() == Activity::scanning;
    const auto style = settings_.paletteStyle();
    // This is the resolved colouring. When a scan starts while growth is chosen, it turns to the
    // kinds and so counts as a change for the palettes below.
    const auto coloring = shownColoring(scan_, mapTools_);
    const auto look = appearance();

    // 1. The palettes, only when the colouring, the palette style or the appearance changed.
    if (coordinator_.coloring != coloring || coordinator_.style != style || coordinator_.appearance != look) {
        coordinator_ = {coloring, style, look};
        map_->setPalette(app::palette(coloring, style).resolved(look));
        map_->setEmphasisPalette(emphasisPalette(style).resolved(look));
        map_->setVivid(style == MapPaletteStyle::highContrast);
        ++palettePushes_;
    }

    // 2. The actions, guarded by the revision of the document the map is built from.
    const auto& document = scan_.document();
    // No document is a state of its own here: callbacks made without one pass the comparison only
    // while there is still none.
    const std::optional<std::int64_t> built = document ? std::optional(document->revision) : std::nullopt;
    // Becomes null when the pane is destroyed, so a callback that is run later does nothing.
    QPointer<MapPane> self(this);
    auto& controller = map_->controller();
    // The callbacks are set anew on each refresh and carry the revision of that moment. If the map
    // was built for revision 7 and the document is already 8, input that arrives before the next
    // refresh is dropped, since the same id may stand for another node in the new tree.
    controller.onSelect = [self, built](NodeID node) {
        if (!self) return;
        const auto& current = self->scan_.document();
        if ((current ? std::optional(current->revision) : std::nullopt) == built) self->mapTools_.select(node);
    };
    controller.onClick = [self, built](NodeID node) {
        if (!self) return;
        const auto& current = self->scan_.document();
        if ((current ? std::optional(current->revision) : std::nullopt) != built) return;
        self->mapTools_.requestItemSheet(node);
    };
    controller.onOpen = [self, built](NodeID node) {
        if (!self) return;
        const auto& current = self->scan_.document();
        if ((current ? std::optional(current->revision) : std::nullopt) == built) self->mapTools_.focusFolder(node);
    };
    // Needs no revision, because it passes no node.
    controller.onZoomOut = [self] {
        if (self) self->mapTools_.focusParent();
    };
    controller.onQuickLook = [self, built](NodeID node) {
        if (!self) return;
        const auto& current = self->scan_.document();
        if ((current ? std::optional(current->revision) : std::nullopt) == built) self->mapTools_.quickLook(node);
    };
    // Both refusals give an empty menu and not null.
    map_->menuProvider = [self, built](NodeID node) -> QMenu* {
        if (!self) return new QMenu();
        const auto& current = self->scan_.document();
        if ((current ? std::optional(current->revision) : std::nullopt) != built) return new QMenu();
        return makeMenu(self->nodes_.contextMenu(node));
    };

    // 3. The cell texts and the colours the layout shows.
    controller.describe = [self](const visualizer::MapHit& hit) {
        return self ? cellDescription(self->scan_, self->mapTools_, hit) : std::string();
    };
    // Closes the loop between layout and legend: new keys schedule a refresh, which pushes the
    // input again, and a layout that reports the same keys ends it here. The refresh is scheduled
    // and not called, as the report may arrive while one is still running.
    controller.onColorKeysChange = [self](const std::set<std::uint8_t>& keys) {
        if (!self || self->colorKeys_ == keys) return;
        self->colorKeys_ = keys;
        self->scheduleRefresh();
    };

    // 4. Root title, selectability, input, emphasis, selection.
    map_->setRootTitle(rootTitle(scan_));
    map_->setSelectable(!scanning);
    map_->setInput(mapTools_.mapModel());
    // During a scan the emphasis and the selection are only withheld from the map. The model keeps
    // its own values, and the first refresh after the scan passes on whatever it then holds.
    map_->setEmphasis(scanning ? std::nullopt : mapTools_.state().emphasis);
    map_->setSelectedNode(scanning ? std::nullopt : mapTools_.selection());

    // The location row and the legend.
    if (scan_.activity() == Activity::idle) {
        pathBar_->setItems(pathItems(scan_, mapTools_));
        location_->setCurrentWidget(pathBar_);
    } else {
        live_->setText(qtext(liveTitle(scan_)));
        location_->setCurrentWidget(live_);
    }
    // Uses the keys from the last report. If the input pushed above leads to others, the refresh
    // they schedule corrects the legend.
    legend_->setEntries(mapLegend(scan_, mapTools_, style, colorKeys_), look);
}

void MapPane::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The refresh works out the appearance again from the new palette and then renews the map's
    // palettes and the legend's swatches if it has changed.
    if (event->type() == QEvent::PaletteChange) scheduleRefresh();
}

}  // namespace app

#include "moc_MapPane.cpp"
