#pragma once
// Pictures of the access page, the onboarding pages, the access issues sheet, the previewer and
// the settings window, for app_screenshots.

#include <filesystem>

#include "app/shell/AppModel.h"
#include "app/shell/MainWindow.h"

/// Writes the pictures into `out` (printing each path); false when one could not be made.
bool writeGuidanceScreenshots(app::AppModel& model, app::MainWindow& window, const std::filesystem::path& home,
                              const std::filesystem::path& out);
