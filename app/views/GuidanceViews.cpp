/*
 * Puts functions into the shared viewFactories() table that create the preview host, two sheets
 * and the settings window. Nothing is built at registration: each call makes a new widget for the
 * model and parent it is given, and registering again replaces the same entries.
 */
#include "app/views/GuidanceViews.h"

#include "app/views/AccessIssuesDialog.h"
#include "app/views/OnboardingDialog.h"
#include "app/views/PreviewPanel.h"
#include "app/views/SettingsWindow.h"
#include "app/views/ViewFactories.h"

namespace app {

void registerGuidanceViews() {
    auto& factories = viewFactories();
    factories.previewer = [](AppModel& model, QWidget* parent) -> QWidget* { return new PreviewHost(model, parent); };
    factories.sheets[SheetKind::onboarding] = [](AppModel& model, QWidget* parent) -> QWidget* {
        return new OnboardingDialog(model, parent);
    };
    factories.sheets[SheetKind::accessIssues] = [](AppModel& model, QWidget* parent) -> QWidget* {
        return new AccessIssuesDialog(model, parent);
    };
    factories.settingsWindow = [](AppModel& model, QWidget* parent) -> QWidget* {
        return new SettingsWindow(model, parent);
    };
}

}  // namespace app
