#pragma once
// Pictures of the item sheet (light and dark): a file, a folder, the protected root, the
// confirmation, the result line of a move and a sheet whose item left the scan.

#include <filesystem>

#include "app/shell/AppModel.h"

namespace app {

/// Writes "item-sheet-*.png" into `out` for the model's document (its home folder below `home`);
/// false when a picture could not be made.
bool saveItemSheetPictures(AppModel& model, const std::filesystem::path& home, const std::filesystem::path& out);

}  // namespace app
