#pragma once
// The pictures of the pages of the user's own files for app_screenshots, in light and dark: all
// five pages on a scanned home shaped like a Mac user's (a device backup, Messages attachments,
// Mail's folders, a system installer, device software, installers in Downloads, large old files),
// and Installers and Large & Old Files (with the limits picker and the notice of files opened
// lately) on a scanned home shaped like this computer's, whose sidebar offers neither of the others.

#include <filesystem>

#include "app/shell/AppModel.h"
#include "app/shell/MainWindow.h"

namespace app {

/// Writes the pictures into `out`; false when one could not be written. The model's document and
/// section are put back as they were.
bool writeOwnFilesShots(AppModel& model, MainWindow& window, const std::filesystem::path& scratch,
                        const std::filesystem::path& out);

}  // namespace app
