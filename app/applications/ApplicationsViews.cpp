// The applications views' place in the window: the Applications page and the uninstall review sheet,
// each given the model's services and the applications' commands bound to the feature.

#include "app/applications/ApplicationsFeature.h"
#include "app/applications/ApplicationsView.h"
#include "app/applications/UninstallReviewSheet.h"
#include "app/core/AppCore.h"
#include "app/core/ViewFactories.h"

namespace app {

void registerApplicationsViews() {
    viewFactories().pages[SidebarItem::applications] = [](AppCore& model, QWidget* parent) -> QWidget* {
        return new ApplicationsView(model.applications(), model.mapTools(), model.cleanup(), model.scan(), model,
                                    applicationsCommands(model.applications()), parent);
    };
    viewFactories().sheets[SheetKind::uninstallReview] = [](AppCore& model, QWidget* parent) -> QWidget* {
        return new UninstallReviewSheet(model.applications(), model.cleanup(), model.helper(), model.mapTools(), model,
                                        applicationsCommands(model.applications()), parent);
    };
}

}  // namespace app
