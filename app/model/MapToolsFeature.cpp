#include "app/model/MapToolsFeature.h"

#include "app/model/AppModel.h"

namespace app {

void MapToolsFeature::setMapStyle(visualizer::MapStyle value) {
    assign<true>(Property::mapStyle, mapStyle_, value, &MapToolsFeature::mapStyleChanged);
    model_.writeSetting("mapStyle", platform::PlistValue{std::string(visualizer::toString(mapStyle_))});
}

void MapToolsFeature::setMapColoring(MapColoring value) {
    assign<true>(Property::mapColoring, mapColoring_, value, &MapToolsFeature::mapColoringChanged);
    model_.writeSetting("mapColoring", platform::PlistValue{std::string(toString(mapColoring_))});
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
    model_.search();
}

void MapToolsFeature::setSearchText(std::string value) {
    const std::string previous = searchText_;
    assign<true>(Property::searchText, searchText_, std::move(value), &MapToolsFeature::searchTextChanged);
    if (searchText_ != previous) model_.search();
}

}  // namespace app
