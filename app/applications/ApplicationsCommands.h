#pragma once
// The applications' operations that a view of them runs: the code that makes the view binds them to
// the feature (`applicationsCommands`), tests to what they record. Each empty entry does nothing.

#include <functional>
#include <string>

namespace app {

struct ApplicationsCommands {
    /// Loads the Applications page (again when forced, else only when not loaded or loading).
    std::function<void(bool force)> loadApplications;
    /// Opens the review of an installed application's row, or of a removed application's leftovers.
    std::function<void(const std::string& rowID)> beginUninstall;
    std::function<void(const std::string& removedID)> beginLeftoverReview;
    /// The uninstall sheet's quitting of the reviewed application, "Move to Trash", "Stop" and
    /// "Put Back".
    std::function<void()> quitReviewedApp;
    std::function<void()> confirmUninstall;
    std::function<void()> stopUninstall;
    std::function<void()> putBackUninstall;
};

}  // namespace app
