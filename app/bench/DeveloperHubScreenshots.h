#pragma once
// The developer hub pages' pictures for app_screenshots, in light and dark, on a scanned home shaped
// like a Linux developer's: Docker as a stand-in docker tool answers and as a client without an
// engine, projects, Android, package caches, and AI models with Ollama's server running and stopped.

#include <filesystem>

#include "app/shell/AppModel.h"
#include "app/shell/MainWindow.h"

namespace app {

/// Adds the developer's data to `home` (the model's home folder, which later pictures no longer
/// show), scans it and writes the pictures into `out`, with stand-in tools in `scratch`; false when
/// one could not be written. The model's document, live data and section are put back as they were.
bool writeDeveloperHubScreenshots(AppModel& model, MainWindow& window, const std::filesystem::path& home,
                                  const std::filesystem::path& scratch, const std::filesystem::path& out);

}  // namespace app
