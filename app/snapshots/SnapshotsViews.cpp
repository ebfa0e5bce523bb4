// The snapshots page's place in the window, given the model's services.

#include "app/core/AppCore.h"
#include "app/core/ViewFactories.h"
#include "app/snapshots/SnapshotsView.h"

namespace app {

void registerSnapshotsPage() {
    viewFactories().pages[SidebarItem::snapshots] = [](AppCore& model, QWidget* parent) -> QWidget* {
        return new SnapshotsView(model.snapshots(), model.scan(), model.helper(), model, parent);
    };
}

}  // namespace app
