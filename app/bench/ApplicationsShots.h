#pragma once
// Pictures of the Applications page and the uninstall review sheet, light and dark, drawn
// offscreen over hand-made pages and reviews: the installed tab loading and loaded (a bundle, a
// Flatpak, an AppImage, one still measuring), Left Behind (recorded and matched by name only),
// both empty states, the Full Disk Access note, the sheet checking, ready with its sections, the
// helper section and the open app with Force Quit, the force quit confirmation, running, finished
// with put-back results, and a Flatpak's result.

#include <filesystem>

namespace app {

/// Writes the pictures into `out` (printing each path); false when one could not be written.
/// Needs a QApplication on the offscreen platform.
bool writeApplicationsShots(const std::filesystem::path& out);

}  // namespace app
