#pragma once
// The access page, the onboarding sheet, the access issues sheet, the previewer and the settings
// window, registered in the main window's plug-in points.

namespace app {

/// Registers the previewer, the onboarding and access issues sheets and the settings window.
void registerGuidanceViews();

}  // namespace app
