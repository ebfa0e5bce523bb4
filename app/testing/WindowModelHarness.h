#pragma once
// A model for the main window's presenters: manual executors and clock, settings in a temporary
// folder, and small scan documents.

#include <memory>

#include "app/shell/AppModel.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace app::testing {

struct WindowModelHarness {
    support::testing::TempFolder folder;
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualExecutor> background = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualClock> clock = std::make_shared<support::ManualClock>();

    platform::UserDefaults defaults() const {
        return *platform::UserDefaults::suite("org.example.Pardle", folder.path());
    }

    /// `hubBuilder`: the hub pages have a builder (one that builds nothing), so that they are offered.
    std::unique_ptr<AppModel> model(bool hubBuilder = true) {
        AppModelEnvironment environment;
        if (hubBuilder)
            environment.hubs.buildHubPages = [](FeatureServices&, HubBuildInputs, std::function<void(HubPages)>) {};
        environment.mainExecutor = main;
        environment.backgroundExecutor = background;
        environment.clock = clock;
        environment.places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
        environment.bundleIdentifier = "org.example.Pardle";
        return std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"}, defaults(), std::nullopt,
                                          std::move(environment));
    }

    /// A scan of "/data": "cache/blob" (4096 bytes, matched by a safe rule), "docs/a" and "docs/b".
    static std::shared_ptr<const ScanDocument> document(std::int64_t revision = 1) {
        using namespace rules::testing;
        node_model::DiskScan scan{
            buildTree("/data", {file("cache/blob", 4096), file("docs/a", 10), file("docs/b", 20)}), {}};
        return std::make_shared<const ScanDocument>(ScanDocument::make(
            std::move(scan), makeMatcher({makeRule("cache", {"/data/cache"})}), revision, support::Date{}));
    }
};

}  // namespace app::testing
