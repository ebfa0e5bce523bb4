#pragma once
// The hub pages' pictures for app_screenshots, in light and dark: the Xcode & Simulators page of a
// real build on a scanned home shaped like a Mac developer's (simulators, DerivedData with a gone
// project, device support, archives), with Xcode not installed, the page's waiting and empty
// states, access needed (injected), a narrow header with its "Clean Up" menu, a sorted table with
// mixed checkboxes and an open row menu.

#include <filesystem>

#include "app/shell/AppModel.h"
#include "app/shell/MainWindow.h"

namespace app {

/// Writes the pictures into `out`; false when one could not be written. The model's document,
/// live data and section are put back as they were.
bool writeHubScreenshots(AppModel& model, MainWindow& window, const std::filesystem::path& scratch,
                         const std::filesystem::path& out);

}  // namespace app
