#pragma once
// The inspector column's pictures, light and dark, written as "inspector-<card>-<look>.png" into a
// folder (app_screenshots calls this once its application object exists).

#include <filesystem>

namespace app {

/// Writes the pictures; false when one could not be made or written.
bool writeInspectorPictures(const std::filesystem::path& out);

}  // namespace app
