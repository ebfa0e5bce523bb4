#pragma once
// Pictures of the What Changed page over a history store seeded in the model's support folder:
// loading, "History Isn't Available", each empty state, a week with a chosen day, a month, since
// the last scan by kind and by folder, "Nothing Changed Much", light and dark; and the map
// coloured by growth after a second scan.

#include <filesystem>

#include "app/shell/AppModel.h"
#include "app/shell/MainWindow.h"

namespace app_bench {

bool writeWhatChangedScreenshots(app::AppModel& model, app::MainWindow& window, const std::filesystem::path& home,
                                 const std::filesystem::path& out);

}  // namespace app_bench
