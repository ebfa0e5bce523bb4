/*
 * Fills the table that viewFactories() returns with functions for the map preview, the onboarding
 * and access issues sheets and the settings window. No view is built here: each function makes a
 * new widget whenever it is called, from the model and parent passed then.
 */
#include "app/settings/GuidanceViews.h"

#include "app/core/ViewFactories.h"
#include "app/map/PreviewPanel.h"
#include "app/settings/AccessIssuesDialog.h"
#include "app/settings/OnboardingDialog.h"
#include "app/settings/SettingsWindow.h"

namespace app {

void registerGuidanceViews() {
    auto& factories = viewFactories();
    factories.previewer = [](AppCore& model, QWidget* parent) -> QWidget* {
        return new PreviewHost(model.mapTools(), parent);
    };
    factories.sheets[SheetKind::onboarding] = [](AppCore& model, QWidget* parent) -> QWidget* {
        return new OnboardingDialog(model, parent);
    };
    factories.sheets[SheetKind::accessIssues] = [](AppCore& model, QWidget* parent) -> QWidget* {
        return new AccessIssuesDialog(model, parent);
    };
    factories.settingsWindow = [](AppCore& model, QWidget* parent) -> QWidget* {
        return new SettingsWindow(model, parent);
    };
}

}  // namespace app
