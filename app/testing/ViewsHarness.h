#pragma once
// What the window tests share: one offscreen application, and a model made with manual executors,
// a manual clock and its own defaults in a temporary folder.

#include <QApplication>
#include <functional>
#include <memory>

#include "app/shell/AppModel.h"
#include "support/Executor.h"
#include "support/testing/TempFolder.h"

namespace app::testing {

/// The application of this test program (offscreen), made on first use.
QApplication& application();

struct ModelHarness {
    support::testing::TempFolder folder{"pardle-views"};
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualExecutor> background = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualClock> clock = std::make_shared<support::ManualClock>();
    std::unique_ptr<AppModel> model;

    /// `fill` adds the test's own seams to the environment before the model is made.
    explicit ModelHarness(const std::function<void(AppModelEnvironment&)>& fill = {});
    platform::UserDefaults defaults() const;
};

/// Runs the event loop until nothing is pending.
void processEvents();

}  // namespace app::testing
