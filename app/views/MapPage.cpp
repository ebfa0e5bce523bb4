/*
 * Turns the model's state into what the disk map draws, and the map's gestures into changes of the
 * model. The map's callbacks set selection and focus on the model only; the model's signals then
 * run refresh, which builds the input again and pushes it to the map. The palette has its own step
 * because it must also follow a light or dark change of the widget.
 */
#include "app/views/MapPage.h"

#include <QEvent>
#include <QVBoxLayout>

#include "app/model/Labels.h"
#include "app/model/MapColors.h"
#include "app/views/Appearance.h"

namespace app {

std::optional<visualizer::MapInput> mapInputOf(const AppModel& model) {
    const auto coloring = static_cast<std::int64_t>(model.mapColoring());
    const auto& live = model.live();
    // A running scan comes before the document, but only once it has a tree; until then the map
    // keeps showing the document, if there is one. The live input has the root as its focus and
    // gets no colours here.
    if (model.activity() == Activity::scanning && live && live->tree) {
        visualizer::MapInput input;
        input.tree = live->tree;
        input.key = {live->revision, NodeID::root, model.mapStyle(), model.sizeMode(), coloring};
        return input;
    }
    const auto& document = model.document();
    if (!document) return std::nullopt;
    visualizer::MapInput input;
    // Shares ownership of the whole document while pointing at the tree inside it, so the tree
    // stays valid as long as the map holds this input.
    input.tree = std::shared_ptr<const node_model::NodeTable>(document, &document->scan.tree);
    switch (model.mapColoring()) {
        case MapColoring::category:
            input.colors = document->index.colors;
            break;
        case MapColoring::safety:
            input.colors = document->paint.safety;
            break;
        case MapColoring::kind:
        case MapColoring::growth:
            input.colors = document->paint.kinds;
            break;
    }
    // The focus may lie outside this tree: with 10 nodes the ids 0 to 9 are kept, while 12 falls
    // back to the root.
    const NodeID focus = model.mapFocus().value < document->scan.tree.count() ? model.mapFocus() : NodeID::root;
    input.key = {document->revision, focus, model.mapStyle(), model.sizeMode(), coloring};
    return input;
}

MapPage::MapPage(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), map_(new visualizer::DiskMapView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(map_);
    map_->setAccessibleName(QStringLiteral("Disk map"));

    auto& controller = map_->controller();
    controller.formatSize = [](std::uint64_t bytes) { return formatBytes(bytes); };
    controller.onSelect = [this](NodeID node) { model_.setSelection(node); };
    controller.onOpen = [this](NodeID node) {
        const auto& document = model_.document();
        // The map may be drawing the live tree, so a node from it is checked against the
        // document's tree before its kind is read.
        if (!document || node.value >= document->scan.tree.count()) return;
        if (document->scan.tree.kind(node) != node_model::NodeKind::directory) return;
        if (model_.mapFocus() != node) model_.setMapFocus(node);
        model_.setSelection(node);
    };
    controller.onZoomOut = [this] {
        const auto& document = model_.document();
        if (!document) return;
        auto parentNode = document->scan.tree.parent(model_.mapFocus());
        if (!parentNode) return;
        // Selects the folder being left, so the focus has to be read before the next line moves it
        // to the parent.
        model_.setSelection(model_.mapFocus());
        model_.setMapFocus(*parentNode);
    };

    for (auto signal : {&AppModel::documentChanged, &AppModel::liveChanged, &AppModel::activityChanged,
                        &AppModel::mapFocusChanged, &AppModel::mapStyleChanged, &AppModel::mapColoringChanged,
                        &AppModel::sizeModeChanged, &AppModel::selectionChanged})
        connect(&model_, signal, this, &MapPage::refresh);
    refresh();
}

MapPage::~MapPage() = default;

void MapPage::refresh() {
    refreshPalette();
    map_->setInput(mapInputOf(model_));
    map_->setSelectedNode(model_.selection());
    map_->setSelectable(model_.activity() != Activity::scanning);
}

void MapPage::refreshPalette() {
    const auto styleText = model_.defaults().stringValue("mapPaletteStyle");
    const auto style =
        mapPaletteStyleFromString(styleText ? std::optional<std::string_view>(*styleText) : std::nullopt);
    const auto appearance = isDark(palette()) ? Appearance::dark : Appearance::light;
    map_->setPalette(app::palette(model_.mapColoring(), style).resolved(appearance));
    map_->setEmphasisPalette(emphasisPalette(style).resolved(appearance));
}

void MapPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refreshPalette();
}

}  // namespace app
