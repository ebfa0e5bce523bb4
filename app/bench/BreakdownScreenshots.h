#pragma once
// The breakdown pages' and hub controls' pictures for app_screenshots, in light and dark: System
// and Developer Data on the program's home (shaped like this computer's), the three pages on a home
// shaped like a Mac's, the placeholder's two states, and the hub pages' bar, limits and notices.

#include <filesystem>

#include "app/shell/AppModel.h"
#include "app/shell/MainWindow.h"

namespace app {

/// Writes the pictures into `out`; false when one could not be written. The model's document,
/// activity and section are put back as they were.
bool writeBreakdownScreenshots(AppModel& model, MainWindow& window, const std::filesystem::path& scratch,
                               const std::filesystem::path& out);

}  // namespace app
