#include "app/views/GuidanceViews.h"

#include "app/views/PreviewPanel.h"
#include "app/views/ViewFactories.h"

namespace app {

void registerGuidanceViews() {
    auto& factories = viewFactories();
    factories.previewer = [](AppModel& model, QWidget* parent) -> QWidget* { return new PreviewHost(model, parent); };
}

}  // namespace app
