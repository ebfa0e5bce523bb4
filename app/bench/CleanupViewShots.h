#pragma once
// Pictures of the cleanup views, light and dark, drawn offscreen over hand-made reviews, reports
// and history runs: the review sheet while checking, ready with all six sections, administrator
// only, running, stopped with put-back results; both Empty Trash alerts; the Cleanup History
// window with a cleanup, an emptied Trash and an uninstall, a detail and the open commands popover.

#include <filesystem>

namespace app {

/// Writes the pictures into `out` (printing each path); false when one could not be written.
/// Needs a QApplication on the offscreen platform.
bool writeCleanupViewShots(const std::filesystem::path& out);

}  // namespace app
