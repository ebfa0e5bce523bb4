#pragma once
// The Map page: the disk map of the model's scan, with its selection, focus, zoom out, preview and
// context menu wired to the model, drawn with the palette of the model's colouring.

#include <QWidget>
#include <optional>

#include "app/model/AppModel.h"
#include "visualizer/DiskMapView.h"
#include "visualizer/MapModel.h"

namespace app {

/// What the map shows for the model right now: the live tree while a scan runs, else the
/// document's tree at the map focus, coloured by the model's colouring; none without either.
std::optional<visualizer::MapInput> mapInputOf(const AppModel& model);

class MapPage final : public QWidget {
    Q_OBJECT

public:
    MapPage(AppModel& model, QWidget* parent = nullptr);
    ~MapPage() override;

    visualizer::DiskMapView* map() const { return map_; }
    /// Reads the model again: input, palette and selection.
    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshPalette();

    AppModel& model_;
    visualizer::DiskMapView* map_;
};

}  // namespace app
