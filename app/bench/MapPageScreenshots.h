#pragma once
// The Map page's pictures for app_screenshots: its states, colourings, bars, list, search results
// and the sidebar's highlight section, in light and dark.

#include <filesystem>

#include "app/shell/AppModel.h"
#include "app/shell/MainWindow.h"

/// Writes the pictures into `out` (printing each path); false when one could not be written. The
/// model holds a document of the home at `home`; the model is left as it was found where it matters
/// (document, activity, section, colouring, list and search).
bool writeMapPageScreenshots(app::AppModel& model, app::MainWindow& window, const std::filesystem::path& home,
                             const std::filesystem::path& out);
