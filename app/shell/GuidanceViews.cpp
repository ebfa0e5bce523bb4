/*
 * Fills slots of the shared viewFactories() table with functions that build the previewer, two
 * sheets and the settings window on request. Nothing is built at registration: each function
 * receives the model and the parent when it is called, picks out the features its widget needs and
 * returns a new widget.
 */
#include "app/shell/GuidanceViews.h"

#include "app/core/AppCore.h"
#include "app/core/ViewFactories.h"
#include "app/map/PreviewPanel.h"
#include "app/settings/AccessIssuesDialog.h"
#include "app/settings/OnboardingDialog.h"
#include "app/shell/SettingsWindow.h"

namespace app {

void registerGuidanceViews() {
    auto& factories = viewFactories();
    factories.previewer = [](AppCore& model, QWidget* parent) -> QWidget* {
        return new PreviewHost(model.mapTools(), parent);
    };
    // Sheets are keyed by kind, so registering the same kind again replaces the earlier factory.
    factories.sheets[SheetKind::onboarding] = [](AppCore& model, QWidget* parent) -> QWidget* {
        return new OnboardingDialog(model.settings(), model.scan(), parent);
    };
    factories.sheets[SheetKind::accessIssues] = [](AppCore& model, QWidget* parent) -> QWidget* {
        return new AccessIssuesDialog(model, model.settings(), model.scan(), parent);
    };
    factories.settingsWindow = [](AppCore& model, QWidget* parent) -> QWidget* {
        return new SettingsWindow(model, model.settings(), model.panelAgent(), model.helper(), model.cleanup(),
                                  model.applications(), model.snapshots(), model.itemSheet(), parent);
    };
}

}  // namespace app
